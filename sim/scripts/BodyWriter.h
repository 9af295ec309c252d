#pragma once
// Builds reply and notice bodies for the simulated server: little-endian fields with no
// alignment, as the client reads them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "libs/Bytes.h"

namespace test_support {

class BodyWriter {
public:
    template <typename T>
    BodyWriter& num(T value) {
        auto bits = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
    // The field's width in the name, for values whose own type is wider or a plain literal.
    BodyWriter& u8(std::uint8_t value) { return num(value); }
    BodyWriter& i16(std::int16_t value) { return num(value); }
    BodyWriter& u32(std::uint32_t value) { return num(value); }
    BodyWriter& i32(std::int32_t value) { return num(value); }
    BodyWriter& u64(std::uint64_t value) { return num(value); }
    BodyWriter& cString(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return *this;
    }
    // u8 byte count, then the bytes.
    BodyWriter& byteString(std::string_view text) {
        num(static_cast<std::uint8_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // u16 byte count, then the bytes.
    BodyWriter& shortString(std::string_view text) {
        num(static_cast<std::uint16_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    BodyWriter& raw(std::span<const std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// The reply several requests share: the result byte, then the gold held after it, which only a
// result of 1 carries.
inline Bytes resultAndGoldBody(std::uint8_t result, std::uint64_t gold) {
    BodyWriter w;
    w.u8(result);
    if (result == 1) w.u64(gold);
    return w.take();
}

}  // namespace test_support
