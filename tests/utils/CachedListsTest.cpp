/*
 * Runs the cached list functions against a local HTTP server and a scratch folder, so that tests
 * can look at the requests sent, the files written and the state left in memory. A typical test
 * seeds a file or a game field, routes a reply, calls a utils function, lets settle() drive the
 * clock until no request is active, and then compares. resetCachedLists plays the part of a client
 * restart where a test needs one, as the files stay in the folder. Much of the state is global, so
 * the fixture resets it both before and after a test.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <engine/FileUtils.h>

#include "Constants.h"
#include "config.h"
#include "Http_url_config.h"
#include "engine/ScratchFolder.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/Net.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"
#include "utils/CachedLists.h"

namespace {

using engine::FileUtils;
using nlohmann::json;
using test_support::RecordedRequest;
using test_support::TestHttpReply;
using test_support::TestHttpServer;

// Gives the first value stored under the name. The marker for a missing parameter differs from an
// empty value, so a comparison tells "not sent" from "sent empty".
std::string queryOf(const RecordedRequest& r, const std::string& name) {
    for (const auto& [key, value] : r.query)
        if (key == name) return value;
    return "<absent>";
}

class CachedListsTest : public testsupport::EngineTest {
protected:
    // The uid is set after resetGame, so that the reset cannot undo it. It also shows up in the
    // names of the per-player files, such as friend7.txt and kefu7.txt, which the tests open by
    // hand.
    CachedListsTest() {
        FileUtils::shared().setWritablePathOverride(folder.path());
        resetGame();
        utils::resetCachedLists();
        Constants::reset();
        Net.BlackList.clear();
        game.uid = 7;
        // All list addresses are pointed at the local server. The parts before the question mark
        // are what the tests route, so "/task?m=Show" is served by the route "/task".
        HTTP_URL_CONFIG["TASK_URL"] = server.url("/task?m=Show");
        HTTP_URL_CONFIG["BLACK_LIST_URL"] = server.url("/black?m=Show");
        HTTP_URL_CONFIG["FRIEND_URL"] = server.url("/friend?uid=");
        HTTP_URL_CONFIG["KEFU_URL"] = server.url("/kefu?m=Usersperk");
        // The hooks record what would be shown instead of opening a screen. They capture this, so
        // they must not be called once the fixture is gone.
        utils::listHooks.initTask = [this](const json& tasks) { shownTasks.push_back(tasks); };
        utils::listHooks.reqFriendList = [this] { ++friendListAsked; };
    }
    // HTTP is reset first, before the state that replies are written to is cleared. The server and
    // the folder are members, so they still exist while this body runs and are destroyed only
    // afterwards.
    ~CachedListsTest() override {
        tq::HTTP::reset();
        utils::resetCachedLists();
        Constants::reset();
        Net.BlackList.clear();
        resetHttpUrls();
        resetGame();
        FileUtils::shared().reset();
    }

    // Waits with the fake clock until the HTTP client has no active request. The condition also
    // holds if nothing was ever sent, so tests that expect traffic look at the recorded requests
    // as well.
    bool settle() {
        return test_support::waitOverHttp(clock, [] { return tq::HTTP::client().activeCount() == 0; });
    }
    // Builds a new GameState on each call, so a check does not reuse an object that was made
    // before the tested code wrote the file.
    GameState file(const std::string& name) const { return GameState(folder / name); }
    // Net.BlackList maps a uid to a flag. An entry whose flag is false counts as not muted and is
    // left out, so tests compare the effective set and not the raw map.
    std::set<std::int64_t> blackList() const {
        std::set<std::int64_t> uids;
        for (const auto& [uid, muted] : Net.BlackList)
            if (muted) uids.insert(uid);
        return uids;
    }

    scratch::ScratchFolder folder;
    TestHttpServer server;
    std::vector<json> shownTasks;
    int friendListAsked = 0;
};

TEST_F(CachedListsTest, MuteListSendsItsTimeStampKeepsTheCacheOnMinusOneAndStoresAFreshReply) {
    // The stamp and the list are separate keys of one file. The stamp goes out as ts, and the
    // reply "-1" means that the server has nothing newer than it.
    file("blacklist.txt").set("blacklist.ts", 100);
    file("blacklist.txt").set("blacklist", "5,6");
    server.route("GET", "/black", TestHttpReply{200, {}, "text/plain", "-1"});
    utils::getBlackListResponse();
    EXPECT_EQ(blackList(), (std::set<std::int64_t>{5, 6})) << "the file is applied before the reply";
    ASSERT_TRUE(settle());
    EXPECT_EQ(queryOf(server.requests().at(0), "ts"), "100");
    EXPECT_EQ(blackList(), (std::set<std::int64_t>{5, 6}));
    EXPECT_EQ(file("blacklist.txt").get("blacklist"), "5,6");

    // Routing the same path again changes the reply for the next call. The fresh list replaces the
    // old one and is not merged with it: 5 and 6 are gone, and only 7 and 8 remain.
    server.route("GET", "/black", TestHttpReply{200, {}, "text/plain", R"({"msg":"7,8","ts":200})"});
    utils::getBlackListResponse();
    ASSERT_TRUE(settle());
    EXPECT_EQ(blackList(), (std::set<std::int64_t>{7, 8}));
    EXPECT_EQ(utils::getBlackListTxt(), (utils::Cached{"7,8", 200}));
}

TEST_F(CachedListsTest, AFailedCacheWriteNeverLeavesANewTimeStampOnOldContent) {
    // The key names the content inside the file; the same key with ".ts" added names its time
    // stamp.
    struct Case {
        const char* name;
        std::string file, key;
        std::function<bool(const json& content, double ts)> write;
    };
    // The lambdas give setters with different parameters one shape. The mute list takes a plain
    // string, and the friend list takes an array of records, so there the test content is wrapped
    // as the uid of a single record.
    const std::vector<Case> cases = {
        {"tasks", "task.txt", "task", [](const json& c, double ts) { return utils::setTaskTxt(c, ts); }},
        {"mute list", "blacklist.txt", "blacklist",
         [](const json& c, double ts) { return utils::setBlackListTxt(c.get<std::string>(), ts); }},
        {"customer service", "kefu7.txt", "kefu", [](const json& c, double ts) { return utils::setKeFuMsg(c, ts); }},
        {"notice board", "notice.txt", "notice", [](const json& c, double ts) { return utils::setNoticeTxt(c, ts); }},
        {"broadcasts", "broadcast.txt", "broadcast",
         [](const json& c, double ts) { return utils::setBroadcast(c, ts); }},
        {"mall", "jjmarket.txt", "jjmarket", [](const json& c, double ts) { return utils::setJJmarketTxt(c, ts); }},
        {"friends", "friend7.txt", "flist",
         [](const json& c, double ts) { return utils::setFriendList(json::array({{{"uid", c}}}), ts); }},
    };
    // Undoes the wrapping of the friend list, so that the checks below can compare with "old" and
    // "new" for every row. Content that is not an array is passed through, which lets a missing
    // list fail the check instead of throwing.
    auto contentOf = [](const Case& c, const json& stored) {
        return c.key == "flist" && stored.is_array() ? stored.at(0).at("uid") : stored;
    };
    for (const Case& c : cases) {
        for (int failing : {0, 1, 2}) {  // which write to the file fails (0: none)
            SCOPED_TRACE(std::string(c.name) + ", failing write " + std::to_string(failing));
            // The hook of the previous round refers to a counter that has since gone out of scope.
            // It has to be removed before the baseline is written, which must succeed in any case.
            FileUtils::shared().setWriteFaultHook(nullptr);
            std::filesystem::remove(folder / c.file);
            ASSERT_TRUE(c.write("old", 100));
            int writes = 0;
            // The hook returns false to make a write fail. Because || stops early, only writes to
            // the file under test are counted. The count starts at 1, so with failing 0 it never
            // matches and all writes pass.
            FileUtils::shared().setWriteFaultHook(
                [&](const std::string& path) { return path != folder / c.file || ++writes != failing; });

            // The setter must report failure whichever of its writes was lost, and success only if
            // none was.
            EXPECT_EQ(c.write("new", 200), failing == 0);
            GameState stored = file(c.file);
            const json content = contentOf(c, stored.get(c.key));
            const json ts = stored.get(c.key + ".ts");
            // Old content with stamp 100 and new content with stamp 100 are both acceptable, as
            // the next request then still asks for anything after 100. Stamp 200 on "old" is the
            // forbidden state: the server would answer "-1" and the old list would stay.
            EXPECT_TRUE(ts == 100 || content == "new") << "stamp " << ts << " on content " << content;
            if (failing == 0) {
                EXPECT_EQ(content, "new");
                EXPECT_EQ(ts, 200);
            }
        }
    }

    // The friend chat history: its save time goes last, after the history and the counts.
    for (int failing : {1, 2, 3}) {
        // Three writes are involved here, and each of them is made to fail once. Whichever it is,
        // saveFriendChat returns false and the seeded stamp of 100 is still in the file.
        SCOPED_TRACE("friend chat, failing write " + std::to_string(failing));
        FileUtils::shared().setWriteFaultHook(nullptr);
        std::filesystem::remove(folder / "friendchat7.txt");
        file("friendchat7.txt").set("friendchat.ts", 100);
        // Chat entries are arrays of uid, time and text, held under the uid of the friend. The
        // unread counts use the same uid, but as a string key.
        utils::friendMsgList = {{42, json::array({{42, 1700000000, "new"}})}};
        game.unReadFriendChatTipNum = {{"42", 1}};
        int writes = 0;
        FileUtils::shared().setWriteFaultHook(
            [&](const std::string& path) { return path != folder / "friendchat7.txt" || ++writes != failing; });
        EXPECT_FALSE(utils::saveFriendChat(true));
        const utils::FriendChat chat = utils::getFriendChat();
        EXPECT_EQ(chat.savedAt, 100) << "not stamped as saved";
    }
    FileUtils::shared().setWriteFaultHook(nullptr);
}

TEST_F(CachedListsTest, AStampThatFailedToBeWrittenAsksForTheContentAgain) {
    file("blacklist.txt").set("blacklist.ts", 100);
    file("blacklist.txt").set("blacklist", "5,6");
    server.route("GET", "/black", TestHttpReply{200, {}, "text/plain", R"({"msg":"7,8","ts":200})"});
    // Only the second write to the file fails. The content goes first, so "7,8" is stored, while
    // the stamp that should follow it is lost.
    int writes = 0;
    FileUtils::shared().setWriteFaultHook(
        [&](const std::string& path) { return path != folder / "blacklist.txt" || ++writes != 2; });
    utils::getBlackListResponse();
    ASSERT_TRUE(settle());
    FileUtils::shared().setWriteFaultHook(nullptr);
    // New content is left under the old stamp. The cost is one repeated download, whereas the
    // opposite order could leave an outdated list in place.
    EXPECT_EQ(utils::getBlackListTxt(), (utils::Cached{"7,8", 100}));

    // After the reset the stamp has to come from the file again, so the next request sends 100 and
    // this time both writes succeed.
    utils::resetCachedLists();
    utils::getBlackListResponse();
    ASSERT_TRUE(settle());
    EXPECT_EQ(queryOf(server.requests().at(1), "ts"), "100") << "the server sends the list once more";
    EXPECT_EQ(utils::getBlackListTxt(), (utils::Cached{"7,8", 200}));
}

TEST_F(CachedListsTest, AFailedListIsRetriedQuietlyAtMostTwicePerRun) {
    file("blacklist.txt").set("blacklist", "5");
    // The two lists fail with different status codes, and both are retried in the same way.
    server.route("GET", "/black", TestHttpReply{500, {}, "text/plain", "down"});
    server.route("GET", "/task", TestHttpReply{404, {}, "text/plain", "gone"});

    utils::getBlackListResponse();
    utils::getTaskResponse();
    ASSERT_TRUE(settle());
    // Adds 1 for each recorded request whose path matches. The recorded path holds no query
    // string, so the parameters do not matter here.
    auto countOf = [&](const std::string& path) {
        int n = 0;
        for (const RecordedRequest& r : server.requests()) n += r.path == path;
        return n;
    };
    // Both paths reach three requests, so the two retries are counted for each list separately and
    // not shared between them.
    EXPECT_EQ(countOf("/black"), 3) << "one request and two retries";
    EXPECT_EQ(countOf("/task"), 3);
    EXPECT_EQ(blackList(), (std::set<std::int64_t>{5})) << "the set keeps what the file gave";

    // The second call raises the count from 3 to 4: it still sends its own request, but the
    // retries used up by the first call are not given back.
    utils::getBlackListResponse();
    ASSERT_TRUE(settle());
    EXPECT_EQ(countOf("/black"), 4) << "no retries left in this run";
    EXPECT_FALSE(std::filesystem::exists(folder / "task.txt"));
}

TEST_F(CachedListsTest, TaskRefreshMergesCachedTextsAndStoresAFreshList) {
    // The id is taken from the built-in table, so the merge is certain to find a matching task
    // whatever ids that table holds.
    const int firstId = Constants::defaultTaskInfo().front().taskid;
    // The field types differ from the table on purpose. The id and the value are strings and the
    // reward is a fraction, so the merge has to convert them: "3" becomes 3 times, and 12.6
    // becomes 13.
    json texts = json::array({{{"taskid", std::to_string(firstId)}, {"name", "新名字"}, {"explain", "新说明"},
                               {"reward", 12.6}, {"value", "3"}, {"attribute", 9}, {"sort", 1}, {"type", 1}}});
    utils::setTaskTxt(texts, 300);
    server.route("GET", "/task", TestHttpReply{200, {}, "text/plain", "-1"});
    utils::getTaskResponse();
    ASSERT_TRUE(settle());
    ASSERT_EQ(shownTasks.size(), 1u) << "\"-1\" shows nothing new";
    EXPECT_EQ(queryOf(server.requests().at(0), "ts"), "300");
    const json& first = shownTasks[0].at(0);
    EXPECT_EQ(first["name"], "新名字");
    EXPECT_EQ(first["explain"], "新说明");
    EXPECT_EQ(first["reward"], 13) << "rounded to the nearest whole number";
    EXPECT_EQ(first["times"], 3);
    EXPECT_EQ(Constants::TASKINFO.front().name, "新名字");
    // The cached text went into the existing entry. If it had been appended as a task of its own,
    // the table would be one longer.
    EXPECT_EQ(Constants::TASKINFO.size(), Constants::defaultTaskInfo().size());
    EXPECT_EQ(utils::getTaskTxt(), (utils::Cached{texts, 300})) << "nothing is written on \"-1\"";

    json fresh = json::array({{{"taskid", 5000}, {"name", "x"}}});
    server.route("GET", "/task", TestHttpReply{200, {}, "text/plain", json{{"msg", fresh}, {"ts", 400}}.dump()});
    utils::getTaskResponse();
    ASSERT_TRUE(settle());
    // The count goes from 1 to 3 because this call shows tasks twice, the last time with the fresh
    // reply.
    ASSERT_EQ(shownTasks.size(), 3u);
    EXPECT_EQ(shownTasks.back(), fresh);
    EXPECT_EQ(utils::getTaskTxt(), (utils::Cached{fresh, 400}));
}

TEST_F(CachedListsTest, FirstFriendLoadFetchesEveryPageThenTheCacheServesTheNextLogin) {
    // Each page holds one friend whose uid and nickname come from the page number, so page 2 gives
    // uid 102 and "f2". Every reply names 3 as the last page, and a page that was skipped or
    // fetched twice would show up in the list below.
    server.route("GET", "/friend", [](const RecordedRequest& r) {
        const std::string page = queryOf(r, "page");
        json show = json::array({{{"uid", 100 + std::stoi(page)}, {"nickname", "f" + page}, {"avatar", "0"}}});
        return TestHttpReply{200, {}, "text/plain", json{{"show", show}, {"pagemax", 3}}.dump()};
    });
    utils::getFriendResponse();
    ASSERT_TRUE(settle());
    std::vector<std::string> pages;
    for (const RecordedRequest& r : server.requests()) pages.push_back(queryOf(r, "uid") + "/" + queryOf(r, "page"));
    EXPECT_EQ(pages, (std::vector<std::string>{"7/1", "7/2", "7/3"}));
    // The list in memory holds just the customer-service record, while the friends from the pages
    // are looked for in the saved list.
    EXPECT_EQ(game.friendList, json::array({utils::keFuRecord()}));
    EXPECT_EQ(friendListAsked, 1);
    const json saved = utils::getFriendList().first;
    ASSERT_TRUE(saved.is_array());
    std::set<int> uids;
    for (const json& r : saved) uids.insert(r["uid"].get<int>());
    // Uid 1 is the customer-service entry, which is saved together with the three fetched friends.
    EXPECT_EQ(uids, (std::set<int>{1, 101, 102, 103}));
    EXPECT_GT(utils::getFriendList().second, 0);

    // The next login (the run goes on, the map comes from the file).
    game.friendState = json::object();
    utils::getFriendResponse();
    // Nothing is expected to be sent, so there is nothing to wait for. Moving the clock gives a
    // request that was wrongly scheduled the chance to appear before the count is checked.
    clock.advance(0.5);
    EXPECT_EQ(server.requestCount(), 3u) << "no HTTP request once cached";
    EXPECT_EQ(game.friendState["102"]["nickname"], "f2");
    EXPECT_EQ(game.friendState["1"], utils::keFuRecord());
    EXPECT_EQ(friendListAsked, 2);
}

TEST_F(CachedListsTest, CustomerServiceRepliesAppendAndCountUnreadOnlyAfterTheFirstFetch) {
    // The messages are arrays of sender, time and text, and ts is the stamp that the next request
    // is expected to send back.
    auto reply = [](json msg, int ts) { return TestHttpReply{200, {}, "text/plain", json{{"msg", msg}, {"ts", ts}}.dump()}; };
    server.route("GET", "/kefu", reply(json::array({{1, 1000, "欢迎"}}), 50));
    utils::getKeFuResponse();
    ASSERT_TRUE(settle());
    EXPECT_EQ(queryOf(server.requests().at(0), "ts"), "0");
    EXPECT_EQ(queryOf(server.requests().at(0), "uid"), "7");
    // Customer service is stored under uid 1 in the same map as the friends' chats.
    EXPECT_EQ(utils::friendMsgList[1].size(), 1u);
    EXPECT_FALSE(game.unReadFriendChatTipNum.contains("1")) << "the first fetch raises no badge";
    EXPECT_EQ(game.kefuTs, 50);

    // Two new messages join the one already there, so the badge shows 2 while the conversation
    // grows to 3. The stamp sent is 50, the one kept from the first reply.
    server.route("GET", "/kefu", reply(json::array({{1, 1001, "a"}, {1, 1002, "b"}}), 60));
    utils::getKeFuResponse(game.kefuTs);
    ASSERT_TRUE(settle());
    EXPECT_EQ(queryOf(server.requests().at(1), "ts"), "50");
    EXPECT_EQ(game.unReadFriendChatTipNum["1"], 2);
    EXPECT_EQ(utils::friendMsgList[1].size(), 3u);
    // The file has to hold the whole conversation and not just the last reply, because stamp 60
    // tells the server not to send the earlier messages again.
    EXPECT_EQ(utils::getKeFuMsg(), (utils::Cached{utils::friendMsgList[1], 60}));

    // Another run: the cached conversation and its time stamp come back from the file.
    utils::resetCachedLists();
    server.route("GET", "/kefu", TestHttpReply{200, {}, "text/plain", "-1"});
    // Called without a stamp, so the 60 seen in the request can only have come from the file. With
    // "-1" as the reply, the three messages must come from there too.
    utils::getKeFuResponse();
    ASSERT_TRUE(settle());
    EXPECT_EQ(queryOf(server.requests().at(2), "ts"), "60");
    EXPECT_EQ(utils::friendMsgList[1].size(), 3u);
}

TEST_F(CachedListsTest, AMessageToCustomerServiceFetchesTheConversationFiveTimesOver100Seconds) {
    HTTP_URL_CONFIG["SEND_KEFU_URL"] = server.url("/sendkefu");
    server.route("POST", "/sendkefu", TestHttpReply{200, {}, "text/plain", "{}"});
    server.route("GET", "/kefu", TestHttpReply{200, {}, "text/plain", "-1"});
    auto polls = [&] {
        int n = 0;
        for (const RecordedRequest& r : server.requests()) n += r.path == "/kefu";
        return n;
    };
    // Steps of half a second of fake time keep the long waits below short while still being much
    // finer than the 20 seconds between polls.
    test_support::PumpOptions coarse;
    coarse.fakeStep = 0.5;
    game.kefuTs = 60;
    utils::postKeFuInfo("充值没到账");
    // At 19 seconds the first poll is not due yet, so the only request is the message itself.
    test_support::pumpFor(clock, 19, {}, coarse);
    ASSERT_TRUE(settle());
    EXPECT_EQ(polls(), 0);
    ASSERT_EQ(server.requestCount(), 1u);
    // The first form field carries the whole message as JSON text, so it is parsed before
    // comparing and the order of its keys does not matter.
    const std::string params = server.requests()[0].formFields().at(0).second;
    EXPECT_EQ(json::parse(params), (json{{"uid", 7}, {"ver", VERSION_HOST}, {"message", "充值没到账"}}));

    test_support::pumpFor(clock, 50, {}, coarse);  // 69 s after the message
    ASSERT_TRUE(settle());
    // With a poll every 20 seconds, those at 20, 40 and 60 seconds have happened by second 69.
    EXPECT_EQ(polls(), 3);
    EXPECT_EQ(queryOf(server.requests().back(), "ts"), "60");
    utils::postKeFuInfo("还在吗");  // the count starts again; the timer goes on
    test_support::pumpFor(clock, 200, {}, coarse);
    ASSERT_TRUE(settle());
    // The second message starts the count again, so the three earlier polls and five new ones make
    // 8. The 200 seconds leave room for more, which shows that the timer really stops.
    EXPECT_EQ(polls(), 8) << "five polls after the last message, then the timer stops";
    EXPECT_EQ(game.kefuSchedule, 0u);
}

TEST_F(CachedListsTest, RankListsAnswerFromMemoryOrFileAndFetchAgainOnANewDayOrAfterExpiry) {
    HTTP_URL_CONFIG["RAND_URL"] = server.url("/paihang");
    const std::time_t nowTime = std::time(nullptr);
    // Two digits of the day and the closing zero byte need exactly three characters.
    char today[3];
    std::strftime(today, sizeof today, "%d", std::localtime(&nowTime));
    json reply = {{"paihang", json::array({{{"uid", 5}, {"vm", 900}}})}, {"ts", nowTime + 3600}, {"flag", 4},
                  {"day", today}};
    // The handler refers to the local reply and reads it anew for each request, so changing that
    // variable later changes what the server sends.
    server.route("POST", "/paihang", [&](const RecordedRequest&) {
        return TestHttpReply{200, {}, "text/plain", reply.dump()};
    });
    std::vector<json> answers;
    const json values = {{"screen", "wealth"}};
    // Also checks that the caller's values come back unchanged with every answer, whether it comes
    // from memory, the file or the server.
    auto note = [&](const json& list, const json& back) {
        EXPECT_EQ(back, values);
        answers.push_back(list);
    };

    utils::getRank(1, values, note);
    ASSERT_TRUE(settle());
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].formFields(),
              (std::vector<std::pair<std::string, std::string>>{{"type", "1"}, {"uid", "7"}}));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], reply["paihang"]);
    EXPECT_EQ(game.rank["rank1"], 4);
    // The reply is stored whole. Its ts and day are what a later run needs to decide whether the
    // file may still answer.
    EXPECT_EQ(file("gr_rank1.txt").get("gr_rank"), reply);

    utils::getRank(1, values, note);  // same day, before expiry
    EXPECT_EQ(answers.size(), 2u) << "answered at once from memory";
    clock.advance(0.5);
    EXPECT_EQ(server.requestCount(), 1u);

    game.rank = json::object();  // a new run: the file answers
    utils::getRank(1, values, note);
    EXPECT_EQ(answers.size(), 3u);
    clock.advance(0.5);
    EXPECT_EQ(server.requestCount(), 1u);

    // A stamp one second in the past counts as expired. The old list is still handed out at once,
    // and the new one follows with the second request, so this call brings answers 4 and 5.
    game.rank["ts1"] = nowTime - 1;  // expired: memory at once, then the fresh reply
    reply["paihang"] = json::array({{{"uid", 6}}});
    utils::getRank(1, values, note);
    EXPECT_EQ(answers.size(), 4u);
    ASSERT_TRUE(settle());
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers.back(), reply["paihang"]);

    // Picks a day that cannot be today: "01", or "02" if today is the first.
    game.rank["day1"] = today[0] == '0' && today[1] == '1' ? "02" : "01";  // another day
    utils::getRank(1, values, note);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestCount(), 3u);

    server.route("POST", "/paihang", TestHttpReply{200, {}, "text/plain", R"({"error":"稍后再试"})"});
    utils::getRank(2, values, note);
    ASSERT_TRUE(settle());
    // The count stood at 5. The call on another day answered twice, first with the old list and
    // then with the reply, and the error added nothing.
    EXPECT_EQ(answers.size(), 7u) << "an error reply calls nothing";
    EXPECT_FALSE(std::filesystem::exists(folder / "gr_rank2.txt"));

    // Clears both places a list could be answered from, the file and game.rank.
    utils::cleanRank();
    EXPECT_FALSE(std::filesystem::exists(folder / "gr_rank1.txt"));
    EXPECT_EQ(game.rank, json::object());
}

TEST_F(CachedListsTest, FriendChatAndUnreadMailSurviveARestart) {
    EXPECT_FALSE(utils::saveFriendChat(false)) << "nothing new: nothing written";
    EXPECT_FALSE(std::filesystem::exists(folder / "friendchat7.txt"));
    EXPECT_TRUE(utils::saveFriendChat(true)) << "forced: written even without news";
    EXPECT_TRUE(std::filesystem::exists(folder / "friendchat7.txt"));

    utils::friendMsgList[42] = json::array({{42, 1700000000, "你好"}, {7, 1700000001, "hi"}});
    utils::friendMsgList[1] = json::array({{1, 1700000002, "客服"}});
    game.unReadFriendChatTipNum = {{"42", 2}};
    // This flag marks unsaved news. It makes the unforced save write, and the save clears it
    // again; addMailNotice plays the same part for the mail count below.
    game.receivedFriendChat = true;
    EXPECT_TRUE(utils::saveFriendChat(false));
    EXPECT_FALSE(game.receivedFriendChat);
    game.unReadMailCount = 4;
    game.addMailNotice = true;
    EXPECT_TRUE(utils::saveUnReadMailCount(false));
    EXPECT_FALSE(utils::saveUnReadMailCount(false)) << "cleared after saving";

    // Copied by value, since the comparison needs the history as it was before the reset.
    const auto history = utils::friendMsgList;
    utils::resetCachedLists();  // a new run of the client
    resetGame();
    game.uid = 7;
    const utils::FriendChat chat = utils::getFriendChat();
    EXPECT_EQ(chat.messages, history);
    EXPECT_EQ(chat.unread, (std::map<std::int64_t, int>{{42, 2}}));
    EXPECT_GT(chat.savedAt, 0);
    EXPECT_EQ(utils::getKeFuMsg().first, history.at(1)) << "the customer-service file too";
    EXPECT_EQ(utils::getUnReadMailCount(), 4);
    EXPECT_EQ(game.unReadMailCount, 4);

    game.uid = 8;  // another player's stores are separate
    // The count in memory is emptied, so the 0 that follows has to come from the missing store of
    // player 8 and not from the 4 of player 7.
    game.unReadMailCount.reset();
    EXPECT_EQ(utils::getUnReadMailCount(), 0);
    EXPECT_TRUE(utils::getFriendChat().messages.empty());
}

}  // namespace

// Needs no fixture, because mergeTo works only on its two arguments. Ids given as number and as
// string meet under the same string key, and the record without a taskid is dropped, which leaves
// the keys 3, 5 and 9.
TEST(TaskTextMerge, ReverseMergeKeysByTaskIdAndLeavesItsInputsAlone) {
    const nlohmann::json tasks = nlohmann::json::parse(R"([{"taskid": 3, "state": 1}, {"taskid": "9", "state": 2}, {"nope": 1}])");
    const nlohmann::json texts = nlohmann::json::parse(R"([{"taskid": "3", "explain": "赢3局", "state": 0}, {"taskid": 5, "explain": "x"}])");
    const nlohmann::json tasksBefore = tasks, textsBefore = texts;
    nlohmann::json merged = utils::mergeTo(tasks, texts);
    EXPECT_EQ(merged["3"]["explain"], "赢3局");
    EXPECT_EQ(merged["3"]["state"], 1);   // the task's own field wins
    EXPECT_EQ(merged["5"]["explain"], "x");  // a text without a task stays
    EXPECT_EQ(merged["9"]["state"], 2);   // a task without a text too
    EXPECT_EQ(merged.size(), 3u);
    EXPECT_EQ(tasks, tasksBefore);
    EXPECT_EQ(texts, textsBefore);
}
