/*
 * Forwards utility calls to the native host, choosing the route by platform: Android gets a class,
 * a method, positional arguments and a signature, iOS gets a method with named arguments. Small
 * private helpers wrap callbacks, read answers and apply the platform or channel-login condition,
 * so the public functions mostly just name their target. The only state consulted is the device
 * type and game.LoginThird, both read afresh on each call.
 */
#include "JavaUtils.h"

#include <engine/Device.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "framework_extend/native.h"
#include "game.h"

namespace utils {
namespace {

using engine::NativeArg;
using engine::NativeArgs;
using engine::NativeRecord;
using nlohmann::json;

bool onAndroid() { return engine::Device::shared().isAndroid(); }
bool onIOS() { return engine::Device::shared().isIOS(); }
// The platform is tested first, so LoginThird matters only on Android, and only the exact text "t"
// counts.
bool channelLogin() { return onAndroid() && game.LoginThird == "t"; }

// A callback argument that hands the host's answer on as a text.
NativeArg answerArg(HostAnswer done) {
    return NativeArg([done = std::move(done)](const json& answer) {
        if (done) done(native::answerText(answer));
    });
}

// The arguments must match the signature in number and order. The host's immediate result is
// discarded; answers come back through a callback argument.
void android(const std::string& className, const std::string& method, NativeArgs args, const std::string& signature) {
    native::callStaticMethod(className, method, std::move(args), {}, signature);
}

// A failed call, a non-numeric answer and a number that yields no whole value all become 0, so
// callers cannot tell them from a real 0.
long long wholeAnswer(const char* method) {
    if (!onAndroid()) return 0;
    auto result = native::callStaticMethod("Bridge", method, {}, {}, "()I");
    if (!result || !result->ok || !result->value.is_number()) return 0;
    return engine::wholeNumber(result->value).value_or(0);
}

std::string textAnswer(const char* method) {
    if (!onAndroid()) return "";
    auto result = native::callStaticMethod("Bridge", method, {}, {}, "()S");
    if (!result || !result->ok || !result->value.is_string()) return "";
    return result->value.get<std::string>();
}

// Never converts: a missing field, or one holding a number or null, gives an empty text.
std::string field(const json& record, const char* name) {
    auto it = record.find(name);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void shareToWeChat(const json& record, int scene) {
    const NativeRecord args = {
        {"url", field(record, "url")},
        {"tagName", field(record, "siteName")},
        {"title", field(record, "title")},
        {"description", field(record, "comment")},
        {"imagePath", kShareImagePath},
        {"inScene", scene},
    };
    auto result = native::callIOSMethod(kIOSBridgeClass, "sendLinkURLToWeChat", args);
    if (result && !result->ok) {
        ENGINE_LOG(Error) << "sendLinkURLToWeChat with session fail";
    }
}

void shareBySMS(const json& record) {
    const NativeRecord args = {
        {"to", ""},
        {"content", field(record, "text")},
        {"callbackHandler", NativeArg([](const json& answer) { ENGINE_LOG(Info) << "sendSMS: " << engine::jsonText(answer); })},
    };
    native::callIOSMethod(kIOSBridgeClass, "sendSMS", args);
}

}  // namespace

void topay(const std::string& paymentJson, HostAnswer done) {
    if (!onAndroid()) return;
    android(kPayClass, "pay", {paymentJson, answerArg(std::move(done))}, "(Ljava/lang/String;I)V");
}

void openHelp() {
    if (onAndroid()) android(kPayClass, "openHelp", {}, "()V");
}

void share(const json& record, HostAnswer done) {
    // Must come first, because json::value further down throws on anything but an object.
    if (!record.is_object()) {
        ENGINE_LOG(Warn) << "share: no share record";
        return;
    }
    if (onAndroid()) {
        android(kShareClass, "share", {engine::jsonText(record), answerArg(std::move(done))}, "(Ljava/lang/String;I)V");
        return;
    }
    if (!onIOS()) return;
    // A missing code becomes null and is turned away by the number test, as is a code written as
    // text such as "4". The iOS branches never call `done`, so nothing should wait for it there.
    const json code = record.value("platformCode", json());
    if (!code.is_number()) return;
    switch (engine::wholeNumberAs<int>(code).value_or(0)) {
        case 4: shareToWeChat(record, 0); break;
        case 5: shareToWeChat(record, 1); break;
        case 6: shareBySMS(record); break;
        default: break;  // QQ, QQ zone and Weibo are not offered on iOS
    }
}

void threeLogin(HostAnswer done) {
    if (!onAndroid()) {
        if (done) done(std::nullopt);
        return;
    }
    android(kGameActivityClass, "gameLogin", {answerArg(std::move(done))}, "(I)V");
}

// Exactly one path uses the callback: either the host receives it, or it runs before this function
// returns. Off Android the print does nothing and only the callback runs.
void threeExit(HostAnswer done) {
    if (channelLogin()) {
        android(kGameActivityClass, "gameExit", {answerArg(std::move(done))}, "(I)V");
        return;
    }
    androidPrint(kNoThreeExitLine);
    if (done) done(std::nullopt);
}

void androidPrint(const std::string& text) {
    if (onAndroid()) android(kGameActivityClass, "androidPrint", {text}, "(Ljava/lang/String;)V");
}

void pullUserData(const std::string& text) {
    if (channelLogin()) android(kGameActivityClass, "gameUser", {text}, "(Ljava/lang/String;)V");
}

// Without the channel login the callback is dropped, unlike in threeExit, where it runs at once.
void bindingReLogin(HostAnswer done) {
    if (channelLogin()) android(kGameActivityClass, "reLogin", {answerArg(std::move(done))}, "(I)V");
}

void copyByJava(const std::optional<std::string>& text) {
    // Resolved before the platform split so that both hosts get a text; calling without one
    // overwrites the clipboard with an empty text.
    const std::string content = text.value_or("");
    if (onAndroid())
        android("Bridge", "copy", {content}, "(Ljava/lang/String;)V");
    else if (onIOS())
        native::callIOSMethod(kIOSBridgeClass, "copyToPasteBoard", {{"content", content}});
}

// All three numbers are sent even when unset, because the signature expects them.
void showJavaToast(const std::string& text, std::optional<int> duration, std::optional<int> x, std::optional<int> y) {
    if (onAndroid())
        android("Bridge", "showJavaToast", {text, duration.value_or(0), x.value_or(0), y.value_or(0)}, "(SIII)V");
}

long long getDataTotalSize() { return wholeAnswer("getDataTotalSize"); }
long long getSdAvailableSize() { return wholeAnswer("getSdAvailableSize"); }

void setVibrate(int milliseconds) {
    if (onAndroid()) android("Bridge", "setVibrate", {milliseconds}, "(I)V");
}

std::string getLocalIpAddress() { return textAnswer("getLocalIpAddress"); }
std::string getIpAddress() { return textAnswer("getIpAddress"); }

void resumeActivity() {}
// The callback is never run, so no required step may be placed in it.
void resumeJavaMethod(std::function<void()>) {}

void userCount(const std::string&, const json&) {}
void userLogin(const std::string&, const std::string&, const json&) {}
void customCount(const std::string&, const json&, const json&, const json&) {}
void umengGameCount(int, const std::string&) {}
void talkingGameCount(const json&, const std::string&) {}

}  // namespace utils
