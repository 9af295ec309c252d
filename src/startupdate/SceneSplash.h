#pragma once
// The splash scene shown by run() of the application object. On entering it makes the overlay
// nodes of `game` and its main layer `curLayer`; `currentScene` of `game` stays absent. The
// layer pulls the channel switches, runs the full-package version check and then calls
// startGame of the global `app` once; once `currentScene` is set it does nothing more.
//
// The switch pull and the version check are slots for the updater's screens; until they are
// filled both finish at once and the version check answers an empty record.

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

#include "MainLayer.h"

class LayerSplash : public MainLayer {
public:
    static std::shared_ptr<LayerSplash> create();
    bool startedGame() const { return startedGame_; }

protected:
    void onEnter() override;

private:
    void afterChecks();
    bool begun_ = false;
    bool startedGame_ = false;
};

class SceneSplash : public engine::Scene {
public:
    static constexpr const char* kName = "SceneSplash";
    static std::shared_ptr<SceneSplash> create();
    SceneSplash();
    const std::shared_ptr<LayerSplash>& layer() const { return layer_; }

    struct Hooks {
        // Pulls the channel switches (retried until they arrive), then calls `done`.
        std::function<void(std::function<void()> done)> pullChannelSwitches;
        // The full-package version check; `done` gets its answer (a record).
        std::function<void(std::function<void(nlohmann::json answer)> done)> checkVersion;
    };
    static Hooks& hooks();
    static void resetHooks();  // tests

protected:
    void onEnter() override;

private:
    std::shared_ptr<LayerSplash> layer_;
    bool entered_ = false;
};
