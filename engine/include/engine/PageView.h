#pragma once
// A page view: pages side by side, left to right, each as large as the view, one shown at
// a time. A swipe (a drag of more than a fifth of the view's width, or a quick flick)
// turns to the next or previous page; a shorter drag springs back. Swiping can be turned
// off, so that only the program turns pages (tabbed screens); touches still reach the
// pages' content.
//
// The page-turned callback runs whenever the current page changes, by a swipe, by
// scrollToPage once it arrives, or by setCurrentPageIndex.

#include <functional>
#include <vector>

#include "engine/ScrollView.h"

namespace engine {

class PageView : public ScrollView {
public:
    using PageCallback = std::function<void(PageView& view, std::size_t page)>;

    static constexpr double kTurnDuration = 0.3;
    static constexpr float kFlickSpeed = 400;  // points per second

    static std::shared_ptr<PageView> create(Size viewSize);
    PageView();

    // The page node keeps its own position inside the page area (origin bottom left).
    void addPage(NodePtr page);
    void insertPage(NodePtr page, std::size_t index);
    void removePage(std::size_t index);
    void removeAllPages();
    std::size_t pageCount() const { return pages_.size(); }
    NodePtr page(std::size_t index) const;

    std::size_t currentPageIndex() const { return current_; }
    // At once, without animation.
    void setCurrentPageIndex(std::size_t index);
    // Animated; the callback runs when the page is reached.
    void scrollToPage(std::size_t index, double seconds = kTurnDuration);

    bool isSwipeEnabled() const { return swipe_; }
    void setSwipeEnabled(bool enabled) { swipe_ = enabled; }

    void setPageTurnedCallback(PageCallback callback) { callback_ = std::move(callback); }

protected:
    bool acceptsDrags() const override { return swipe_ && !pages_.empty(); }
    void onDragReleased(Vec2 velocity) override;
    void onReleasedWithoutDrag() override;
    void onAutoScrollFinished() override;
    void onContentSizeChanged() override;

private:
    void layoutPages();
    float pageX(std::size_t index) const;
    void settle();

    std::vector<NodePtr> holders_;  // one page-sized node per page, holding the page
    std::vector<NodePtr> pages_;
    std::size_t current_ = 0;
    bool swipe_ = true;
    PageCallback callback_;
};

}  // namespace engine
