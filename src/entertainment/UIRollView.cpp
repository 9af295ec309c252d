/*
 * Moves a stack of items through a window by setting the container's position from a frame timer.
 * Items go in through addItem(), reload() places them, and rollToTargetPosition() sets a distance
 * that checkRollStatus_() then works off frame by frame. totalMoveY_ measures progress against
 * targetY_, while currentY_ is the position shown; both run downwards from 0. The state is derived
 * anew in each step from the distance left.
 */
#include "entertainment/UIRollView.h"

std::shared_ptr<UIRollView> UIRollView::create(const Params& params) {
    auto view = std::make_shared<UIRollView>();
    view->setContentSize(params.viewRect.size);
    view->setPosition(params.viewRect.origin);
    view->setDirection(params.direction);
    view->setBounceEnabled(false);
    view->setInertiaEnabled(false);
    view->itemHeight_ = params.itemHeight;
    view->totalCount_ = params.totalCount;
    view->rollDirction_ = params.rollDirection;
    view->deltaY_ = -1;
    view->setInnerContainerSize({params.viewRect.size.width, params.itemHeight * static_cast<float>(params.totalCount)});
    // A timer of its own: the scroll view's frame update stops whenever no glide runs.
    std::weak_ptr<UIRollView> weak = view;
    view->schedule([weak](double) {
        if (auto self = weak.lock()) self->checkRollStatus_();
    }, 0);
    return view;
}

engine::NodePtr UIRollView::newItem() const {
    auto item = engine::Node::create();
    item->setContentSize({contentSize().width, itemHeight_});
    return item;
}

// Only the width is adjusted. Roll distances use itemHeight_, so items of another height would not
// line up with the target.
void UIRollView::addItem(engine::NodePtr item) {
    if (!item) return;
    engine::Size size = item->contentSize();
    if (size.width != contentSize().width) {
        size.width = contentSize().width;
        item->setContentSize(size);
    }
    items_.push_back(item);
    innerContainer().addChild(std::move(item));
}

UIRollView& UIRollView::reload() {
    float total = 0;
    for (const auto& item : items_) total += item->contentSize().height;
    setInnerContainerSize({contentSize().width, std::max(total, contentSize().height)});
    float above = 0;
    for (const auto& item : items_) {
        const engine::Size size = item->contentSize();
        above += size.height;
        item->setAnchorPoint({0, 0});
        // Three items of height 144 give a total of 432 and land at y 288, 144 and 0.
        item->setPosition({0, total - above});
        for (const auto& content : item->children()) content->setPosition({size.width / 2, size.height / 2});
    }
    // With a window of 144 and a total of 432 the container goes to -288, which brings the top
    // item into view.
    setInnerContainerPosition({0, contentSize().height - total});
    return *this;
}

void UIRollView::rollToTargetPosition(int count) {
    targetItemPos_ = count;
    targetY_ = static_cast<float>(count) * itemHeight_;
    totalMoveY_ = 0;
    speedY_ = START_SPEED;
    // Set at once rather than in the next frame, so a caller polling right after the call does not
    // still read the stop state.
    if (count > 0) inState_ = kRoll;
}

// Slows the roll in every second frame by (1 - 1/remaining) squared: hardly at all far out, but by
// 0.81 with 10 px left. The caller has already ruled out a remaining distance of 0 or less, which
// keeps the division valid.
void UIRollView::reckons() {
    if (reckon_ == 0) {
        const float remaining = targetY_ + totalMoveY_;
        slowSpeedY_ = 1 - 1 / remaining;
        speedY_ *= slowSpeedY_ * slowSpeedY_;
        // With exactly 1 px left the factor is 0; without this floor the roll would hang there.
        if (speedY_ <= MIN_SPEED) speedY_ = MIN_SPEED;
    }
    reckon_ = (reckon_ + 1) % 2;
}

void UIRollView::checkRollStatus_() {
    if (currentY_ <= -static_cast<float>(totalCount_) * itemHeight_) currentY_ = 0;
    // Also true before the first roll, when both values are 0. After a roll it holds the container
    // on the exact target, whatever the last step overshot.
    if (targetY_ + totalMoveY_ <= 0) {
        setInnerContainerPosition({0, -targetY_});
        inState_ = kStop;
        return;
    }
    inState_ = kRoll;
    reckons();
    totalMoveY_ += deltaY_ * speedY_;
    currentY_ += deltaY_ * speedY_;
    // The arriving frame already shows the target, but the state turns to stop one frame later.
    // Resetting currentY_ lets the next roll start from the bottom again.
    if (currentY_ <= -targetY_) {
        setInnerContainerPosition({0, -targetY_});
        currentY_ = 0;
    } else {
        setInnerContainerPosition({0, currentY_});
    }
}
