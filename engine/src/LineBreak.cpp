/*
 * Splits a paragraph into the smallest pieces that a line may be broken between. The text is first
 * cut into spaces, runs of other ASCII characters and single non-ASCII code points. A second pass
 * joins pieces so that closing punctuation does not start a line and opening punctuation does not
 * end one, unless a space stands between.
 */
#include "engine/LineBreak.h"

#include <algorithm>
#include <string_view>

namespace engine {

namespace {

constexpr std::string_view kClosing[] = {"，", "。", "、", "；", "：", "？", "！", "）", "》", "」", "』", "】",
                                         ",", ".", ";", ":", "?", "!", ")", "]", "}"};
constexpr std::string_view kOpening[] = {"（", "《", "「", "『", "【", "(", "[", "{"};

std::size_t codepointLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

bool isOneOf(std::string_view cp, const auto& set) {
    return std::find(std::begin(set), std::end(set), cp) != std::end(set);
}

// The text must not be empty, here and in lastCodepoint.
std::string_view firstCodepoint(std::string_view s) {
    return s.substr(0, std::min(s.size(), codepointLength(static_cast<unsigned char>(s.front()))));
}

// Steps back over continuation bytes (10xxxxxx) until it reaches the lead byte.
std::string_view lastCodepoint(std::string_view s) {
    std::size_t at = s.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return s.substr(at);
}

std::vector<BreakUnit> rawUnits(const std::string& s) {
    std::vector<BreakUnit> units;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t') {
            // Each space or tab is its own unit, and a tab is stored as a space.
            units.push_back({" ", true});
            ++i;
        } else if (c < 0x80) {
            std::size_t j = i;
            while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80 && s[j] != ' ' && s[j] != '\t') ++j;
            units.push_back({s.substr(i, j - i), false});
            i = j;
        } else {
            const std::size_t n = std::min(codepointLength(c), s.size() - i);
            units.push_back({s.substr(i, n), false});
            i += n;
        }
    }
    return units;
}

}  // namespace

// Joins units from left to right: "（中文）。" has five raw units and becomes "（中" and "文）。". Spaces
// are neither joined nor joined to.
std::vector<BreakUnit> lineBreakUnits(const std::string& paragraph) {
    std::vector<BreakUnit> out;
    bool glueNext = false;  // the last unit ends with opening punctuation
    for (BreakUnit& unit : rawUnits(paragraph)) {
        const bool glue = !unit.space && !out.empty() && !out.back().space &&
                          (glueNext || isOneOf(firstCodepoint(unit.text), kClosing));
        if (glue) out.back().text += unit.text;
        else out.push_back(std::move(unit));
        // Looks at the joined text, so a run of opening marks keeps pulling in the unit after it.
        glueNext = !out.back().space && isOneOf(lastCodepoint(out.back().text), kOpening);
    }
    return out;
}

}  // namespace engine
