#pragma once
// Static method calls into the app's native host: Android (class path, method, positional
// arguments, JNI signature) and iOS (class, method, named arguments). A call answers at
// once with (ok, value); a callback argument lets the host answer again later, on the
// frame loop.
//
// The class path and signature arrive here exactly as the host is to see them: prefixing
// "common/" and spelling out "S" in signatures is the caller's convention, not the host's.
//
// DesktopNativeHost stands in for both hosts on the desktop. It answers from host.json in
// the data folder, records every call with its arguments, and takes scripted answers per
// class and method. The platform it plays is Device's platform setting: Android calls are
// answered only while it is "android", iOS calls only while it is "ios"; on any other
// platform a call answers ok = false (and is still recorded).
//
// host.json (every member optional):
//   {
//     "channelId": 4,                    Android getChannelId, iOS native info "ChannelID"
//     "versionName": "1.0.9",            Android getVersionName, iOS "CFBundleShortVersionString"
//     "metaData": {                      Android getMetaData(key); iOS native info by key
//       "VerType": "n", "LoginThird": "f", "PayThird": "f", "ThirdLoginUrl": ""
//     },
//     "nativeInfo": { "key": "value" },  further iOS native info
//     "device": { "deviceId", "imei", "imsi", "mac", "model", "product", "name",
//                 "systemVersion", "externalStorage" },
//     "battery": 80,                     Android BatteryBridge getBattery
//     "keychain": { "UDID_KEY": "..." }, iOS key chain (kept in memory while running)
//     "pickedImage": "/path/face.jpg"    the image the phone's picker hands back
//   }
// The image pickers (Android showPicker of common/Bridge or common/ActivityBridge, iOS
// chooseImage of iOSBridge) answer their callback on the next frame with "pickedImage":
// Android the text {"filepath": path}, iOS the record {result 1, filePath path}. Without a
// "pickedImage" the picker is as cancelled: no answer.
// A method without a built-in or scripted answer succeeds with no value, as a host method
// that only acts would.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Scheduler.h"

namespace engine {

class Device;

// The host's later answer: a text on Android, a record on iOS.
using NativeCallback = std::function<void(const nlohmann::json& answer)>;

// One argument: a value, or a callback the host may call later.
class NativeArg {
public:
    NativeArg(nlohmann::json value) : value_(std::move(value)) {}
    NativeArg(const char* text) : value_(text) {}
    NativeArg(const std::string& text) : value_(text) {}
    NativeArg(int number) : value_(number) {}
    NativeArg(long long number) : value_(number) {}
    NativeArg(double number) : value_(number) {}
    NativeArg(bool flag) : value_(flag) {}
    template <class F>
        requires(std::is_invocable_v<F, const nlohmann::json&> && !std::is_convertible_v<F, nlohmann::json>)
    NativeArg(F callback) : callback_(NativeCallback(std::move(callback))) {}

    bool isCallback() const { return static_cast<bool>(callback_); }
    const nlohmann::json& value() const { return value_; }
    const NativeCallback& callback() const { return callback_; }

private:
    nlohmann::json value_;
    NativeCallback callback_;
};

using NativeArgs = std::vector<NativeArg>;                          // Android, in call order
using NativeRecord = std::vector<std::pair<std::string, NativeArg>>;  // iOS, named

struct NativeResult {
    bool ok = false;
    nlohmann::json value;  // null: the method gave nothing
};

// The text a successful call gave; nothing for a failed call or a value that is not text.
std::optional<std::string> resultText(const std::optional<NativeResult>& result);
// Nothing also for an empty text.
std::optional<std::string> nonEmptyText(std::optional<std::string> text);

struct NativeCall {
    static constexpr const char* kCallbackMark = "<callback>";

    std::string platform;  // "android" or "ios": the bridge that was called
    std::string className;
    std::string method;
    std::string signature;  // Android only
    // Android: the argument list; iOS: the record. A callback shows as kCallbackMark.
    nlohmann::json args;
    std::vector<NativeCallback> callbacks;  // the callback arguments, in order
};

class NativeHost {
public:
    virtual ~NativeHost() = default;
    virtual std::string platform() const = 0;

    // Android: a static method of a host class ("common/Bridge"); the signature in JNI form.
    virtual NativeResult callStaticMethod(const std::string& className, const std::string& method,
                                          const NativeArgs& args, const std::string& signature) = 0;
    // iOS: a class method with one record of named arguments.
    virtual NativeResult callStaticMethod(const std::string& className, const std::string& method,
                                          const NativeRecord& args) = 0;
};

class DesktopNativeHost final : public NativeHost {
public:
    using Script = std::function<NativeResult(const NativeCall&)>;
    static constexpr const char* kHostFileName = "host.json";

    // Both must outlive the host. Later answers run on the scheduler.
    DesktopNativeHost(Scheduler& scheduler, Device& device);
    ~DesktopNativeHost() override;

    // Reads host.json; false (keeping the current information) when it cannot be read or
    // is not a JSON object.
    bool loadHostFile(const std::string& path);
    void setHostInfo(nlohmann::json info);  // the same content as host.json
    const nlohmann::json& hostInfo() const { return info_; }

    std::string platform() const override;
    NativeResult callStaticMethod(const std::string& className, const std::string& method,
                                  const NativeArgs& args, const std::string& signature) override;
    NativeResult callStaticMethod(const std::string& className, const std::string& method,
                                  const NativeRecord& args) override;

    // Scripted answers replace built-in ones for that class and method, on either platform.
    void script(const std::string& className, const std::string& method, Script answer);
    // A fixed answer; with callbackAnswer, the call's first callback is also answered that
    // way `callbackDelay` seconds later on the frame loop.
    void script(const std::string& className, const std::string& method, NativeResult result,
                std::optional<nlohmann::json> callbackAnswer = std::nullopt, double callbackDelay = 0);
    void clearScripts() { scripts_.clear(); }

    const std::vector<NativeCall>& calls() const { return calls_; }
    std::vector<NativeCall> callsTo(const std::string& className, const std::string& method) const;
    void clearCalls() { calls_.clear(); }

    // Calls a recorded call's callback (the first unless told) on the frame loop, `delay`
    // seconds from now, as the host answering later. Nothing happens when it has none.
    void answerLater(std::size_t callIndex, nlohmann::json answer, double delay = 0, std::size_t callback = 0);

private:
    NativeResult answer(const NativeCall& call);
    NativeResult builtIn(const NativeCall& call);
    static nlohmann::json defaultInfo();

    Scheduler& scheduler_;
    Device& device_;
    nlohmann::json info_;
    nlohmann::json keychain_;
    std::map<std::pair<std::string, std::string>, Script> scripts_;
    std::vector<NativeCall> calls_;
};

}  // namespace engine
