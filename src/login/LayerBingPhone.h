#pragma once
// Binding a guest account to a mobile number: the number, a new password and the SMS code.
// After a bind the number is the account name and the typed password its password, the device
// counts as bound (the login form then offers no guest login) and the account-bound tasks
// advance. The info centre opens it on tipLayer; only its close button, a bind or the back
// key removes it.

#include <memory>
#include <string>

#include <engine/EditBox.h>

#include "dialog/DialogFrame.h"
#include "login/PhoneCode.h"

class ProfileView;

class LayerBingPhone : public dialog::DialogFrame {
public:
    static constexpr engine::Size kPanelSize{450, 290};
    static constexpr int kInfoDepth = 1999;
    static constexpr int kAccountBoundTask = 3;

    static std::shared_ptr<LayerBingPhone> create(std::shared_ptr<ProfileView> parent);
    explicit LayerBingPhone(std::shared_ptr<ProfileView> parent);

    // Sends the SMS request for binding (type 1).
    void post(const std::string& uid, const std::string& phone);
    // The checks of "确  定", then the bind request.
    void confirm();

    // What tests look at.
    std::shared_ptr<engine::EditBox> phoneBox() const { return phoneBox_; }
    std::shared_ptr<engine::EditBox> passwordBox() const { return passwordBox_; }
    std::shared_ptr<engine::EditBox> codeBox() const { return codeBox_; }
    std::shared_ptr<engine::Button> verifyButton() const { return verifyBtn_->button(); }
    std::shared_ptr<engine::Button> confirmButton() const { return confirmBtn_; }

private:
    void build();
    void onBound(int result, const std::string& phone, const std::string& password);

    std::weak_ptr<ProfileView> parent_;
    std::shared_ptr<phone_code::CodeButton> verifyBtn_;
    std::shared_ptr<engine::EditBox> phoneBox_, passwordBox_, codeBox_;
    std::shared_ptr<engine::Button> confirmBtn_;
    std::string phone_, password_, code_;
};
