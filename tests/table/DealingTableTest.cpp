// The dealing table of the simulated server: its ranking of three-card hands and its money,
// which must stay whole however the bots play.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "sim/Ledger.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/DealingTable.h"

namespace {

namespace dt = test_support::dealing_table;

constexpr std::uint8_t card(int suit, int value) { return static_cast<std::uint8_t>(suit << 4 | value); }

TEST(DealingTableRanking, HandTypesAndTheirOrder) {
    struct Case {
        dt::Hand hand;
        int type;
    };
    // strongest first
    const Case ranked[] = {
        {{card(0, 1), card(1, 1), card(2, 1)}, 6},     // three aces
        {{card(0, 2), card(1, 2), card(3, 2)}, 6},     // three twos
        {{card(1, 12), card(1, 13), card(1, 1)}, 5},   // Q K A of one suit
        {{card(2, 1), card(2, 2), card(2, 3)}, 5},     // A 2 3 of one suit: the lowest straight flush
        {{card(0, 1), card(0, 9), card(0, 5)}, 4},     // flush, ace high
        {{card(3, 2), card(3, 7), card(3, 4)}, 4},
        {{card(0, 12), card(1, 13), card(2, 1)}, 3},   // Q K A
        {{card(0, 4), card(1, 3), card(2, 2)}, 3},
        {{card(0, 1), card(1, 2), card(2, 3)}, 3},     // A 2 3: below 2 3 4
        {{card(0, 1), card(1, 1), card(2, 2)}, 2},     // pair of aces
        {{card(0, 13), card(1, 13), card(2, 12)}, 2},  // kings with a queen
        {{card(0, 13), card(1, 13), card(2, 11)}, 2},  // kings with a jack
        {{card(0, 1), card(1, 12), card(2, 10)}, 1},   // ace high
        {{card(0, 13), card(1, 12), card(2, 10)}, 1},
        {{card(0, 2), card(1, 3), card(3, 5)}, 1},     // the weakest hand
    };
    for (std::size_t i = 0; i < std::size(ranked); ++i) {
        EXPECT_EQ(dt::handType(ranked[i].hand), ranked[i].type) << "hand " << i;
        if (i > 0) { EXPECT_GT(dt::handValue(ranked[i - 1].hand), dt::handValue(ranked[i].hand)) << "hand " << i; }
    }
    // Suits do not order hands.
    EXPECT_EQ(dt::handValue({card(0, 9), card(1, 9), card(2, 4)}), dt::handValue({card(3, 9), card(2, 9), card(1, 4)}));
}

// Bots alone at a table play hand after hand; the guest's chair only watches.
TEST(DealingTableMoney, BotsPlayManyHandsAndNoGoldAppearsOrVanishes) {
    test_support::TestGameServer server;
    auto ledger = std::make_shared<test_support::Ledger>();
    double now = 0;
    dt::Config config;
    config.bots = {{.pos = 1, .vm = 40'000}, {.pos = 2, .vm = 25'000}, {.pos = 4, .vm = 60'000}};
    config.seed = 7;
    config.newcomerDelay = 1e9;  // a bot that runs dry leaves its seat empty
    auto table = dt::install(server, ledger, config, [&] { return now; });
    table->onEnter(1);
    // Every seat's gold is on the ledger; what is staked is in the pot.
    auto botGold = [&] {
        std::uint64_t sum = table->pot();
        for (const auto& [uid, account] : ledger->accounts()) sum += account.gold;
        return sum;
    };
    const std::uint64_t total = botGold();
    for (int step = 0; step < 20'000 && table->handsSettled() < 40; ++step) {
        now += 0.1;
        table->tick();
        ASSERT_EQ(botGold(), total) << "at " << now << " s";
    }
    EXPECT_EQ(table->handsSettled(), 40);
    EXPECT_EQ(table->seats()[0]->state, 0) << "the guest never readied, so it watched every hand";
}

// The same seed deals the same hands and plays the same way.
TEST(DealingTableMoney, ASeedReplaysTheSameTable) {
    auto run = [](std::uint32_t seed) {
        test_support::TestGameServer server;
        auto ledger = std::make_shared<test_support::Ledger>();
        double now = 0;
        dt::Config config;
        config.bots = {{.pos = 1}, {.pos = 3}};
        config.seed = seed;
        auto table = dt::install(server, ledger, config, [&] { return now; });
        table->onEnter(1);
        while (table->handsSettled() < 5) {
            now += 0.1;
            table->tick();
        }
        return std::make_pair(table->sent(), table->seats()[1]->vm);
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3).second, run(4).second);
}

// A guest that leaves its chair mid-hand is sent nothing more; its gold is in the ledger and the
// next entry seats it afresh.
TEST(DealingTableMoney, AGuestThatLeavesIsSentNothingUntilItEntersAgain) {
    test_support::TestGameServer server;
    auto ledger = std::make_shared<test_support::Ledger>();
    double now = 0;
    dt::Config config;
    config.bots = {{.pos = 1}, {.pos = 2}};
    auto table = dt::install(server, ledger, config, [&] { return now; });
    table->onEnter(1);
    table->onReady();
    while (!table->handRunning() && now < 60) {
        now += 0.1;
        table->tick();
    }
    ASSERT_TRUE(table->handRunning());
    const std::uint64_t gold = table->seats()[0]->vm;
    table->onLeave(2);  // another connection: nothing happens
    EXPECT_TRUE(table->guestSeated());
    table->onLeave(1);
    EXPECT_FALSE(table->guestSeated());
    EXPECT_FALSE(table->handRunning());
    EXPECT_EQ(ledger->get(static_cast<std::int32_t>(ledger->uidOf(1))).gold, gold);
    const auto sent = table->sent().size();
    for (int step = 0; step < 600; ++step) {
        now += 0.1;
        table->tick();
    }
    EXPECT_EQ(table->sent().size(), sent);

    table->onEnter(1);
    EXPECT_TRUE(table->guestSeated());
    EXPECT_GT(table->sent().size(), sent);
}

// What the ledger is charged while the guest sits (a gift, an expression) stays charged when the
// table writes the guest's gold back.
TEST(DealingTableMoney, ChargesOutsideTheTableSurviveItsWriteBack) {
    test_support::TestGameServer server;
    auto ledger = std::make_shared<test_support::Ledger>();
    double now = 0;
    dt::Config config;
    config.bots = {{.pos = 1}};
    auto table = dt::install(server, ledger, config, [&] { return now; });
    table->onEnter(1);
    const auto uid = static_cast<std::int32_t>(ledger->uidOf(1));
    const std::uint64_t before = ledger->get(uid).gold;
    ledger->with(uid, [](test_support::Account& a) { a.gold -= 1000; });
    table->onLeave(1);
    EXPECT_EQ(ledger->get(uid).gold, before - 1000);
}

}  // namespace
