/*
 * Runs the account calls over real HTTP against a local test server and checks what they send,
 * what they hand to their callback and which toast they show. Each test routes a path to a
 * prepared reply, makes the call, and pumps the fake clock until the callback or the request count
 * shows it is done. The recorded requests are then unwrapped and their signature verified. URLs,
 * version, channel and `game` are globals, so the fixture sets them before each test and puts them
 * back after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "Settings.h"
#include "config.h"
#include "engine/Node.h"
#include "game.h"
#include "init.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"
#include "utils/AccountHttp.h"

namespace {

using nlohmann::json;
using test_support::RecordedRequest;
using test_support::TestHttpReply;
using test_support::TestHttpServer;

TestHttpReply jsonReply(const std::string& body) { return {200, {}, "application/json", body}; }
// Held back for 30 s, well beyond the 6 s after which the tests expect the client to give up.
TestHttpReply slowReply() { return {200, {}, "application/json", R"({"status":1})", 30.0}; }
// The final flag breaks the transfer, so the client sees a failed request and not an empty body
// with status 200.
TestHttpReply brokenReply() { return {200, {}, "application/json", "", 0, true}; }

class AccountHttpTest : public testsupport::EngineTest {
protected:
    // The server member already exists when this body runs, so its URLs can be entered here. The
    // signing key must be set before any call, since every request's sign is checked against it.
    AccountHttpTest() {
        tq::HTTP::reset();
        resetGame();
        Settings::setObject({{"SIGN_KEY", "abcdefghijklmnopqr"}});
        scene = engine::Scene::create();
        director.runWithScene(scene);
        HTTP_URL_CONFIG = {{"BULLWHEEL_URL", server.url("/wheel")},
                           {"DIAMON_LUCKBULL_URL", server.url("/diamond")},
                           {"USER_CONFIG_URL", server.url("/config")},
                           {"LOGIN_URL", server.url("/login")}};
        // Larger than 2147483647, so a uid squeezed into a signed 32-bit integer on its way into
        // the request would not match.
        game.uid = 4000000123LL;
        // Saved before the overwrite below, because nothing else in the fixture remembers the
        // values to restore.
        savedVersion = VERSION_HOST;
        savedChannel = GAME_CHANNEL_ID;
        VERSION_HOST = "2.0.1";
        GAME_CHANNEL_ID = 7;
    }
    // Held-back replies are let go first, then the client is reset, before the globals that
    // requests depend on are restored.
    ~AccountHttpTest() override {
        server.release();
        tq::HTTP::reset();
        resetHttpUrls();
        resetGame();
        Settings::reset();
        init::reset();
        VERSION_HOST = savedVersion;
        GAME_CHANNEL_ID = savedChannel;
    }

    // The one "params" field of a request, with its sign checked and taken off.
    static json unsignedParams(const RecordedRequest& request) {
        const auto fields = request.formFields();
        EXPECT_EQ(fields.size(), 1u);
        // ASSERT can't be used in a function that returns a value, so a malformed request is
        // recorded by the EXPECT above and yields null, which then fails the caller's comparison
        // too.
        if (fields.size() != 1 || fields[0].first != "params") return nullptr;
        json params = json::parse(fields[0].second);
        // Copied out before the erase: the sign covers the other fields only, so genSig() must be
        // given the params without it.
        const json sign = params["sign"];
        params.erase("sign");
        EXPECT_EQ(sign, utils::genSig(params));
        return params;
    }
    // Compares whole label texts, so a toast that merely contains the text does not count.
    bool toastShown(const std::string& text) {
        for (const std::string& shown : testsupport::labelTexts(*scene))
            if (shown == text) return true;
        return false;
    }
    // Gives late work a chance to show: 0.3 s of fake time, then a wait until no transfer is
    // active. Checks for "exactly once" are made after this, as a second callback would go
    // unnoticed right after the first.
    void settle() {
        test_support::pumpFor(clock, 0.3);
        ASSERT_TRUE(test_support::waitOverHttp(clock, [] { return tq::HTTP::client().activeCount() == 0; }));
    }

    TestHttpServer server;
    std::shared_ptr<engine::Scene> scene;
    std::string savedVersion;
    int savedChannel = 1;
};

TEST_F(AccountHttpTest, WheelSpinHandsOnAResultObjectAndNothingForEveryFailure) {
    struct Case {
        const char* name;
        TestHttpReply reply;
        std::optional<json> result;
        std::string toast;
    };
    // The time-out case has to stay last, since releasing the server after it ends the holding
    // back of replies for good.
    const std::vector<Case> cases = {
        {"result", jsonReply(R"({"status":1,"goodsid":3,"gold":5000})"), json{{"status", 1}, {"goodsid", 3}, {"gold", 5000}}, ""},
        {"result without status", jsonReply(R"({"goodsid":2,"diamond":12})"), json{{"goodsid", 2}, {"diamond", 12}}, ""},
        {"refusal", jsonReply(R"({"status":-1,"desc":"今日抽奖次数已用完"})"), std::nullopt, "今日抽奖次数已用完"},
        {"not JSON", {200, {}, "text/html", "<html>502 Bad Gateway</html>"}, std::nullopt, ""},
        {"JSON but no object", jsonReply("-1"), std::nullopt, ""},
        {"empty reply", jsonReply(""), std::nullopt, ""},
        {"broken transfer", brokenReply(), std::nullopt, ""},
        {"time-out", slowReply(), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", "/wheel", c.reply);
        // Scheduler time, not wall time: the 6 s time-out is measured on the fake clock and passes
        // quickly in reality.
        const double start = director.scheduler().now();
        int calls = 0;
        std::optional<json> got;
        utils::bullwheel(2, 10, [&](const std::optional<json>& result) {
            ++calls;
            got = result;
        });
        // Only the held-back reply needs fake time to run on to its time-out.
        const auto called = [&] { return calls > 0; };
        ASSERT_TRUE(c.reply.delaySeconds > 0 ? test_support::pumpUntil(clock, called, {}, {.realLimitSeconds = 10})
                                             : test_support::waitOverHttp(clock, called));
        settle();
        EXPECT_EQ(calls, 1);
        // An empty optional equals only another empty one, so a failure that handed on an empty
        // object or null would be caught.
        EXPECT_EQ(got, c.result);
        if (!c.toast.empty()) {
            EXPECT_TRUE(toastShown(c.toast));
        }
        if (c.reply.delaySeconds > 0) {
            // The span includes the 0.3 s pumped by settle(), so a time-out at 6.0 reads as about
            // 6.3 and still lies within the tolerance of 0.4.
            EXPECT_NEAR(director.scheduler().now() - start, 6.0, 0.4);
            server.release();  // for good: later held-back replies would go at once
        }
    }
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // The first recorded request belongs to the first case; the arguments 2 and 10 must arrive as
    // drawtype and drawtimes.
    EXPECT_EQ(unsignedParams(requests[0]), (json{{"user_id", 4000000123LL}, {"drawtype", 2}, {"drawtimes", 10}}));
}

TEST_F(AccountHttpTest, DiamondWheelSendsOnlyTheUidAndShowsItsRefusal) {
    server.route("POST", "/diamond", jsonReply(R"({"status":-1,"desc":"钻石不足"})"));
    bool called = false;
    // Starts with a value, so that finding it empty later proves the callback delivered "nothing".
    std::optional<json> got = json::object();
    utils::diamonbullwheel([&](const std::optional<json>& result) {
        called = true;
        got = result;
    });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return called; }));
    EXPECT_FALSE(got.has_value());
    EXPECT_TRUE(toastShown("钻石不足"));
    // ASSERT, because the next line indexes the first request.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(unsignedParams(server.requests()[0]), (json{{"user_id", 4000000123LL}}));
}

TEST_F(AccountHttpTest, CheckRecordTakesTheAccountsFieldsOverTheClientsAndTheTokenOnlyWhenSet) {
    game.deviceInfo.imsi = "460001234";
    game.deviceInfo.imei = "86000111";
    game.deviceInfo.model = "MI 9";
    game.deviceInfo.mac = "aa:bb";
    const json account = {{"externid", "ch-42"}, {"channel", 99}, {"sid", "s1"}};
    json expected = {{"type", 1},         {"channel", 99},       {"version", "2.0.1"}, {"imsi", "460001234"},
                     {"imei", "86000111"}, {"model", "MI 9"},    {"hostversion", "2.0.1"},
                     {"macaddr", "aa:bb"}, {"externid", "ch-42"}, {"sid", "s1"}};
    // Whole objects are compared, so an extra field fails as well: with no token set, a "token"
    // key must be absent. The account's channel 99 replaces the fixture's 7.
    EXPECT_EQ(utils::vetifyPlatformUidFields(account), expected);

    game.thirdToken = "tok";
    expected["token"] = "tok";
    EXPECT_EQ(utils::vetifyPlatformUidFields(account), expected);
}

TEST_F(AccountHttpTest, CheckReplyAcceptsOnlyARecordWithTheAccountId) {
    struct Case {
        const char* name;
        TestHttpReply reply;
        int result;
        json thirdId;
        std::string thirdName;
    };
    // The id keeps its JSON type: "9001" stays a string and 0 stays a number. Each refused case
    // must leave the id null and the name empty.
    const std::vector<Case> cases = {
        {"accepted", jsonReply(R"({"user_id":"9001","user_name":"阿强"})"), 1, "9001", "阿强"},
        // _threeLogin refuses an id of 0 itself; the check only reports the answer.
        {"accepted with id 0", jsonReply(R"({"user_id":0,"user_name":"x"})"), 1, 0, "x"},
        {"refused", jsonReply("-1"), -1, nullptr, ""},
        {"not JSON", {200, {}, "text/html", "<html>error</html>"}, -1, nullptr, ""},
        {"record without an id", jsonReply(R"({"error":"bad sign"})"), -1, nullptr, ""},
    };
    game.ThirdLoginUrl = server.url("/check");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, otherwise the id accepted in an earlier case would still be there
        // when a refusal is checked.
        game.thirdId = nullptr;
        game.thirdName.clear();
        server.route("POST", "/check", c.reply);
        std::vector<int> results;
        utils::vetifyPlatformUid({{"externid", "ch-42"}}, [&](int result) { results.push_back(result); });
        ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return !results.empty(); }));
        settle();
        // Comparing the whole list checks the value and that the callback ran once.
        EXPECT_EQ(results, std::vector<int>{c.result});
        EXPECT_EQ(game.thirdId, c.thirdId);
        EXPECT_EQ(game.thirdName, c.thirdName);
    }
    // Five cases give five requests: even "-1" or an HTML page counts as an answer and causes no
    // retry, unlike a failed transfer.
    EXPECT_EQ(server.requestCount(), cases.size()) << "an answer is never asked again";
    EXPECT_EQ(unsignedParams(server.requests()[0])["externid"], "ch-42");
}

TEST_F(AccountHttpTest, CheckRetriesAFailedPostAfterAPauseAndGivesUpAfterTheLastAttempt) {
    // First a time-out, then a broken transfer, then the answer.
    std::atomic<int> seen{0};
    server.route("POST", "/check", [&](const RecordedRequest&) {
        const int n = ++seen;
        if (n == 1) return slowReply();
        if (n == 2) return brokenReply();
        return jsonReply(R"({"user_id":77,"user_name":"n"})");
    });
    game.ThirdLoginUrl = server.url("/check");
    std::vector<int> results;
    const double start = director.scheduler().now();
    utils::vetifyPlatformUid({{"externid", "e"}}, [&](int result) { results.push_back(result); });

    // Ends when the first post is over, not when the callback runs: the retry pause starts here,
    // with no transfer active.
    ASSERT_TRUE(test_support::pumpUntil(clock, [] { return tq::HTTP::client().activeCount() == 0; }, {},
                                        {.realLimitSeconds = 10}));
    EXPECT_NEAR(director.scheduler().now() - start, 6.0, 0.4) << "the first post timed out";
    // From here on replies go out at once, so the remaining attempts need no long fake wait.
    server.release();
    // Stops 0.2 s short of the pause, where the counter must still be 1; the wait after it crosses
    // the rest and covers attempts two and three.
    test_support::pumpFor(clock, utils::kVetifyRetryDelay - 0.2);
    EXPECT_EQ(seen.load(), 1) << "no second post before the pause is over";
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return !results.empty(); }));
    settle();
    EXPECT_EQ(seen.load(), 3);
    // Three posts lead to one callback; the two failures in between are not reported.
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(game.thirdId, 77);

    // A server that never answers is asked a bounded number of times, then the login is refused.
    seen = 0;
    results.clear();
    server.route("POST", "/check", [&](const RecordedRequest&) {
        ++seen;
        return brokenReply();
    });
    const double again = director.scheduler().now();
    utils::vetifyPlatformUid({{"externid", "e"}}, [&](int result) { results.push_back(result); });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<int>{-1});
    EXPECT_EQ(seen.load(), utils::kVetifyAttempts);
    // Pauses lie only between attempts, so three attempts would have two. The 0.1 s allows for
    // rounding of the pumped steps.
    EXPECT_GE(director.scheduler().now() - again, (utils::kVetifyAttempts - 1) * utils::kVetifyRetryDelay - 0.1);
    // Ten more seconds would expose a retry still scheduled after the refusal was reported.
    test_support::pumpFor(clock, 10);
    EXPECT_EQ(seen.load(), utils::kVetifyAttempts);
    EXPECT_EQ(results.size(), 1u);
}

// With an empty address nothing is posted and the callback is not called, not even with -1, so a
// caller can't rely on it to learn of this case.
TEST_F(AccountHttpTest, CheckWithoutAnAddressShowsTheToastAndEndsTheAttempt) {
    game.ThirdLoginUrl.clear();
    bool called = false;
    utils::vetifyPlatformUid({{"externid", "e"}}, [&](int) { called = true; });
    test_support::pumpFor(clock, 1);
    EXPECT_FALSE(called);
    EXPECT_TRUE(toastShown(utils::kThirdLoginUrlMissing));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AccountHttpTest, StartUpHookChecksTheExternalAccount) {
    // The hooks are used straight after a reset, with none installed by the test, so the call goes
    // through the one that is there by default.
    init::reset();
    server.route("POST", "/check", jsonReply(R"({"user_id":5,"user_name":"a"})"));
    game.ThirdLoginUrl = server.url("/check");
    std::vector<int> results;
    init::hooks().vetifyPlatformUid({{"externid", "x"}}, [&](int result) { results.push_back(result); });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(server.requestCount(), 1u);
}

// Neither a 500 nor a refusal with a text may have a visible effect; only the posts themselves are
// checked.
TEST_F(AccountHttpTest, SettingAndLoginRecordArePostedAndTheirRepliesIgnored) {
    server.route("POST", "/config", TestHttpReply{500, {}, "text/plain", "down"});
    server.route("POST", "/login", jsonReply(R"({"status":-1,"desc":"不显示"})"));
    utils::saveRemoteUserConfig(true);
    utils::saveRemoteUserConfig(false);
    utils::httpLogin("player01");
    // Waits for all three posts by count, as these calls take no callback that could signal the
    // end.
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return server.requestCount() == 3; }));
    settle();

    std::vector<json> config, login;
    // Sorts the requests by path, and unsignedParams() verifies the sign of each on the way.
    for (const RecordedRequest& request : server.requests())
        (request.path == "/login" ? login : config).push_back(unsignedParams(request));
    // JSON objects compare by their fields; the user ids are equal, so the record with paihang 0
    // comes first.
    std::sort(config.begin(), config.end());  // the two posts may arrive in either order
    EXPECT_EQ(config, (std::vector<json>{{{"user_id", 4000000123LL}, {"paihang", 0}},
                                         {{"user_id", 4000000123LL}, {"paihang", 1}}}));
    EXPECT_EQ(login, (std::vector<json>{{{"user_name", "player01"}}}));
    // Checked after settle(), when the login reply has been handled and its text would already be
    // on the scene.
    EXPECT_FALSE(toastShown("不显示"));
}

}  // namespace
