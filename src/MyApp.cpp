/*
 * Carries the client from start-up to its first login or connection: load() runs the start-up
 * order and builds the object, run() shows the splash, and the splash calls back into startGame().
 * Calls to other modules go largely through `hooks`, so a replaced hook changes one step and
 * leaves the flow alone. The two watchdogs complement each other: one only closes the socket on a
 * network change, the other reconnects on a later tick. Timers, event listeners and splash hooks
 * capture `this`, so the destructor has to undo them.
 */
#include "MyApp.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <random>

#include <engine/Audio.h>
#include <engine/Device.h>
#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/IAPStore.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Network.h>

#include "Settings.h"
#include "const.h"
#include "dialog/NoticeBack.h"
#include "framework_extend/display.h"
#include "game.h"
#include "init.h"
#include "net/Net.h"
#include "pay/IOSPayment.h"
#include "tq_framework/IAPWrapper.h"
#include "startupdate/SceneSplash.h"
#include "startupdate/SplashHooks.h"
#include "utils/GameConfig.h"
#include "utils/UserSettings.h"

MyApp* app = nullptr;

namespace {

constexpr const char* DEVELOPMENT_ENVIRONMENT = "n";
constexpr const char* kLoginOtherPlaceKey = "setting.loginOtherPlace";

// The notice stays up: neither its button nor a touch outside closes it.
constexpr int kNoticeStaysOpen = 1;

void stopNotice(const std::string& text, std::function<void()> confirm) {
    // With neither a tip layer nor a running scene the notice is dropped and `confirm` never runs.
    engine::NodePtr parent = game.tipLayer ? game.tipLayer : engine::Director::instance().runningScene();
    if (!parent) return;
    parent->addChild(NoticeBack::create(std::move(confirm), text, kNoticeStaysOpen), MyApp::NOTICE_Z);
}

MyApp::Hooks defaultHooks() {
    MyApp::Hooks h;
    h.makeSplash = [] { return SceneSplash::create(); };
    h.showStopNotice = stopNotice;
    // A bare object loads no configuration; load() gives the app the remote one.
    h.getConfigData = [](std::function<void()> then) {
        // Runs the continuation inside the call, so with this default startGame() reaches its
        // login step before it starts the heartbeat.
        if (then) then();
    };
    h.getExtensionCode = [] { utils::getExtensionCode(); };
    h.threeLogin = [](std::function<void(const std::string&)> callback) { init::hooks().threeLogin(std::move(callback)); };
    // The store of this build is the desktop stand-in; the wrapper keeps every transaction in
    // the encrypted cache until the payment server has taken it.
    h.startIAP = [](const std::string& cachePath, const std::string& key) {
        // Built on the first call and kept for the rest of the process, because the wrapper made
        // from it is stored in `game`, outside the app object.
        static engine::DesktopIAPStore store(engine::Director::instance().scheduler());
        const std::size_t slash = cachePath.rfind('/');
        // The last slash stays with the folder: "/data/iap_cache.log" splits into "/data/" and
        // "iap_cache.log". Without a slash the folder is empty and the whole text is the file
        // name.
        const std::string folder = slash == std::string::npos ? std::string() : cachePath.substr(0, slash + 1);
        game.IAPPayment = tq::IAPWrapper::create(store, folder, cachePath.substr(folder.size()), true, key);
        IOSPayment::startListening();
    };
    h.exit = [] { engine::Director::instance().end(); };
    return h;
}

}  // namespace

namespace {

// A port number from 1 to 65535; anything else leaves the default in place.
std::optional<int> portSetting(const char* name) {
    const std::string text = Settings::get(name, "");
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "80a" leaves `end` on the "a" and is
    // refused, while "70000" parses fully but fails the range.
    if (*end != '\0' || port < 1 || port > 65535) {
        ENGINE_LOG(Warn) << "MyApp: " << name << " is not a port number; the default stays";
        return std::nullopt;
    }
    return static_cast<int>(port);
}

}  // namespace

std::unique_ptr<MyApp> MyApp::load() {
    // A failed start-up order returns before a MyApp is constructed, so no timer, listener or
    // splash hook is left behind.
    if (!init::run(game.nativeHost)) return nullptr;
    auto made = std::make_unique<MyApp>();
    made->hooks.getConfigData = [](std::function<void()> then) { utils::getConfigData(std::move(then)); };
    return made;
}

MyApp::MyApp() : hooks(defaultHooks()), scheduler_(engine::Director::instance().scheduler()) {
    app = this;
    // The splash and the updater reach the app only through these.
    splash::hooks().startGame = [this] { startGame(); };
    splash::hooks().externalLogin = [] { init::hooks().threeLogin(init::_threeLogin); };
    // Looks at hooks.exit when called, so a hook replaced after construction takes effect.
    splash::hooks().exit = [this] {
        if (hooks.exit)
            hooks.exit();
        else
            engine::Director::instance().end();
    };
    auto& events = engine::Director::instance().eventDispatcher();
    background_ = events.addListener("app_enter_background", [this](const nlohmann::json&) { onEnterBackground(); });
    foreground_ = events.addListener("app_enter_foreground", [this](const nlohmann::json&) { onEnterForeground(); });

    std::srand(std::random_device{}());
    game.hooks.getAllSettings = utils::getAllSettings;
    // A failed init is only logged; construction goes on and the watchdogs are still scheduled.
    if (!game.init()) {
        ENGINE_LOG(Error) << "MyApp: the environment \"" << game.VerType << "\" has no endpoint set";
    }
    // The development game server is wherever the developer runs it, so two runs on one
    // machine need not share a port.
    if (game.VerType == DEVELOPMENT_ENVIRONMENT) {
        // The current address is passed as the fallback, so without DEV_GAME_HOST it stays as it
        // was.
        game.serverHosts.LOGIN_URL = Settings::get("DEV_GAME_HOST", game.serverHosts.LOGIN_URL);
        if (auto port = portSetting("DEV_GAME_PORT")) PORT = *port;
    }
    netStatus_ = scheduler_.schedule([this](double) { checkNetStatus_(); }, NET_STATUS_INTERVAL);
    netAvailable_ = scheduler_.schedule([this](double) { checkNetAvailable_(); }, NET_AVAILABLE_INTERVAL);
}

MyApp::~MyApp() {
    scheduler_.unschedule(netStatus_);
    scheduler_.unschedule(netAvailable_);
    scheduler_.unschedule(heartbeat_);
    auto& events = engine::Director::instance().eventDispatcher();
    events.removeListener(background_);
    events.removeListener(foreground_);
    // A newer MyApp may have taken over `app` and the splash hooks in its constructor; only the
    // current owner may clear them.
    if (app == this) {
        app = nullptr;
        splash::resetHooks();
    }
}

void MyApp::run() {
    std::shared_ptr<engine::Scene> splash = hooks.makeSplash ? hooks.makeSplash() : nullptr;
    if (splash) {
        engine::Director& director = engine::Director::instance();
        if (director.runningScene())
            director.replaceScene(splash);
        else
            director.runWithScene(splash);
    }
    IAPInit();
}

void MyApp::IAPInit() {
    if (iapStarted_) return;
    if (!engine::Device::shared().isIOS()) return;
    // Set before the hook runs, so a repeated call cannot start the purchase wrapper twice. On
    // other platforms it stays false.
    iapStarted_ = true;
    hooks.startIAP(engine::FileUtils::shared().writablePath() + IAP_CACHE_FILE, IAP_FILE_KEY());
}

void MyApp::startGame() {
    if (game.respData.is_object() && game.respData.contains("Ting_msg")) {
        const nlohmann::json& notice = game.respData["Ting_msg"];
        const std::string text = notice.is_string() ? notice.get<std::string>() : engine::jsonText(notice);
        // Copies the exit hook as it is now, so the button does not need this object to be alive.
        hooks.showStopNotice(text, [exit = hooks.exit] {
            if (exit) exit();
        });
        // `notice` refers into respData, so this may come only after `text` has been taken.
        // Clearing it keeps a later startGame() from showing the same notice again, and the return
        // skips login and heartbeat.
        game.respData = nullptr;
        return;
    }

    if (game.LoginThird == "t") {
        hooks.getConfigData([this] {
            hooks.getExtensionCode();
            hooks.threeLogin(init::_threeLogin);
        });
    } else {
        hooks.getConfigData([this] {
            game.thirdId = 0;
            game.thirdName.clear();
            hooks.getExtensionCode();
            Net.isConnect = false;
            Net.belogin = false;
            // Any stored value other than null counts as logged out elsewhere, even false.
            const bool loggedOutElsewhere = game.UserDefault && !game.UserDefault->get(kLoginOtherPlaceKey).is_null();
            if (loggedOutElsewhere)
                display::switchScene(display::kSceneLogin);
            else
                Net.startNetConnect();
        });
    }
    // Does not wait for the configuration: if the continuation runs later, the heartbeat is
    // already scheduled.
    startHeartBeat_();
}

void MyApp::startHeartBeat_() {
    if (heartbeat_) return;  // one heartbeat for the run
    heartbeat_ = scheduler_.schedule([](double) { Net.heartBeatTick(); }, HEARTBEAT_INTERVAL);
}

void MyApp::onEnterBackground() {
    engine::FileUtils::shared().flushPendingWrites();  // the system may end a background app
    engine::Audio::shared().pauseAll();
    Net.onEnterBackground();
}

void MyApp::onEnterForeground() {
    engine::Audio::shared().resumeAll();
    Net.onEnterForeground();
}

void MyApp::checkNetAvailable_() {
    const int type = engine::Network::shared().typeCode();
    if (!lastNetType_) {
        // The first reading is only the baseline, not a change.
        lastNetType_ = type;
        return;
    }
    if (*lastNetType_ == type) return;
    // Stored before closing, so one change closes the socket once: readings 1, 1, 2, 2 close it at
    // the third.
    lastNetType_ = type;
    Net.socketClose();
}

void MyApp::checkNetStatus_() {
    if (!game.connectStarted) return;
    if (Net.isConnected()) return;
    // An attempt under way is left to finish; otherwise a tick every 1.5 s could restart it before
    // it completes.
    if (Net.isInConnecting()) return;
    if (game.inOtherPlaceLogin) return;
    Net.restartNet();
}
