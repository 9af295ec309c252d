#pragma once
// The SMS verification code as the binding and the password reset ask for it: the check of a
// mobile number, and the code button that requests a code from the SMS service, locks itself
// for 60 s and counts the seconds down on its label.
//
// The service answers {msg, tel} when it sent a code (msg being the code) or {error} with a
// text to show. The code is kept in memory for the form's own comparison only; it is never
// logged or shown.

#include <memory>
#include <optional>
#include <string>

#include <engine/Button.h>

#include "tq_framework/net/HTTP.h"

namespace phone_code {

inline constexpr int kLockSeconds = 60;
inline constexpr const char* kButtonTitle = "获取验证码";
inline constexpr const char* kResendTitle = "重发";

// Mobile-number rule, in this order: empty, a character other than a digit, a prefix other
// than 13, 14, 15, 17, 18, a length other than 11. Shows the toast of the first failure and
// answers false.
bool checkPhoneNumber(const std::string& phone);

// "重发<n>秒"
std::string countdownText(int seconds);

class CodeButton : public std::enable_shared_from_this<CodeButton> {
public:
    // Takes over a button the popup has placed; the popup keeps this object as long as itself.
    static std::shared_ptr<CodeButton> create(std::shared_ptr<engine::Button> button);
    explicit CodeButton(std::shared_ptr<engine::Button> button) : button_(std::move(button)) {}

    // Runs the number check; when it passes posts the fields to BING_PHONE_URL and locks the
    // button with its countdown at once, whatever the answer. False when the check refused.
    bool request(const std::string& phone, const tq::HTTP::Params& fields);

    // From the last successful answer; nothing before.
    const std::optional<std::string>& code() const { return code_; }
    const std::optional<std::string>& tel() const { return tel_; }
    bool requested() const { return requested_; }
    const std::shared_ptr<engine::Button>& button() const { return button_; }

private:
    void onAnswer(const std::string& body);
    void tick();
    void unlock();

    std::shared_ptr<engine::Button> button_;
    std::optional<std::string> code_, tel_;
    bool requested_ = false;
    int countdown_ = 0;
    engine::ActionPtr interval_;
};

}  // namespace phone_code
