#pragma once
// Whole-buffer compression in the zlib format (RFC 1950: header, deflate data, Adler-32).

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string zlibCompress(std::string_view data);

// Absent for anything but one complete zlib stream: a bad header, corrupt or truncated
// data, a wrong check sum or bytes after the end of the stream.
std::optional<std::string> zlibInflate(std::string_view stream);

}  // namespace engine
