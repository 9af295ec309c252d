#pragma once
// The splash scene shown by run() of the application object. On entering it makes the overlay
// nodes of `game` and its main layer `curLayer`; `currentScene` of `game` stays absent.
//
// The layer runs the start-up gate: the channel switches (retried until answered), then the
// full-package version check, then the app's startGame (splash::hooks), once. A forced update stops
// the gate behind the update dialog. Ordinary mode (`LoginThird` "f") shows a progress bar
// and a status text; any other mode the external-login button and "加载中" with dots.
//
// The handlers left on the version check hold the layer weakly and do nothing once another
// scene has started (`currentScene` set).

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/Node.h>
#include <engine/TouchDispatcher.h>

#include "MainLayer.h"
#include "framework_extend/display.h"
#include "startupdate/SplashHooks.h"

class ChannelConfig;
class LayerLoading;


class LayerSplash : public MainLayer {
public:
    static constexpr double DOTS_STEP = 0.5;
    static constexpr int POPUP_Z = 1999;

    static std::shared_ptr<LayerSplash> create(engine::NodePtr colorLayer = nullptr);
    bool startedGame() const { return startedGame_; }
    bool externalLoginMode() const { return !loadingLayer; }

    void onPullChannelConfigsReturn_(bool flag);
    void onLoadResultEvent_(int code);
    void onApkLoadEvent_(std::optional<double> seconds);
    // event: {dltotal, downloaded_size}; floor: a least percentage.
    void onProgress_(const nlohmann::json& event = nullptr, std::optional<double> floor = std::nullopt);
    bool onKeypadClicked();

    engine::NodePtr colorLayer;
    std::shared_ptr<LayerLoading> loadingLayer;  // `LayerLoading`: ordinary mode only
    std::shared_ptr<display::TTFLabel> loadDetailLb;
    std::shared_ptr<display::TTFLabel> versionLb;
    std::shared_ptr<display::TTFLabel> dotsLb;
    std::shared_ptr<engine::Button> thirdLoginBtn;
    double lastPer = 0;
    engine::NodePtr popview;
    std::shared_ptr<ChannelConfig> channelConfig_;

protected:
    void onEnter() override;

private:
    void initView();
    void openExitPrompt();

    std::shared_ptr<engine::KeyListener> backKey_;
    bool begun_ = false;
    bool startedGame_ = false;
    int dots_ = 3;
};

class SceneSplash : public engine::Scene {
public:
    static constexpr const char* kName = "SceneSplash";
    static std::shared_ptr<SceneSplash> create();
    SceneSplash();
    const std::shared_ptr<LayerSplash>& layer() const { return layer_; }
    // Removes everything and adds a fresh splash layer, without overlays and not as `curLayer`.
    void reload();

protected:
    void onEnter() override;

private:
    std::shared_ptr<LayerSplash> layer_;
    bool entered_ = false;
};
