// The table over the wire: built from the entry reply, left through the back key and the
// leave question, moved by a followed friend's table, and rebuilt without what the previous
// table still had pending.

#include <gtest/gtest.h>

#include "Tag.h"
#include "dialog/DialogControlBack.h"
#include "dialog/LayerBackStay.h"
#include "net/NET_CONFIG.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace PS = Constants::PLAYER_GAME_STATE;
using testsupport::pressBack;
using testsupport::tap;

constexpr std::uint16_t kEnter = NET_CONFIG::MSG_REQ_ENTER_ROOM;
constexpr std::uint16_t kLeaveChair = NET_CONFIG::MSG_REQ_LEAVE_CHAIR;

// Writes a number as it goes over the wire, lowest byte first and sizeof(T) bytes long, so callers
// name T to fix the width. le<std::int32_t>(5005) gives 8D 13 00 00. Widening to 64 bits before
// the shift keeps negative values well defined, as their sign is extended.
template <typename T>
Bytes le(T value) {
    Bytes out;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class TableWireTest : public TableWireFixture {
protected:
    // The plain starting point for the leave tests: the own player at seat 1, one ready bot at
    // seat 2 and no running hand.
    static room::BotTable idleTable() {
        room::BotTable t;
        t.ownSeat = 1;
        t.bots = {{.pos = 2, .gameState = PS::READY}};
        return t;
    }
    // Finds an open leave question of either kind, as both carry the same tag on the popup
    // overlay. Null means that none is open.
    engine::NodePtr question() const { return game.tipLayer ? game.tipLayer->getChildByTag(TAG::POP_VIEW) : nullptr; }
    // Searches from the newest request backwards. An empty result can mean an empty body or no
    // such request at all, so callers first make sure by count that one was sent.
    Bytes lastBody(std::uint16_t id) const {
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->id == id) return it->body;
        return {};
    }
};

TEST_F(TableWireTest, TheSnapshotBecomesSeatsStateAndBoard) {
    // Own seat 3 in a running hand, bots at 4, 0 and 1.
    room::BotTable t;
    t.ownSeat = 3;
    t.ownState = PS::PLAYING;
    t.ownStake = 300;
    t.bots = {{.pos = 4, .gameState = PS::PLAYING, .gamingVm = 100},
              {.pos = 0, .gameState = PS::GIVE_UP},
              {.pos = 1, .gameState = PS::ALLIN, .gamingVm = 5000}};
    // The expectations below trace back to these numbers: round 2 appears as curRound 3, totalVm
    // 200 selects the bet step, and tableVm 3800 is the pot that limits the all-in stake shown.
    t.hand = room::RunningHand{.round = 2, .totalVm = 200, .bankerPos = 4, .actorPos = 0, .tableVm = 3800};
    t.tableId = 77;
    sitAt(t);
    LayerTable& table = this->table();

    // With the own seat at 3, the bots at 4, 0 and 1 come to locations 1, 2 and 3. Location 4
    // would be server seat 2, which is empty.
    EXPECT_EQ(table.seatedLocations(), (std::vector<int>{1, 2, 3, 5}));
    // The uids follow the server seat as 20000 + pos, so they prove which bot ended up at which
    // location.
    const std::vector<std::pair<int, std::int64_t>> uids = {{1, 20004}, {2, 20000}, {3, 20001}};
    for (const auto& [location, uid] : uids) {
        const json* record = table.seat(location);
        ASSERT_TRUE(record) << location;
        EXPECT_EQ((*record)["uid"], uid) << location;
        EXPECT_EQ((*record)["location"], location);
        EXPECT_EQ((*record)["isBlind"], true);
    }
    EXPECT_EQ((*table.seat(1))["gamingVm"], 100);
    EXPECT_EQ((*table.seat(3))["gamingVm"], 3800) << "the all-in display lowers a stake above the pot to the pot";
    EXPECT_FALSE(table.players.contains("5")) << "the own seat lives in game.player only";
    // The addresses are compared, not the contents: seat(5) must hand out game.player itself, so
    // that a write through either one is seen through the other.
    ASSERT_EQ(table.seat(5), &game.player);
    EXPECT_EQ(game.player["pos"], 3);
    EXPECT_EQ(game.player["gameState"], PS::PLAYING);
    EXPECT_EQ(game.player["gamingVm"], 300);
    EXPECT_EQ(game.player["location"], 5);
    EXPECT_EQ(game.player["isBlind"], true);
    EXPECT_EQ(table.selfPos, 3);
    (*table.seat(5))["vm"] = 4321;
    EXPECT_EQ(game.player["vm"], 4321) << "one record";

    EXPECT_EQ(table.curVmIndex, 3) << "200 is the third step of the room";
    EXPECT_EQ(table.curRound, 3);
    EXPECT_EQ(table.minRound, 2);
    EXPECT_EQ(table.maxRound, 20);
    EXPECT_EQ(table.topCellVm, 500);
    // The hand names a banker at seat 4 and an actor at seat 0, yet both locations are still unset
    // right after the build.
    EXPECT_EQ(table.bankerLocation, LayerTable::INVALID);
    EXPECT_EQ(table.actorLocation, LayerTable::INVALID);
    EXPECT_FALSE(table.cellVm) << "the room has no guo_di";
    EXPECT_EQ(game.tableInfo["tableId"], 77);
    EXPECT_EQ(table.tableInfo()["tableVm"], 3800);

    for (const char* text : {"底 分：50", "顶 注：500", "可比轮数：2/2", "最大轮数：3/20", "初级场"})
        EXPECT_TRUE(testsupport::showsText(table, text)) << text;
    ASSERT_TRUE(table.waitingNextLabel);
    EXPECT_EQ(table.waitingNextLabel->string(), "请等待下一局开始");
    EXPECT_FALSE(table.waitingNextLabel->isVisible());
}

// Each press takes away one thing, in the order alert layer, popup overlay, game.onPopup, and only
// a press that finds none of them opens the question. All three are put up at once to prove that
// order.
TEST_F(TableWireTest, BackClosesAlertsThenPopupsThenTheMarkedPopupThenAsks) {
    sitAt(idleTable());
    LayerTable& t = table();
    auto alert = engine::Node::create();
    auto tip = engine::Node::create();
    auto popup = engine::Node::create();
    game.alertLayer->addChild(alert);
    game.tipLayer->addChild(tip);
    t.addChild(popup, 50);
    // This popup hangs on the table itself and not on the overlay, so the back key can find it
    // only through this mark.
    game.onPopup = popup;
    bool readied = false;
    // Stands in for the pending automatic ready. It would fire after 2 s, so the 2.5 s pumped
    // further down are enough to show that it was cancelled.
    t.readysch = NodeEx::setTimeout(t, [&] { readied = true; }, 2.0);
    game.payOther = true;

    pressBack();
    EXPECT_FALSE(alert->parent());
    EXPECT_TRUE(tip->parent());
    EXPECT_FALSE(isSet(game.payOther));
    pressBack();
    EXPECT_FALSE(tip->parent());
    EXPECT_TRUE(popup->parent());
    pressBack();
    EXPECT_FALSE(popup->parent());
    EXPECT_FALSE(game.onPopup);
    EXPECT_FALSE(question());
    // Closing things leaves operateTime at 1; it turns to -2 only once the question opens.
    EXPECT_EQ(t.operateTime, 1);

    pressBack();
    auto dialog = std::dynamic_pointer_cast<DialogControlBack>(question());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->localZOrder(), LayerTable::kLeaveDepth);
    EXPECT_EQ(dialog->textLabel()->string(), "确定要退出桌子，返回大厅？");
    EXPECT_TRUE(dialog->cancelButton());
    EXPECT_EQ(t.operateTime, -2);
    pumpFor(2.5);
    EXPECT_FALSE(readied) << "the back key cancels the automatic ready";

    pressBack();
    EXPECT_FALSE(question()) << "a second press closes the question";
}

TEST_F(TableWireTest, TheMenuLeaveEntryAsksAtOnce) {
    sitAt(idleTable());
    auto alert = engine::Node::create();
    game.alertLayer->addChild(alert);
    table().onBackClick(true);
    EXPECT_TRUE(alert->parent()) << "forced: nothing is closed first";
    EXPECT_TRUE(std::dynamic_pointer_cast<DialogControlBack>(question()));
}

TEST_F(TableWireTest, OkSendsTheLeaveChairRequestAndGoesToTheLobby) {
    room::BotTable t = idleTable();
    // The own player is in a running hand here, and still gets the plain question and can leave.
    t.ownState = PS::PLAYING;
    t.hand = room::RunningHand{.round = 1, .totalVm = 100, .bankerPos = 2, .actorPos = 1, .tableVm = 200};
    sitAt(t);
    pressBack();
    auto dialog = std::dynamic_pointer_cast<DialogControlBack>(question());
    ASSERT_TRUE(dialog);
    const std::size_t before = server.count(kLeaveChair);
    tap(*dialog->okButton());
    // Both parts are awaited, as the request reaches the server and the scene changes over several
    // frames.
    ASSERT_TRUE(pumpUntil([&] { return server.count(kLeaveChair) > before && sceneName() == SceneHall::kName; }));
    EXPECT_EQ(server.count(kLeaveChair), before + 1);
    // An empty body proves something only together with the count above, since lastBody also
    // returns an empty one when no request was found.
    EXPECT_TRUE(lastBody(kLeaveChair).empty());
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL);
    EXPECT_FALSE(game.tableLevel) << "leaving the scene forgets the level";

    // The listeners went with the table: a followed friend moves the player once, by the lobby.
    const std::size_t entries = server.count(kEnter);
    Net.dispatchEvent(NetConnection::ENTRYEVENT, {{"uid", 20002}, {"roomId", 3}, {"tableId", 5}, {"type", 1}});
    // Gives a second request time to arrive. A listener left over from the table would answer the
    // same event too and make it two.
    settle();
    EXPECT_EQ(server.count(kEnter), entries + 1);
}

// The stay dialog needs a known time below 600 s and chests still to be taken; otherwise the plain
// question opens. The text counts a started minute as a whole one, so 599 s (9 min 59 s) reads 10
// minutes, and 0 switches to the text for a reward that is ready.
TEST_F(TableWireTest, TheStayDialogOpensWhileTheOnlineChestIsLessThanTenMinutesAway) {
    sitAt(idleTable());
    struct Case {
        const char* what;
        std::optional<double> onLineTime;
        bool finished;
        bool stay;
        const char* text;
    } cases[] = {
        {"599 s left", 599, false, true, "亲，还有10分钟即可领取在线奖励，您确定返回大厅吗？"},
        {"600 s left", 600, false, false, "确定要退出桌子，返回大厅？"},
        {"chest state unknown", std::nullopt, false, false, "确定要退出桌子，返回大厅？"},
        {"chests all taken", 599, true, false, "确定要退出桌子，返回大厅？"},
        {"due now", 0, false, true,
         "亲，你已经可以领取在线奖励了,点击左下角的礼盒图标领取，您确定返回大厅吗？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.onLineTime = c.onLineTime;
        game.finishTreasure = c.finished;
        pressBack();
        engine::NodePtr dialog = question();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<LayerBackStay>(dialog)), c.stay);
        EXPECT_TRUE(testsupport::showsText(*dialog, c.text));
        // Closes the dialog again, so that the next row's press opens a new one chosen by its own
        // values.
        pressBack();
        EXPECT_FALSE(question());
    }
}

TEST_F(TableWireTest, TheStayDialogsLeaveButtonLeavesAndItsStayButtonStays) {
    sitAt(idleTable());
    game.onLineTime = 300;
    pressBack();
    auto stay = std::dynamic_pointer_cast<LayerBackStay>(question());
    ASSERT_TRUE(stay);
    tap(*stay->stayButton());
    EXPECT_FALSE(question());
    // Staying does not bring the earlier value back: operateTime keeps the -2 set when the
    // question opened.
    EXPECT_EQ(table().operateTime, -2);

    pressBack();
    // Fetched anew, because the first dialog was closed by its stay button and this press opened
    // another.
    stay = std::dynamic_pointer_cast<LayerBackStay>(question());
    ASSERT_TRUE(stay);
    tap(*stay->leaveButton());
    ASSERT_TRUE(pumpUntil([&] { return server.count(kLeaveChair) == 1 && sceneName() == SceneHall::kName; }));
}

TEST_F(TableWireTest, CancellingTheQuestionKeepsThePlayerWithoutTheAutoReady) {
    sitAt(idleTable());
    pressBack();
    ASSERT_TRUE(question());
    // A tap near the corner of the screen, away from the OK button, counts as cancelling.
    tap(engine::Vec2{15, 15});
    EXPECT_FALSE(question());
    // Leaves time for a leave request or a scene change to show up before both are ruled out.
    pumpFor(0.5);
    EXPECT_EQ(sceneName(), SceneTable::kName);
    EXPECT_EQ(server.count(kLeaveChair), 0u);
    EXPECT_EQ(table().operateTime, -2);
}

// A blocked event shows the toast, keeps the level and sends nothing. An accepted one closes the
// popup, sets the new level and sends an enter request made of room, session, table, one byte of
// type, uid and a 16-bit zero, 19 bytes in all. An absent type goes out as 1 and an absent uid as
// 0.
TEST_F(TableWireTest, AFollowedFriendsTableIsAskedForUnlessTheGoldCheckBlocksIt) {
    sitAt(idleTable());
    game.sessionId = 66;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        json event;
        std::optional<Bytes> body;  // none: blocked
    };
    const std::vector<Case> cases = {
        {"an offer is open", [] { game.payOther = true; },
         {{"uid", 20002}, {"roomId", 3}, {"tableId", 5005}, {"type", 1}}, std::nullopt},
        {"too much gold for the level", [] { game.player["vm"] = 9000000; },
         {{"uid", 20002}, {"roomId", 2}, {"tableId", 5005}, {"type", 1}}, std::nullopt},
        {"an invitation", [] {}, {{"uid", 20002}, {"roomId", 3}, {"tableId", 5005}, {"type", 2}},
         cat({le<std::int32_t>(3), le<std::int32_t>(66), le<std::int32_t>(5005), {2}, le<std::int32_t>(20002),
              le<std::uint16_t>(0)})},
        {"type and uid absent", [] {}, {{"roomId", 3}, {"tableId", 9}},
         cat({le<std::int32_t>(3), le<std::int32_t>(66), le<std::int32_t>(9), {1}, le<std::int32_t>(0),
              le<std::uint16_t>(0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one running table, so the offer, the gold, the overlays and the level are
        // set back before arrange() applies what is special to the row.
        game.payOther = {};
        game.player["vm"] = 1000000;
        game.toastLayer->removeAllChildren();
        game.tipLayer->removeAllChildren();
        // Any level other than the 3 asked for will do; it makes both a change and a blocked
        // change visible.
        game.tableLevel = 1;
        auto popup = engine::Node::create();
        game.tipLayer->addChild(popup);
        c.arrange();
        const std::size_t before = server.count(kEnter);
        Net.dispatchEvent(NetConnection::ENTRYEVENT, c.event);
        if (!c.body) {
            EXPECT_TRUE(testsupport::showsText(*game.toastLayer, "金币不足"));
            EXPECT_EQ(game.tableLevel, 1);
            // Waits before counting, so that a request sent late would still be noticed.
            settle();
            EXPECT_EQ(server.count(kEnter), before) << "nothing sent";
            continue;
        }
        EXPECT_FALSE(popup->parent()) << "the popup closes";
        // Checked before the reply is awaited: the level already changes when the request is made.
        EXPECT_EQ(game.tableLevel, 3);
        ASSERT_TRUE(sent(kEnter, before));
        EXPECT_EQ(lastBody(kEnter), *c.body);
        // The entry reply rebuilds the table at the new level.
        ASSERT_TRUE(pumpUntil([] { return runningTable() && runningTable()->tableInfo()["tableLevel"] == 3; }));
    }
}

TEST_F(TableWireTest, ARebuildDropsThePreviousTablesTimersAndHeldBackNotices) {
    sitAt(idleTable());
    bool fired = false;
    // Put on the list by hand, as a postponed step of the table would be. The rebuild has to
    // cancel the timer as well as empty the list, hence the wait past its 2 s below.
    game.schedulerList.push_back(director.scheduler().scheduleOnce([&] { fired = true; }, 2.0));
    const MainLayerPtr first = game.curLayer;
    Net.changeTableHandle(1, 0);
    // A change request alone is not enough; the test goes on only when another layer has taken the
    // place of the first.
    ASSERT_TRUE(pumpUntil([&] { return state->changeRequests.size() == 1 && game.curLayer != first; }));
    EXPECT_TRUE(game.schedulerList.empty());
    pumpFor(2.5);
    EXPECT_FALSE(fired) << "the postponed step of the old table never runs";

    int starts = 0;
    Net.tableHooks.onGameStart = [&](MainLayer&, const json&) { ++starts; };
    // The notice is placed straight in the queue of held-back messages. reload must drop it: if it
    // were delivered to the new table, the hook above would count a start.
    Net.recvBuffQue.emplace_back(NET_CONFIG::MSG_NOTIFY_GAME_START, QXByteArray(Bytes{}));
    auto* scene = dynamic_cast<SceneTable*>(director.runningScene().get());
    ASSERT_TRUE(scene);
    scene->reload(true);
    EXPECT_TRUE(Net.recvBuffQue.empty());
    // Keeps the loop running for a while, so that a notice delivered late would also be counted.
    pumpFor(1.0);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(game.curLayer, scene->layer());
}

}  // namespace
