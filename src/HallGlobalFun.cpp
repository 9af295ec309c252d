/*
 * Draws amounts, multipliers and icon rows as image nodes and works out where the drawn number
 * ends. The digit count drives the layout: it sets the label's centre, the place of the unit marks
 * and the returned x, at 14 units a digit. Without a parent nothing is drawn, but the two number
 * functions still return their x, so they can be used to measure.
 */
#include "HallGlobalFun.h"

#include <string>

#include <engine/Label.h>
#include <engine/Sprite.h>

namespace HallGlobalFun {
namespace {

constexpr float kDigitWidth = 14;
constexpr std::int64_t kWan = 10'000;
constexpr std::int64_t kQianWan = 10'000'000;

enum class Mark { None, Wan, QianWan };

// Rounds up for amounts above zero: 20,000 by 10,000 gives 2, and 20,001 gives 3.
std::int64_t divideRoundingUp(std::int64_t amount, std::int64_t by) { return amount / by + (amount % by > 0 ? 1 : 0); }

// Where the digit label is centred relative to x, so that up to four digits start at x - 21.
float digitOffset(std::size_t digits) {
    switch (digits) {
        case 1: return -14;
        case 2: return -7;
        case 3: return 0;
        // Longer numbers keep the offset of four digits and so spread to the left as well: five
        // start at x + 7 - 35 = x - 28.
        default: return 7;
    }
}

void addCentred(const engine::NodePtr& parent, const engine::NodePtr& child, float x, float y) {
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition({x, y});
    parent->addChild(child);
}

}  // namespace

void getNumFire(const engine::NodePtr& parent, int n, float x, float y) {
    if (!parent) return;
    for (int i = 1; i <= n; ++i) addCentred(parent, engine::Sprite::create(FIRE_IMAGE), x + 30.0f * i, y);
}

float getNumLabelAtlas(const engine::NodePtr& parent, std::int64_t amount, float x, float y) {
    Mark mark = Mark::None;
    std::int64_t shown = amount;
    // The larger unit is tested first because such amounts pass the smaller test too. 12,500
    // becomes 2 with 万, 9,999,999 becomes 1000 with 万, and 10,000,000 becomes 1 with 千万.
    if (amount >= kQianWan) {
        mark = Mark::QianWan;
        shown = divideRoundingUp(amount, kQianWan);
    } else if (amount >= kWan) {
        mark = Mark::Wan;
        shown = divideRoundingUp(amount, kWan);
    }
    const std::string digits = std::to_string(shown);
    const auto d = static_cast<float>(digits.size());

    if (parent) {
        if (mark == Mark::QianWan) {
            // Up to four digits end at x - 21 + 14 * d, so the first mark is centred 10 past them
            // and the second 20 further on.
            addCentred(parent, engine::Sprite::create(QIAN_IMAGE), x + kDigitWidth * d - 11, y - 1);
            addCentred(parent, engine::Sprite::create(WAN_IMAGE), x + kDigitWidth * d + 9, y - 1);
        } else if (mark == Mark::Wan) {
            addCentred(parent, engine::Sprite::create(WAN_IMAGE), x + kDigitWidth * d - 11, y - 1);
        }
        addCentred(parent, engine::LabelAtlas::create(digits, DIGIT_FONT, 14, 30, '0'), x + digitOffset(digits.size()),
                   y);
    }
    // Counted in digit widths, marks included: 12,500 is one digit and one mark and returns x +
    // 28, while 10,000,000 returns x + 49.
    const float width = mark == Mark::QianWan ? d + 2.5f : mark == Mark::Wan ? d + 1 : d;
    return x + kDigitWidth * width;
}

float getMultipleNumAtlas(const engine::NodePtr& parent, std::int64_t number, float x, float y) {
    const std::string digits = std::to_string(number);
    if (parent) {
        auto label = engine::LabelAtlas::create(digits, MULTIPLY_FONT, 30, 32, '0');
        label->setScale(0.6f);
        addCentred(parent, label, x + digitOffset(digits.size()), y);
    }
    // One extra digit width is added: two digits return x + 42.
    return x + kDigitWidth * (static_cast<float>(digits.size()) + 1);
}

}  // namespace HallGlobalFun
