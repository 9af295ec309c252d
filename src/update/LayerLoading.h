#pragma once
// The full-package update dialog and the bare progress bar of the splash.
//
// Dialog mode (barOnly false): black at alpha 120 over the screen, swallowing touches, with an
// inner layer (scaled, 0.8 by default) holding the frame, the game logo and name, the newest
// and the installed version, the update notes (a title up to the first colon and a body),
// the bar and the install button "安  装". The install button starts disabled; on release it
// hands `apkFilePath` of `game` to the installer and rests for 2 s. Outside the splash the
// frame has a close button that removes the dialog.
//
// Bar-only mode (barOnly true): the same black layer without the frame; the bar sits 130
// points below the screen centre.
//
// The bar and its background stay hidden until the bar is first used.

#include <memory>
#include <string>

#include <engine/Button.h>
#include <engine/Node.h>
#include <engine/ProgressTimer.h>
#include <engine/Sprite.h>

class LayerLoading : public engine::LayerColor {
public:
    static constexpr std::uint8_t kDim = 120;
    static constexpr float kDefaultScale = 0.8f;
    static constexpr const char* kDefaultFolder = "splash";
    static constexpr const char* kInstallLabel = "安  装";
    static constexpr double kInstallRest = 2;
    static constexpr std::uint8_t kDisabledOpacity = 150;

    static std::shared_ptr<LayerLoading> create(bool barOnly = false, float scale = kDefaultScale,
                                                long long totalSize = 0, const std::string& folder = kDefaultFolder);
    LayerLoading(bool barOnly, float scale, const std::string& folder);

    // Moves the bar from where it is to `percent` within `seconds`.
    void onProgress(double seconds, float percent);
    void clearProgressAction();
    void setPercentage(float percent);
    // The install button pulses for ever (1.05 and 0.95, a second each).
    void setScaleAction();
    void initProgress();
    // Enables the install button at full opacity.
    void enableInstall();

    bool barOnly() const { return barOnly_; }
    float percentage() const { return myProgress ? myProgress->percentage() : 0; }
    bool progressRunning() const { return myProgressAction != nullptr && !myProgressAction->isDone(); }

    std::shared_ptr<engine::ProgressTimer> myProgress;
    std::shared_ptr<engine::Sprite> myProgressBg;
    engine::ActionPtr myProgressAction;
    std::shared_ptr<engine::Button> loadButton;
    std::shared_ptr<engine::Scale9Sprite> myProgressPopBg;
    std::shared_ptr<engine::Button> closeButton;  // outside the splash only
    std::shared_ptr<engine::Node> inner;

private:
    void buildDialog();
    void onInstall();

    bool barOnly_;
    std::string imgUrl_;
};
