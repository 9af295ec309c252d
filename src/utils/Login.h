#pragma once
// The login entry: every login on the game server goes through utils::login -- the first
// connection after start-up and every reconnection (without credentials: the stored account),
// the login form, the guest button, the password dialogs and the channel's external login.
//
// It completes the credentials from the account store when the caller has none, sends the
// login request, and when the server has answered (the reply's result byte, before anything
// else of the reply is read): for a result other than 0 it records `account` of `game` and
// posts the signed login record; in every case it removes "setting.loginOtherPlace".

#include <functional>
#include <optional>
#include <string>

namespace utils {

// When the name or the password is absent, both come from the account store (empty texts
// when nothing is stored); a caller that gives both keeps both, even empty ones. Results come
// back through the login reply of `Net`.
void login(std::optional<std::string> name = std::nullopt, std::optional<std::string> password = std::nullopt);

// True when the store holds an account with a password that is not empty (a stored password
// or the "bind" mark); false for no account or a guest.
bool accountBinding();

// Replaces the post of the login record (tests); an empty function puts back the standard
// one: user_name, signed, to LOGIN_URL of HTTP_URL_CONFIG, the reply not looked at.
void setHttpLogin(std::function<void(const std::string& name)> post);

}  // namespace utils
