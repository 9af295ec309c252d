#pragma once
// Small widget makers shared by screens.

#include <functional>
#include <memory>
#include <string>

#include "engine/CheckBox.h"
#include "engine/Node.h"

namespace UITools {

inline constexpr const char* kCheckBoxOnImage = "#setting_btn_on.png";
inline constexpr const char* kCheckBoxOffImage = "#setting_btn_off.png";

// An on/off toggle: the "off" image (normal, pressed and disabled alike) is imgOff, the
// "on" image imgOn (empty: the defaults above); it starts on when isOn. At every change it
// flips its state, stops the playing sound effects when the new state is off, then calls
// cb with the new state. Added to parent when one is given.
std::shared_ptr<engine::CheckBox> addCheckBox(const std::string& imgOn, const std::string& imgOff,
                                              std::function<void(bool on)> cb, bool isOn,
                                              engine::Node* parent = nullptr);

}  // namespace UITools
