#pragma once
// Helpers the screens share: lists used as queues, record maps, value coercion, amounts with
// the unit 万, names shortened to a display width and chat texts broken into lines.
//
// Display width: a single ASCII byte (1..127) counts 1, a character started by a UTF-8 lead
// byte (192..247) counts 2. Every other byte (NUL, continuation bytes, 248..255) starts no
// character: it counts nothing and is left out wherever a text is rebuilt from characters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace stringex {

// A number in its shortest form: a whole value without a decimal point, others with at most
// 14 significant digits.
std::string numberText(double value);
// The text form of a value: a text as it is, a number in its shortest form, true/false.
std::string valueText(const nlohmann::json& value);

// The characters of a UTF-8 text by the rule above (stray bytes dropped). A lead byte whose
// character runs past the end of the text keeps the bytes that are there.
std::vector<std::string_view> characters(std::string_view text);
int charWidth(std::string_view character);
int displayWidth(std::string_view text);

// Amount text with 万: from 1000000 whole ten-thousands, from 100000 one decimal, from 10000
// two decimals; any other number (negatives too) or a non-number in its text form. Absent
// (null) gives nothing.
std::optional<std::string> formatNum(const nlohmann::json& n);

// The name unchanged when its width is at most maxWidth; else the leading characters up to
// the one with which the running width reaches showWidth (default maxWidth - 3), then "..",
// keeping no more characters than leave room for ".." within maxWidth: the short name is
// never wider than a maxWidth of 2 or more, and so narrower than the name it stands for. An
// absent name or maxWidth gives "".
std::string getShortName(const std::optional<std::string>& name, std::optional<int> maxWidth,
                         std::optional<int> showWidth = std::nullopt);

// The text with a "\n" after each character with which the running width reaches maxWidth
// (the excess of a wide character carries into the next line) when more text follows, and
// the number of lines: a text of exactly twice maxWidth is two lines, with no break at its end.
std::pair<std::string, int> splitTextLines(const std::string& text, int maxWidth);

}  // namespace stringex

namespace tablex {

// Removes and returns the first / last element of a list; nothing for a non-list or an empty one.
std::optional<nlohmann::json> pop(nlohmann::json& list);
std::optional<nlohmann::json> popEnd(nlohmann::json& list);
// True for a list with at least one element.
bool notEmpty(const nlohmann::json& value);
// Entries whose value is neither null nor false.
std::size_t len(const nlohmann::json& table);
// Map from each row's keyField value (as text: a text as it is, a number in its shortest
// form) to its valueField value, or to the row itself when valueField is not given or the
// row holds nothing (or false) there. Rows (a list, or an object's values) are visited in
// order; a later row with the same key wins. Rows without the key are left out.
nlohmann::json hash(const nlohmann::json& rows, const std::string& keyField,
                    const std::optional<std::string>& valueField = std::nullopt);

}  // namespace tablex

namespace Lib {
// A shallow copy holding every entry.
nlohmann::json CopyTB1(const nlohmann::json& table);
}  // namespace Lib

// The value as a number (a text holding a number is converted, anything else counts 0),
// rounded down toward minus infinity.
std::int64_t checkInt(const nlohmann::json& value);
std::int64_t checkFlootInt(const nlohmann::json& value);
// "" for an absent value, else its text form.
std::string checkString(const nlohmann::json& value);
