/*
 * Prepares a strip of random cards that ends on a card chosen beforehand, then leaves the motion
 * to a UIRollView. The outcome is therefore fixed in create(), and rolling only reveals it.
 * create() measures a card, draws the strip, reverses it for the view and lays it out; after that
 * callers start the roll and poll isInStopState().
 */
#include "entertainment/SpritePullSlots.h"

#include <random>

#include <engine/Sprite.h>

#include "utils/Format.h"

namespace {

// Seeded once, at first use, and shared by all strips, so each new strip continues the same random
// sequence.
std::mt19937& stripRandom() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

// An empty optional equals no number, so it falls through to 13.
int stripBlocks(std::optional<int> reel) {
    if (reel == 1) return 11;
    if (reel == 2) return 12;
    return 13;
}

}  // namespace

std::vector<std::pair<int, int>> SpritePullSlots::getCardList(int colour, int value, std::optional<int> reel) {
    const int randomCount = 4 * stripBlocks(reel);
    std::uniform_int_distribution<int> values(1, 13), colours(1, 4);
    std::vector<std::pair<int, int>> list;
    list.reserve(static_cast<std::size_t>(randomCount) + 1);
    for (int i = 0; i < randomCount; ++i) {
        // Drawn in a statement of its own, which fixes the order of the draws: value first, then
        // colour.
        const int v = values(stripRandom());
        list.emplace_back(v, colours(stripRandom()));
    }
    list.emplace_back(value, colour);
    return list;
}

std::shared_ptr<SpritePullSlots> SpritePullSlots::create(int colour, int value, std::optional<int> reel) {
    auto slots = std::make_shared<SpritePullSlots>();
    const auto sample = utils::getCardValueSprite(1, 1);
    // Without the card art the placeholder has no size; the reel keeps the art set's card size.
    engine::Size card = sample ? sample->contentSize() : engine::Size{};
    if (card.width <= 0 || card.height <= 0) card = {72, 96};
    slots->slotWidth = card.width * cardScale;
    slots->slotHeight = card.height * cardScale;

    auto list = getCardList(colour, value, reel);
    slots->totalCount = static_cast<int>(list.size());
    UIRollView::Params params;
    // Half a card left and down of the origin: a 72 x 96 card at scale 1.5 gives a 108 x 144
    // window starting at (-54, -72).
    params.viewRect = engine::Rect(-slots->slotWidth / 2, -slots->slotHeight / 2, slots->slotWidth, slots->slotHeight);
    params.itemHeight = slots->slotHeight;
    params.totalCount = slots->totalCount;
    slots->listView = UIRollView::create(params);
    slots->addChild(slots->listView);

    // The list runs bottom first while the view stacks from the top, so the reversal makes the
    // target the first item.
    slots->itemCards.assign(list.rbegin(), list.rend());
    for (const auto& [v, c] : slots->itemCards) {
        auto item = slots->listView->newItem();
        if (auto sprite = utils::getCardValueSprite(v, c)) {
            sprite->setScale(cardScale);
            // reload() centres the direct children of an item and would overwrite the sprite's
            // offset of -1; the holder takes that placement instead.
            auto holder = engine::Node::create();
            holder->addChild(sprite);
            sprite->setPosition({0, -1});
            item->addChild(holder);
        }
        // Added even without a sprite, so the number of items still matches totalCount.
        slots->listView->addItem(item);
    }
    slots->listView->reload();
    return slots;
}

void SpritePullSlots::rollToTargetPosition() {
    // The roll starts with the last item in view, so 45 cards need 44 steps to reach the first.
    if (listView) listView->rollToTargetPosition(totalCount - 1);
}

bool SpritePullSlots::isInStopState() const { return !listView || listView->inState() == UIRollView::kStop; }
