#pragma once
// Account and password input: the rule every form checks before sending (a display width of
// 6 to 15, made only of ASCII letters and digits) and the edit box the forms type into.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EditBox.h"
#include "engine/Geometry.h"

namespace utils {

inline constexpr int kAccountMinWidth = 6;
inline constexpr int kAccountMaxWidth = 15;

// Checks the texts in order; at the first that fails, shows its toast and returns false:
// empty -> INPUT_CANT_NOT_EMPTY; width outside 6..15 -> lengthText (default
// PWD_OR_ACCOUNT_LEN_WRONG); anything but ASCII letters and digits -> typeText (default
// WORNG_INPUT_TYPE). True when all pass. An absent text counts as empty.
bool checkAccountInputFormat(const std::vector<std::optional<std::string>>& texts,
                             std::optional<std::string> lengthText = std::nullopt,
                             std::optional<std::string> typeText = std::nullopt);

// A single-line edit box of that size on that background image.
std::shared_ptr<engine::EditBox> newEditBox(engine::Size size, const std::string& image);

// The face a white input box shows while its text is grey: grey reads on a dark face only.
inline constexpr const char* kInputHintBackground = "texture/common/input_hint_bg.png";
inline constexpr engine::Color3B kInputHintGrey{150, 150, 150};

inline constexpr engine::Color3B kInputTypedBlack{0, 0, 0};

// Grey text and placeholder on the dark hint face, until showAsTyped: the box's text in black
// on its own face (the placeholder of an emptied box stays grey, on the hint face).
void greyUntilChanged(engine::EditBox& box);
void showAsTyped(engine::EditBox& box);

}  // namespace utils
