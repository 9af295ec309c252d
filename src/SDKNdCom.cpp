/*
 * Turns typed C++ calls into static method calls on the native host, with call() as the single
 * path that picks the argument form, logs a refusal and reports it as an empty result. A true from
 * the bool methods therefore means that the host accepted the call, not that the login, payment or
 * share succeeded. Events travel the other way: init() registers one listener, which passes them
 * to the callbacks held in a shared map. Callbacks may be added before or after init(), since the
 * listener reads the map when an event arrives.
 */
#include "SDKNdCom.h"

#include <engine/Json.h>
#include <engine/Log.h>

#include "framework_extend/native.h"

using nlohmann::json;

std::optional<engine::NativeResult> SDKNdCom::call(const char* operation, const std::string& className,
                                                   const std::string& method, const Arguments& args,
                                                   const std::string& signature) {
    engine::NativeResult result;
    if (host_.platform() == "ios") {
        // iOS gets the arguments by name and ignores `signature`. On the other branch the names
        // are dropped, so the order of `args` has to match the signature's parameter order.
        engine::NativeRecord record(args.begin(), args.end());
        result = host_.callStaticMethod(className, method, record);
    } else {
        engine::NativeArgs list;
        for (const auto& [name, arg] : args) list.push_back(arg);
        result = host_.callStaticMethod(native::hostClass(className), method, list, native::javaSignature(signature));
    }
    if (!result.ok) {
        ENGINE_LOG(Warn) << "SDKNdCom." << operation << "() - call API failure, error code: "
                         << native::answerText(result.value);
        return std::nullopt;
    }
    return result;
}

bool SDKNdCom::init(int appid, const std::string& appkey) {
    // The listener is registered only after the SDK's own init was accepted; a refusal ends here
    // with no listener.
    if (!call("init", kClass, "init", {{"appid", appid}, {"appkey", appkey}}, "(IS)V")) return false;
    // The host keeps the listener; an event that comes after this object is gone reaches nobody.
    auto listener = [weak = std::weak_ptr<Callbacks>(callbacks_)](const json& event) {
        const auto live = weak.lock();
        if (!live) return;
        // A callback may remove itself or others while the event goes round.
        const Callbacks callbacks = *live;
        // Runs over the copy in name order: a callback removed during the event may still be
        // called for it, and one added meanwhile waits for the next. Empty callbacks are skipped,
        // as calling an empty std::function throws.
        for (const auto& [name, callback] : callbacks)
            if (callback) callback(event);
    };
    return call("init", kClass, "registerScriptHandler", {{"listener", listener}}, "(I)V").has_value();
}

void SDKNdCom::cleanup() {
    // Cleared before the host is asked, so even if it refuses to unregister, later events find no
    // callbacks.
    callbacks_->clear();
    call("cleanup", kClass, "unregisterScriptHandler", {}, "()V");
}

// A second callback under the same name replaces the first.
void SDKNdCom::addCallback(const std::string& name, EventCallback callback) { (*callbacks_)[name] = std::move(callback); }

void SDKNdCom::removeCallback(const std::string& name) { callbacks_->erase(name); }

bool SDKNdCom::logout(bool cleanAutoLogin) {
    // The host method takes an int, so the flag travels as 1 or 0.
    return call("logout", kClass, "logout", {{"clean", cleanAutoLogin ? 1 : 0}}, "(I)V").has_value();
}

std::optional<bool> SDKNdCom::isLogined() {
    auto result = call("isLogined", kClass, "isLogined", {}, "()Z");
    if (!result) return std::nullopt;
    const json& v = result->value;
    // Accepts a boolean or a number, where 1 is true and 0 is false; an answer of another kind
    // counts as not logged in. An empty optional means only that the call was refused.
    return v.is_boolean() ? v.get<bool>() : (v.is_number() && v.get<double>() != 0);
}

std::optional<std::string> SDKNdCom::getCurrentLoginState() {
    auto result = call("getCurrentLoginState", kClass, "getCurrentLoginState", {}, "()I");
    if (!result) return std::nullopt;
    const json& v = result->value;
    if (v == 0) return "SDKNDCOM_NOT_LOGINED";
    if (v == 1) return "SDKNDCOM_GUEST_LOGINED";
    return "SDKNDCOM_LOGINED";
}

std::optional<json> SDKNdCom::getUserinfo() {
    auto result = call("getUserinfo", kClass, "getUserinfo", {}, "()S");
    // A refused call, an answer that is not text and text that is not JSON all end as an empty
    // optional.
    if (!result || !result->value.is_string()) return std::nullopt;
    json info = engine::readJson(result->value.get<std::string>());
    if (info.is_discarded()) return std::nullopt;
    return info;
}

bool SDKNdCom::payForCoins(long long coins) {
    return call("payForCoins", kClass, "payForCoins", {{"coins", coins}}, "(I)V").has_value();
}

bool SDKNdCom::getAvatar(const std::string& uin, const engine::NativeCallback& callback, const std::string& imageType,
                         const std::string& checksum) {
    return call("getAvatar", kClass, "getAvatar",
                {{"uin", uin}, {"callback", callback}, {"imageType", imageType}, {"checksum", checksum}}, "(SISS)V")
        .has_value();
}

bool SDKNdCom::share(const std::string& message, const std::string& image) {
    return call("share", kClass, "share", {{"message", message}, {"image", image}}, "(SS)V").has_value();
}

bool SDKNdCom::localNotification(const std::string& message, int delay) {
    // A delay of 0 or less answers false without a host call, so nothing is logged either.
    if (delay <= 0) return false;
    return call("localNotification", kClass, "localNotification", {{"message", message}, {"delay", delay}}, "(SI)V")
        .has_value();
}

json SDKNdCom::payAsync(const json& args) {
    for (const char* name : {"orderId", "productId", "productName", "productCount", "productPrice"}) {
        // A null value counts as missing. The check must stay ahead of the list below, because
        // operator[] on a const JSON object requires the key to exist.
        if (!args.is_object() || !args.contains(name) || args[name].is_null())
            return {{"error", kPayArgumentsMissing}};
    }
    const Arguments list = {
        {"orderId", args["orderId"]},
        {"productId", args["productId"]},
        {"productName", args["productName"]},
        {"productCount", args["productCount"]},
        {"productPrice", args["productPrice"]},
        {"productOrignalPrice", args.value("productOrignalPrice", args["productPrice"])},
        {"description", args.value("description", json(""))},
    };
    auto result = call("payAsync", kClass, "payAsync", list, "(SSSIFFS)V");
    return result ? result->value : json();
}

bool SDKNdCom::pay91en(const std::string& uname, const std::string& price, int proid,
                       const std::string& proname, int callbackId) {
    // The host's order differs from this method's parameters: proname comes first, then uname,
    // price, proid and callbackId. The price is passed as text.
    return call("pay91en", kPandaClass, "pay",
                {{"proname", proname}, {"uname", uname}, {"price", price}, {"proid", proid}, {"callbackId", callbackId}},
                "(SSSII)V")
        .has_value();
}

bool SDKNdCom::showToolBar(int place) {
    // Answers false without a host call or a log line; any platform other than Android goes
    // through to the host.
    if (host_.platform() == "android") return false;
    return call("showToolBar", kClass, "showToolBar", {{"place", place}}, "(I)V").has_value();
}

bool SDKNdCom::hideToolBar() {
    if (host_.platform() == "android") return false;
    return call("hideToolBar", kClass, "hideToolBar", {}, "()V").has_value();
}
