#pragma once
// application/x-www-form-urlencoded encoding of one value: ASCII letters, digits and
// "*-._" stay, a space becomes "+", every other byte of the UTF-8 text becomes %XX
// with upper-case hexadecimal digits.

#include <string>
#include <string_view>

namespace engine {

std::string urlFormEncode(std::string_view text);

}  // namespace engine
