#pragma once
// Builds a request body field by field: little-endian integers with no alignment, and texts
// as u16-length strings, NUL-terminated strings or raw bytes. A value that does not fit its
// field (a number out of range, a text longer than its length field, a NUL inside a
// NUL-terminated text) is never wrapped or cut: the body is marked invalid and must not be sent.

#include <cstdint>
#include <string>
#include <string_view>

#include "libs/Bytes.h"

class RequestBody {
public:
    RequestBody& u8(std::int64_t value);
    RequestBody& u16(std::int64_t value);
    RequestBody& i32(std::int64_t value);
    RequestBody& u32(std::int64_t value);
    RequestBody& stringUShort(std::string_view text);
    RequestBody& cString(std::string_view text);
    RequestBody& raw(std::string_view text);
    RequestBody& raw(const Bytes& bytes);

    bool ok() const { return problem_.empty(); }
    // What made the body invalid (the first problem), for the log.
    const std::string& problem() const { return problem_; }
    const Bytes& bytes() const { return bytes_; }

private:
    RequestBody& integer(std::int64_t value, int width, std::int64_t min, std::int64_t max,
                         const char* field);
    void fail(std::string why);

    Bytes bytes_;
    std::string problem_;
};
