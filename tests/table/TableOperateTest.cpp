// The own action bar: which control the table's rules enable, and the undo of a refused own
// all-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tag.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace PS = Constants::PLAYER_GAME_STATE;
using C = TableOperate::Control;

// Seats count from 0 in the room data, while the table addresses them by location: the own seat 0
// is location 5, and the seats at locations 1 and up are the bots. The tests change a seat's
// fields directly through t.seat(location) and then ask the table to work out its controls again.
class TableOperateTest : public TableBuildFixture {
protected:
    // The own seat 0 and bots at seats 1..others, all in the hand.
    LayerTable& table(int others, int level = 1) {
        json users = json::array({user(kOwnUid, 0, PS::PLAYING)});
        for (int seat = 1; seat <= others; ++seat) users.push_back(user(100 + seat, seat, PS::PLAYING));
        // Any other level borrows the room data of level 1, so a case that changes the level
        // changes nothing else about the room.
        if (level != 1) game.rooms[level] = game.rooms[1];
        return sit(users, 0, level);
    }
    static bool on(LayerTable& t, C c) { return TableOperate::button(t, c)->isEnabled(); }
};

// Each case departs from one starting point: a blind own player with 1000 gold at step 1, round 3,
// one opponent, own turn, level 1. The five expected results have no default, so a new case must
// spell out all of them.
TEST_F(TableOperateTest, TheRulesEnableEachControl) {
    struct Case {
        const char* name;
        bool looked = false;
        std::int64_t gold = 1000;
        int curVmIndex = 1;
        int curRound = 3;
        int others = 1;  // other seats in the hand
        bool lessTwo = false;
        std::optional<int> allInLocal;
        bool myTurn = true;
        int level = 1;
        bool follow, raise, compare, allIn, look;
    };
    // The cases work as neighbours. With 50 gold a blind player may still raise but a looked one
    // may not, though both may follow. Comparing is off in round 1 and on in round 2. All-in needs
    // two players left, which either one opponent or lessTwo provides, and after another's all-in
    // it is the one betting control that can stay on.
    const Case cases[] = {
        {.name = "blind, gold exactly the step", .gold = 50, .follow = true, .raise = true, .compare = true, .allIn = true, .look = true},
        {.name = "looked, gold one step", .looked = true, .gold = 50, .follow = true, .raise = false, .compare = true, .allIn = true, .look = false},
        {.name = "top step", .curVmIndex = 5, .follow = true, .raise = false, .compare = true, .allIn = true, .look = true},
        {.name = "a round before comparing", .curRound = 1, .follow = true, .raise = true, .compare = false, .allIn = true, .look = true},
        {.name = "the first comparing round", .curRound = 2, .follow = true, .raise = true, .compare = true, .allIn = true, .look = true},
        {.name = "three in the hand", .others = 2, .follow = true, .raise = true, .compare = true, .allIn = false, .look = true},
        {.name = "three, two left by a compare", .others = 2, .lessTwo = true, .follow = true, .raise = true, .compare = true, .allIn = true, .look = true},
        {.name = "another went all-in, two left", .allInLocal = 1, .follow = false, .raise = false, .compare = false, .allIn = true, .look = true},
        {.name = "another went all-in, three left", .others = 2, .allInLocal = 1, .follow = false, .raise = false, .compare = false, .allIn = false, .look = true},
        {.name = "another player's turn", .myTurn = false, .follow = false, .raise = false, .compare = false, .allIn = false, .look = true},
        {.name = "level 8", .level = 8, .follow = true, .raise = true, .compare = true, .allIn = true, .look = false},
    };
    // The table is new for each case, but game outlives it, so its flags are written again on each
    // pass; otherwise lessTwo from one case would reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerTable& t = table(c.others, c.level);
        (*t.seat(5))["vm"] = c.gold;
        (*t.seat(5))["isBlind"] = !c.looked;
        t.curVmIndex = c.curVmIndex;
        t.curRound = c.curRound;
        t.allInLocal = c.allInLocal;
        game.lessTwo = c.lessTwo;
        game.inAnimal = false;
        game.inStarAnimal = false;
        // Runs after all the inputs are in place, because the enabled states read below come from
        // this call.
        t.setOtherOperateBtnState(c.myTurn);
        EXPECT_EQ(on(t, C::Follow), c.follow);
        EXPECT_EQ(on(t, C::Raise), c.raise);
        EXPECT_EQ(on(t, C::Compare), c.compare);
        EXPECT_EQ(on(t, C::AllIn), c.allIn);
        EXPECT_EQ(on(t, C::Look), c.look);
        EXPECT_TRUE(on(t, C::GiveUp)) << "in and out of turn";
    }
}

// The same call with the same argument gives opposite results, so the own seat's gameState decides
// whether the bar shows, not the argument alone.
TEST_F(TableOperateTest, TheBarShowsOnlyWhileTheOwnSeatIsInTheHand) {
    LayerTable& t = table(1);
    t.updateOperateBtns(true);
    EXPECT_TRUE(t.getChildByTag(TAG::OPERATE_BTNS)->isVisible());
    (*t.seat(5))["gameState"] = PS::GIVE_UP;
    t.updateOperateBtns(true);
    EXPECT_FALSE(t.getChildByTag(TAG::OPERATE_BTNS)->isVisible());
}

TEST_F(TableOperateTest, UndoingARefusedOwnAllInTakesBackOnlyItsOwnChipsAndState) {
    LayerTable& t = table(1);
    (*t.seat(5))["vm"] = 3000;
    (*t.seat(1))["vm"] = 2000;
    t.addChips(1, 500);  // another seat's stake stays in the pot
    // Both baselines are taken after the other seat's 500 went in, so an undo that cleared the
    // whole pot would fail against them.
    const std::size_t before = t.chipNode->childCount();
    const std::int64_t pot = utils::wholeField(t.tableInfo(), "tableVm").value_or(0);
    t.allInVm = 2000;
    t.showAllIn(5);
    // Proves that the all-in took effect first; without these two checks an undo with nothing to
    // undo would pass as well.
    ASSERT_EQ((*t.seat(5))["gameState"], PS::ALLIN);
    ASSERT_GT(t.chipNode->childCount(), before);

    // The undo has two halves: this call is about the chips and amounts, the next about what the
    // all-in showed. Together they must bring the own gold back to 3000 and gamingVm to 0.
    t.removeMyAddChips();
    t.cleanAllInShow();
    frame();
    EXPECT_EQ(t.chipNode->childCount(), before) << "the other seat's chip stays";
    EXPECT_EQ((*t.seat(5))["vm"], 3000);
    EXPECT_EQ((*t.seat(5))["gamingVm"], 0);
    EXPECT_EQ(utils::wholeField(t.tableInfo(), "tableVm"), pot);
    EXPECT_EQ((*t.seat(5))["gameState"], PS::PLAYING) << "back in the hand, blind";
    EXPECT_FALSE(t.getChildByTag(TAG::ALLIN));
}

}  // namespace

namespace {

// Calls the handlers directly, so no disabled button can be the reason that nothing happens.
// Chips, state and the 5000 gold the seat started with must all stay as they were.
TEST_F(TableOperateTest, WithTheConnectionDownAnOwnOperationDrawsNothing) {
    LayerTable& t = table(1);
    ASSERT_FALSE(Net.isConnected());
    const std::size_t chips = t.chipNode->childCount();
    TableOperate::onFollowVmClick(t);
    TableOperate::onAllInClick(t);
    t.giveupReq();
    EXPECT_EQ(t.chipNode->childCount(), chips);
    EXPECT_EQ((*t.seat(5))["gameState"], PS::PLAYING);
    EXPECT_EQ((*t.seat(5))["vm"], 5000);
}

}  // namespace

#include "support/SceneQuery.h"
#include "table/LayerAddVm.h"

namespace {

TEST_F(TableOperateTest, TheRaisePickerOffersTheStepsAboveTheCurrentOne) {
    LayerTable& t = table(1);
    // Steps are counted from 1, so curVmIndex 2 means 1500 and step 4 means 20000. The gold set
    // next exceeds even the largest step, 50000.
    t.tableInfo()["vmSteps"] = {100, 1500, 3000, 20000, 50000};
    (*t.seat(5))["vm"] = 100000;
    t.curVmIndex = 2;
    TableOperate::onAddVmClick(t);
    frame();
    // This shared pointer keeps the picker alive for the checks, whatever the table does with its
    // own slot.
    auto picker = std::dynamic_pointer_cast<LayerAddVm>(t.layerAddVm);
    ASSERT_TRUE(picker);
    EXPECT_EQ(t.getChildByTag(TAG::POP_VIEW), picker);
    // The list starts at the current step, not after it: 100 is left out, while 1500 is shown as
    // 1.5千 but dimmed and without a button.
    EXPECT_EQ(testsupport::labelTexts(*picker), (std::vector<std::string>{"1.5千", "3千", "2万", "5万"}));
    EXPECT_EQ(picker->step(2)->opacity(), LayerAddVm::kDimmedOpacity) << "the current step";
    EXPECT_FALSE(std::dynamic_pointer_cast<engine::Button>(picker->step(2))) << "cannot be chosen";

    testsupport::tap(*picker->step(4));
    frame();
    EXPECT_FALSE(t.layerAddVm);
    // Choosing moves the index to the tapped step and keeps the former one in lastVmIndex.
    EXPECT_EQ(t.curVmIndex, 4);
    EXPECT_EQ(t.lastVmIndex, 2);

    // a touch outside the steps cancels and gives the controls back
    t.curVmIndex = 2;
    // The index was put back to 2 because the first choice left it at 4; the cancel must then
    // leave it at 2.
    TableOperate::onAddVmClick(t);
    frame();
    testsupport::tap(engine::Vec2{20, 460});
    frame();
    EXPECT_FALSE(t.layerAddVm);
    EXPECT_EQ(t.curVmIndex, 2);
    EXPECT_TRUE(TableOperate::button(t, C::Follow)->isEnabled());
}

}  // namespace

#include "table/LayerCompareSelect.h"

namespace {

// The picker switches the other controls off while it is open, so each way of closing it has to
// switch them on again, even when its node is removed from outside.
TEST_F(TableOperateTest, TheComparePickerGivesTheControlsBackHoweverItCloses) {
    LayerTable& t = table(2);
    t.curRound = 3;
    // The picker hangs under this layer, which is why clearing the layer's children in the second
    // case takes it away.
    game.tipLayer = engine::Node::create();
    director.runningScene()->addChild(game.tipLayer, 3);
    auto press = [&] {
        // The button has to be enabled before the tap can reach its handler, so the controls are
        // refreshed as for an own turn first.
        t.setOtherOperateBtnState(true);
        testsupport::tap(*TableOperate::button(t, C::Compare));
        frame();
        return std::dynamic_pointer_cast<LayerCompareSelect>(t.comparePicker);
    };
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"a touch outside the marked spots", [] { testsupport::tap(engine::Vec2{400, 240}); }},
        {"the overlays cleared", [&] { game.tipLayer->removeAllChildren(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picker = press();
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->getChildByName("hand1"));
        EXPECT_TRUE(picker->getChildByName("hand2"));
        EXPECT_FALSE(picker->getChildByName("hand3")) << "nobody sits there";
        EXPECT_FALSE(TableOperate::button(t, C::Follow)->isEnabled()) << "off while choosing";
        c.close();
        frame();
        // The local pointer still holds the closed picker, so a missing parent shows that it left
        // the scene.
        EXPECT_FALSE(picker->parent());
        EXPECT_TRUE(TableOperate::button(t, C::Follow)->isEnabled());
    }
    // The first flag marks location 1 only: a point on spot 1 gives 1, and a point on the unmarked
    // spot 2 gives -1.
    EXPECT_EQ(LayerCompareSelect::create({1, 0, 0, 0}, nullptr)->locationAt(LayerCompareSelect::spot(1)), 1);
    EXPECT_EQ(LayerCompareSelect::create({1, 0, 0, 0}, nullptr)->locationAt(LayerCompareSelect::spot(2)), -1);
}

}  // namespace
