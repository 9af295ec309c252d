/*
 * Checks a phone number and an SMS code, then hands both to the set-password popup. The boxes
 * write into phone_ and code_, and the verify button sends the request through post(). next()
 * compares the typed values with the number and code held by verifyBtn_, so a request has to come
 * before it. The login form's dim layer is hidden meanwhile, and closePopup() brings it back.
 */
#include "login/LayerPwdForgot.h"

#include "Constants.h"
#include "LanguageConfig.h"
#include "const.h"
#include "dialog/LayerUnLoginSettingPwd.h"
#include "game.h"
#include "login/AccountForm.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {

using Mode = engine::EditBox::InputMode;
constexpr float kRowGap = 55;

}  // namespace

std::shared_ptr<LayerPwdForgot> LayerPwdForgot::create(engine::NodePtr dimLayer, engine::NodePtr loginLayer) {
    auto layer = std::make_shared<LayerPwdForgot>(std::move(dimLayer), std::move(loginLayer));
    layer->build();
    return layer;
}

// Both layers are kept as weak pointers, so the popup does not keep the login scene's nodes alive.
LayerPwdForgot::LayerPwdForgot(engine::NodePtr dimLayer, engine::NodePtr loginLayer)
    : DialogFrame(120, kPanelSize), colorLayer_(dimLayer), parent_(loginLayer) {}

void LayerPwdForgot::build() {
    const engine::Vec2 c = centre();
    std::weak_ptr<LayerPwdForgot> weak = std::static_pointer_cast<LayerPwdForgot>(shared_from_this());
    account_form::addTitle(*this, "验证手机", {c.x, c.y + kPanelSize.height / 2 - 30});
    closeBtn_ = account_form::addCloseButton(*this, "texture/login/lr_close.png", c, kPanelSize, [weak] {
        if (auto self = weak.lock()) self->closePopup();
    });
    // The rows (caption, gap, 240-point box) are centred in the panel, so the captions stay on it.
    const float left = c.x + 34;
    phoneBox_ = account_form::addRow(
        *this, {"手机号", "11位数字手机号", 240, Mode::PhoneNumber, Constants::INPUT_LEN::PHONE_NUMBER, false, false},
        {left, c.y + kRowGap / 2}, [weak](const std::string& text) {
            if (auto self = weak.lock()) self->phone_ = text;
        });
    // The narrower code box is shifted left by (240 - 130) / 2 = 55 to line up with the phone box.
    // Its centre is at c.x - 21 and both left edges are at c.x - 86. The verify button, 110 wide,
    // is centred at c.x + 109, which leaves a gap of 10 after the code box.
    const float codeWidth = 130;
    codeBox_ = account_form::addRow(
        *this, {"验证码", "验证码", codeWidth, Mode::PhoneNumber, Constants::INPUT_LEN::VERIFY_CODE, false, false},
        {left - (240 - codeWidth) / 2, c.y - kRowGap / 2}, [weak](const std::string& text) {
            if (auto self = weak.lock()) self->code_ = text;
        });
    auto verify = account_form::addButton(*this, dialog::kBlueButton, phone_code::kButtonTitle, 16, BTN_BLUE_LAB,
                                          {left - (240 - codeWidth) / 2 + codeWidth / 2 + 10 + 55, c.y - kRowGap / 2},
                                          [weak] {
                                              auto self = weak.lock();
                                              if (!self) return;
                                              const auto uid = utils::wholeField(game.player, "uid");
                                              // Before a login there may be no uid in the player
                                              // record, and "1" is sent in its place.
                                              self->post(uid ? std::to_string(*uid) : "1", self->phone_, "2");
                                          });
    verify->setContentSize({110, 40});
    verifyBtn_ = phone_code::CodeButton::create(verify);
    nextBtn_ = account_form::addButton(*this, dialog::kOrangeButton, "下一步", 20, BTN_YELLOW_LAB,
                                       {c.x, c.y - kPanelSize.height / 2 + 40}, [weak] {
                                           if (auto self = weak.lock()) self->next();
                                       });
}

void LayerPwdForgot::post(const std::string& uid, const std::string& phone, const std::string& type,
                          const std::string& code) {
    verifyBtn_->request(phone, {{"uid", uid}, {"tel", phone}, {"code", code}, {"type", type}});
}

void LayerPwdForgot::next() {
    auto toastKey = [](const char* key) { utils::showToast(std::string(Language::get(key))); };
    // The checks run from the number's form to the code's length, then to the match with the
    // request. If the number is edited after the code was requested, the third check stops it even
    // when the code is right.
    if (!phone_code::checkPhoneNumber(phone_)) return;
    if (code_.size() != Constants::INPUT_LEN::VERIFY_CODE) {
        toastKey("WRONG_PHONE_VERIFY_CODE1");
        return;
    }
    // tel() and code() can be empty, as before any request, so each is tested before it is
    // dereferenced.
    if (!verifyBtn_->tel() || *verifyBtn_->tel() != phone_) {
        toastKey("WRONG_SAME_PHONE_NUMBER");
        return;
    }
    if (!verifyBtn_->code() || *verifyBtn_->code() != code_) {
        toastKey("WRONG_PHONE_VERIFY_CODE2");
        return;
    }
    if (!game.tipLayer) return;
    // This popup stays open beneath the new one, which receives a pointer to it along with the dim
    // layer, the number and the code. The dim layer pointer is null if that layer is already gone.
    game.tipLayer->addChild(
        LayerUnLoginSettingPwd::create(kLoginPasswordKind, shared_from_this(), colorLayer_.lock(), phone_, code_),
        kSetPasswordDepth);
}

void LayerPwdForgot::closePopup() {
    // A second call must do nothing, or it would show the dim layer again after the popup is gone.
    // Calling close() directly would skip the next step and leave the login form hidden.
    if (isClosed()) return;
    if (auto dim = colorLayer_.lock()) dim->setVisible(true);
    close();
}
