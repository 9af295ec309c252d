/*
 * Checks a mobile number and drives the button that asks for an SMS code. request() posts the
 * fields, then starts the lock and a one-second interval, which tick() counts down to the resend
 * title. The answer comes back through onAnswer(): a good one stores the code with its number and
 * leaves the lock running, anything else ends the lock early through unlock().
 */
#include "login/PhoneCode.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "engine/Json.h"

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "framework_extend/NodeEx.h"
#include "utils/Toast.h"

namespace phone_code {

namespace {

constexpr std::array<std::string_view, 5> kPrefixes = {"13", "14", "15", "17", "18"};

void toastKey(const char* key) { utils::showToast(std::string(Language::get(key))); }

// A text or a whole number of the answer as text; nothing for anything else.
std::optional<std::string> textOf(const nlohmann::json& answer, const char* key) {
    auto it = answer.find(key);
    if (it == answer.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // The number 1234 becomes "1234"; 12.5, true and null give nothing.
    if (it->is_number_integer()) return it->dump();
    return std::nullopt;
}

}  // namespace

bool checkPhoneNumber(const std::string& phone) {
    if (phone.empty()) {
        toastKey("EMPTY_PHONE_NUMBER");
        return false;
    }
    if (!std::all_of(phone.begin(), phone.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
        toastKey("NOT_PHONE_NUMBER");
        return false;
    }
    // A lone "1" is its own prefix here and fails as a wrong type; "138" passes and fails on its
    // length.
    const std::string_view prefix = std::string_view(phone).substr(0, 2);
    if (std::find(kPrefixes.begin(), kPrefixes.end(), prefix) == kPrefixes.end()) {
        toastKey("WRONG_PHONE_NUMBER_TYPE");
        return false;
    }
    if (phone.size() != 11) {
        toastKey("WRONG_PHONE_NUMBER_LEN");
        return false;
    }
    return true;
}

std::string countdownText(int seconds) { return "重发" + std::to_string(seconds) + "秒"; }

std::shared_ptr<CodeButton> CodeButton::create(std::shared_ptr<engine::Button> button) {
    return std::make_shared<CodeButton>(std::move(button));
}

bool CodeButton::request(const std::string& phone, const tq::HTTP::Params& fields) {
    if (!checkPhoneNumber(phone)) return false;
    requested_ = true;
    // The popup may be gone before an answer or a tick arrives; the callback then does nothing.
    std::weak_ptr<CodeButton> weak = weak_from_this();
    tq::HTTP::post(HTTP_URL_CONFIG["BING_PHONE_URL"], fields, [weak](const std::string& body) {
        if (auto self = weak.lock()) self->onAnswer(body);
    });

    NodeEx::setButtonDelayState(button_, false, kLockSeconds);
    // After an early unlock the old interval can still be waiting for its last tick; left running,
    // it would count the new countdown down as well.
    if (interval_) NodeEx::clearInterval(*button_, interval_);
    countdown_ = kLockSeconds;
    button_->setTitleText(countdownText(countdown_));
    interval_ = NodeEx::setInterval(*button_, [weak] {
        if (auto self = weak.lock()) self->tick();
    }, 1);
    return true;
}

// From 60 the first tick shows 59, the 59th shows 1, and the 60th reaches 0 and puts up the resend
// title.
void CodeButton::tick() {
    --countdown_;
    if (countdown_ < 1) {
        NodeEx::clearInterval(*button_, interval_);
        interval_ = nullptr;
        button_->setTitleText(kResendTitle);
        return;
    }
    button_->setTitleText(countdownText(countdown_));
}

void CodeButton::unlock() {
    if (auto pending = NodeEx::delayBtnSch(*button_)) NodeEx::clearInterval(*button_, pending);
    NodeEx::setNodeEnabled(*button_, true);
    button_->setOpacity(255);
    // If the interval still runs, its next tick makes this -1, which is below 1, so tick() clears
    // it and sets the resend title.
    countdown_ = 0;
}

void CodeButton::onAnswer(const std::string& body) {
    const auto answer = engine::readJson(body);
    if (answer.is_object()) {
        auto code = textOf(answer, "msg");
        auto tel = textOf(answer, "tel");
        // An "error" key of any value, even null or empty, makes the answer a failure; code_ and
        // tel_ then keep the pair of an earlier success.
        if (code && tel && !answer.contains("error")) {
            code_ = std::move(code);
            tel_ = std::move(tel);
            return;
        }
        if (auto error = answer.find("error"); error != answer.end() && error->is_string() &&
                                               !error->get_ref<const std::string&>().empty())
            utils::showToast(error->get<std::string>());
    }
    unlock();
}

}  // namespace phone_code
