#pragma once
// The user-visible texts, by upper-case key. Formatted texts hold "%s" / "%d" placeholders that
// take the caller's values in order.

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Language {

struct Entry {
    std::string_view key;
    std::string_view text;
};

// The text of a key; an empty text (and a warning in the log) for a key without one.
std::string_view get(std::string_view key);
// A field of a record of texts, such as get("BANKER", "UNCLICK_TO_XZ").
std::string_view get(std::string_view record, std::string_view field);
// A list of texts, such as the headings and rules of the hundred-player table's help.
std::span<const std::string_view> list(std::string_view key);
bool has(std::string_view key);
std::span<const Entry> entries();

// Replaces each "%s" or "%d" by the next value ("%%" gives "%"); a placeholder without a
// value becomes empty and values beyond the placeholders are ignored.
std::string formatText(std::string_view pattern, std::span<const std::string> values);

namespace detail {
inline std::string toText(std::string_view v) { return std::string(v); }
inline std::string toText(const char* v) { return v ? std::string(v) : std::string(); }
inline std::string toText(const std::string& v) { return v; }
template <typename T>
    requires std::is_arithmetic_v<T>
std::string toText(T v) {
    return std::to_string(v);
}
}  // namespace detail

template <typename... Values>
std::string format(std::string_view key, const Values&... values) {
    const std::string texts[] = {std::string(), detail::toText(values)...};
    return formatText(get(key), std::span<const std::string>(texts).subspan(1));
}

}  // namespace Language
