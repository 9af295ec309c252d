/*
 * Checks the routines that turn bytes and text into other forms: MD5 digests, Base64, JSON reading
 * and writing, and integer arithmetic with range checks. They share one convention: input that
 * cannot be handled gives an absent value instead of an exception or a guess, and readJson gives a
 * discarded JSON value. The saturating functions differ, stopping at the end of the range. Many
 * tests are tables with one loop, so a new case is usually one more row, and boundary rows come in
 * pairs on either side of the limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "engine/Base64.h"
#include "engine/CheckedMath.h"
#include "engine/Json.h"
#include "engine/Md5.h"

using namespace engine;

TEST(Md5, KnownDigestsAreLowerCaseHex) {
    // The row with an embedded zero passes its length of 3, since a plain literal would end at the
    // zero and hash "a" alone. The digest has to cover the bytes after it too.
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
    // As 7 is odd, i * 7 runs through all 256 byte values before repeating, so the file holds
    // zeros, line ends and bytes above 127 that a text-mode read could alter or stop at.
    for (int i = 0; i < 200000; ++i) big.push_back(static_cast<char>(i * 7));
    scratch::writeBytes(dir / "big.bin", big);
    scratch::writeBytes(dir / "empty.bin", "");

    EXPECT_EQ(md5HexOfFile(dir / "big.bin"), md5Hex(big));
    EXPECT_EQ(md5HexOfFile(dir / "empty.bin"), "d41d8cd98f00b204e9800998ecf8427e");
    // A missing file must differ from an empty one, which has a valid digest of its own.
    EXPECT_EQ(md5HexOfFile(dir / "missing.bin"), std::nullopt);
}

TEST(Base64, StandardVectorsEncodeAndDecode) {
    // The bytes FB FF split into the six-bit groups 62, 63 and 60, which gives "+/8" and one
    // padding sign.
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
    // The lengths are 0, 37, 74 and so on up to 222. Divided by 3 they leave 0, 1 and 2 in turn,
    // so full groups and both kinds of padding occur.
    for (size_t n = 0; n <= all.size(); n += 37) {
        std::string part = all.substr(0, n);
        EXPECT_EQ(base64Decode(base64Encode(part)), part) << n;
    }
    EXPECT_EQ(base64Decode("Zg"), "f");
    EXPECT_EQ(base64Decode("Zm8"), "fo");
}

TEST(Base64, MalformedTextIsRefused) {
    // Besides foreign characters and misplaced padding, two rows are refused for their spare bits.
    // In "Zh==" the h is 33, binary 100001, whose last four bits belong to no byte and must be
    // zero; "Zm9=" leaves two such bits as 01. A lone "Z" carries six bits, too few for a byte.
    for (const char* text : {"Zm9v!", "Z", "Zm9vY", "Zg=a", "=Zg=", "Zg===", "Zm9v\n", "Zh==", "Zm9=", "===="})
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

TEST(Json, ParseNeverThrowsAndDumpSurvivesInvalidUtf8) {
    EXPECT_EQ(parseJson("{\"a\":[1,true,\"x\"]}")->at("a").at(2), "x");
    EXPECT_EQ(parseJson("  7 ")->get<int>(), 7);
    for (const char* bad : {"", "{", "{} x", "[1,]", "nul", "\"unterminated"})
        EXPECT_EQ(parseJson(bad), std::nullopt) << bad;

    // The literal is split because "\xFFb" would be read as one longer hex escape.
    nlohmann::json value = {{"name", std::string("a\xFF" "b")}};
    std::string text;
    EXPECT_NO_THROW(text = jsonText(value));
    // The invalid byte comes back as EF BF BD, the UTF-8 form of U+FFFD, and its neighbours are
    // kept.
    EXPECT_EQ(parseJson(text)->at("name"), "a\xEF\xBF\xBD" "b");
}

// Text from outside is refused unread past the size bound or past the nesting bound; brackets
// inside strings are text, not nesting.
TEST(Json, TextPastTheSizeOrDepthBoundIsRefusedUnread) {
    // Repeats the opening text, adds the inner text and repeats the closing text, so depth 2 with
    // "[", "1", "]" gives [[1]].
    auto nested = [](std::size_t depth, const std::string& open, const std::string& inner, const std::string& close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += open;
        text += inner;
        for (std::size_t i = 0; i < depth; ++i) text += close;
        return text;
    };
    const std::size_t most = engine::kMaxJsonDepth;
    struct Case {
        const char* what;
        std::string text;
        bool read;
    };
    // The two quotes count towards the size, so kMaxJsonBytes - 2 letters fill the bound exactly
    // and one more letter passes it. The row with brackets in a string also holds an escaped
    // quote: a depth count that took it for the end of the string would go on to count the braces
    // after it.
    const Case cases[] = {
        {"arrays at the depth bound", nested(most, "[", "1", "]"), true},
        {"arrays one past it", nested(most + 1, "[", "1", "]"), false},
        {"objects one past it", nested(most + 1, "{\"a\":", "1", "}"), false},
        {"a million open brackets", std::string(1'000'000, '['), false},
        {"brackets inside a string", "[\"" + std::string(1000, '[') + "\\\"{{\"]", true},
        {"at the size bound", "\"" + std::string(engine::kMaxJsonBytes - 2, 'x') + "\"", true},
        {"one byte past it", "\"" + std::string(engine::kMaxJsonBytes - 1, 'x') + "\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both readers must agree on each row; they differ in how they report refusal, one with an
        // empty optional, the other with a discarded value.
        EXPECT_EQ(engine::parseJson(c.text).has_value(), c.read);
        EXPECT_EQ(engine::readJson(c.text).is_discarded(), !c.read);
    }
    EXPECT_EQ(engine::readJson("{\"a\":[1,2]}"), nlohmann::json({{"a", {1, 2}}}));
    EXPECT_TRUE(engine::readJson("{not json").is_discarded());
}

TEST(Json, WithValidTextIsWhatTheWriterWritesNamesIncluded) {
    // The key ends in a lone lead byte and the first element is a three-byte character cut after
    // two bytes. Each broken piece becomes one U+FFFD, while numbers and valid text stay as they
    // are.
    const nlohmann::json value = {{std::string("k\xC3"), {std::string("\xE4\xBD"), 1.5, -7, "好"}}};
    const nlohmann::json clean = withValidText(value);
    EXPECT_EQ(jsonText(clean), jsonText(value));
    // A plain dump() throws on invalid UTF-8, so this shows that the key was repaired as well as
    // the values.
    EXPECT_NO_THROW((void)clean.dump()) << "every text of the result is UTF-8";
    EXPECT_EQ(clean, (nlohmann::json{{"k\xEF\xBF\xBD", {"\xEF\xBF\xBD", 1.5, -7, "好"}}}));
}

// The one whole-number reader: out of range is absent, never wrapped or cast out of range
// (a double cast to an integer type it does not fit is undefined).
TEST(Json, WholeNumbersOutOfRangeAreAbsent) {
    using nlohmann::json;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // The two results differ where a value fits int64 but not int. The doubles 2^63 and -2^63 are
    // not symmetric: the lowest int64 is exactly -2^63, while the largest is 2^63 - 1. That
    // largest value rounds up to 2^63 as a double, so an upper check written with <= against it
    // would let 2^63 through.
    struct Case {
        const char* what;
        json value;
        std::optional<std::int64_t> whole;
        std::optional<int> asInt;
    } cases[] = {
        {"integer", 42, 42, 42},
        {"fraction cut towards zero", 3.9, 3, 3},
        {"negative fraction cut towards zero", -3.9, -3, -3},
        {"text", "-12", -12, -12},
        {"largest int64", kMax, kMax, std::nullopt},
        {"lowest int64", kMin, kMin, std::nullopt},
        {"past int64 as unsigned", std::numeric_limits<std::uint64_t>::max(), std::nullopt, std::nullopt},
        {"2^63 as a double", 0x1p63, std::nullopt, std::nullopt},
        {"-2^63 as a double", -0x1p63, kMin, std::nullopt},
        {"1e300", 1e300, std::nullopt, std::nullopt},
        {"-1e300", -1e300, std::nullopt, std::nullopt},
        {"just past int", std::int64_t{std::numeric_limits<int>::max()} + 1, std::int64_t{2147483648}, std::nullopt},
        {"text past int64", "9223372036854775808", std::nullopt, std::nullopt},
        {"text with a tail", "12a", std::nullopt, std::nullopt},
        {"empty text", "", std::nullopt, std::nullopt},
        {"boolean", true, std::nullopt, std::nullopt},
        {"null", nullptr, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wholeNumber(c.value), c.whole);
        EXPECT_EQ(wholeNumberAs<int>(c.value), c.asInt);
        // The same value wrapped in an object must read the same, so the field reader adds no
        // rules of its own.
        EXPECT_EQ(wholeField<int>(json{{"n", c.value}}, "n"), c.asInt);
    }
    // A record that is not an object has no fields, so the answer is absent and nothing is thrown.
    EXPECT_EQ(wholeField(json::array({1}), "n"), std::nullopt);
    EXPECT_EQ(wholePart(std::nan("")), std::nullopt);
    EXPECT_EQ(wholePart(std::numeric_limits<double>::infinity()), std::nullopt);
}

TEST(Json, FieldsReadAsTextWhateverTheRecordHolds) {
    using nlohmann::json;
    const json record = {{"name", "王五"}, {"gold", 1200}, {"rate", 0.5}, {"none", nullptr}, {"on", true}};
    // The text column also accepts numbers and booleans, written as JSON would write them; the
    // string column accepts strings alone. Null, an absent field and a record that is no object
    // give empty text in both.
    const struct {
        json record;
        const char* field;
        std::string text, string;
    } cases[] = {
        {record, "name", "王五", "王五"},
        {record, "gold", "1200", ""},
        {record, "rate", "0.5", ""},
        {record, "on", "true", ""},
        {record, "none", "", ""},
        {record, "absent", "", ""},
        {json::array({"name"}), "name", "", ""},
        {json("name"), "name", "", ""},
        {json(), "name", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump() + " " + c.field);
        EXPECT_EQ(textField(c.record, c.field), c.text);
        EXPECT_EQ(stringField(c.record, c.field), c.string);
    }
}

TEST(CheckedMath, ResultsPastTheRangeAreAbsentOrStopAtItsEnd) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // The true result is -2^63 - 1, one below the lowest int64; -1 - kMax would still fit.
    EXPECT_EQ(checkedSub<std::int64_t>(-2, kMax), std::nullopt);
    EXPECT_EQ(checkedSub<std::int64_t>(kMax, kMin), std::nullopt);
    EXPECT_EQ(checkedSub<std::int64_t>(kMax, 0), kMax);
    EXPECT_EQ(checkedAdd<std::int32_t>(std::numeric_limits<std::int32_t>::max(), 1), std::nullopt);
    EXPECT_EQ(saturatingAdd<std::int64_t>(kMax, 1), kMax);
    EXPECT_EQ(saturatingAdd<std::int64_t>(kMin, -1), kMin);
    EXPECT_EQ(saturatingSub<std::int64_t>(kMin, 1), kMin);
    EXPECT_EQ(saturatingMul<std::int64_t>(kMax, -2), kMin);
    // Negating the lowest value gives 2^63, one past the largest, so the result stops at kMax.
    EXPECT_EQ(saturatingMul<std::int64_t>(kMin, -1), kMax);
}
