#pragma once
// The operator's SMS endpoint BING_PHONE_URL ("/Pay/sms_send.php" on the services port):
//
//   type 2 or 3  a code "sent" to the phone "tel" (kept per phone, the last one counts; the
//                uid of type 3 is noted for that phone); answers {"tel"}; a "tel" that is not
//                11 digits {"error"}
//   type 5       the logged-out reset: the SMS code in SMS_CODE_FIELD must be the phone's,
//                then "code" becomes the account password of "tel" ({"tel"}); else {"error"}
//
// A code is used up by the reset it passes. Resets of the game server check codes through
// codeMatches (279 flag 1 and the sixth text of 101, for the uid's phone).
//
//   auto sms = sms_endpoint::install(services);
//   sms->onCode = [](const std::string& phone, const std::string& code) { log(...); };
//   bank->checkCode = [sms](std::int32_t uid, const std::string& code) { return sms->takeCodeOfUid(uid, code); };

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sim/TestHttpServer.h"

namespace test_support::sms_endpoint {

inline constexpr const char* kPath = "/Pay/sms_send.php";

class State {
public:
    // Sends a fresh code to the phone as type 2 does and returns it.
    std::string sendCode(const std::string& phone);
    // The code last sent to the phone.
    std::optional<std::string> codeOf(const std::string& phone) const;
    // True (and the code used up) when `code` is the one sent to the uid's phone.
    bool takeCodeOfUid(std::int32_t uid, const std::string& code);
    // The password the last logged-out reset set for the phone.
    std::optional<std::string> passwordOf(const std::string& phone) const;
    // A raw body to answer every post with instead (tests of unreadable replies); "" for none.
    void answerWith(std::string body);

    // Called (on the HTTP thread) for each code sent and each password set.
    std::function<void(const std::string& phone, const std::string& code)> onCode;
    std::function<void(const std::string& phone, const std::string& password)> onPassword;

private:
    friend TestHttpReply handle(State& state, const RecordedRequest& request);
    mutable std::mutex mutex_;
    std::map<std::string, std::string> codes_;      // phone -> code
    std::map<std::int32_t, std::string> phoneOf_;   // uid -> phone
    std::map<std::string, std::string> passwords_;  // phone -> password
    std::string override_;
    std::uint32_t next_ = 0;
    std::string freshCodeLocked(const std::string& phone);
};

TestHttpReply handle(State& state, const RecordedRequest& request);

// Routes POST kPath on the server to the endpoint.
std::shared_ptr<State> install(TestHttpServer& services);

}  // namespace test_support::sms_endpoint
