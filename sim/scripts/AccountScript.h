#pragma once
// The account requests as the game server plays them: phone binding (275 -> 24728), the
// profile update (101 -> 24677), the nickname (304 -> 305) and the new avatar name
// (145 -> 24726, the name's bytes alone), over the login script's
// account book, so that a phone bound here can then log in with 97 and a password changed
// here is the one the next login needs.
//
//   auto login = login_script::installReplies(server, script);
//   auto account = account_script::installReplies(server, login);
//   account->refuseBindWith = 5;   // the next binds are refused with error byte 5

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "libs/Bytes.h"
#include "sim/operator/SmsScript.h"
#include "sim/scripts/LoginScript.h"

namespace test_support {

class TestGameServer;

namespace account_script {

struct BindRequest {
    std::string password, phone;
};
struct UpdateRequest {
    std::int32_t uid = 0;
    std::uint8_t gender = 0;
    std::string nickname, signature, password, contact, address;
    std::optional<std::string> code;  // a sixth text, when sent
};

// Absent when the body is not one whole request of that kind.
std::optional<BindRequest> parseBindRequest(const Bytes& body);
std::optional<UpdateRequest> parseUpdateRequest(const Bytes& body);
std::optional<std::string> parseNicknameRequest(const Bytes& body);

Bytes bindReplyBody(std::int32_t reward, std::uint64_t gold);  // result 1
Bytes bindRefusalBody(std::uint8_t error);                     // result 0 and the error byte
Bytes resultBody(std::optional<std::uint32_t> refusal);        // 24677 and 305: 1, or 0 and the code
Bytes headIconBody(std::uint8_t result);                       // 24726: the result byte

struct State {
    std::shared_ptr<login_script::State> login;
    std::int32_t bindReward = 2000;
    std::uint64_t gold = 10000;  // the gold total a bind reports, the reward added
    std::optional<std::uint8_t> refuseBindWith;
    std::optional<std::uint32_t> refuseUpdateWith;
    std::optional<std::uint32_t> refuseNicknameWith;
    std::vector<BindRequest> binds;
    std::vector<UpdateRequest> updates;
    std::vector<std::string> nicknames;
    std::optional<std::uint8_t> refuseHeadIconWith;  // the result byte of refused avatar names
    std::vector<std::string> headIcons;               // avatar names received, oldest first
};

// Keep the returned state: the replies stop when it goes. A bind of a number that is already an
// account of the book is refused with error byte 1; an accepted one adds (phone, password) to
// the book. An update with a password changes the password of the account the uid belongs to.
std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<login_script::State> login);

// Before each login request (97) the passwords the SMS service has set since are written into
// the login script's book, so that a reset password logs in. Install after the login script.
void followSmsPasswords(TestGameServer& server, std::shared_ptr<login_script::State> login,
                        std::shared_ptr<sms_script::State> sms);

}  // namespace account_script
}  // namespace test_support
