/*
 * Tests the XXTEA functions from three sides: fixed cipher texts pin the byte format, round trips
 * cover lengths and key sizes around the block limits, and damaged input has to give nullopt
 * instead of wrong text. The two helpers supply the data, one turning hex into bytes and the other
 * making a repeatable pattern of a given length.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Xxtea.h"

using engine::xxteaDecrypt;
using engine::xxteaEncrypt;

namespace {

std::string fromHex(const std::string& hex) {
    std::string out;
    // Takes two digits at a time, so "f685" gives the bytes f6 and 85; a single digit left at the
    // end is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string patterned(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 31 + 7) & 0xff));
    return s;
}

}  // namespace

// Cipher texts of the usual XXTEA byte framing (length word appended, key zero-filled to
// 16 bytes), as other clients of the same store format produce them.
TEST(Xxtea, MatchesTheCommonByteFraming) {
    struct Case {
        std::string plain, key, cipherHex;
    };
    const std::vector<Case> cases = {
        {"{\"user\":\"tom\"}", "4815162342", "f685ec7412ed49c08ee33a207d9571c96a05afa5"},
        {"a", "k", "2191c93c339a202e"},
        {"0123456789abcdef0123", "a key longer than sixteen bytes", "82fd28e85f84c935698fc2df74a10b215a70f423861e194d"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "4815162342", "daa62f888ca6a6a2e69f2078"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xxteaEncrypt(c.plain, c.key), fromHex(c.cipherHex)) << c.plain;
        EXPECT_EQ(xxteaDecrypt(fromHex(c.cipherHex), c.key), c.plain) << c.plain;
    }
}

TEST(Xxtea, RoundTripsEveryLengthClassWithShortEmptyAndLongKeys) {
    const std::vector<size_t> lengths = {0, 1, 3, 4, 5, 7, 8, 9, 63, 64, 65, 1000, 100003};
    const std::vector<std::string> keys = {"", "k", "4815162342", "0123456789abcdef", "0123456789abcdef-and-more"};
    for (size_t n : lengths) {
        const std::string plain = patterned(n);
        for (const std::string& key : keys) {
            const std::string cipher = xxteaEncrypt(plain, key);
            // The text is rounded up to whole 4-byte words and one length word is added: 4 bytes
            // give 8, 5 bytes give 12. Empty text stays empty, without a length word.
            const size_t expectedSize = n == 0 ? 0 : 4 * ((n + 3) / 4 + 1);
            EXPECT_EQ(cipher.size(), expectedSize) << n;
            if (n > 0) {
                EXPECT_NE(cipher.substr(0, std::min<size_t>(n, 8)), plain.substr(0, 8));
            }
            EXPECT_EQ(xxteaDecrypt(cipher, key), plain) << "length " << n << " key '" << key << "'";
        }
    }
}

TEST(Xxtea, WrongKeyTruncatedAndGarbageInputFailCleanly) {
    const std::string plain = "{\"account\":\"someone\",\"password\":\"secret\"}";
    const std::string cipher = xxteaEncrypt(plain, "4815162342");

    EXPECT_EQ(xxteaDecrypt(cipher, "4815162343"), std::nullopt);
    EXPECT_EQ(xxteaDecrypt(cipher, ""), std::nullopt);
    // The cipher text is 48 bytes long. Cuts of 4, 8 and 44 leave whole words, so the length alone
    // does not betray them; the other cuts leave a broken last word.
    for (size_t cut : {size_t(1), size_t(3), size_t(4), size_t(8), cipher.size() - 4, cipher.size() - 1})
        EXPECT_EQ(xxteaDecrypt(cipher.substr(0, cipher.size() - cut), "4815162342"), std::nullopt) << cut;
    EXPECT_EQ(xxteaDecrypt(cipher + "0000", "4815162342"), std::nullopt);

    // The fixed seed yields the same garbage on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (size_t n = 1; n <= 200; ++n) {
        std::string garbage(n, '\0');
        for (char& c : garbage) c = static_cast<char>(random());
        EXPECT_EQ(xxteaDecrypt(garbage, "4815162342"), std::nullopt) << n;
    }
    // A plain JSON text mistaken for cipher text (a store written before encryption).
    EXPECT_EQ(xxteaDecrypt("{\"a\":1,\"b\":22}", "4815162342"), std::nullopt);
}
