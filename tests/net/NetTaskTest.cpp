/*
 * Exercises the client's task list, bonus claims, refresh notices and progress events against a
 * scripted game server and a test HTTP server that serves task definitions. A test sets the
 * server's states and the player's counters, connects, and sends a request through the global Net.
 * The reply is then merged with the definitions into the global game object, where the assertions
 * read it. Merges are observed through the update counter of a recording screen, so waiting means
 * pumping until that counter moves. Scripted states have to be in place before the list is asked
 * for, and the connection before any request, because a request made while disconnected is
 * dropped. The last test stands apart and checks UTF-8 encoding without any network.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Constants.h"
#include "Http_url_config.h"
#include "config.h"
#include "engine/FileUtils.h"
#include "engine/ScratchFolder.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/TestHttpServer.h"
#include "sim/scripts/ChatScript.h"
#include "sim/scripts/TaskScript.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Account.h"
#include "utils/CachedLists.h"
#include "utils/UserSettings.h"

namespace ts = test_support::task_script;
using nlohmann::json;
using test_support::TestGameServer;
using test_support::TestHttpReply;
using test_support::TestHttpServer;

namespace {

// Also used as the sender of the echoed horn broadcast, which has to carry this uid to count as
// the player's own.
constexpr std::int64_t kOwnUid = 10001;
constexpr std::int64_t kBindReward = 4000;  // differs from the default list's 3000

// Counts the requests to redraw the task badge, so a test can tell that a merge or a progress
// event reached the layer without drawing anything.
class RecordingLayer : public MainLayer {
public:
    void setTaskNumString() override { ++badgeRefreshes; }
    int badgeRefreshes = 0;
};

// Counts calls of the screen's parameterless update, which the tests take as the sign that a merge
// has finished. The using declaration keeps the Node overloads of update visible; the override
// below would otherwise hide them by name.
class RecordingTaskScreen : public engine::Node, public TaskScreen {
public:
    using engine::Node::update;
    void update() override { ++updates; }
    int updates = 0;
};

// The endpoint's definitions: 1100 and 1104 differ from the default list (target 5 instead
// of 1, reward 250), 7777 has no server state.
json endpointDefinitions() {
    // Numbers arrive both as JSON numbers and as strings, and one reward has a fraction, so the
    // merge has to normalise them. The entry for 1100 has no url, which shows that a field absent
    // here keeps its value from the earlier merge.
    return json::parse(R"([
        {"taskid": "1100", "sort": 3, "type": 2, "attribute": 6, "value": 5, "name": "小胜",
         "explain": "赢5局", "reward": 250, "count": 0, "state": 0},
        {"taskid": 1104, "sort": "7", "type": "2", "attribute": "7", "value": "10", "name": "过把瘾",
         "explain": "对战10局", "reward": 100.4, "url": "texture/task/task_9.png"},
        {"taskid": 1205, "sort": 16, "type": 3, "attribute": 8, "value": 10000, "explain": "胜利10000场",
         "reward": 150000},
        {"taskid": 1200, "sort": 11, "type": 3, "attribute": 1, "value": 1, "explain": "获得豹子1次",
         "reward": 1000},
        {"taskid": 7777, "sort": 1, "type": 1, "attribute": 2, "value": 1, "explain": "x", "reward": 1}
    ])");
}

// Puts a recording layer and screen into the global game state and gives the player known
// counters. Most of the state is global, so whatever a test changes in game, Constants or HTTP has
// to be set up again or reset here.
class NetTaskTest : public test_support::NetFixture {
protected:
    NetTaskTest() {
        Constants::reset();
        HTTP_URL_CONFIG["TASK_URL"] = http.url("/task?m=Show");
        // The plain text "-1" brings no definitions, so a list request leads to one merge, with
        // the default list. Tests that want a second merge call serveDefinitions before
        // connecting.
        definitionsReply("-1");
        game.uid = kOwnUid;
        // The merge derives progress from these counters. With 7 wins today a task with target 5
        // is complete, while 3 games played leave a task with target 10 at 3.
        game.player = {{"uid", kOwnUid},         {"vm", 5000},           {"wonCount", 12},
                       {"today_win_counts", 7},  {"today_game_counts", 3}, {"total_laba_counts", 0},
                       {"total_primary_win_counts", 2}};
        game.configBase = {{"bindphone", kBindReward}};
        layer = std::make_shared<RecordingLayer>();
        screen = std::make_shared<RecordingTaskScreen>();
        layer->taskLayer = screen;
        director.runningScene()->addChild(layer);
        game.curLayer = layer;
    }
    // The body runs before the members are destroyed, so HTTP is reset while the test server it
    // talks to still exists.
    ~NetTaskTest() override {
        tq::HTTP::reset();
        Constants::reset();
    }

    // Registers the path without the query string, although TASK_URL ends in "?m=Show".
    void definitionsReply(const std::string& body) {
        http.route("GET", "/task", TestHttpReply{200, {}, "text/plain", body});
    }
    void serveDefinitions(const json& definitions) { definitionsReply(json{{"msg", definitions}, {"ts", 500}}.dump()); }

    // Asks for the list and waits for `merges` merges (one per definition list the loader
    // brings: the default list, then the endpoint's when it has new ones).
    void fetchList(int merges = 1) {
        // The count is taken before the request, so merges from earlier requests don't satisfy the
        // wait. A timeout is a fatal failure, but ASSERT_TRUE returns only from this helper and
        // the calling test goes on.
        const int before = screen->updates;
        Net.reqTaskList();
        ASSERT_TRUE(pumpUntil([&] { return screen->updates >= before + merges; }));
    }
    // Returns the first entry with this id, or nullptr when the list isn't an array yet or has no
    // such entry. The pointer leads into game.taskList itself, so look the record up again after
    // anything that rebuilds the list, and copy it if it must outlive a merge.
    static const json* record(int taskid) {
        if (!game.taskList.is_array()) return nullptr;
        for (const json& r : game.taskList)
            if (r.value("taskid", -1) == taskid) return &r;
        return nullptr;
    }
    // Keeps the order of the list, so comparisons check order as well as content. An entry without
    // a taskid shows up as -1.
    static std::vector<int> idsOf(const json& list) {
        std::vector<int> ids;
        for (const json& r : list) ids.push_back(r.value("taskid", -1));
        return ids;
    }
    // Claimable tasks per task type, returned as a copy that can be compared with a whole map at
    // once. That also catches a missing or an extra type.
    static std::map<int, int> counters() { return game.taskNumTb; }

    test_support::ScopedWritableFolder folder;  // task texts, account store and user defaults are the test's own
    TestHttpServer http;
    std::shared_ptr<RecordingLayer> layer;
    std::shared_ptr<RecordingTaskScreen> screen;
};

// Checks the exact bytes of list and claim requests, then the range check on claim ids, then the
// single slot that holds the waiting claim callback.
TEST_F(NetTaskTest, RequestFramesByteForByteAndIdsThatDoNotFitAreRefused) {
    Net.reqTaskList();  // not connected: dropped
    connect();
    struct Case {
        const char* what;
        std::function<void()> send;
        int id;
        // Ids travel as four bytes, lowest byte first: 1100 is 0x044C and becomes 4c 04 00 00, and
        // -2 becomes fe ff ff ff in two's complement.
        Bytes body;
    } cases[] = {
        {"list", [] { Net.reqTaskList(); }, NET_CONFIG::MSG_REQ_TASK_LIST, {}},
        {"list from the login road", [] { Net.loginHooks.reqTaskList(); }, NET_CONFIG::MSG_REQ_TASK_LIST, {}},
        {"claim", [] { Net.reqTaskBonus(1100, nullptr); }, NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, {0x4c, 0x04, 0, 0}},
        {"claim, negative id", [] { Net.reqTaskBonus(-2, nullptr); }, NET_CONFIG::MSG_REQ_RECV_TASK_BONUS,
         {0xfe, 0xff, 0xff, 0xff}},
        {"claim, largest id", [] { Net.reqTaskBonus(std::numeric_limits<std::int32_t>::max(), nullptr); },
         NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, {0xff, 0xff, 0xff, 0x7f}},
        {"claim, smallest id", [] { Net.reqTaskBonus(std::numeric_limits<std::int32_t>::min(), nullptr); },
         NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, {0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(requestBody(c.send, c.id), c.body);
    }
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_TASK_LIST), 2u) << "the request made while disconnected is gone";

    // Ids one past the field: never wrapped, nothing sent, the waiting claim keeps its slot. A
    // newer claim that is sent replaces the waiting callback; the next answer goes to it alone.
    bool replacedCalled = false;
    std::vector<std::int64_t> golds;
    Net.reqTaskBonus(1100, [&](int, std::int64_t) { replacedCalled = true; });
    Net.reqTaskBonus(1101, [&](int, std::int64_t gold) { golds.push_back(gold); });
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, 5));
    // Cut to 32 bits these would turn into valid but different ids: 2^31 into the smallest id,
    // -2^31 - 1 into the largest, and 2^32 into 0. They must be refused before anything is
    // written.
    for (std::int64_t id : {std::int64_t{1} << 31, -(std::int64_t{1} << 31) - 1, std::int64_t{1} << 32}) {
        Net.reqTaskBonus(id, [](int, std::int64_t) { ADD_FAILURE() << "refused claim kept"; });
    }
    Net.reqTaskList();  // a marker behind the refused claims
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_TASK_LIST, 2));
    // Six is the four claims of the table plus the two sent above. The marker went out last on the
    // same connection, so a frame for a refused claim would have been counted by now.
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS), 6u);

    server.send(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, ts::bonusBody(1, 5100));
    server.send(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, ts::bonusBody(1, 5200));
    server.send(NET_CONFIG::MSG_NOTIFY_REFRESH_TASK, ts::refreshBody({.loginDays = 6}));  // handled after both
    ASSERT_TRUE(pumpUntil([&] { return game.player.value("days", 0) == 6; }));
    EXPECT_FALSE(replacedCalled);
    EXPECT_EQ(golds, std::vector<std::int64_t>{5100}) << "the second answer found the slot empty";
}

// Follows one list through both merges and checks the records, the claimable counters and the
// groupings by type and attribute.
TEST_F(NetTaskTest, ListReplyMergesStatesWithEachDefinitionListAndCountsTheClaimableOnes) {
    auto tasks = ts::installReplies(server);
    // Pairs of task id and state: 0 is in progress, 1 is claimable, 2 means the reward was taken.
    // 9999 has no definition in either list, so it stays bare and isn't counted, although its
    // state is 1.
    tasks->states = {{1100, 0}, {1104, 0}, {1205, 1}, {1200, 2}, {9999, 1}};
    utils::userDefault().set("deviceInfo.bind", "2");
    serveDefinitions(endpointDefinitions());
    connect();

    // The callback runs once, at the first merge (the default list); the endpoint's newer
    // definitions merge a second time.
    struct Seen {
        int taskNum;
        json first;
    };
    std::vector<Seen> seen;
    Net.reqTaskList([] { ADD_FAILURE() << "a replaced callback ran"; });
    // The record is copied at the time of the callback, because the endpoint's merge later changes
    // the target from 1 to 5 and the reward from 50 to 250.
    Net.reqTaskList([&] { seen.push_back({game.taskNum, *record(1100)}); });
    ASSERT_TRUE(pumpUntil([&] { return screen->updates == 4; }));  // two replies, two merges each
    ASSERT_EQ(seen.size(), 1u);
    // At the first merge the claimable tasks are 1100, whose default target of 1 is met by 7 wins,
    // and 1205, which the server already reports as claimable.
    EXPECT_EQ(seen[0].taskNum, 2);
    EXPECT_EQ(seen[0].first["times"], 1) << "the default list's target";
    EXPECT_EQ(seen[0].first["vm"], 50);
    EXPECT_FALSE(Net.taskListCallback);
    EXPECT_EQ(layer->badgeRefreshes, 4);

    // Server order, then the binding task; definitions without a state are not added.
    EXPECT_EQ(idsOf(game.taskList), (std::vector<int>{1100, 1104, 1205, 1200, 9999, 1002}));
    EXPECT_EQ(game.task, game.taskList);

    const json& won = *record(1100);  // 7 won today, target 5: done, shown at the target
    EXPECT_EQ(won["state"], 1);
    EXPECT_EQ(won["count"], 5);
    EXPECT_EQ(won["times"], 5);
    EXPECT_EQ(won["vm"], 250);
    EXPECT_EQ(won["reward"], 250);
    EXPECT_EQ(won["type"], 2);
    EXPECT_EQ(won["att"], 6);
    EXPECT_EQ(won["taskid"], 1100);
    EXPECT_EQ(won["descr"], "赢5局");
    EXPECT_EQ(won["url"], "texture/task/task_2.png") << "kept from the default list's merge";

    const json& played = *record(1104);  // 3 of 10 played: in progress, whole numbers
    EXPECT_EQ(played["state"], 0);
    EXPECT_EQ(played["count"], 3);
    EXPECT_EQ(played["times"], 10);
    // The definition's 100.4 ends up as the whole number 100, just as the strings "10" and "7" end
    // up as numbers.
    EXPECT_EQ(played["vm"], 100);
    EXPECT_EQ(played["sort"], 7);
    EXPECT_EQ(played["url"], "texture/task/task_9.png");

    EXPECT_EQ((*record(1205))["count"], 10000) << "state 1 from the server: shown done, counted";
    EXPECT_EQ((*record(1200))["count"], 1) << "reward taken: shown done, not counted";
    EXPECT_EQ((*record(1200))["state"], 2);
    EXPECT_EQ(*record(9999), (json{{"taskid", 9999}, {"state", 1}})) << "no definition: left alone";
    const json& bind = *record(1002);
    EXPECT_EQ(bind["state"], 2);
    EXPECT_EQ(bind["vm"], kBindReward);
    // The configured reward is also written to the last entry of the shared TASKINFO table, so the
    // change outlives the merge. That's why the fixture resets Constants both before and after a
    // test.
    EXPECT_EQ(Constants::TASKINFO.back().reward, kBindReward);

    EXPECT_EQ(game.taskNum, 2);
    // Type 2 counts 1100 and type 3 counts 1205, which add up to the total of 2. Type 1 stays at 0
    // because the binding task is already in state 2.
    EXPECT_EQ(counters(), (std::map<int, int>{{1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(idsOf(game.taskTypeList["1"]), std::vector<int>{1002});
    EXPECT_EQ(idsOf(game.taskTypeList["2"]), (std::vector<int>{1100, 1104}));
    EXPECT_EQ(idsOf(game.taskTypeList["3"]), (std::vector<int>{1205, 1200}));
    EXPECT_EQ(game.taskTypeList.size(), 3u);
    EXPECT_EQ(idsOf(game.taskAttList["6"]), std::vector<int>{1100});
    EXPECT_EQ(idsOf(game.taskAttList["3"]), std::vector<int>{1002});
    // One group for each attribute present: 6, 7, 8 and 1 from the server's tasks and 3 from the
    // binding task. 9999 has no attribute and opens no group.
    EXPECT_EQ(game.taskAttList.size(), 5u);

    // A new list starts over from the server's states; the counters are not added up.
    fetchList(2);
    EXPECT_EQ(game.taskNum, 2);
    EXPECT_EQ(counters(), (std::map<int, int>{{1, 0}, {2, 1}, {3, 1}}));
}

// The server sends no state for the binding task, so the client works it out from local storage.
// The stored mark decides if there is one; otherwise an account with a password counts as bound
// and one without doesn't.
TEST_F(NetTaskTest, BindingTaskStateFromTheStoredMarkElseTheStoredAccount) {
    auto tasks = ts::installReplies(server);
    connect();
    struct Case {
        const char* what;
        json mark;  // "deviceInfo.bind"; null: not set
        std::optional<utils::Account> account;
        int state;
        int claimable;
    } cases[] = {
        {"guest without a mark", nullptr, utils::Account{"guest7", ""}, 0, 0},
        {"nothing stored", nullptr, std::nullopt, 0, 0},
        {"account with a password", nullptr, utils::Account{"alice", "secret"}, 2, 0},
        {"bound mark beats a guest account", "2", utils::Account{"guest7", ""}, 2, 0},
        {"mark as a number, waiting for its reward", 1, std::nullopt, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the account of the previous case. If no file exists, remove returns false instead
        // of throwing, so the first pass needs no special handling.
        std::filesystem::remove(utils::accountStorePath());
        if (c.account) {
            ASSERT_TRUE(utils::setAccount(c.account->name, c.account->pwd));
        }
        // Written in every case, also when it is null, so that a mark from an earlier case can't
        // decide this one.
        utils::userDefault().set("deviceInfo.bind", c.mark);
        fetchList();
        const json& bind = *record(1002);
        EXPECT_EQ(bind["state"], c.state);
        EXPECT_EQ(bind["count"], c.state == 0 ? 0 : 1);
        // Only state 1 waits to be claimed, so state 2 adds nothing to the badge even though its
        // progress shows 1.
        EXPECT_EQ(game.taskNum, c.claimable);
        EXPECT_EQ(game.taskNumTb[1], c.claimable);
    }
}

// Covers an accepted claim, the separate step that books its bonus, and three kinds of refusal,
// all on one list so that the counters carry over between them.
TEST_F(NetTaskTest, AcceptedClaimPaysItsBonusAndARefusedOneLeavesTheCountersAsTheyWere) {
    auto tasks = ts::installReplies(server, 250);
    tasks->states = {{1100, 1}, {1104, 0}, {1001, 1}};
    // The script adds its bonus of 250 to this amount, so the accepted claim answers with a new
    // total of 5250.
    tasks->gold = 5000;
    connect();
    fetchList();
    ASSERT_EQ(game.taskNum, 2);

    std::vector<std::pair<int, std::int64_t>> results;
    // This local name hides the fixture's record method, which is why the lookups below are
    // written NetTaskTest::record.
    auto record = [&](int result, std::int64_t gold) { results.emplace_back(result, gold); };

    Net.reqTaskBonus(1100, record);
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0], (std::pair<int, std::int64_t>{1, 5250}));
    EXPECT_EQ(tasks->claims, std::vector<std::int32_t>{1100});
    EXPECT_FALSE(Net.taskBonusCallback);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_TASK_LIST), 1u) << "an accepted claim asks for nothing";

    // The task screen's step on success.
    game.player["vm"] = 5000;
    // The bonus is the difference between the new total and the gold held, 5250 - 5000 = 250. The
    // same step marks the task as taken and lowers both the total and its type's counter.
    EXPECT_EQ(Net.takeTaskBonus(1100, 5250), 250);
    EXPECT_EQ(game.player["vm"], 5250);
    EXPECT_EQ((*NetTaskTest::record(1100))["state"], 2);
    EXPECT_EQ(game.taskNum, 1);
    EXPECT_EQ(counters(), (std::map<int, int>{{1, 1}, {2, 0}, {3, 0}}));
    EXPECT_EQ(idsOf(game.taskTypeList["2"]), (std::vector<int>{1100, 1104}));
    EXPECT_EQ(game.taskTypeList["2"][0]["state"], 2) << "the groupings follow the list";
    EXPECT_EQ(Net.takeTaskBonus(1100, 5250), 0) << "a second step for the same task lowers nothing";
    EXPECT_EQ(game.taskNum, 1);

    // Refusals: the server's text or the fallback, today's counters zeroed, the list asked for
    // again; the callback sees the counters, gold and states as they were.
    struct Refusal {
        // Without a code the script refuses by itself, because 1104 is still in state 0, and
        // answers 34. Code 250 has no text of its own and therefore shows the fallback.
        std::optional<std::uint8_t> code;
        std::string text;
    } refusals[] = {{std::nullopt, "任务未完成"}, {33, "任务奖励已领取"}, {250, NetTask::BONUS_FAILED_TEXT}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        tasks->refuseWith = r.code;
        // Set again on each pass because a refusal zeroes it. Otherwise the check for 0 below
        // would hold from the second pass on even if nothing had been reset.
        game.player["today_win_counts"] = 7;
        const std::size_t listsBefore = server.count(NET_CONFIG::MSG_REQ_TASK_LIST);
        const int updates = screen->updates;
        json seenState;
        int seenNum = -1;
        results.clear();
        Net.reqTaskBonus(1104, [&](int result, std::int64_t gold) {
            record(result, gold);
            // Read inside the callback, since the list asked for after the refusal rebuilds these
            // values soon afterwards.
            seenState = (*NetTaskTest::record(1104))["state"];
            seenNum = game.taskNum;
        });
        ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
        EXPECT_EQ(results[0], (std::pair<int, std::int64_t>{r.code.value_or(std::uint8_t{34}), 0}));
        EXPECT_EQ(seenState, 0);
        EXPECT_EQ(seenNum, 1);
        EXPECT_EQ(game.player["vm"], 5250);
        EXPECT_EQ(game.player["today_win_counts"], 0);
        EXPECT_EQ(game.player["today_game_counts"], 0);
        EXPECT_TRUE(shows(r.text));
        ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_TASK_LIST, listsBefore));
        ASSERT_TRUE(pumpUntil([&] { return screen->updates > updates; })) << "rebuilt from the server's states";
        // Only 1001 is left to claim after the rebuild; with today's counters at zero, 1104 can't
        // complete.
        EXPECT_EQ(game.taskNum, 1);
    }
}

// A refresh notice has two effects: it overwrites the player's daily counters at once, and it asks
// for the list again so that task progress is computed from the new values.
TEST_F(NetTaskTest, RefreshNoticeStoresTodaysCountersAndRebuildsTheList) {
    auto tasks = ts::installReplies(server);
    tasks->states = {{1104, 0}};
    connect();
    fetchList();
    ASSERT_EQ((*record(1104))["count"], 3);

    struct Case {
        int treasuresLeft;
        bool finished;
    } cases[] = {{0, true}, {2, false}, {1, false}};
    // Goes 10, 11, 12 over the passes, so a counter left from the previous notice would be
    // noticed. The task's own count stays at 10 because progress is capped at the target.
    int played = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.treasuresLeft);
        // Starts from the opposite of the expected value, so the check passes only if the notice
        // really wrote the flag.
        game.finishTreasure = !c.finished;
        const int before = screen->updates;
        server.send(NET_CONFIG::MSG_NOTIFY_REFRESH_TASK,
                    ts::refreshBody({.lead = 9, .loginTime = 1'700'000'000, .loginDays = 4,
                                     .treasuresLeft = static_cast<std::uint8_t>(c.treasuresLeft), .spare = 7,
                                     .wonToday = 2, .playedToday = played, .freeDraws = 3}));
        ASSERT_TRUE(pumpUntil([&] { return screen->updates > before; }));
        EXPECT_EQ(game.finishTreasure, c.finished);
        EXPECT_EQ(game.player["days"], 4);
        EXPECT_EQ(game.player["today_win_counts"], 2);
        EXPECT_EQ(game.player["today_game_counts"], played);
        EXPECT_EQ(game.player["lotterydrownum"], 3);
        const json& task = *record(1104);  // recounted from the new played-today count
        EXPECT_EQ(task["count"], 10);
        EXPECT_EQ(task["state"], 1);
        EXPECT_EQ(game.taskNumTb[2], 1);
        ++played;
    }
    // One request from fetchList and one for each of the three notices.
    EXPECT_EQ(tasks->listRequests, 4);
}

// A frame that ends too early must change nothing, not even through the fields that were read
// before the end, and the connection must go on to handle the next frame.
TEST_F(NetTaskTest, TruncatedReplyFailsThatFrameOnly) {
    auto tasks = ts::installReplies(server);
    tasks->states = {{1104, 0}};
    connect();
    fetchList();
    // List requests are still counted but no longer answered, so no merge can alter the state
    // between the snapshots below and the comparisons.
    server.onRequest(NET_CONFIG::MSG_REQ_TASK_LIST, [](TestGameServer&, const TestGameServer::Request&) {});
    const json listBefore = game.taskList;
    const json taskBefore = game.task;
    const json playerBefore = game.player;

    // Removes bytes from the end of a complete body. The number dropped must not exceed the body's
    // size, because the subtraction is unsigned.
    auto cut = [](Bytes body, std::size_t drop) {
        body.resize(body.size() - drop);
        return body;
    };
    struct Case {
        const char* what;
        int id;
        Bytes body;
    } cases[] = {
        {"list ending inside its second task", NET_CONFIG::MSG_RESP_TASK_LIST, cut(ts::taskListBody({{1, 1}, {2, 1}}), 2)},
        {"accepted claim without all of its gold", NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, cut(ts::bonusBody(1, 9000), 4)},
        {"refresh without the free draws", NET_CONFIG::MSG_NOTIFY_REFRESH_TASK,
         cut(ts::refreshBody({.loginDays = 9, .treasuresLeft = 0, .wonToday = 1, .playedToday = 1}), 1)},
    };
    std::uint64_t marker = 7000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame behind the cut one is handled: a whole claim answer, which looks at the state
        // the cut frame left.
        std::vector<std::uint64_t> golds;
        json seenPlayer, seenTask, seenList;
        // Placed straight into the slot without sending a claim. A cut claim answer has to leave
        // it there, so the only gold it ever sees is the marker from the whole answer behind it.
        Net.taskBonusCallback = [&](int, std::int64_t gold) {
            golds.push_back(static_cast<std::uint64_t>(gold));
            seenPlayer = game.player;
            seenTask = game.task;
            seenList = game.taskList;
        };
        const std::size_t lists = server.count(NET_CONFIG::MSG_REQ_TASK_LIST);
        server.send(static_cast<std::uint16_t>(c.id), c.body);
        server.send(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, ts::bonusBody(1, marker));
        ASSERT_TRUE(pumpUntil([&] { return !golds.empty(); }));
        // Gives late effects time to show up, such as a second callback or a list request that
        // should not have been sent.
        pumpFor(0.2);
        EXPECT_EQ(golds, std::vector<std::uint64_t>{marker});
        EXPECT_EQ(seenPlayer, playerBefore);
        EXPECT_EQ(seenTask, taskBefore);
        EXPECT_EQ(seenList, listBefore);
        // The cut notice carries treasuresLeft 0, which in a complete notice would set this flag
        // to true.
        EXPECT_EQ(game.finishTreasure, false);
        EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_TASK_LIST), lists) << "nothing asked for the list";
        ++marker;
    }
}

// Progress events change the list locally, without asking the server. They add to tasks in state
// 0, return a toast for each task that completes, and keep counters and groupings in step.
TEST_F(NetTaskTest, TaskEventsRaiseTheTasksOfTheirAttribute) {
    using Place = NetTask::TaskEventPlace;
    EXPECT_TRUE(Net.raiseTaskProgress({{"taskType", 6}}, Place::Table).empty()) << "no list yet";

    auto tasks = ts::installReplies(server);
    tasks->states = {{1200, 0}, {1201, 0}, {1101, 0}, {1102, 0}, {1100, 1}};
    game.player["today_win_counts"] = 3;
    connect();
    fetchList();  // 1002 arrives in state 0 (nothing stored)
    ASSERT_EQ(game.taskNum, 1);
    const int refreshes = layer->badgeRefreshes;

    // Three of a kind at the card table: only the tasks of attribute 1, with their toast.
    auto toasts = Net.raiseTaskProgress({{"taskType", 1}, {"cardType", Constants::CARD_SERVER_TYPE::CT_BAO_ZI}}, Place::Table);
    EXPECT_EQ(toasts, std::vector<std::string>{"完成任务玩牌时，获得豹子1次"});
    EXPECT_EQ((*record(1200))["state"], 1);
    EXPECT_EQ((*record(1201))["state"], 0);
    EXPECT_EQ(game.taskNum, 2);
    EXPECT_EQ(game.taskNumTb[3], 1);
    EXPECT_EQ(game.taskAttList["1"][0]["state"], 1) << "regrouped";
    EXPECT_EQ(layer->badgeRefreshes, refreshes + 1);
    EXPECT_TRUE(Net.raiseTaskProgress({{"taskType", 1}}, Place::Table).empty()) << "done once";
    EXPECT_EQ((*record(1200))["count"], 1);
    EXPECT_EQ(game.taskNum, 2);

    // Wins: 3 + 2 reaches the target 5 of 1101; 1102 (15) keeps counting; 1100, claimable, stays.
    for (int i = 0; i < 2; ++i) Net.raiseTaskProgress({{"taskType", 6}}, Place::Table);
    EXPECT_EQ((*record(1101))["state"], 1);
    EXPECT_EQ((*record(1101))["count"], 5);
    EXPECT_EQ((*record(1102))["count"], 5);
    EXPECT_EQ((*record(1102))["state"], 0);
    // Claimable from the start and shown at its default target of 1, so the two wins pass it by.
    EXPECT_EQ((*record(1100))["count"], 1);
    // The three are 1100 from the list, 1200 from the card event and 1101 from the wins; the last
    // of these brings type 2 to two.
    EXPECT_EQ(game.taskNum, 3);
    EXPECT_EQ(game.taskNumTb[2], 2);

    // Binding in the lobby is paid with the binding: state 2, no counter.
    const int before = game.taskNum;
    EXPECT_EQ(Net.raiseTaskProgress({{"taskType", 3}}, Place::Lobby),
              std::vector<std::string>{"完成任务在个人信息面板上绑定帐号"});
    EXPECT_EQ((*record(1002))["state"], 2);
    EXPECT_EQ(game.taskNum, before);
    EXPECT_EQ(game.taskNumTb[1], 0);
}

// One horn raises two task events, but the task must complete only once. The first event takes the
// count from 0 to the target 1 and yields the toast; the second finds the task in state 1 and
// changes nothing.
TEST_F(NetTaskTest, AcceptedOwnHornRaisesTheHornTaskTwiceAndEndsAtItsTarget) {
    auto tasks = ts::installReplies(server);
    tasks->states = {{1001, 0}};
    connect();
    fetchList();
    ASSERT_EQ((*record(1001))["count"], 0);
    std::vector<std::string> toasts;
    int events = 0;
    Net.addEventListener(NetConnection::TASKEVENT, [&](const json& event) {
        ++events;
        for (auto& t : Net.raiseTaskProgress(event, NetTask::TaskEventPlace::Lobby)) toasts.push_back(t);
    });
    test_support::chat_script::installReplies(
        server, {.result = 1, .gold = 800, .echoUid = static_cast<std::int32_t>(kOwnUid), .echoNickname = "我"});
    Net.reqBrocast("hello", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return events == 2; }));  // the reply, then the own broadcast
    EXPECT_EQ(toasts, std::vector<std::string>{"完成任务发送1次大喇叭"});
    EXPECT_EQ((*record(1001))["count"], 1);
    EXPECT_EQ((*record(1001))["state"], 1);
    EXPECT_EQ(game.taskNum, 1);
    EXPECT_EQ(game.taskNumTb[1], 1);
}

// Tests the lowest and highest code point of each encoded length, where a wrong bound would give
// one byte too many or too few. Lengths five and six go past today's Unicode range, which ends at
// 0x10FFFF.
TEST(CodePointBytes, EachLengthFromItsBoundsUpToSixBytes) {
    struct Case {
        std::uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x4E2D, "中"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {0x80000000, ""},  // beyond six bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        EXPECT_EQ(to_utf8(c.codePoint), c.bytes);
    }
    // The helper takes off six bits per continuation byte and returns what is left for the lead
    // byte. For 0x4E2D the low bits 0x2D give AD, the next six, 0x38, give B8, and 4 remains; with
    // lead E4 that is 中. With no bytes asked for, the value comes back unchanged.
    EXPECT_EQ(tail(0x4E2D, 2), (std::pair<std::string, std::uint32_t>{"\xB8\xAD", 0x4}));
    EXPECT_EQ(tail(0x4E2D, 0), (std::pair<std::string, std::uint32_t>{"", 0x4E2D}));
}

}  // namespace
