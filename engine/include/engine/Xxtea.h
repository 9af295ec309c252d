#pragma once
// XXTEA (corrected block TEA) over byte strings.
//
// Byte layout (the common framing of XXTEA byte APIs, so stores written by other clients
// of the same format read back):
//   - the plain bytes are read as little-endian 32-bit words, the last word filled up with
//     zero bytes, and one more word holding the plain length in bytes is appended;
//   - that word array (at least two words) is enciphered in place and written out as
//     little-endian bytes, so the cipher text is 4 * (ceil(n / 4) + 1) bytes long;
//   - the key is its first 16 bytes; a shorter key is filled up with zero bytes.
// Empty plain text encrypts to empty cipher text and back.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string xxteaEncrypt(std::string_view plain, std::string_view key);

// Absent when the cipher text cannot be ours: a length that is not a whole number of
// words or under two words, or a stored length or fill bytes that do not fit (the usual
// result of a wrong key or of garbage).
std::optional<std::string> xxteaDecrypt(std::string_view cipher, std::string_view key);

}  // namespace engine
