#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>

#include "Http_url_config.h"
#include "FriendChatWorld.h"
#include "engine/FileUtils.h"
#include "framework_extend/native.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/Ledger.h"
#include "sim/operator/OperatorHttp.h"
#include "user/FriendChatLayer.h"
#include "utils/CachedLists.h"

namespace user_test {
namespace {

using json = nlohmann::json;
namespace gift = test_support::gift_script;
namespace op = test_support::operator_http;

constexpr std::int32_t kPal = 12345678;

json pal(std::int64_t uid, int msgCount = 0) {
    return {{"uid", uid}, {"nickname", "友" + std::to_string(uid)}, {"avatar", "0"}, {"gender", 1},
            {"online", 1}, {"msgCount", msgCount}};
}

class FriendChat : public FriendChatWorld {
protected:
    FriendChat() : FriendChatWorld(json::array({pal(kPal)})) {}

    // Posts of one service ("Usersperk" messages, "Sperk" logs) once `count` have arrived.
    std::vector<test_support::RecordedRequest> posts(const std::string& m, std::size_t count = 0) {
        std::vector<test_support::RecordedRequest> found;
        pumpUntil([&] {
            found.clear();
            for (const auto& r : site->posts())
                for (const auto& [key, value] : r.query)
                    if (key == "m" && value == m) found.push_back(r);
            return found.size() >= count;
        });
        return found;
    }
    static json params(const test_support::RecordedRequest& r) {
        for (const auto& [key, value] : r.formFields())
            if (key == "params") return json::parse(value, nullptr, false);
        return nullptr;
    }
    static std::vector<std::string> texts(const FriendChatLayer& chat) {
        std::vector<std::string> out;
        for (const auto& item : chat.shown()) out.push_back(item.text);
        return out;
    }
    // Saves as the 60 s saver does, forgets the run's chat and reads it back as the next login does.
    void restart() {
        utils::saveFriendChat(false);
        utils::friendMsgList.clear();
        utils::FriendChat chat = utils::getFriendChat();
        utils::friendMsgList = chat.messages;
        const utils::Cached keFu = utils::getKeFuMsg();
        if (keFu.first.is_array()) utils::friendMsgList[1] = keFu.first;
    }

};

TEST_F(FriendChat, ALineToAFriendGoesOutIsStoredLoggedAndEmptiesTheBox) {
    auto chat = open(pal(kPal));
    say(*chat, "hi");

    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE, 1));
    auto body = reader(lastBody(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE));
    EXPECT_EQ(body.readUInt(), static_cast<std::uint32_t>(kPal));
    EXPECT_EQ(body.readUInt(), static_cast<std::uint32_t>(kStart));
    EXPECT_EQ(body.readCString(), "hi");
    EXPECT_EQ(body.getAvailable(), 0u);

    EXPECT_EQ(utils::friendMsgList[kPal], json::array({{kOwnUid, kStart, "hi"}}));
    EXPECT_EQ(texts(*chat), std::vector<std::string>{"hi"});
    EXPECT_TRUE(chat->shown().back().own);
    EXPECT_EQ(chat->box()->text(), "");
    EXPECT_EQ(game.lastChatTs[std::to_string(kPal)], kStart);
    const auto logs = posts("Sperk", 1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(params(logs[0])["type"], 4);
    EXPECT_EQ(params(logs[0])["err"], "12345678:hi");
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE), 0u) << "msgCount 0 asks for no history";
}

TEST_F(FriendChat, SendsAreRefusedWithoutNewTextOrWithinTwoSeconds) {
    auto chat = open(pal(kPal));
    pressSend(*chat);
    EXPECT_TRUE(toasted(FriendChatLayer::kEmptyText));
    say(*chat, "一");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE, 1));

    pumpFor(2.5);  // the toast is gone
    EXPECT_FALSE(toasted(FriendChatLayer::kEmptyText));
    pressSend(*chat);  // nothing typed since: the sent text is not sent again
    EXPECT_TRUE(toasted(FriendChatLayer::kEmptyText));

    say(*chat, "二");  // the first went out in second 0, this one in second 2
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE, 2));

    say(*chat, "三");  // the same second as "二"
    EXPECT_TRUE(toasted(FriendChatLayer::kTooFastText));
    EXPECT_EQ(chat->box()->text(), "三") << "a refused text stays in the box";
    pumpFor(2);
    pressSend(*chat);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE, 3));
    EXPECT_EQ(utils::friendMsgList[kPal].size(), 3u);
}

TEST_F(FriendChat, AMutedPlayerSendsNothingToFriendsButStillReachesCustomerService) {
    const struct {
        const char* what;
        std::int64_t partner;
        bool muted;
        std::size_t lines512, messages, logs;
    } cases[] = {
        {"friend", kPal, false, 1, 0, 1},
        {"friend, muted", kPal, true, 0, 0, 1},
        {"customer service", 1, false, 0, 1, 0},
        {"customer service, muted", 1, true, 0, 1, 0},
    };
    std::size_t lines512 = 0, messages = 0, logs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Net.BlackList.clear();
        if (c.muted) Net.BlackList[kOwnUid] = true;
        auto chat = open(c.partner == 1 ? utils::keFuRecord() : pal(c.partner));
        say(*chat, c.what);
        lines512 += c.lines512;
        messages += c.messages;
        logs += c.logs;
        EXPECT_EQ(posts("Usersperk", messages).size(), messages);
        EXPECT_EQ(posts("Sperk", logs).size(), logs);
        Net.reqHistroyMsg(999);  // a marker behind whatever the screen sent
        ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE, requests(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE) + 1));
        EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_FRIEND_SEND_MESSAGE), lines512);
        EXPECT_EQ(utils::friendMsgList[c.partner].back(), json::array({kOwnUid, chat->shown().back().time, c.what}))
            << "shown and stored as sent";
        chat->removeFromParent();
        pumpFor(2);
    }
    const auto sent = posts("Usersperk", 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(params(sent[1])["message"], "customer service, muted");
}

TEST_F(FriendChat, OpeningFetchesWaitingLinesOnceAndClearsTheUnreadCount) {
    game.friendList[1]["msgCount"] = 3;
    desk->waiting[kPal] = {{kStart - 50, "在吗"}, {kStart - 100, "早"}, {kStart - 10, "人呢"}};
    game.FriendChatTipNum = {{std::to_string(kPal), 3}, {"777", 2}};
    game.totalFriendTipNum = 5;
    game.unReadFriendChatTipNum = {{std::to_string(kPal), 3}};
    game.receivedFriendChat = false;

    auto chat = open(game.friendList[1]);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE, 1));
    EXPECT_EQ(reader(lastBody(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE)).readInt(), kPal);
    ASSERT_TRUE(pumpUntil([&] { return chat->shown().size() == 3; }));
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"早", "在吗", "人呢"})) << "sorted by time";
    EXPECT_EQ(game.totalFriendTipNum, 2);
    EXPECT_EQ(game.FriendChatTipNum[std::to_string(kPal)], 0);
    EXPECT_EQ(game.unReadFriendChatTipNum[std::to_string(kPal)], 0);
    EXPECT_TRUE(game.receivedFriendChat);
    EXPECT_EQ(game.friendList[1]["msgCount"], 0);

    // While it is open the partner's lines are not unread; once it is closed they are again.
    server.send(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(kPal, kStart + 1, "看到了"));
    ASSERT_TRUE(pumpUntil([&] { return chat->shown().size() == 4; }));
    EXPECT_EQ(game.FriendChatTipNum[std::to_string(kPal)], 0);
    chat->removeFromParent();
    frame();
    EXPECT_FALSE(game.FriendChatLayer) << "the registration goes with the screen";
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(kPal, kStart + 2, "走了？"));
    EXPECT_EQ(game.FriendChatTipNum[std::to_string(kPal)], 1);

    open(game.friendList[1]);
    Net.reqHistroyMsg(999);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE, 2));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_HISTORY_MESSAGE), 2u) << "the second opening asks no history";
}

TEST_F(FriendChat, TheGreetingKeepsItsPlaceAndIsNeverStored) {
    game.configBase["cs_default"] = "欢迎";
    utils::friendMsgList[1] = json::array({{1, kStart - 60, "您好"}, {kOwnUid, kStart - 30, "在吗"}});
    utils::setKeFuMsg(utils::friendMsgList[1], 5.0);
    auto chat = open(utils::keFuRecord());
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"您好", "在吗", "欢迎"}));
    EXPECT_FALSE(chat->shown()[2].own) << "drawn as the other side's line";

    say(*chat, "一");
    pumpFor(2);
    say(*chat, "二");
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"您好", "在吗", "欢迎", "一", "二"}));
    for (const auto& line : utils::friendMsgList[1]) EXPECT_NE(line[2], "欢迎");

    // Cleared, the greeting follows what remains.
    testsupport::tap(*testsupport::findByName(*chat, "clear"));
    frame();
    EXPECT_TRUE(chat->shown().empty());
    EXPECT_EQ(utils::friendMsgList[1], json::array());
    pumpFor(2);
    say(*chat, "三");
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"三", "欢迎"}));
    chat->removeFromParent();

    for (const json& none : {json(""), json()}) {
        if (none.is_null())
            game.configBase.erase("cs_default");
        else
            game.configBase["cs_default"] = none;
        auto plain = open(utils::keFuRecord());
        EXPECT_EQ(texts(*plain), std::vector<std::string>{"三"}) << none;
        plain->removeFromParent();
    }
}

TEST_F(FriendChat, LongLinesWrapAtSixtyWidthUnitsAndTheBoxTakesThirtyCharacters) {
    const std::string thirty = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) s += "汉";
        return s;
    }();
    utils::friendMsgList[kPal] = json::array({{kPal, kStart, thirty}, {kPal, kStart, thirty + "a"}});
    auto chat = open(pal(kPal));
    ASSERT_EQ(chat->shown().size(), 2u);
    EXPECT_EQ(chat->shown()[0].lines, 1) << "60 units";
    EXPECT_EQ(chat->shown()[1].lines, 2) << "61 units";
    auto items = testsupport::findAllByName(chat->messageList()->innerContainer(), "chatItem");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_GT(items[1]->contentSize().height, items[0]->contentSize().height);
    auto bubble = items[1]->getChildByName("bubble");
    auto words = std::dynamic_pointer_cast<display::TTFLabel>(items[1]->getChildByName("words"));
    ASSERT_TRUE(bubble && words);
    EXPECT_NEAR(bubble->contentSize().width, words->width() + 50, 1);
    EXPECT_NEAR(bubble->contentSize().height, words->height() + 30, 1);
    EXPECT_NEAR(items[1]->contentSize().height, words->height() + 79, 1);

    type(*chat, thirty + "多");
    EXPECT_EQ(chat->box()->text(), thirty) << "a 31st character cannot be typed";
}

TEST_F(FriendChat, WhatTheScreenChangesIsThereAfterARestart) {
    // A line to customer service, a muted line and a clearing: none passes sendFriendMsg.
    utils::friendMsgList[777] = json::array({{777, kStart - 5, "旧话"}});
    utils::saveFriendChat(true);
    game.receivedFriendChat = false;

    auto cs = open(utils::keFuRecord());
    say(*cs, "充值没到账");
    EXPECT_TRUE(game.receivedFriendChat);
    cs->removeFromParent();
    // Opened again before the saver ran: the line is still there.
    cs = open(utils::keFuRecord());
    EXPECT_EQ(texts(*cs), std::vector<std::string>{"充值没到账"});
    cs->removeFromParent();

    utils::saveFriendChat(false);
    Net.BlackList[kOwnUid] = true;
    auto muted = open(pal(kPal));
    say(*muted, "悄悄话");
    EXPECT_TRUE(game.receivedFriendChat);
    muted->removeFromParent();

    utils::saveFriendChat(false);
    auto old = open(pal(777));
    testsupport::tap(*testsupport::findByName(*old, "clear"));
    frame();
    EXPECT_TRUE(game.receivedFriendChat);
    old->removeFromParent();

    restart();
    EXPECT_EQ(utils::friendMsgList[1], json::array({{kOwnUid, kStart, "充值没到账"}}));
    ASSERT_EQ(utils::friendMsgList[kPal].size(), 1u);
    EXPECT_EQ(utils::friendMsgList[kPal][0][2], "悄悄话");
    EXPECT_EQ(utils::friendMsgList[777], json::array()) << "a cleared conversation does not come back";
}

TEST_F(FriendChat, BadLinesAndRepliesLeaveTheConversationWhole) {
    // A friend line with an empty text, and a history of 255 lines one of which is empty.
    auto chat = open(pal(kPal));
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift::friendMessageBody(kPal, kStart, ""));
    EXPECT_EQ(texts(*chat), std::vector<std::string>{"空消息"});
    std::vector<gift::ChatLine> many;
    for (int i = 0; i < 255; ++i) many.push_back({static_cast<std::int32_t>(kStart + 1 + i), i == 7 ? "" : "行"});
    deliverAndSettle(NET_CONFIG::MSG_RSP_HISTORY_MESSAGE, gift::historyBody(kPal, many));
    ASSERT_EQ(chat->shown().size(), 256u);
    EXPECT_EQ(chat->shown()[8].text, "消息接收失败");
    // Two more histories: the conversation keeps its newest 500 lines.
    deliverAndSettle(NET_CONFIG::MSG_RSP_HISTORY_MESSAGE, gift::historyBody(kPal, many));
    EXPECT_EQ(utils::friendMsgList[kPal].size(), 500u);
    chat->removeFromParent();

    // Customer-service replies that are not JSON, "-1", or hold entries that are no lines.
    const json cached = json::array({{1, kStart - 9, "您好"}});
    const struct {
        const char* what;
        std::string body;
        std::vector<std::string> shown;
    } replies[] = {
        {"not JSON", "<html>oops", {"您好"}},
        {"unchanged", "-1", {"您好"}},
        {"entries that are no lines", R"({"msg": [5, "x", [], {"a": 1}, [1, "t", 42]], "ts": 9})", {"您好", "42"}},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.what);
        utils::setKeFuMsg(cached, 5.0);
        utils::friendMsgList.erase(1);
        auto asked = std::make_shared<std::atomic<int>>(0);
        site->addIndexService(services, "GET", "Usersperk", "myrecord",
                              [asked, body = r.body](const test_support::RecordedRequest&) {
                                  ++*asked;
                                  return test_support::TestHttpReply{200, {}, "text/plain", body};
                              });
        auto cs = open(utils::keFuRecord());
        ASSERT_TRUE(pumpUntil([&] { return *asked > 0; }));
        pumpFor(0.5);
        cs->update();
        EXPECT_EQ(texts(*cs), r.shown);
        cs->removeFromParent();
    }

    // A corrupt chat file: put aside, and the next save writes a good one.
    const std::string file = device::writablePath() + "friendchat" + std::to_string(kOwnUid) + ".txt";
    { std::ofstream(file) << "{not json"; }
    restart();
    EXPECT_TRUE(engine::FileUtils::shared().exists(file + ".bad"));
    auto fresh = open(pal(kPal));
    say(*fresh, "重新开始");
    restart();
    EXPECT_EQ(utils::friendMsgList[kPal].back()[2], "重新开始");
}

}  // namespace
}  // namespace user_test
