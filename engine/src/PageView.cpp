/*
 * Shows pages side by side in a horizontal scroll view and brings it to rest on whole pages. Each
 * page sits in a holder of the view's size; pages_ and holders_ run in parallel, and page i begins
 * at i times the width. A released drag picks a target and starts a scroll, and current_ changes
 * once that scroll ends, in settle(), which also tells the callback.
 */
#include "engine/PageView.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kTurnFraction = 0.2f;  // of the view's width
}

std::shared_ptr<PageView> PageView::create(Size viewSize) {
    auto view = std::make_shared<PageView>();
    view->setContentSize(viewSize);
    return view;
}

PageView::PageView() {
    setDirection(Direction::Horizontal);
    setInertiaEnabled(false);
}

float PageView::pageX(std::size_t index) const { return static_cast<float>(index) * contentSize().width; }

NodePtr PageView::page(std::size_t index) const { return index < pages_.size() ? pages_[index] : nullptr; }

void PageView::addPage(NodePtr page) { insertPage(std::move(page), pages_.size()); }

void PageView::insertPage(NodePtr page, std::size_t index) {
    if (!page) return;
    index = std::min(index, pages_.size());
    // The holder takes the view's size and the slot's position, so the page keeps its own position
    // inside it.
    auto holder = Node::create();
    holder->setAnchorPoint({0, 0});
    if (page->parent()) page->removeFromParent(false);
    holder->addChild(page);
    innerContainer().addChild(holder);
    // The page shown stays the one shown.
    if (!pages_.empty() && index <= current_) ++current_;
    holders_.insert(holders_.begin() + static_cast<std::ptrdiff_t>(index), holder);
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(index), std::move(page));
    layoutPages();
}

void PageView::removePage(std::size_t index) {
    if (index >= pages_.size()) return;
    innerContainer().removeChild(holders_[index]);
    holders_.erase(holders_.begin() + static_cast<std::ptrdiff_t>(index));
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    // With three pages and the last shown, removing page 0 or page 2 gives index 1. Removing a
    // shown page that has a successor keeps the index, which now names that successor.
    if (current_ > index || current_ >= pages_.size()) current_ = pages_.empty() ? 0 : current_ - 1;
    layoutPages();
}

void PageView::removeAllPages() {
    for (auto& holder : holders_) innerContainer().removeChild(holder);
    holders_.clear();
    pages_.clear();
    current_ = 0;
    layoutPages();
}

void PageView::onContentSizeChanged() {
    ScrollView::onContentSizeChanged();
    layoutPages();
}

void PageView::layoutPages() {
    const Size view = contentSize();
    for (std::size_t i = 0; i < holders_.size(); ++i) {
        holders_[i]->setContentSize(view);
        holders_[i]->setPosition(pageX(i), 0);
    }
    setInnerContainerSize({view.width * static_cast<float>(holders_.size()), view.height});
    // A scroll still under way would head for an offset counted with the old layout, so it ends
    // before the jump to the current page.
    stopScroll();
    setInnerContainerPosition({-pageX(current_), 0});
}

void PageView::setCurrentPageIndex(std::size_t index) {
    if (index >= pages_.size()) return;
    stopScroll();
    setInnerContainerPosition({-pageX(index), 0});
    if (index == current_) return;
    current_ = index;
    if (callback_) {
        // Called through a copy, so a handler that replaces callback_ does not destroy the
        // function while it runs.
        auto keep = callback_;
        keep(*this, index);
    }
}

void PageView::scrollToPage(std::size_t index, double seconds) {
    if (pages_.empty()) return;
    index = std::min(index, pages_.size() - 1);
    scrollToPosition({-pageX(index), 0}, seconds);
}

void PageView::onDragReleased(Vec2 velocity) {
    const float width = contentSize().width;
    if (pages_.empty() || width <= 0) return;
    // The container moves left as pages advance, hence the minus sign: at x = -400 and width 320
    // this is 1.25.
    const float shown = -innerContainerPosition().x / width;  // in pages
    const long last = static_cast<long>(pages_.size()) - 1;
    long target = std::clamp(std::lround(shown), 0L, last);
    // The nearest page is still the current one, so a smaller move or a flick decides. At 1.25
    // with page 1 current, 0.25 exceeds 0.2 and the target becomes 2. Past half a page, rounding
    // has already turned it.
    if (target == static_cast<long>(current_)) {
        const float moved = shown - static_cast<float>(current_);
        if (moved > kTurnFraction || velocity.x < -kFlickSpeed) ++target;
        else if (moved < -kTurnFraction || velocity.x > kFlickSpeed) --target;
    }
    scrollToPage(static_cast<std::size_t>(std::clamp(target, 0L, last)), kTurnDuration);
}

// A touch may have halted a turn midway; this completes it to the nearest page, and does nothing
// if the view already rests on one.
void PageView::onReleasedWithoutDrag() {
    const float width = contentSize().width;
    if (pages_.empty() || width <= 0) return;
    const long last = static_cast<long>(pages_.size()) - 1;
    const long nearest = std::clamp(std::lround(-innerContainerPosition().x / width), 0L, last);
    if (innerContainerPosition().x != -pageX(static_cast<std::size_t>(nearest)))
        scrollToPage(static_cast<std::size_t>(nearest), kTurnDuration);
}

void PageView::onAutoScrollFinished() { settle(); }

void PageView::settle() {
    const float width = contentSize().width;
    if (pages_.empty() || width <= 0) return;
    const long last = static_cast<long>(pages_.size()) - 1;
    const auto page = static_cast<std::size_t>(std::clamp(std::lround(-innerContainerPosition().x / width), 0L, last));
    // Returning to the same page is no change, so the callback stays quiet.
    if (page == current_) return;
    current_ = page;
    if (callback_) {
        auto keep = callback_;
        keep(*this, page);
    }
}

}  // namespace engine
