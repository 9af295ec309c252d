#pragma once
// The forgotten-password popup of the login form: the player proves the phone number that is
// the account name with an SMS code (type 2), then the set-password popup takes the new
// password. While it is open the login form's dim layer is hidden; closing shows it again.

#include <memory>
#include <string>

#include <engine/EditBox.h>

#include "dialog/DialogFrame.h"
#include "login/PhoneCode.h"

class LayerPwdForgot : public dialog::DialogFrame {
public:
    static constexpr engine::Size kPanelSize{400, 260};
    static constexpr int kSetPasswordDepth = 1999;
    static constexpr int kLoginPasswordKind = 3;

    static std::shared_ptr<LayerPwdForgot> create(engine::NodePtr dimLayer, engine::NodePtr loginLayer);
    LayerPwdForgot(engine::NodePtr dimLayer, engine::NodePtr loginLayer);

    // Sends the SMS request with the type and code (empty when none).
    void post(const std::string& uid, const std::string& phone, const std::string& type, const std::string& code = "");
    // The checks of "下一步", then the set-password popup.
    void next();
    // Shows the dim layer again and removes the popup.
    void closePopup();

    // The number and the code as typed; the set-password popup sends the code to the server.
    const std::string& phone() const { return phone_; }
    const std::string& typedCode() const { return code_; }

    std::shared_ptr<engine::EditBox> phoneBox() const { return phoneBox_; }
    std::shared_ptr<engine::EditBox> codeBox() const { return codeBox_; }
    std::shared_ptr<engine::Button> verifyButton() const { return verifyBtn_->button(); }
    std::shared_ptr<engine::Button> nextButton() const { return nextBtn_; }
    std::shared_ptr<engine::Button> closeButton() const { return closeBtn_; }

private:
    void build();

    std::weak_ptr<engine::Node> colorLayer_, parent_;
    std::shared_ptr<phone_code::CodeButton> verifyBtn_;
    std::shared_ptr<engine::EditBox> phoneBox_, codeBox_;
    std::shared_ptr<engine::Button> nextBtn_, closeBtn_;
    std::string phone_, code_;
};
