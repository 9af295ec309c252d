#pragma once
// The art set's one palette: every panel, button, tab and pill takes its colours from here.
// Dark plates in a gold-brown rim carry light text; cream panels in a wood rim carry dark
// brown text; the button and pill faces are dark enough for white captions.

#include <cstdint>

#include "Canvas.h"

namespace art {

constexpr Rgba kWhite{255, 255, 255};
constexpr Rgba kInk{30, 30, 40};
constexpr Rgba kRed{200, 30, 40};
constexpr Rgba kGold{240, 200, 80};

constexpr Rgba kPlateRim{150, 110, 50};
constexpr Rgba kPlate{30, 28, 36};
constexpr Rgba kOnPlate{250, 235, 200};
constexpr Rgba kWoodRim{120, 60, 30};
constexpr Rgba kCream{255, 240, 210};
constexpr Rgba kOnCream{110, 50, 20};

inline Rgba darker(Rgba c, float f) {
    auto d = [f](std::uint8_t v) { return static_cast<std::uint8_t>(v * f); };
    return {d(c.r), d(c.g), d(c.b), c.a};
}
inline Rgba lighter(Rgba c, float f) {
    auto l = [f](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) * f); };
    return {l(c.r), l(c.g), l(c.b), c.a};
}

}  // namespace art
