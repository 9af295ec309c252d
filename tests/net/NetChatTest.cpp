/*
 * Drives the global Net client against a TestGameServer polled by the test itself, and checks
 * horns and table chat in both directions: the frames requests produce, and what replies and
 * notices do to the game state. The fixture swaps the client's hooks for recorders, so a test
 * makes traffic, pumps the clock and then compares toasts, task events and calls. Net, game,
 * GlobalFunction and the send hooks are global, so they are reset before and after each test. The
 * later tests add the broadcast functions that log, send and display a player's own text.
 */
#include <gtest/gtest.h>

// Replies and notices are written with designated initializers; unnamed fields keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GlobalFunction.h"
#include "MainLayer.h"
#include "broadcast/ChatSend.h"
#include "utils/PaidRequest.h"
#include "game.h"
#include "net/Net.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/ChatScript.h"

using test_support::TestGameServer;
namespace cs = test_support::chat_script;
using nlohmann::json;

namespace {

constexpr std::int64_t kOwnUid = 7;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class NetChatTest : public testsupport::EngineTest {
protected:
    // The globals are reset before Net.create, and the recorders go in before onConnect so that
    // nothing the connection triggers is missed. The last check is an EXPECT because gtest's
    // ASSERT macros cannot be used in a constructor.
    NetChatTest() {
        resetGame();
        GlobalFunction::reset();
        broadcast::resetSendHooks();
        Net.reset();
        Net.create();
        Net.hooks.login = [] {};
        Net.hooks.showToast = [this](const std::string& text) { toasts.push_back(text); };
        Net.addEventListener(NetConnection::TASKEVENT, [this](const json& e) { taskEvents.push_back(e); });
        Net.chatHooks.updateMyInfo = [this] { ++myInfoUpdates; };
        Net.chatHooks.onSendChat = [this](MainLayer& l, const json& r) { calls.push_back({"chat", r, &l}); };
        Net.chatHooks.onSendExpression = [this](MainLayer& l, const json& r) { calls.push_back({"expression", r, &l}); };

        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"nickname", "我"}, {"vm", 1000}};
        layer = std::make_shared<MainLayer>();
        game.curLayer = layer;

        Net.onConnect(server.host(), server.port());
        EXPECT_TRUE(pumpUntil([&] { return Net.isConnected() && server.hasClient(); }));
    }
    // The hooks and the listener capture this, so the globals are reset while the fixture's
    // members still exist.
    ~NetChatTest() override {
        Net.reset();
        GlobalFunction::reset();
        broadcast::resetSendHooks();
        resetGame();
    }

    // Polls the server as part of the pumping, so client and server advance together on the test's
    // clock. Callers assert the result, because the condition may never come true.
    bool pumpUntil(const std::function<bool()>& done) {
        return test_support::pumpUntil(clock, done, [this] { server.poll(); });
    }
    void pumpFor(double seconds) { test_support::pumpFor(clock, seconds, [this] { server.poll(); }); }
    // Sends a frame from the server and waits until the client has handled it (the frames
    // are handled in order, so a heartbeat echo behind it marks the end).
    void push(const std::function<void()> send) {
        send();
        server.poll();
        pumpFor(0.2);
    }

    struct Call {
        std::string entry;
        json record;
        // Kept only to compare identity with the fixture's layer; it owns nothing.
        const MainLayer* layer;
    };

    TestGameServer server;
    std::shared_ptr<MainLayer> layer;
    std::vector<std::string> toasts;
    std::vector<json> taskEvents;
    std::vector<Call> calls;
    int myInfoUpdates = 0;
};

// The text goes out as its unchanged UTF-8 bytes followed by one zero byte, with no length or
// other field around it.
TEST_F(NetChatTest, RequestsCarryTheirTextNulTerminated) {
    Net.reqBrocast("大家好 hi");
    Net.sendNotifyChat("1&3*");
    ASSERT_TRUE(pumpUntil([&] { return server.count(16) == 1 && server.count(17) == 1; }));

    Bytes horn = bytesOf("大家好 hi");
    horn.push_back(0);
    Bytes chat = bytesOf("1&3*");
    chat.push_back(0);
    // The wait above has already made sure that one frame of each id is there, so neither
    // comparison can be skipped unnoticed.
    for (const auto& r : server.requests()) {
        if (r.id == 17) {
            EXPECT_EQ(r.body, horn);
        } else if (r.id == 16) {
            EXPECT_EQ(r.body, chat);
        }
    }
}

TEST_F(NetChatTest, AcceptedHornSetsGoldRefreshesAndDispatchesTheTaskOnce) {
    // This gold is 2^53 + 1, the first whole number a double cannot hold. A trip through a double
    // would turn it into 9007199254740992 and fail the check below.
    cs::installReplies(server, {.result = 1, .gold = 9007199254740993ULL});
    std::vector<int> results;
    Net.reqBrocast("hi", [&](int result) { results.push_back(result); });
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));

    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(game.player["vm"].get<std::uint64_t>(), 9007199254740993ULL);
    EXPECT_EQ(myInfoUpdates, 1);
    ASSERT_EQ(taskEvents.size(), 1u);
    EXPECT_EQ(taskEvents[0], (json{{"taskType", 5}}));
    EXPECT_TRUE(toasts.empty());
    EXPECT_FALSE(Net.brocastMsgCb) << "the slot is cleared by the reply";
}

// Code 52 has a text of its own, while 200 falls back to the general retry text. The callback
// still receives the code in both cases, but gold, display and task stay untouched.
TEST_F(NetChatTest, RefusedHornShowsTheCodeTextAndKeepsGold) {
    const struct {
        std::uint8_t result;
        std::string toast;
    } cases[] = {
        {52, "新手期暂时不能发送大喇叭！"},
        {200, "广播失败, 请重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.result));
        toasts.clear();
        cs::installReplies(server, {.result = c.result});
        std::vector<int> results;
        Net.reqBrocast("hi", [&](int result) { results.push_back(result); });
        ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
        EXPECT_EQ(results, std::vector<int>{c.result});
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
        EXPECT_EQ(game.player["vm"], 1000);
        EXPECT_EQ(myInfoUpdates, 0);
        EXPECT_TRUE(taskEvents.empty());
    }
}

TEST_F(NetChatTest, NewHornRequestReplacesTheWaitingCallback) {
    cs::installReplies(server, {.result = 1, .gold = 5});
    // While silent, the server counts requests without answering. Otherwise the first horn could
    // be answered before the second request replaced its callback.
    server.setSilent(true);
    std::vector<std::string> called;
    Net.reqBrocast("one", [&](int) { called.push_back("first"); });
    Net.reqBrocast("two", [&](int) { called.push_back("second"); });
    ASSERT_TRUE(pumpUntil([&] { return server.count(17) == 2; }));
    server.setSilent(false);
    // Two replies are sent by hand for the two requests. The first runs the callback in the slot
    // and empties it, so the second has none to run.
    server.send(24593, cs::body(cs::HornReply{1, 5}));
    server.send(24593, cs::body(cs::HornReply{1, 6}));
    pumpFor(0.3);
    EXPECT_EQ(called, std::vector<std::string>{"second"}) << "the second reply finds the slot empty";
}

// The queue is never started here, so entries stay in it and their order can be compared.
TEST_F(NetChatTest, BroadcastNoticeJoinsTheEndOfTheQueue) {
    GlobalFunction::onBroadcast({{"msg", "waiting"}});
    push([&] {
        cs::Broadcast n;
        n.type = 3;
        // Line breaks are taken out of both nickname and message before the record is queued.
        n.nickname = "阿\n明";
        n.msg = "第一行\n第二行";
        n.uid = 9;
        n.colorInt = 0x00FF0000;
        cs::pushBroadcast(server, n);
    });
    push([&] {
        cs::Broadcast n;
        n.type = 2;
        n.msg = "no colour";
        n.uid = 10;
        // No colour is set, only three stray bytes. The record must come out without a colorInt
        // key rather than with a number made from them.
        n.trailing = {1, 2, 3};
        cs::pushBroadcast(server, n);
    });
    push([&] {
        cs::Broadcast n;
        n.type = 4;
        n.msg = "colour 0";
        n.uid = 11;
        // A colour of 0 is still a colour, so the key must be present with the value 0.
        n.colorInt = 0;
        cs::pushBroadcast(server, n);
    });

    const auto& queue = GlobalFunction::queue();
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue[0]["msg"], "waiting");
    EXPECT_EQ(queue[1], (json{{"type", 3}, {"nickname", "阿明"}, {"msg", "第一行第二行"}, {"uid", 9}, {"colorInt", 0xFF0000}}));
    EXPECT_EQ(queue[2], (json{{"type", 2}, {"nickname", ""}, {"msg", "no colour"}, {"uid", 10}}));
    EXPECT_EQ(queue[3]["colorInt"], 0);
    EXPECT_TRUE(taskEvents.empty());
}

// The reply and the echoed notice each count the task, hence two events. The echo is recognised by
// the own uid and stays out of the queue.
TEST_F(NetChatTest, OwnHornIsNotQueuedAndCountsTheTaskOnReplyAndNotice) {
    cs::installReplies(server, {.result = 1, .gold = 800, .echoUid = kOwnUid, .echoNickname = "我"});
    bool replied = false;
    Net.reqBrocast("mine", [&](int) { replied = true; });
    ASSERT_TRUE(pumpUntil([&] { return replied && taskEvents.size() == 2; }));
    EXPECT_EQ(taskEvents, (std::vector<json>{{{"taskType", 5}}, {{"taskType", 5}}}));
    EXPECT_TRUE(GlobalFunction::queue().empty());
}

// A chat line is type&index*content and is cut at the first star, so "0&0*hello*there" keeps
// "hello*there". Parts that are not numbers become 0, as in "x&y*text". An expression is
// pos#index*targetPos: "101#3*202" gives 101, 3 and 202. Texts without a star are dropped.
TEST_F(NetChatTest, ChatNoticeTextsReachTheRoundController) {
    const struct {
        std::string text;
        std::string entry;  // empty: dropped
        json record;
    } cases[] = {
        {"1&3*", "chat", {{"pos", 2}, {"type", 1}, {"index", 3}, {"content", ""}}},
        {"0&0*hello*there", "chat", {{"pos", 2}, {"type", 0}, {"index", 0}, {"content", "hello*there"}}},
        {"2&7*", "chat", {{"pos", 2}, {"type", 2}, {"index", 7}, {"content", ""}}},
        {"0&0*a&b", "chat", {{"pos", 2}, {"type", 0}, {"index", 0}, {"content", "a&b"}}},
        {"x&y*text", "chat", {{"pos", 2}, {"type", 0}, {"index", 0}, {"content", "text"}}},
        {"1&3", "", nullptr},
        {"101#3*202", "expression", {{"pos", 101}, {"targetPos", 202}, {"index", 3}, {"seat", 2}}},
        {"abcdef&1*x", "", nullptr},
        {"101#3", "", nullptr},
        {"plain words", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Calls are cleared for each case, so a dropped text shows as an empty list and not as the
        // previous case's record.
        calls.clear();
        push([&] { cs::pushChat(server, {.lead = -1, .seat = 2, .text = c.text}); });
        if (c.entry.empty()) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].entry, c.entry);
        EXPECT_EQ(calls[0].record, c.record);
        EXPECT_EQ(calls[0].layer, layer.get());
    }
}

TEST_F(NetChatTest, NoticesAreHandledAtOnceEvenWhileHandNoticesAreHeld) {
    // With both fields set, the chat notice must still reach its hook within this one push.
    game.enterPlayingRoomSecond = 2;
    game.inAnimal = true;
    push([&] { cs::pushChat(server, {.seat = 1, .text = "2&5*"}); });
    EXPECT_EQ(calls.size(), 1u);
}

// --- sending from the horn dialog and the card table's chat ---------------------------------

struct LogEntry {
    std::string text;
    int type;
    // Lets EXPECT_EQ compare whole log vectors, text and type together.
    bool operator==(const LogEntry&) const = default;
};

// Adds a recorder for the log hook and a table position: level 3 and table 42 give typed chat its
// "3:42:" prefix in the log. The base destructor resets the hook.
class ChatSendTest : public NetChatTest {
protected:
    ChatSendTest() {
        broadcast::sendHooks().postBroadcastLog = [this](const std::string& text, int type) {
            logged.push_back({text, type});
        };
        game.currentScene = 2;
        game.tableLevel = 3;
        game.tableId = 42;
        utils::resetPaidRequests();
    }
    std::vector<LogEntry> logged;
};

// The line break is removed before logging and sending, so log, frame and display hold the same
// text. A horn is logged with type 2, typed chat with type 3.
TEST_F(ChatSendTest, HornIsLoggedSentAndShownOnceAccepted) {
    cs::installReplies(server, {.result = 1, .gold = 10});
    broadcast::sendHorn("大\n喇叭");
    EXPECT_TRUE(game.broadRecord.empty()) << "not shown before the server accepted it";
    ASSERT_TRUE(pumpUntil([&] { return !game.broadRecord.empty(); }));
    EXPECT_EQ(server.count(17), 1u);

    EXPECT_EQ(logged, (std::vector<LogEntry>{{"大喇叭", 2}}));
    EXPECT_EQ(cs::requestText(server.requests().back().body), "大喇叭");
    ASSERT_EQ(game.broadRecord.size(), 1u);
    EXPECT_EQ(game.broadRecord[0], (json{{"type", 1}, {"nickname", "我"}, {"msg", "大喇叭"}, {"uid", kOwnUid}}));
    EXPECT_TRUE(GlobalFunction::queue().empty()) << "the own horn bypasses the queue";
}

TEST_F(ChatSendTest, OwnHornHoldsTheQueueForTwoTicks) {
    cs::installReplies(server, {.result = 1, .gold = 10});
    GlobalFunction::start(director.scheduler());
    GlobalFunction::onBroadcast({{"msg", "other"}});
    broadcast::sendHorn("mine");
    // After 4.1 seconds only the own horn has been shown, although the other message was queued
    // first. By 6.1 seconds that one has followed.
    pumpFor(4.1);
    EXPECT_EQ(game.broadRecord.size(), 1u);
    pumpFor(2.0);
    ASSERT_EQ(game.broadRecord.size(), 2u);
    EXPECT_EQ(game.broadRecord[1]["msg"], "other");
}

// Only the log carries the table prefix. The frame holds "0&0*" and the text, the form the notice
// test reads back as type 0, index 0.
TEST_F(ChatSendTest, TypedChatIsLoggedWithTheTableAndSentAsAChatLine) {
    broadcast::sendTypedChat("你好");
    ASSERT_TRUE(pumpUntil([&] { return server.count(16) == 1; }));
    EXPECT_EQ(logged, (std::vector<LogEntry>{{"3:42:你好", 3}}));
    EXPECT_EQ(cs::requestText(server.requests().back().body), "0&0*你好");
}

TEST_F(ChatSendTest, MutedPlayerIsLoggedButSendsNothing) {
    Net.BlackList[kOwnUid] = true;
    broadcast::sendHorn("horn");
    broadcast::sendTypedChat("chat");
    // A fixed wait, since the absence of a frame gives no condition to pump for.
    pumpFor(0.5);
    EXPECT_EQ(server.count(16), 0u);
    EXPECT_EQ(server.count(17), 0u);
    EXPECT_EQ(logged, (std::vector<LogEntry>{{"horn", 2}, {"3:42:chat", 3}}));
    EXPECT_EQ(game.broadRecord.size(), 1u) << "the own horn is still shown";
}

}  // namespace
