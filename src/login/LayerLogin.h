#pragma once
// The login scene's main layer: the login form (account and password, "登  录" and the guest
// button "游客登录") in a dim layer over the splash background. Building it ends the login
// that ran before: the outgoing player's chat and unread-mail count are saved, then the
// per-login fields of `game` are reset and the socket is closed.
//
// The stored account is read once, when the layer is built. The form's values are what the
// boxes show; a stored password stands behind the seven dots "●●●●●●●" until the box is edited.

#include <memory>
#include <optional>
#include <string>

#include <engine/EditBox.h>
#include <engine/EventDispatcher.h>

#include "MainLayer.h"
#include "utils/Account.h"

namespace engine {
class Button;
class LayerColor;
struct KeyListener;
}  // namespace engine

class LayerLogin : public MainLayer {
public:
    static constexpr const char* kStoredDots = "●●●●●●●";
    static constexpr const char* kNoStoredValue = "@hrw";  // a stored password the box never takes
    static constexpr engine::Size kFormSize{380, 250};
    static constexpr engine::Size kBoxSize{250, 40};
    static constexpr double kLoginWait = 3;
    static constexpr double kGuestWait = 13;
    static constexpr int kDimZ = 999;

    static std::shared_ptr<LayerLogin> create();
    LayerLogin() = default;
    ~LayerLogin() override;

    void initView();
    // Builds or rebuilds the login form in the dim layer.
    void showLoginLayer();
    void onGuestEvent_();
    bool onKeypadClicked(engine::KeyEvent::Key key);
    void onBackClick();
    // Ends the main loop and asks the host to close the app.
    static void exit();

    // What tests look at.
    const std::optional<utils::Account>& account() const { return account_; }
    const std::string& accountValue() const { return accountValue_; }
    const std::string& passwordValue() const { return passwordValue_; }
    std::shared_ptr<engine::LayerColor> colorLayer() const { return colorLayer_; }
    std::shared_ptr<engine::EditBox> accountBox() const { return accountBox_; }
    std::shared_ptr<engine::EditBox> passwordBox() const { return passwordBox_; }
    std::shared_ptr<engine::Button> loginButton() const { return loginButton_; }
    std::shared_ptr<engine::Button> loginButtonA() const { return loginButtonA_; }

private:
    void build();
    void resetLoginFields();
    void onLoginPressed();
    void onGuestPressed();
    void lockButtons();
    // Logs in now when connected; otherwise connects first and logs in when it stands.
    static void loginWith(const std::string& name, const std::string& password);

    std::optional<utils::Account> account_;
    std::shared_ptr<engine::LayerColor> colorLayer_;
    std::shared_ptr<engine::EditBox> accountBox_, passwordBox_;
    std::shared_ptr<engine::Button> loginButton_, loginButtonA_;
    std::shared_ptr<engine::KeyListener> backKey_;
    std::string accountValue_, passwordValue_;
    engine::ListenerHandle guestListener_ = 0;
};
