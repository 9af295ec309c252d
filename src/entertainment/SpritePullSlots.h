#pragma once
// One reel of the slot machine: a strip of random cards in a UIRollView one card high,
// centred on the reel's own origin, with the target card on top. rollToTargetPosition() runs
// the whole strip through the window so that it stops on the target.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <engine/Node.h>

#include "entertainment/UIRollView.h"

class SpritePullSlots : public engine::Node {
public:
    static constexpr float cardScale = 1.5f;

    // `reel` 1..3 picks the strip's length (45, 49, 53 cards); none (a swapped card) gives 53.
    static std::shared_ptr<SpritePullSlots> create(int colour, int value, std::optional<int> reel = std::nullopt);

    // Strip entries bottom first: 4k random (value, colour) pairs, then the target; k is 11,
    // 12, 13 for reels 1, 2, 3 and 13 without a reel.
    static std::vector<std::pair<int, int>> getCardList(int colour, int value, std::optional<int> reel);

    void rollToTargetPosition();
    bool isInStopState() const;

    float slotWidth = 0;
    float slotHeight = 0;
    int totalCount = 0;
    std::shared_ptr<UIRollView> listView;
    // (value, colour) of each item, top first; the first is the target.
    std::vector<std::pair<int, int>> itemCards;
};
