/*
 * Turns touches on a bar into a whole percentage from 0 to 100 and shows it as a fill and a thumb.
 * A touch runs through followTouch to percentAt, and a changed value goes back through setPercent,
 * which refills the bar and moves the thumb in layoutChildren. percentAt and layoutChildren map in
 * opposite directions over the same content size, so their direction cases must be changed
 * together.
 */
#include "engine/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::shared_ptr<Slider> Slider::create(const std::string& bar, const std::string& progress, const std::string& thumb,
                                       Direction direction) {
    auto slider = std::make_shared<Slider>();
    slider->setDirection(direction);
    slider->loadTextures(bar, progress, thumb);
    return slider;
}

Slider::Slider() {
    setPropagateTouchEvents(false);
    bar_ = Sprite::create();
    progress_ = std::make_shared<LoadingBar>();
    thumb_ = Sprite::create();
    addChild(bar_, -2);
    addChild(progress_, -1);
    addChild(thumb_, 1);
}

void Slider::loadTextures(const std::string& bar, const std::string& progress, const std::string& thumb) {
    bar_->setTexture(bar);
    progress_->loadTexture(progress);
    thumb_->setTexture(thumb);
    // The size must be taken from the new bar before layoutChildren, which places the children by
    // it.
    setContentSize(bar_->contentSize());
    layoutChildren();
}

void Slider::setDirection(Direction direction) {
    direction_ = direction;
    progress_->setDirection(direction);
    layoutChildren();
}

// Does not run the callback, so a value set from code is silent. 130 is stored as 100.
void Slider::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
    progress_->setPercent(static_cast<float>(percent_));
    layoutChildren();
}

void Slider::layoutChildren() {
    const Size s = contentSize();
    const Vec2 centre{s.width / 2, s.height / 2};
    bar_->setPosition(centre);
    progress_->setPosition(centre);
    const float f = static_cast<float>(percent_) / 100;
    Vec2 at;
    switch (direction_) {
    case Direction::LeftToRight: at = {f * s.width, centre.y}; break;
    case Direction::RightToLeft: at = {(1 - f) * s.width, centre.y}; break;
    case Direction::BottomToTop: at = {centre.x, f * s.height}; break;
    case Direction::TopToBottom: at = {centre.x, (1 - f) * s.height}; break;
    }
    thumb_->setPosition(at);
}

// With a width of 200 and a local x of 50, LeftToRight gives 25 and RightToLeft gives 75. Points
// beyond the ends clamp to 0 or 100.
int Slider::percentAt(Vec2 worldPoint) const {
    const Vec2 p = convertToNodeSpace(worldPoint);
    const Size s = contentSize();
    auto part = [](float v, float length) { return length > 0 ? std::clamp(v / length, 0.0f, 1.0f) : 0.0f; };
    float f = 0;
    switch (direction_) {
    case Direction::LeftToRight: f = part(p.x, s.width); break;
    case Direction::RightToLeft: f = 1 - part(p.x, s.width); break;
    case Direction::BottomToTop: f = part(p.y, s.height); break;
    case Direction::TopToBottom: f = 1 - part(p.y, s.height); break;
    }
    return static_cast<int>(std::lround(f * 100));
}

// Joins the slider's box with the thumb's, because at 0 or 100 percent half the thumb hangs over
// the edge.
Rect Slider::hitArea() const {
    const Size s = contentSize();
    const Rect thumb = thumb_->boundingBox();
    const float minX = std::min(0.0f, thumb.minX()), minY = std::min(0.0f, thumb.minY());
    const float maxX = std::max(s.width, thumb.maxX()), maxY = std::max(s.height, thumb.maxY());
    return {minX, minY, maxX - minX, maxY - minY};
}

bool Slider::onPressBegan(const Touch& touch) {
    followTouch(touch.location);
    return true;
}

void Slider::onPressMoved(const Touch& touch) { followTouch(touch.location); }

void Slider::followTouch(Vec2 worldPoint) {
    const int value = percentAt(worldPoint);
    if (value == percent_) return;
    setPercent(value);
    if (callback_) {
        // The copy keeps the callable alive if it replaces callback_ while running.
        auto keep = callback_;
        keep(*this, value);
    }
}

}  // namespace engine
