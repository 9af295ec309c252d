#include "loader/LoadApp.h"

#include <algorithm>

#include <engine/Device.h>
#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/NativeHost.h>

namespace {

std::map<std::string, LoadApp::Entrance>& entrances() {
    static std::map<std::string, LoadApp::Entrance> table;
    return table;
}

engine::NativeResult call(engine::NativeHost* host, const JavaCallParams& p) {
    if (!host) return {};
    engine::NativeArgs args;
    for (const auto& value : p.args) args.emplace_back(value);
    return host->callStaticMethod(p.className, p.method, args, p.signature);
}

engine::NativeResult call(engine::NativeHost* host, const OcCallParams& p) {
    if (!host) return {};
    engine::NativeRecord args;
    for (const auto& [name, value] : p.args.items()) args.emplace_back(name, engine::NativeArg(value));
    return host->callStaticMethod(p.className, p.method, args);
}

}  // namespace

void LoadApp::registerEntrance(const std::string& name, Entrance entrance) { entrances()[name] = std::move(entrance); }

void LoadApp::resetEntrances() { entrances().clear(); }

LoadApp::LoadApp(LoadAppParams params, engine::NativeHost* host) : params_(std::move(params)), host_(host) {}

bool LoadApp::start(bool checkSelfUpdate) {
    readChannel();
    readEnvironment();
    if (checkSelfUpdate) {
        ENGINE_LOG(Debug) << "loader: no update server in this build";
    }
    loadPackages();

    auto it = entrances().find(params_.app_entrance);
    if (it == entrances().end()) {
        ENGINE_LOG(Error) << "loader: no application module \"" << params_.app_entrance << "\"";
        return false;
    }
    application_ = it->second();
    return application_ != nullptr;
}

void LoadApp::readChannel() {
    const engine::Device& device = engine::Device::shared();
    int channel = 1;
    engine::NativeResult answer;
    if (device.isAndroid()) answer = call(host_, params_.java_channel_params);
    if (device.isIOS()) answer = call(host_, params_.oc_channel_params);
    // A number out of the int range counts as no answer.
    if (answer.ok && answer.value.is_number()) channel = engine::wholeNumberAs<int>(answer.value).value_or(channel);
    GAME_CHANNEL_ID = std::max(1, channel);
}

void LoadApp::readEnvironment() {
    const engine::Device& device = engine::Device::shared();
    engine::NativeResult answer;
    if (device.isAndroid()) answer = call(host_, params_.java_env_params);
    if (device.isIOS()) answer = call(host_, params_.oc_env_params);
    envLetter_ = answer.ok && answer.value.is_string() ? answer.value.get<std::string>() : std::string();
}

void LoadApp::loadPackages() {
    engine::FileUtils& files = engine::FileUtils::shared();
    for (const std::string& zip : params_.preload_zips) {
        const std::string path = files.fullPathForFilename(zip);
        if (path.empty()) {
            ENGINE_LOG(Debug) << "loader: " << zip << " is not among the resources; compiled in";
            continue;
        }
        if (files.mountPackage(path)) {
            mounted_.push_back(path);
        } else {
            ENGINE_LOG(Warn) << "loader: " << zip << " is not a readable package";
        }
    }
}
