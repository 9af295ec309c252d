#pragma once
// Binding a named account and password to the playing account (no screen opens it today).
// The info centre is its parent; a bind rebuilds the centre's account buttons. With a
// callback the popup also offers "退出游戏", and the callback runs 2 s after a bind.

#include <functional>
#include <memory>
#include <string>

#include <engine/EditBox.h>
#include <nlohmann/json.hpp>

#include "dialog/DialogFrame.h"

class ProfileView;

class LayerAccountBind : public dialog::DialogFrame {
public:
    static constexpr engine::Size kPanelSize{550, 280};
    static constexpr double kCallbackDelay = 2;
    static constexpr const char* kEmptyText = "输入不能为空";

    static std::shared_ptr<LayerAccountBind> create(int kind, std::function<void()> callback,
                                                    std::shared_ptr<ProfileView> parent);
    LayerAccountBind(int kind, std::function<void()> callback, std::shared_ptr<ProfileView> parent);

    void bindAccount(const std::string& account, const std::string& password);
    // Signs the data (field "sig_") and posts its JSON as the form field "data"; the callback
    // gets the reply body.
    static void post(const std::string& url, nlohmann::json data, std::function<void(const std::string&)> callback);

    std::shared_ptr<engine::EditBox> accountBox() const { return accountBox_; }
    std::shared_ptr<engine::EditBox> passwordBox() const { return passwordBox_; }
    std::shared_ptr<engine::Button> bindButton() const { return bindBtn_; }
    std::shared_ptr<engine::Button> exitButton() const { return exitBtn_; }
    const std::string& title() const { return title_; }

protected:
    void onOutsideTap() override { close(); }

private:
    void build();
    void onBound(int result, const std::string& account, const std::string& password);

    std::function<void()> callback_;
    std::weak_ptr<ProfileView> parent_;
    std::shared_ptr<engine::EditBox> accountBox_, passwordBox_;
    std::shared_ptr<engine::Button> bindBtn_, exitBtn_;
    std::string account_, password_, title_;
};
