#pragma once
// The own account's bank, binding, head picture and profile as the game server plays them:
// reply bodies in the order the client reads them, and scripted replies that keep a bank.
//
//   auto bank = bank_script::installReplies(server, ledger);  // gold and bank of the ledger
//   bank->password = "abc123";                         // withdrawals need it from now on

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "libs/Bytes.h"
#include "sim/Ledger.h"

namespace test_support {

class TestGameServer;

namespace bank_script {

// 24729 and 24832 accepted: own gold and bank balance after the move.
Bytes bankBody(std::uint64_t ownGold, std::uint64_t bankGold);
// Result 0 and a u32 code: deposit, withdraw, bank password, profile, nickname and the
// password-update notice.
Bytes refusedBody(std::uint32_t code);
// Result alone: a set-password or head-picture reply, or a profile reply counted as success.
Bytes resultBody(std::uint8_t result);
// 24728 accepted (reward, own gold) or refused (result, u8 code).
Bytes bindAcceptedBody(std::int32_t reward, std::uint64_t ownGold);
Bytes bindRefusedBody(std::uint8_t result, std::uint8_t code);
// 24705 accepted (gold, diamonds); refused: the result alone is the code.
Bytes exchangeAcceptedBody(std::uint64_t gold, std::uint32_t diamonds);

// The own profile as the profile update (101) last set it.
struct Profile {
    std::uint8_t gender = 0;
    std::string nickname, descr, password, contact, address;
};

struct State {
    std::shared_ptr<Ledger> ledger;  // gold on hand and in the bank
    std::string password;  // the bank password; empty: none set
    // Checks the SMS code a reset carries (279 flag 1, the sixth text of 101) for the uid;
    // absent: every code passes. A wrong code refuses the reset with code 1.
    std::function<bool(std::int32_t uid, const std::string& code)> checkCode;
    std::map<std::int32_t, Profile> profiles;  // by uid
    // Told of every account password a profile update sets (the login script's account book).
    std::function<void(std::int32_t uid, const std::string& password)> onAccountPassword;
};

// 277 -> 24729 (refused with code 3 when short of gold), 278 -> 24832 (code 5 on a wrong
// password, 3 when the bank is short), 279 -> 24833 (refused with code 1 when the old password
// of a change is wrong). A body that is not one whole request is refused with code 2.
// Without a ledger the script keeps one of its own, opening with 30000 gold on hand.
std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger = nullptr);

}  // namespace bank_script
}  // namespace test_support
