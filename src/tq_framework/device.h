#pragma once
// The framework's device queries, added to the extension layer's `device` namespace. The
// host is reached through the native bridges of the extension layer (framework_extend/
// native.h): the Android class "com/corvat/sdk/tools/UtilTools" and the iOS class
// "iOSBridge". A host call that fails gives each query's fall-back value.
//
// The framework's vibrate is vibrateOnce(): the extension layer's vibrate(milliseconds) keeps
// its name and meaning, since both cannot share one name in C++.

#include <optional>
#include <string>
#include <utility>

#include "framework_extend/native.h"

namespace device {

inline constexpr const char* kUtilToolsClass = "com/corvat/sdk/tools/UtilTools";
inline constexpr const char* kIOSBridgeClass = "iOSBridge";

// The platform name compared in lower case with "ios" and "android".
bool isIOS();
bool isAndroid();

// iOS: the lower-case hex MD5 of the host's device identifier (of a random 16-character
// text when the call fails); Android: the IMSI when not empty, else the MAC address when not
// empty, else the MD5 of a random 16-character text; elsewhere that MD5.
std::string getId();
// iOS: the host's device name, else the platform's model; Android: the host's device model
// whenever the call succeeds (also an empty one), else "Android"; elsewhere "player".
std::string getName();
// The empty text on every platform.
std::string getIMSI();
// Android: the host's IMEI, absent when the call fails or gives an empty text; elsewhere
// the empty text.
std::optional<std::string> getIMEI();
// Android: the host's system version or "android_unknown"; iOS: the host's device version or
// "ios_unknown"; elsewhere "sys_unknown".
std::string getSystemVersion();
// Android: the host's answer, absent on failure; elsewhere absent.
std::optional<std::string> getSDCardPath();
// Android: the host's build number, 0 on failure; elsewhere absent.
std::optional<int> getVersionBuild();
// iOS and Android: one host call; the bridge's message when it fails, nothing when it
// worked (and always nothing on other platforms).
std::optional<std::string> vibrateOnce();
// Android: the host call with the file path, its success flag and result. Elsewhere the
// console line "Don't support this platform!" with the file name, and nothing.
std::optional<std::pair<bool, nlohmann::json>> installAPK(const std::string& filename);

}  // namespace device
