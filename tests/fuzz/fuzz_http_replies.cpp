// The readers of the operator's HTTP replies against arbitrary reply bodies: the reply
// classifier of HttpUtils on its own, then the cached lists (tasks, friend pages, black list,
// customer service, rank) and the configuration pointer through the real HTTP client against
// the test HTTP server on 127.0.0.1, with their cache files in a fresh writable folder.
//
// Input: byte 0 the reader (low 3 bits) and whether the reply declares GBK text (bit 3), then
// the reply body. A configuration pointer that names an archive URL is pointed back at the
// test server, which answers with the same body, so no request leaves 127.0.0.1.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "ScriptedReplies.h"
#include "HttpUtils.h"
#include "engine/Json.h"
#include "Http_url_config.h"
#include "game.h"
#include "net/Net.h"
#include "support/NetPump.h"
#include "tq_framework/net/HTTP.h"
#include "utils/CachedLists.h"
#include "utils/GameConfig.h"

namespace {

using nlohmann::json;
using utils::HttpReplyKind;

// At most this many requests are answered per input; the rest get 404, so a reply that asks
// for page after page ends.
constexpr int kAnswers = 6;

fuzz::ScriptedReplies& server() {
    static auto* replies = new fuzz::ScriptedReplies(  // lives as long as the process
        {"/task", "/black", "/friend", "/kefu", "/rank", "/config", "/archive"}, kAnswers);
    return *replies;
}

void pointUrls() {
    fuzz::ScriptedReplies& s = server();
    HTTP_URL_CONFIG["TASK_URL"] = s.url("/task?m=Show");
    HTTP_URL_CONFIG["BLACK_LIST_URL"] = s.url("/black?m=Show");
    HTTP_URL_CONFIG["FRIEND_URL"] = s.url("/friend?uid=");
    HTTP_URL_CONFIG["KEFU_URL"] = s.url("/kefu?m=Usersperk");
    HTTP_URL_CONFIG["RAND_URL"] = s.url("/rank");
    HTTP_URL_CONFIG["GAME_CONFIG_URL"] = s.url("/config");
}

// The classifier: "-1" is the only unchanged reply, anything that is not JSON is ignored, and
// a refusal or error carries its text.
void classify(const std::string& body) {
    const utils::HttpReply reply = utils::readHttpReply(body);
    const json parsed = json::parse(body, nullptr, false);
    switch (reply.kind) {
        case HttpReplyKind::Unchanged: fuzz::check(reply.data.is_null()); break;
        case HttpReplyKind::Ignored:
            // Not JSON, or JSON past the size or depth limits for outside text.
            fuzz::check(reply.data.is_null() && (parsed.is_discarded() || !engine::withinJsonLimits(body)));
            break;
        case HttpReplyKind::Refused:
        case HttpReplyKind::Accepted:
        case HttpReplyKind::Error: fuzz::check(reply.data.is_object()); break;
        case HttpReplyKind::Data: fuzz::check(!reply.data.is_discarded()); break;
    }
    if (!parsed.is_discarded() && engine::withinJsonLimits(body) && reply.kind != HttpReplyKind::Unchanged)
        fuzz::check(reply.data == parsed);
}

// A pointer naming an archive is pointed at the test server.
std::string keptLocal(const std::string& body) {
    json pointer = json::parse(body, nullptr, false);
    if (!pointer.is_object()) return body;
    auto url = pointer.find("url");
    if (url == pointer.end() || !url->is_string()) return body;
    *url = server().url("/archive");
    return pointer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    classify(body);

    const int reader = choice & 7;
    if (reader == 7) return 0;  // the classifier alone
    engine::FakeClock& clock = fuzz::freshDirector();
    fuzz::logEveryLevel();
    fuzz::freshWritableFolder();
    resetGame();
    utils::resetCachedLists();
    utils::resetGameConfig();
    Net.BlackList.clear();
    game.uid = 7;
    pointUrls();
    server().next(reader == 6 ? keptLocal(body) : body, (choice & 8) ? "text/html; charset=GBK" : "text/plain");

    bool finished = reader != 6;
    switch (reader) {
        case 0: utils::getTaskResponse(); break;
        case 1: utils::getFriendResponse(); break;
        case 2: utils::getBlackListResponse(); break;
        case 3: utils::getKeFuResponse(); break;
        case 4: utils::getKeFuResponse(5); break;
        case 5: utils::getRank(1 + (choice >> 4) % 4, json::object(), [](const json&, const json&) {}); break;
        case 6: utils::getConfigData([&finished] { finished = true; }); break;
    }
    test_support::PumpOptions options;
    options.realSleepMicros = 50;
    options.realLimitSeconds = 10;
    const bool settled = test_support::pumpUntil(
        clock, [&] { return finished && tq::HTTP::client().activeCount() == 0; }, {}, options);
    fuzz::check(settled);
    if (reader == 5) utils::getRank(1 + (choice >> 4) % 4, json::object(), {});  // read back from memory

    tq::HTTP::reset();
    utils::resetGameConfig();
    utils::resetCachedLists();
    resetHttpUrls();
    resetGame();
    engine::Director::instance().reset();
    return 0;
}
