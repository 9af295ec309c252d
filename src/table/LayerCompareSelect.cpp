/*
 * Lets the player point at a seat to compare with. build() puts a swaying hand beside each seat
 * whose mark is 1 and listens for touches; the point of release goes through locationAt() to
 * finish(), which reports the seat or -1 and removes the layer. done_ keeps the callback to one
 * call at most, shared by finish(), onExit() and dismiss().
 */
#include "table/LayerCompareSelect.h"

#include <cmath>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include "framework_extend/display.h"

namespace {
constexpr const char* kMarkText = "比";
constexpr float kMarkTextSize = 28;
constexpr float kMarkTextX = 25;  // over the disc of the marker, off its pointing end
}  // namespace

LayerCompareSelect::LayerCompareSelect() : engine::LayerColor({0, 0, 0, 100}) { setName("LayerCompareSelect"); }
LayerCompareSelect::~LayerCompareSelect() = default;

std::shared_ptr<LayerCompareSelect> LayerCompareSelect::create(std::array<int, 4> marks, Callback callback) {
    auto picker = std::make_shared<LayerCompareSelect>();
    picker->marks_ = marks;
    picker->callback_ = std::move(callback);
    picker->build();
    return picker;
}

// Seats 1 and 2 are in the right column, 3 and 4 in the left. With a height of 640, seats 1 and 4
// lie at y 260 and seats 2 and 3 at 420. Any other number falls to seat 4's spot.
engine::Vec2 LayerCompareSelect::spot(int location) {
    const engine::Size s = engine::Director::instance().visibleSize();
    const float cy = s.height / 2;
    switch (location) {
        case 1: return {s.width - kColumn, cy - 60};
        case 2: return {s.width - kColumn, cy + 100};
        case 3: return {kColumn, cy + 100};
        default: return {kColumn, cy - 60};
    }
}

int LayerCompareSelect::locationAt(engine::Vec2 p) const {
    for (int location = 1; location <= 4; ++location) {
        const engine::Vec2 at = spot(location);
        // A hit on a seat that is not marked gives -1, just like a touch on empty ground, so it
        // cancels the choice.
        if (std::fabs(p.x - at.x) <= kSpotHalfWidth && std::fabs(p.y - at.y) <= kSpotHalfHeight)
            return marks_[location - 1] == 1 ? location : -1;
    }
    return -1;
}

void LayerCompareSelect::build() {
    setContentSize(engine::Director::instance().visibleSize());
    for (int location = 1; location <= 4; ++location) {
        if (marks_[location - 1] != 1) continue;
        const engine::Vec2 at = spot(location);
        const bool right = location <= 2;
        auto hand = engine::Sprite::create("#icon_hand.png", {60, 60});
        hand->setName("hand" + std::to_string(location));
        // The marker turns towards its seat; its "比", a child, is not mirrored with it.
        hand->setFlippedX(!right);
        auto text = display::newTTFLabel(kMarkText, kMarkTextSize);
        text->setName("text");
        text->setColor({200, 30, 40});
        // The hand is 60 wide, so the mirrored one needs its text at 60 - 25 = 35.
        text->setPosition(right ? kMarkTextX : 60 - kMarkTextX, 30);
        hand->addChild(text);
        hand->setPosition(right ? at.x - kHandOffset : at.x + kHandOffset, at.y);
        const float toward = right ? 8.0f : -8.0f;
        // The two moves cancel out, so the hand sways 8 towards its seat and back without
        // drifting.
        hand->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::MoveBy::create(0.5, {toward, 0}), engine::MoveBy::create(0.5, {-toward, 0})})));
        addChild(hand);
    }
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto touch = engine::TouchListener::create();
    touch->swallow = true;
    touch->hitTest = false;
    // Decides on release, so the finger may still slide to another seat.
    touch->onEnded = [weak](const engine::Touch& t) {
        if (auto self = std::dynamic_pointer_cast<LayerCompareSelect>(weak.lock())) self->finish(self->locationAt(t.location));
    };
    addTouchListener(touch);
}

void LayerCompareSelect::finish(int location) {
    if (done_) return;
    // Must come before the removal, or onExit() would report a cancel after the choice.
    done_ = true;
    // Keeps the layer alive if the callback drops the last handle to it.
    auto self = std::static_pointer_cast<LayerCompareSelect>(shared_from_this());
    if (callback_) callback_(*this, location);
    removeFromParent();
}

// Closes silently: with done_ set, onExit() does not report a cancel.
void LayerCompareSelect::dismiss() {
    done_ = true;
    removeFromParent();
}

void LayerCompareSelect::onExit() {
    // Closed without a touch: the caller still hears of it, as a cancel.
    if (!done_) {
        done_ = true;
        if (callback_) callback_(*this, -1);
    }
    engine::LayerColor::onExit();
}
