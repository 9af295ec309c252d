#pragma once
// The set-password popup for the login password after a verified phone (kind 3), opened by the
// forgotten-password popup with itself, the login form's dim layer and the phone number. For
// now a box with its title and the number that closes; the new password comes with the bank's
// password dialogs.

#include <memory>
#include <string>

#include "dialog/PlainScreen.h"

class LayerUnLoginSettingPwd : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerUnLoginSettingPwd> create(int kind, engine::NodePtr forgotPopup, engine::NodePtr dimLayer,
                                                          std::string phone);
    LayerUnLoginSettingPwd(int kind, engine::NodePtr forgotPopup, engine::NodePtr dimLayer, std::string phone);

    int kind() const { return kind_; }
    const std::string& phone() const { return phone_; }

private:
    int kind_;
    std::weak_ptr<engine::Node> forgot_, dim_;
    std::string phone_;
};
