#pragma once
// A list view: a scroll view whose rows come from a delegate (how many, how big, what
// each shows). Only the rows inside the view rectangle exist as nodes; a row that scrolls
// out is put aside and handed back to the delegate for the next row that scrolls in, so a
// long list costs only its visible rows. A vertical list runs top to bottom, a horizontal
// one left to right.
//
// Each row is a ListItem of the row's size, placed in a slot that adds the list's item
// margin around it. The delegate fills an item: a fresh one has no content yet, a reused
// one still holds the content of the row it showed before.
//
// "Item visible" callbacks report each row that comes into view (after it is filled), so a
// screen can fetch more rows when the last ones show; the callback may change the data and
// call reloadData().

#include <functional>
#include <map>
#include <vector>

#include "engine/ScrollView.h"

namespace engine {

class ListItem : public Node {
public:
    static std::shared_ptr<ListItem> create();
    ListItem();

    // The row this item shows now.
    std::size_t index() const { return index_; }
    NodePtr content() const { return content_; }
    // Replaces the content; its box is centred in the item.
    void setContent(NodePtr content);
    // Centres the content's box again (after its size changed).
    void layoutContent();

protected:
    void onContentSizeChanged() override { layoutContent(); }

private:
    friend class ListView;
    std::size_t index_ = 0;
    NodePtr content_;
};

struct ListViewDelegate {
    std::function<std::size_t()> count;
    // Absent: every row has the list's item size.
    std::function<Size(std::size_t index)> itemSize;
    std::function<void(ListItem& item, std::size_t index)> fillItem;
};

class ListView : public ScrollView {
public:
    using ItemCallback = std::function<void(ListView& list, std::size_t index)>;

    static std::shared_ptr<ListView> create(Size viewSize, Direction direction = Direction::Vertical);
    ListView();

    void setDelegate(ListViewDelegate delegate) { delegate_ = std::move(delegate); }
    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size) { itemSize_ = size; }
    const Margin& itemMargin() const { return margin_; }
    void setItemMargin(Margin margin) { margin_ = margin; }

    // Reads the count and sizes from the delegate and refills the rows in view. The rows on
    // screen stay where they are (measured from the start of the list).
    void reloadData();
    std::size_t itemCount() const { return offsets_.size(); }

    // The item showing that row, when it is in view.
    std::shared_ptr<ListItem> itemAt(std::size_t index) const;
    // Rows in view, in order.
    std::vector<std::size_t> visibleIndices() const;
    // Items made so far (in view and put aside).
    std::size_t itemsCreated() const { return created_; }

    // Brings the row to the start (top or left) of the view, as far as the list allows.
    void scrollToItem(std::size_t index, double seconds);
    void jumpToItem(std::size_t index) { scrollToItem(index, 0); }

    void setItemVisibleCallback(ItemCallback callback) { visibleCallback_ = std::move(callback); }

protected:
    void onContainerMoved() override;

private:
    bool vertical() const { return direction() != Direction::Horizontal; }
    // The slot's extent along the list (item plus margins).
    float slotLength(Size item) const;
    void measure();
    void placeItem(ListItem& item, std::size_t index) const;
    void refresh(bool refillAll);

    ListViewDelegate delegate_;
    Size itemSize_;
    Margin margin_;
    std::vector<float> offsets_;  // start of each slot from the list's start
    std::vector<Size> sizes_;
    float total_ = 0;
    std::map<std::size_t, std::shared_ptr<ListItem>> shown_;
    std::vector<std::shared_ptr<ListItem>> spare_;
    std::size_t created_ = 0;
    bool refreshing_ = false;
    ItemCallback visibleCallback_;
};

}  // namespace engine
