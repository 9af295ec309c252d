#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "engine/Base64.h"
#include "engine/Json.h"
#include "engine/Md5.h"

using namespace engine;

TEST(Md5, KnownDigestsAreLowerCaseHex) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "a7bac2239fcdcb3a067903d8077c4a07"},  // UTF-8 of 中文
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(md5Hex(text), digest) << text;
}

TEST(Md5, FileDigestEqualsTextDigestAcrossReadChunksAndMissingFileIsAbsent) {
    scratch::ScratchFolder dir;
    std::string big;
    for (int i = 0; i < 200000; ++i) big.push_back(static_cast<char>(i * 7));
    scratch::writeBytes(dir / "big.bin", big);
    scratch::writeBytes(dir / "empty.bin", "");

    EXPECT_EQ(md5HexOfFile(dir / "big.bin"), md5Hex(big));
    EXPECT_EQ(md5HexOfFile(dir / "empty.bin"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5HexOfFile(dir / "missing.bin"), std::nullopt);
}

TEST(Base64, StandardVectorsEncodeAndDecode) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},  // the two characters beyond letters and digits
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
    }
}

TEST(Base64, EveryByteValueRoundTripsAndPaddingMayBeLeftOut) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    for (size_t n = 0; n <= all.size(); n += 37) {
        std::string part = all.substr(0, n);
        EXPECT_EQ(base64Decode(base64Encode(part)), part) << n;
    }
    EXPECT_EQ(base64Decode("Zg"), "f");
    EXPECT_EQ(base64Decode("Zm8"), "fo");
}

TEST(Base64, MalformedTextIsRefused) {
    for (const char* text : {"Zm9v!", "Z", "Zm9vY", "Zg=a", "=Zg=", "Zg===", "Zm9v\n", "Zh==", "Zm9=", "===="})
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

TEST(Json, ParseNeverThrowsAndDumpSurvivesInvalidUtf8) {
    EXPECT_EQ(parseJson("{\"a\":[1,true,\"x\"]}")->at("a").at(2), "x");
    EXPECT_EQ(parseJson("  7 ")->get<int>(), 7);
    for (const char* bad : {"", "{", "{} x", "[1,]", "nul", "\"unterminated"})
        EXPECT_EQ(parseJson(bad), std::nullopt) << bad;

    nlohmann::json value = {{"name", std::string("a\xFF" "b")}};
    std::string text;
    EXPECT_NO_THROW(text = jsonText(value));
    EXPECT_EQ(parseJson(text)->at("name"), "a\xEF\xBF\xBD" "b");
}
