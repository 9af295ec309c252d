#pragma once
// How many shades a label's box holds in a lobby PNG (design frame 800 × 480, y from the top):
// antialiased glyphs give many where a plain frame gives few.

#include <engine/Label.h>

#include "support/PngImage.h"
#include "support/SceneQuery.h"

namespace hall_test {

inline int shadesInLabel(const test_support::PngImage& png, const engine::Label& label) {
    const engine::Vec2 c = testsupport::centreOf(label);
    const engine::Size s = label.contentSize();
    const float w = s.width * label.scaleX(), h = s.height * label.scaleY();
    const int x0 = static_cast<int>(c.x - w / 2), x1 = static_cast<int>(c.x + w / 2);
    const int y0 = static_cast<int>(480 - c.y - h / 2), y1 = static_cast<int>(480 - c.y + h / 2);
    return png.distinctColours(x0, y0, x1, y1);
}

}  // namespace hall_test
