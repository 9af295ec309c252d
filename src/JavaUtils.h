#pragma once
// Calls of the utility table `utils` into the app's own native host: the native payment SDK,
// sharing, a channel's own login, exit and user hand-over, the clipboard and a few device
// queries; beside them the analytics hooks, which have no effect in this client.
//
// Android calls go through `native` (framework_extend/native.h); the payment, share and
// channel-login classes are named by their full class paths. iOS calls go to "iOSBridge"
// with one record of named arguments. On a platform a call is not made for, it does nothing
// (and a callback that is said to run at once runs at once).

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace utils {

inline constexpr const char* kPayClass = "com/qx/paysdk/QXPay";
inline constexpr const char* kShareClass = "common/ShareSDKUtil";
inline constexpr const char* kGameActivityClass = "com/brisko/wbx/GameActivity";
inline constexpr const char* kIOSBridgeClass = "iOSBridge";
inline constexpr const char* kShareImagePath = "res/splash/logo.png";
inline constexpr const char* kNoThreeExitLine = "threeExit为空";

// The host's later answer as a text; nothing when the step runs without an answer.
using HostAnswer = std::function<void(const std::optional<std::string>& answer)>;

// Android: the order (JSON text) to the native payment; the host answers the result as JSON
// text holding `status`. Elsewhere nothing is sent and `done` never runs.
void topay(const std::string& paymentJson, HostAnswer done);
void openHelp();  // Android: the payment SDK's help screen

// The share record {title, url, text, comment, siteName, imageUrl, imagePath, platformCode}:
// Android hands it whole to the host; iOS shares codes 4 (WeChat chat) and 5 (WeChat
// moments) as a link and 6 by SMS, and nothing else. A value that is no record does nothing.
void share(const nlohmann::json& record, HostAnswer done = nullptr);

// Android: the channel SDK's login, which answers the account as JSON text (or an empty
// text). Elsewhere `done` runs at once without an answer.
void threeLogin(HostAnswer done);
// Android with the channel login (`LoginThird` "t"): the channel's exit dialog, which
// answers "true" when the app is exiting. Otherwise the host log line "threeExit为空" and
// `done` at once without an answer.
void threeExit(HostAnswer done);
void androidPrint(const std::string& text);      // Android: a line in the host's log
void pullUserData(const std::string& text);      // Android channel login: the check's reply to the host
void bindingReLogin(HostAnswer done);            // Android channel login: the channel's re-login

// The clipboard (Android and iOS); no text puts an empty text there.
void copyByJava(const std::optional<std::string>& text = std::nullopt);

// Android: the host's own toast (numbers default to 0).
void showJavaToast(const std::string& text, std::optional<int> duration = std::nullopt,
                   std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt);
long long getDataTotalSize();   // Android; 0 when the host answers nothing
long long getSdAvailableSize();
void setVibrate(int milliseconds = 200);
std::string getLocalIpAddress();  // Android: the text answered; empty otherwise
std::string getIpAddress();

// Empty; the purchase entry calls resumeActivity after every order.
void resumeActivity();
void resumeJavaMethod(std::function<void()> callback);

// Analytics hooks: they send, store and show nothing.
void userCount(const std::string& eventName, const nlohmann::json& reserve = nullptr);
void userLogin(const std::string& account, const std::string& accountName, const nlohmann::json& level = nullptr);
void customCount(const std::string& eventName, const nlohmann::json& level = nullptr,
                 const nlohmann::json& coin = nullptr, const nlohmann::json& reserve = nullptr);
void umengGameCount(int kind, const std::string& eventId);
void talkingGameCount(const nlohmann::json& kind, const std::string& jsonText);

}  // namespace utils
