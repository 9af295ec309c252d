#pragma once
// The updater's loading scene: background, progress bar, percent text and message text. On
// entering it runs the update; its handler moves the bar with the progress events, shows a
// failure's message, and on the end (success or failure) enters the game. It also draws the
// updater's native alerts (no network, mobile data) as a dialog over itself.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/LoadingBar.h>
#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/Sprite.h>

#include "config.h"
#include "loader/LoadDevice.h"

class LoadScene : public engine::Scene {
public:
    static constexpr const char* kName = "LoadScene";
    static constexpr const char* kBackground = "splash/splash_bg.jpg";
    static constexpr const char* kBarBackground = "splash/loading_bar_bg.png";
    static constexpr const char* kBar = "splash/loading_bar.png";
    static constexpr const char* kAlertButton = "splash/alert_button.png";
    static constexpr const char* kAlertName = "loaderAlert";

    static std::shared_ptr<LoadScene> create(const LoadAppParams& params, std::function<void()> enterGame = {});
    LoadScene(const LoadAppParams& params, std::function<void()> enterGame);

    // "载入中... " + value + "％".
    static std::string percentText(int value);

    void onLoaderEvent(const std::string& event, const nlohmann::json& value);

    const std::shared_ptr<engine::Sprite>& background() const { return background_; }
    const std::shared_ptr<engine::Sprite>& barBackground() const { return barBackground_; }
    const std::shared_ptr<engine::LoadingBar>& bar() const { return bar_; }
    const std::shared_ptr<engine::Label>& percentLabel() const { return percent_; }
    const std::shared_ptr<engine::Label>& messageLabel() const { return message_; }
    bool ended() const { return ended_; }

protected:
    void onEnter() override;
    void onExit() override;

private:
    void showAlert(const loader_device::Alert* alert);
    void setPercent(int value);

    std::function<void()> enterGame_;
    std::shared_ptr<engine::Sprite> background_, barBackground_;
    std::shared_ptr<engine::LoadingBar> bar_;
    std::shared_ptr<engine::Label> percent_, message_;
    engine::NodePtr alert_;
    bool started_ = false;
    bool listening_ = false;
    bool ended_ = false;
};
