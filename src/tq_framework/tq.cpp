/*
 * Keeps the list of framework modules and runs the load-time work some of them have. load() walks
 * moduleOrder() once and looks each name up in a loader table that starts with the built-in
 * entries and can be changed through setLoader(). Loaders must therefore be set before load();
 * reset() restores the table and allows another load.
 */
#include "tq_framework/tq.h"

#include <algorithm>
#include <map>
#include <string>

#include <engine/Log.h>
#include <engine/Network.h>

#include "tq_framework/TQSocket.h"

namespace tq {
namespace {

// The constants are cast from the engine's enum elsewhere by value, so a change of numbering on
// either side must stop the build here.
static_assert(kCCNetworkStatusNotReachable == static_cast<int>(engine::NetworkType::None));
static_assert(kCCNetworkStatusReachableViaWiFi == static_cast<int>(engine::NetworkType::WiFi));
static_assert(kCCNetworkStatusReachableViaWWAN == static_cast<int>(engine::NetworkType::Mobile2G));

using Loaders = std::map<std::string, ModuleLoader, std::less<>>;

// The load-time work of the modules that have some, by module name. A module that needs
// work at load adds its entry here.
Loaders builtInLoaders() {
    return {
        {"TQSocket", [] { TQSocket::resetLog(); }},  // the socket log starts empty at every start
    };
}

struct State {
    Loaders loaders = builtInLoaders();
    bool loaded = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

const std::vector<std::string_view>& moduleOrder() {
    static const std::vector<std::string_view> order = {
        "TYPES",        "uihelper",   "utils",        "xml",         "utf8",     "TQSocket",
        "HTTP",         "NumberRoller", "LocalStorage", "DiskCache", "SoundManager", "TQQueue",
        "TQSlider",     "TQPushButton", "BaseView",   "EventUtils",  "TQModelBase", "log",
        "AsyncLoader",  "TQStore",
    };
    return order;
}

bool setLoader(std::string_view module, ModuleLoader loader) {
    const auto& order = moduleOrder();
    // Refusing unknown names keeps out entries that load() would never reach, since it looks up
    // only names from the order list.
    if (std::find(order.begin(), order.end(), module) == order.end()) return false;
    if (loader)
        state().loaders[std::string(module)] = std::move(loader);
    else if (auto it = state().loaders.find(module); it != state().loaders.end())
        state().loaders.erase(it);
    return true;
}

void load(const std::function<void(std::string_view)>& observer) {
    State& s = state();
    if (s.loaded) return;
    // Set before the loop, so a loader that itself calls load() returns at once instead of
    // starting the sequence again.
    s.loaded = true;
    for (std::string_view name : moduleOrder()) {
        ENGINE_LOG(Debug) << "tq: " << name;
        if (observer) observer(name);
        // Modules without an entry are still logged and observed; the second test avoids calling
        // an empty function, which would throw.
        if (auto it = s.loaders.find(name); it != s.loaders.end() && it->second) it->second();
    }
}

bool loaded() { return state().loaded; }

void reset() {
    state().loaders = builtInLoaders();
    state().loaded = false;
}

}  // namespace tq
