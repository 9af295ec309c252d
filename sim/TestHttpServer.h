#pragma once
// An HTTP server for tests on 127.0.0.1 (a port the kernel picks), serving routes the
// test sets and recording every request it receives. The development server runs it on the
// fixed ports of the development endpoints. It runs on threads of its own
// (cpp-httplib); the client under test stays on the test's thread and frame loop.
//
// A route's reply may be held back (real time, released early by release() or when the
// server stops), may break the connection after its headers, and may carry any status,
// headers and raw body bytes (GBK text included).

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib { class Server; }

namespace test_support {

struct RecordedPart {
    std::string name;
    std::string filename;     // empty for a plain field
    std::string contentType;  // as the part declared it
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;                                        // without the query
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                 // raw body (empty for multipart: see parts)
    std::vector<RecordedPart> parts;  // multipart/form-data parts in the order sent

    std::string header(const std::string& name) const;  // case-insensitive, "" when absent
    // Fields of an application/x-www-form-urlencoded body, decoded, in order.
    std::vector<std::pair<std::string, std::string>> formFields() const;
};

struct TestHttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType = "text/plain";
    std::string body;
    double delaySeconds = 0;  // real time before replying
    bool breakAfterHeaders = false;  // send the headers, then close without the body
};

class TestHttpServer {
public:
    using Handler = std::function<TestHttpReply(const RecordedRequest&)>;

    TestHttpServer();  // listening on 127.0.0.1, a port the kernel picks, when constructed
    // A fixed port (0: the kernel picks); throws when the address cannot be bound.
    TestHttpServer(const std::string& address, int port);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;  // http://<address>:<port><path>

    // method "GET" or "POST"; a request matching no route gets 404.
    void route(const std::string& method, const std::string& path, TestHttpReply reply);
    void route(const std::string& method, const std::string& path, Handler handler);
    // The handler of a route (empty when none), so a script can serve beside another.
    Handler handler(const std::string& method, const std::string& path) const;

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;

    // How many requests one connection may carry before the server closes it (the library's
    // default is 5). Set before the first request arrives.
    void setKeepAliveRequests(std::size_t count);

    // Lets every held-back reply go now.
    void release();
    // Forgets the recorded requests (a long-running server keeps nothing it has reported).
    void clearRequests();

private:
    void serve(RecordedRequest request, void* response);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string address_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releasing_ = false;
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace test_support
