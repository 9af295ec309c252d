#pragma once
// The payment step of a private-table creation: the way of paying and the hours, then the
// create request; once the table is made the player enters it.

#include <memory>

#include "dialog/DialogFrame.h"
#include "engine/CheckBoxGroup.h"
#include "privateTable/PrivateCreation.h"

class LayerEstablish : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 120;
    static constexpr engine::Size kBoxSize{400, 300};
    static constexpr int kZOrder = 999;
    static constexpr std::int64_t kMinHours = 1, kMaxHours = 48;

    static std::shared_ptr<LayerEstablish> create(privateTable::Values values);
    explicit LayerEstablish(privateTable::Values values);

    const privateTable::Values& values() const { return values_; }
    std::shared_ptr<engine::CheckBoxGroup> payWays() const { return ways_; }
    std::shared_ptr<engine::Button> minusButton() const { return minus_; }
    std::shared_ptr<engine::Button> plusButton() const { return plus_; }
    std::shared_ptr<engine::Button> createButton() const { return create_; }
    std::shared_ptr<display::TTFLabel> hoursLabel() const { return hours_; }

protected:
    void onOutsideTap() override { close(); }

private:
    void stepHours(int by);
    void send();

    privateTable::Values values_;
    std::shared_ptr<engine::CheckBoxGroup> ways_;
    std::shared_ptr<engine::Button> minus_, plus_, create_;
    std::shared_ptr<display::TTFLabel> hours_;
};
