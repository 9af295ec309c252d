/*
 * Lays three text labels side by side under one new node and reports how wide the row became. Both
 * public functions go through the same builder and differ only in the font sizes they hand it.
 */
#include "utils/CompoundLabel.h"

#include "framework_extend/display.h"

namespace utils {
namespace {

constexpr engine::Color3B kWhite{255, 255, 255};

CompoundLabelResult build(const CompoundLabelParts& labels, float firstSize, float otherSize) {
    const engine::Color3B longColor = labels.longColor.value_or(kWhite);
    const engine::Color3B shortColor = labels.shortColor.value_or(kWhite);
    struct Piece {
        const std::string& text;
        float size;
        engine::Color3B color;
    };
    const Piece pieces[] = {{labels.longBeforeStr, firstSize, longColor},
                            {labels.shortStr, otherSize, shortColor},
                            {labels.longEndStr, otherSize, longColor}};

    auto node = engine::Node::create();
    float x = 0;
    for (const Piece& piece : pieces) {
        display::LabelOptions look;
        look.color = piece.color;
        auto label = display::newTTFLabel(piece.text, piece.size, look);
        // With the anchor at the left edge and half height, x is where the label begins. Widths of
        // 40, 25 and 30 put the labels at 0, 40 and 65 and give a total of 95.
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(x, 0);
        node->addChild(label);
        x += label->width();
    }
    return {node, x};
}

}  // namespace

CompoundLabelResult compoundLabel(const CompoundLabelParts& labels) {
    return build(labels, labels.fontSize, labels.fontSize);
}

CompoundLabelResult compoundLabel2(const CompoundLabelParts& labels) {
    return build(labels, labels.fontSize1, labels.fontSize2);
}

}  // namespace utils
