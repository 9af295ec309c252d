// The simulated scripts keep one account per uid: money one script moves is what the others
// report to the client.

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/Ledger.h"
#include "sim/scripts/BankScript.h"
#include "sim/scripts/NoticeScript.h"
#include "sim/scripts/PullbaScript.h"
#include "support/NetFixture.h"

namespace {

using nlohmann::json;
using test_support::Account;
using test_support::Ledger;

class SharedLedgerTest : public test_support::NetFixture {
protected:
    std::int64_t vm() const { return game.player.value("vm", std::int64_t{-1}); }

    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>(Account{.gold = 100'000});
    const std::int32_t me = Ledger::kUnsignedUid;  // the client does not log in here
};

TEST_F(SharedLedgerTest, GoldWonAtTheSlotMachineIsTheGoldTheBankAndTheWealthRefreshReport) {
    auto machine = test_support::pullba_script::installReplies(server, ledger);
    auto bank = test_support::bank_script::installReplies(server, ledger);
    auto notice = test_support::notice_script::installReplies(server, ledger);
    machine->deck = {0x01, 0x11, 0x21};
    machine->winVm = 12'000;
    connect();

    int results = 0;
    ASSERT_TRUE(Net.reqPullbaBegin([&](int, const json&) { ++results; }, 5'000));
    ASSERT_TRUE(pumpUntil([&] { return results == 1; }));
    Net.reqPullbaEnd([&](int, const json&) { ++results; });
    ASSERT_TRUE(pumpUntil([&] { return results == 2; }));
    EXPECT_EQ(ledger->get(me).gold, 107'000u) << "stake taken, win paid";

    // The bank moves the gold the machine paid: a deposit of all of it passes, one more is refused.
    int deposits = 0;
    ASSERT_TRUE(Net.userDeposit(7'000, [&] { ++deposits; }));
    ASSERT_TRUE(pumpUntil([&] { return deposits == 1; }));
    EXPECT_EQ(vm(), 100'000);
    EXPECT_EQ(game.player["depositGold"], 7'000);
    EXPECT_EQ(ledger->get(me).bank, 7'000u);

    ASSERT_TRUE(Net.userDeposit(100'001, [&] { ++deposits; }));
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_DEPOSIT, 1));
    settle();
    EXPECT_EQ(deposits, 1) << "more than the gold on hand";
    EXPECT_EQ(ledger->get(me).gold, 100'000u);

    // Diamonds the operator credits show in the next wealth refresh, beside the same gold.
    ledger->with(me, [](Account& a) { a.diamonds = 12; });
    game.player["vm"] = 0;
    Net.updateUserGold();
    ASSERT_TRUE(pumpUntil([&] { return vm() == 100'000; }));
    EXPECT_EQ(game.player["rm"], 12);
}

TEST_F(SharedLedgerTest, ATransferMovesGoldBetweenTwoAccountsAndLeavesOtherUidsAlone) {
    auto notice = test_support::notice_script::installReplies(server, ledger);
    auto machine = test_support::pullba_script::installReplies(server, ledger);
    machine->deck = {0x01, 0x11, 0x21};
    connect();

    int done = 0;
    Net.reqTransferGold([&] { ++done; }, 30'000, 20002);
    ASSERT_TRUE(pumpUntil([&] { return done == 1; }));
    EXPECT_EQ(ledger->get(me).gold, 70'000u);
    EXPECT_EQ(ledger->get(20002).gold, 130'000u) << "the receiver's account opened, then credited";
    EXPECT_EQ(vm(), 70'000);

    // The slot machine now refuses a stake the transfer has made too big.
    int result = -1;
    ASSERT_TRUE(Net.reqPullbaBegin([&](int r, const json&) { result = r; }, 70'001));
    ASSERT_TRUE(pumpUntil([&] { return result != -1; }));
    EXPECT_NE(result, 1);
    EXPECT_EQ(ledger->get(me).gold, 70'000u);
    EXPECT_EQ(ledger->get(20003).gold, 100'000u);
}

}  // namespace
