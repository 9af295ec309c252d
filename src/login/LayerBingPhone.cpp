/*
 * Binds a phone number and a password to the current player after a verification code was
 * requested and entered. The boxes copy their text into members; the code button sends the request
 * and remembers its number and code, which confirm compares with the input before calling the
 * server. onBound runs on the server's answer: it stores the account, shows an information popup,
 * updates the profile view and announces the bind. Callbacks hold the popup weakly, so they do
 * nothing once it is destroyed.
 */
#include "login/LayerBingPhone.h"

#include "Constants.h"
#include "LanguageConfig.h"
#include "const.h"
#include "dialog/LayerPopInfo.h"
#include "game.h"
#include "login/AccountForm.h"
#include "net/Net.h"
#include "user/ProfileView.h"
#include "utils/Account.h"
#include "utils/InputCheck.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"
#include "utils/UserSettings.h"

namespace {

using Mode = engine::EditBox::InputMode;
constexpr float kRowGap = 50;

// Empty when the record has no usable whole number.
std::string ownUid() {
    const auto uid = utils::wholeField(game.player, "uid");
    return uid ? std::to_string(*uid) : "";
}

// The binding reward of the remote configuration as text.
std::string bindReward() {
    auto it = game.configBase.find("bindphone");
    if (it == game.configBase.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    // A number becomes its JSON text, so 50 gives "50"; types other than string and number give an
    // empty text.
    if (it->is_number()) return it->dump();
    return "";
}

}  // namespace

std::shared_ptr<LayerBingPhone> LayerBingPhone::create(std::shared_ptr<ProfileView> parent) {
    auto layer = std::make_shared<LayerBingPhone>(std::move(parent));
    // Has to follow make_shared, because build takes a weak pointer from shared_from_this.
    layer->build();
    return layer;
}

LayerBingPhone::LayerBingPhone(std::shared_ptr<ProfileView> parent)
    : DialogFrame(150, kPanelSize), parent_(parent) {}

void LayerBingPhone::build() {
    const engine::Vec2 c = centre();
    std::weak_ptr<LayerBingPhone> weak = std::static_pointer_cast<LayerBingPhone>(shared_from_this());
    account_form::addTitle(*this, "绑定帐号", {c.x, c.y + kPanelSize.height / 2 - 30});
    account_form::addCloseButton(*this, "texture/common/pop_close.png", c, kPanelSize, [weak] {
        if (auto self = weak.lock()) self->close();
    });

    // This is the centre x of the 240 wide boxes, not their left edge: they reach from c.x - 150
    // to c.x + 90.
    const float left = c.x - 30;
    phoneBox_ = account_form::addRow(
        *this, {"手机号", "输入11位手机号", 240, Mode::PhoneNumber, Constants::INPUT_LEN::PHONE_NUMBER, false, true},
        {left, c.y + kRowGap}, [weak](const std::string& text) {
            if (auto self = weak.lock()) self->phone_ = text;
        });
    passwordBox_ = account_form::addRow(
        *this, {"密码", "输入6~15位密码", 240, Mode::EmailAddress, Constants::INPUT_LEN::PASSWORD, true, false},
        {left, c.y}, [weak](const std::string& text) {
            if (auto self = weak.lock()) self->password_ = text;
        });
    const float codeWidth = 130;
    // The shorter box shifts left by (240 - 130) / 2 = 55, so its left edge lines up with the
    // boxes above. It ends at c.x - 20, which leaves room for the code button from c.x + 50 to c.x
    // + 170.
    codeBox_ = account_form::addRow(
        *this, {"验证码", "输入验证码", codeWidth, Mode::PhoneNumber, Constants::INPUT_LEN::VERIFY_CODE, false, true},
        {left - (240 - codeWidth) / 2, c.y - kRowGap}, [weak](const std::string& text) {
            if (auto self = weak.lock()) self->code_ = text;
        });

    auto verify = account_form::addButton(*this, dialog::kBlueButton, phone_code::kButtonTitle, 16, BTN_BLUE_LAB,
                                          {left + 240 / 2 + 20, c.y - kRowGap}, [weak] {
                                              if (auto self = weak.lock()) self->post(ownUid(), self->phone_);
                                          });
    verify->setContentSize({120, 40});
    // The plain button gets its final size first and is then wrapped; later requests and
    // comparisons go through the wrapper.
    verifyBtn_ = phone_code::CodeButton::create(verify);
    confirmBtn_ = account_form::addButton(*this, dialog::kOrangeButton, "确  定", 18, BTN_YELLOW_LAB,
                                          {c.x, c.y - kPanelSize.height / 2 + 35}, [weak] {
                                              if (auto self = weak.lock()) self->confirm();
                                          });
}

// Both arguments go into the request fields, and the phone is also passed separately to the
// wrapper.
void LayerBingPhone::post(const std::string& uid, const std::string& phone) {
    verifyBtn_->request(phone, {{"uid", uid}, {"tel", phone}, {"type", "1"}});
}

// Checks run from the phone number down to the code, and the first failure stops the bind. The two
// helper checks return false without a toast from this method.
void LayerBingPhone::confirm() {
    auto toastKey = [](const char* key) { utils::showToast(std::string(Language::get(key))); };
    if (!phone_code::checkPhoneNumber(phone_)) return;
    // Catches a number edited after the code was requested: a code asked for one number cannot
    // confirm another. Before a request there is nothing to compare, and the check is skipped.
    if (verifyBtn_->requested() && verifyBtn_->tel() && *verifyBtn_->tel() != phone_) {
        toastKey("WRONG_SAME_PHONE_NUMBER");
        return;
    }
    if (!utils::checkAccountInputFormat({password_})) return;
    // A code of the wrong length gets its own message before the comparison with the requested
    // one.
    if (code_.size() != Constants::INPUT_LEN::VERIFY_CODE) {
        toastKey("WRONG_PHONE_VERIFY_CODE1");
        return;
    }
    if (!verifyBtn_->code() || *verifyBtn_->code() != code_) {
        toastKey("WRONG_PHONE_VERIFY_CODE2");
        return;
    }
    std::weak_ptr<LayerBingPhone> weak = std::static_pointer_cast<LayerBingPhone>(shared_from_this());
    // Phone and password are captured by value, so onBound stores the pair that was sent even if
    // the boxes change meanwhile.
    Net.bingPhonReq(phone_, password_, [weak, phone = phone_, password = password_](int result) {
        if (auto self = weak.lock()) self->onBound(result, phone, password);
    });
}

void LayerBingPhone::onBound(int result, const std::string& phone, const std::string& password) {
    // Only 1 counts as success; on another result the form stays open as it was.
    if (result != 1 || isClosed()) return;
    // Resetting `game.onPopup` and closing may release the other owners; this pointer keeps the
    // popup alive to the end of the method.
    auto keep = shared_from_this();
    utils::setAccount(phone, password);
    if (game.tipLayer) {
        // The dots are a fixed text, so neither the password nor its length is shown.
        auto info = LayerPopInfo::create(Language::format("ACCOUNT_BIND", bindReward()), "手机号:" + phone,
                                         "密 码:●●●●●●●");
        game.tipLayer->addChild(info, kInfoDepth);
    }
    if (auto parent = parent_.lock()) parent->addAccountBtn();
    // Another popup registered there in the meantime is left in place.
    if (game.onPopup.get() == this) game.onPopup.reset();
    close();
    utils::userDefault().set("deviceInfo.bind", "2");
    // Sent last, when the account and the bind mark are already stored, so listeners find the
    // finished state.
    Net.dispatchEvent(NetConnection::TASKEVENT, {{"taskType", kAccountBoundTask}});
}
