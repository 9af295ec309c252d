#pragma once
// Thin helpers over nlohmann::json that never throw: the frame loop reports failures as
// absent results.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace engine {

// The bounds of JSON text that came from outside (replies, socket bodies, downloaded and stored
// files): a longer text, or one whose arrays and objects nest deeper, is refused unread, since
// its tree could take many times its size in memory and time.
inline constexpr std::size_t kMaxJsonBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxJsonDepth = 64;

// Whether the text keeps to both bounds (only its length and its brackets outside strings are
// looked at).
bool withinJsonLimits(std::string_view text);

// The one way to read JSON text from outside. Absent when the text is not one JSON value
// (trailing text other than white space fails) or breaks the bounds above.
std::optional<nlohmann::json> parseJson(std::string_view text);
// The same as a value: a discarded one (is_discarded()) where parseJson is absent, as
// nlohmann::json::parse(text, nullptr, false) answers.
nlohmann::json readJson(std::string_view text);

// Compact JSON text. Bytes that are not valid UTF-8 inside strings are replaced by U+FFFD
// instead of failing.
std::string jsonText(const nlohmann::json& value);

// A field of a record as text: a text as it is, any other value as jsonText writes it; "" when
// the record is no object or the field is absent or null.
std::string textField(const nlohmann::json& record, const char* name);
// A field that is a text; "" when the record is no object or the field is absent or no text.
std::string stringField(const nlohmann::json& record, const char* name);

// The value with every text and every name as jsonText writes them (invalid UTF-8 replaced
// by U+FFFD). A signature computed over the result covers exactly the bytes that are sent.
nlohmann::json withValidText(const nlohmann::json& value);

// The one way to read a whole number from JSON that came from outside: an integer, a number
// with a fraction (cut off towards zero) or a text that is a decimal whole number. Absent for
// anything else and for a value outside the range of T, so a figure is never wrapped and a
// double is never cast out of range.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);
// The whole part of a double (cut off towards zero) when it fits an int64; absent otherwise
// (infinities and NaN included). Readers that parse their own number texts end here.
std::optional<std::int64_t> wholePart(double value);
// For records whose numbers are rounded rather than cut: a number, or a text read as a decimal
// number (std::stod), rounded to the nearest whole number; absent when it does not fit an int64.
std::optional<std::int64_t> roundedWholeNumber(const nlohmann::json& value);

// A whole number that must fit a narrower type T; absent when it does not.
template <typename T>
std::optional<T> narrowed(std::optional<std::int64_t> n) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (!n || !std::in_range<T>(*n)) return std::nullopt;
    return static_cast<T>(*n);
}

template <typename T>
std::optional<T> wholeNumberAs(const nlohmann::json& value) {
    return narrowed<T>(wholeNumber(value));
}

// The same for a field of an object; absent when the record is not an object or lacks it.
template <typename T = std::int64_t>
std::optional<T> wholeField(const nlohmann::json& record, std::string_view field) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(field);
    if (it == record.end()) return std::nullopt;
    return wholeNumberAs<T>(*it);
}

}  // namespace engine
