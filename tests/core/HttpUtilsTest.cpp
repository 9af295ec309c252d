/*
 * Checks how records are signed, posted and fetched over HTTP and how reply bodies are classified.
 * Requests go to a test server while the waiting helpers drive the fake clock, so a test must wait
 * for its callback, or for the client's active count to reach zero, before it looks at results.
 * The server's recorded requests then show what was really sent. The signing key comes from
 * Settings, where the fixture puts it before a test runs.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HttpUtils.h"
#include "Settings.h"
#include "engine/Log.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"

namespace {

using nlohmann::json;
using test_support::TestHttpReply;
using test_support::TestHttpServer;

// The digests written out in this file were computed with this key; changing it means computing
// them again.
const std::string kKey = "abcdefghijklmnopqr";

class HttpUtilsTest : public testsupport::EngineTest {
protected:
    HttpUtilsTest() { Settings::setObject({{"SIGN_KEY", kKey}}); }
    // Client, settings and log capture are shared beyond one test, and the capture may point at a
    // string that ended with the test body.
    ~HttpUtilsTest() override {
        tq::HTTP::reset();
        Settings::reset();
        engine::log::setCapture(nullptr);
    }

    // The one form field "params" of a recorded POST, decoded.
    static json paramsOf(const test_support::RecordedRequest& request) {
        const auto fields = request.formFields();
        EXPECT_EQ(fields.size(), 1u);
        // Without exactly one field named "params" a null value is returned, so fields[0] is never
        // read from an empty list and the caller's comparison fails as well. A function returning
        // a value cannot use ASSERT here.
        if (fields.size() != 1 || fields[0].first != "params") return nullptr;
        return json::parse(fields[0].second);
    }

    TestHttpServer server;
};

// Digests below were made by hand: printf '%s' '<text>' | md5sum
TEST_F(HttpUtilsTest, SignatureIsTheDigestOfTheSortedNameValueTextsAndTheKey) {
    struct Case {
        const char* name;
        json record;
        std::string text;
        std::string digest;
    };
    // Sorting is by byte: "drawtimes" precedes "drawtype" because i comes before y, and "user=x"
    // precedes "user_id=7" because "=" comes before "_". The & inside a value stays unescaped, and
    // an empty record still yields the "&key=" part.
    const std::vector<Case> cases = {
        {"numbers, drawtimes before drawtype", {{"user_id", 5}, {"drawtype", 2}, {"drawtimes", 1}},
         "drawtimes=1&drawtype=2&user_id=5&key=" + kKey, "89928e2f5c5bb1f823bc22b2f903d4a8"},
        {"whole texts sorted, values unescaped", {{"user_id", 7}, {"user", "x"}, {"name", "a&b"}},
         "name=a&b&user=x&user_id=7&key=" + kKey, "afca109ed62cdbc0eecb1c1c81f80ff2"},
        {"empty record", json::object(), "&key=" + kKey, "32a8607f85e383e4cccd5bd6ba737bd5"},
        {"UTF-8 bytes as they are", {{"nick", "张三"}}, "nick=张三&key=" + kKey,
         "42c0626de910101b9e39aac238a8881a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept to prove that computing a signature leaves the record alone; adding the sign is the
        // job of post().
        const json before = c.record;
        EXPECT_EQ(utils::signingText(c.record, kKey), c.text);
        EXPECT_EQ(utils::genSig(c.record, kKey), c.digest);
        EXPECT_EQ(utils::genSig(c.record), c.digest) << "an absent key means SIGN_KEY";
        EXPECT_EQ(c.record, before);
    }
    // A whole number held as a double is signed as the server prints it.
    EXPECT_EQ(utils::signingText({{"gold", 5.0}, {"rate", 0.5}}, "k"), "gold=5&rate=0.5&key=k");
}

TEST_F(HttpUtilsTest, SignedPostSendsTheRecordWithItsSignAsTheOneParamsField) {
    server.route("POST", "/wheel", TestHttpReply{200, {}, "application/json", R"({"status":1,"gold":10})"});
    // Not const, because post() writes the sign into the caller's own object.
    json record = {{"user_id", 5}, {"drawtype", 2}, {"drawtimes", 1}};
    std::optional<engine::HttpResponse> event;
    const std::string sent = utils::post(server.url("/wheel"), record, [&](const engine::HttpResponse& e) { event = e; });
    // ASSERT, since the lines below dereference event and must not run without a reply.
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return event.has_value(); }));

    EXPECT_EQ(std::string(tq::HTTP::eventName(*event)), "completed");
    EXPECT_EQ(event->status, 200);
    EXPECT_EQ(event->body, R"({"status":1,"gold":10})");
    // The same digest as in the first signature case: the sign covers the three fields as they
    // were before it was added.
    const json expected = {{"user_id", 5}, {"drawtype", 2}, {"drawtimes", 1}, {"sign", "89928e2f5c5bb1f823bc22b2f903d4a8"}};
    EXPECT_EQ(record, expected) << "the caller's record gains the sign";
    EXPECT_EQ(json::parse(sent), expected);
    EXPECT_EQ(sent.find(kKey), std::string::npos) << "the returned text never holds the key";

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(paramsOf(seen[0]), expected);

    // Posted again, the old sign is among the signed fields.
    event.reset();
    utils::post(server.url("/wheel"), record, [&](const engine::HttpResponse& e) { event = e; });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return event.has_value(); }));
    // The second signature is taken over four fields, the old sign being one of them, and then
    // replaces it. A caller that reuses a record therefore sends a different sign each time.
    EXPECT_EQ(record["sign"], utils::genSig({{"user_id", 5}, {"drawtype", 2}, {"drawtimes", 1},
                                             {"sign", "89928e2f5c5bb1f823bc22b2f903d4a8"}}));
    EXPECT_NE(record["sign"], "89928e2f5c5bb1f823bc22b2f903d4a8");
}

// A 404 or 500 still counts as completed and reaches the callback with its body, so callers have
// to look at status themselves. The log is captured over both calls, and the key must not turn up
// in it.
TEST_F(HttpUtilsTest, GetAndSignedPostPassEveryStatusOnAndNoCallLogsTheKey) {
    std::string log;
    engine::log::setCapture(&log);
    server.route("GET", "/rank", TestHttpReply{404, {}, "text/plain", "{\"error\":\"no rank\"}"});
    server.route("POST", "/buy", TestHttpReply{500, {}, "text/plain", "oops"});
    std::optional<engine::HttpResponse> got, posted;
    utils::get(server.url("/rank"), [&](const engine::HttpResponse& e) { got = e; });
    utils::post(server.url("/buy"), json{{"user_id", 1}}, [&](const engine::HttpResponse& e) { posted = e; });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return got && posted; }));
    EXPECT_TRUE(got->completed());
    EXPECT_EQ(got->status, 404);
    EXPECT_EQ(got->body, "{\"error\":\"no rank\"}");
    EXPECT_TRUE(posted->completed());
    EXPECT_EQ(posted->status, 500);
    EXPECT_EQ(log.find(kKey), std::string::npos);
}

TEST_F(HttpUtilsTest, EachRequestFormHasItsOwnTimeOut) {
    // A delay of 30 seconds lies well beyond the three limits of 3, 6 and 10 seconds, so each
    // request ends by its own time-out and not by a reply.
    server.route("GET", "/slow", TestHttpReply{200, {}, "text/plain", "late", 30.0});
    server.route("POST", "/slow", TestHttpReply{200, {}, "text/plain", "late", 30.0});
    // Starting at -1 makes the checks below fail if a callback never ran.
    double getAt = -1, postAt = -1, postDataAt = -1;
    const double start = director.scheduler().now();
    auto now = [this] { return director.scheduler().now(); };
    utils::get(server.url("/slow"), [&](const engine::HttpResponse& e) {
        EXPECT_EQ(std::string(tq::HTTP::eventName(e)), "timeout");
        getAt = now() - start;
    });
    utils::post(server.url("/slow"), json::object(), [&](const engine::HttpResponse& e) {
        EXPECT_EQ(std::string(tq::HTTP::eventName(e)), "timeout");
        postAt = now() - start;
    });
    bool postDataCalled = false;
    utils::postData([&](const std::string&) { postDataCalled = true; }, server.url("/slow"), json::object());
    // postData tells nothing, so its end is the moment the last request is gone.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return tq::HTTP::client().activeCount() == 0; }));
    // This works only because postData() has the longest limit: get() and post() are already gone
    // at 3 and 6 seconds, so the last active request is this one.
    postDataAt = now() - start;
    server.release();

    EXPECT_NEAR(getAt, 3.0, 0.05);
    EXPECT_NEAR(postAt, 6.0, 0.05);
    EXPECT_NEAR(postDataAt, 10.0, 0.05);
    EXPECT_FALSE(postDataCalled) << "postData drops failures";
}

TEST_F(HttpUtilsTest, PostDataSendsTheUnsignedRecordAndPassesOnlyStatus200Replies) {
    server.route("POST", "/log", TestHttpReply{200, {}, "text/plain", "logged"});
    server.route("POST", "/down", TestHttpReply{503, {}, "text/plain", "busy"});
    // The & and = inside the value would break the form into extra fields if they were sent
    // unescaped, and paramsOf() would then fail; the last character does the same for non-ASCII
    // text.
    const json record = {{"uid", 9}, {"msg", "a&b=c 张"}};
    std::optional<std::string> reply;
    int downCalls = 0;
    utils::postData([&](const std::string& body) { reply = body; }, server.url("/log"), record);
    utils::postData([&](const std::string&) { ++downCalls; }, server.url("/down"), record);
    utils::postData({}, server.url("/log"), record);  // no callback: nothing to call
    // Waits on the active count because two of the three calls never report back: one gets a 503,
    // the other has no callback.
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return tq::HTTP::client().activeCount() == 0; }));

    EXPECT_EQ(reply, "logged");
    EXPECT_EQ(downCalls, 0);
    const auto seen = server.requests();
    // Three, not two: the refused post did reach the server, and only its callback was withheld.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& request : seen) {
        EXPECT_EQ(paramsOf(request), record) << "no sign is added";
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    }
}

TEST_F(HttpUtilsTest, RepliesAreReadByTheOperatorsConventions) {
    using Kind = utils::HttpReplyKind;
    struct Case {
        std::string body;
        Kind kind;
        std::string text;
    };
    // The order of the rules matters. A bare -1 is valid JSON too, so it has to be recognised
    // before the general Data case, with a trailing line break allowed. A numeric status of -1
    // wins over an error field in the same reply, while the text "-1" is no status at all and
    // leaves plain Data. Empty, blank, cut-off or non-JSON bodies are Ignored without an
    // exception.
    const std::vector<Case> cases = {
        {"-1", Kind::Unchanged, ""},
        {"-1\r\n", Kind::Unchanged, ""},
        {R"({"status":-1,"desc":"钻石不足"})", Kind::Refused, "钻石不足"},
        {R"({"status":-1})", Kind::Refused, ""},
        {R"({"status":1,"goldafter":500,"diamondafter":3})", Kind::Accepted, ""},
        {R"({"error":"今日已达上限"})", Kind::Error, "今日已达上限"},
        {R"({"status":-1,"desc":"no","error":"other"})", Kind::Refused, "no"},
        {R"({"status":"-1","desc":"text status"})", Kind::Data, ""},
        {R"({"goodsid":3,"gold":100})", Kind::Data, ""},
        {R"([1,2])", Kind::Data, ""},
        {"", Kind::Ignored, ""},
        {"   ", Kind::Ignored, ""},
        {"<html>502 Bad Gateway</html>", Kind::Ignored, ""},
        {R"({"status":1,)", Kind::Ignored, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const utils::HttpReply reply = utils::readHttpReply(c.body);
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_EQ(reply.text, c.text);
    }
    // An accepted reply also carries the parsed body in data, so callers need not parse it a
    // second time.
    EXPECT_EQ(utils::readHttpReply(R"({"status":1,"goldafter":500})").data["goldafter"], 500);
}

}  // namespace
