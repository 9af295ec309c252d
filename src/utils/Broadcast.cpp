/*
 * Turns a broadcast record into the colour and text to show. The colour starts white and is
 * settled in rising priority: the type's colour or the record's own, then `colorInt`. Wrongly
 * typed colour fields are passed over, so a bad record still yields content.
 */
#include "utils/Broadcast.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "Constants.h"
#include "engine/Json.h"
#include "utils/Format.h"

namespace utils {

namespace {

// Fractions are cut off, so 254.9 gives 254, while 255.5 is out of range and refused.
std::optional<std::uint8_t> channel(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double v = value.get<double>();
    if (v < 0 || v > 255) return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

// One bad channel refuses the whole colour, which lets the caller fall back to the type's.
std::optional<engine::Color3B> colorField(const nlohmann::json& value) {
    nlohmann::json r, g, b;
    if (value.is_array() && value.size() == 3) {
        r = value[0], g = value[1], b = value[2];
    } else if (value.is_object() && value.contains("r") && value.contains("g") && value.contains("b")) {
        r = value["r"], g = value["g"], b = value["b"];
    } else {
        return std::nullopt;
    }
    auto cr = channel(r), cg = channel(g), cb = channel(b);
    if (!cr || !cg || !cb) return std::nullopt;
    return engine::Color3B{*cr, *cg, *cb};
}

}  // namespace

BroadcastContent getBroadcastContentByBrocadcast(const nlohmann::json& record) {
    BroadcastContent content;
    if (!record.is_object()) return content;

    const auto type = record.find("type");
    const double typeValue = type != record.end() && type->is_number() ? type->get<double>() : 0;
    if (typeValue >= 1) {
        std::optional<engine::Color3B> color;
        if (auto it = record.find("color"); it != record.end()) color = colorField(*it);
        if (!color) {
            // Type 3 reads entry 2 of the table. Type 1.5 gives 0.5, which is no whole index, so
            // the colour stays white.
            const double index = typeValue - 1;
            if (index == static_cast<double>(static_cast<std::size_t>(index)) && index < Constants::BROADCAST_COLOR.size())
                color = Constants::BROADCAST_COLOR[static_cast<std::size_t>(index)];
        }
        if (color) content.color = *color;
    }
    if (auto it = record.find("colorInt"); it != record.end() && it->is_number() && it->get<double>() > 0) {
        // 0xFF8000 splits into 255, 128 and 0: each cast keeps the lowest eight bits after the
        // shift.
        const auto value = engine::wholeNumberAs<std::uint32_t>(*it).value_or(0);
        content.color = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value)};
    }

    const std::string nickname = engine::stringField(record, "nickname");
    std::string text = nickname.empty() ? std::string() : nickname + "：";
    text += engine::stringField(record, "msg");
    // The filter runs on the joined text, so the nickname is stripped too.
    content.text = filterLineBreakAndSpace(text);
    return content;
}

}  // namespace utils
