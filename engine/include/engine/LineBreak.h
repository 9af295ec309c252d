#pragma once
// Where a line of text may break. A paragraph is cut into units that a line never splits: a
// run of ASCII letters and signs (a word), one space, or one other character. Closing
// punctuation sticks to the unit before it and opening punctuation to the unit after it, so
// no line starts with "，" or ")" and none ends with "（" or "(".

#include <string>
#include <vector>

namespace engine {

struct BreakUnit {
    std::string text;
    bool space = false;  // a space or tab, kept as one ' '
};

std::vector<BreakUnit> lineBreakUnits(const std::string& paragraph);

}  // namespace engine
