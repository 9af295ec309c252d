// The chip layer lies in the order coins were thrown, each coin over every coin before it,
// also while earlier coins fly off and leave the layer during a settlement.
#include <gtest/gtest.h>

#include <map>

#include "HundredFixture.h"
#include "hundredTable/HundredRound.h"

namespace {

using namespace hundred_test;
namespace R = HundredRound;

class ChipLayerOrder : public HundredFixture {
protected:
    void handsOnTable() {
        enterByRoom();
        deliverAndSettle(ID::MSG_RESP_GAME_STATUS_DOWN, banker::statusBody(3, 15));
        layer().clearTable();
        layer().addBankerCards();
    }
    // Each coin gets a number the first time it is seen; along the layer's draw order the
    // numbers have to rise: a coin seen later never lies under one seen before.
    bool drawnInThrowOrder() {
        bool rising = true;
        int last = -1;
        for (const auto& coin : layer().chipLayer->children()) {
            auto it = seen.try_emplace(coin, static_cast<int>(seen.size())).first;
            if (it->second < last) rising = false;
            last = it->second;
        }
        return rising;
    }
    std::map<engine::NodePtr, int> seen;  // holding the coins: a new one never takes a gone one's address
};

TEST_F(ChipLayerOrder, CoinsLieInTheOrderThrownAlsoAfterOthersLeft) {
    handsOnTable();
    const struct {
        int location, area;
    } throws[] = {{1, 3}, {6, 1}, {2, 2}, {LayerHundredTable::kOwnLocation, 4}, {3, 1}, {6, 3}, {4, 2}, {1, 1}};
    std::vector<engine::NodePtr> coins;
    for (const auto& t : throws) coins.push_back(layer().addChipVms(t.location, 80'000, t.area));
    EXPECT_EQ(layer().chipLayer->children(), coins);

    // The first half flies off the table; the next coins still go over all that stay.
    for (std::size_t i = 0; i < 4; ++i) coins[i]->removeFromParent();
    coins.erase(coins.begin(), coins.begin() + 4);
    for (const auto& t : throws) coins.push_back(layer().addChipVms(t.location, 80'000, t.area));
    EXPECT_EQ(layer().chipLayer->children(), coins);
}

TEST_F(ChipLayerOrder, ASettlementsFreshCoinsLieOverTheCoinsLeft) {
    handsOnTable();
    for (int area = 1; area <= 4; ++area)
        for (int i = 0; i < 5; ++i) layer().addChipVms(1 + i, 80'000, area);
    pumpFor(1.1);
    ASSERT_TRUE(drawnInThrowOrder());
    // Losing areas' coins leave while the winning areas' fresh coins come.
    R::settleChips(layer(), {false, true, false, true});
    for (int frame = 0; frame < 80; ++frame) {
        pumpFor(0.1);
        ASSERT_TRUE(drawnInThrowOrder()) << "at " << (frame + 1) * 0.1 << " s";
    }
}

}  // namespace
