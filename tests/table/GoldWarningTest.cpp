// The card table's gold offers against the dealing table over the wire: the low-gold warning
// after a hand is the table's own (one at a time, and ready waits for it), and the purchase
// window of a follow the gold cannot pay, closed while the own seat is in the hand, asks for
// nothing more.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_extend.h"
#include "dialog/DialogBack.h"
#include "net/NET_CONFIG.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"
#include "utils/PurchaseEntry.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;
using TableOperate::Control;

class GoldWarningTest : public DealingTableFixture {
protected:
    GoldWarningTest() { config.startDelay = 3; }
    ~GoldWarningTest() override {
        TABLE_VM_WARNING.clear();
        utils::resetPurchaseEntrySteps();
    }
    std::size_t readies() const { return server.count(NET_CONFIG::MSG_REQ_GAME_READY); }
    static std::vector<std::shared_ptr<DialogBack>> warnings() { return ts::findAll<DialogBack>(*game.tipLayer); }
    // Waits for the guest's turn in the running hand and gives up.
    void giveUpAtOwnTurn(LayerTable& t) {
        ASSERT_TRUE(pumpUntil([&] { return dealer->actor() == 0 && t.actorLocation == 5 && !game.inStarAnimal; }));
        pumpFor(0.5);
        ts::tap(*TableOperate::button(t, Control::GiveUp));
    }
};

TEST_F(GoldWarningTest, ThreeHandsWithLittleGoldShowOneWarningAtATimeAndReadyWaitsForIt) {
    TABLE_VM_WARNING[1] = {100'000, 300'000};  // the guest's 200000 lie in the band
    config.startDelay = 8;  // the warning is answered before the next hand deals
    open();
    LayerTable& t = *runningTable();

    // Hand 1 with the guest: its end warns instead of readying.
    giveUpAtOwnTurn(t);
    ASSERT_TRUE(pumpUntil([&] { return dealer->handsSettled() == 1 && t.gameEnd; }));
    const std::size_t afterFirst = readies();
    ASSERT_TRUE(pumpUntil([&] { return !warnings().empty(); }));
    EXPECT_EQ(warnings().size(), 1u);
    EXPECT_EQ(t.warningTips, warnings()[0]) << "the table keeps its warning";
    pumpFor(0.5);
    EXPECT_EQ(readies(), afterFirst);

    // Ready does nothing while the warning is open (the relief's ready, for one, comes this way;
    // a tap beside the warning is its "继续准备").
    t.onReadyClick();
    pumpFor(0.5);
    EXPECT_EQ(readies(), afterFirst);

    // Hand 2, the bots alone: its end opens no second warning and readies nothing.
    ASSERT_TRUE(pumpUntil([&] { return dealer->handsSettled() == 2; }));
    pumpFor(4);
    EXPECT_EQ(warnings().size(), 1u);
    EXPECT_EQ(readies(), afterFirst);

    // "继续准备" readies; hand 3 with the guest ends in a new warning, one again.
    ASSERT_EQ(warnings().size(), 1u);
    ts::tap(*warnings()[0]->blueButton());
    ASSERT_TRUE(pumpUntil([&] { return readies() == afterFirst + 1; }));
    EXPECT_TRUE(warnings().empty());
    ASSERT_TRUE(pumpUntil([&] { return dealer->handsStarted() == 3; }));
    giveUpAtOwnTurn(t);
    ASSERT_TRUE(pumpUntil([&] { return dealer->handsSettled() == 3 && t.gameEnd; }));
    ASSERT_TRUE(pumpUntil([&] { return !warnings().empty(); }));
    pumpFor(1);
    EXPECT_EQ(warnings().size(), 1u);
    EXPECT_EQ(readies(), afterFirst + 1);
}

// Closing the purchase window while the own seat is still in the hand: no relief request, so no
// relief gold and no ready in the middle of the hand.
TEST_F(GoldWarningTest, ThePurchaseWindowClosedMidHandAsksForNothing) {
    ledger = std::make_shared<test_support::Ledger>([] {
        test_support::Account a;
        a.gold = 1000;  // the first room's entry limit; the ante leaves less than one step
        return a;
    }());
    config.vmSteps = {1000, 2000, 3000, 4000, 5000};
    game.rooms[1]["vmSteps"] = json::array({1000, 2000, 3000, 4000, 5000});
    std::vector<utils::PayRequest> windows;
    utils::purchaseEntrySteps().pay2 = [&](const utils::PayRequest& r) { windows.push_back(r); };
    open();
    LayerTable& t = *runningTable();
    ASSERT_TRUE(pumpUntil([&] { return dealer->actor() == 0 && t.actorLocation == 5 && !game.inStarAnimal; }));
    pumpFor(0.5);
    const std::size_t reliefs = server.count(NET_CONFIG::MSG_REQ_GET_HELP_GOLD);
    const std::size_t readyCount = readies();
    ts::tap(*TableOperate::button(t, Control::Follow));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].parent.get(), &t) << "the offer belongs to the table";
    ASSERT_TRUE(windows[0].closeStep);
    windows[0].closeStep();  // the player closes the window
    pumpFor(2);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_GET_HELP_GOLD), reliefs);
    EXPECT_EQ(readies(), readyCount);
    EXPECT_FALSE(game.lessToContinueLayer) << "no dialog that would leave the running hand";
}

}  // namespace
