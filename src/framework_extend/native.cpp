/*
 * Carries calls from the client to the host platform and turns the answers into plain values. A
 * query in device goes through ask to native::callStaticMethod, which checks the platform,
 * completes the class name, orders the arguments, expands the signature and calls game.nativeHost;
 * the answer comes back as an optional text or number. The bridge functions use the same path to
 * register event handlers, whose answers arrive later as text. The one value kept between calls is
 * the device id.
 */
#include "framework_extend/native.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include <engine/Device.h>
#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "game.h"

namespace native {
namespace {

using engine::NativeArg;
using engine::NativeArgs;
using engine::NativeRecord;
using engine::NativeResult;

// A list goes through as it is, and a record without an order gives its values in record order.
// With an order, a name the record lacks becomes a null, so later arguments keep their positions:
// order a, b with just b = 5 gives null, 5.
NativeArgs argumentList(const Arguments& args, const std::vector<std::string>& argsOrder) {
    if (const auto* list = std::get_if<NativeArgs>(&args)) return *list;
    const auto* record = std::get_if<NativeRecord>(&args);
    if (!record) return {};
    NativeArgs out;
    if (argsOrder.empty()) {
        for (const auto& [name, value] : *record) out.push_back(value);
        return out;
    }
    for (const auto& name : argsOrder) {
        auto it = std::find_if(record->begin(), record->end(), [&](const auto& entry) { return entry.first == name; });
        out.push_back(it == record->end() ? NativeArg(nlohmann::json()) : it->second);
    }
    return out;
}

}  // namespace

// A name containing "/" counts as a full class path; a bare one such as "Bridge" gets the host
// package in front.
std::string hostClass(const std::string& className) {
    return className.find('/') == std::string::npos ? kHostPackage + className : className;
}

// Expands the short form in which S stands for a Java string: "(SSSI)V" gets kJavaString three
// times and keeps its I. A signature that already contains "Ljava" is left alone, since the S
// inside "Ljava/lang/String;" would be replaced too. In JNI a plain S means short, so the short
// form cannot express a short parameter.
std::string javaSignature(const std::string& signature) {
    if (signature.empty() || signature.find("Ljava") != std::string::npos) return signature;
    std::string out;
    for (char c : signature) {
        if (c == 'S')
            out += kJavaString;
        else
            out += c;
    }
    return out;
}

// The two ways of not reaching a host differ: off Android the result is absent, on Android without
// a host it is present with ok false. Callers that treat both as failure must test both.
std::optional<NativeResult> callStaticMethod(const std::string& className, const std::string& method,
                                             const Arguments& args, const std::vector<std::string>& argsOrder,
                                             const std::string& signature) {
    const engine::Device& device = engine::Device::shared();
    if (!device.isAndroid()) {
        ENGINE_LOG(Info) << className << ":" << method << " not support this platform: " << device.platform();
        return std::nullopt;
    }
    if (!game.nativeHost) return NativeResult{false, nullptr};
    return game.nativeHost->callStaticMethod(hostClass(className), method, argumentList(args, argsOrder),
                                             javaSignature(signature));
}

// Here the class name and the named arguments go to the host unchanged, with no package prefix,
// ordering or signature.
std::optional<NativeResult> callIOSMethod(const std::string& className, const std::string& method,
                                          const NativeRecord& args) {
    if (!engine::Device::shared().isIOS()) return std::nullopt;
    if (!game.nativeHost) return NativeResult{false, nullptr};
    return game.nativeHost->callStaticMethod(className, method, args);
}

void exitApp(const nlohmann::json& isDirectly) {
    if (!engine::Device::shared().isAndroid()) return;
    const int flag =
        isDirectly.is_number() ? engine::narrowed<int>(engine::wholePart(std::floor(isDirectly.get<double>()))).value_or(0) : 0;
    callStaticMethod("Bridge", "exitApp", NativeArgs{flag}, {}, "(Z)V");
}

// Answers from APP_VERSION without calling the host, unlike device::getAppVersion, which asks it
// for the version name.
std::optional<std::string> getAppVersion() {
    if (engine::Device::shared().isIOS()) return std::nullopt;
    return APP_VERSION;
}

// A text is returned without JSON quotes, so handlers can compare it directly, as sendSMS does
// with "success".
std::string answerText(const nlohmann::json& answer) {
    if (answer.is_string()) return answer.get<std::string>();
    if (answer.is_null()) return "";
    return engine::jsonText(answer);
}

}  // namespace native

namespace device {
namespace {

using engine::NativeArgs;

std::optional<engine::NativeResult> ask(const std::string& method, const std::string& signature,
                                        const native::Arguments& args = {}, const std::string& className = "Bridge") {
    return native::callStaticMethod(className, method, args, {}, signature);
}

// Absent when the call was not made, failed or did not answer with a number; a fraction is rounded
// down toward minus infinity.
std::optional<int> whole(const std::optional<engine::NativeResult>& result) {
    if (!result || !result->ok || !result->value.is_number()) return std::nullopt;
    return engine::narrowed<int>(engine::wholePart(std::floor(result->value.get<double>())));
}

std::optional<std::string> askText(const char* method) { return engine::resultText(ask(method, "()S")); }

// True for an empty text as well, which makes getDeviceModel fall back for an empty model. The
// unsigned char matters because isdigit is undefined for negative values.
bool onlyDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// An absent value means the id has not been asked for yet; an empty text means it was asked for
// and there was none.
std::optional<std::string>& keptId() {
    static std::optional<std::string> value;
    return value;
}

}  // namespace

std::optional<std::string> getOpenUDID() { return askText("getOpenUDID"); }
std::optional<std::string> getExternalStorageDirectory() { return askText("getExternalStorageDirectory"); }
std::optional<std::string> getMetaData(const std::string& key) {
    return engine::nonEmptyText(engine::resultText(ask("getMetaData", "(S)S", NativeArgs{key})));
}
std::optional<std::string> getImei() { return askText("getImei"); }
std::optional<std::string> getImsi() { return engine::nonEmptyText(askText("getImsi")); }
std::optional<std::string> getMacAddr() { return askText("getMacAddr"); }

std::optional<std::string> getDeviceModel() {
    std::optional<std::string> model = askText("getDeviceModel");
    // A model such as "12345" is replaced by the answer of getDevice, while "X10" is kept.
    if (!model || onlyDigits(*model)) return getDevice();
    return model;
}

std::optional<std::string> getAppVersion() { return askText("getVersionName"); }

std::optional<int> getChannelId() {
    std::optional<engine::NativeResult> result = ask("getChannelId", "()I");
    // A call that was not made or failed gives 0, but a successful answer that is not a number
    // gives an absent value through whole.
    if (!result || !result->ok) return 0;
    return whole(result);
}

std::optional<int> getBattery() { return whole(ask("getBattery", "()I", {}, "BatteryBridge")); }

std::optional<std::string> getRootDirectory() { return askText("getRootDirectory"); }
std::optional<std::string> getDownloadCacheDirectory() { return askText("getDownloadCacheDirectory"); }
std::optional<std::string> getDataDirectory() { return askText("getDataDirectory"); }
std::optional<std::string> getSimState() { return askText("getSimState"); }
std::optional<std::string> getDeviceManufacturer() { return askText("getDeviceManufacturer"); }
std::optional<std::string> getDevice() { return askText("getDevice"); }

// The tests run in order and the first match decides: an IMSI starting with 46003 passes the first
// two tests and, unless 46001 occurs further on, gives 3. A missing or unlisted IMSI also gives 1,
// so 1 alone does not prove a match.
int getISP() {
    const std::optional<std::string> imsi = getImsi();
    if (!imsi || imsi->starts_with("46000") || imsi->starts_with("46002")) return 1;
    if (imsi->find("46001") != std::string::npos) return 2;
    if (imsi->find("46003") != std::string::npos) return 3;
    return 1;
}

// The return value tells whether the host took the call; whether the message was sent comes later
// through done. Off Android nothing is registered, the result is false and done is never called.
bool sendSMS(const std::string& num, const std::string& content, std::function<void(bool sent)> done) {
    static constexpr const char* kEvent = "SEND_SMS";
    // Shared with the handler because that outlives this function; it lets the first answer
    // through and ignores repeats.
    auto answered = std::make_shared<bool>(false);
    // Registered before the message is sent, so that an answer arriving during the call still
    // finds its handler.
    bridge::registerEventHandler(kEvent, [answered, done = std::move(done)](const std::string& result) {
        if (*answered) return;
        *answered = true;
        bridge::unregisterEventHandler(kEvent);
        if (done) done(result == "success");
    });
    std::optional<engine::NativeResult> result =
        ask("sendSMS", "(SSSI)V", NativeArgs{num, content, std::string(), 0});
    return result && result->ok;
}

void vibrate(int milliseconds) { native::callStaticMethod("Bridge", "vibrator", NativeArgs{milliseconds}); }

std::string writablePath() { return engine::FileUtils::shared().writablePath(); }

std::string ExternalStorageDirectory() {
    if (engine::Device::shared().isAndroid()) {
        std::optional<std::string> root = getExternalStorageDirectory();
        // The folder is appended without a separator, so kExternalFolder has to bring its own. A
        // missing or empty root falls through to the writable path.
        if (root && !root->empty()) return *root + kExternalFolder;
    }
    return writablePath();
}

std::string documentsPath() { return writablePath(); }
std::string cachePath() { return writablePath(); }

// Each desktop run shares one fixed id; iOS has none here, which id() turns into an empty text.
std::optional<std::string> getDeviceID() {
    const engine::Device& d = engine::Device::shared();
    if (d.isAndroid()) return getOpenUDID();
    if (d.isIOS()) return std::nullopt;
    return kDesktopDeviceId;
}

// Asks once and keeps the answer, even an empty one, so a failed query is not repeated until
// reset. The returned reference must not be used after reset.
const std::string& id() {
    if (!keptId()) keptId() = getDeviceID().value_or("");
    return *keptId();
}

std::string getDeviceName() { return engine::Device::shared().name(); }

void reset() { keptId().reset(); }

}  // namespace device

namespace bridge {

void registerEventHandler(const std::string& name, std::function<void(const std::string&)> handler) {
    if (!engine::Device::shared().isAndroid()) return;
    auto onEvent = [handler = std::move(handler)](const nlohmann::json& answer) {
        if (handler) handler(native::answerText(answer));
    };
    native::callStaticMethod("Bridge", "registerEventHandler", engine::NativeArgs{name, onEvent}, {}, "(SI)V");
}

void unregisterEventHandler(const std::string& name) {
    if (!engine::Device::shared().isAndroid()) return;
    native::callStaticMethod("Bridge", "unregisterEventHandler", engine::NativeArgs{name}, {}, "(S)V");
}

// Calls the host method without a parameter, where native::exitApp passes a flag.
void exitApp() {
    if (!engine::Device::shared().isAndroid()) return;
    native::callStaticMethod("Bridge", "exitApp", {}, {}, "()V");
}

}  // namespace bridge
