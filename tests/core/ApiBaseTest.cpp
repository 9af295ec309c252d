/*
 * Checks how a request record is signed and packed for sending. signingText() joins the sorted
 * names with their encoded values and puts the key last, makeHttpSign() turns that text into an
 * MD5 digest, and makePostData() and makeApiParams() store the digest in the record as "sign". The
 * expected digests are fixed texts made outside the code, so a slip in order or encoding cannot
 * cancel itself out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ApiBase.h"
#include "HttpUtils.h"
#include "Settings.h"

namespace {

using nlohmann::json;

// Every fixed digest below was made with this key; changing it means making them all again.
const std::string kKey = "abcdefghijklmnopqr";

class ApiBaseTest : public ::testing::Test {
protected:
    // makeApiParams() is given no key, so it depends on this setting, while the other calls get
    // the key as an argument.
    ApiBaseTest() { Settings::setObject({{"SIGN_KEY", kKey}}); }
    ~ApiBaseTest() override { Settings::reset(); }
};

// Digests made by hand: printf '%s' '<text>' | md5sum
TEST_F(ApiBaseTest, SignatureSortsNamesAndEncodesValues) {
    struct Case {
        const char* name;
        json params;
        std::string text;
        std::string digest;
    };
    // Numbers are signed as plain digits without quotes, a space becomes "+", and a non-ASCII
    // character becomes its percent-encoded UTF-8 bytes. An empty record still keeps the "&"
    // before "key".
    const std::vector<Case> cases = {
        {"names sorted alone", {{"a", "1"}, {"a0", "2"}}, "a=1&a0=2&key=" + kKey, "99655fa66aae43bf8ad2234351627c57"},
        {"channel switches", {{"version", "1.0.9"}, {"platform", 2}, {"channel", 4}},
         "channel=4&platform=2&version=1.0.9&key=" + kKey, "4c479f13c23003cdde4f37c365af6bf8"},
        {"space and non-ASCII encoded", {{"nick", "a b张"}}, "nick=a+b%E5%BC%A0&key=" + kKey,
         "bca66e168330471165023f4495aa34c0"},
        {"empty record", json::object(), "&key=" + kKey, "32a8607f85e383e4cccd5bd6ba737bd5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json before = c.params;
        EXPECT_EQ(ApiBase::signingText(c.params, kKey), c.text);
        EXPECT_EQ(ApiBase::makeHttpSign(c.params, kKey), c.digest);
        EXPECT_EQ(c.params, before);
    }
}

// The two orders can part only where one name is the beginning of another and the next character
// sorts below '='. The forms therefore agree on many records and still cannot replace each other.
TEST_F(ApiBaseTest, TheTwoSigningFormsOrderTheSameRecordDifferently) {
    // By whole texts "a0=2" comes first ('0' is below '='); by names "a" does.
    const json params = {{"a", "1"}, {"a0", "2"}};
    EXPECT_EQ(ApiBase::makeHttpSign(params, kKey), "99655fa66aae43bf8ad2234351627c57");  // a=1&a0=2&key=...
    EXPECT_EQ(utils::genSig(params, kKey), "acbbc1e319e5e8becf09d69fbf2db364");        // a0=2&a=1&key=...
}

TEST_F(ApiBaseTest, PostDataCarriesTheSignInsideParamsWithValuesUnencoded) {
    json params = {{"nick", "a b张"}};
    // The signature covers the encoded value "a+b%E5%BC%A0", but the body carries the plain one,
    // so a receiver has to encode it again before comparing.
    const tq::HTTP::Params body = ApiBase::makeApiParams(params);

    const json expected = {{"nick", "a b张"}, {"sign", "bca66e168330471165023f4495aa34c0"}};
    EXPECT_EQ(params, expected) << "the caller's record gains the sign";
    ASSERT_EQ(body.size(), 1u) << "sign is no form field of its own";
    ASSERT_EQ(body.count("params"), 1u);
    EXPECT_EQ(json::parse(body.at("params")), expected);
    EXPECT_NE(body.at("params").find("a b张"), std::string::npos);
    // The key goes into the digest and must not appear in what is sent.
    EXPECT_EQ(body.at("params").find(kKey), std::string::npos);

    // Signed again, the first sign is among the signed names and is replaced.
    const std::string first = params["sign"];
    // Signing is not repeatable on the same record: the old sign counts as one more name, so the
    // second digest differs from the first.
    ApiBase::makePostData(params, kKey);
    EXPECT_EQ(params["sign"], ApiBase::makeHttpSign({{"nick", "a b张"}, {"sign", first}}, kKey));
    EXPECT_NE(params["sign"], first);
}

}  // namespace
