// The bank password popups: set, change, ask before a withdrawal, and the SMS phone step.
#include <array>
#include <type_traits>

#include "Constants.h"
#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "dialog/BankInput.h"
#include "dialog/LayerSettingPwd.h"
#include "dialog/SafeBoxPwdBing.h"
#include "dialog/SafeBoxPwdForgot.h"
#include "dialog/SafeBoxPwdUpdate.h"
#include "dialog/SafeBoxWithdrawPwd.h"
#include "game.h"
#include "net/Net.h"
#include "tq_framework/net/HTTP.h"
#include "net/NET_CONFIG.h"
#include "utils/Account.h"
#include "utils/PaidRequest.h"
#include "utils/Toast.h"

namespace {

using Mode = engine::EditBox::InputMode;

void toastKey(std::string_view key) { utils::showToast(std::string(Language::get(key))); }

// Runs `step` on the popup when it is still open (replies may come after it closed); a step
// that takes only the popup ignores the reply's arguments.
template <class F, class P, class... A>
void callStep(const F& step, P& popup, A&... args) {
    // The choice is made at compile time: the step in requestCode takes the popup and the reply
    // body and uses the first branch, while the password steps take only the popup and use the
    // second. The unused branch is not compiled for that step.
    if constexpr (std::is_invocable_v<const F&, P&, A&...>)
        step(popup, args...);
    else
        step(popup);
}

// Wraps a reply handler for a request that may outlive its popup. The weak reference lets a closed
// popup be freed while the request is pending, and the parent check covers one that was removed
// but is still held elsewhere. The popup must already be owned by a shared_ptr, so call this from
// handlers, not from a constructor. P has to be the popup's real type because the cast back is
// unchecked.
template <class P, class F>
auto whileOpen(P* popup, F step) {
    std::weak_ptr<engine::Node> weak = popup->shared_from_this();
    return [weak, step](auto&&... args) -> void {
        if (auto self = std::static_pointer_cast<P>(weak.lock()); self && self->parent()) callStep(step, *self, args...);
    };
}

}  // namespace

// --- set ------------------------------------------------------------------------------------

std::shared_ptr<SafeBoxPwdBing> SafeBoxPwdBing::create(Callback callback) {
    return std::make_shared<SafeBoxPwdBing>(std::move(callback));
}

SafeBoxPwdBing::SafeBoxPwdBing(Callback callback) : PanelPopup({380, 260}, "设置银行密码"), callback_(std::move(callback)) {
    addCloseButton([this] { finish(std::nullopt); });
    addLabel("密码:", 20, {110, 170}, {1, 0.5f});
    first_ = addField({225, 170}, {210, 40}, Constants::INPUT_LEN::BANK_PASSWORD, "请输入6位密码", true, Mode::Any, "password");
    addLabel("确认密码:", 20, {110, 115}, {1, 0.5f});
    second_ = addField({225, 115}, {210, 40}, Constants::INPUT_LEN::BANK_PASSWORD, "再次输入密码", true, Mode::Any, "again");
    addButton("确  定", {100, 45}, {130, 48}, [this] { confirm(); }, "confirm");
    addButton("取  消", {280, 45}, {130, 48}, [this] { finish(std::nullopt); }, "cancel");
}

// Every way out of this popup ends here, with nothing for close and cancel and 1 after success.
// The callback runs while the popup is still on screen, and the local reference keeps the popup
// valid should the callback remove it.
void SafeBoxPwdBing::finish(std::optional<int> result) {
    auto self = shared_from_this();
    if (callback_) callback_(result);
    removeFromParent();
}

void SafeBoxPwdBing::confirm() {
    // The fault is a language key, not finished text. The popup stays open, so the player can
    // correct the entry.
    if (auto fault = bank::newBankPasswordFault(first_->text(), second_->text())) return toastKey(*fault);
    // The empty first argument stands where the change popup passes the old password. If the
    // player closes the popup before the reply, the callback has already received nothing and the
    // late reply is dropped, so it does not also receive 1.
    Net.userWithdrawPasswd("", first_->text(), 0, whileOpen(this, [](SafeBoxPwdBing& p) {
        utils::showToast("恭喜您，设置银行密码成功！");
        p.finish(1);
    }));
}

// --- change ---------------------------------------------------------------------------------

std::shared_ptr<SafeBoxPwdUpdate> SafeBoxPwdUpdate::create(Callback callback) {
    return std::make_shared<SafeBoxPwdUpdate>(std::move(callback));
}

SafeBoxPwdUpdate::SafeBoxPwdUpdate(Callback callback)
    : PanelPopup({380, 280}, "修改银行密码"), callback_(std::move(callback)) {
    addCloseButton([this] { finish(std::nullopt); });
    addLabel("原始密码:", 20, {110, 200}, {1, 0.5f});
    old_ = addField({225, 200}, {210, 38}, Constants::INPUT_LEN::BANK_PASSWORD, "原始密码", true, Mode::Any, "old");
    addLabel("密码:", 20, {110, 152}, {1, 0.5f});
    first_ = addField({225, 152}, {210, 38}, Constants::INPUT_LEN::BANK_PASSWORD, "请输入6位密码", true, Mode::Any, "password");
    addLabel("确认密码:", 20, {110, 104}, {1, 0.5f});
    second_ = addField({225, 104}, {210, 38}, Constants::INPUT_LEN::BANK_PASSWORD, "再次输入密码", true, Mode::Any, "again");
    addButton("确  定", {100, 42}, {130, 48}, [this] { confirm(); }, "confirm");
    addButton("取  消", {280, 42}, {130, 48}, [this] { finish(std::nullopt); }, "cancel");
}

void SafeBoxPwdUpdate::finish(std::optional<int> result) {
    auto self = shared_from_this();
    if (callback_) callback_(result);
    removeFromParent();
}

// Only the new password and its repetition are checked here; the old one is sent exactly as typed.
void SafeBoxPwdUpdate::confirm() {
    if (auto fault = bank::newBankPasswordFault(first_->text(), second_->text())) return toastKey(*fault);
    Net.userWithdrawPasswd(old_->text(), first_->text(), 0, whileOpen(this, [](SafeBoxPwdUpdate& p) {
        utils::showToast("恭喜您，修改银行密码成功！");
        p.finish(1);
    }));
}

// --- ask before a withdrawal ----------------------------------------------------------------

std::shared_ptr<SafeBoxWithdrawPwd> SafeBoxWithdrawPwd::create(std::int64_t gold, Callback callback) {
    return std::make_shared<SafeBoxWithdrawPwd>(gold, std::move(callback));
}

SafeBoxWithdrawPwd::SafeBoxWithdrawPwd(std::int64_t gold, Callback callback)
    : PanelPopup({400, 260}, "取款密码"), gold_(gold), callback_(std::move(callback)) {
    // Cancelling reports nothing before the popup is removed, whereas a successful withdrawal
    // removes the popup first and then reports 1.
    addCloseButton([this] {
        auto self = shared_from_this();
        if (callback_) callback_(std::nullopt);
        removeFromParent();
    });
    field_ = addField({200, 150}, {280, 44}, Constants::INPUT_LEN::BANK_PASSWORD, "请输入6位取款密码", true, Mode::Any,
                      "password");
    addButton("确  定", {200, 60}, {150, 50}, [this] { confirm(); }, "confirm");
    addButton("忘记密码", {335, 105}, {90, 34}, [this] { forgot(); }, "forgot");
}

void SafeBoxWithdrawPwd::confirm() {
    if (field_->text().empty()) return toastKey("EMPTY_PWD");
    // The callback is copied out before removal, so it runs with the popup already off the screen
    // and can open another one in its place.
    auto done = whileOpen(this, [](SafeBoxWithdrawPwd& p) {
        auto callback = p.callback_;
        p.removeFromParent();
        if (callback) callback(1);
    });
    // The lambda refers to the local done and to this popup, so it has to run before confirm
    // returns.
    utils::sendPaidRequest(NET_CONFIG::MSG_RESP_WITHDRAW,
                           [&] { return Net.userWithdraw(gold_, field_->text(), done); });
}

// Replaces this popup with the phone step and hands the callback on without calling it: the
// outcome is then reported from the later steps, not from here.
void SafeBoxWithdrawPwd::forgot() {
    auto self = shared_from_this();
    if (game.tipLayer) game.tipLayer->addChild(SafeBoxPwdForgot::create(LayerSettingPwd::kBank, callback_), kDepth);
    removeFromParent();
}

// --- SMS phone step -------------------------------------------------------------------------

std::shared_ptr<SafeBoxPwdForgot> SafeBoxPwdForgot::create(int kind, Callback callback) {
    return std::make_shared<SafeBoxPwdForgot>(kind, std::move(callback));
}

SafeBoxPwdForgot::SafeBoxPwdForgot(int kind, Callback callback)
    : PanelPopup({400, 260}, "验证手机"), kind_(kind), callback_(std::move(callback)) {
    addCloseButton([this] { finish(); });
    const auto account = utils::getAccount();
    phone_ = account ? account->name : std::string();
    // The account name doubles as the phone number. When it is missing or not a phone number, only
    // the service text and a closing button are built and the constructor returns early. code_ and
    // resend_ then stay null, which holds because no control leading to requestCode or next exists
    // in that layout.
    if (!bank::isPhoneNumber(phone_)) {
        addLabel(kServiceText, 20, {200, 140}, {0.5f, 0.5f}, {340, 110})->setName("service");
        addButton("确  定", {200, 45}, {150, 50}, [this] { finish(); }, "confirm");
        return;
    }
    addLabel("手机号：", 20, {120, 170}, {1, 0.5f});
    addLabel(phone_, 20, {125, 170}, {0, 0.5f})->setName("phone");
    addLabel("验证码：", 20, {120, 115}, {1, 0.5f});
    code_ = addField({185, 115}, {130, 40}, 6, "验证码", false, Mode::Any, "code");
    resend_ = addButton("获取验证码", {320, 115}, {120, 40}, [this] { requestCode(); }, "resend");
    addButton("下一步", {200, 45}, {150, 50}, [this] { next(); }, "next");
}

// Always reports nothing, since this step alone sets no password. The popup is removed before the
// callback runs, so the local reference is what keeps callback_ valid for the last line.
void SafeBoxPwdForgot::finish() {
    auto self = shared_from_this();
    removeFromParent();
    if (callback_) callback_(std::nullopt);
}

void SafeBoxPwdForgot::requestCode() {
    if (!resend_->isEnabled()) return;
    // A logged-out player has no uid and is sent as "0".
    const std::string uid = game.uid ? std::to_string(*game.uid) : "0";
    tq::HTTP::post(httpUrl("BING_PHONE_URL"), tq::HTTP::Params{{"uid", uid}, {"tel", phone_}, {"type", "3"}},
                   whileOpen(this, [](SafeBoxPwdForgot& p, const std::string& body) {
                       const utils::HttpReply reply = utils::readHttpReply(body);
                       if (reply.kind == utils::HttpReplyKind::Error) {
                           // The wait began when the request was sent, so a refusal has to end it
                           // early or the player could not ask again until it ran out.
                           p.stopCountdown();
                           utils::showToast(reply.text);
                       } else if (reply.data.is_null()) {
                           // Not JSON: the code may not have gone out; let the player ask again.
                           p.stopCountdown();
                           utils::showToast(kUnreadableReply);
                       }
                   }));
    // The countdown starts without waiting for the reply, and disabling the button blocks a second
    // request during that time. A good reply changes nothing; the countdown simply runs on.
    left_ = kResendSeconds;
    resend_->setEnabled(false);
    resend_->setTitleText("重发" + std::to_string(left_) + "秒");
    countdown_ = NodeEx::setInterval(*this, [this] { tick(); }, 1);
}

// Runs once a second. From 2 the count drops to 1 and the title shows 1; the next call reaches 0
// and frees the button, so 0 is never displayed.
void SafeBoxPwdForgot::tick() {
    --left_;
    if (left_ < 1) return stopCountdown();
    resend_->setTitleText("重发" + std::to_string(left_) + "秒");
}

// Reached both from the last tick and from a failed reply, which may arrive after the countdown
// has ended. Clearing countdown_ makes a second call harmless: the timer is not cleared twice and
// the button is just enabled again.
void SafeBoxPwdForgot::stopCountdown() {
    if (countdown_) NodeEx::clearInterval(*this, countdown_);
    countdown_ = nullptr;
    left_ = 0;
    resend_->setEnabled(true);
    resend_->setTitleText("重发");
}

// Checks only that something was typed. The code itself goes unverified to LayerSettingPwd,
// together with the kind and the callback, and that popup takes over from here.
void SafeBoxPwdForgot::next() {
    if (code_->text().empty()) return toastKey("INPUT_CANT_NOT_EMPTY");
    // Keeps the members readable until the method ends, as removal may drop the last other
    // reference.
    auto self = shared_from_this();
    if (game.tipLayer)
        game.tipLayer->addChild(LayerSettingPwd::create(kind_, callback_, code_->text()), LayerSettingPwd::kDepth);
    removeFromParent();
}
