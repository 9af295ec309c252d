#pragma once
// The change-password popup of an account that has a password: the old password, the new one
// and the new one again; the game server stores the new password. Its "忘记密码?" link opens
// the verify-phone popup for the login password instead.

#include <memory>
#include <optional>
#include <string>

#include <engine/EditBox.h>

#include "dialog/DialogFrame.h"

class LayerPwdUpdate : public dialog::DialogFrame {
public:
    static constexpr engine::Size kPanelSize{380, 270};
    static constexpr int kForgotDepth = 1999;
    static constexpr int kLoginPasswordMode = 2;
    // The link's touch area relative to the screen centre (y up).
    static constexpr float kLinkLeft = 85, kLinkRight = 155, kLinkTop = -85, kLinkBottom = -110;

    static std::shared_ptr<LayerPwdUpdate> create();
    LayerPwdUpdate();

    // The checks, then the change request.
    void updatePwd();

    std::shared_ptr<engine::EditBox> oldBox() const { return oldBox_; }
    std::shared_ptr<engine::EditBox> newBox() const { return newBox_; }
    std::shared_ptr<engine::EditBox> confirmBox() const { return confirmBox_; }
    std::shared_ptr<engine::Button> confirmButton() const { return confirmBtn_; }

private:
    void build();
    void openForgot();

    std::shared_ptr<engine::EditBox> oldBox_, newBox_, confirmBox_;
    std::shared_ptr<engine::Button> confirmBtn_;
    std::string old_, new_;
    std::optional<std::string> confirm_;  // counts once its box has been changed
};
