/*
 * Shows a long list with only as many item nodes as the view needs. A reload asks the delegate for
 * the count and sizes, stores where each slot starts, and resizes the inner container. Each
 * container move then compares those offsets with the view, sets aside items that left it and
 * reuses them for indices that came in. The stored offsets and sizes stay as they are until the
 * next reload, so the delegate's data and the list agree only after one.
 */
#include "engine/ListView.h"

#include <algorithm>
#include <set>

namespace engine {

// --- items ---------------------------------------------------------------------------------

std::shared_ptr<ListItem> ListItem::create() { return std::make_shared<ListItem>(); }

// With the anchor at the corner, placeItem can give the lower left corner as the position.
ListItem::ListItem() { setAnchorPoint({0, 0}); }

void ListItem::setContent(NodePtr content) {
    if (content_ == content) return;
    if (content_) removeChild(content_);
    content_ = std::move(content);
    if (!content_) return;
    // The content must leave its old parent before it is added here; content_ keeps it alive in
    // between.
    if (content_->parent()) content_->removeFromParent(false);
    addChild(content_);
    layoutContent();
}

// Centres the scaled content, then shifts by its anchor unless the node ignores it. In a box 100
// wide, content 40 wide at scale 0.5 takes 20, so its left edge is at 40 and an anchor of 0.5 puts
// the position at 50.
void ListItem::layoutContent() {
    if (!content_) return;
    const Size box = contentSize();
    const Size c{content_->contentSize().width * content_->scaleX(),
                 content_->contentSize().height * content_->scaleY()};
    Vec2 p{(box.width - c.width) / 2, (box.height - c.height) / 2};
    if (!content_->isIgnoreAnchorPointForPosition()) {
        const Vec2 a = content_->anchorPoint();
        p = p + Vec2{a.x * c.width, a.y * c.height};
    }
    content_->setPosition(p);
}

// --- list ----------------------------------------------------------------------------------

std::shared_ptr<ListView> ListView::create(Size viewSize, Direction direction) {
    auto list = std::make_shared<ListView>();
    // Any direction other than horizontal becomes vertical.
    list->setDirection(direction == Direction::Horizontal ? Direction::Horizontal : Direction::Vertical);
    list->setContentSize(viewSize);
    return list;
}

ListView::ListView() = default;

float ListView::slotLength(Size item) const {
    return vertical() ? margin_.top + item.height + margin_.bottom : margin_.left + item.width + margin_.right;
}

// Offsets run from the start of the list and include the margins. Three items 40 high with margins
// of 5 above and below start at 0, 50 and 100, with a total of 150.
void ListView::measure() {
    const std::size_t n = delegate_.count ? delegate_.count() : 0;
    offsets_.resize(n);
    sizes_.resize(n);
    float at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sizes_[i] = delegate_.itemSize ? delegate_.itemSize(i) : itemSize_;
        offsets_[i] = at;
        at += slotLength(sizes_[i]);
    }
    total_ = at;
}

void ListView::reloadData() {
    measure();
    refreshing_ = true;  // the resize below moves the container; refill once after it
    const Size view = contentSize();
    setInnerContainerSize(vertical() ? Size{view.width, total_} : Size{total_, view.height});
    refreshing_ = false;
    // Runs with the flag cleared, since refresh returns at once while it is set. Items already on
    // show are filled again too, as their data may have changed.
    refresh(true);
}

void ListView::onContainerMoved() {
    if (!refreshing_) refresh(false);
}

void ListView::placeItem(ListItem& item, std::size_t index) const {
    const Size s = sizes_[index];
    item.setContentSize(s);
    if (vertical()) {
        // Offsets count down from the top while positions count up from the bottom. In a container
        // 300 high, an item 40 high at offset 50 with a top margin of 5 gets y = 300 - 50 - 5 - 40
        // = 205.
        const float slotTop = innerContainerSize().height - offsets_[index];
        item.setPosition(margin_.left, slotTop - margin_.top - s.height);
    } else {
        item.setPosition(offsets_[index] + margin_.left, margin_.bottom);
    }
}

std::vector<std::size_t> ListView::visibleIndices() const {
    std::vector<std::size_t> out;
    for (auto& [index, item] : shown_) out.push_back(index);
    return out;
}

std::shared_ptr<ListItem> ListView::itemAt(std::size_t index) const {
    auto it = shown_.find(index);
    return it == shown_.end() ? nullptr : it->second;
}

// Brings the shown items in line with the view. With refillAll false, items that stay in view are
// left untouched; with true they are placed and filled again.
void ListView::refresh(bool refillAll) {
    if (refreshing_) return;
    refreshing_ = true;
    // The view's extent in list coordinates: [from, to) measured from the list's start.
    const Vec2 p = innerContainerPosition();
    const Size view = contentSize(), inner = innerContainerSize();
    // For a container 300 high in a view of 100, y = -200 shows the top (from = 0) and y = 0 shows
    // the end (from = 200).
    const float from = vertical() ? inner.height + p.y - view.height : -p.x;
    const float to = from + (vertical() ? view.height : view.width);

    std::set<std::size_t> wanted;
    if (!offsets_.empty()) {
        // Finds the first slot starting after the view's edge and steps back one, to the slot that
        // may straddle it. With offsets 0, 50, 100 and from = 60, the search stops at 2 and the
        // loop starts at 1.
        auto it = std::upper_bound(offsets_.begin(), offsets_.end(), from);
        std::size_t i = it == offsets_.begin() ? 0 : static_cast<std::size_t>(it - offsets_.begin()) - 1;
        for (; i < offsets_.size() && offsets_[i] < to; ++i)
            if (offsets_[i] + slotLength(sizes_[i]) > from) wanted.insert(i);
    }

    // Put aside what left the view.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        innerContainer().removeChild(it->second);
        // Leaving items go aside before new ones are placed, so this same pass can reuse them.
        spare_.push_back(it->second);
        it = shown_.erase(it);
    }

    std::vector<std::size_t> appeared;
    for (std::size_t index : wanted) {
        auto found = shown_.find(index);
        const bool isNew = found == shown_.end();
        if (!isNew && !refillAll) continue;
        std::shared_ptr<ListItem> item;
        if (!isNew) {
            item = found->second;
        } else if (!spare_.empty()) {
            item = spare_.back();
            spare_.pop_back();
        } else {
            item = ListItem::create();
            ++created_;
        }
        // The index and position are set before the delegate fills the item, so it sees them up to
        // date; a reused item still holds its earlier content until then.
        item->index_ = index;
        placeItem(*item, index);
        if (isNew) {
            innerContainer().addChild(item);
            shown_[index] = item;
            appeared.push_back(index);
        }
        if (delegate_.fillItem) delegate_.fillItem(*item, index);
    }
    // Cleared before the callbacks, so one of them may scroll or reload the list.
    refreshing_ = false;

    if (!visibleCallback_) return;
    // A callback may drop the last outside reference to the list; this one keeps it alive until
    // the loop ends.
    auto keepAlive = weak_from_this().lock();
    for (std::size_t index : appeared) {
        if (!shown_.count(index)) continue;  // a callback reloaded and it went
        // A copy, so a callback that replaces visibleCallback_ does not destroy the function being
        // run.
        auto keep = visibleCallback_;
        keep(*this, index);
    }
}

// Brings the start of the item's slot to the start of the view, reversing the formula in refresh.
// With offset 50, a view of 100 and a container of 300, y is -150, which refresh reads as from =
// 50. An index past the last measured item is ignored.
void ListView::scrollToItem(std::size_t index, double seconds) {
    if (index >= offsets_.size()) return;
    const Size view = contentSize(), inner = innerContainerSize();
    const Vec2 p = innerContainerPosition();
    if (vertical())
        scrollToPosition({p.x, offsets_[index] + view.height - inner.height}, seconds);
    else
        scrollToPosition({-offsets_[index], p.y}, seconds);
}

}  // namespace engine
