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
constexpr Rgba kWood{110, 70, 40};  // a dark brown face: tabs at rest, wooden buttons
constexpr Rgba kWell{30, 18, 10};   // a text field sunk in a panel

// Button and pill faces for white (and, on the darker ones, gold) captions.
constexpr Rgba kOrange{185, 90, 10};
constexpr Rgba kBlue{30, 110, 190};
constexpr Rgba kGreen{40, 125, 60};
constexpr Rgba kCrimson{190, 45, 40};
constexpr Rgba kDeepRed{120, 30, 30};
constexpr Rgba kPurple{150, 60, 170};
constexpr Rgba kPink{190, 45, 110};
constexpr Rgba kTeal{20, 120, 130};
constexpr Rgba kNavy{30, 70, 120};
constexpr Rgba kSteel{105, 105, 110};  // also the disabled face
// Light faces for dark captions: the yellow and the blue dialog buttons, gold pills.
constexpr Rgba kYellow{250, 185, 60};
constexpr Rgba kLightBlue{90, 175, 240};
constexpr Rgba kAmber{240, 190, 40};

inline Rgba darker(Rgba c, float f) {
    auto d = [f](std::uint8_t v) { return static_cast<std::uint8_t>(v * f); };
    return {d(c.r), d(c.g), d(c.b), c.a};
}
inline Rgba lighter(Rgba c, float f) {
    auto l = [f](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) * f); };
    return {l(c.r), l(c.g), l(c.b), c.a};
}

}  // namespace art
