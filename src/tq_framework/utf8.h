#pragma once
// `utf8` of the framework table `tq`: character counts and cuts of UTF-8 text by the size
// its first byte announces. Malformed text is handled byte by byte without reading past the
// end: a stray continuation byte counts as a one-byte character, and a character cut short
// by the end of the text ends there.

#include <cstddef>
#include <string>
#include <string_view>

namespace tq::utf8 {

// The size of the character starting at byte `index` (from 0): 4 for a first byte from 240,
// 3 from 224, 2 from 192, else 1. An index past the end gives 0 (with the console line
// "not char").
std::size_t charSize(std::string_view str, std::size_t index);

// The number of characters.
std::size_t len(std::string_view str);

// Weighted length: the first byte of a 4-, 3- or 2-byte character adds 4, 3 or 2, every other
// byte adds 0.5 (so an ASCII letter weighs 0.5 and a Chinese character 4).
double length(std::string_view str);

// At most `numChars` characters from character `startChar` (counted from 1; below 1 counts
// as 1). A start past the end gives the empty text.
std::string sub(std::string_view str, std::size_t startChar, std::size_t numChars);

// The name as it is when its weighted length is at most `maxLength`; else the longest run of
// whole leading characters whose weighted length is at most `maxLength`, followed by `surFix`.
std::string formatNickName(std::string_view nickName, double maxLength, std::string_view surFix);

}  // namespace tq::utf8
