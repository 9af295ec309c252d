/*
 * Converts loosely typed JSON values to text and numbers, and measures, shortens and wraps UTF-8
 * text by display columns. The width functions all build on characters(), which splits text into
 * views, and charWidth(), which counts one or two columns. valueText() is the common route from
 * JSON to text, used for number formatting, for the keys in hash() and by checkString(). The
 * functions keep no state between calls; only pop() and popEnd() change their argument.
 */
#include "framework_extend/StringHelpers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <engine/Json.h>

namespace stringex {

std::string numberText(double value) {
    // 3.0 becomes "3" and 2.5 stays "2.5". The finite and size tests must precede the cast, which
    // is undefined for values outside the range of long long.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", value);
    return buf;
}

std::string valueText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Tested before is_number(), which is also true for integers; going through double would lose
    // digits above 2^53.
    if (value.is_number_integer()) return engine::jsonText(value);
    if (value.is_number()) return numberText(value.get<double>());
    if (value.is_null()) return "nil";
    return engine::jsonText(value);
}

namespace {

// Bytes of the character a byte starts; 0 when it starts none.
std::size_t leadLength(unsigned char c) {
    if (c >= 1 && c <= 127) return 1;
    if (c >= 192 && c <= 223) return 2;
    if (c >= 224 && c <= 239) return 3;
    if (c >= 240 && c <= 247) return 4;
    return 0;
}

constexpr std::string_view kEllipsis = "..";

}  // namespace

// The views point into text, which must outlive them. Bytes that start no character are skipped,
// so joining the views may give less than the input.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = leadLength(static_cast<unsigned char>(text[i]));
        if (n == 0) {
            ++i;
            continue;
        }
        // A character cut off at the end of the text yields just the bytes that are there.
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Goes by byte count: "A" is one column and "中", with three bytes, is two.
int charWidth(std::string_view character) { return character.size() == 1 ? 1 : 2; }

int displayWidth(std::string_view text) {
    int width = 0;
    for (auto c : characters(text)) width += charWidth(c);
    return width;
}

// Fewer decimals as the number grows: 12,345 gives "1.23万", 123,456 gives "12.3万" and 1,234,567
// gives "123万". The largest step cuts off while the other two round, so 99,999 becomes "10.00万".
// Values below 10,000, negatives included, keep their plain text.
std::optional<std::string> formatNum(const nlohmann::json& n) {
    if (n.is_null()) return std::nullopt;
    if (!n.is_number()) return valueText(n);
    char buf[64];
    if (n.is_number_integer()) {
        const std::int64_t v = n.get<std::int64_t>();
        // Integer division stays exact here; smaller integers go on to the steps below.
        if (v >= 1000000) return std::to_string(v / 10000) + "万";
    }
    const double v = n.get<double>();
    if (v >= 1000000) {
        std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v / 10000));
    } else if (v >= 100000) {
        std::snprintf(buf, sizeof buf, "%.1f", v / 10000);
    } else if (v >= 10000) {
        std::snprintf(buf, sizeof buf, "%.2f", v / 10000);
    } else {
        return valueText(n);
    }
    return std::string(buf) + "万";
}

// With maxWidth 8 the show width is 5 and the room 6. "ABCDEFGHIJ" stops at five columns as
// "ABCDE..", while "中文名字长" reaches six with its third character and gives "中文名..".
std::string getShortName(const std::optional<std::string>& name, std::optional<int> maxWidth,
                         std::optional<int> showWidth) {
    if (!name || !maxWidth) return "";
    const int show = showWidth.value_or(*maxWidth - 3);
    const auto chars = characters(*name);
    int total = 0;
    for (auto c : chars) total += charWidth(c);
    if (total <= *maxWidth) return *name;
    // The kept characters and ".." together stay within maxWidth, so a shortened name is
    // never wider than the one it stands for, even when the show width leaves no room.
    const int room = *maxWidth - displayWidth(kEllipsis);
    std::string out;
    int running = 0;
    for (auto c : chars) {
        if (running + charWidth(c) > room) break;
        out += c;
        running += charWidth(c);
        if (running >= show) break;
    }
    out += kEllipsis;
    return out;
}

// Returns the wrapped text and its line count. Text that fits comes back untouched, while wrapped
// text loses bytes that start no character. Newlines already in the text count as one column and
// do not restart the line.
std::pair<std::string, int> splitTextLines(const std::string& text, int maxWidth) {
    const auto chars = characters(text);
    int total = 0;
    for (auto c : chars) total += charWidth(c);
    if (total <= maxWidth) return {text, 1};
    std::string out;
    int running = 0;
    int lines = 1;
    bool lineFull = false;
    for (auto c : chars) {
        // A full line is broken only when something follows it: a text that ends exactly at
        // the width ends without an empty last line.
        if (lineFull) {
            out += '\n';
            ++lines;
            lineFull = false;
        }
        out += c;
        running += charWidth(c);
        if (running >= maxWidth) {
            // A wide character may overshoot, and the excess is charged to the next line. At width
            // 5, "中文名字" breaks after six columns, and the second line starts its count at 1.
            running -= maxWidth;
            lineFull = true;
        }
    }
    return {out, lines};
}

}  // namespace stringex

namespace tablex {

// An empty result means there was nothing to take, which differs from a stored null. Taking the
// front shifts all remaining elements.
std::optional<nlohmann::json> pop(nlohmann::json& list) {
    if (!list.is_array() || list.empty()) return std::nullopt;
    nlohmann::json first = std::move(list.front());
    list.erase(list.begin());
    return first;
}

std::optional<nlohmann::json> popEnd(nlohmann::json& list) {
    if (!list.is_array() || list.empty()) return std::nullopt;
    nlohmann::json last = std::move(list.back());
    list.erase(list.end() - 1);
    return last;
}

// Arrays only: an object with entries still gives false.
bool notEmpty(const nlohmann::json& value) { return value.is_array() && !value.empty(); }

// Null and false do not count as entries, but 0 and "" do: [1, null, false, 0] has length 2.
std::size_t len(const nlohmann::json& table) {
    if (!table.is_structured()) return 0;
    std::size_t n = 0;
    for (const auto& v : table) {
        if (!v.is_null() && !(v.is_boolean() && !v.get<bool>())) ++n;
    }
    return n;
}

// Builds an object of rows by the text of their key field, so a key of 7 is found under "7". Rows
// without a key are skipped, and of two rows with the same key the later one wins.
nlohmann::json hash(const nlohmann::json& rows, const std::string& keyField,
                    const std::optional<std::string>& valueField) {
    nlohmann::json out = nlohmann::json::object();
    if (!rows.is_structured()) return out;
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        auto key = row.find(keyField);
        if (key == row.end() || key->is_null()) continue;
        const nlohmann::json* value = &row;
        if (valueField) {
            auto v = row.find(*valueField);
            // A value that is missing, null or false leaves the whole row as the entry.
            if (v != row.end() && !v->is_null() && !(v->is_boolean() && !v->get<bool>())) value = &*v;
        }
        out[stringex::valueText(*key)] = *value;
    }
    return out;
}

}  // namespace tablex

namespace Lib {
// Copying a json value copies everything nested in it, so changes to the result do not reach the
// original.
nlohmann::json CopyTB1(const nlohmann::json& table) { return table; }
}  // namespace Lib

namespace {

// The value as a number: a number as it is, a text holding a decimal number (surrounding
// spaces allowed) converted; nothing otherwise.
std::optional<double> toNumber(const nlohmann::json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const std::string& s = value.get_ref<const std::string&>();
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(begin, &end);
    // Nothing was converted, as with empty or blank text.
    if (end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    // Anything but blanks after the number rejects the whole text, so "12abc" is no number.
    if (*end != '\0') return std::nullopt;
    return d;
}

}  // namespace

// Rounds down, not towards zero: "3.7" gives 3 and -2.5 gives -3. Whatever is no number, booleans
// included, gives 0. Integers return first and so keep all their digits.
std::int64_t checkInt(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    const auto d = toNumber(value);
    if (!d || std::isnan(*d)) return 0;
    const double f = std::floor(*d);
    // As a double this rounds up to 2^63, one above the largest int64, hence the >= below. The
    // limits must be applied before the cast, which is undefined out of range; 1e30 gives the
    // maximum.
    constexpr double kMax = 9223372036854775807.0;
    if (f >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (f <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

std::int64_t checkFlootInt(const nlohmann::json& value) { return checkInt(value); }

std::string checkString(const nlohmann::json& value) {
    // Null is handled here because valueText() would turn it into "nil".
    return value.is_null() ? std::string() : stringex::valueText(value);
}
