#include "support/StartupHttp.h"

#include "Http_url_config.h"
#include "const.h"

namespace test_support {

StartupHttp::StartupHttp() : state(startup_http_script::install(http, SIGN_KEY())) {}

void StartupHttp::pointEndpointSets() {
    if (HTTP_ALL_URLS.empty()) loadHttpUrls();
    auto point = [this](HttpUrlSet& set) {
        set["CHANNEL_CONFIG_URL"] = http.url("/index.php?m=Gameswitch");
        set["UPDATE_URL"] = http.url("/index.php");
    };
    for (auto& [letter, set] : HTTP_ALL_URLS) point(set);
    point(HTTP_URL_CONFIG);
}

std::string StartupHttp::installerUrl() const {
    const std::string path = state->with([](startup_http_script::Published& p) { return p.installerPath; });
    return http.url(path);
}

}  // namespace test_support
