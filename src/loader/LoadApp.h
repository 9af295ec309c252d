#pragma once
// The start-up updater as the entry sees it: made with the start-up parameter record and
// started; it settles GAME_CHANNEL_ID from the native channel call of the record, reads the
// environment letter, and in the end -- after success and after failure alike -- loads the
// packages of `preload_zips` in list order, makes the module named by `app_entrance` and runs it.
//
// This build updates nothing: the steps between reading the environment and loading the
// packages are left out, so start() goes straight to the end. A package that is not among the
// resources is passed over (the code it would carry is compiled in).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config.h"

namespace engine {
class NativeHost;
}

class LoadApp {
public:
    // Makes the application object and calls its run(); nullptr when it cannot be made.
    using Entrance = std::function<std::shared_ptr<void>()>;
    static void registerEntrance(const std::string& name, Entrance entrance);
    static void resetEntrances();  // tests

    LoadApp(LoadAppParams params, engine::NativeHost* host);

    // False when the entrance is unknown or could not be made.
    bool start(bool checkSelfUpdate);

    const LoadAppParams& params() const { return params_; }
    const std::string& envLetter() const { return envLetter_; }
    const std::vector<std::string>& mountedPackages() const { return mounted_; }
    const std::shared_ptr<void>& application() const { return application_; }

private:
    void readChannel();
    void readEnvironment();
    void loadPackages();

    LoadAppParams params_;
    engine::NativeHost* host_;
    std::string envLetter_;
    std::vector<std::string> mounted_;
    std::shared_ptr<void> application_;
};
