/*
 * Shows a progress bar by wrapping a bar-type progress timer as a child node. The direction is
 * translated into the timer's midpoint and change rate, and the image sets the size of both the
 * timer and this node.
 */
#include "engine/LoadingBar.h"

namespace engine {

namespace {

// The midpoint is the edge that stays fixed, and the rate selects the axis that grows. Opposite
// directions share a rate and differ only in midpoint.
struct Fill {
    Vec2 midpoint, rate;
};

// Where the bar starts and along which axis it grows.
Fill fillOf(LoadingBar::Direction d) {
    switch (d) {
    case LoadingBar::Direction::LeftToRight: return {{0, 0.5f}, {1, 0}};
    case LoadingBar::Direction::RightToLeft: return {{1, 0.5f}, {1, 0}};
    case LoadingBar::Direction::BottomToTop: return {{0.5f, 0}, {0, 1}};
    case LoadingBar::Direction::TopToBottom: return {{0.5f, 1}, {0, 1}};
    }
    // Reached only by a value outside the enum, which fills from left to right.
    return {{0, 0.5f}, {1, 0}};
}

}  // namespace

std::shared_ptr<LoadingBar> LoadingBar::create(const std::string& image, float percent, Direction direction) {
    auto bar = std::make_shared<LoadingBar>();
    bar->loadTexture(image);
    bar->setDirection(direction);
    bar->setPercent(percent);
    return bar;
}

LoadingBar::LoadingBar() {
    setAnchorPoint({0.5f, 0.5f});
    bar_ = ProgressTimer::create(Sprite::create());
    bar_->setType(ProgressTimer::Type::Bar);
    // Anchored at the corner, the timer covers this node exactly, since loadTexture gives both the
    // same size.
    bar_->setAnchorPoint({0, 0});
    addChild(bar_);
    setDirection(Direction::LeftToRight);
}

void LoadingBar::loadTexture(const std::string& image) {
    image_ = image;
    auto sprite = Sprite::create(image);
    bar_->setSprite(sprite);
    bar_->setContentSize(sprite->contentSize());
    setContentSize(sprite->contentSize());
}

void LoadingBar::setDirection(Direction direction) {
    direction_ = direction;
    const Fill f = fillOf(direction);
    bar_->setMidpoint(f.midpoint);
    bar_->setBarChangeRate(f.rate);
}

}  // namespace engine
