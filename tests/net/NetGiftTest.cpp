#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Constants.h"
#include "LanguageConfig.h"
#include "config.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/GiftScript.h"
#include "user/FriendScreens.h"
#include "utils/CachedLists.h"

namespace gift = test_support::gift_script;
using nlohmann::json;
using test_support::TestGameServer;

namespace {

constexpr std::int64_t kOwnUid = 10001;
constexpr std::int64_t kNow = 1'700'000'000;

struct Event {
    std::string name;
    json data;
    bool operator==(const Event&) const = default;
};

std::string text(const char* key) { return std::string(Language::get(key)); }

class NetGiftTest : public test_support::NetFixture {
protected:
    NetGiftTest() {
        Net.giftHooks.unixNow = [] { return kNow; };
        Net.giftHooks.updateMyInfo = [this](const json& data, bool refresh) {
            refreshes.push_back(json::array({data, refresh}));
        };
        for (const char* name : {NetConnection::GIFTEVENT, NetConnection::SELLGIFTEVENT, NetConnection::FRIENDMSGEVENT}) {
            Net.addEventListener(name, [this, name](const json& data) { events.push_back({name, data}); });
        }
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"vm", 2500}, {"charm", 3}, {"gift", {1, 2, 3, 4, 5}}};
    }
    void deliver(int id, const Bytes& body) { deliverAndSettle(id, body); }
    // Sends nothing but a history request to an unknown uid as a marker and waits until it
    // (and everything the client sent before it) has arrived.
    void flushRequests() {
        const std::size_t before = server.count(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE);
        Net.reqHistroyMsg(999);
        ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE) > before; }));
    }
    std::shared_ptr<FriendChatLayer> openChat(std::int64_t uid) {
        auto screen = FriendChatLayer::create({{"uid", uid}, {"nickname", "友"}, {"msgCount", 0}});
        director.runningScene()->addChild(screen);
        game.FriendChatLayer = screen;
        frame();
        return screen;
    }

    std::vector<Event> events;
    std::vector<json> refreshes;
};

Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Requests

TEST_F(NetGiftTest, RequestFramesAreWrittenFieldByField) {
    // kNow = 0x6553F100.
    struct Case {
        const char* what;
        std::function<void()> send;
        int id;
        Bytes body;
    } cases[] = {
        {"gift", [] { Net.reqSendGift(70001, 3, nullptr); }, NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT,
         bytes({3, 0, 0, 0, 0x71, 0x11, 0x01, 0x00})},
        {"egg", [] { Net.reqSendGift(0x7FFFFFFF, 2, nullptr); }, NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT,
         bytes({2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"sell one", [] { Net.reqSellGift({{4, 2}}, nullptr); }, NET_CONFIG::MSG_REQ_SELL_GIFT,
         bytes({1, 4, 0, 2, 0})},
        {"sell two", [] { Net.reqSellGift({{3, 1}, {5, 65535}}, nullptr); }, NET_CONFIG::MSG_REQ_SELL_GIFT,
         bytes({2, 3, 0, 1, 0, 2, 5, 0, 0xFF, 0xFF})},
        {"clear eggs", [] { Net.reqClearEggs(300, nullptr); }, NET_CONFIG::MSG_REQ_CLEAR_EGGS, bytes({0x2C, 1, 0, 0})},
        {"chat line", [] { Net.sendFriendMsg(42, "你好"); }, NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE,
         bytes({42, 0, 0, 0, 0x00, 0xF1, 0x53, 0x65, 0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD, 0})},
        {"empty chat line", [] { Net.sendFriendMsg(7, ""); }, NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE,
         bytes({7, 0, 0, 0, 0x00, 0xF1, 0x53, 0x65, 0})},
        {"history", [] { Net.reqHistroyMsg(258); }, NET_CONFIG::MSG_REQ_HISTORY_MESSAGE, bytes({2, 1, 0, 0})},
        {"old chat line", [] { Net.reqSendMsgFriend(42, "hi"); }, NET_CONFIG::MSG_REQ_SEND_MSG_TO_FRIEND,
         bytes({42, 0, 0, 0, 'h', 'i', 0})},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        c.send();
        ASSERT_TRUE(pumpUntil([&] { return !server.requests().empty(); }));
        EXPECT_EQ(server.requests().back().id, c.id);
        EXPECT_EQ(server.requests().back().body, c.body);
    }
}

TEST_F(NetGiftTest, ValuesThatDoNotFitTheirFieldAreRefusedAndKeepTheWaitingCallbacks) {
    connect();
    int waiting = 0;
    Net.sendGiftCb = [&](std::int64_t) { ++waiting; };
    Net.sendGiftId = 3;
    Net.sellGiftCb = [&](int, auto, const json&, auto) { ++waiting; };
    Net.clearEggsCb = [&](std::int64_t, std::int64_t, std::int64_t) { ++waiting; };
    game.receivedFriendChat = false;

    constexpr std::int64_t kTooBig = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    constexpr std::int64_t kTooSmall = std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1;
    struct Case {
        const char* what;
        std::function<void()> send;
    } cases[] = {
        {"gift id past i32", [] { Net.reqSendGift(70001, kTooBig, [](std::int64_t) {}); }},
        {"target below i32", [] { Net.reqSendGift(kTooSmall, 1, [](std::int64_t) {}); }},
        {"sell id past u16", [] { Net.reqSellGift({{65536, 1}}, [](int, auto, const json&, auto) {}); }},
        {"negative sell count", [] { Net.reqSellGift({{3, 1}, {4, -1}}, [](int, auto, const json&, auto) {}); }},
        {"256 items", [] { Net.reqSellGift(std::vector<NetGift::SellItem>(256, {3, 1}), [](int, auto, const json&, auto) {}); }},
        {"empty sale", [] { Net.reqSellGift({}, [](int, auto, const json&, auto) {}); }},
        {"eggs past i32", [] { Net.reqClearEggs(kTooBig, [](std::int64_t, std::int64_t, std::int64_t) {}); }},
        {"NUL inside a chat line", [] { Net.sendFriendMsg(42, std::string("a\0b", 3)); }},
        {"chat uid past i32", [] { Net.sendFriendMsg(kTooBig, "hi"); }},
        {"history uid past i32", [] { Net.reqHistroyMsg(kTooBig); }},
        {"old chat uid below i32", [] { Net.reqSendMsgFriend(kTooSmall, "hi"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.send();
    }
    flushRequests();
    EXPECT_EQ(server.requestIds(), std::vector<std::uint16_t>{NET_CONFIG::MSG_REQ_HISTORY_MESSAGE});

    // The callbacks waiting before are still the ones the replies reach.
    deliver(NET_CONFIG::MSG_RESP_GIVE_PLAYER_GIFT, gift::sendGiftBody(1, 10));
    deliver(NET_CONFIG::MSG_RESP_SELL_GIFT, gift::body(gift::SellReply{.result = 7}));
    deliver(NET_CONFIG::MSG_RESP_CLEAR_EGGS, gift::body(gift::ClearEggsReply{.result = 1}));
    EXPECT_EQ(waiting, 3);
}

TEST_F(NetGiftTest, RequestWhileDisconnectedIsDroppedAndItsCallbackWaits) {
    std::vector<std::int64_t> golds;
    Net.reqSendGift(70001, 1, [&](std::int64_t gold) { golds.push_back(gold); });
    connect();
    flushRequests();
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT), 0u);
    ASSERT_TRUE(Net.sendGiftCb);
    deliver(NET_CONFIG::MSG_RESP_GIVE_PLAYER_GIFT, gift::sendGiftBody(1, 1200));
    EXPECT_EQ(golds, std::vector<std::int64_t>{1200});
}

// ---------------------------------------------------------------------------------------------
// Gift replies and notices

TEST_F(NetGiftTest, SendGiftReplyToastsEggOrGiftTextsAndPassesTheGoldOnlyOnSuccess) {
    auto desk = gift::installReplies(server);
    connect();
    struct Case {
        int giftId;
        std::uint8_t result;
        const char* toastKey;
    } cases[] = {
        {2, 1, "SEND_EGG_SUCCESS"}, {1, 1, "SEND_GIFT_SUCCESS"}, {5, 1, "SEND_GIFT_SUCCESS"},
        {2, 0, "SEND_EGG_FAILED"},  {3, 9, "SEND_GIFT_FAILED"},
    };
    const std::uint64_t bigGold = 5'000'000'123ULL;  // beyond 32 bits
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.giftId) + "/" + std::to_string(c.result));
        desk->sendGiftResult = c.result;
        desk->goldAfterGift = bigGold;
        std::vector<std::int64_t> golds;
        Net.reqSendGift(70001, c.giftId, [&](std::int64_t gold) { golds.push_back(gold); });
        ASSERT_TRUE(pumpUntil([&] { return shows(text(c.toastKey)); }));
        EXPECT_EQ(golds, c.result == 1 ? std::vector<std::int64_t>{5'000'000'123} : std::vector<std::int64_t>{});
        EXPECT_FALSE(Net.sendGiftCb);
        EXPECT_FALSE(Net.sendGiftId);
        EXPECT_EQ(game.player["vm"], 2500) << "the gift panel stores the gold";
        director.runWithScene(engine::Scene::create());  // a fresh screen for the next toast
        frame();
    }

    // A reply without a pending request toasts the gift texts and calls nothing.
    deliver(NET_CONFIG::MSG_RESP_GIVE_PLAYER_GIFT, gift::sendGiftBody(0));
    EXPECT_TRUE(shows(text("SEND_GIFT_FAILED")));
}

TEST_F(NetGiftTest, GiftAndSellNoticesBecomeEventsWithTheirRecords) {
    connect();
    deliver(NET_CONFIG::MSG_NOTIFY_SEND_GIVE_GIFT,
            gift::body(gift::GiftNotice{.uid = 20002, .targetUid = kOwnUid, .giftId = 3, .giftCount = 2,
                                        .nickname = "阿明", .vm = 9'000'000'000ULL, .charm = 77}));
    deliver(NET_CONFIG::MSG_NOTIFY_SELL_GIFT, gift::sellNoticeBody(4, {0, 1, 2, 3, -1}, 12));
    EXPECT_EQ(events, (std::vector<Event>{
                          {NetConnection::GIFTEVENT,
                           {{"uid", 20002}, {"targetUid", kOwnUid}, {"giftId", 3}, {"giftCount", 2},
                            {"nickname", "阿明"}, {"vm", 9'000'000'000LL}, {"charm", 77}}},
                          {NetConnection::SELLGIFTEVENT, json::array({4, {0, 1, 2, 3, -1}, 12})},
                      }));
    // The gift notice refreshes the own display with true as its data; the sale does not.
    EXPECT_EQ(refreshes, std::vector<json>{json::array({true, false})});
    EXPECT_EQ(game.player["charm"], 3) << "the lobby applies a gift to the own player";
}

TEST_F(NetGiftTest, SellReplyReplacesTheOwnGiftsAndAlwaysCallsBack) {
    auto desk = gift::installReplies(server);
    connect();
    struct Call {
        int result;
        std::optional<std::int64_t> gold;
        json gifts;
        std::optional<std::int64_t> received;
    };
    std::vector<Call> calls;
    auto record = [&](int r, std::optional<std::int64_t> g, const json& gifts, std::optional<std::int64_t> rec) {
        calls.push_back({r, g, gifts, rec});
    };

    desk->sell = {.result = 1, .gold = 6'000'000'000ULL, .gifts = {1, 2, 0, 4, 5}, .received = 30000, .charm = 41};
    Net.reqSellGift({{3, 3}}, record);
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].result, 1);
    EXPECT_EQ(calls[0].gold, 6'000'000'000LL);
    EXPECT_EQ(calls[0].gifts, json::array({1, 2, 0, 4, 5}));
    EXPECT_EQ(calls[0].received, 30000);
    EXPECT_EQ(game.player["gift"], calls[0].gifts);
    EXPECT_EQ(game.player["car"], 0) << "the named counters follow the list";
    EXPECT_EQ(game.player["charm"], 41);
    EXPECT_EQ(game.player["vm"], 2500) << "the sell dialog stores the gold";
    EXPECT_TRUE(shows(text("SELL_GIFT_SUCCESS")));
    EXPECT_EQ(refreshes, std::vector<json>{json::array({kOwnUid, false})});
    EXPECT_FALSE(Net.sellGiftCb);

    struct Refusal {
        std::uint8_t result;
        std::string toast;
    } refusals[] = {{44, "礼物数量不够"}, {4, "变卖失败"}, {7, text("SELL_GIFT_FAILED")}, {0, text("SELL_GIFT_FAILED")}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(static_cast<int>(r.result));
        director.runWithScene(engine::Scene::create());
        frame();
        desk->sell = {.result = r.result};
        calls.clear();
        Net.reqSellGift({{5, 1}}, record);
        ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
        EXPECT_EQ(calls[0].result, r.result);
        EXPECT_FALSE(calls[0].gold);
        EXPECT_TRUE(calls[0].gifts.is_null());
        EXPECT_FALSE(calls[0].received);
        EXPECT_TRUE(shows(r.toast));
        EXPECT_EQ(game.player["gift"], json::array({1, 2, 0, 4, 5}));
        EXPECT_EQ(game.player["charm"], 41);
    }
}

TEST_F(NetGiftTest, ClearEggsReplySetsTheCharmAndCallsBackOnlyOnSuccess) {
    auto desk = gift::installReplies(server);
    connect();
    struct Call {
        std::int64_t gold, eggsLeft, change;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    auto record = [&](std::int64_t g, std::int64_t e, std::int64_t c) { calls.push_back({g, e, c}); };

    desk->clearEggs = {.result = 1, .gold = 4'294'967'296ULL, .eggsLeft = 1, .change = -2000, .charm = 15};
    Net.reqClearEggs(1, record);
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0], (Call{4'294'967'296LL, 1, -2000}));
    EXPECT_EQ(game.player["charm"], 15);
    EXPECT_FALSE(Net.clearEggsCb);

    desk->clearEggs = {.result = 3};
    Net.reqClearEggs(1, record);
    ASSERT_TRUE(pumpUntil([&] { return shows(text("CLEAR_EGGS_FAILED")); }));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(Net.clearEggsCb);
    EXPECT_EQ(game.player["charm"], 15);
}

// ---------------------------------------------------------------------------------------------
// Friend chat

TEST_F(NetGiftTest, ChatLinesAreStoredOldestFirstAndCountedUnlessTheirChatScreenIsOpen) {
    connect();
    game.unReadFriendChatTipNum = {{"42", 3}};
    game.FriendChatTipNum = {{"42", 0}};
    game.totalFriendTipNum = 1;
    utils::friendMsgList[42] = json::array({{kOwnUid, kNow - 10, "早"}});

    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(42, kNow, "在吗"));
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(42, kNow + 1, ""));
    EXPECT_EQ(utils::friendMsgList[42],
              json::array({{kOwnUid, kNow - 10, "早"}, {42, kNow, "在吗"}, {42, kNow + 1, NetGift::EMPTY_CHAT_TEXT}}));
    EXPECT_EQ(game.FriendChatTipNum, (json{{"42", 2}}));
    EXPECT_EQ(game.totalFriendTipNum, 3);
    EXPECT_EQ(game.unReadFriendChatTipNum, (json{{"42", 5}}));
    EXPECT_TRUE(game.receivedFriendChat);
    EXPECT_EQ(events, (std::vector<Event>{{NetConnection::FRIENDMSGEVENT, 42}, {NetConnection::FRIENDMSGEVENT, 42}}));

    // With 42's chat screen open (opening it read 42's two lines): stored and announced, the
    // stored count grows, the badges do not.
    auto screen = openChat(42);
    EXPECT_EQ(game.totalFriendTipNum, 1);
    game.receivedFriendChat = false;
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(42, kNow + 2, "看到了"));
    EXPECT_EQ(utils::friendMsgList[42].back(), json::array({42, kNow + 2, "看到了"}));
    EXPECT_EQ(game.FriendChatTipNum, (json{{"42", 0}}));
    EXPECT_EQ(game.totalFriendTipNum, 1);
    EXPECT_EQ(game.unReadFriendChatTipNum, (json{{"42", 1}}));
    EXPECT_TRUE(game.receivedFriendChat) << "the new line must reach the store";
    EXPECT_EQ(events.size(), 3u);

    // Another friend counts while 42's screen is open; once closed, 42 counts again.
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(77, kNow + 3, "嗨"));
    EXPECT_EQ(game.FriendChatTipNum, (json{{"42", 0}, {"77", 1}}));
    screen->removeFromParent();
    frame();
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(42, kNow + 4, "走了?"));
    EXPECT_EQ(game.FriendChatTipNum, (json{{"42", 1}, {"77", 1}}));
    EXPECT_EQ(game.totalFriendTipNum, 3);
    EXPECT_EQ(utils::friendMsgList[77], json::array({{77, kNow + 3, "嗨"}}));
}

TEST_F(NetGiftTest, FirstLineWithoutABadgeMapStartsTheStoredCountsAfresh) {
    connect();
    game.FriendChatTipNum = nullptr;
    game.unReadFriendChatTipNum = {{"42", 9}, {"77", 4}};
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(42, kNow, "hi"));
    EXPECT_EQ(game.FriendChatTipNum, (json{{"42", 1}}));
    EXPECT_EQ(game.unReadFriendChatTipNum, (json{{"42", 1}}));
    EXPECT_EQ(game.totalFriendTipNum, 1);
}

TEST_F(NetGiftTest, AListenerMayDropTheChatHistoryWhileALineIsCounted) {
    connect();
    json& history = utils::friendMsgList[42];
    history = json::array();
    for (int i = 0; i < Constants::MAX_FRIENDCHAT_NUMBER; ++i) history.push_back({42, kNow + i, std::to_string(i)});
    // A screen that starts the history afresh when a line arrives (the map entry goes away).
    Net.addEventListener(NetConnection::FRIENDMSGEVENT, [](const json&) { utils::friendMsgList.clear(); });
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(42, kNow + 600, "new"));
    EXPECT_TRUE(utils::friendMsgList[42].empty());
    EXPECT_EQ(game.unReadFriendChatTipNum["42"], 1);
}

TEST_F(NetGiftTest, CountedLinesKeepAtMostFiveHundredPerFriend) {
    connect();
    json& history = utils::friendMsgList[42];
    history = json::array();
    for (int i = 0; i < Constants::MAX_FRIENDCHAT_NUMBER - 1; ++i) history.push_back({42, kNow + i, std::to_string(i)});
    // The 500th line is kept with all before it; the 501st drops the oldest.
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(42, kNow + 499, "500th"));
    ASSERT_EQ(utils::friendMsgList[42].size(), 500u);
    EXPECT_EQ(utils::friendMsgList[42].front()[2], "0");
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(42, kNow + 500, "501st"));
    const json& kept = utils::friendMsgList[42];
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_EQ(kept.front()[2], "1");
    EXPECT_EQ(kept.back(), json::array({42, kNow + 500, "501st"}));

    // The customer-service poll counts its replies through the same rule; it stores them itself.
    utils::listHooks.addRecFriendMsg(1, 2);
    EXPECT_EQ(game.FriendChatTipNum["1"], 2);
    EXPECT_EQ(game.unReadFriendChatTipNum["1"], 2);
    EXPECT_EQ(events.back(), (Event{NetConnection::FRIENDMSGEVENT, 1}));
    EXPECT_TRUE(utils::friendMsgList[1].empty());
}

TEST_F(NetGiftTest, HistoryReplyMergesTheWaitingLinesByTimeWithoutCountingThem) {
    auto desk = gift::installReplies(server);
    connect();
    utils::friendMsgList[42] = json::array({{kOwnUid, kNow + 20, "我先"}, {42, kNow + 40, "后"}});
    game.FriendChatTipNum = {{"42", 1}};
    game.totalFriendTipNum = 1;

    // Nothing waiting: count 0 changes nothing and announces nothing.
    Net.reqHistroyMsg(42);
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE) == 1; }));
    settle();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(utils::friendMsgList[42].size(), 2u);
    EXPECT_FALSE(game.receivedFriendChat);

    desk->waiting[42] = {{kNow + 30, "三十"}, {kNow + 10, ""}, {kNow + 50, "五十"}};
    Net.reqHistroyMsg(42);
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(utils::friendMsgList[42], json::array({{42, kNow + 10, text("RECVFRIENDMSG_FAILED")},
                                                     {kOwnUid, kNow + 20, "我先"},
                                                     {42, kNow + 30, "三十"},
                                                     {42, kNow + 40, "后"},
                                                     {42, kNow + 50, "五十"}}));
    EXPECT_EQ(events, (std::vector<Event>{{NetConnection::FRIENDMSGEVENT, 42}}));
    EXPECT_EQ(game.FriendChatTipNum, (json{{"42", 1}}));
    EXPECT_EQ(game.totalFriendTipNum, 1);
    EXPECT_TRUE(game.receivedFriendChat);

    // A friend with no history yet gets one.
    desk->waiting[88] = {{kNow, "x"}};
    Net.reqHistroyMsg(88);
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(utils::friendMsgList[88], json::array({{88, kNow, "x"}}));
}

TEST_F(NetGiftTest, ATruncatedBodyFailsItsFrameOnlyAndChangesNothing) {
    connect();
    int giftCalls = 0, sellCalls = 0, eggCalls = 0;
    Net.sendGiftCb = [&](std::int64_t) { ++giftCalls; };
    Net.sendGiftId = 3;
    Net.sellGiftCb = [&](int, auto, const json&, auto) { ++sellCalls; };
    Net.clearEggsCb = [&](std::int64_t, std::int64_t, std::int64_t) { ++eggCalls; };
    utils::friendMsgList[42] = json::array({{42, kNow, "旧"}});
    const json playerBefore = game.player;

    auto cut = [](Bytes body, std::size_t drop) {
        body.resize(body.size() - drop);
        return body;
    };
    struct Case {
        const char* what;
        int id;
        Bytes body;
    } cases[] = {
        {"gift reply inside the gold", NET_CONFIG::MSG_RESP_GIVE_PLAYER_GIFT, cut(gift::sendGiftBody(1, 5), 3)},
        {"sell reply inside the charm", NET_CONFIG::MSG_RESP_SELL_GIFT,
         cut(gift::body(gift::SellReply{.result = 1, .gifts = {9, 9, 9, 9, 9}, .charm = 99}), 1)},
        {"egg reply inside the charm", NET_CONFIG::MSG_RESP_CLEAR_EGGS,
         cut(gift::body(gift::ClearEggsReply{.result = 1, .charm = 99}), 2)},
        {"gift notice inside the charm", NET_CONFIG::MSG_NOTIFY_SEND_GIVE_GIFT,
         cut(gift::body(gift::GiftNotice{.uid = 1, .nickname = "x"}), 1)},
        {"sell notice inside the counts", NET_CONFIG::MSG_NOTIFY_SELL_GIFT, cut(gift::sellNoticeBody(1, {}, 0), 10)},
        {"chat line inside the time", NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, Bytes{42, 0, 0, 0, 1, 2}},
        {"history inside its second line", NET_CONFIG::MSG_RSP_HISTORY_MESSAGE,
         cut(gift::historyBody(42, {{kNow - 5, "a"}, {kNow - 4, "bcd"}}), 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deliver(c.id, c.body);  // the marker behind it is still handled
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(refreshes.empty());
        EXPECT_EQ(game.player, playerBefore);
        EXPECT_EQ(utils::friendMsgList[42], json::array({{42, kNow, "旧"}}));
        EXPECT_EQ(game.totalFriendTipNum, 0);
        EXPECT_FALSE(game.receivedFriendChat);
    }
    EXPECT_EQ(giftCalls + sellCalls + eggCalls, 0);
    // The callbacks still wait for their whole replies.
    deliver(NET_CONFIG::MSG_RESP_GIVE_PLAYER_GIFT, gift::sendGiftBody(1, 5));
    EXPECT_EQ(giftCalls, 1);
    EXPECT_TRUE(Net.sellGiftCb && Net.clearEggsCb);
}

TEST_F(NetGiftTest, OldChatLineReplyReaderToastsTheRefusalCode) {
    // Nothing enters a handler for it; the reader still reads its refusal code.
    struct Case {
        Bytes body;
        std::string toast;
    } cases[] = {
        {bytes({0, 41, 0, 0, 0}), "好友不存在"},
        {bytes({2, 0xA0, 0x0F, 0, 0}), NetGift::SEND_MSG_FRIEND_FAILED_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        QXByteArray reader(c.body);
        Net.sendMsgFriendResp(reader);
        frame();
        EXPECT_TRUE(shows(c.toast));
        EXPECT_EQ(reader.getAvailable(), 0u);
    }
    QXByteArray accepted(bytes({1}));
    Net.sendMsgFriendResp(accepted);
    EXPECT_EQ(accepted.getAvailable(), 0u);
}

TEST_F(NetGiftTest, SendingAChatLineMarksTheStoreChangedEvenWhileDisconnected) {
    game.receivedFriendChat = false;
    Net.sendFriendMsg(42, "离线");
    EXPECT_TRUE(game.receivedFriendChat);
}

}  // namespace
