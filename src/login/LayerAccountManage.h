#pragma once
// Switch account or change the password (no screen opens it today).

#include <memory>

#include "dialog/DialogFrame.h"

class LayerAccountManage : public dialog::DialogFrame {
public:
    static constexpr engine::Size kPanelSize{300, 150};
    static constexpr int kPopupDepth = 999;

    static std::shared_ptr<LayerAccountManage> create();
    LayerAccountManage();

    // Ends this login and opens the login scene without logging in by itself.
    void switchAccount();
    void changePassword();

    std::shared_ptr<engine::Button> switchButton() const { return switchBtn_; }
    std::shared_ptr<engine::Button> passwordButton() const { return passwordBtn_; }

protected:
    void onOutsideTap() override { close(); }

private:
    void build();
    std::shared_ptr<engine::Button> switchBtn_, passwordBtn_;
};
