#pragma once
// Start-up order of the client: loads every shared module in one fixed order (a module may use
// at load what an earlier one made: NET_CONFIG before Net, the utils table before the modules
// that add to it, Net before HttpUtils), then settles channel id, host version, game server
// port, environment letter and the external-login switches from the native host.
//
// Most modules are compiled in and need nothing at load; those that do (the extension layer,
// the one `Net` instance, the scene registrations) have a loader. A loader that fails stops the
// start-up: the error is reported and the application object is not made.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class NativeHost;
}

namespace init {

enum class Module {
    EngineFramework,  // scenes, display, scheduler, widgets, events
    FrameworkExtend,  // the client's extension layer
    IAPStore,         // the platform's in-app purchase store
    TqFramework,      // the maker's framework `tq`
    Const,
    Constants,
    NetConfig,        // NET_CONFIG and the protocol constants
    Utils,            // the utils table, then its module
    Game,             // `game` with its defaults
    Net,              // the one connection object
    GlobalFunction,   // the broadcast queue and TableGlobalFun
    JavaUtils,        // native bridge calls, toast, purchase entry
    ConfigExtend,
    HttpUtils,        // remote configuration and HTTP calls
    HttpUrlConfig,    // the endpoint sets with their size check
    Tag,
    LanguageConfig,
    Lib,              // table-copy helpers
    WordsFilters,
};

struct ModuleInfo {
    Module module;
    std::string_view name;
};

// The modules in load order.
const std::vector<ModuleInfo>& moduleOrder();

// A loader returns false (and says why in `error`) when the module cannot be used. Replaces
// the built-in loader of that module; an empty function makes the module need nothing.
using Loader = std::function<bool(std::string& error)>;
void setLoader(Module module, Loader loader);

// Told the name of each module as it loads, then "platform rules" (tests record the order).
void setStepObserver(std::function<void(std::string_view step)> observer);

// Loads the modules and applies the platform rules with the app's native host (none: the
// host gives nothing). Once per run: later calls answer the first result. False when a loader
// failed; the error hook has then reported it.
bool run(engine::NativeHost* host);
bool hasRun();

// What the platform rules settle.
struct PlatformValues {
    int channelId = 1;
    std::string versionHost;
    std::string verType;
    std::string loginThird = "f";
    std::string payThird = "f";
    std::string thirdLoginUrl;
};
// The values for the platform of engine::Device, from the host's answers. `channelId` and
// `versionHost` are what holds before (the updater's channel, the built-in version).
PlatformValues platformValues(engine::NativeHost* host, int channelId, const std::string& versionHost);
// Applies them: GAME_CHANNEL_ID, VERSION_HOST, PORT and the fields of `game`.
void applyPlatformRules(engine::NativeHost* host);

// Host version names compared as text, byte by byte.
bool versionAbove(std::string_view version, std::string_view than);

// The callback of a channel's own login: `ret` is the account as JSON text. An empty answer
// asks the host again kThreeLoginRetryDelay s later on the scheduler's clock; after
// kThreeLoginAttempts asks in a row without an account the attempt ends with the toast
// kThreeLoginFailedText, and the next external login starts counting afresh.
void _threeLogin(const std::string& ret);
inline constexpr int kThreeLoginAttempts = 5;
inline constexpr double kThreeLoginRetryDelay = 2.0;
inline constexpr const char* kThreeLoginFailedText = "第三方登录失败,请尝试重新登录!";

// Calls into modules built elsewhere.
struct Hooks {
    // `threeLogin` of utils: starts the native external login with this callback.
    std::function<void(std::function<void(const std::string&)> callback)> threeLogin;
    // `vetifyPlatformUid`: checks the external account; the completion gives 1 or -1.
    std::function<void(const nlohmann::json& record, std::function<void(int)> done)> vetifyPlatformUid;
    // Reports a start-up error (the error hook of the entry).
    std::function<void(const std::string& message)> reportError;
};
Hooks& hooks();

// Fills in the hooks through which the lower layers reach the ones above them: the popups, the
// broadcast tickers, the card table's round controller, the payment screens, the lobby's
// table entry and the open friend chat, and the gold checks that the relief answer opens.
// Start-up runs it once the loaders are done; tests' director fixture runs it as well.
void installScreenHooks();

// Forgets the run, the loaders, the observer and the hooks (tests).
void reset();

}  // namespace init
