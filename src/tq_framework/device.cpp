/*
 * Answers questions about the device by calling the host through its native bridge and substitutes
 * a fixed or random value when the host gives none. Each query checks the platform first, goes
 * through android() or ios(), and converts the result to the type it promises. Nothing is cached,
 * so each call asks the host again.
 */
#include "tq_framework/device.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <engine/Device.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Md5.h>

#include "tq_framework/utils.h"

namespace device {
namespace {

// JNI signature of a method without parameters that returns a String. It must match the Java
// method, or the lookup fails.
constexpr const char* kStringResult = "()Ljava/lang/String;";

std::string platformLower() {
    std::string name = engine::Device::shared().platform();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// Method names and signatures are plain text that the compiler cannot check against the host
// class, so a change on either side must be made on both.
std::optional<engine::NativeResult> android(const char* method, const char* signature,
                                            const engine::NativeArgs& args = {}) {
    return native::callStaticMethod(kUtilToolsClass, method, args, {}, signature);
}

std::optional<engine::NativeResult> ios(const char* method) { return native::callIOSMethod(kIOSBridgeClass, method); }

// A new text is drawn on each call and not stored, so a caller that needs the same id again has to
// keep it.
std::string randomId() { return engine::md5Hex(tq::utils::randomString(16)); }

}  // namespace

bool isIOS() { return platformLower() == "ios"; }
bool isAndroid() { return platformLower() == "android"; }

std::string getId() {
    if (isIOS()) {
        const std::optional<std::string> id = engine::resultText(ios("getDeviceID"));
        // Only an absent answer leads to the random id; an empty text would still be hashed.
        return id ? engine::md5Hex(*id) : randomId();
    }
    if (isAndroid()) {
        // Here an empty answer counts as none, so the next source is tried, and the random id
        // comes last.
        if (auto imsi = engine::nonEmptyText(engine::resultText(android("getIMSI", kStringResult)))) return *imsi;
        if (auto mac = engine::nonEmptyText(engine::resultText(android("getMacAddress", kStringResult)))) return *mac;
    }
    return randomId();
}

std::string getName() {
    // The argument of value_or is evaluated in any case, so the platform's model is read even when
    // the host answers.
    if (isIOS()) return engine::resultText(ios("getDeviceName")).value_or(engine::Device::shared().model());
    if (isAndroid()) {
        const std::optional<engine::NativeResult> model = android("getDeviceModel", kStringResult);
        if (model && model->ok) return native::answerText(model->value);
        return "Android";
    }
    return "player";
}

std::string getIMSI() { return ""; }

std::optional<std::string> getIMEI() {
    // An empty text, not an absent value: absence is kept for an Android call that gave nothing.
    if (!isAndroid()) return std::string();
    return engine::nonEmptyText(engine::resultText(android("getIMEI", kStringResult)));
}

std::string getSystemVersion() {
    if (isAndroid()) return engine::resultText(android("getSystemVersion", kStringResult)).value_or("android_unknown");
    if (isIOS()) return engine::resultText(ios("getDeviceVersion")).value_or("ios_unknown");
    return "sys_unknown";
}

std::optional<std::string> getSDCardPath() {
    if (!isAndroid()) return std::nullopt;
    return engine::resultText(android("getSDCardPath", kStringResult));
}

std::optional<int> getVersionBuild() {
    if (!isAndroid()) return std::nullopt;
    const std::optional<engine::NativeResult> build = android("getVersionBuild", "()I");
    if (!build || !build->ok || !build->value.is_number()) return 0;
    // The number is rounded down before it is narrowed to int; when either conversion yields
    // nothing the build is 0, the same as for a failed call.
    return engine::narrowed<int>(engine::wholePart(std::floor(build->value.get<double>()))).value_or(0);
}

// The result is an error text, so an absent value means success or a platform without the call,
// and a present one means failure.
std::optional<std::string> vibrateOnce() {
    std::optional<engine::NativeResult> result;
    if (isAndroid())
        result = android("vibrator", "()V");
    else if (isIOS())
        result = ios("deviveVibrate");
    else
        return std::nullopt;
    if (result && result->ok) return std::nullopt;
    std::string message = result ? native::answerText(result->value) : std::string();
    // A failure without a message gets a fixed text, so that callers never receive an empty error.
    return message.empty() ? std::string("vibrate failed") : message;
}

std::optional<std::pair<bool, nlohmann::json>> installAPK(const std::string& filename) {
    if (!isAndroid()) {
        ENGINE_LOG(Info) << "Don't support this platform! " << filename;
        return std::nullopt;
    }
    const std::optional<engine::NativeResult> result =
        android("installAPK", "(Ljava/lang/String;)V", engine::NativeArgs{filename});
    // No result from the bridge is reported as a failed call with a null value, which differs from
    // the absent result on other platforms.
    if (!result) return std::make_pair(false, nlohmann::json());
    // The Java method returns nothing, so the flag speaks for the call itself and not for the
    // outcome of the installation.
    return std::make_pair(result->ok, result->value);
}

}  // namespace device
