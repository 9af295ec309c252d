// The chat's list follows the store line by line: after each kind of change it draws what a
// list made again from the store draws, and a new line leaves the rows already shown alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Constants.h"
#include "Http_url_config.h"
#include "FriendChatWorld.h"
#include "game.h"
#include "net/Net.h"
#include "sim/Ledger.h"
#include "sim/operator/OperatorHttp.h"
#include "support/FrameDraws.h"
#include "user/FriendChatLayer.h"
#include "utils/CachedLists.h"

namespace user_test {
namespace {

using json = nlohmann::json;
namespace op = test_support::operator_http;

constexpr std::int64_t kPal = 12345678;
constexpr std::int64_t kStranger = 23456789;
constexpr std::int64_t kOwn = 10000001;  // the world's own player

json pal(std::int64_t uid) {
    return {{"uid", uid}, {"nickname", "友" + std::to_string(uid)}, {"avatar", "0"}, {"gender", 1}, {"online", 1}};
}

json line(std::int64_t sender, std::int64_t at, const std::string& text) { return json::array({sender, at, text}); }

json lines(std::int64_t from, std::int64_t count, std::int64_t sender = kPal) {
    json out = json::array();
    for (std::int64_t i = from; i < from + count; ++i)
        out.push_back(line(i % 2 ? sender : kOwn, kStart - 1000 + i,
                           i % 3 ? "第" + std::to_string(i) + "句" : "一句长一点的话，长到要折成两行才放得下这么多字"));
    return out;
}

class ChatInPlace : public FriendChatWorld {
protected:
    ChatInPlace() : FriendChatWorld(json::array({pal(kPal), pal(kStranger)})) {}

    std::shared_ptr<FriendChatLayer> open(std::int64_t uid) {
        return FriendChatWorld::open(uid == 1 ? utils::keFuRecord() : pal(uid));
    }
    // The rows top to bottom.
    static std::vector<engine::NodePtr> rows(FriendChatLayer& chat) {
        auto found = testsupport::findAllByName(chat.messageList()->innerContainer(), "chatItem");
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->position().y > b->position().y; });
        return found;
    }
    struct Drawn {
        std::vector<std::string> draws, texts;
        engine::Vec2 scroll;
        engine::Size inner;
    };
    Drawn drawn(FriendChatLayer& chat) {
        frame();
        Drawn d{testsupport::sortedDraws(renderer), {}, chat.messageList()->innerContainerPosition(),
                chat.messageList()->innerContainerSize()};
        for (const auto& item : chat.shown()) d.texts.push_back(item.text);
        return d;
    }

};

TEST_F(ChatInPlace, EachChangeDrawsWhatTheListMadeAgainDraws) {
    struct Case {
        const char* name;
        std::int64_t uid;
        json stored;
        std::string greeting;
        std::function<void(FriendChatLayer&)> change;
    };
    auto arrive = [](std::int64_t uid, std::int64_t at, const std::string& text) {
        Net.addRecFriendMsg(uid, 1, line(uid, at, text));
    };
    const std::vector<Case> cases = {
        {"a line into an empty chat", kPal, json::array(), "",
         [&](FriendChatLayer&) { arrive(kPal, kStart, "你好"); }},
        {"own lines sent", kPal, lines(0, 2), "",
         [this](FriendChatLayer& chat) {
             say(chat, "第一句");
             pumpFor(2.5);
             say(chat, "第二句比较长，要折成两行才能放下这么多的字");
         }},
        {"lines that start the scroll to the newest", kPal, lines(0, 4), "",
         [&, this](FriendChatLayer&) {
             for (int i = 0; i < 3; ++i) {
                 arrive(kPal, kStart + i, "新的一句" + std::to_string(i));
                 frame();
             }
         }},
        {"a reader scrolled up to the oldest line", kPal, lines(0, 30), "",
         [&](FriendChatLayer& chat) {
             chat.messageList()->jumpToTop();
             arrive(kPal, kStart, "在吗");
         }},
        {"a full store drops its oldest lines", kPal, lines(0, Constants::MAX_FRIENDCHAT_NUMBER), "",
         [&, this](FriendChatLayer&) {
             arrive(kPal, kStart, "满了一句");
             frame();
             arrive(kPal, kStart + 1, "满了两句");
             // The store drops its oldest line after the event; the next event shows that.
             Net.dispatchEvent(NetConnection::FRIENDMSGEVENT, kStranger);
         }},
        {"a line after clearing", kPal, lines(0, 8), "",
         [&](FriendChatLayer& chat) {
             chat.clear();
             arrive(kPal, kStart, "清空以后");
         }},
        {"a stored entry that is no line", kPal, json::array({line(kPal, kStart - 9, "前"), 42, line(kPal, kStart - 8, "后")}),
         "", [&](FriendChatLayer&) { arrive(kPal, kStart, "再来"); }},
        {"older history merged in by time", kPal, lines(10, 6), "",
         [](FriendChatLayer&) {
             json& store = utils::friendMsgList[kPal];
             store.insert(store.begin() + 2, line(kPal, kStart - 995, "补上的历史"));
             Net.dispatchEvent(NetConnection::FRIENDMSGEVENT, kPal);
         }},
        {"another friend's line", kPal, lines(0, 7), "",
         [&](FriendChatLayer&) { arrive(kStranger, kStart, "别人的话"); }},
        {"customer service with its greeting, lines and time passing", 1, lines(0, 3, 1), "您好，请问有什么可以帮您？",
         [&, this](FriendChatLayer&) {
             arrive(1, kStart, "客服回复一");
             pumpFor(3);
             arrive(1, kStart + 3, "客服回复二");
         }},
        {"customer service cleared, then a line", 1, lines(0, 3, 1), "您好，请问有什么可以帮您？",
         [&](FriendChatLayer& chat) {
             chat.clear();
             arrive(1, kStart, "客服回复");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        utils::friendMsgList.clear();
        utils::friendMsgList[c.uid] = c.stored;
        if (c.uid == 1) utils::setKeFuMsg(c.stored, 0);
        game.configBase["cs_default"] = c.greeting;
        auto chat = open(c.uid);
        c.change(*chat);
        const Drawn inPlace = drawn(*chat);
        chat->rebuild();
        const Drawn remade = drawn(*chat);
        EXPECT_EQ(inPlace.texts, remade.texts);
        EXPECT_EQ(inPlace.draws, remade.draws);
        EXPECT_EQ(inPlace.scroll, remade.scroll);
        EXPECT_EQ(inPlace.inner, remade.inner);
        chat->removeFromParent();
        pumpFor(0.1);
    }
}

TEST_F(ChatInPlace, ANewLineAddsOneRowAndKeepsTheOthers) {
    utils::friendMsgList[kPal] = lines(0, 40);
    auto chat = open(kPal);
    const auto before = rows(*chat);
    ASSERT_EQ(before.size(), 40u);

    Net.addRecFriendMsg(kPal, 1, line(kPal, kStart, "最新的一句"));
    frame();
    const auto after = rows(*chat);
    ASSERT_EQ(after.size(), 41u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the rows shown stay the same nodes";
    EXPECT_EQ(chat->shown().back().text, "最新的一句");
    EXPECT_NEAR(chat->messageList()->innerContainerPosition().y, chat->messageList()->maxContainerPosition().y, 0.5)
        << "scrolled to the newest line";
}

TEST_F(ChatInPlace, TheNewestLineIsInViewOnceFewLongLinesFillTheList) {
    const std::string longText = "这是一句很长的话，要折成两行才放得下，看看最新的一句是不是在眼前";
    json full = json::array();
    for (int i = 0; i < 4; ++i) full.push_back(line(i % 2 ? kPal : kOwn, kStart - 100 + i, longText));
    struct Case {
        const char* name;
        int stored;  // of the long lines above
        std::function<void(FriendChatLayer&)> change;
    } cases[] = {
        {"opened", 4, [](FriendChatLayer&) {}},
        {"a line sent", 3, [this](FriendChatLayer& chat) { say(chat, "我发的最新一句"); }},
        {"a line arrives", 4, [](FriendChatLayer&) { Net.addRecFriendMsg(kPal, 1, line(kPal, kStart, "刚到的一句")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        utils::friendMsgList.clear();
        utils::friendMsgList[kPal] = json(full.begin(), full.begin() + c.stored);
        auto chat = open(kPal);
        c.change(*chat);
        frame();
        auto& list = *chat->messageList();
        ASSERT_GT(list.innerContainerSize().height, list.contentSize().height) << "the rows overflow the list";
        ASSERT_LE(chat->shown().size(), 5u);
        const auto shownRows = rows(*chat);
        const engine::Node& newest = *shownRows.back();
        const float bottom = newest.positionY() + list.innerContainerPosition().y;
        EXPECT_GE(bottom, -0.5f) << "the newest row is not cut off below";
        EXPECT_LE(bottom + newest.contentSize().height, list.contentSize().height + 0.5f);
        chat->removeFromParent();
        pumpFor(2.5);
    }
}

}  // namespace
}  // namespace user_test
