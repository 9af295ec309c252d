/*
 * Measures and cuts UTF-8 text by character, without validating it. Character steps all go through
 * charSize, which trusts the lead byte; nickname shortening uses a separate weighted width instead
 * of the character count.
 */
#include "tq_framework/utf8.h"

#include <algorithm>

#include <engine/Log.h>

namespace tq::utf8 {
namespace {

// Continuation bytes (128 to 191) also give 1, so a walk over malformed text still advances.
std::size_t sizeByFirstByte(unsigned char b) {
    if (b >= 240) return 4;
    if (b >= 224) return 3;
    if (b >= 192) return 2;
    return 1;
}

// Byte offset of character `n` (from 0), or the text's size when it has fewer characters.
std::size_t offsetOfChar(std::string_view str, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < str.size(); ++i) pos += charSize(str, pos);
    return std::min(pos, str.size());
}

}  // namespace

std::size_t charSize(std::string_view str, std::size_t index) {
    if (index >= str.size()) {
        ENGINE_LOG(Debug) << "not char";
        return 0;
    }
    // Capped at the bytes left, so a sequence cut off at the end cannot carry an offset past the
    // text.
    return std::min(sizeByFirstByte(static_cast<unsigned char>(str[index])), str.size() - index);
}

std::size_t len(std::string_view str) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < str.size(); pos += charSize(str, pos)) ++count;
    return count;
}

double length(std::string_view str) {
    double total = 0;
    for (unsigned char b : str) {
        const std::size_t size = sizeByFirstByte(b);
        total += size > 1 ? static_cast<double>(size) : 0.5;
    }
    return total;
}

std::string sub(std::string_view str, std::size_t startChar, std::size_t numChars) {
    // startChar counts from 1, and 0 acts as 1; a start past the end yields an empty string.
    const std::size_t begin = offsetOfChar(str, startChar > 0 ? startChar - 1 : 0);
    const std::string_view rest = str.substr(begin);
    return std::string(rest.substr(0, offsetOfChar(rest, numChars)));
}

std::string formatNickName(std::string_view nickName, double maxLength, std::string_view surFix) {
    if (length(nickName) <= maxLength) return std::string(nickName);
    std::size_t end = 0;
    while (end < nickName.size()) {
        const std::size_t next = end + charSize(nickName, end);
        if (length(nickName.substr(0, next)) > maxLength) break;
        end = next;
    }
    // surFix comes on top of maxLength: with limit 2, "abcdef" (width 3) keeps "abcd" plus surFix.
    return std::string(nickName.substr(0, end)) + std::string(surFix);
}

}  // namespace tq::utf8
