// The round controller's seat side at a built table: ready notices and the start countdown,
// a newcomer mid-hand, leaving and being kicked, gold, chat bubbles and faces, paid
// expressions, gifts and the local task count; and notices that name nobody.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "GlobalFunction.h"
#include "Tag.h"
#include "dialog/DialogBack.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/ChatScript.h"
#include "sim/scripts/TableScript.h"
#include "support/SceneQuery.h"
#include "table/TableControl.h"
#include "table/TableFixture.h"
#include "utils/Sound.h"
#include "utils/TableFunctions.h"
#include "framework_extend/StringHelpers.h"
#include <algorithm>

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;
namespace TC = TableControl;
namespace PS = Constants::PLAYER_GAME_STATE;
namespace tsc = test_support::table_script;
namespace csc = test_support::chat_script;

class SeatEventsTest : public TableBuildFixture {
protected:
    SeatEventsTest() {
        game.player["vm"] = 100'000;  // within the first room's limits
        Net.initMsgFun();
        utils::clearSoundRequests();
    }
    // The own seat 0 (location 5); 甲 (a man) at seat 1, 乙 at seat 2, 丙 at seat 3.
    LayerTable& table() {
        json users = json::array({user(kOwnUid, 0)});
        const char* names[] = {"甲", "乙", "丙"};
        for (int seat = 1; seat <= 3; ++seat) {
            json u = user(100 + seat, seat);
            u["nickname"] = names[seat - 1];
            u["gender"] = seat == 1 ? 1 : 2;
            u["gift"] = json::array({0, 0, 0, 0, 0});
            users.push_back(u);
        }
        LayerTable& t = sit(users, 0);
        game.tableInfo["tableId"] = 1;
        return t;
    }
    std::vector<std::string> toasts() const { return ts::labelTexts(*game.toastLayer); }
    static std::string starToast() {
        auto toast = game.toastLayer->getChildByTag(TAG::STAR_TOAST);
        if (!toast) return "";
        auto texts = ts::labelTexts(*toast);
        return texts.empty() ? "" : texts[0];
    }
    static int sounds(const std::string& file) {
        int n = 0;
        for (const auto& r : utils::soundRequests()) n += r.file == file;
        return n;
    }
    static void notice(int id, const Bytes& body) { Net.MsgHandle(id, QXByteArray(Bytes(body))); }
    static std::vector<std::shared_ptr<engine::Node>> named(LayerTable& t, const std::string& name) {
        return ts::findAllByName(t, name);
    }
};

TEST_F(SeatEventsTest, TwoReadySeatsCountDownOnceAndALeaverBelowTwoStopsIt) {
    LayerTable& t = table();
    TC::onReady(t, {{"pos", 1}});
    EXPECT_EQ(game.gameStartTimeout, 0u) << "one ready seat starts nothing";
    ASSERT_TRUE(ts::findByTagPath(*t.playerNode, {1, TAG::READY_STATUS}));
    TC::onReady(t, {{"pos", 2}});
    EXPECT_EQ(starToast(), "游戏即将开始： 3");
    clock.advance(1.0);
    frame();
    EXPECT_EQ(starToast(), "游戏即将开始： 2");
    TC::onReady(t, {{"pos", 3}});
    EXPECT_EQ(starToast(), "游戏即将开始： 2") << "a third ready seat does not restart it";
    clock.advance(1.0);
    frame();
    EXPECT_EQ(starToast(), "游戏即将开始： 1");
    clock.advance(3.0);
    frame();
    EXPECT_NE(game.gameStartTimeout, 0u) << "it ticks on silently until stopped";
    TC::onReady(t, {{"pos", 1}});
    EXPECT_EQ(starToast(), "") << "the last count has faded and no second countdown starts while one exists";

    TC::onLeave(t, {{"pos", 3}});
    EXPECT_NE(game.gameStartTimeout, 0u) << "two are still ready";
    TC::onLeave(t, {{"pos", 2}});
    EXPECT_EQ(game.gameStartTimeout, 0u);
    EXPECT_FALSE(game.toastLayer->getChildByTag(TAG::STAR_TOAST));
    EXPECT_EQ(t.seat(2), nullptr);
    EXPECT_FALSE(t.playerNode->getChildByTag(2));
    EXPECT_FALSE(t.playerNode->getChildByTag(102));
}

TEST_F(SeatEventsTest, ANewcomerMidHandSitsWatchingWithItsSeatView) {
    LayerTable& t = table();
    TC::onGameStart(t, {{"bankerPos", 0}, {"actorPos", 1}, {"player_chair", {0, 1, 2}}, {"tableId", 1}});
    notice(NET_CONFIG::MSG_NOTIFY_SITEDOWN_CHAIR,
           tsc::body(tsc::SiteDown{.uid = 555, .gender = 1, .vm = 7777, .pos = 4, .gameState = PS::PLAYING,
                                   .nickname = "新\n人"}));
    const json* record = t.seat(4);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["uid"], 555);
    EXPECT_EQ((*record)["gameState"], PS::WATCHING);
    EXPECT_EQ((*record)["gamingVm"], 0);
    EXPECT_EQ((*record)["nickname"], "新人");
    EXPECT_TRUE(t.playerNode->getChildByTag(4));
    EXPECT_TRUE(ts::findLabel(*t.playerNode, "7777"));
}

TEST_F(SeatEventsTest, BeingSentAwayLeadsToTheLobbyAndTheNoticeComesLater) {
    const struct {
        const char* name;
        std::function<void(LayerTable&)> send;
        std::string notice;  // empty: the table stays
    } cases[] = {
        {"own leave without the flag", [](LayerTable& t) { TC::onLeave(t, {{"pos", 0}}); }, ""},
        {"own leave by the system", [](LayerTable& t) { TC::onLeave(t, {{"pos", 0}}, true); },
         "您长时间未操作，已离开牌桌"},
        {"own kick", [](LayerTable& t) { TC::onKick(t, {{"pos", 0}, {"kickname", "甲"}, {"bekickname", "player"}}); },
         "您被甲踢出了牌桌"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerTable& t = table();
        c.send(t);
        frame();
        if (c.notice.empty()) {
            EXPECT_EQ(runningTable(), &t);
            EXPECT_TRUE(t.seat(5));
            continue;
        }
        ASSERT_EQ(director.runningScene()->name(), "SceneHall");
        clock.advance(0.5);
        frame();
        EXPECT_TRUE(ts::findAll<DialogBack>(*game.tipLayer).empty()) << "not yet";
        clock.advance(0.2);
        frame();
        auto dialogs = ts::findAll<DialogBack>(*game.tipLayer);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]->textLabel()->string(), c.notice);
        EXPECT_EQ(dialogs[0]->blueButton()->titleText(), "确 定");
    }
}

TEST_F(SeatEventsTest, AnotherPlayerKickedLeavesItsSeatAndTheToastNamesBoth) {
    LayerTable& t = table();
    TC::onKick(t, {{"pos", 2}, {"kickname", "甲"}, {"bekickname", "乙"}});
    EXPECT_EQ(t.seat(2), nullptr);
    EXPECT_FALSE(t.playerNode->getChildByTag(2));
    EXPECT_EQ(toasts(), std::vector<std::string>{"乙被甲踢出了牌桌"});
    EXPECT_EQ(runningTable(), &t);
}

TEST_F(SeatEventsTest, AGoldNoticeSetsOrAddsAndRedrawsTheSeat) {
    LayerTable& t = table();
    TC::onUpdatePlayer(t, {{"uid", 102}, {"vm", 4321}, {"vipType", 0}});
    EXPECT_EQ((*t.seat(2))["vm"], 4321);
    TC::onUpdatePlayer(t, {{"uid", 102}, {"addvm", 79}});
    EXPECT_EQ((*t.seat(2))["vm"], 4400);
    EXPECT_TRUE(ts::findLabel(*t.playerNode->getChildByTag(2), "4400"));
    TC::onUpdatePlayer(t, {{"uid", 999}, {"vm", 1}});  // nobody: nothing
    TC::onUpdatePlayer(t, json());                    // no record: a log line
    EXPECT_EQ((*t.seat(2))["vm"], 4400);
    // Both figures are the server's: their sum stops at the end of the range.
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
    TC::onUpdatePlayer(t, {{"uid", 102}, {"vm", kTop - 1}});
    TC::onUpdatePlayer(t, {{"uid", 102}, {"addvm", 79}});
    EXPECT_EQ((*t.seat(2))["vm"], kTop);
}

TEST_F(SeatEventsTest, ChatShowsAtTheSendersSeatOnceWithItsVoiceAndRecord) {
    LayerTable& t = table();
    game.chatRecord = json::array();
    const std::string long25 = "一二三四五六七八九十一二三四五六七八九十一二三四五";
    notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 2, .text = "0&0*" + long25}));
    auto bubbles = named(t, "chatBubble");
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(ts::labelTexts(*bubbles[0]), std::vector<std::string>{"一二三四五六七八九十一二三四五六七八九.."});
    EXPECT_EQ(bubbles[0]->anchorPoint().x, 1) << "a right-side seat grows to the left";

    notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 1, .text = "1&4*"}));
    EXPECT_EQ(sounds("audio/chat/m4.mp3"), 1);
    notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 2, .text = "1&4*"}));
    EXPECT_EQ(sounds("audio/chat/g4.mp3"), 1);
    notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 3, .text = "2&7*"}));
    EXPECT_EQ(named(t, "chatFace").size(), 1u);
    EXPECT_EQ(sounds("audio/chat/game_face_7.mp3"), 1);
    // Seat 2's phrase replaced its first bubble instead of stacking on it.
    EXPECT_EQ(named(t, "chatBubble").size(), 2u);
    ASSERT_EQ(game.chatRecord.size(), 3u) << "text and phrases are recorded, faces are not";
    EXPECT_EQ(game.chatRecord[1]["content"], "怎么不跟了？害怕了？");
    EXPECT_EQ(game.chatRecord[1]["player"]["nickname"], "甲");

    // The own message shows when sent, and its echo from the server draws nothing.
    TC::onSendChat(t, {{"pos", 0}, {"type", 0}, {"index", 0}, {"content", "hi"}, {"isMeShow", true}});
    notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 0, .text = "0&0*hi"}));
    EXPECT_EQ(named(t, "chatBubble").size(), 3u);
    EXPECT_EQ(game.chatRecord.size(), 4u);

    clock.advance(4.4);
    frame();
    EXPECT_EQ(named(t, "chatBubble").size(), 3u);
    clock.advance(0.2);
    frame();
    EXPECT_TRUE(named(t, "chatBubble").empty()) << "gone after 4.5 s";
    EXPECT_TRUE(named(t, "chatFace").empty()) << "a face lasts 2.9 s";
}

TEST_F(SeatEventsTest, APaidExpressionPlaysBetweenSeatsUnlessItIsTheOwnOrItsSenderIsElsewhere) {
    LayerTable& t = table();
    auto played = [&] { return sounds(utils::expressionSoundFile(3)); };
    TC::onSendExpression(t, {{"pos", 101}, {"targetPos", 102}, {"index", 3}, {"count", 0}});
    EXPECT_EQ(played(), 1);
    TC::onSendExpression(t, {{"pos", kOwnUid}, {"targetPos", 102}, {"index", 3}, {"count", 0}});
    EXPECT_EQ(played(), 1) << "the own one was played when sent";
    // The chat form: the sender uid must sit at the seat the notice came from.
    notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 3, .text = "101#3*102"}));
    EXPECT_EQ(played(), 1);
    notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 1, .text = "101#3*102"}));
    EXPECT_EQ(played(), 2);
}

TEST_F(SeatEventsTest, AGiftToastsTheTargetMovesGoldAndCountsEveryGift) {
    LayerTable& t = table();
    TC::notifySendGift(t, {{"uid", 102}, {"targetUid", kOwnUid}, {"giftId", 2}, {"giftCount", 1},
                           {"nickname", "乙"}, {"vm", 3000}, {"charm", 5}});
    EXPECT_EQ(toasts(), std::vector<std::string>{"【乙】向你扔了个鸡蛋!"});
    EXPECT_EQ((*t.seat(2))["vm"], 3000);
    TC::notifySendGift(t, {{"uid", 101}, {"targetUid", 103}, {"giftId", 1}, {"giftCount", 3},
                           {"nickname", "甲"}, {"vm", 2000}, {"charm", 9}});
    EXPECT_EQ((*t.seat(3))["gift"][0], 3) << "a gift of three counts three";
    EXPECT_EQ((*t.seat(3))["charm"], 9);
    EXPECT_EQ((*t.seat(1))["vm"], 2000);
    TC::notifySendGift(t, {{"uid", 101}, {"targetUid", kOwnUid}, {"giftId", 4}, {"nickname", "甲"}});
    EXPECT_EQ(toasts().back(), "【甲】送了房子给你!");
}

TEST_F(SeatEventsTest, ATaskOfThreeIsDoneOnTheThirdEventWithOneToast) {
    LayerTable& t = table();
    game.taskList = json::array({{{"taskid", 9}, {"type", 1}, {"att", 7}, {"times", 3}, {"count", 0},
                                  {"state", 0}, {"descr", "玩三局"}}});
    game.taskAttList = utils::getTableListType(game.taskList, "att");
    for (int i = 0; i < 5; ++i) TC::onTaskEvent_(t, {{"taskType", 7}});
    EXPECT_EQ(game.taskList[0]["count"], 3);
    EXPECT_EQ(game.taskList[0]["state"], 1);
    EXPECT_EQ(game.taskNum, 1);
    int done = 0;
    for (const auto& text : toasts()) done += text == "完成任务玩三局";
    EXPECT_EQ(done, 1);
}

TEST_F(SeatEventsTest, NoticesThatNameNobodyChangeNothing) {
    LayerTable& t = table();
    const json before = t.players;
    const json own = game.player;
    const auto nodes = t.playerNode->childCount();
    const struct {
        const char* name;
        std::function<void()> send;
    } cases[] = {
        {"ready at seat 5", [&] { TC::onReady(t, {{"pos", 5}}); }},
        {"ready at seat 255", [&] { TC::onReady(t, {{"pos", 255}}); }},
        {"ready at an empty seat", [&] { TC::onReady(t, {{"pos", 4}}); }},
        {"leave of an empty seat", [&] { TC::onLeave(t, {{"pos", 4}}); }},
        {"kick at seat 255", [&] { TC::onKick(t, {{"pos", 255}, {"kickname", "x"}}); }},
        {"gold of an unknown uid", [&] { TC::onUpdatePlayer(t, {{"uid", 4242}, {"vm", 1}}); }},
        {"expression of unknown uids", [&] { TC::onSendExpression(t, {{"pos", 1}, {"targetPos", 2}, {"index", 1}}); }},
        {"expression 9", [&] { TC::onSendExpression(t, {{"pos", 101}, {"targetPos", 102}, {"index", 9}}); }},
        {"gift between strangers", [&] { TC::notifySendGift(t, {{"uid", 1}, {"targetUid", 2}, {"giftId", 1}}); }},
        {"phrase 0", [&] { notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 1, .text = "1&0*"})); }},
        {"phrase 11", [&] { notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 1, .text = "1&11*"})); }},
        {"face 17", [&] { notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 1, .text = "2&17*"})); }},
        {"chat of type 9", [&] { notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 1, .text = "9&1*"})); }},
        {"chat from an empty seat", [&] { notice(NET_CONFIG::MSG_NOTIFY_CHAT, csc::body(csc::Chat{.seat = 4, .text = "0&0*x"})); }},
        {"status 7", [&] { notice(NET_CONFIG::MSG_NOTIFY_STATUS_CHANGE, tsc::statusChangeBody(1, 7)); }},
        {"task of no list", [&] { game.taskAttList = nullptr; TC::onTaskEvent_(t, {{"taskType", 7}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        EXPECT_EQ(t.players, before);
        EXPECT_EQ(game.player, own);
        EXPECT_EQ(t.playerNode->childCount(), nodes);
        EXPECT_TRUE(named(t, "chatBubble").empty());
        EXPECT_TRUE(named(t, "chatFace").empty());
        EXPECT_EQ(game.chatRecord.size(), 0u);
    }
}

}  // namespace

namespace {

// Chat against the dealing table: the own message comes back from the server and is not
// drawn again; a bot says a phrase now and then.
class DealingChatTest : public DealingTableFixture {};

TEST_F(DealingChatTest, TheOwnEchoIsNotRedrawnAndABotsPhraseShowsAtItsSeat) {
    config.botChatEvery = 5;
    config.startDelay = 60;
    open();
    LayerTable& t = *runningTable();
    const std::size_t echoes = dealer->sent().size();
    TC::onSendChat(t, {{"pos", 0}, {"type", 0}, {"index", 0}, {"content", "hi"}, {"isMeShow", true}});
    Net.sendNotifyChat("0&0*hi");
    ASSERT_TRUE(pumpUntil([&] {
        const auto& sent = dealer->sent();
        return std::count(sent.begin() + static_cast<std::ptrdiff_t>(echoes), sent.end(),
                          NET_CONFIG::MSG_NOTIFY_CHAT) > 0;
    }));
    pumpFor(0.2);
    EXPECT_EQ(ts::findAllByName(t, "chatBubble").size(), 1u) << "the echo draws nothing";

    utils::clearSoundRequests();
    pumpFor(5.5);
    auto bubbles = ts::findAllByName(t, "chatBubble");
    ASSERT_EQ(bubbles.size(), 1u) << "the own bubble is gone, the bot's stands";
    const auto texts = ts::labelTexts(*bubbles[0]);
    ASSERT_EQ(texts.size(), 1u);
    const auto& words = Constants::CHAT_WORDS;
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const auto& w) {
        return stringex::getShortName(std::string(w.content), 40, 38) == texts[0];
    })) << texts[0];
    bool voiced = false;
    for (const auto& r : utils::soundRequests()) voiced = voiced || r.file.rfind("audio/chat/g", 0) == 0 || r.file.rfind("audio/chat/m", 0) == 0;
    EXPECT_TRUE(voiced);
}

}  // namespace
