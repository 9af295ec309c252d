/*
 * Fills a popup with a column per item id, whose buttons move a picked count between 0 and the
 * number owned. A press reaches plus, minus or use with the column's index, changes columns_, and
 * refresh then writes both numbers. What becomes of a count is up to action_, which gets value_
 * along with it.
 */
#include "user/LayerChooseItem.h"

#include <algorithm>
#include <string>

#include "engine/Json.h"
#include "game.h"
#include "user/LayerInteractive.h"

namespace {

constexpr float kColumnWidth = 150;
constexpr float kHeight = 245;
constexpr std::uint8_t kShade = 120;

// Ids count from 1 and the gift array from 0, so id 3 reads gifts[2]. An id outside the array, or
// an entry that is no number, counts as none owned.
std::int64_t ownCount(int id) {
    const auto& gifts = game.player.is_object() && game.player.contains("gift") ? game.player["gift"] : nlohmann::json();
    if (!gifts.is_array() || id < 1 || static_cast<std::size_t>(id) > gifts.size() || !gifts[id - 1].is_number())
        return 0;
    return std::max<std::int64_t>(0, engine::wholeNumber(gifts[id - 1]).value_or(0));
}

}  // namespace

std::shared_ptr<LayerChooseItem> LayerChooseItem::create(std::vector<int> itemIds, Action action, Completion value) {
    return std::make_shared<LayerChooseItem>(std::move(itemIds), std::move(action), std::move(value));
}

// Two items give a panel of 2 x 150 + 10 = 310, with column centres at 80 and 230.
LayerChooseItem::LayerChooseItem(std::vector<int> itemIds, Action action, Completion value)
    : PanelPopup({kColumnWidth * static_cast<float>(itemIds.size()) + 10, kHeight}, "消除鸡蛋", kShade),
      action_(std::move(action)),
      value_(std::move(value)) {
    setName("LayerChooseItem");
    for (std::size_t c = 0; c < itemIds.size(); ++c) {
        Column column;
        column.id = itemIds[c];
        column.limit = ownCount(column.id);
        const float x = 5 + kColumnWidth * (static_cast<float>(c) + 0.5f);
        const std::string n = std::to_string(c + 1);
        auto picture = engine::Sprite::create(LayerInteractive::giftPicture(column.id), {60, 60});
        picture->setScale(0.75f);
        picture->setPosition({x, 160});
        panel()->addChild(picture, 2);
        // The buttons capture the index, not the column, because columns_ may move its elements as
        // it grows.
        addButton("-", {x - 45, 112}, {36, 36}, [this, c] { minus(c); }, "minus" + n);
        addButton("+", {x + 45, 112}, {36, 36}, [this, c] { plus(c); }, "plus" + n);
        column.count = addLabel("0", 20, {x, 112});
        column.count->setName("count" + n);
        column.total = addLabel("0", 18, {x, 76});
        column.total->setName("total" + n);
        addButton("消耗", {x, 34}, {100, 40}, [this, c] { use(c); }, "use" + n);
        columns_.push_back(std::move(column));
    }
}

void LayerChooseItem::refresh(std::size_t c) {
    columns_[c].count->setString(std::to_string(columns_[c].picked));
    columns_[c].total->setString(std::to_string(columns_[c].picked * kUnitCost));
}

void LayerChooseItem::plus(std::size_t c) {
    if (c >= columns_.size() || columns_[c].picked >= columns_[c].limit) return;
    ++columns_[c].picked;
    refresh(c);
}

void LayerChooseItem::minus(std::size_t c) {
    if (c >= columns_.size() || columns_[c].picked <= 0) return;
    --columns_[c].picked;
    refresh(c);
}

void LayerChooseItem::use(std::size_t c) {
    if (c >= columns_.size()) return;
    const std::int64_t count = columns_[c].picked;
    // Back to 0 before the action runs, so a second press hands on nothing.
    columns_[c].picked = 0;
    refresh(c);
    if (count <= 0) return;
    // The limit stays what is owned: a refused clear can be asked for again, and a clear that
    // goes through closes the popup.
    auto self = shared_from_this();
    // action_ is a member, so self keeps the popup alive if the action removes it.
    if (action_) action_(count, value_);
}
