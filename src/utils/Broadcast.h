#pragma once
// The colour and text of a broadcast record, as every ticker and the broadcast record dialog
// show it.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/Geometry.h"

namespace utils {

struct BroadcastContent {
    engine::Color3B color{255, 255, 255};
    std::string text;
};

// Colour: for type 1 and above the record's `color` ([r, g, b] or {r, g, b}), else the colour
// of the type, else white; below type 1 white. A `colorInt` above 0 (0x00RRGGBB) wins.
// Text: "nickname：msg" (the colon only with a nickname), with every line feed, carriage
// return, tab, space and ideographic space removed.
BroadcastContent getBroadcastContentByBrocadcast(const nlohmann::json& record);

}  // namespace utils
