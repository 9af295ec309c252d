/*
 * Starts the updater, hands over to the game when the update ends, and keeps the global `updater`
 * on the object in charge. The constructor checks the record; run() then shows the loading scene
 * or passes the start to a successor built by updateSelf(). The scene's callback ends in
 * enterGame(), which looks up the entrance by name. Entrances and the observer are process-wide
 * and have to be registered before that point.
 */
#include "loader/LoadApp.h"

#include <algorithm>

#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/Log.h>
#include <engine/Node.h>

#include "loader/LoadScene.h"
#include "loader/loader.h"

LoadApp* updater = nullptr;

namespace {

// The running updater, for the update protocol too.
void setUpdater(LoadApp* app) {
    updater = app;
    if (app)
        loader::setRunningUpdater(&app->params(), app->host());
    else
        loader::setRunningUpdater(nullptr, nullptr);
}

}  // namespace

namespace {

std::map<std::string, LoadApp::Entrance>& entrances() {
    // A local static is built on first use, so registering works even from another file's static
    // initialisers.
    static std::map<std::string, LoadApp::Entrance> table;
    return table;
}

std::function<void(bool)>& enteredObserver() {
    static std::function<void(bool)> observer;
    return observer;
}

}  // namespace

void LoadApp::registerEntrance(const std::string& name, Entrance entrance) { entrances()[name] = std::move(entrance); }

void LoadApp::resetEntrances() {
    entrances().clear();
    enteredObserver() = nullptr;
}

void LoadApp::setGameEnteredObserver(std::function<void(bool)> observer) { enteredObserver() = std::move(observer); }

LoadApp::LoadApp(LoadAppParams params, engine::NativeHost* host) : params_(std::move(params)), host_(host) {
    // Checks the member, since the parameter has already been moved from.
    const std::vector<std::string> missing = missingStartupMembers(params_);
    for (const std::string& name : missing) ENGINE_LOG(Error) << "loader: the start-up record lacks " << name;
    valid_ = missing.empty();
    if (valid_) setUpdater(this);
}

LoadApp::~LoadApp() {
    // The successor goes first: if it is the current updater, its own destructor cleans up and
    // clears `updater`, and the test below then fails.
    successor_.reset();
    if (updater == this) {
        loader::clean();  // nothing of the update calls back into a gone object
        setUpdater(nullptr);
    }
}

void LoadApp::run(bool allowSelfUpdate) {
    if (!valid_) return;
    loader::init();
    GAME_CHANNEL_ID = loader::channelId();
    auto package = loader::hasNewUpdatePackage();
    if (allowSelfUpdate && package) return updateSelf(*package);
    // The callback holds a bare `this`, so this object must still be alive when the scene ends its
    // update.
    enterScene(LoadScene::create(params_, [this] { enterGame(); }));
}

void LoadApp::updateSelf(const std::string& packagePath) {
    ENGINE_LOG(Info) << "loader: reloading from " << packagePath;
    loader::clean();
    // Withdraws the pointer to this object's record before the successor's constructor publishes
    // its own.
    setUpdater(nullptr);
    if (!engine::FileUtils::shared().mountPackage(packagePath))
        ENGINE_LOG(Warn) << "loader: " << packagePath << " did not mount; the compiled updater goes on";
    successor_ = std::make_unique<LoadApp>(params_, host_);
    successor_->reloadedFrom_ = packagePath;
    // Passing false ends the chain after one reload, even if the package is still reported as new.
    successor_->run(false);
}

void LoadApp::enterScene(std::shared_ptr<engine::Scene> scene) {
    engine::Director& director = engine::Director::instance();
    if (director.runningScene())
        director.replaceScene(std::move(scene));
    else
        director.runWithScene(std::move(scene));
}

void LoadApp::enterGame() {
    if (entered_) return;
    // Set before the work, so a second call, even from inside the entrance, does nothing.
    entered_ = true;
    loadPackages();
    auto it = entrances().find(params_.app_entrance);
    if (it == entrances().end()) {
        ENGINE_LOG(Error) << "loader: no application module \"" << params_.app_entrance << "\"";
    } else {
        application_ = it->second();
    }
    // False covers both an unregistered name and an entrance that returned nullptr.
    if (enteredObserver()) enteredObserver()(application_ != nullptr);
}

std::shared_ptr<void> LoadApp::application() const {
    return successor_ ? successor_->application() : application_;
}

void LoadApp::loadPackages() {
    engine::FileUtils& files = engine::FileUtils::shared();
    // A package that is absent or fails to mount does not stop the ones after it; mounted_ lists
    // just those that succeeded.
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
