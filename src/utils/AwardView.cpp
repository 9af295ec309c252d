/*
 * Builds the wheel face from the draw configuration in `game`. For each slot, initAwardView works
 * out the prize's id, hangs an empty node on the rim and gives it the prize's icon and name. The
 * two slot functions supply that node's place and turn, so everything inside it is laid out as if
 * the slot were upright.
 */
#include "utils/AwardView.h"

#include <string>

#include "const.h"
#include "engine/Json.h"
#include "engine/Sprite.h"
#include "framework_extend/display.h"
#include "game.h"

namespace utils {
namespace {

// Clockwise from just right of the top, about 145 from the centre. Slot 1 at (35, 140) lies about
// 14 degrees off the vertical, close to the 15 that wheelSlotRotation gives it.
constexpr engine::Vec2 kSlotPoints[kWheelSlots] = {
    {35, 140},   {102, 103},   {141, 37},    {141, -37},  {102, -103}, {35, -140},
    {-35, -140}, {-102, -103}, {-141, -37},  {-141, 37},  {-102, 103}, {-35, 140},
};

struct PrizeIcon {
    int type;
    const char* image;
    engine::Vec2 offset;
    float scale;
    float rotation;
};

// Offsets are in the slot's own turned frame, where negative y points towards the wheel's centre.
constexpr PrizeIcon kPrizeIcons[] = {
    {LOTTERYDRAW_GOODS_TYPE_GOLD, "texture/common/gold.png", {0, -35}, 1, 0},
    {LOTTERYDRAW_GOODS_TYPE_TELFARE, "texture/luckdraw/tel_fare.png", {0, -38}, 1, 0},
    {LOTTERYDRAW_GOODS_TYPE_CAR, "texture/gift/gift_3.png", {5, -40}, 0.6f, 115},
    {LOTTERYDRAW_GOODS_TYPE_YACHT, "texture/gift/gift_5.png", {5, -40}, 0.6f, 100},
    {LOTTERYDRAW_GOODS_TYPE_JIANGQUAN, "texture/luckdraw/jiangquan.png", {0, -38}, 1, 0},
};

const PrizeIcon* iconFor(int type) {
    for (const PrizeIcon& icon : kPrizeIcons)
        if (icon.type == type) return &icon;
    return nullptr;
}

int intField(const nlohmann::json& record, const char* name) { return engine::wholeField<int>(record, name).value_or(0); }

}  // namespace

// Expects a slot of 1 or more. Past the end it wraps: slot 13 gives index 12 % 12 = 0, the point
// of slot 1.
engine::Vec2 wheelSlotPoint(int slot) { return kSlotPoints[(slot - 1) % kWheelSlots]; }

float wheelSlotRotation(int slot) { return 15.0f + 30.0f * static_cast<float>(slot - 1); }

engine::NodePtr initAwardView(engine::NodePtr node) {
    if (!node) return node;
    const engine::Size size = node->contentSize();
    const engine::Vec2 centre{size.width / 2, size.height / 2};
    const nlohmann::json& prizes = game.drawConfig;

    for (int slot = 1; slot <= kWheelSlots; ++slot) {
        // With drawVersion 2, slot 3 shows prize (2 - 1) * 12 + 3 = 15, looked up as the text
        // "15".
        const std::string id = std::to_string((game.drawVersion - 1) * kWheelSlots + slot);
        // The key is tested first because reading an absent key of a const json object is
        // undefined.
        if (!prizes.is_object() || !prizes.contains(id) || !prizes[id].is_object()) continue;
        const nlohmann::json& prize = prizes[id];

        auto face = engine::Node::create();
        face->setPosition(centre + wheelSlotPoint(slot));
        face->setRotation(wheelSlotRotation(slot));
        node->addChild(face);

        // A prize whose type has no entry in the table still gets its name.
        if (const PrizeIcon* icon = iconFor(intField(prize, "type"))) {
            auto image = engine::Sprite::create(icon->image);
            image->setAnchorPoint({0.5f, 0.5f});
            image->setPosition(icon->offset);
            image->setScale(icon->scale);
            image->setRotation(icon->rotation);
            face->addChild(image);
        }
        display::LabelOptions look;
        look.align = engine::TextStyle::HAlign::Center;
        auto name = display::newTTFLabel(engine::textField(prize, "name"), kWheelNameSize, look);
        name->setAnchorPoint({0.5f, 0.5f});
        // Neighbouring names sit one slot's arc apart on the rim: a longer name is shrunk to
        // that width instead of running into the next one.
        if (const float width = name->width(); width > kWheelNameWidth)
            name->setScale(name->scale() * kWheelNameWidth / width);
        face->addChild(name);
    }
    return node;
}

}  // namespace utils
