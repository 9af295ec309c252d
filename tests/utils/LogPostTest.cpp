/*
 * Checks what error reports, broadcast logs and shop clicks put on the wire, by sending them to a
 * local HTTP server that records requests. The fixture points the global URL table at that server
 * before a test and restores the globals afterwards. Tests fill the game state, post through send
 * and compare the recorded form fields; where no request is expected, settle gives one time to
 * arrive before the count is read. Error reports travel as separate form fields, the other two as
 * one JSON text in a single field.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Http_url_config.h"
#include "config.h"
#include "game.h"
#include "net/Net.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"
#include "utils/LogPost.h"

using test_support::RecordedRequest;
using test_support::TestHttpServer;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

class LogPostTest : public testsupport::EngineTest {
protected:
    LogPostTest() {
        tq::HTTP::reset();
        resetGame();
        for (const char* path : {"/error", "/broadcast-log", "/behaviour"}) server.route("POST", path, ok());
        // The URLs come from the server of this fixture, and gtest builds a new fixture for each
        // test, so the table has to be filled again each time.
        HTTP_URL_CONFIG = {{"ERROR_URL", server.url("/error")},
                           {"BROADCAST_LOG", server.url("/broadcast-log")},
                           {"LOG_URL", server.url("/behaviour")}};
        savedVersion = VERSION_HOST;
        VERSION_HOST = "3.1.4";
    }
    // This body runs before the members are destroyed, so the client is reset while the server
    // still exists.
    ~LogPostTest() override {
        tq::HTTP::reset();
        resetHttpUrls();
        resetGame();
        VERSION_HOST = savedVersion;
        Net.loginPwd.clear();
        Net.regPwd.clear();
    }
    static test_support::TestHttpReply ok() { return {200, {}, "text/plain", "ok"}; }

    // Runs the post and waits until the server has it and the client is done with it.
    void send(const std::function<void()>& post) {
        // Counted before the post, so that an earlier request of the same test cannot end the
        // wait.
        const std::size_t before = server.requestCount();
        post();
        // A failed ASSERT leaves only this helper, not the calling test, so the tests check the
        // number of requests themselves before they index the list.
        ASSERT_TRUE(test_support::waitOverHttp(clock, [&] {
            return server.requestCount() > before && tq::HTTP::client().activeCount() == 0;
        }));
    }
    // Lets the client run long enough that a post it started would have arrived.
    void settle() {
        test_support::pumpFor(clock, 0.3);
        ASSERT_TRUE(test_support::waitOverHttp(clock, [] { return tq::HTTP::client().activeCount() == 0; }));
    }
    static nlohmann::json params(const RecordedRequest& request) {
        const Fields fields = request.formFields();
        EXPECT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields.at(0).first, "params");
        return nlohmann::json::parse(fields.at(0).second);
    }

    TestHttpServer server;
    std::string savedVersion;
};

TEST_F(LogPostTest, ErrorReportIsAPlainFormWithTheUidAndSceneOfTheMoment) {
    // Before any login: the placeholder uid and the login-screen type.
    send([] { postError("boom & bust=1"); });
    // Larger than a signed 32-bit integer can hold (2147483647), so a narrowed uid would show up
    // in the form.
    game.uid = 4000000001LL;
    game.currentScene = 2;
    send([] { postError("第二"); });

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/error");
    // The text holds & and =, which separate form fields; unescaped, it would come back as more
    // than one field.
    EXPECT_EQ(requests[0].formFields(),
              (Fields{{"err", "boom & bust=1"}, {"type", "0"}, {"uid", "100"}, {"ver", "3.1.4"}}));
    EXPECT_EQ(requests[1].formFields(),
              (Fields{{"err", "第二"}, {"type", "2"}, {"uid", "4000000001"}, {"ver", "3.1.4"}}));
}

TEST_F(LogPostTest, BroadcastLogCarriesTheTextAndItsKindAndSkipsEmptyTexts) {
    game.player = {{"uid", 10001}, {"wonCount", 0}, {"lostCount", 0}};
    postBroadcastLog("");
    settle();
    EXPECT_EQ(server.requestCount(), 0u) << "an empty text sends nothing";

    send([] { postBroadcastLog("大家好"); });
    // The kind defaults to 1, as the first post shows; here it is given.
    send([] { postBroadcastLog("3:77:hi", 3); });
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/broadcast-log");
    EXPECT_EQ(params(requests[0]), (nlohmann::json{{"uid", 10001}, {"type", 1}, {"err", "大家好"}, {"ver", "3.1.4"}}));
    EXPECT_EQ(params(requests[1]), (nlohmann::json{{"uid", 10001}, {"type", 3}, {"err", "3:77:hi"}, {"ver", "3.1.4"}}));
}

TEST_F(LogPostTest, BehaviourLogSendsShopClicksOnlyWithZeroForMissingFields) {
    utils::behavior(1, "lobbyBtn");
    utils::behavior(3, "tableBtn");
    settle();
    EXPECT_EQ(server.requestCount(), 0u) << "lobby and table clicks are not logged";

    send([] { utils::behavior(utils::BEHAVIOR_SHOP, "vipBtn"); });  // no player record yet
    game.player = {{"uid", 10001}, {"vipType", 5}, {"vm", 9007199254740993LL}, {"wonCount", 7}, {"lostCount", 4}};
    send([] { utils::behavior(utils::BEHAVIOR_SHOP, "goods12"); });

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/behaviour");
    EXPECT_EQ(params(requests[0]), (nlohmann::json{{"tname", 2}, {"user_id", 0}, {"viplevel", 0}, {"gold", 0},
                                                   {"bNum", 0}, {"ename", "vipBtn"}}));
    const nlohmann::json second = params(requests[1]);
    // bNum is the sum of won and lost games: 7 + 4 = 11.
    EXPECT_EQ(second, (nlohmann::json{{"tname", 2}, {"user_id", 10001}, {"viplevel", 5}, {"gold", 9007199254740993LL},
                                      {"bNum", 11}, {"ename", "goods12"}}));
    // The value is 2^53 + 1, which a double rounds to 9007199254740992. The JSON comparison above
    // converts to double when one side is a float and could miss that, so the integer is compared
    // by itself.
    EXPECT_EQ(second["gold"].get<std::int64_t>(), 9007199254740993LL) << "gold stays exact";
}

TEST_F(LogPostTest, NoPostCarriesTheAccountPassword) {
    const std::string password = "Pw-7391-secret";
    Net.loginPwd = password;
    Net.regPwd = password;
    game.uid = 10001;
    game.player = {{"uid", 10001}, {"vipType", 1}, {"vm", 5}, {"wonCount", 1}, {"lostCount", 1}};
    send([] { postError("login failed"); });
    send([] { postBroadcastLog("hello"); });
    send([] { utils::behavior(utils::BEHAVIOR_SHOP, "goldBtn"); });

    // Without this count the loop below would also pass when nothing was sent.
    ASSERT_EQ(server.requestCount(), 3u);
    for (const RecordedRequest& r : server.requests()) {
        EXPECT_EQ(r.body.find(password), std::string::npos) << r.path << ": " << r.body;
        // The first part alone is searched for too, so a shortened password is also found.
        EXPECT_EQ(r.body.find("Pw-7391"), std::string::npos) << r.path;
    }
}

}  // namespace
