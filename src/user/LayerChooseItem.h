#pragma once
// How many of an owned item to use up: one column per item with minus and plus around the
// picked count, the total (count x 10,000) and "消耗", which hands the count to the action
// and sets the column back to 0. Its use is clearing thrown eggs. The popup stays until its
// opener removes it or a touch lands outside it.
//
// The most a column can pick is the own count when the popup opened; the opener keeps a
// request from being sent twice while one is on its way.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dialog/PanelPopup.h"
#include "net/NetGift.h"

class LayerChooseItem : public dialog::PanelPopup {
public:
    static constexpr std::int64_t kUnitCost = 10'000;
    static constexpr int kDepth = 999;

    using Completion = NetGift::ClearEggsCallback;
    using Action = std::function<void(std::int64_t count, Completion value)>;

    static std::shared_ptr<LayerChooseItem> create(std::vector<int> itemIds, Action action, Completion value = nullptr);
    LayerChooseItem(std::vector<int> itemIds, Action action, Completion value);

    std::int64_t picked(std::size_t column) const { return columns_.at(column).picked; }
    std::int64_t limit(std::size_t column) const { return columns_.at(column).limit; }
    void plus(std::size_t column);
    void minus(std::size_t column);
    void use(std::size_t column);

private:
    void onOutsideTap() override { removeFromParent(); }
    void refresh(std::size_t column);

    struct Column {
        int id = 0;
        std::int64_t limit = 0;
        std::int64_t picked = 0;
        std::shared_ptr<display::TTFLabel> count, total;
    };
    std::vector<Column> columns_;
    Action action_;
    Completion value_;
};
