/*
 * Shows a panel where the player types a number and a code, asks for a code and confirms. Each
 * edit box copies its text into a string field through a callback, and both button handlers read
 * those fields, not the boxes. A valid number starts a one-second timer on the code button, and
 * tick() counts it down and restores the title. Confirming hands the typed code to post() and
 * closes the panel when a positive result comes back.
 */
#include "login/LayerChangePhone.h"

#include <algorithm>

#include "LanguageConfig.h"
#include "const.h"
#include "framework_extend/NodeEx.h"
#include "game.h"
#include "login/AccountForm.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {

void toastKey(const char* key) { utils::showToast(std::string(Language::get(key))); }

}  // namespace

std::shared_ptr<LayerChangePhone> LayerChangePhone::create() {
    auto layer = std::make_shared<LayerChangePhone>();
    // build() calls shared_from_this(), which works only once a shared_ptr owns the layer, so it
    // can't move into the constructor.
    layer->build();
    return layer;
}

LayerChangePhone::LayerChangePhone() : DialogFrame(150, kPanelSize) {}

void LayerChangePhone::build() {
    const engine::Vec2 c = centre();
    std::weak_ptr<LayerChangePhone> weak = std::static_pointer_cast<LayerChangePhone>(shared_from_this());
    using Mode = engine::EditBox::InputMode;
    phoneBox_ = account_form::addRow(*this, {"新手机号", "原始密码", 240, Mode::Any, 15, false, false},
                                     {c.x - 20, c.y + 50}, [weak](const std::string& text) {
                                         if (auto self = weak.lock()) self->phone_ = text;
                                     });
    codeBox_ = account_form::addRow(*this, {"验证码", "6~15位数字或密码", 240, Mode::Any, 15, false, false},
                                    {c.x - 20, c.y - 10}, [weak](const std::string& text) {
                                        if (auto self = weak.lock()) self->code_ = text;
                                    });
    codeBtn_ = account_form::addButton(*this, dialog::kBlueButton, kButtonTitle, 16, BTN_BLUE_LAB,
                                       {c.x + 175, c.y + 50}, [weak] {
                                           if (auto self = weak.lock()) self->requestCode();
                                       });
    codeBtn_->setContentSize({120, 40});
    confirmBtn_ = account_form::addButton(*this, dialog::kOrangeButton, "确  定", 20, BTN_YELLOW_LAB,
                                          {c.x, c.y - kPanelSize.height / 2 + 45}, [weak] {
                                              if (auto self = weak.lock()) self->confirm();
                                          });
}

void LayerChangePhone::requestCode() {
    if (phone_.empty()) return toastKey("EMPTY_PHONE_NUMBER");
    // The digit test comes before the length test, so size() below counts digits. Multi-byte
    // characters have already been turned away here.
    if (!std::all_of(phone_.begin(), phone_.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; }))
        return toastKey("NOT_PHONE_NUMBER");
    if (phone_.size() != 11) return toastKey("WRONG_PHONE_NUMBER_LEN");
    NodeEx::setButtonDelayState(codeBtn_, false, kLockSeconds);
    countdown_ = kLockSeconds;
    codeBtn_->setTitleText(kCountdownTitle + std::to_string(countdown_));
    // A timer still running from an earlier request must go first. Two timers would both call
    // tick() and take two off the count each second.
    if (interval_) NodeEx::clearInterval(*codeBtn_, interval_);
    std::weak_ptr<LayerChangePhone> weak = std::static_pointer_cast<LayerChangePhone>(shared_from_this());
    interval_ = NodeEx::setInterval(*codeBtn_, [weak] {
        if (auto self = weak.lock()) self->tick();
    }, 1);
}

// With kLockSeconds at 60 the title runs from 60 down to 1. The 60th tick reaches 0, stops the
// timer and restores the title.
void LayerChangePhone::tick() {
    --countdown_;
    if (countdown_ > 0) {
        codeBtn_->setTitleText(kCountdownTitle + std::to_string(countdown_));
        return;
    }
    NodeEx::clearInterval(*codeBtn_, interval_);
    interval_ = nullptr;
    codeBtn_->setTitleText(kButtonTitle);
}

void LayerChangePhone::confirm() {
    if (code_.empty()) return toastKey("INPUT_CANT_NOT_EMPTY");
    std::weak_ptr<LayerChangePhone> weak = std::static_pointer_cast<LayerChangePhone>(shared_from_this());
    // The uid falls back to 0 when the player record gives none. A result of 0 or less leaves the
    // panel open.
    post(utils::wholeField(game.player, "uid").value_or(0), code_, [weak](int result) {
        if (auto self = weak.lock(); self && result > 0) self->close();
    });
}
