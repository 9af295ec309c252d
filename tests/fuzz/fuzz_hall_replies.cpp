// Replies of the operator's services that had no reader of their own under fuzzing, against
// arbitrary bodies: the broadcast poll, the SMS code request and the gold sale through the
// real HTTP client against the test HTTP server on 127.0.0.1, and the channel switches, the
// version check and the avatar upload and picker answers straight on their readers.
//
// Input: byte 0 the reader (low 3 bits) and whether the reply declares GBK text (bit 3), then
// the reply body.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "ScriptedReplies.h"
#include "Http_url_config.h"
#include "config_extend.h"
#include "dialog/LayerGoldSell.h"
#include "engine/Director.h"
#include "engine/Button.h"
#include "engine/HttpClient.h"
#include "engine/Json.h"
#include "game.h"
#include "login/PhoneCode.h"
#include "net/Net.h"
#include "startupdate/ChannelConfig.h"
#include "support/NetPump.h"
#include "tq_framework/net/HTTP.h"
#include "update/LayerUpdate.h"
#include "user/AvatarChange.h"
#include "utils/CachedLists.h"

namespace {

using nlohmann::json;

// At most this many requests are answered per input; the rest get 404.
constexpr int kAnswers = 4;

fuzz::ScriptedReplies& server() {
    static auto* replies = new fuzz::ScriptedReplies(  // lives as long as the process
        {"/broadcast", "/phone", "/sell"}, kAnswers);
    return *replies;
}

void readDirectly(int reader, const std::string& body) {
    switch (reader) {
        case 2: {
            auto config = ChannelConfig::create();
            config->setConfigs(engine::readJson(body));
            config->resetGlobalParams();
            break;
        }
        case 3: {
            const json answer = LayerUpdate::readAnswer(body);
            fuzz::check(answer.is_null() || answer.is_object());
            break;
        }
        case 4: {
            engine::HttpResponse reply;
            reply.outcome = engine::HttpResponse::Outcome::Completed;
            reply.status = 200;
            reply.body = body;
            if (auto name = avatar_change::nameOf(reply)) fuzz::check(avatar_change::isSafeName(*name));
            const json parsed = engine::readJson(body);
            avatar_change::androidPickedPath(json(body));
            avatar_change::iosPickedPath(parsed.is_discarded() ? json(body) : parsed);
            break;
        }
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const int reader = choice & 7;

    engine::FakeClock& clock = fuzz::freshDirector();
    fuzz::logEveryLevel();
    fuzz::freshWritableFolder();
    resetGame();
    game.uid = 7;
    if (reader >= 2 && reader != 5) {
        readDirectly(reader, body);
    } else {
        fuzz::ScriptedReplies& s = server();
        HTTP_URL_CONFIG["BROADCAST_URL"] = s.url("/broadcast?m=Show");
        HTTP_URL_CONFIG["BING_PHONE_URL"] = s.url("/phone");
        HTTP_URL_CONFIG["JIBIN_DH_URL"] = s.url("/sell");
        server().next(body, (choice & 8) ? "text/html; charset=GBK" : "text/plain");
        std::shared_ptr<phone_code::CodeButton> code;
        std::shared_ptr<LayerGoldSell> sale;
        if (reader == 0) {
            Net.getBroadcastResponse();
        } else if (reader == 5) {
            // One level for sale, a player who can afford it, a price of one diamond.
            game.vip = json::array({{{"maxsellflag", 1}, {"maxsellgold", 100000}}});
            game.configBase = {{"goldmall_tax", 5}, {"goldmall_sell_max", 1000000}, {"goldmall_sell_min", 1}};
            game.player = {{"uid", 7}, {"vm", 10000000}, {"vipType", 3}};
            sale = LayerGoldSell::create(nullptr);
            engine::Director::instance().runningScene()->addChild(sale);
            sale->choose(1);
            sale->priceBegan();
            sale->priceChanged("1");
            sale->priceEnded();
            sale->confirm();
        } else {
            code = phone_code::CodeButton::create(engine::Button::create("button.png"));
            fuzz::check(code->request("13800138000", {{"phone", "13800138000"}}));
        }
        test_support::PumpOptions options;
        options.realSleepMicros = 50;
        options.realLimitSeconds = 10;
        fuzz::check(test_support::pumpUntil(clock, [] { return tq::HTTP::client().activeCount() == 0; }, {}, options));
        if (code && code->code()) fuzz::check(code->requested());
    }

    LayerGoldSell::reset();
    tq::HTTP::reset();
    Net.reset();
    CHANNEL_CONFIGS.clear();
    resetHttpUrls();
    resetGame();
    engine::Director::instance().reset();
    return 0;
}
