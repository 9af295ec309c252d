#pragma once
// The phone step of a password reset (kind 1 bank, 2 account): an SMS code to the phone that
// is the stored account's name, then the new password in LayerSettingPwd. An account name
// that is no phone number gets the customer-service text instead.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialog/PanelPopup.h"
#include "framework_extend/NodeEx.h"

class SafeBoxPwdForgot : public dialog::PanelPopup {
public:
    using Callback = std::function<void(std::optional<int>)>;
    static constexpr int kResendSeconds = 60;
    static constexpr const char* kServiceText =
        "您当前绑定的帐号非手机号，请联系客服找回，客服QQ：4001357924。";
    static constexpr const char* kUnreadableReply = "验证码发送失败，请重试";

    static std::shared_ptr<SafeBoxPwdForgot> create(int kind, Callback callback = nullptr);
    SafeBoxPwdForgot(int kind, Callback callback);
    int mode() const { return kind_; }  // 1 bank, 2 account

private:
    void finish();
    void requestCode();
    void tick();
    void stopCountdown();
    void next();

    int kind_;
    Callback callback_;
    std::string phone_;
    std::shared_ptr<engine::EditBox> code_;
    std::shared_ptr<engine::Button> resend_;
    NodeEx::TimerHandle countdown_;
    int left_ = 0;
};
