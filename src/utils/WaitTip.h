#pragma once
// The one waiting overlay that requests show while they wait: a UILoading on the popup
// overlay `tipLayer` of `game`, under the tag WAITING, at z 9999.

#include <optional>
#include <string>

#include "engine/Geometry.h"

namespace utils {

inline constexpr int kWaitTipDepth = 9999;

// show true: puts the wait tip up unless one is showing (then nothing happens, not even a
// new timer); with a delay, a one-shot timer hides that tip when it fires, and nothing when
// that tip is already gone (a later tip is left alone).
// The text defaults to LOADING of Language, the position to the screen centre.
// show false: hides the wait tip. Without `tipLayer` (before the first scene) nothing happens.
void resetWaitTip(bool show = false, std::optional<double> delay = std::nullopt,
                  std::optional<std::string> text = std::nullopt,
                  std::optional<engine::Vec2> position = std::nullopt);

}  // namespace utils
