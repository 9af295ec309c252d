/*
 * Collects the fields of a request body in one byte buffer and remembers the first value that did
 * not fit. Each call returns the body itself, so fields can be chained. A bad field does not break
 * the chain: later calls still append, which is why a caller has to check ok() before it sends
 * bytes().
 */
#include "net/RequestBody.h"

#include <limits>

void RequestBody::fail(std::string why) {
    if (problem_.empty()) problem_ = std::move(why);
}

RequestBody& RequestBody::integer(std::int64_t value, int width, std::int64_t min,
                                  std::int64_t max, const char* field) {
    if (value < min || value > max) {
        fail(std::to_string(value) + " does not fit a " + field + " field");
        value = 0;  // keep the layout of the following fields; the body is not sent anyway
    }
    // The unsigned cast gives the two's complement bits, and the loop writes the low byte first:
    // i32(-2) becomes FE FF FF FF, u16(0x1234) becomes 34 12.
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
}

RequestBody& RequestBody::u8(std::int64_t value) { return integer(value, 1, 0, 0xFF, "u8"); }
RequestBody& RequestBody::u16(std::int64_t value) { return integer(value, 2, 0, 0xFFFF, "u16"); }
RequestBody& RequestBody::u32(std::int64_t value) {
    return integer(value, 4, 0, 0xFFFFFFFFLL, "u32");
}
RequestBody& RequestBody::i32(std::int64_t value) {
    return integer(value, 4, std::numeric_limits<std::int32_t>::min(),
                   std::numeric_limits<std::int32_t>::max(), "i32");
}

RequestBody& RequestBody::stringUShort(std::string_view text) {
    if (text.size() > 0xFFFF) {
        fail("text of " + std::to_string(text.size()) + " bytes does not fit a u16 length");
        // With the text emptied, the length written below is 0, so the prefix still agrees with
        // the bytes after it.
        text = {};
    }
    u16(static_cast<std::int64_t>(text.size()));
    return raw(text);
}

RequestBody& RequestBody::cString(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) fail("NUL inside a NUL-terminated text");
    raw(text);
    bytes_.push_back(0);
    return *this;
}

RequestBody& RequestBody::raw(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

RequestBody& RequestBody::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}
