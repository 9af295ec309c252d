/*
 * Shows a form for an account name and a password and sends both to the game server to bind them
 * to the current player. Typing copies each box's text into a member, the bind button passes those
 * members to bindAccount, and the server's answer arrives in onBound. A result of 1 stores the
 * credentials, refreshes the profile view and starts a delay, after which the callback runs and
 * the popup closes. Widgets, network and timer reach the popup through weak pointers, so a late
 * event on a destroyed popup does nothing.
 */
#include "login/LayerAccountBind.h"

#include "Constants.h"
#include "HttpUtils.h"
#include "LanguageConfig.h"
#include "const.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "game.h"
#include "login/AccountForm.h"
#include "net/Net.h"
#include "tq_framework/net/HTTP.h"
#include "user/ProfileView.h"
#include "utils/Account.h"
#include "utils/CachedLists.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {

// A string is used as it is and a number is written as JSON text, so "50" and 50 both give 50. A
// missing entry or another type gives an empty text, and the title is still built.
std::string bindReward() {
    auto it = game.configBase.find("bindphone");
    if (it == game.configBase.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return "";
}

}  // namespace

std::shared_ptr<LayerAccountBind> LayerAccountBind::create(int kind, std::function<void()> callback,
                                                           std::shared_ptr<ProfileView> parent) {
    auto layer = std::make_shared<LayerAccountBind>(kind, std::move(callback), std::move(parent));
    // Building is a separate step because it calls shared_from_this, which works only once a
    // shared_ptr owns the layer; inside the constructor it would throw.
    layer->build();
    return layer;
}

// The profile view is stored as a weak pointer, so an open popup does not keep it alive.
LayerAccountBind::LayerAccountBind(int /*kind: no effect*/, std::function<void()> callback,
                                   std::shared_ptr<ProfileView> parent)
    : DialogFrame(150, kPanelSize), callback_(std::move(callback)), parent_(parent) {}

void LayerAccountBind::build() {
    const engine::Vec2 c = centre();
    // The layer owns its buttons and boxes and they own these callbacks; a strong pointer captured
    // here would form a cycle and the popup would never be freed.
    std::weak_ptr<LayerAccountBind> weak = std::static_pointer_cast<LayerAccountBind>(shared_from_this());
    account_form::addCloseButton(*this, "texture/common/pop_close.png", c, kPanelSize, [weak] {
        if (auto self = weak.lock()) self->close();
    });
    // The reward text's placeholder is filled with the configured binding reward.
    title_ = Language::format("ACCOUNT_BIND", bindReward());
    account_form::addTitle(*this, title_, {c.x, c.y + kPanelSize.height / 2 - 40}, 20, {255, 255, 255});
    using Mode = engine::EditBox::InputMode;
    const int most = Constants::INPUT_LEN::PASSWORD;
    accountBox_ = account_form::addRow(*this, {"帐号:", "手机号/QQ/自定义", 350, Mode::Any, most, false, false},
                                       {c.x + 30, c.y + 35}, [weak](const std::string& text) {
                                           if (auto self = weak.lock()) self->account_ = text;
                                       });
    passwordBox_ = account_form::addRow(*this, {"密码:", "推荐填写常用密码6~15位数", 350, Mode::Any, most, true, false},
                                        {c.x + 30, c.y - 20}, [weak](const std::string& text) {
                                            if (auto self = weak.lock()) self->password_ = text;
                                        });
    const float buttonY = c.y - kPanelSize.height / 2 + 45;
    // Alone, the bind button sits in the middle. With a callback it moves 95 to the right, and the
    // exit button takes the mirrored place 95 to the left.
    bindBtn_ = account_form::addButton(*this, dialog::kOrangeButton, "绑定帐号", 20, BTN_YELLOW_LAB,
                                       {callback_ ? c.x + 95 : c.x, buttonY}, [weak] {
                                           if (auto self = weak.lock()) self->bindAccount(self->account_, self->password_);
                                       });
    if (callback_) {
        exitBtn_ = account_form::addButton(*this, dialog::kBlueButton, "退出游戏", 20, BTN_BLUE_LAB,
                                           {c.x - 95, buttonY}, [weak] {
                                               auto self = weak.lock();
                                               if (!self) return;
                                               // The cached rank lists are dropped before the
                                               // callback gets control. This path does not close
                                               // the popup itself.
                                               utils::cleanRank();
                                               if (self->callback_) self->callback_();
                                           });
    }
}

// Only emptiness is checked here; format and length are not. The reply handler captures copies of
// both texts, so what onBound stores is what was sent, even if the player goes on typing while
// waiting.
void LayerAccountBind::bindAccount(const std::string& account, const std::string& password) {
    if (account.empty() || password.empty()) {
        utils::showToast(kEmptyText);
        return;
    }
    std::weak_ptr<LayerAccountBind> weak = std::static_pointer_cast<LayerAccountBind>(shared_from_this());
    Net.bingPhonReq(account, password, [weak, account, password](int result) {
        if (auto self = weak.lock()) self->onBound(result, account, password);
    });
}

void LayerAccountBind::onBound(int result, const std::string& account, const std::string& password) {
    // 1 is the only result treated as success; with another one the popup stays open and nothing
    // is stored.
    if (result != 1 || isClosed()) return;
    utils::setAccount(account, password);
    utils::showToast(std::string(Language::get("BING_ACCOUNT_AWARD")));
    utils::updateMyInfo();
    // The view may have been destroyed since the popup opened, so it is locked first and skipped
    // if gone.
    if (auto parent = parent_.lock()) parent->addAccountBtn();
    std::weak_ptr<LayerAccountBind> weak = std::static_pointer_cast<LayerAccountBind>(shared_from_this());
    // The wait leaves the award toast visible before the callback takes over. The callback runs
    // before close, and without one the popup just closes after the same 2 s.
    NodeEx::setTimeout(*this, [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto keep = self;
        if (self->callback_) self->callback_();
        self->close();
    }, kCallbackDelay);
}

void LayerAccountBind::post(const std::string& url, nlohmann::json data, std::function<void(const std::string&)> callback) {
    // The right side is evaluated first, so the signature is computed over the data before "sig_"
    // is added. `data` is a by-value parameter, so the caller's object stays unchanged.
    data["sig_"] = utils::genSig(data);
    // Compact output, with invalid UTF-8 replaced by U+FFFD; the default handler would throw on
    // such bytes.
    const std::string text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    tq::HTTP::post(url, tq::HTTP::Params{{"data", text}}, [callback = std::move(callback)](const std::string& body) {
        if (callback) callback(body);
    });
}
