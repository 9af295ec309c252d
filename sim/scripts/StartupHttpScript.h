#pragma once
// The operator's start-up endpoints on one "/index.php" route, told apart by "m" and "a":
//
//   POST m=Gameswitch          the channel switches: checks the sign of the "params" JSON
//                              under the signing key (a wrong or missing sign gets 403) and
//                              answers the published switches, or the published status
//   GET  m=Version&a=ver       the full-package version record, or the published status
//   GET  <installerPath>       the installer package bytes
//
// Installed beside whatever already serves "/index.php" on that server: other m/a pairs go on
// to it. Handlers run on the HTTP server's threads; publish under with().
//
//   auto startup = startup_http_script::install(content, SIGN_KEY());
//   startup->with([](startup_http_script::Published& p) { p.switchStatus = 500; });

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/TestHttpServer.h"

namespace test_support::startup_http_script {

struct Published {
    nlohmann::json switches = nlohmann::json::object();
    std::optional<int> switchStatus;     // answered instead of the switches
    std::optional<std::string> switchBody;  // raw body instead of the switches' JSON
    nlohmann::json version = {{"code", 0}, {"info", nlohmann::json::object()}};
    std::optional<int> versionStatus;
    std::optional<std::string> versionBody;
    std::string installerPath = "/apk/threecard-dev.apk";
    std::string installer = "threecard development package";
};

class State {
public:
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(published_);
    }
    int switchRequests() const;
    int versionRequests() const;
    bool lastSignMatched() const;
    // The params record of the last switch request (null before one).
    nlohmann::json lastSwitchParams() const;

    std::string signKey;

private:
    friend struct Handlers;
    mutable std::mutex mutex_;
    Published published_;
    int switchRequests_ = 0;
    int versionRequests_ = 0;
    bool lastSignMatched_ = false;
    nlohmann::json lastSwitchParams_;
};

std::shared_ptr<State> install(TestHttpServer& server, std::string signKey);

// A version record: {code 0, info {Max_full_version host, strong_flag, strong_src, strong_size,
// strong_md5, Update_msg, Max_hot_detail}} for the installer served at `installerUrl`.
nlohmann::json forcedVersion(const std::string& host, const std::string& installerUrl, const std::string& installer);

}  // namespace test_support::startup_http_script
