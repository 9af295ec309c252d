#pragma once
// The lobby's side of the full-package update: the once-per-run look for a package already
// downloaded for the kept version answer, the animated update button shown once a package is
// ready, and the update dialog ready to install that the button (or the daily chain) opens.
//
// The lobby layer calls onLayerBuilt when its view stands and forwards its addUpdateAnim here.

#include <engine/Node.h>

namespace HallUpdate {

inline constexpr const char* kButtonName = "updatebtn";
inline constexpr const char* kAtlas = "texture/hall/updateVersion.plist";
inline constexpr const char* kAnimation = "updateVersion";
inline constexpr float kButtonScale = 0.8f;
inline constexpr float kButtonX = 390;
inline constexpr double kFrameDelay = 0.2;
inline constexpr double kTapRest = 1;

// Step of the lobby's construction: the button when a package is ready, then the check once.
void onLayerBuilt(engine::Node& layer);
// Sets `checkUpdate` of `game`; with an installer link in the kept answer, keeps the version
// check as `update` of `game` and looks for a stored package without downloading.
void checkUpdate();
// Adds the update button to the layer unless it has one.
void addUpdateAnim(engine::Node& layer);
// Opens the update dialog ready to install when a package is ready.
void showUpdateDialog();

}  // namespace HallUpdate
