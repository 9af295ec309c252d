#pragma once
// Toasts: a short text on a dark rounded strip that fades in above the screen centre, stays
// a moment and fades out by itself.
//
//   showToast          the ordinary toast; one at a time on a parent (the next replaces it)
//   showStandToast     the same toast, neither replacing nor replaced
//   showGameStarToast  the card table's countdown before a hand
//
// Without a parent given, a toast goes on the toast overlay of `game` (`toastLayer`), else
// on the running scene; the countdown goes on the toast overlay only.

#include <memory>
#include <optional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace utils {

inline constexpr const char* kToastImage = "texture/common/player_tip.png";
inline constexpr float kToastPadding = 80;     // strip width = label width + padding
inline constexpr float kToastHeight = 54;
inline constexpr float kToastFontSize = 20;
inline constexpr float kToastRise = 155;       // above the screen centre
inline constexpr float kStarToastRise = 85;
inline constexpr int kToastDepth = 1999;
inline constexpr int kStarToastDepth = 999;
inline constexpr double kToastFade = 0.5;

struct ToastOptions {
    double time = 1;                       // seconds the toast stays between its fades
    engine::NodePtr parent;                // default: the toast overlay, else the running scene
    std::optional<engine::Color3B> color;  // default white
    std::optional<engine::Vec2> pos;       // the strip's centre; default 155 points above the screen centre
};

// Removes the parent's previous toast at once and shows this one; lives time + 1 s.
// Returns the strip, or nullptr when there is no parent at all.
std::shared_ptr<engine::Scale9Sprite> showToast(const std::string& text, const ToastOptions& options = {});

// A white toast at the fixed place that leaves other toasts alone and stays when the next
// showToast comes.
void showStandToast(const std::string& text, double time = 1, engine::NodePtr parent = nullptr);

// The countdown toast: fades in over time/5, stays `time`, fades out over time/5; replaces
// the previous countdown. Nothing happens without a parent and without the toast overlay.
void showGameStarToast(const std::string& text, double time, engine::NodePtr parent = nullptr);

}  // namespace utils
