/*
 * Turns JSON text into values and reads loosely typed fields and numbers out of them. Guarded
 * parsing first scans the raw bytes for size and nesting, and only then lets the parser build a
 * value. Failures come back as an empty optional, a discarded value or an empty string, so callers
 * test the result instead of catching parse errors. The number helpers share one range check, so a
 * double reaches the integer cast only when its whole part fits.
 */
#include "engine/Json.h"

#include <charconv>
#include <cmath>

#include "engine/Log.h"

namespace engine {

namespace {

// Applies no size or depth limit; with exceptions off, the parser reports bad text as a discarded
// value, which becomes nullopt here.
std::optional<nlohmann::json> parseAnyJson(std::string_view text) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace

// Counts open brackets without parsing. Brackets inside strings are skipped, so {"a":"[["} reaches
// depth 1, not 3. Bracket kinds are not matched and a surplus closer leaves the depth at 0,
// because malformed text is the parser's to reject.
bool withinJsonLimits(std::string_view text) {
    if (text.size() > kMaxJsonBytes) return false;
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is consumed whatever it is, so an escaped quote does
            // not end the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::json> parseJson(std::string_view text) {
    if (!withinJsonLimits(text)) {
        ENGINE_LOG(Warn) << "json: refused " << text.size() << " bytes past the size or depth limit";
        return std::nullopt;
    }
    return parseAnyJson(text);
}

// For callers that want a plain value: a refusal or a syntax error gives a discarded value, for
// which is_object() and the other type tests are false.
nlohmann::json readJson(std::string_view text) {
    if (auto value = parseJson(text)) return std::move(*value);
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

// Compact output; the replace handler turns invalid UTF-8 into U+FFFD, where the default handler
// would throw.
std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Non-string members come back as their JSON text, so 5 gives "5"; stringField gives an empty
// string for them.
std::string textField(const nlohmann::json& record, const char* name) {
    if (!record.is_object()) return {};
    const auto it = record.find(name);
    if (it == record.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : jsonText(*it);
}

std::string stringField(const nlohmann::json& record, const char* name) {
    if (!record.is_object()) return {};
    const auto it = record.find(name);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

nlohmann::json withValidText(const nlohmann::json& value) {
    // Written and read back: the writer decides what the text becomes, so nothing here can
    // disagree with it. Numbers survive the trip exactly.
    return parseAnyJson(jsonText(value)).value_or(nlohmann::json());
}

std::optional<std::int64_t> wholePart(double value) {
    const double v = std::trunc(value);
    // [-2^63, 2^63): the doubles whose whole part is an int64; NaN fails both tests.
    if (!(v >= -0x1p63 && v < 0x1p63)) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    // is_number_integer() is also true for unsigned values, so those are kept for the range check
    // below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (!std::in_range<std::int64_t>(v)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_float()) return wholePart(value.get<double>());
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole string must be the number: "12" passes, while "12x" and " 12" do not.
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) return v;
    }
    return std::nullopt;
}

// Rounds halves away from zero, so 2.5 gives 3. Unlike wholeNumber, strings may hold a fraction,
// and std::stod ignores text after the number; it throws when there is no number or it is out of
// range, which ends as nullopt.
std::optional<std::int64_t> roundedWholeNumber(const nlohmann::json& value) {
    if (value.is_number()) return wholePart(std::round(value.get<double>()));
    if (value.is_string()) {
        try {
            return wholePart(std::round(std::stod(value.get<std::string>())));
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

}  // namespace engine
