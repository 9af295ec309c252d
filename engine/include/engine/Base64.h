#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding).

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string base64Encode(std::string_view bytes);

// Accepts the text with or without its padding; any character outside the alphabet
// (white space included), misplaced padding or an impossible length gives absent.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace engine
