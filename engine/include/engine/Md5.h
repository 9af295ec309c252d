#pragma once
// MD5 digests as lower-case hexadecimal text (32 characters).

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string md5Hex(std::string_view data);

// Digest of a file's bytes, read in chunks; absent when the file cannot be read.
std::optional<std::string> md5HexOfFile(const std::string& path);

}  // namespace engine
