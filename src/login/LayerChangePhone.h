#pragma once
// Moving the account to a new phone number (no screen opens it today). The code request for
// the new number and the change itself are not defined, so the code button only counts down
// and the change sends nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <engine/EditBox.h>

#include "dialog/DialogFrame.h"

class LayerChangePhone : public dialog::DialogFrame {
public:
    static constexpr engine::Size kPanelSize{480, 326};
    static constexpr int kLockSeconds = 60;
    static constexpr const char* kButtonTitle = "获取验证码";
    static constexpr const char* kCountdownTitle = "下次获取验证:";

    static std::shared_ptr<LayerChangePhone> create();
    LayerChangePhone();

    void requestCode();
    void confirm();
    // The change request: not defined, so it sends nothing and never calls back.
    void post(std::int64_t /*uid*/, const std::string& /*text*/, std::function<void(int)> /*callback*/) {}

    std::shared_ptr<engine::EditBox> phoneBox() const { return phoneBox_; }
    std::shared_ptr<engine::EditBox> codeBox() const { return codeBox_; }
    std::shared_ptr<engine::Button> codeButton() const { return codeBtn_; }
    std::shared_ptr<engine::Button> confirmButton() const { return confirmBtn_; }

protected:
    void onOutsideTap() override { close(); }

private:
    void build();
    void tick();

    std::shared_ptr<engine::EditBox> phoneBox_, codeBox_;
    std::shared_ptr<engine::Button> codeBtn_, confirmBtn_;
    std::string phone_, code_;
    int countdown_ = 0;
    engine::ActionPtr interval_;
};
