#pragma once
// The account store: the one account this device remembers across runs and reinstalls (name,
// password or a mark that it has none, and a channel's account id), kept in an encrypted
// key-value file of the external folder. The file is read afresh at every read and rewritten
// whole at every write; nothing of it stays in memory between calls.
//
// File: "naccount.txt" in the development environment (VerType "n" of `game`), else
// "account.txt"; encrypted with SECRET_KEY behind the marker SECRET_SIGN. Key "player" holds
// {name, pwd, thirdId}; older files hold the flat keys "player.name", "player.pwd" and
// "player.thirdId", read only when "player" is absent and kept by later writes.
//
// Passwords stored with a meaning of their own: "846" stands for the empty password (a guest)
// and never leaves the store; "bind" marks an account bound to this device and is returned as
// it is. Passwords are never logged.
//
// In external-login mode (LoginThird of `game` is "t") the store is not used: setAccount does
// nothing and getAccount answers the channel account of `game`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace utils {

struct Account {
    std::string name;
    std::string pwd;
    std::int64_t thirdId = 0;
};

inline constexpr std::string_view kGuestPasswordMark = "846";
inline constexpr std::string_view kBoundPasswordMark = "bind";

// Stores the account (absent values count as empty texts; an empty password is stored as
// "846"), adding thirdId = checkThirdId of `game` when that is set. False when the file could
// not be written (also in external-login mode nothing is written, which answers true).
bool setAccount(std::string_view name, std::string_view pwd);
// The stored account, or nothing when no name is stored (missing, unreadable or undecryptable
// files read as nothing).
std::optional<Account> getAccount();

// The folder of the store: ExternalStorageDirectory of `device` (on Android the host's
// external storage followed by "/tirnel/"), else the writable folder.
std::string accountStoreFolder();
std::string accountStorePath();

}  // namespace utils
