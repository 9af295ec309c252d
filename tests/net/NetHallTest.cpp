/*
 * Checks how the client handles the hall's requests and replies: online count, broke relief,
 * sign-in and rankings. A test connects through the fixture, puts a callback in a slot of the
 * shared Net object by making a request, has the test server send a reply, and pumps until a
 * condition shows it was handled. It then compares the callback's arguments with what the handler
 * wrote into the shared game object. Tests that exchange frames must connect first, and a slot
 * serves one reply, so a request has to be made again before another callback is expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LanguageConfig.h"
#include "config.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/HallScript.h"
#include "sim/scripts/TableScript.h"
#include "utils/PlayerValues.h"

namespace hall = test_support::hall_script;
using nlohmann::json;
using test_support::TestGameServer;

namespace {

class NetHallTest : public test_support::NetFixture {
protected:
    NetHallTest() {
        // The hook reads unixTime at the moment of each call, so a test moves the clock just by
        // adding to that member.
        Net.noticeHooks.unixNow = [this] { return unixTime; };
        // The ranking test relies on this uid: its entry for 10001 is how the player's own place
        // is found.
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"vm", 2500}, {"checkin", 0}};
    }

    // In seconds, so adding 600 moves the clock ten minutes.
    std::int64_t unixTime = 1'700'000'000;
};

TEST_F(NetHallTest, RequestsAreEmptyFramesOfTheirIds) {
    // Disconnected: dropped, the callback left waiting in its slot.
    Net.reqSignIn([](int, std::int64_t) {});
    EXPECT_TRUE(Net.signInCb);
    connect();
    struct Case {
        const char* what;
        std::function<void()> send;
        int id;
    } cases[] = {
        {"online", [] { Net.reqOnLine(nullptr); }, NET_CONFIG::MSG_REQ_QUERY_ONLINE},
        {"relief", [] { Net.reqBroke(nullptr); }, NET_CONFIG::MSG_REQ_GET_HELP_GOLD},
        {"relief through utils", [] { utils::valueHooks().reqBroke(nullptr); }, NET_CONFIG::MSG_REQ_GET_HELP_GOLD},
        {"sign-in", [] { Net.reqSignIn(nullptr); }, NET_CONFIG::MSG_REQ_SIGN_IN},
        {"rank", [] { Net.reqRank(nullptr); }, NET_CONFIG::MSG_REQ_SORT},
        {"sign data", [] { Net.reqSigndata(nullptr); }, NET_CONFIG::MSG_REQ_SIGN_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These requests carry no payload; the id alone tells the server what is asked.
        EXPECT_TRUE(requestBody(c.send, c.id).empty());
    }
}

TEST_F(NetHallTest, OnlineReplySetsTheTotalAndKeepsItsSlotApartFromTheOnlineReward) {
    connect();
    std::vector<int> results;
    Net.reqOnLine([&](int result, std::int64_t, std::int64_t, int) { results.push_back(result); });
    // Three rooms behind the total: all six numbers are read, the total kept.
    deliver(NET_CONFIG::MSG_RESP_QUERY_ONLINE, hall::onlineBody(4321, {{1, 100}, {2, 200}, {3, 4021}}),
            [&] { return results.size() == 1; });
    EXPECT_EQ(game.onLiner, 4321);
    // This reply has no request behind it, so no callback will run and the wait has to watch the
    // total instead of results.
    deliver(NET_CONFIG::MSG_RESP_QUERY_ONLINE, hall::onlineBody(4322, {}), [&] { return game.onLiner == 4322; });
    EXPECT_EQ(results, std::vector<int>{1});  // the second reply found the slot empty
    EXPECT_FALSE(Net.onLineCountCb);

    // A refusal toasts and keeps the count.
    Net.reqOnLine([&](int result, std::int64_t, std::int64_t, int) { results.push_back(result); });
    deliver(NET_CONFIG::MSG_RESP_QUERY_ONLINE, hall::refusedBody(999), [&] { return results.size() == 2; });
    EXPECT_EQ(results.back(), 0);
    EXPECT_EQ(game.onLiner, 4322);
    EXPECT_TRUE(shows(NetHall::ONLINE_FAILED_TEXT));

    // Both asked at once, the replies crossing: each reply reaches its own request only, and
    // the chest gets the reward's figures, not the count's zeros.
    std::vector<json> counts, rewards;
    Net.reqOnLine([&](int result, std::int64_t gold, std::int64_t seconds, int finish) {
        counts.push_back({result, gold, seconds, finish});
    });
    Net.reqOnlineReward(0, [&](int result, std::int64_t gold, std::int64_t seconds, int finish) {
        rewards.push_back({result, gold, seconds, finish});
    });
    deliver(NET_CONFIG::MSG_RESP_QUERY_ONLINE, hall::onlineBody(10, {}), [&] { return game.onLiner == 10; });
    // Only the result means anything here: the callback shares its signature with the reward's,
    // and the count's handler fills the other three with zeros.
    EXPECT_EQ(counts, std::vector<json>{json({1, 0, 0, 0})});
    EXPECT_TRUE(rewards.empty());
    deliver(NET_CONFIG::MSG_RESP_REWARD_COIN, test_support::table_script::rewardReplyBody(1, 500, 300, 1),
            [&] { return !rewards.empty(); });
    EXPECT_EQ(rewards, std::vector<json>{json({1, 500, 300, 1})});
    EXPECT_EQ(counts.size(), 1u);

    // The other order: the reward's reply first leaves the count's request waiting.
    counts.clear();
    rewards.clear();
    Net.reqOnlineReward(0, [&](int result, std::int64_t gold, std::int64_t seconds, int finish) {
        rewards.push_back({result, gold, seconds, finish});
    });
    Net.reqOnLine([&](int result, std::int64_t gold, std::int64_t seconds, int finish) {
        counts.push_back({result, gold, seconds, finish});
    });
    deliver(NET_CONFIG::MSG_RESP_REWARD_COIN, test_support::table_script::rewardReplyBody(1, 200, 60, 1),
            [&] { return !rewards.empty(); });
    EXPECT_EQ(rewards, std::vector<json>{json({1, 200, 60, 1})});
    EXPECT_TRUE(counts.empty());
    // The count's callback has to survive the reward's reply, or the reply delivered next would
    // have nobody to call.
    EXPECT_TRUE(Net.onLineCountCb);
    deliver(NET_CONFIG::MSG_RESP_QUERY_ONLINE, hall::onlineBody(11, {}), [&] { return !counts.empty(); });
    EXPECT_EQ(counts, std::vector<json>{json({1, 0, 0, 0})});
}

TEST_F(NetHallTest, ReliefPassesItsValuesAndARefusalBelow3000GoldQuietsItForAnHour) {
    connect();
    struct Call {
        int result;
        std::int64_t gold;
        int times, perDay;
        // Lets EXPECT_EQ compare all four values of a call in one go.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    auto record = [&](int r, std::int64_t g, int t, int d) { calls.push_back({r, g, t, d}); };

    Net.reqBroke(record);
    deliver(NET_CONFIG::MSG_RESP_GET_HELP_GOLD, hall::reliefBody(5000, 2, 3), [&] { return calls.size() == 1; });
    EXPECT_EQ(calls.back(), (Call{1, 5000, 2, 3}));

    // Gold 3000 or more: a refusal records nothing and the next request goes out at once.
    game.player["vm"] = 3000;
    utils::valueHooks().reqBroke(record);
    deliver(NET_CONFIG::MSG_RESP_GET_HELP_GOLD, hall::refusedBody(7), [&] { return calls.size() == 2; });
    EXPECT_EQ(calls.back(), (Call{0, 0, 0, 0}));
    EXPECT_FALSE(Net.brokenTime);

    // Gold 2500: the refusal is remembered.
    game.player["vm"] = 2500;
    // Relief requests have already gone out in this test, so the count is taken first and sent()
    // can tell a new frame from the earlier ones.
    std::size_t before = server.count(NET_CONFIG::MSG_REQ_GET_HELP_GOLD);
    Net.reqBroke(record);
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_GET_HELP_GOLD, before));
    deliver(NET_CONFIG::MSG_RESP_GET_HELP_GOLD, hall::refusedBody(7), [&] { return calls.size() == 3; });
    // The moment of the refusal is stored, taken from the unixNow hook, and the hour is measured
    // from it.
    EXPECT_EQ(Net.brokenTime, unixTime);

    // Ten minutes on: nothing sent, the callback dropped.
    unixTime += 600;
    before = server.count(NET_CONFIG::MSG_REQ_GET_HELP_GOLD);
    Net.reqBroke(record);
    // Unlike a request made while disconnected, one made in the quiet hour leaves no callback
    // waiting in its slot.
    EXPECT_FALSE(Net.brokeCb);
    Net.reqSignIn(nullptr);  // a later request on the same socket shows the relief was not sent
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_SIGN_IN, 0));
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_GET_HELP_GOLD), before);

    // Sixty-one minutes after the refusal it goes out again.
    unixTime += 51 * 60;
    Net.reqBroke(record);
    EXPECT_TRUE(sent(NET_CONFIG::MSG_REQ_GET_HELP_GOLD, before));
}

TEST_F(NetHallTest, SignInSetsCheckinAndRefusalsToastByCode) {
    connect();
    std::vector<std::pair<int, std::int64_t>> calls;
    auto record = [&](int r, std::int64_t a) { calls.emplace_back(r, a); };

    // Code 24 has its own entry in ERROR_MSG and shows that text; 999 stands for a code without
    // one and falls back to the general sign-in message.
    struct Refusal {
        std::uint32_t code;
        std::string text;
    } refusals[] = {
        {24, std::string(*ERROR_MSG.find(24))},
        {999, std::string(Language::get("ERR_REPEAT_OTAIN_AWARD"))},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.code);
        Net.reqSignIn(record);
        deliver(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, hall::refusedBody(r.code), [&] { return shows(r.text); });
        EXPECT_EQ(calls.back(), std::make_pair(0, std::int64_t{0}));
        EXPECT_EQ(game.player["checkin"], 0);
    }

    Net.reqSignIn(record);
    // The two refusals each made one call, so the accepted sign-in is the third.
    deliver(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, hall::signInBody(888), [&] { return calls.size() == 3; });
    EXPECT_EQ(calls.back(), std::make_pair(1, std::int64_t{888}));
    EXPECT_EQ(game.player["checkin"], 1);
    EXPECT_FALSE(Net.signInCb);
}

TEST_F(NetHallTest, RankReplyPlacesEntriesWithinTheirKind) {
    connect();
    // A key the reply does not use, so a handler that merged instead of replacing would leave it
    // behind and fail the size check.
    game.rank = {{"9", json::array({1})}};
    std::vector<int> results;
    Net.reqRank([&](int r) { results.push_back(r); });
    // The last field is the kind, counted from 0 on the wire, while lists and types count from 1:
    // kind 0 lands under "1", kind 1 under "2". The first total is 2^53 + 1, which a double cannot
    // hold, so it only compares equal if it stays an integer throughout.
    const std::vector<hall::RankEntry> entries = {
        {20001, "甲", 1, "a.png", 9'007'199'254'740'993ULL, 0},
        {10001, "me", 0, "", 500, 0},
        {20003, "丙", 1, "c.png", 300, 1},
        {20004, "丁", 0, "d.png", 100, 0},
    };
    deliver(NET_CONFIG::MSG_RESP_SORT, hall::rankBody(entries), [&] { return results.size() == 1; });
    EXPECT_EQ(results[0], 1);
    ASSERT_EQ(game.rank.size(), 2u);  // the old list is gone
    const json& first = game.rank["1"];
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], (json{{"uid", 20001}, {"nickname", "甲"}, {"gender", 1}, {"avatar", "a.png"},
                              {"total", 9'007'199'254'740'993ULL}, {"type", 1}, {"place", 1}}));
    EXPECT_EQ(first[1]["place"], 2);
    // Places run 1, 2 for the first two entries, 1 for the one of the other kind, then 1 again
    // here, although this is the third entry of its list.
    EXPECT_EQ(first[2]["place"], 1);  // kind changed back: counting starts again
    EXPECT_EQ(first[2]["uid"], 20004);
    EXPECT_EQ(game.rank["2"][0]["type"], 2);
    EXPECT_EQ(game.rank["2"][0]["place"], 1);
    // One slot per kind: the player is second in the first list, and 0 marks a list the player is
    // not in.
    EXPECT_EQ(game.myRankIdx, (std::array<int, 3>{2, 0, 0}));

    // A refusal empties the lists and toasts.
    Net.reqRank([&](int r) { results.push_back(r); });
    deliver(NET_CONFIG::MSG_RESP_SORT, hall::refusedBody(999), [&] { return results.size() == 2; });
    EXPECT_EQ(results[1], 0);
    EXPECT_TRUE(game.rank.empty());
    EXPECT_EQ(game.myRankIdx, (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(shows(NetHall::RANK_FAILED_TEXT));
}

TEST_F(NetHallTest, TruncatedRepliesFailOnlyTheirOwnFrame) {
    connect();
    // Values that differ from those in the replies below, so a partly applied reply would show.
    game.onLiner = 5;
    game.rank = {{"1", json::array({"kept"})}};
    struct Case {
        const char* what;
        int id;
        Bytes whole;
    } cases[] = {
        {"online", NET_CONFIG::MSG_RESP_QUERY_ONLINE, hall::onlineBody(77, {{1, 2}})},
        {"relief", NET_CONFIG::MSG_RESP_GET_HELP_GOLD, hall::reliefBody(5000, 1, 3)},
        {"sign-in", NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, hall::signInBody(100)},
        {"rank", NET_CONFIG::MSG_RESP_SORT, hall::rankBody({{10001, "me", 0, "x", 1, 0}})},
        {"present gold", NET_CONFIG::MSG_NOTIFY_SYS_PRESENT_GOLD, hall::presentGoldBody(1, 2, 3, 4, 5, "gift")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The callbacks refer to the flags of this pass, so the slots are filled anew before any
        // frame is sent.
        bool online = false, relief = false, signIn = false, rank = false;
        Net.onLineCb = [&](int, std::int64_t, std::int64_t, int) { online = true; };
        Net.brokeCb = [&](int, std::int64_t, int, int) { relief = true; };
        Net.signInCb = [&](int, std::int64_t) { signIn = true; };
        Net.rankCb = [&](int) { rank = true; };
        Bytes cut = c.whole;
        // One missing byte is the smallest cut, so everything before the end still reads well and
        // a handler that stored values as it went would be caught.
        cut.pop_back();
        // Sent without waiting, because a failed frame leaves nothing to wait for; the sign-in
        // refusal behind it proves the connection has moved past it.
        server.send(static_cast<std::uint16_t>(c.id), cut);
        // The next frame is still handled.
        deliver(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, hall::refusedBody(999), [&] { return signIn; });
        EXPECT_FALSE(online);
        EXPECT_FALSE(relief);
        EXPECT_FALSE(rank);
        EXPECT_EQ(game.onLiner, 5);
        // A refusal empties the lists, but a cut reply must not: the old ones may be dropped only
        // once the whole body has been read.
        EXPECT_EQ(game.rank, (json{{"1", json::array({"kept"})}}));
        // In the sign-in case both frames share an id, so the signIn flag cannot tell which one
        // ran the callback. Had the cut one been accepted, checkin would be 1.
        EXPECT_EQ(game.player["checkin"], 0);
    }
}

}  // namespace
