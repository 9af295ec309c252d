#pragma once
// The new account password after the login scene's SMS step (logged out): posted with the
// typed code to the SMS endpoint; on success the account is stored with it and signed in,
// connecting first when the login scene has no connection.

#include <memory>
#include <string>

#include "dialog/PanelPopup.h"

class LayerUnLoginSettingPwd : public dialog::PanelPopup {
public:
    static constexpr int kDepth = 1999;

    static std::shared_ptr<LayerUnLoginSettingPwd> create(int kind, engine::NodePtr parent, engine::NodePtr colorlayer,
                                                          std::string phone, std::string code);
    LayerUnLoginSettingPwd(int kind, engine::NodePtr parent, engine::NodePtr colorlayer, std::string phone,
                           std::string code);
    int kind() const { return kind_; }
    const std::string& phone() const { return phone_; }

private:
    void confirm();
    void replied(const std::string& body, const std::string& password);

    int kind_;
    std::weak_ptr<engine::Node> phoneStep_, loginForm_;
    std::string phone_, code_;
    std::shared_ptr<engine::EditBox> field_;
};
