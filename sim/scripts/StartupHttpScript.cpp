/*
 * Answers the app's start-up requests from one shared state. install() puts a dispatcher in front
 * of the existing "/index.php" handlers, and Handlers builds each answer while holding the state's
 * mutex, so a test can republish between requests. The routes hold the state only weakly: the
 * caller has to keep the returned pointer for the script to go on answering.
 */
#include "sim/scripts/StartupHttpScript.h"

#include <engine/Md5.h>

#include "ApiBase.h"

namespace test_support::startup_http_script {
namespace {

using nlohmann::json;

// The first match wins, and an absent name reads the same as an empty value.
std::string queryValue(const RecordedRequest& r, const std::string& name) {
    for (const auto& [key, value] : r.query)
        if (key == name) return value;
    return {};
}

TestHttpReply reply(int status, std::string body, const char* type = "application/json") {
    TestHttpReply out;
    out.status = status;
    out.contentType = type;
    out.body = std::move(body);
    return out;
}

}  // namespace

struct Handlers {
    static TestHttpReply switches(State& st, const RecordedRequest& r) {
        // Stays null without a "params" field and becomes a discarded value when the JSON is
        // malformed; neither is an object, so both count as unsigned instead of throwing.
        json params;
        for (const auto& [name, value] : r.formFields())
            if (name == "params") params = json::parse(value, nullptr, false);
        bool matched = false;
        if (params.is_object() && params.contains("sign") && params["sign"].is_string()) {
            // The sign cannot cover itself, so it is erased from a copy; the original keeps it for
            // lastSwitchParams().
            json unsigned_ = params;
            unsigned_.erase("sign");
            matched = ApiBase::makeHttpSign(unsigned_, st.signKey) == params["sign"].get<std::string>();
        }
        // signKey was read above without this lock, so it must not change while requests can
        // arrive.
        std::lock_guard lock(st.mutex_);
        ++st.switchRequests_;
        st.lastSignMatched_ = matched;
        st.lastSwitchParams_ = params;
        const Published& p = st.published_;
        // Order matters: a published status wins even over a bad sign, and a raw body is sent only
        // once the sign matches.
        if (p.switchStatus) return reply(*p.switchStatus, "switches unavailable", "text/plain");
        if (!matched) return reply(403, "bad sign", "text/plain");
        if (p.switchBody) return reply(200, *p.switchBody);
        return reply(200, p.switches.dump());
    }
    static TestHttpReply version(State& st) {
        std::lock_guard lock(st.mutex_);
        ++st.versionRequests_;
        const Published& p = st.published_;
        if (p.versionStatus) return reply(*p.versionStatus, "version unavailable", "text/plain");
        if (p.versionBody) return reply(200, *p.versionBody);
        // Invalid UTF-8 is replaced here, where a plain dump() would throw.
        return reply(200, p.version.dump(-1, ' ', false, json::error_handler_t::replace));
    }
};

// The getters lock the same non-recursive mutex as with(), so none may be called inside a with()
// callback.
int State::switchRequests() const {
    std::lock_guard lock(mutex_);
    return switchRequests_;
}
int State::versionRequests() const {
    std::lock_guard lock(mutex_);
    return versionRequests_;
}
bool State::lastSignMatched() const {
    std::lock_guard lock(mutex_);
    return lastSignMatched_;
}
json State::lastSwitchParams() const {
    std::lock_guard lock(mutex_);
    return lastSwitchParams_;
}

std::shared_ptr<State> install(TestHttpServer& server, std::string signKey) {
    auto state = std::make_shared<State>();
    state->signKey = std::move(signKey);
    std::weak_ptr<State> weak = state;
    for (const char* method : {"GET", "POST"}) {
        // Fetched before route() takes its place; each method keeps its own predecessor.
        TestHttpServer::Handler before = server.handler(method, "/index.php");
        server.route(method, "/index.php", [weak, before, method = std::string(method)](const RecordedRequest& r) {
            auto st = weak.lock();
            const std::string m = queryValue(r, "m");
            if (st && method == "POST" && m == "Gameswitch") return Handlers::switches(*st, r);
            if (st && method == "GET" && m == "Version" && queryValue(r, "a") == "ver") return Handlers::version(*st);
            if (before) return before(r);
            return reply(404, "no such service", "text/plain");
        });
    }
    // The path is read once, so a later change to installerPath does not move the route; the
    // installer bytes are read per request.
    const std::string path = state->with([](Published& p) { return p.installerPath; });
    server.route("GET", path, [weak](const RecordedRequest&) {
        auto st = weak.lock();
        if (!st) return reply(503, "gone", "text/plain");
        return st->with([](Published& p) { return reply(200, p.installer, "application/vnd.android.package-archive"); });
    });
    return state;
}

// Size and MD5 come from the bytes passed in, so these must be the ones served: the default
// installer gives strong_size 29.
json forcedVersion(const std::string& host, const std::string& installerUrl, const std::string& installer) {
    return {{"code", 0},
            {"info",
             {{"Max_full_version", host},
              {"strong_flag", 1},
              {"strong_src", installerUrl},
              {"strong_size", installer.size()},
              {"strong_md5", engine::md5Hex(installer)},
              {"Update_msg", "最新版本%s，安装包%s，现在下载吗？"},
              {"Max_hot_detail", "更新内容：新的牌桌和大厅"}}}};
}

}  // namespace test_support::startup_http_script
