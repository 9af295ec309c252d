#pragma once
// The native bridge tables of the extension layer:
//
//   native   static-method calls into the Android host by the client's convention (class
//            names without "/" live in the host package "common/"; in a signature the letter
//            S is the Java string type unless the signature already names a class). Off
//            Android a call prints "<class>:<method> not support this platform: <platform>"
//            and reaches no host.
//   device   the device queries built on it (Android host methods), and the device's folders
//            and identity on every platform.
//   bridge   host events and the exit of the Android host; does nothing elsewhere.
//
// The platform is engine::Device's setting at the time of the call; the host is `nativeHost`
// of game (no host: every host call fails).

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/NativeHost.h>

namespace native {

inline constexpr const char* APP_VERSION = "1.0.0";
inline constexpr const char* kHostPackage = "common/";
inline constexpr const char* kJavaString = "Ljava/lang/String;";

// The host class by the convention above ("Bridge" is "common/Bridge").
std::string hostClass(const std::string& className);
// The signature with S spelled out as the Java string type, unless it names a class already.
std::string javaSignature(const std::string& signature);

// Arguments of a call: none, a list in call order, or a record of named values.
using Arguments = std::variant<std::monostate, engine::NativeArgs, engine::NativeRecord>;

// Android: the call by the convention above; its (ok, value). Elsewhere: the not-supported
// line and nothing. A record is passed in the order of `argsOrder` (a name the record lacks
// passes null); without an order list, as its values in the record's own order.
std::optional<engine::NativeResult> callStaticMethod(const std::string& className, const std::string& method,
                                                     const Arguments& args = {},
                                                     const std::vector<std::string>& argsOrder = {},
                                                     const std::string& signature = "");

// iOS: a class method of the host with one record of named arguments; nothing off iOS.
std::optional<engine::NativeResult> callIOSMethod(const std::string& className, const std::string& method,
                                                  const engine::NativeRecord& args = {});

// Android: exitApp of Bridge with the whole-number value of `isDirectly` (a value that is not
// a number counts 0). Elsewhere nothing.
void exitApp(const nlohmann::json& isDirectly = nullptr);
// APP_VERSION on Android and the desktop; nothing on iOS.
std::optional<std::string> getAppVersion();

// The host's later answer as a text: a text as it is, nothing as "", anything else as JSON.
std::string answerText(const nlohmann::json& answer);

}  // namespace native

namespace device {

inline constexpr const char* kDesktopDeviceId = "10000008767623";
inline constexpr const char* kExternalFolder = "/tirnel/";
inline constexpr int kVibrateMilliseconds = 200;

// --- Android queries (class Bridge unless named); off Android each gives its value for a
// call that failed. A text query gives what the host answered, nothing when it gave no text.
std::optional<std::string> getOpenUDID();
std::optional<std::string> getExternalStorageDirectory();
// Nothing also when the host answers an empty text.
std::optional<std::string> getMetaData(const std::string& key);
std::optional<std::string> getImei();   // an empty text stays
std::optional<std::string> getImsi();   // nothing also for an empty text
std::optional<std::string> getMacAddr();
// The model; the product name (getDevice) when the model is missing or only digits.
std::optional<std::string> getDeviceModel();
std::optional<std::string> getAppVersion();  // the host app's version name
// 0 when the call fails; nothing when it succeeds without a value.
std::optional<int> getChannelId();
std::optional<int> getBattery();  // percent, from BatteryBridge

std::optional<std::string> getRootDirectory();
std::optional<std::string> getDownloadCacheDirectory();
std::optional<std::string> getDataDirectory();
std::optional<std::string> getSimState();
std::optional<std::string> getDeviceManufacturer();
std::optional<std::string> getDevice();  // the device's product name
// Operator by IMSI: 2 China Unicom ("46001"), 3 China Telecom ("46003"), else 1.
int getISP();
// Sends an SMS through the host; `done` gets whether the host's SEND_SMS event said
// "success" (once; the event handler is removed then). Returns the call's ok.
bool sendSMS(const std::string& num, const std::string& content, std::function<void(bool sent)> done);
void vibrate(int milliseconds = kVibrateMilliseconds);

// --- folders and identity (every platform) ---
std::string writablePath();
// The folder of the account store and the avatar caches: on Android the host's external
// storage root followed by "/tirnel/", or the writable folder when the host gives none.
std::string ExternalStorageDirectory();
std::string documentsPath();
std::string cachePath();
// The platform's own open device id: on the desktop kDesktopDeviceId, on Android the host's
// getOpenUDID answer, on iOS nothing.
std::optional<std::string> getDeviceID();
// getDeviceID's answer the first time it is asked (the start-up), kept for the run.
const std::string& id();
std::string getDeviceName();

void reset();  // forgets `id` (tests)

}  // namespace device

namespace bridge {

// Android only; elsewhere nothing happens. The handler gets each event's text.
void registerEventHandler(const std::string& name, std::function<void(const std::string&)> handler);
void unregisterEventHandler(const std::string& name);
void exitApp();

}  // namespace bridge
