#pragma once
// The tip line of the quick gold popup and the diamond list, `quickpaytips` of the base
// configuration: pieces split at "#", each text followed by its colour as six hex digits. A
// text that begins with a backslash and the letter n starts the second line (the two
// characters dropped). A text without a colour, or with a colour that is not six hex digits,
// is shown in white.

#include <memory>
#include <string>
#include <vector>

#include <engine/Geometry.h>
#include <engine/Node.h>

namespace pay {

struct TipPiece {
    std::string text;
    engine::Color3B colour{255, 255, 255};
    int line = 1;  // 1 or 2
};

std::vector<TipPiece> parseTipLine(const std::string& tips);

// The pieces as labels of size 18 left to right from (0, 0) of the node; line 2 starts 25
// points lower at the left edge.
engine::NodePtr tipLineNode(const std::string& tips);

}  // namespace pay
