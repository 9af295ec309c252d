/*
 * Runs the scripted start-up endpoints on a test HTTP server, points the client's global URL sets
 * at that server, and reads the client's error posts back from the server's request log.
 */
#include "support/StartupHttp.h"

#include "Http_url_config.h"
#include "const.h"

namespace test_support {

StartupHttp::StartupHttp() : state(startup_http_script::install(http, SIGN_KEY())) {
    http.route("POST", "/Logs/geterrlog.php", TestHttpReply{200, {}, "application/json", R"({"result":1})"});
}

void StartupHttp::pointEndpointSets() {
    // The loop below can only repoint sets that are already in the table, so an empty one is
    // filled first.
    if (HTTP_ALL_URLS.empty()) loadHttpUrls();
    auto point = [this](HttpUrlSet& set) {
        set["CHANNEL_CONFIG_URL"] = http.url("/index.php?m=Gameswitch");
        set["UPDATE_URL"] = http.url("/index.php");
        set["ERROR_URL"] = http.url("/Logs/geterrlog.php");
    };
    for (auto& [letter, set] : HTTP_ALL_URLS) point(set);
    point(HTTP_URL_CONFIG);
}

std::vector<std::string> StartupHttp::errorReports() const {
    std::vector<std::string> out;
    for (const auto& r : http.requests()) {
        if (r.path != "/Logs/geterrlog.php") continue;
        // A post with several err fields adds one entry per field.
        for (const auto& [name, value] : r.formFields())
            if (name == "err") out.push_back(value);
    }
    return out;
}

std::string StartupHttp::installerUrl() const {
    const std::string path = state->with([](startup_http_script::Published& p) { return p.installerPath; });
    return http.url(path);
}

}  // namespace test_support
