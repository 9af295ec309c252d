// The ready side of the card table: the table's own ready after entry, the ready button with
// its 1.5 s pause and gold checks, the ready reply codes, the own ready mark whichever of the
// reply and the notice comes first, the button places, and the change of table with its 2 s
// limit, against the dealing table over the wire where the server takes part.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <engine/Director.h>

#include "Tag.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/Ledger.h"
#include "sim/scripts/DealingTable.h"
#include "sim/scripts/TableScript.h"
#include "support/SceneQuery.h"
#include "table/TableControl.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"
#include "table/TableReady.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;

namespace PS = Constants::PLAYER_GAME_STATE;

std::vector<std::string> toastTexts() { return game.toastLayer ? ts::labelTexts(*game.toastLayer) : std::vector<std::string>{}; }

class ReadyWireTest : public DealingTableFixture {
protected:
    void readiesByItself(bool statusFirst);
    std::size_t readies() const { return server.count(NET_CONFIG::MSG_REQ_GAME_READY); }
    static bool ownMark(LayerTable& t) {
        return static_cast<bool>(ts::findByTagPath(*t.playerNode, {5, TAG::READY_STATUS}));
    }
};

void ReadyWireTest::readiesByItself(bool statusFirst) {
    config.statusBeforeReadyReply = statusFirst;
    open();
    LayerTable& t = *runningTable();
    const std::size_t before = readies();
    pumpFor(0.9);
    EXPECT_EQ(readies(), before);
    pumpFor(0.2);
    EXPECT_EQ(readies(), before + 1);
    ASSERT_TRUE(pumpUntil([&] { return ownMark(t); }));
    EXPECT_EQ(game.player["gameState"], PS::READY);
    ASSERT_TRUE(t.readyBtn);
    EXPECT_FALSE(t.readyBtn->isVisible());
    ASSERT_TRUE(t.changeBtn);
    EXPECT_TRUE(t.changeBtn->isVisible());
    EXPECT_EQ(t.changeBtn->position().x, engine::Director::instance().visibleSize().width / 2) << "centred";
    pumpFor(2);
    EXPECT_EQ(readies(), before + 1) << "one request only";
    ASSERT_TRUE(pumpUntil([&] { return dealer->handsStarted() == 1; }));
    pumpFor(0.2);
    EXPECT_FALSE(ownMark(t)) << "the game start takes every mark away";
}

TEST_F(ReadyWireTest, TheTableReadiesByItselfAfterOneSecondWithTheMarkWhenTheReplyComesFirst) { readiesByItself(false); }
TEST_F(ReadyWireTest, TheTableReadiesByItselfAfterOneSecondWithTheMarkWhenTheNoticeComesFirst) { readiesByItself(true); }

TEST_F(ReadyWireTest, AHandStartingWithinTheFirstSecondSendsNoReady) {
    open();
    const std::size_t before = readies();
    // The server deals the seats in before the table's own ready fires.
    server.send(NET_CONFIG::MSG_NOTIFY_GAME_START,
                test_support::table_script::body(test_support::table_script::GameStart{
                    .bankerPos = 2, .actorPos = 3, .playerChair = {2, 3}, .tableId = dealer->tableId()}));
    pumpFor(0.5);
    pumpFor(1.0);
    EXPECT_EQ(readies(), before);
}

TEST_F(ReadyWireTest, TheReadyButtonPausesAndTheReplyCodesDecideWhatFollows) {
    open();
    LayerTable& t = *runningTable();
    ASSERT_TRUE(t.readyBtn);
    ASSERT_TRUE(t.readyBtn->isVisible()) << "shown at entry";
    const struct {
        std::uint32_t code;
        std::vector<std::string> toasts;
        bool buttonStays;
    } cases[] = {{1, {}, false}, {2, {}, false}, {3, {"金币不够"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        t.readyBtn->setVisible(true);
        t.readyBtn->setEnabled(true);
        dealer->refusals.ready = c.code;
        if (game.toastLayer) game.toastLayer->removeAllChildren();
        const std::size_t before = readies();
        ts::tap(*t.readyBtn);
        ts::tap(*t.readyBtn);
        EXPECT_FALSE(t.readyBtn->isEnabled());
        frame();
        ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_GAME_READY) == before + 1; }));
        pumpFor(0.3);
        EXPECT_EQ(readies(), before + 1) << "a double tap sends once";
        EXPECT_EQ(toastTexts(), c.toasts);
        EXPECT_EQ(t.readyBtn->isVisible(), c.buttonStays);
        if (c.code == 3) {
            EXPECT_EQ(game.player["gameState"], PS::WATCHING);
            EXPECT_FALSE(ownMark(t));
        }
        pumpFor(1.3);
        EXPECT_TRUE(t.readyBtn->isEnabled()) << "1.5 s later";
    }
}

TEST_F(ReadyWireTest, ReadyDoesNothingWhileTheGoldWarningIsOpen) {
    open();
    LayerTable& t = *runningTable();
    pumpFor(1.2);
    const std::size_t before = readies();
    t.warningTips = engine::Node::create();
    game.tipLayer->addChild(t.warningTips);
    t.onReadyClick();
    pumpFor(0.5);
    EXPECT_EQ(readies(), before);
}

TEST_F(ReadyWireTest, ChangeOfTableSendsLevelAndSessionAndLeadsToAFreshTableButNotTwiceIn2s) {
    game.sessionId = 0x01020304;
    config.startDelay = 30;  // no hand starts meanwhile
    open();
    LayerTable* first = runningTable();
    const std::weak_ptr<engine::Node> old = first->weak_from_this();
    const std::int32_t tableId = dealer->tableId();
    // Once the own seat is ready the change button stands in the centre.
    ASSERT_TRUE(pumpUntil([&] { return first->changeBtn != nullptr; }));
    ASSERT_TRUE(first->changeBtn->isVisible());
    if (game.toastLayer) game.toastLayer->removeAllChildren();
    ts::tap(*first->changeBtn);
    ts::tap(*first->changeBtn);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"您换桌过于频繁！"}) << "the second press within 2 s";
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_CHANGE_TABLE) == 1; }));
    for (const auto& r : server.requests()) {
        if (r.id == NET_CONFIG::MSG_REQ_CHANGE_TABLE) {
            EXPECT_EQ(r.body, (Bytes{1, 0, 0, 0, 4, 3, 2, 1})) << "u32 level, u32 session, low byte first";
        }
    }
    // The change reply and the new snapshot each rebuild the layer; the last one stays.
    auto freshReady = [&] {
        LayerTable* t = runningTable();
        return old.expired() && t && t->changeBtn && t->changeBtn->isVisible();
    };
    ASSERT_TRUE(pumpUntil(freshReady));
    EXPECT_EQ(dealer->tableId(), tableId + 1);
    pumpFor(2.0);
    ASSERT_TRUE(freshReady());
    ts::tap(*runningTable()->changeBtn);
    EXPECT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_CHANGE_TABLE) == 2; }));
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_CHANGE_TABLE), 2u);
}

// ---------------------------------------------------------------------------------------------
// Button places between hands (as the game end leaves them) and at entry while a hand runs

class ReadyPlacesTest : public TableBuildFixture {};

TEST_F(ReadyPlacesTest, TheButtonsSitByTableKindFirstVisitAndHand) {
    const float cx = engine::Director::instance().visibleSize().width / 2;
    const struct {
        const char* name;
        int level;
        bool firstVisit;
        bool handRuns;
        std::optional<engine::Vec2> ready, change;  // none: not shown
    } cases[] = {
        {"ordinary table", 1, false, false, engine::Vec2{cx + 85, 26}, engine::Vec2{cx - 85, 26}},
        {"first visit from the lobby", 1, true, false, engine::Vec2{cx + 85, 200}, engine::Vec2{cx - 85, 200}},
        {"private table", 4, false, false, engine::Vec2{cx, 26}, std::nullopt},
        {"a hand runs", 1, false, true, std::nullopt, engine::Vec2{cx, 26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.firstEntryTable = c.firstVisit;
        game.player["vm"] = 100'000;
        if (!game.rooms[c.level].is_object()) game.rooms[c.level] = json::object();
        game.rooms[c.level]["gameState"] = c.handRuns ? 1 : 0;
        game.gameState = c.handRuns ? 1 : 0;
        json users = json::array({user(kOwnUid, 0), user(102, 1, c.handRuns ? PS::PLAYING : PS::WATCHING),
                                  user(103, 2, c.handRuns ? PS::PLAYING : PS::WATCHING)});
        LayerTable& t = sit(users, 0, c.level);
        if (!c.handRuns) t.showReadyToNextGame();  // between hands, as after a game end
        const bool readyShown = t.readyBtn && t.readyBtn->isVisible();
        ASSERT_EQ(readyShown, c.ready.has_value());
        if (c.ready) {
            EXPECT_EQ(t.readyBtn->position(), *c.ready);
        }
        const bool changeShown = t.changeBtn && t.changeBtn->isVisible();
        ASSERT_EQ(changeShown, c.change.has_value());
        if (c.change) {
            EXPECT_EQ(t.changeBtn->position(), *c.change);
        }
        game.rooms[c.level]["gameState"] = 0;
        game.gameState = 0;
    }
}

}  // namespace

namespace {

// After a hand in which the guest touched a control, the table readies it 3.5 s after the end.
TEST_F(ReadyWireTest, AGuestWhoActedIsReadiedThreeAndAHalfSecondsAfterTheEnd) {
    config.bots = {{.pos = 1}, {.pos = 2}};
    config.startDelay = 30;  // the next hand does not start first (an end behind a compare comes 3.3 s late)
    open();
    LayerTable& t = *runningTable();
    ASSERT_TRUE(pumpUntil([&] { return dealer->actor() == 0 && !game.inStarAnimal && t.actorLocation == 5; }));
    pumpFor(0.5);
    ts::tap(*TableOperate::button(t, TableOperate::Control::GiveUp));
    ASSERT_TRUE(pumpUntil([&] { return t.gameEnd && dealer->handsSettled() == 1; }));
    const std::size_t before = readies();
    pumpFor(3.3);
    EXPECT_EQ(readies(), before);
    pumpFor(0.4);
    EXPECT_EQ(readies(), before + 1);
}

}  // namespace
