#pragma once
// The operator's start-up endpoints (channel switches, version check, installer) on a test
// HTTP server, and the endpoint sets of the client pointed at it.

#include <memory>
#include <string>
#include <vector>

#include "sim/TestHttpServer.h"
#include "sim/scripts/StartupHttpScript.h"

namespace test_support {

struct StartupHttp {
    StartupHttp();  // signed with the client's SIGN_KEY

    // Points CHANNEL_CONFIG_URL, UPDATE_URL and ERROR_URL of every endpoint set, and of the set in use,
    // at this server (the sets are loaded first when they are not).
    void pointEndpointSets();
    std::string installerUrl() const;
    // The texts of the error reports posted to ERROR_URL, oldest first.
    std::vector<std::string> errorReports() const;

    TestHttpServer http;
    std::shared_ptr<startup_http_script::State> state;
};

}  // namespace test_support
