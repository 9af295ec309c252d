#pragma once
// The application object: one for the whole run, the global `app`. Its construction seeds the
// random generator, initialises `game` and starts the two connection watchdogs; run() shows the
// splash, which calls startGame() once its checks are done. From startGame on a 5 s heartbeat
// runs. The app's background and foreground events go to `game`.
//
//   reconnect watchdog (1.5 s): idle until the first connect of the run; then reconnects when
//       the socket is neither connected nor connecting and the account was not logged in
//       elsewhere
//   network-type watchdog (1.1 s): closes the socket when the network type differs from the
//       one it saw last
//
// The timers live on the director's scheduler and are never stopped while the app exists.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <engine/EventDispatcher.h>
#include <engine/Node.h>
#include <engine/Scheduler.h>

class MyApp {
public:
    static constexpr double NET_STATUS_INTERVAL = 1.5;
    static constexpr double NET_AVAILABLE_INTERVAL = 1.1;
    static constexpr double HEARTBEAT_INTERVAL = 5.0;
    static constexpr int NOTICE_Z = 1999;
    static constexpr const char* IAP_CACHE_FILE = "iap_cache.log";

    // Runs the start-up order first (once per run); nullptr when it fails.
    static std::unique_ptr<MyApp> load();

    MyApp();
    ~MyApp();
    MyApp(const MyApp&) = delete;
    MyApp& operator=(const MyApp&) = delete;

    void run();
    void IAPInit();
    void startGame();
    void startHeartBeat_();
    void onEnterBackground();
    void onEnterForeground();
    void checkNetAvailable_();
    void checkNetStatus_();

    bool iapStarted() const { return iapStarted_; }
    bool heartbeatRunning() const { return heartbeat_ != 0; }

    // Calls into the screens and services of other modules; the defaults are their least forms.
    struct Hooks {
        // The splash scene that run() shows.
        std::function<std::shared_ptr<engine::Scene>()> makeSplash;
        // The operator's stop notice on `tipLayer` of `game` (z 1999): touches outside and the
        // button leave it open; the button runs `confirm`.
        std::function<void(const std::string& text, std::function<void()> confirm)> showStopNotice;
        // Loads the remote configuration, then runs the continuation (also when it fails).
        std::function<void(std::function<void()> then)> getConfigData;
        // Reads the stored invite-code flag.
        std::function<void()> getExtensionCode;
        // Starts a channel's external login with its callback.
        std::function<void(std::function<void(const std::string&)> callback)> threeLogin;
        // Starts the iOS purchase wrapper over the cache file and the payment listener.
        std::function<void(const std::string& cachePath, const std::string& key)> startIAP;
        // Ends the application.
        std::function<void()> exit;
    } hooks;

private:
    engine::Scheduler& scheduler_;
    engine::TimerHandle netStatus_ = 0;
    engine::TimerHandle netAvailable_ = 0;
    engine::TimerHandle heartbeat_ = 0;
    engine::ListenerHandle background_ = 0;
    engine::ListenerHandle foreground_ = 0;
    bool iapStarted_ = false;
    std::optional<int> lastNetType_;
};

// The running application object; null before it is made and after it is gone.
extern MyApp* app;
