#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/Zlib.h"

using engine::zlibCompress;
using engine::zlibInflate;

namespace {
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}
}  // namespace

TEST(Zlib, RoundTripsSmallLargeAndIncompressibleData) {
    const std::vector<std::string> inputs = {
        "", "a", "{\"ts\":1700000000,\"url\":\"http://127.0.0.1/config.zip\"}",
        std::string(1 << 20, 'x'),          // inflates to many output buffers
        randomBytes(100000, 1),              // stored blocks larger than one buffer
    };
    for (const std::string& input : inputs) {
        const std::string stream = zlibCompress(input);
        ASSERT_GE(stream.size(), 6u);
        EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78) << "zlib header";
        EXPECT_EQ(zlibInflate(stream), input) << input.size();
    }
}

TEST(Zlib, InflatesStreamsOfOtherWriters) {
    // "hello" as written by another zlib user.
    const std::string hello("\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 13);
    EXPECT_EQ(zlibInflate(hello), "hello");
}

TEST(Zlib, CorruptTruncatedAndForeignStreamsFailCleanly) {
    const std::string input = "three card poker, three card poker, three card poker";
    const std::string stream = zlibCompress(input);

    std::vector<std::string> bad = {"", "not a zlib stream", randomBytes(4096, 7), stream + "x"};
    for (size_t cut = 1; cut < stream.size(); ++cut) bad.push_back(stream.substr(0, stream.size() - cut));
    std::string flipped = stream;
    flipped[flipped.size() / 2] ^= 0x55;  // deflate data or check sum no longer agree
    bad.push_back(flipped);
    std::string badChecksum = stream;
    badChecksum.back() ^= 0x01;
    bad.push_back(badChecksum);
    // The same deflate data in gzip framing is not the zlib format.
    bad.push_back(std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + stream.substr(2, stream.size() - 6));

    for (const std::string& b : bad) EXPECT_EQ(zlibInflate(b), std::nullopt) << b.size();
}
