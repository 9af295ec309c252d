/*
 * Stands in for the phone's native side on a desktop, answering calls that scripts would make to
 * Android or iOS host classes. Both call forms are turned into one record, which is kept in a
 * history and then answered by a registered script or, if the platform matches, by built-in rules
 * over the host information. That information is a set of defaults with an optional JSON file
 * merged on top. Callbacks are not run during the call: they are found again by the call's index
 * in the history and run later by the scheduler.
 */
#include "engine/NativeHost.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/Device.h"
#include "engine/ErrorBoundary.h"
#include "engine/Json.h"
#include "engine/Log.h"

namespace engine {

using nlohmann::json;

namespace {

// Host methods that answer one value of the host information.
struct InfoAnswer {
    const char* platform;
    const char* className;
    const char* method;
    const char* pointer;  // into the host information
};

// Maps a platform, class and method to the place of its answer. Several methods may share one
// place, as the two Android classes do for the IMEI.
const InfoAnswer kInfoAnswers[] = {
    {"android", "common/Bridge", "getChannelId", "/channelId"},
    {"android", "common/Bridge", "getVersionName", "/versionName"},
    {"android", "common/Bridge", "getOpenUDID", "/device/deviceId"},
    {"android", "common/Bridge", "getImei", "/device/imei"},
    {"android", "common/Bridge", "getImsi", "/device/imsi"},
    {"android", "common/Bridge", "getMacAddr", "/device/mac"},
    {"android", "common/Bridge", "getDeviceModel", "/device/model"},
    {"android", "common/Bridge", "getDevice", "/device/product"},
    {"android", "common/Bridge", "getExternalStorageDirectory", "/device/externalStorage"},
    {"android", "common/BatteryBridge", "getBattery", "/battery"},
    {"android", "com/corvat/sdk/tools/UtilTools", "getIMSI", "/device/imsi"},
    {"android", "com/corvat/sdk/tools/UtilTools", "getIMEI", "/device/imei"},
    {"android", "com/corvat/sdk/tools/UtilTools", "getMacAddress", "/device/mac"},
    {"android", "com/corvat/sdk/tools/UtilTools", "getDeviceModel", "/device/model"},
    {"android", "com/corvat/sdk/tools/UtilTools", "getSystemVersion", "/device/systemVersion"},
    {"ios", "iOSBridge", "getDeviceName", "/device/name"},
    {"ios", "iOSBridge", "getDeviceID", "/device/deviceId"},
    {"ios", "iOSBridge", "getDeviceVersion", "/device/systemVersion"},
};

// The pointer is a path such as "/device/model"; a missing step gives null instead of an
// exception.
json valueAt(const json& info, const std::string& pointer) {
    const json::json_pointer p(pointer);
    return info.contains(p) ? info.at(p) : json();
}

// A member of an object; null when absent or when `object` is no object (a hand-edited file).
json member(const json& object, const std::string& name) {
    if (!object.is_object()) return json();
    auto it = object.find(name);
    return it == object.end() ? json() : *it;
}

// The text argument of an Android call, or the named argument of an iOS record.
std::string textArgument(const NativeCall& call, const char* name) {
    const json* arg = nullptr;
    // Android arguments are an array, so the first one is used and the name does not matter; iOS
    // arguments are an object, so the name selects.
    if (call.args.is_array() && !call.args.empty()) arg = &call.args[0];
    if (call.args.is_object() && call.args.contains(name)) arg = &call.args[name];
    return arg && arg->is_string() ? arg->get<std::string>() : std::string();
}

// The phone's image picker, by the host classes that offer one.
bool isPicker(const NativeCall& call) {
    if (call.platform == "android")
        return call.method == "showPicker" &&
               (call.className == "common/Bridge" || call.className == "common/ActivityBridge");
    return call.platform == "ios" && call.className == "iOSBridge" && call.method == "chooseImage";
}

// Stores a mark in place of a callback and appends the function to call.callbacks. Callbacks are
// therefore numbered among themselves: for ("x", first, 5, second), second is callback 1, not
// argument 3.
json recordArgument(const NativeArg& arg, NativeCall& call) {
    if (!arg.isCallback()) return arg.value();
    call.callbacks.push_back(arg.callback());
    return NativeCall::kCallbackMark;
}

}  // namespace

DesktopNativeHost::DesktopNativeHost(Scheduler& scheduler, Device& device)
    : scheduler_(scheduler), device_(device) {
    // Loads the defaults, so the host can answer before any file is read.
    setHostInfo(json::object());
}

// Pending answers are scheduled under this object as their target and are cancelled with it.
DesktopNativeHost::~DesktopNativeHost() { scheduler_.unscheduleAllFor(this); }

json DesktopNativeHost::defaultInfo() {
    return {
        {"channelId", 1},
        {"versionName", "1.0.0"},
        {"metaData", {{"VerType", "n"}, {"LoginThird", "f"}, {"PayThird", "f"}, {"ThirdLoginUrl", ""}}},
        {"nativeInfo", json::object()},
        {"device",
         {{"deviceId", "10000008767623"},
          {"imei", ""},
          {"imsi", ""},
          {"mac", ""},
          {"model", "desktop"},
          {"product", "desktop"},
          {"name", "player"},
          {"systemVersion", "desktop"},
          {"externalStorage", ""}}},
        {"battery", 100},
        {"keychain", json::object()},
    };
}

// Returns true only if the file was applied; on every false return the current information stays
// as it was.
bool DesktopNativeHost::loadHostFile(const std::string& path) {
    // With an error code, status reports a failure through its result instead of throwing.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        ENGINE_LOG(Debug) << "native host: no " << path << ", using defaults";
        return false;
    }
    // A folder or a pipe of that name cannot be read as a file (a pipe would wait forever).
    if (!std::filesystem::is_regular_file(status)) {
        ENGINE_LOG(Warn) << "native host: " << path << " is not a regular file; using defaults";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        ENGINE_LOG(Warn) << "native host: cannot read " << path << "; using defaults";
        return false;
    }
    // Goes through the size and depth limits; refused or malformed text gives a discarded value,
    // which fails the object test below.
    json file = readJson(text);
    if (!file.is_object()) {
        ENGINE_LOG(Warn) << "native host: " << path << " is not a JSON object; ignored";
        return false;
    }
    setHostInfo(std::move(file));
    return true;
}

// Starts from the defaults each time, so values from an earlier call do not remain. The merge
// works member by member: {"device":{"model":"x"}} changes the model and keeps the rest of the
// device, while a null removes a member.
void DesktopNativeHost::setHostInfo(json info) {
    info_ = defaultInfo();
    if (info.is_object()) info_.merge_patch(info);
    // A working copy, so later keychain writes do not change info_; calling setHostInfo again
    // discards them.
    keychain_ = info_["keychain"].is_object() ? info_["keychain"] : json::object();
}

std::string DesktopNativeHost::platform() const { return device_.platform(); }

// The Android form: arguments keep their order in an array, and the signature is recorded with
// them.
NativeResult DesktopNativeHost::callStaticMethod(const std::string& className, const std::string& method,
                                                 const NativeArgs& args, const std::string& signature) {
    NativeCall call{"android", className, method, signature, json::array(), {}};
    for (const auto& arg : args) call.args.push_back(recordArgument(arg, call));
    return answer(call);
}

// The iOS form: arguments are recorded by name, and there is no signature.
NativeResult DesktopNativeHost::callStaticMethod(const std::string& className, const std::string& method,
                                                 const NativeRecord& args) {
    NativeCall call{"ios", className, method, "", json::object(), {}};
    for (const auto& [name, arg] : args) call.args[name] = recordArgument(arg, call);
    return answer(call);
}

NativeResult DesktopNativeHost::answer(const NativeCall& call) {
    // Arguments may carry payment data: only the method goes to the log.
    ENGINE_LOG(Debug) << "native call (" << call.platform << ") " << call.className << "." << call.method;
    // Recorded before anything answers, because scripts and the picker refer to the current call
    // as calls_.size() - 1. Calls that end up refused are in the history too.
    calls_.push_back(call);
    if (auto it = scripts_.find({call.className, call.method}); it != scripts_.end()) {
        Script script = it->second;  // a script may replace itself
        return script(call);
    }
    // Checked after the scripts, so a script can answer a call meant for the other platform.
    if (call.platform != device_.platform()) return {false, "not supported on " + device_.platform()};
    return builtIn(call);
}

// Tries the table first, then the methods that need an argument or a callback.
NativeResult DesktopNativeHost::builtIn(const NativeCall& call) {
    for (const auto& entry : kInfoAnswers)
        if (call.platform == entry.platform && call.className == entry.className && call.method == entry.method)
            return {true, valueAt(info_, entry.pointer)};

    if (call.platform == "android" && call.className == "common/Bridge" && call.method == "getMetaData")
        return {true, member(info_["metaData"], textArgument(call, ""))};

    // The call returns at once, and the chosen path comes through the callback. Without a
    // "pickedImage" text in the host information, or without a callback, the call still succeeds
    // but no answer follows.
    if (isPicker(call)) {
        const json picked = member(info_, "pickedImage");
        if (picked.is_string() && !picked.get<std::string>().empty() && !call.callbacks.empty()) {
            const std::string path = picked.get<std::string>();
            // The call being answered is the last one recorded. Android's callback gets JSON
            // written out as a string, while the iOS one gets an object.
            answerLater(calls_.size() - 1,
                        call.platform == "android" ? json(json{{"filepath", path}}.dump())
                                                   : json{{"result", 1}, {"filePath", path}});
        }
        return {true, {}};
    }

    if (call.platform == "ios" && call.className == "iOSBridge") {
        const std::string key = textArgument(call, "key");
        if (call.method == "getNativeInfo") {
            // Two keys are read from the general host information, so they agree with what the
            // Android methods return.
            if (key == "ChannelID") return {true, info_["channelId"]};
            if (key == "CFBundleShortVersionString") return {true, info_["versionName"]};
            json meta = member(info_["metaData"], key);
            // metaData takes precedence; nativeInfo is consulted only when the key is absent or
            // null there.
            return {true, meta.is_null() ? member(info_["nativeInfo"], key) : meta};
        }
        if (call.method == "getDataInKeyChain") return {true, member(keychain_, key)};
        if (call.method == "setDataInKeyChain") {
            // Without a key there is nowhere to store the value, so the call fails.
            if (key.empty()) return {false, {}};
            json value = member(call.args, "value");
            // A missing or null value is stored as empty text, so reading it back gives a string
            // rather than null.
            keychain_[key] = value.is_null() ? json("") : value;
            return {true, {}};
        }
    }
    // A method with no rule of its own still succeeds, with an empty value.
    return {true, {}};
}

// Registering the same class and method again replaces the earlier script.
void DesktopNativeHost::script(const std::string& className, const std::string& method, Script answer) {
    scripts_[{className, method}] = std::move(answer);
}

// Builds a script that returns a fixed result and, if a callback answer is given, sends it after
// the delay to the first callback of the call.
void DesktopNativeHost::script(const std::string& className, const std::string& method, NativeResult result,
                               std::optional<json> callbackAnswer, double callbackDelay) {
    script(className, method, [this, result, callbackAnswer, callbackDelay](const NativeCall&) {
        // The script runs inside answer, just after the call was recorded, so the last entry is
        // its own call.
        if (callbackAnswer) answerLater(calls_.size() - 1, *callbackAnswer, callbackDelay);
        return result;
    });
}

// Returns copies in call order, across both platforms, since only class and method are compared.
std::vector<NativeCall> DesktopNativeHost::callsTo(const std::string& className, const std::string& method) const {
    std::vector<NativeCall> out;
    for (const auto& call : calls_)
        if (call.className == className && call.method == method) out.push_back(call);
    return out;
}

// An index with no matching call or callback is ignored, so a script may offer an answer to a call
// that passed no callback.
void DesktopNativeHost::answerLater(std::size_t callIndex, json answer, double delay, std::size_t callback) {
    if (callIndex >= calls_.size() || callback >= calls_[callIndex].callbacks.size()) return;
    // Copied out of the history, so the scheduled function does not depend on calls_, which may
    // grow and move its entries meanwhile.
    NativeCallback fn = calls_[callIndex].callbacks[callback];
    scheduler_.scheduleOnce(
        [fn, answer = std::move(answer)] { errors::guard("native answer", [&] { fn(answer); }); }, delay, this);
}

// Gives text only for a successful call whose value is a string. Other types are not converted: a
// battery value of 100 gives nullopt.
std::optional<std::string> resultText(const std::optional<NativeResult>& result) {
    if (!result || !result->ok || !result->value.is_string()) return std::nullopt;
    return result->value.get<std::string>();
}

// Treats empty text as no answer, so a caller can use value_or for both cases.
std::optional<std::string> nonEmptyText(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

}  // namespace engine
