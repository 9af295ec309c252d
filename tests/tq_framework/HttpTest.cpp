/*
 * Tests the tq::HTTP calls for get, post and download against a local test server. A case sets a
 * route, starts a request with callbacks that record into an Outcome or local variables, and pumps
 * the frame loop until one of them has run. The results are then compared with what the server
 * sent, what it received, or what landed on disk. Time-outs are measured on the scheduler's fake
 * clock, so a 20 s limit does not need 20 s of real waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Md5.h"
#include "engine/ScratchFolder.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/TcpPeer.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"

namespace {

using test_support::TcpPeer;
using test_support::TestHttpReply;
using test_support::TestHttpServer;
using Fields = std::vector<std::pair<std::string, std::string>>;

const std::string kGbkHello = "\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7";  // 你好，世界 in GBK
// The same five characters in the encoding of this source: 15 bytes here, 3 per character, against
// 10 bytes in GBK, 2 per character.
const std::string kUtf8Hello = "你好，世界";

// What one get/post ended in.
struct Outcome {
    // Optional so that an answer with an empty body differs from no answer at all.
    std::optional<std::string> body;  // sucFunc
    int failures = 0;                 // failFunc
    int successes = 0;
    double at = -1;                   // scheduler time of the callback
    // Either callback ends the wait. The separate counters then show which one ran, and whether it
    // ran more than once.
    bool done() const { return successes + failures > 0; }
};

class TqHttpTest : public testsupport::EngineTest {
protected:
    // Runs before the server member is destroyed. Requests still out hold callbacks that refer to
    // this fixture, so the client must not carry them into the next test.
    ~TqHttpTest() override { tq::HTTP::reset(); }

    // The callback keeps references to the fixture and to o, so the Outcome must live until the
    // request has ended.
    tq::HTTP::SuccessFunc onSuccess(Outcome& o) {
        return [this, &o](const std::string& body) {
            o.body = body;
            ++o.successes;
            o.at = director.scheduler().now();
        };
    }
    tq::HTTP::FailFunc onFail(Outcome& o) {
        return [this, &o] {
            ++o.failures;
            o.at = director.scheduler().now();
        };
    }
    // Until the request has its answer (fake time stands still while it is out).
    bool wait(const Outcome& o) { return test_support::waitOverHttp(clock, [&] { return o.done(); }); }
    // Until it has run into its time-out.
    bool waitForTimeOut(const Outcome& o) { return test_support::pumpUntil(clock, [&] { return o.done(); }); }

    TestHttpServer server;
};

TEST_F(TqHttpTest, GetHandsOverTheBodyAndConvertsGbkDeclaredInTheContentType) {
    struct Case {
        const char* contentType;
        std::string body;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"text/html; charset=GBK", kGbkHello, kUtf8Hello},
        {"text/html; charset=GB2312", kGbkHello, kUtf8Hello},  // compared in lower case
        {"text/plain; charset=gbk", kGbkHello, kUtf8Hello},
        {"text/plain; charset=UTF-8", kUtf8Hello, kUtf8Hello},
        {"application/json", "{\"a\":1}", "{\"a\":1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        // Setting the same route again replaces the reply, so each round gets its own content type
        // and body.
        server.route("GET", "/text", TestHttpReply{200, {}, c.contentType, c.body});
        Outcome o;
        tq::HTTP::get(server.url("/text?x=1"), onSuccess(o), onFail(o));
        EXPECT_FALSE(o.done()) << "callbacks run on the frame loop, never inside the call";
        ASSERT_TRUE(wait(o));
        EXPECT_EQ(o.failures, 0);
        EXPECT_EQ(o.body, c.expected);
    }
    const auto seen = server.requests();
    ASSERT_FALSE(seen.empty());
    // The server's list grows over all rounds; the first entry is enough, as each round sends the
    // same request.
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].query, (Fields{{"x", "1"}}));
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded") << "sent on GET too";
}

TEST_F(TqHttpTest, OnlyStatus200CountsAsSuccess) {
    for (int status : {201, 204, 302, 404, 500}) {
        SCOPED_TRACE(status);
        // A 204 reply has no content by definition in HTTP, so its body is left empty; the others
        // carry a page that must not reach the success callback.
        server.route("GET", "/s", TestHttpReply{status, {}, "text/plain", status == 204 ? "" : "page"});
        server.route("POST", "/s", TestHttpReply{status, {}, "text/plain", status == 204 ? "" : "page"});
        Outcome got, posted;
        tq::HTTP::get(server.url("/s"), onSuccess(got), onFail(got));
        tq::HTTP::post(server.url("/s"), tq::HTTP::Params{{"a", "1"}}, onSuccess(posted), onFail(posted));
        // Both requests are out at once, so the wait has to cover both before the counters are
        // read.
        ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return got.done() && posted.done(); }));
        EXPECT_EQ(got.successes + posted.successes, 0);
        EXPECT_EQ(got.failures, 1);
        EXPECT_EQ(posted.failures, 1);
    }
}

TEST_F(TqHttpTest, PostSendsTheParamsAsAnEncodedFormAndAnAbsentMapAsAnEmptyBody) {
    server.route("POST", "/form", TestHttpReply{200, {}, "text/plain", "ok"});
    Outcome withParams, without;
    // The first value holds a space, an ampersand and an equals sign, which would split or alter
    // the field if sent unencoded. The second checks text outside ASCII.
    tq::HTTP::post(server.url("/form"), tq::HTTP::Params{{"name", "a b&c=d"}, {"nick", "张三"}, {"n", "7"}},
                   onSuccess(withParams), onFail(withParams));
    ASSERT_TRUE(wait(withParams));
    tq::HTTP::post(server.url("/form"), std::nullopt, onSuccess(without), onFail(without));
    ASSERT_TRUE(wait(without));
    EXPECT_EQ(withParams.body, "ok");
    EXPECT_EQ(without.body, "ok");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    Fields fields = seen[0].formFields();
    // Sorted so that the test does not depend on the order in which the map was written into the
    // form.
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (Fields{{"n", "7"}, {"name", "a b&c=d"}, {"nick", "张三"}}));
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].body, "");
    EXPECT_EQ(seen[1].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(TqHttpTest, UnansweredRequestsFailAfterTheirTimeOutOnTheSchedulerClock) {
    // The 30.0 is above the longest time-out in the table, 20, so the late reply cannot win
    // against it.
    server.route("GET", "/slow", TestHttpReply{200, {}, "text/plain", "late", 30.0});
    server.route("POST", "/slow", TestHttpReply{200, {}, "text/plain", "late", 30.0});
    struct Case {
        const char* name;
        bool isPost;
        std::optional<double> timeout;
        double expected;
    };
    const std::vector<Case> cases = {
        {"get, default", false, std::nullopt, 20},
        {"post, default", true, std::nullopt, 20},
        {"get, 3 s", false, 3.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o;
        const double start = director.scheduler().now();
        if (c.isPost) {
            tq::HTTP::post(server.url("/slow"), std::nullopt, onSuccess(o), onFail(o), c.timeout);
        } else {
            tq::HTTP::get(server.url("/slow"), onSuccess(o), onFail(o), c.timeout);
        }
        ASSERT_TRUE(waitForTimeOut(o));
        EXPECT_EQ(o.failures, 1);
        EXPECT_EQ(o.successes, 0);
        // The lower bound leaves room for floating-point rounding and the upper one for the
        // callback waiting for a frame. With a 3 s limit a failure from 2.999999 to 3.1 passes.
        EXPECT_GE(o.at - start, c.expected - 1e-6);
        EXPECT_LE(o.at - start, c.expected + 0.1);
    }
    server.release();
}

TEST_F(TqHttpTest, TransportFailureCallsFailAndAbsentCallbacksAreSkipped) {
    // Nothing listens on this port, so the connection itself fails and no HTTP status ever
    // arrives.
    const std::string refused = "http://127.0.0.1:" + std::to_string(TcpPeer::closedPort()) + "/x";
    Outcome o;
    tq::HTTP::get(refused, onSuccess(o), onFail(o));
    ASSERT_TRUE(wait(o));
    EXPECT_EQ(o.failures, 1);

    // No callbacks at all: the requests run to their end without calling anything.
    server.route("GET", "/ok", TestHttpReply{200, {}, "text/plain", "fine"});
    tq::HTTP::get(refused, {}, {});
    tq::HTTP::get(server.url("/ok"), {}, {});
    // With no callback to wait for, the client's count of active requests is the sign that both
    // have ended.
    ASSERT_TRUE(test_support::waitOverHttp(clock, [] { return tq::HTTP::client().activeCount() == 0; }));
}

TEST_F(TqHttpTest, DownloadWritesOnlyAStatus200BodyAndReportsProgress) {
    scratch::ScratchFolder folder;
    const std::string file = folder / "data.bin";
    std::string payload(50000, '\0');
    // Multiplying by 7 and cutting to a byte runs through all 256 values before it repeats, zero
    // bytes and line ends included, so any text handling of the body would show. For example, i =
    // 37 gives 259, stored as 3.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    server.route("GET", "/file", TestHttpReply{200, {}, "application/octet-stream", payload});
    server.route("GET", "/missing", TestHttpReply{404, {}, "text/html", "<h1>Not Found</h1>"});

    std::optional<std::string> saved;
    std::uint64_t lastTotal = 0, lastReceived = 0;
    tq::HTTP::download(
        server.url("/file"), file, [&](const std::string& name) { saved = name; },
        [&](long, int, const std::string&) { ADD_FAILURE() << "download failed"; }, std::nullopt,
        [&](std::uint64_t total, std::uint64_t received) {
            // Each progress call overwrites the last, so after the download these hold the final
            // report: 50000 of 50000.
            lastTotal = total;
            lastReceived = received;
        });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return saved.has_value(); }));
    EXPECT_EQ(*saved, file);
    EXPECT_EQ(scratch::readBytes(file), payload);
    EXPECT_EQ(lastReceived, payload.size());
    EXPECT_EQ(lastTotal, payload.size());

    // An error page is not the file: it fails with the status and the old file stays.
    std::optional<long> failedWith;
    bool succeeded = false;
    tq::HTTP::download(
        server.url("/missing"), file, [&](const std::string&) { succeeded = true; },
        [&](long status, int, const std::string&) { failedWith = status; });
    // Waiting on either result makes a wrong success end the wait at once and fail on the next
    // line.
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return failedWith.has_value() || succeeded; }));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(failedWith, 404);
    // The target is the file saved above, so this shows that a failed download does not truncate
    // or replace it.
    EXPECT_EQ(scratch::readBytes(file), payload);

    // A refused connection reports the client's error code.
    std::optional<int> errorCode;
    // The success callback is left empty, which is allowed here too. Status 0 means that there was
    // no HTTP response.
    tq::HTTP::download("http://127.0.0.1:" + std::to_string(TcpPeer::closedPort()) + "/f", folder / "other.bin", {},
                       [&](long status, int code, const std::string& message) {
                           EXPECT_EQ(status, 0);
                           EXPECT_FALSE(message.empty());
                           errorCode = code;
                       });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return errorCode.has_value(); }));
    EXPECT_NE(*errorCode, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "other.bin"));
}

TEST_F(TqHttpTest, DownloadWithDigestHandsOnTheDigestOfTheBytesWritten) {
    scratch::ScratchFolder folder;
    std::string payload(300000, '\0');
    // The i / 1000 term shifts the pattern by one every 1000 bytes, so it does not simply repeat
    // every 256. A lost or swapped block then changes the digest. For example, i = 1000 gives
    // 13000 + 1 = 13001, stored as the byte 201.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 13 + i / 1000);
    server.route("GET", "/file", TestHttpReply{200, {}, "application/octet-stream", payload});
    TestHttpReply cut{200, {}, "application/octet-stream", payload};
    cut.breakAfterHeaders = true;
    server.route("GET", "/cut", cut);

    std::optional<std::string> digest;
    tq::HTTP::downloadWithDigest(
        server.url("/file"), folder / "file.bin", [&](const std::string&, const std::string& md5) { digest = md5; },
        [&](long, int, const std::string&) { ADD_FAILURE() << "download failed"; });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return digest.has_value(); }));
    // Compared with the payload in memory and then with the file read back, so the reported
    // digest, the sent bytes and the written bytes must all agree.
    EXPECT_EQ(*digest, engine::md5Hex(payload));
    EXPECT_EQ(engine::md5HexOfFile(folder / "file.bin"), *digest);

    // A body cut short of its announced length is a failure, and nothing is written.
    bool failed = false;
    tq::HTTP::downloadWithDigest(
        server.url("/cut"), folder / "cut.bin", [&](const std::string&, const std::string&) { ADD_FAILURE(); },
        [&](long, int, const std::string&) { failed = true; });
    ASSERT_TRUE(test_support::waitOverHttp(clock, [&] { return failed; }));
    EXPECT_FALSE(std::filesystem::exists(folder / "cut.bin"));
}

TEST_F(TqHttpTest, RequestsInFlightWhenTheDirectorIsResetAreDroppedAndANewClientServes) {
    server.route("GET", "/slow", TestHttpReply{200, {}, "text/plain", "late", 1.0});
    server.route("GET", "/ok", TestHttpReply{200, {}, "text/plain", "fine"});
    bool oldCalled = false;
    // Both callbacks set the same flag, since neither success nor failure may be reported for a
    // dropped request.
    tq::HTTP::get(server.url("/slow"), [&](const std::string&) { oldCalled = true; }, [&] { oldCalled = true; });
    director.reset();
    // The reset director gets the fake clock back, because the waits below pump with it.
    director.setClock(clock);

    Outcome o;
    tq::HTTP::get(server.url("/ok"), onSuccess(o), onFail(o));
    ASSERT_TRUE(wait(o));
    EXPECT_EQ(o.body, "fine");
    // Released only after the new client has answered. The 0.3 s of pumping then gives a late
    // reply time to show up in the flag.
    server.release();
    test_support::pumpFor(clock, 0.3);
    EXPECT_FALSE(oldCalled);
}

}  // namespace
