#pragma once
// The start-up updater as the entry sees it: made with the start-up parameter record and run.
// run() initialises the protocol module, reloads itself once from a newer updater package of
// the current version when there is one, and otherwise shows the loading scene, which runs the
// update. After success and after failure alike the game is entered: the packages of
// `preload_zips` are mounted in list order (a package that is not among the resources is passed
// over: the code it would carry is compiled in), and the module named by `app_entrance` is
// made and run.
//
// The updater package "loader.zip" is data; reloading from it mounts it in front of the search
// paths and starts a fresh LoadApp with the same record, which does not reload again.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config.h"

namespace engine {
class NativeHost;
class Scene;
}

class LoadApp {
public:
    // Makes the application object and calls its run(); nullptr when it cannot be made.
    using Entrance = std::function<std::shared_ptr<void>()>;
    static void registerEntrance(const std::string& name, Entrance entrance);
    static void resetEntrances();  // tests
    // Told once per start whether the application object was made (the desktop ends on false).
    static void setGameEnteredObserver(std::function<void(bool made)> observer);

    // A record that lacks a required member is logged and the start-up stops there: the
    // object is not made the global `updater` and run() does nothing.
    LoadApp(LoadAppParams params, engine::NativeHost* host);
    ~LoadApp();
    LoadApp(const LoadApp&) = delete;
    LoadApp& operator=(const LoadApp&) = delete;

    bool valid() const { return valid_; }
    void run(bool allowSelfUpdate);
    void updateSelf(const std::string& packagePath);
    void enterScene(std::shared_ptr<engine::Scene> scene);
    // The loading scene's last step: packages, then the application.
    void enterGame();

    const LoadAppParams& params() const { return params_; }
    engine::NativeHost* host() const { return host_; }
    const std::vector<std::string>& mountedPackages() const { return mounted_; }
    // The application object, also when a reloaded copy made it.
    std::shared_ptr<void> application() const;
    // The copy this one reloaded into (nullptr when it did not), and the package it came from.
    const LoadApp* successor() const { return successor_.get(); }
    const std::string& reloadedFrom() const { return reloadedFrom_; }

private:
    void loadPackages();

    LoadAppParams params_;
    engine::NativeHost* host_;
    bool valid_ = false;
    bool entered_ = false;
    std::vector<std::string> mounted_;
    std::shared_ptr<void> application_;
    std::unique_ptr<LoadApp> successor_;
    std::string reloadedFrom_;
};

// The updater of the run: the newest LoadApp that was made with a complete record.
extern LoadApp* updater;
