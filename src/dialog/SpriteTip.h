#pragma once
// Tip sprites of the card tables: the image "texture/table/table_start_tip.png" with a text
// on it. The module keeps at most one current tip of its own (made by showOnlineTip or
// showPrompt) with its removal timer; a new one replaces the one before, whichever parent
// it was on. Timers are one-shot timers of the director's scheduler.

#include <memory>
#include <optional>
#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"

namespace SpriteTip {

inline constexpr const char* kImage = "texture/table/table_start_tip.png";
inline constexpr const char* kGoldIcon = "texture/common/vm_icon.png";
inline constexpr engine::Size kImageSize{300, 40};  // used while the image cannot tell
inline constexpr engine::Vec2 kTextPoint{150, 20};   // the text's place on the sprite
inline constexpr float kTextSize = 18;
inline constexpr double kOnlineTipSeconds = 3.5;
inline constexpr double kPromptSeconds = 1.5;
inline constexpr float kOnlineTipDrop = 70;  // below the screen centre
inline constexpr float kPromptDrop = 130;
inline constexpr int kOnlineTipZ = 100;
inline constexpr int kPromptZ = 1099;

// A hidden tip at the screen centre, added at z 1 with TAG::START_TIP; not the current tip.
std::shared_ptr<engine::Sprite> showTip(engine::Node& parent, const std::string& text);
// A yellow text between two gold icons, at `point` (the text and icons then sit at that
// point inside the sprite too) or 70 points below the screen centre; removed after 3.5 s.
std::shared_ptr<engine::Sprite> showOnlineTip(engine::Node& parent, const std::string& text,
                                              std::optional<engine::Vec2> point = std::nullopt);
// A white text 130 points below the screen centre at z 1099; removed after 1.5 s.
std::shared_ptr<engine::Sprite> showPrompt(engine::Node& parent, const std::string& text);
// Removes the current tip and cancels its timer (nothing without one).
void clearTip();
// The current tip, if it is still there.
std::shared_ptr<engine::Sprite> currentTip();

}  // namespace SpriteTip
