/*
 * Exercises the HTTP client over real local sockets while time comes from a fake clock. A test
 * sets up a route on the server, sends a request and pumps the clock; each step advances the
 * scheduler, and completions arrive from that loop rather than from send(). The tests then compare
 * the response with what the server recorded. Where a whole reply is too tidy, raw TCP peers
 * stream without a length, drop a connection or answer TLS with plain text. Cancelling, expired
 * owners and destroying the client inside a completion are covered as well.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Clock.h"
#include "engine/HttpClient.h"
#include "engine/Scheduler.h"
#include "support/DroppingHttpPeer.h"
#include "support/NetPump.h"
#include "support/TcpPeer.h"
#include "sim/TestHttpServer.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using test_support::TcpPeer;
using test_support::TestHttpReply;
using test_support::TestHttpServer;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Tests usually register a route, build a request with get() or post() and hand it to run(). Those
// that need to look in between call send() and pump by themselves.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() {
        // Ties the scheduler to the fake clock. Without this step pumping the clock would leave
        // the scheduler standing, and no time-out would come due.
        stepper_ = clock.attach([this] { scheduler.advanceTo(clock.now()); });
    }
    // The attached step uses this object and its scheduler, so it is taken off before the members
    // are destroyed.
    ~HttpClientTest() override { clock.detach(stepper_); }

    // Sends and pumps frames until the completion arrives (or the real-time limit).
    std::optional<HttpResponse> run(HttpRequest request) {
        // Stays empty if no completion came in time, which is why callers assert on the result
        // before reading it.
        std::optional<HttpResponse> result;
        client.send(std::move(request), [&](const HttpResponse& r) { result = r; });
        test_support::pumpUntil(clock, [&] { return result.has_value(); });
        return result;
    }

    // Sets only the address; the method stays at its default, which the tests rely on to be GET.
    HttpRequest get(const std::string& path) {
        HttpRequest r;
        r.url = server.url(path);
        return r;
    }

    HttpRequest post(const std::string& path) {
        HttpRequest r = get(path);
        r.method = HttpRequest::Method::Post;
        return r;
    }

    // The order of these members matters: the client is built from the scheduler, and being
    // declared last it is destroyed first, while scheduler and server still exist.
    engine::FakeClock clock;
    engine::Scheduler scheduler;
    TestHttpServer server;
    HttpClient client{scheduler};

private:
    int stepper_ = 0;
};

TEST_F(HttpClientTest, GetRoundTripCarriesHeadersQueryStatusAndBodyAndAnswersOnlyFromTheFrameLoop) {
    server.route("GET", "/hello", TestHttpReply{200, {{"X-Served-By", "test"}}, "text/plain", "hi there"});

    HttpRequest request = get("/hello?a=1&b=two%20words");
    // A Content-Type on a GET is unusual, as there is no body, but it has to reach the server as
    // given.
    request.headers = {{"X-Token", "abc"}, {"Content-Type", "application/x-www-form-urlencoded"}};
    std::optional<HttpResponse> result;
    client.send(request, [&](const HttpResponse& r) { result = r; });
    EXPECT_FALSE(result) << "a completion must never run inside send()";
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return result.has_value(); }));

    EXPECT_EQ(result->outcome, HttpResponse::Outcome::Completed);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "hi there");
    // Header names are found whatever their case: the server sent X-Served-By.
    EXPECT_EQ(result->header("x-served-by"), "test");
    EXPECT_EQ(result->header("CONTENT-TYPE"), "text/plain");
    // rfind() with position 0 can only match at the very start, so this is a prefix test: the raw
    // header text begins with the status line.
    EXPECT_EQ(result->headerText.rfind("HTTP/1.1 200", 0), 0u) << result->headerText;
    EXPECT_NE(result->headerText.find("\r\nX-Served-By: test\r\n"), std::string::npos);
    EXPECT_EQ(client.activeCount(), 0u);

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    // The server records the query decoded, so the %20 of the address shows up as a space.
    EXPECT_EQ(seen[0].query, (Fields{{"a", "1"}, {"b", "two words"}}));
    EXPECT_EQ(seen[0].header("X-Token"), "abc");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, PostBodiesReachTheServerByteForByte) {
    server.route("POST", "/echo", TestHttpReply{200, {}, "text/plain", "ok"});
    // A body without a value selects the encoded form fields; a body with a value is sent raw.
    // wireBody is what the server must have received.
    struct Case {
        const char* name;
        Fields fields;
        std::optional<std::string> body;
        Fields headers;
        std::string wireBody;
        std::string contentType;
    };
    // In the first form a space turns into + and the & inside a value into %26, since a bare &
    // would start a new field. The raw body's length of 14 covers 11 bytes of JSON, CR LF and a
    // zero byte, which must not end the body early.
    const std::vector<Case> cases = {
        {"form fields are encoded and keep their order",
         {{"params", "{\"a\":1,\"b\":\"x y\"}"}, {"sign", "ab&c=d"}, {"name", "张三"}},
         std::nullopt, {},
         "params=%7B%22a%22%3A1%2C%22b%22%3A%22x+y%22%7D&sign=ab%26c%3Dd&name=%E5%BC%A0%E4%B8%89",
         "application/x-www-form-urlencoded"},
        {"no fields: an empty form", {}, std::nullopt, {}, "", "application/x-www-form-urlencoded"},
        {"raw body with its own content type", {}, std::string("{\"k\":[1,2]}\r\n\0x", 14),
         {{"Content-Type", "application/json"}}, std::string("{\"k\":[1,2]}\r\n\0x", 14), "application/json"},
    };
    for (const auto& c : cases) {
        HttpRequest request = post("/echo");
        request.formFields = c.fields;
        request.body = c.body;
        request.headers = c.headers;
        auto result = run(request);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, 200) << c.name;
        auto seen = server.requests().back();
        EXPECT_EQ(seen.method, "POST") << c.name;
        EXPECT_EQ(seen.body, c.wireBody) << c.name;
        EXPECT_EQ(seen.header("Content-Type"), c.contentType) << c.name;
        // Decoding the wire body must give back the same fields in the same order. With no fields
        // there is nothing to compare.
        if (!c.fields.empty()) {
            EXPECT_EQ(seen.formFields(), c.fields) << c.name;
        }
    }
}

TEST_F(HttpClientTest, EveryStatusIsReportedAsItCameWithItsBody) {
    // An HTTP error status is still a completed transfer with error code 0; Failed is kept for
    // transport trouble. A 204 carries no body by definition, so none is served for it.
    for (int status : {204, 404, 500}) {
        server.route("GET", "/status", TestHttpReply{status, {}, "text/plain", status == 204 ? "" : "page"});
        auto result = run(get("/status"));
        ASSERT_TRUE(result) << status;
        EXPECT_EQ(result->outcome, HttpResponse::Outcome::Completed) << status;
        EXPECT_EQ(result->status, status);
        EXPECT_EQ(result->body, status == 204 ? "" : "page");
        EXPECT_EQ(result->errorCode, 0);
    }
}

// A body past the request's limit ends the transfer as a failure with no body, whether the
// reply announces its length or just keeps sending until it closes.
TEST_F(HttpClientTest, ARepliesBodyPastTheLimitIsAFailureWithNothingOfIt) {
    // The first two rows fix the edge: a body of exactly 1000 bytes passes a limit of 1000, and
    // 1001 does not.
    struct Case {
        const char* what;
        std::uint64_t limit;
        std::size_t length;
        bool completed;
    };
    const Case cases[] = {
        {"at the limit", 1000, 1000, true},
        {"one byte over", 1000, 1001, false},
        {"over the default text limit", HttpRequest::kTextBodyLimit, HttpRequest::kTextBodyLimit + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.route("GET", "/big", TestHttpReply{200, {}, "application/json", std::string(c.length, '[')});
        HttpRequest request = get("/big");
        // The default limit is left unset on purpose, so that row tests what a request gets
        // without asking.
        if (c.limit != HttpRequest::kTextBodyLimit) request.maxBodyBytes = c.limit;
        auto result = run(std::move(request));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->completed(), c.completed);
        if (c.completed) {
            EXPECT_EQ(result->body.size(), c.length);
        } else {
            EXPECT_EQ(result->outcome, HttpResponse::Outcome::Failed);
            EXPECT_EQ(result->errorCode, 63);  // CURLE_FILESIZE_EXCEEDED
            EXPECT_TRUE(result->body.empty());
        }
    }

    // No length announced: the limit holds as the bytes arrive.
    TcpPeer peer;
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/stream";
    request.maxBodyBytes = 64 * 1024;
    std::optional<HttpResponse> result;
    client.send(std::move(request), [&](const HttpResponse& r) { result = r; });
    // The reply may only be written once the connection is accepted and the request has started to
    // arrive.
    test_support::pumpUntil(clock, [&] { return peer.accept() && !peer.read().empty(); });
    // With no Content-Length and with Connection: close, the body would end only when the
    // connection does, so the client cannot know the size beforehand.
    peer.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
    const std::string chunk(16 * 1024, 'x');
    // Four chunks of 16 KiB reach the limit of 64 KiB exactly and the fifth passes it. Up to 64
    // chunks, 1 MiB, are offered; the loop ends as soon as the failure is reported.
    for (int i = 0; i < 64 && !result; ++i) {
        peer.write(chunk);
        // Once the client has given up it no longer reads, and the flush might never finish, so a
        // result ends the wait too.
        test_support::pumpUntil(clock, [&] { return peer.flush() || result.has_value(); });
        // Lets the client take in what has arrived even if the flush finished at once.
        client.poll();
    }
    test_support::pumpUntil(clock, [&] { return result.has_value(); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, HttpResponse::Outcome::Failed);
    EXPECT_EQ(result->errorCode, 63);
    EXPECT_TRUE(result->body.empty());
}

TEST_F(HttpClientTest, GbkBodyIsPassedThroughUntouchedWithItsContentType) {
    const std::string gbk = "\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7";  // 你好，世界 in GBK
    server.route("GET", "/gbk", TestHttpReply{200, {}, "text/html; charset=GBK", gbk});
    auto result = run(get("/gbk"));
    ASSERT_TRUE(result);
    // The ten bytes come back as they were sent. Converting them is left to the caller, who finds
    // the charset in the content type.
    EXPECT_EQ(result->body, gbk);
    EXPECT_EQ(result->header("content-type"), "text/html; charset=GBK");
    EXPECT_NE(result->headerText.find("charset=GBK"), std::string::npos);
}

TEST_F(HttpClientTest, TimeOutFiresOnTheSchedulerClockNotOnRealTime) {
    server.route("GET", "/slow", TestHttpReply{200, {}, "text/plain", "late", 30.0});
    HttpRequest request = get("/slow");
    // The server would answer after 30 seconds, far past this limit, so only the time-out can end
    // the transfer.
    request.timeoutSeconds = 3;
    const auto realStart = std::chrono::steady_clock::now();
    const double fakeStart = clock.now();
    std::optional<HttpResponse> result;
    double firedAt = -1;
    client.send(request, [&](const HttpResponse& r) {
        result = r;
        // Measured in scheduler time from the moment before sending, so the 3 seconds can be
        // checked however fast the test really runs.
        firedAt = scheduler.now() - fakeStart;
    });
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return result.has_value(); }));
    const double realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();

    EXPECT_EQ(result->outcome, HttpResponse::Outcome::TimedOut);
    // No reply was received, so there is no status to report.
    EXPECT_EQ(result->status, 0);
    EXPECT_FALSE(result->errorMessage.empty());
    EXPECT_GE(firedAt, 3.0 - 1e-6);
    // The time-out can fire only on a clock step, so it may be late by up to one frame of 1/30
    // second; 1e-6 absorbs rounding.
    EXPECT_LE(firedAt, 3.0 + 1.0 / 30.0 + 1e-6);
    EXPECT_LT(realSeconds, 2.5) << "the time-out must follow the fake clock";
    EXPECT_EQ(client.activeCount(), 0u);
}

TEST_F(HttpClientTest, TransportFailuresAreReportedWithAnErrorText) {
    // The last argument makes the server close the connection after the headers, so the announced
    // body does not arrive.
    server.route("GET", "/broken", TestHttpReply{200, {}, "text/plain", "never sent", 0, true});
    struct Case {
        const char* name;
        HttpRequest request;
    };
    HttpRequest refused;
    // Nothing listens on this port, so the connection is refused at once instead of running into a
    // time-out.
    refused.url = "http://127.0.0.1:" + std::to_string(TcpPeer::closedPort()) + "/x";
    HttpRequest missingFile = post("/upload");
    missingFile.file = HttpRequest::FilePart{"pic", "/nonexistent/dir/avatar.jpg", "image/jpeg"};
    // An address handed over by a server must never read a local file.
    const std::filesystem::path local = std::filesystem::temp_directory_path() / "http-client-local.txt";
    std::ofstream(local) << "local secret";
    HttpRequest localFile;
    // The file does exist and can be read, so a failure here comes from the scheme and not from a
    // missing file.
    localFile.url = "file://" + local.string();
    const std::vector<Case> cases = {
        {"connect refused", refused},
        {"connection closed after the headers", get("/broken")},
        {"upload file that cannot be read", missingFile},
        {"file address", localFile},
    };
    for (const auto& c : cases) {
        auto result = run(c.request);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->outcome, HttpResponse::Outcome::Failed) << c.name;
        EXPECT_NE(result->errorCode, 0) << c.name;
        EXPECT_FALSE(result->errorMessage.empty()) << c.name;
        // A failed outcome alone would not show that the file's text was kept out of the response.
        EXPECT_EQ(result->body.find("local secret"), std::string::npos) << c.name;
    }
    std::filesystem::remove(local);
}

TEST_F(HttpClientTest, MultipartUploadSendsTheFileThenTheFieldsInOrder) {
    server.route("POST", "/upload", TestHttpReply{200, {}, "application/json", "{\"status\":1}"});
    const auto path = std::filesystem::temp_directory_path() /
                      ("net_upload_" + std::to_string(::getpid()) + ".jpg");
    // The 24 leading bytes hold a zero, line ends and a line starting with two dashes, which would
    // trip code that treats the file as text or takes those dashes for a part boundary.
    const std::string bytes = std::string("\xff\xd8\xff\x00\r\n--not-a-boundary\r\n", 24) + std::string(5000, 'q');
    std::ofstream(path, std::ios::binary) << bytes;

    HttpRequest request = post("/upload");
    request.file = HttpRequest::FilePart{"pic", path.string(), "image/jpeg"};
    request.formFields = {{"uid", "7"}, {"token", "0"}, {"nick", "小王"}};
    auto result = run(request);
    // The transfer is over, so the file can go. Removing it before the assertions keeps a failed
    // one from leaving it behind.
    std::filesystem::remove(path);

    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "{\"status\":1}");
    auto seen = server.requests().back();
    // The boundary itself is chosen per request, so only the text before it is compared.
    EXPECT_EQ(seen.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    // One part for the file and one for each of the three fields, the file first.
    ASSERT_EQ(seen.parts.size(), 4u);
    EXPECT_EQ(seen.parts[0].name, "pic");
    EXPECT_EQ(seen.parts[0].filename, path.filename().string());
    EXPECT_EQ(seen.parts[0].contentType, "image/jpeg");
    EXPECT_EQ(seen.parts[0].content, bytes);
    EXPECT_EQ(seen.parts[1].name, "uid");
    EXPECT_EQ(seen.parts[1].content, "7");
    EXPECT_EQ(seen.parts[2].name, "token");
    EXPECT_EQ(seen.parts[2].content, "0");
    EXPECT_EQ(seen.parts[3].name, "nick");
    EXPECT_EQ(seen.parts[3].content, "小王");
    // A field sent with a file name would be taken for an uploaded file by many servers.
    EXPECT_TRUE(seen.parts[1].filename.empty());
}

// Finished transfers hand their handles on to the next ones: nothing of an earlier request (its
// method, body, headers, form or file) may reach a later one.
TEST_F(HttpClientTest, ALaterRequestCarriesNothingOfTheRequestsBeforeIt) {
    server.route("POST", "/upload", TestHttpReply{200, {}, "application/json", "{}"});
    server.route("POST", "/echo", TestHttpReply{200, {}, "text/plain", "ok"});
    server.route("GET", "/plain", TestHttpReply{200, {}, "text/plain", "plain"});
    server.route("GET", "/slow", TestHttpReply{200, {}, "text/plain", "late", 30.0});
    const auto path = std::filesystem::temp_directory_path() / ("net_reuse_" + std::to_string(::getpid()) + ".bin");
    std::ofstream(path, std::ios::binary) << "file bytes";

    // From the second round on, the upload too follows earlier requests, so leftovers are looked
    // for in a longer chain of reuse.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HttpRequest upload = post("/upload");
        upload.file = HttpRequest::FilePart{"pic", path.string(), "image/jpeg"};
        upload.formFields = {{"uid", "7"}};
        ASSERT_TRUE(run(upload));

        HttpRequest raw = post("/echo");
        raw.body = std::string("{\"k\":1}");
        raw.headers = {{"Content-Type", "application/json"}, {"X-Token", "abc"}};
        ASSERT_TRUE(run(raw));

        // One cut off half way, so its handle goes back while its connection was busy.
        const auto cut = client.send(get("/slow"), [](const HttpResponse&) { ADD_FAILURE() << "cancelled"; });
        // Long enough for the request to be on its way, far too short for the reply due after 30
        // seconds.
        test_support::pumpFor(clock, 0.05);
        client.cancel(cut);

        // This request sets nothing but its address, so a body, part or header seen by the server
        // must stem from an earlier one.
        auto plain = run(get("/plain"));
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->status, 200);
        EXPECT_EQ(plain->body, "plain");
        const auto seen = server.requests().back();
        EXPECT_EQ(seen.method, "GET");
        EXPECT_EQ(seen.path, "/plain");
        EXPECT_TRUE(seen.body.empty());
        EXPECT_TRUE(seen.parts.empty());
        // header() gives an empty string for a name that was not sent.
        EXPECT_EQ(seen.header("X-Token"), "");
        EXPECT_EQ(seen.header("Content-Type"), "");
    }
    std::filesystem::remove(path);
}

TEST_F(HttpClientTest, ProgressReportsTotalAndReceivedBytesBeforeTheCompletion) {
    // 1 << 20 is 1,048,576 bytes, large enough that the body may well arrive in several pieces.
    const std::string big(1 << 20, 'z');
    server.route("GET", "/big", TestHttpReply{200, {}, "application/octet-stream", big});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    std::optional<HttpResponse> result;
    std::size_t progressCallsAtCompletion = 0;
    client.send(get("/big"),
                [&](const HttpResponse& r) {
                    result = r;
                    // Remembers how many reports had come by now; the comparison after pumping
                    // shows that none followed the completion.
                    progressCallsAtCompletion = progress.size();
                },
                [&](std::uint64_t total, std::uint64_t received) { progress.emplace_back(total, received); });
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return result.has_value(); }));

    EXPECT_EQ(result->body.size(), big.size());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progressCallsAtCompletion, progress.size());
    // The last report has to state the full size twice, as total and as received.
    EXPECT_EQ(progress.back(), std::make_pair(std::uint64_t(big.size()), std::uint64_t(big.size())));
    // Equal neighbours are accepted, so a repeated report is no error, but the count must not go
    // back.
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].second, progress[i - 1].second);
}

// Serving between frames: the wait ends when the answer arrives, not when the time offered is up.
TEST_F(HttpClientTest, ServingBetweenFramesTakesTheAnswerAsItArrivesAndReturnsAtOnceWhenIdle) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    EXPECT_FALSE(client.serveFor(5.0)) << "nothing in flight";
    // Five seconds were offered, so returning within half a second shows that an idle client does
    // not wait.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));

    TestHttpReply late{200, {}, "text/plain", "late"};
    late.delaySeconds = 0.05;
    server.route("GET", "/late", late);
    std::optional<HttpResponse> result;
    client.send(get("/late"), [&](const HttpResponse& r) { result = r; });
    start = Clock::now();
    int calls = 0;
    // One call may return before the whole answer is there, so the loop goes on until the
    // completion ran. The cap of 50 calls keeps a broken client from looping forever.
    while (!result && calls < 50) {
        EXPECT_TRUE(client.serveFor(5.0));
        ++calls;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->body, "late");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << calls << " waits";
    // The fake clock was not stepped, so the completion must have come from serveFor() itself.
    EXPECT_EQ(clock.now(), 0.0) << "no frame was needed";
    EXPECT_FALSE(client.serveFor(5.0));
}

// A run of downloads starts the next one from the completion of the last: that request leaves
// within the same poll, not a frame later.
TEST_F(HttpClientTest, ARequestSentFromACompletionLeavesBeforeTheNextPoll) {
    server.route("GET", "/first", TestHttpReply{200, {}, "text/plain", "1"});
    server.route("GET", "/second", TestHttpReply{200, {}, "text/plain", "2"});
    bool firstDone = false;
    std::optional<HttpResponse> second;
    client.send(get("/first"), [&](const HttpResponse&) {
        firstDone = true;
        client.send(get("/second"), [&](const HttpResponse& r) { second = r; });
    });
    // Pumping stops once the first completion has run, which is also when the second request was
    // handed over.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return firstDone; }));

    // No poll from here on until the server has the second request.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Only the server is watched here, in real time. The client gets no turn, so a request merely
    // queued by the completion would not arrive and the deadline would pass.
    while (server.requests().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.requests().size(), 2u) << "the second request waited for the next poll";
    EXPECT_EQ(server.requests()[1].path, "/second");
    // Polling starts again because the client needs it to take in the second answer.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return second.has_value(); }));
    EXPECT_EQ(second->body, "2");
}

TEST_F(HttpClientTest, CancelledOrOrphanedTransfersNeverCallBack) {
    server.route("GET", "/slow", TestHttpReply{200, {}, "text/plain", "late", 30.0});
    server.route("GET", "/fast", TestHttpReply{200, {}, "text/plain", "soon"});
    // Counts completions and progress reports that must not happen; the expected total at the end
    // is 0.
    int calls = 0;
    auto count = [&](const HttpResponse&) { ++calls; };

    // Cancelled while the server still holds the reply.
    auto slow = client.send(get("/slow"), count, [&](std::uint64_t, std::uint64_t) { ++calls; });
    // Waiting until the server has the request makes sure the cancel hits a transfer in flight,
    // not one still to be sent.
    test_support::pumpUntil(clock, [&] { return server.requestCount() == 1; });
    client.cancel(slow);
    EXPECT_FALSE(client.isActive(slow));

    // The owner goes away before the answer.
    auto owner = std::make_shared<int>(1);
    HttpRequest owned = get("/fast");
    // A weak pointer lets the client notice that the owner is gone without keeping it alive. The
    // reset below drops the last reference, so the answer has nobody to go to.
    owned.owner = std::weak_ptr<const void>(owner);
    client.send(owned, count);
    owner.reset();

    // One completion cancels another transfer whose answer comes right after.
    engine::HttpTransferId second = 0;
    bool firstDone = false;
    // The lambda captures the id by reference and reads it when it runs. The id is assigned only
    // after this send(), which works because completions do not run inside send().
    client.send(get("/fast"), [&](const HttpResponse&) {
        firstDone = true;
        client.cancel(second);
    });
    second = client.send(get("/slow"), count);

    test_support::pumpUntil(clock, [&] { return firstDone; });
    // The held replies are let go, and another second is pumped so that a wrongly kept callback
    // would have its chance to run.
    server.release();
    test_support::pumpFor(clock, 1.0);
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client.activeCount(), 0u);
}

TEST_F(HttpClientTest, DestroyingTheClientInsideACompletionStopsAllFurtherCallbacks) {
    server.route("GET", "/fast", TestHttpReply{200, {}, "text/plain", "soon"});
    // A client of the test's own, since the fixture's member could not be destroyed halfway.
    auto own = std::make_unique<HttpClient>(scheduler);
    int calls = 0;
    // Three like requests may finish in the same poll. Whichever completes first destroys the
    // client, and the other two must stay silent.
    for (int i = 0; i < 3; ++i)
        own->send(get("/fast"), [&](const HttpResponse&) {
            // Counted before the reset, because destroying the client may also destroy this
            // callback and what it captured.
            ++calls;
            own.reset();
        });
    test_support::pumpUntil(clock, [&] { return own == nullptr; });
    test_support::pumpFor(clock, 0.5);
    EXPECT_EQ(calls, 1);
}

}  // namespace

TEST_F(HttpClientTest, APostThatLosesItsConnectionIsNeverSentAgainAndItsResultIsNotKnown) {
    // Order 1 is answered on a kept-alive connection; order 2 is read and its connection dropped.
    test_support::DroppingHttpPeer peer([](int post, const std::string&) -> std::optional<std::string> {
        // Posts are counted from 1. An empty optional drops the connection instead of answering.
        if (post == 2) return std::nullopt;
        return "ok";
    });
    std::vector<HttpResponse> results;
    for (int order = 1; order <= 2; ++order) {
        HttpRequest request;
        request.method = HttpRequest::Method::Post;
        request.url = peer.url("/pay");
        request.formFields = {{"order", std::to_string(order)}};
        client.send(request, [&](const HttpResponse& r) { results.push_back(r); });
        // The peer moves only when polled, so it gets a turn during pumping through the second
        // function. Order 2 is sent after order 1 is answered, which leaves a kept-alive
        // connection to reuse.
        ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return results.size() == static_cast<std::size_t>(order); },
                                            [&] { peer.poll(); }));
    }
    // Gives a repeated POST time to show up before the posts are counted.
    test_support::pumpFor(clock, 0.3, [&] { peer.poll(); });
    EXPECT_EQ(peer.postsRead(), 2) << "one POST per order";
    EXPECT_TRUE(results[0].completed());
    EXPECT_FALSE(results[0].notKnown());
    EXPECT_EQ(results[1].outcome, HttpResponse::Outcome::Failed);
    EXPECT_TRUE(results[1].notKnown()) << "the server read it: it may have been carried out";

    // Failures where nothing left are plain failures; a GET is never "not known".
    HttpRequest refused;
    refused.method = HttpRequest::Method::Post;
    refused.url = "http://127.0.0.1:" + std::to_string(TcpPeer::closedPort()) + "/pay";
    auto result = run(refused);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, HttpResponse::Outcome::Failed);
    // The connection was refused, so the request cannot have been carried out and may be sent
    // again.
    EXPECT_FALSE(result->notKnown());
    server.route("GET", "/broken", TestHttpReply{200, {}, "text/plain", "never sent", 0, true});
    result = run(get("/broken"));
    ASSERT_TRUE(result);
    // The connection broke here as well, but repeating a GET changes nothing on the server, so its
    // loss leaves no doubt to report.
    EXPECT_FALSE(result->notKnown());
    // A POST that timed out may have arrived.
    server.route("POST", "/slow", TestHttpReply{200, {}, "text/plain", "late", 30.0});
    HttpRequest slow = post("/slow");
    // One second on the fake clock, against a reply held back for 30.
    slow.timeoutSeconds = 1;
    result = run(slow);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, HttpResponse::Outcome::TimedOut);
    EXPECT_TRUE(result->notKnown());
}

TEST_F(HttpClientTest, AnHttpsAddressIsSpokenAndItsPeerIsVerified) {
    // A peer that speaks no TLS: the address is accepted (no "unsupported protocol") and the
    // handshake fails, since nothing unverified is ever talked to.
    TcpPeer peer;
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(peer.port()) + "/x";
    std::optional<HttpResponse> result;
    client.send(request, [&](const HttpResponse& r) { result = r; });
    // The peer answers the opening bytes of the handshake with a plain HTTP reply. A client that
    // fell back to unencrypted HTTP would accept it and report "ok".
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return result.has_value(); }, [&] {
        if (peer.accept()) {
            peer.read();
            peer.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            peer.flush();
        }
    }));
    EXPECT_EQ(result->outcome, HttpResponse::Outcome::Failed);
    // Error 1 would mean that the client was built without HTTPS; another error shows that the
    // scheme was known and the connection itself failed.
    EXPECT_NE(result->errorCode, 1 /* CURLE_UNSUPPORTED_PROTOCOL */) << result->errorMessage;
    EXPECT_NE(result->body, "ok");
}
