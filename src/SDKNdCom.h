#pragma once
// Calls into an outside app platform's SDK (accounts, its platform screen, payments,
// avatars, sharing, local notifications) through the app's native host. Nothing in the
// client uses it; it stays available for a build that ships that SDK.
//
// Every operation is a static method of the host class "SDKNdCom" ("common/SDKNdCom" on
// Android, called with its arguments in order and its JNI signature, S standing for the Java
// string type; on iOS with the same arguments as one named record), except pay91en, which
// calls pay of "PandaSDKBridge". A call the host refuses logs
// "SDKNdCom.<operation>() - call API failure, error code: <answer>" and gives nothing.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/NativeHost.h>

class SDKNdCom {
public:
    using EventCallback = std::function<void(const nlohmann::json& event)>;

    static constexpr const char* kClass = "SDKNdCom";
    static constexpr const char* kPandaClass = "PandaSDKBridge";
    static constexpr int kPayArgumentsMissing = -1000;

    explicit SDKNdCom(engine::NativeHost& host) : host_(host) {}

    // init of the SDK, then a host listener that hands each event to every callback.
    bool init(int appid, const std::string& appkey);
    // Forgets the callbacks and removes the host listener.
    void cleanup();
    void addCallback(const std::string& name, EventCallback callback);
    void removeCallback(const std::string& name);

    bool login() { return plain("login"); }
    bool loginEx() { return plain("loginEx"); }
    bool guestRegister() { return plain("guestRegister"); }
    bool switchAccount() { return plain("switchAccount"); }
    bool enterAccountManager() { return plain("enterAccountManager"); }
    bool userFeedback() { return plain("userFeedback"); }
    bool enterPlatform() { return plain("enterPlatform"); }
    bool checkVersion() { return plain("checkVersion"); }
    bool enterAppBBS() { return plain("enterAppBBS"); }
    bool pause() { return plain("pause"); }
    bool cleanLocalNotification() { return plain("cleanLocalNotification"); }

    bool logout(bool cleanAutoLogin);
    std::optional<bool> isLogined();
    // "SDKNDCOM_NOT_LOGINED" (0), "SDKNDCOM_GUEST_LOGINED" (1), else "SDKNDCOM_LOGINED".
    std::optional<std::string> getCurrentLoginState();
    // The host's JSON text decoded; nothing when it is no JSON.
    std::optional<nlohmann::json> getUserinfo();
    bool payForCoins(long long coins);
    bool getAvatar(const std::string& uin, const engine::NativeCallback& callback,
                   const std::string& imageType = "middle", const std::string& checksum = "");
    bool share(const std::string& message, const std::string& image);
    // Only a delay above 0 is sent.
    bool localNotification(const std::string& message, int delay);
    // orderId, productId, productName, productCount and productPrice are required, else the
    // answer is {"error": -1000} and nothing is called; productOrignalPrice defaults to
    // productPrice, description to "". Otherwise the host's answer (null when it failed).
    nlohmann::json payAsync(const nlohmann::json& args);
    bool pay91en(const std::string& uname, const std::string& price, int proid,
                 const std::string& proname, int callbackId);
    // iOS only: Android has no tool bar and nothing is called there.
    bool showToolBar(int place = 1);
    bool hideToolBar();

private:
    using Arguments = std::vector<std::pair<std::string, engine::NativeArg>>;

    std::optional<engine::NativeResult> call(const char* operation, const std::string& className,
                                             const std::string& method, const Arguments& args,
                                             const std::string& signature);
    bool plain(const char* method) { return call(method, kClass, method, {}, "()V").has_value(); }

    using Callbacks = std::map<std::string, EventCallback>;

    engine::NativeHost& host_;
    std::shared_ptr<Callbacks> callbacks_ = std::make_shared<Callbacks>();
};
