/*
 * Encrypts and decrypts byte strings with XXTEA. Text is packed into little-endian 32-bit words
 * with its byte length appended as one more word, so decryption can cut the zero padding and
 * refuse data whose length or padding does not fit. Empty input maps to empty output both ways.
 */
#include "engine/Xxtea.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

constexpr uint32_t kDelta = 0x9e3779b9u;
using Key = std::array<uint32_t, 4>;

// Bytes past the end count as zero: the two bytes 01 02 read as 0x00000201.
uint32_t readWord(std::string_view bytes, size_t at) {
    uint32_t w = 0;
    for (size_t i = 0; i < 4; ++i) {
        size_t k = at + i;
        if (k < bytes.size()) w |= uint32_t(uint8_t(bytes[k])) << (8 * i);
    }
    return w;
}

// A key is cut to 16 bytes or filled up with zeros, so keys that differ only after byte 16 are the
// same key.
Key makeKey(std::string_view key) {
    if (key.size() > 16) key = key.substr(0, 16);
    Key k{};
    for (size_t i = 0; i < 4; ++i) k[i] = readWord(key, i * 4);
    return k;
}

std::vector<uint32_t> toWords(std::string_view bytes) {
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = readWord(bytes, i * 4);
    return words;
}

// The length must not exceed four times the number of words, as the index is not checked.
std::string toBytes(const std::vector<uint32_t>& words, size_t length) {
    std::string out(length, '\0');
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xff);
    return out;
}

uint32_t mix(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const Key& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Needs at least two words, which the callers ensure. Small blocks get more rounds: 2 words give 6
// + 26 = 32, and 53 or more give 6. In each step z carries the word just changed into the next
// one.
void encipher(std::vector<uint32_t>& v, const Key& k) {
    const size_t n = v.size();
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    uint32_t sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mix(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mix(sum, y, z, p, e, k);
    }
}

void decipher(std::vector<uint32_t>& v, const Key& k) {
    const size_t n = v.size();
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    // Starts from the sum at which encipher() ended, wrapping at 32 bits alike, and undoes rounds
    // and words in reverse order, so mix() sees the same neighbours as it did then.
    uint32_t sum = rounds * kDelta, y = v[0], z;
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mix(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mix(sum, y, z, p, e, k);
        sum -= kDelta;
    }
}

}  // namespace

std::string xxteaEncrypt(std::string_view plain, std::string_view key) {
    if (plain.empty()) return {};
    std::vector<uint32_t> words = toWords(plain);
    // Five bytes fill two words; with the length word the result is 12 bytes.
    words.push_back(static_cast<uint32_t>(plain.size()));
    encipher(words, makeKey(key));
    return toBytes(words, words.size() * 4);
}

std::optional<std::string> xxteaDecrypt(std::string_view cipher, std::string_view key) {
    if (cipher.empty()) return std::string();
    // The smallest valid output of xxteaEncrypt is one data word plus the length word, 8 bytes.
    if (cipher.size() % 4 != 0 || cipher.size() < 8) return std::nullopt;
    std::vector<uint32_t> words = toWords(cipher);
    decipher(words, makeKey(key));

    const size_t room = (words.size() - 1) * 4;
    const size_t length = words.back();
    // The length must end within the last data word: with 8 bytes of room, 5 to 8 pass, while 4
    // would have needed one word fewer.
    if (length > room || length + 4 <= room) return std::nullopt;
    words.pop_back();
    std::string plain = toBytes(words, room);
    // Encryption pads with zeros, so anything else past the length means a wrong key or damaged
    // data.
    for (size_t i = length; i < room; ++i)
        if (plain[i] != '\0') return std::nullopt;
    plain.resize(length);
    return plain;
}

}  // namespace engine
