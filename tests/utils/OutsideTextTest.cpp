// A nickname is outside text: it arrives from the game server as raw bytes, which need not be
// UTF-8. Every writer of JSON that may carry it (the payment order, the signed posts, the
// stores) must write it without throwing, invalid bytes replaced by U+FFFD, and a signed post
// must be signed over exactly the text it sends.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ApiBase.h"
#include "HttpUtils.h"
#include "const.h"
#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/NativeHost.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "sim/TestHttpServer.h"
#include "sim/scripts/LoginScript.h"
#include "tq_framework/DiskCache.h"
#include "tq_framework/LocalStorage.h"
#include "utils/Pay.h"
#include "utils/PurchaseEntry.h"

using nlohmann::json;

namespace {

const std::string kRawNickname = "阿\xFF明\xC3";                  // a stray byte and a cut sequence
const std::string kWrittenNickname = "阿\xEF\xBF\xBD明\xEF\xBF\xBD";  // as the writer replaces them

// The record without its "sign", and that sign.
std::pair<json, std::string> unsigned_(json record) {
    const std::string sign = record.value("sign", "");
    record.erase("sign");
    return {record, sign};
}

class OutsideTextTest : public test_support::NetFixture {
protected:
    OutsideTextTest() {
        utils::resetPay();
        utils::installPurchaseEntry();
        game.nativeHost = &host;
        engine::Device::shared().setPlatform("android");
    }
    ~OutsideTextTest() override {
        utils::resetPay();
        utils::resetPurchaseEntrySteps();
        engine::Device::shared().reset();
        game.nativeHost = nullptr;
    }

    // The nickname arrives in the login reply, as the server sends it.
    void logInWithTheRawNickname() {
        connect();
        test_support::login_script::LoginReply reply;
        reply.player.nickname = kRawNickname;
        deliver(NET_CONFIG::MSG_RESP_LOGIN, test_support::login_script::loginReplyBody(reply),
                [] { return game.player.is_object() && game.player.value("nickname", "") == kRawNickname; });
    }

    test_support::ScopedWritableFolder folder;
    test_support::TestHttpServer http;
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
};

TEST_F(OutsideTextTest, ANicknameThatIsNotUtf8IsWrittenReplacedEverywhereAndSignedAsSent) {
    logInWithTheRawNickname();
    ASSERT_EQ(game.player.value("nickname", ""), kRawNickname) << "kept as it came; only writers replace";
    const json nickname = game.player["nickname"];
    const std::string dir = folder.path();

    struct Case {
        const char* what;
        // Writes or sends what holds the nickname; returns the record as it went out or was
        // read back (null when nothing went out).
        std::function<json()> write;
        // For a signed post: checks the sign against the record as it went out.
        std::function<void(const json& sent)> checkSign;
    };
    const std::vector<Case> cases = {
        {"payment order through the host",
         [&] {
             utils::placeOrder(engine::Layer::create(), {{"goodsId", 3}, {"price", 600}}, true, 1, nullptr);
             const auto calls = host.callsTo("com/qx/paysdk/QXPay", "pay");
             if (calls.empty()) return json();
             return json::parse(calls.back().args[0].get<std::string>())["nickname"];
         },
         nullptr},
        {"signed post to the operator",
         [&] {
             http.route("POST", "/signed", test_support::TestHttpReply{});
             utils::post(http.url("/signed"), {{"nickname", nickname}, {"uid", 10001}}, nullptr);
             if (!waitOverHttp([&] { return http.requestCount() > 0; })) return json();
             for (const auto& [name, value] : http.requests().back().formFields())
                 if (name == "params") return json::parse(value);
             return json();
         },
         [](const json& sent) {
             const auto [record, sign] = unsigned_(sent);
             EXPECT_EQ(sign, utils::genSig(record));
         }},
        {"API form post",
         [&] {
             json record = {{"nickname", nickname}, {"uid", 10001}};
             const auto form = ApiBase::makeApiParams(record);
             return json::parse(form.at("params"));
         },
         [](const json& sent) {
             const auto [record, sign] = unsigned_(sent);
             EXPECT_EQ(sign, ApiBase::makeHttpSign(record, SIGN_KEY()));
         }},
        {"plain store (settings)",
         [&] {
             EXPECT_TRUE(GameState(dir + "plain.txt").set("nickname", nickname));
             return GameState(dir + "plain.txt").get("nickname");
         },
         nullptr},
        {"encrypted store (accounts)",
         [&] {
             EXPECT_TRUE(GameState(dir + "accounts.txt", GameState::storeSecret()).set("nickname", nickname));
             return GameState(dir + "accounts.txt", GameState::storeSecret()).get("nickname");
         },
         nullptr},
        {"local storage",
         [&] {
             EXPECT_TRUE(tq::LocalStorage(dir, "local.txt").set("nickname", nickname));
             return tq::LocalStorage(dir, "local.txt").get("nickname");
         },
         nullptr},
        {"encrypted local storage",
         [&] {
             EXPECT_TRUE(tq::LocalStorage(dir, "secret.txt", true).set("nickname", nickname));
             return tq::LocalStorage(dir, "secret.txt", true).get("nickname");
         },
         nullptr},
        {"disk cache",
         [&] {
             EXPECT_TRUE(tq::DiskCache(dir, "cache.txt").set("nickname", nickname));
             return tq::DiskCache(dir, "cache.txt").get("nickname", 1e9).value;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json out;
        try {
            out = c.write();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "threw: " << e.what();
            continue;
        }
        const json& name = out.is_object() ? out["nickname"] : out;
        EXPECT_EQ(name, kWrittenNickname);
        if (c.checkSign) c.checkSign(out);
    }
}

}  // namespace
