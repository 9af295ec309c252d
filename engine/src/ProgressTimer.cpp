/*
 * Draws part of a sprite in proportion to a percentage, either as a bar that grows from a midpoint
 * or as a sweep around it, and animates that percentage with two actions. Drawing asks barPart for
 * one rectangle or radialCovers about grid cells; both work in fractions of the sprite from 0 to
 * 1. ProgressFromTo sets the percentage over time, and ProgressTo reuses it with a start value
 * read when the action starts.
 */
#include "engine/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

std::shared_ptr<ProgressTimer> ProgressTimer::create(std::shared_ptr<Sprite> sprite) {
    auto timer = std::make_shared<ProgressTimer>();
    timer->setSprite(std::move(sprite));
    return timer;
}

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }

void ProgressTimer::setSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    redraw::request();
    setContentSize(sprite_ ? sprite_->contentSize() : Size{});
}

void ProgressTimer::setPercentage(float percent) { changeLook(percentage_, std::clamp(percent, 0.0f, 100.0f)); }

Rect ProgressTimer::barPart() const {
    // With the midpoint at (0, 0.5), a rate of (1, 0) and 30 percent, x runs from -0.15 to 0.15
    // and y from 0 to 1; the shift below turns x into 0 to 0.3.
    const float alpha = percentage_ / 100.0f;
    // Along a changing axis the part grows from the midpoint; a fixed axis shows in full.
    const float ox = ((1 - rate_.x) + alpha * rate_.x) / 2;
    const float oy = ((1 - rate_.y) + alpha * rate_.y) / 2;
    float minX = midpoint_.x - ox, maxX = midpoint_.x + ox;
    float minY = midpoint_.y - oy, maxY = midpoint_.y + oy;
    // What sticks out past one edge is added at the other, so the part keeps its size.
    if (minX < 0) { maxX -= minX; minX = 0; }
    if (maxX > 1) { minX -= maxX - 1; maxX = 1; }
    if (minY < 0) { maxY -= minY; minY = 0; }
    if (maxY > 1) { minY -= maxY - 1; maxY = 1; }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool ProgressTimer::radialCovers(Vec2 f) const {
    if (percentage_ >= 100) return true;
    if (percentage_ <= 0) return false;
    const Size s = contentSize();
    // Fractions are scaled to the real size first, or the angles would be skewed on a sprite that
    // is not square.
    const double dx = (f.x - midpoint_.x) * s.width, dy = (f.y - midpoint_.y) * s.height;
    double angle = std::atan2(dx, dy);  // clockwise from up
    if (angle < 0) angle += 2 * std::numbers::pi;
    if (reverse_) angle = 2 * std::numbers::pi - angle;
    return angle <= percentage_ / 100.0 * 2 * std::numbers::pi;
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) {
    if (!sprite_ || percentage_ <= 0) return;
    if (contentSize() == Size{}) setContentSize(sprite_->contentSize());  // image size known only now
    const Color3B sc = sprite_->color();
    const Color4B t{static_cast<std::uint8_t>(tint.r * sc.r / 255), static_cast<std::uint8_t>(tint.g * sc.g / 255),
                    static_cast<std::uint8_t>(tint.b * sc.b / 255),
                    static_cast<std::uint8_t>(tint.a * sprite_->opacity() / 255)};
    if (type_ == Type::Bar || percentage_ >= 100) {
        sprite_->drawPart(renderer, toWorld, type_ == Type::Bar ? barPart() : Rect{0, 0, 1, 1}, t);
        return;
    }
    // The renderer draws rectangles only: the sweep is drawn as runs of grid cells.
    constexpr int kCells = 32;
    // 1/32 is exact in binary, so neighbouring runs meet without a gap.
    constexpr float step = 1.0f / kCells;
    for (int row = 0; row < kCells; ++row) {
        const float y = row * step;
        int runStart = -1;
        // One column past the last is visited and counts as outside, which closes a run that
        // reaches the right edge.
        for (int col = 0; col <= kCells; ++col) {
            const bool in = col < kCells && radialCovers({(col + 0.5f) * step, y + step / 2});
            if (in && runStart < 0) runStart = col;
            if (!in && runStart >= 0) {
                sprite_->drawPart(renderer, toWorld, {runStart * step, y, (col - runStart) * step, step}, t);
                runStart = -1;
            }
        }
    }
}

std::shared_ptr<ProgressFromTo> ProgressFromTo::create(double d, float from, float to) {
    return std::make_shared<ProgressFromTo>(d, from, to);
}
ProgressFromTo::ProgressFromTo(double d, float from, float to) : ActionInterval(d), from_(from), to_(to) {}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (fromCurrent_)
        if (auto* timer = dynamic_cast<ProgressTimer*>(target)) from_ = timer->percentage();
}

void ProgressFromTo::update(double t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_))
        timer->setPercentage(static_cast<float>(from_ + (to_ - from_) * t));
}

ActionPtr ProgressFromTo::clone() const { return create(duration_, from_, to_); }

std::shared_ptr<ProgressTo> ProgressTo::create(double d, float to) { return std::make_shared<ProgressTo>(d, to); }
ProgressTo::ProgressTo(double d, float to) : ProgressFromTo(d, 0, to) { fromCurrent_ = true; }
// Built without a start value, so the copy too reads its target when it starts.
ActionPtr ProgressTo::clone() const { return create(duration_, to_); }

}  // namespace engine
