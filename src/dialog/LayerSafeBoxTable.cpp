/*
 * Lets the player withdraw bank gold through a small form built in the constructor. confirm()
 * checks the amount, then the password, and stops with a toast at the first failure. Only a form
 * that passes sends the request, and its reply runs the callback and removes the popup.
 * hasPassword_, read once at construction, decides both whether the password field exists and
 * whether it is checked.
 */
#include "dialog/LayerSafeBoxTable.h"

#include <algorithm>

#include "Constants.h"
#include "LanguageConfig.h"
#include "dialog/BankInput.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "utils/InputCheck.h"
#include "utils/PaidRequest.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace {
void toastKey(std::string_view key) { utils::showToast(std::string(Language::get(key))); }
}  // namespace

std::shared_ptr<LayerSafeBoxTable> LayerSafeBoxTable::create(std::function<void()> callback) {
    return std::make_shared<LayerSafeBoxTable>(std::move(callback));
}

LayerSafeBoxTable::LayerSafeBoxTable(std::function<void()> callback)
    : PanelPopup({340, 260}, "取款"), callback_(std::move(callback)) {
    // A missing or unreadable field counts as no password, the same as 0.
    hasPassword_ = utils::wholeField(game.player, "bhavedepositpwd").value_or(0) != 0;
    addCloseButton([this] { removeFromParent(); });
    // Rows stand 50 apart, so the layout starts higher when the third one is needed: 185, 135 and
    // 85 against 170 and 120.
    const float top = hasPassword_ ? 185 : 170;
    addLabel("钱包余额:", 20, {110, top}, {1, 0.5f});
    addLabel(std::to_string(utils::bankGold()), 20, {115, top}, {0, 0.5f})->setName("balance");
    addLabel("取出金额:", 20, {110, top - 50}, {1, 0.5f});
    const auto mode = engine::EditBox::InputMode::EmailAddress;
    amount_ = addField({185, top - 50}, {140, 40}, Constants::INPUT_LEN::BANK_PASSWORD, "", false, mode, "amount");
    amount_->setText("1");
    addLabel("万", 20, {272, top - 50});
    blackOnFirstChange(amount_);
    if (hasPassword_) {
        addLabel("钱包密码:", 20, {110, top - 100}, {1, 0.5f});
        password_ = addField({185, top - 100}, {140, 40}, Constants::INPUT_LEN::BANK_PASSWORD, "", true, mode,
                             "password");
        password_->setText(game.depositSafeBoxPwd);
        blackOnFirstChange(password_);
    }
    addButton("确  定", {170, 38}, {150, 48}, [this] { confirm(); }, "confirm");
}

void LayerSafeBoxTable::blackOnFirstChange(const std::shared_ptr<engine::EditBox>& box) {
    // Black reads on the white face only, grey on the dark one.
    box->background()->setTexture("texture/common/input_white_bg.png", box->contentSize());
    utils::greyUntilChanged(*box);
    // The handler gets the box as its argument and captures nothing, so one handler serves both
    // fields and adds no ownership cycle.
    box->setEventCallback([](engine::EditBox& b, engine::EditBox::EventType event) {
        if (event == engine::EditBox::EventType::Changed) utils::showAsTyped(b);
    });
}

void LayerSafeBoxTable::confirm() {
    // The number is read before it is compared, and the limit is tested before the balance, so
    // each failure has its own message.
    const std::string text = amount_->text();
    if (text.empty()) return toastKey("SAFE_BOX_NOTICE2");
    const auto units = bank::wholeNumber(text);
    if (!units) return toastKey("SAFE_BOX_NUMBER");
    // The field counts units of 10,000: a typed "3" asks for 30,000 gold.
    const std::int64_t gold = *units * bank::kUnit;
    if (gold > bank::kMaxGold) return toastKey("SAFE_BOX_NOTICE3");
    if (utils::bankGold() < gold) return toastKey("SAFE_BOX_NOTICE5");
    // password_ is null when the player has no bank password; an empty string is then sent.
    const std::string password = password_ ? password_->text() : std::string();
    if (hasPassword_ && password.empty()) return toastKey("INPUT_PWD_NOT_EMPTY");
    if (hasPassword_ && password.size() < 6) return toastKey("WRONG_PWD_NUMBER_ERROR");
    // The reply may come after the popup was closed. The weak pointer doesn't prolong its life,
    // and the parent check skips a popup already taken off the screen.
    std::weak_ptr<engine::Node> weak = shared_from_this();
    utils::sendPaidRequest(NET_CONFIG::MSG_RESP_WITHDRAW, [&] {
        return Net.userWithdraw(gold, password, [weak](int) {
            auto self = std::static_pointer_cast<LayerSafeBoxTable>(weak.lock());
            if (!self || !self->parent()) return;
            if (self->callback_) self->callback_();
            self->removeFromParent();
        });
    });
}
