/*
 * Turns a configured tip string into a row of coloured labels under one node. parseTipLine cuts
 * the string into pieces that carry text, colour and line number; tipLineNode then walks the
 * pieces with a running x, so a label begins where the one before it ended.
 */
#include "pay/PayTips.h"

#include <cctype>

#include "framework_extend/display.h"

namespace pay {
namespace {

constexpr float kTipSize = 18;
constexpr float kLineStep = 25;

std::optional<engine::Color3B> hexColour(const std::string& text) {
    if (text.size() != 6) return std::nullopt;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // The digit check above has to come first: stoul throws on text without digits and would also
    // accept a sign. "FF8000" becomes 255, 128, 0, because each cast keeps just the low eight
    // bits.
    const unsigned long value = std::stoul(text, nullptr, 16);
    return engine::Color3B{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                           static_cast<std::uint8_t>(value)};
}

}  // namespace

std::vector<TipPiece> parseTipLine(const std::string& tips) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t hash = tips.find('#', start);
        parts.push_back(tips.substr(start, hash == std::string::npos ? std::string::npos : hash - start));
        if (hash == std::string::npos) break;
        start = hash + 1;
    }
    std::vector<TipPiece> pieces;
    int line = 1;
    // Even parts are texts and odd parts their colours: "Gold#FF0000#now" gives "Gold" in red and
    // "now" in the default white.
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        TipPiece piece;
        piece.text = parts[i];
        if (piece.text.rfind("\\n", 0) == 0) {
            piece.text.erase(0, 2);
            // The line number stays 2 for the pieces after this one, so a later marker is stripped
            // but opens no third line.
            line = 2;
        }
        piece.line = line;
        if (i + 1 < parts.size()) piece.colour = hexColour(parts[i + 1]).value_or(piece.colour);
        if (!piece.text.empty()) pieces.push_back(std::move(piece));
    }
    return pieces;
}

engine::NodePtr tipLineNode(const std::string& tips) {
    auto node = engine::Node::create();
    float x = 0;
    int line = 1;
    for (const TipPiece& piece : parseTipLine(tips)) {
        if (piece.line != line) {
            line = piece.line;
            x = 0;
        }
        display::LabelOptions look;
        look.color = piece.colour;
        auto label = display::newTTFLabel(piece.text, kTipSize, look);
        label->setAnchorPoint({0, 0.5f});
        label->setPosition({x, line == 1 ? 0 : -kLineStep});
        node->addChild(label);
        x += label->width();
    }
    return node;
}

}  // namespace pay
