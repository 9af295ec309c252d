#pragma once
// Withdrawal from the bank without leaving the table: the amount in units of 10,000 (it
// starts at "1") and, when the player has a bank password, the password (it starts as the
// remembered one). The callback runs after a successful withdrawal, just before the popup
// removes itself; the close button removes it without calling back.

#include <functional>
#include <memory>

#include "dialog/PanelPopup.h"

class LayerSafeBoxTable : public dialog::PanelPopup {
public:
    static constexpr int kDepth = 2999;

    static std::shared_ptr<LayerSafeBoxTable> create(std::function<void()> callback = nullptr);
    explicit LayerSafeBoxTable(std::function<void()> callback);

private:
    void confirm();
    void blackOnFirstChange(const std::shared_ptr<engine::EditBox>& box);

    std::function<void()> callback_;
    bool hasPassword_ = false;
    std::shared_ptr<engine::EditBox> amount_, password_;
};
