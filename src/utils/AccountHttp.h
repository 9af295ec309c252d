#pragma once
// The player's signed posts to the operator's account endpoints (through utils::post, 6 s):
//
//   bullwheel, diamonbullwheel   the lucky-wheel spins (gold wheel, diamond wheel)
//   vetifyPlatformUid            the check of a channel's external-login account
//   saveRemoteUserConfig         the saved login-broadcast setting
//   httpLogin                    the login record written after a game server login
//
// The check of an external account retries a failed transfer a bounded number of times, a
// pause apart on the scheduler's clock, and then reports a refusal, so a server that is down
// ends the login attempt instead of being asked again and again.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace utils {

inline constexpr const char* kThirdLoginUrlMissing = "第三方验证地址为空,请联系客服!";
inline constexpr int kVetifyAttempts = 5;           // posts of one check at most
inline constexpr double kVetifyRetryDelay = 2.0;    // seconds between them

// The spin's result object; nothing when the spin failed, was refused or the reply was no
// JSON object. A refusal (status -1) has shown its "desc" as a toast first.
using WheelCallback = std::function<void(const std::optional<nlohmann::json>& result)>;

// Gold wheel: drawtype 1 a free draw (drawtimes 1), 2 a gold draw with the multiplier.
// `failed`, when given, runs before `cb` when the post failed, timed out or brought no JSON
// object (not for a refusal), so the caller can tell the player and ask for the wealth.
void bullwheel(int drawtype, int drawtimes, WheelCallback cb, std::function<void()> failed = nullptr);
void diamonbullwheel(WheelCallback cb, std::function<void()> failed = nullptr);

// Checks the external account at ThirdLoginUrl of game; `cb` gets 1 (accepted: thirdId and
// thirdName of game set from the reply) or -1 (refused, no account id in the reply, or no
// answer after kVetifyAttempts posts). An empty check address shows kThirdLoginUrlMissing
// and never calls `cb`.
void vetifyPlatformUid(const nlohmann::json& account, std::function<void(int result)> cb);

// The request record of the check, before signing.
nlohmann::json vetifyPlatformUidFields(const nlohmann::json& account);

// Fire and forget: the reply is ignored whatever it is.
void saveRemoteUserConfig(bool loginBroadcastEnabled);
void httpLogin(const std::string& account);

}  // namespace utils
