// The hundred-player rounds' hand ranking: the order of the types and the ties within them.

#include <gtest/gtest.h>

#include "sim/scripts/BankerroomScript.h"

namespace {

namespace banker = test_support::bankerroom_script;
using Card3 = banker::Card3;

// Suit 0..3 in the high nibble, face 1..13 below.
constexpr std::uint8_t card(int suit, int face) { return static_cast<std::uint8_t>(suit << 4 | face); }

TEST(RoundRanking, HandTypesInTheirOrder) {
    struct Case {
        Card3 cards;
        int type;
    };
    const Case cases[] = {
        {{card(0, 2), card(1, 7), card(2, 11)}, 0},  // high card
        {{card(0, 9), card(1, 9), card(2, 4)}, 1},   // pair
        {{card(0, 4), card(1, 5), card(2, 6)}, 2},   // straight
        {{card(0, 1), card(1, 2), card(2, 3)}, 2},   // A-2-3 runs
        {{card(0, 12), card(1, 13), card(2, 1)}, 2}, // Q-K-A runs
        {{card(0, 13), card(1, 1), card(2, 2)}, 0},  // K-A-2 does not
        {{card(3, 2), card(3, 8), card(3, 11)}, 3},  // flush
        {{card(2, 9), card(2, 10), card(2, 11)}, 4}, // straight flush
        {{card(0, 5), card(1, 5), card(2, 5)}, 5},   // three of a kind
    };
    for (const Case& c : cases) EXPECT_EQ(banker::handType(c.cards), c.type) << int(c.cards[0]);
}

TEST(RoundRanking, HigherTypesWinAndTiesGoByTheCards) {
    const Card3 pairOfNines{card(0, 9), card(1, 9), card(2, 4)};
    const Card3 pairOfNinesKing{card(2, 9), card(3, 9), card(0, 13)};
    const Card3 pairOfTens{card(0, 10), card(1, 10), card(2, 2)};
    const Card3 aceHigh{card(0, 1), card(1, 7), card(2, 11)};
    const Card3 lowStraight{card(0, 1), card(1, 2), card(2, 3)};
    const Card3 twoThreeFour{card(1, 2), card(2, 3), card(3, 4)};
    EXPECT_GT(banker::compareHands(pairOfNines, aceHigh), 0);
    EXPECT_GT(banker::compareHands(pairOfTens, pairOfNinesKing), 0) << "the pair counts before the odd card";
    EXPECT_GT(banker::compareHands(pairOfNinesKing, pairOfNines), 0);
    EXPECT_GT(banker::compareHands(twoThreeFour, lowStraight), 0) << "A-2-3 is the lowest straight";
    EXPECT_EQ(banker::compareHands(pairOfNines, Card3{card(2, 9), card(3, 9), card(3, 4)}), 0);
}

}  // namespace
