#pragma once
// `HallGlobalFun`: drawing helpers for the lobby's room buttons. A row of fire icons marks how
// lively a stake level is; amounts (base stake, entry minimum) are drawn with a digit-image font
// and shortened with the image marks 万 and 千万. Each function adds sprites to the node it is
// given (every sprite and label centred on its point, in the parent's space) and keeps nothing.

#include <cstdint>

#include <engine/Node.h>

namespace HallGlobalFun {

inline constexpr const char* FIRE_IMAGE = "texture/hall/hall_entry_fire.png";
inline constexpr const char* DIGIT_FONT = "texture/common/num_img.png";  // 14 x 30 glyphs from '0'
inline constexpr const char* WAN_IMAGE = "texture/common/hall_entry_wan.png";
inline constexpr const char* QIAN_IMAGE = "texture/common/hall_entry_qian.png";
inline constexpr const char* MULTIPLY_FONT = "texture/hundredTable/multiplyNum.png";  // 30 x 32 from '0'

// Adds n fire icons at (x + 30 * i, y) for i = 1..n.
void getNumFire(const engine::NodePtr& parent, int n, float x, float y);

// Draws the amount shortened (from 10,000: tenths of thousands with 万; from 10,000,000:
// tens of millions with 千万; both rounded up) and returns the x just after what it drew, where
// the caller may place a unit image.
float getNumLabelAtlas(const engine::NodePtr& parent, std::int64_t amount, float x = 0, float y = 0);

// Draws a number with the second digit font at 0.6 scale; returns the x just after it.
float getMultipleNumAtlas(const engine::NodePtr& parent, std::int64_t number, float x = 0, float y = 0);

}  // namespace HallGlobalFun
