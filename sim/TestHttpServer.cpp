/*
 * Puts catch-all GET and POST handlers on a cpp-httplib server and does the routing itself. Each
 * request is converted to a RecordedRequest, stored, and matched by exact method and path; the
 * handler's reply is then copied into the library's response. Server threads and the test's thread
 * share the routes, the records and the release flag under mutex_, while handlers run without it.
 * Shutdown releases delayed replies first, so that joining the server thread need not sit out
 * their delays.
 */
#include "sim/TestHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace test_support {

namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, so a char above 127 must
               // first become unsigned.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Turns "a=1&b&c=x+y" into (a, 1), (b, empty), (c, "x y"); a name without an equals sign gets an
// empty value.
std::vector<std::pair<std::string, std::string>> splitForm(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    // The bound includes text.size(), so a trailing separator yields a last empty pair: for "a=1&"
    // start becomes 4, equal to the size.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        std::size_t eq = item.find('=');
        std::string name = eq == std::string::npos ? item : item.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        // Decoding follows the splitting, so an escaped %26 or %3D stays inside its value instead
        // of acting as a separator.
        out.emplace_back(httplib::detail::decode_url(name, true), httplib::detail::decode_url(value, true));
        start = end + 1;
    }
    return out;
}

RecordedRequest record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    // Parsed from the raw target to keep the order and repeats of the fields as sent.
    if (auto q = req.target.find('?'); q != std::string::npos) r.query = splitForm(req.target.substr(q + 1));
    for (const auto& [name, value] : req.headers) r.headers.emplace_back(name, value);
    r.body = req.body;
    return r;
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
    // When a header is repeated, the first one recorded wins.
    for (const auto& [key, value] : headers)
        if (equalsIgnoreCase(key, name)) return value;
    return {};
}

std::vector<std::pair<std::string, std::string>> RecordedRequest::formFields() const {
    return splitForm(body);
}

TestHttpServer::TestHttpServer() : TestHttpServer("127.0.0.1", 0) {}

TestHttpServer::TestHttpServer(const std::string& address, int port)
    : server_(std::make_unique<httplib::Server>()), address_(address) {
    auto plain = [this](const httplib::Request& req, httplib::Response& res) { serve(record(req), &res); };
    // With a content reader the library does not fill req.body; the handler has to pull the body
    // itself.
    auto withReader = [this](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
        RecordedRequest r = record(req);
        if (req.is_multipart_form_data()) {
            reader(
                [&](const httplib::MultipartFormData& part) {
                    // The first callback opens a part and the second may run several times for it,
                    // so content is appended to the part opened last.
                    r.parts.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, std::size_t size) {
                    r.parts.back().content.append(data, size);
                    return true;
                });
        } else {
            reader([&](const char* data, std::size_t size) {
                r.body.append(data, size);
                return true;
            });
        }
        serve(std::move(r), &res);
    };
    server_->set_tcp_nodelay(true);
    // A client keeps its connection open; stopping waits for an idle one to time out.
    server_->set_keep_alive_timeout(1);
    // The pattern matches every path, so requests without a route also reach serve() and are
    // recorded before their 404.
    server_->Get(".*", plain);
    server_->Post(".*", withReader);
    if (port == 0) {
        port_ = server_->bind_to_any_port(address);
    } else if (server_->bind_to_port(address, port)) {
        port_ = port;
    }
    // Covers both failures: a negative result from bind_to_any_port, and the initial 0 left when
    // the fixed port cannot be bound.
    if (port_ <= 0)
        throw std::runtime_error("test http server: cannot listen on " + address + ":" + std::to_string(port));
    // The port is already bound here. Waiting for is_running() ensures that a destructor following
    // at once finds a running server to stop.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
    // Must precede stop() and join(), since a worker held in a long delay would keep the server
    // thread from finishing.
    release();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void TestHttpServer::setKeepAliveRequests(std::size_t count) { server_->set_keep_alive_max_count(count); }

std::string TestHttpServer::url(const std::string& path) const {
    return "http://" + address_ + ":" + std::to_string(port_) + path;
}

void TestHttpServer::route(const std::string& method, const std::string& path, TestHttpReply reply) {
    route(method, path, [reply](const RecordedRequest&) { return reply; });
}

void TestHttpServer::route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    // Replaces an earlier handler for the same pair; a request already being served goes on with
    // its own copy.
    routes_[{method, path}] = std::move(handler);
}

TestHttpServer::Handler TestHttpServer::handler(const std::string& method, const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = routes_.find({method, path});
    return it == routes_.end() ? Handler() : it->second;
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
    // Returns a copy made under the lock, because server threads may append while the caller
    // reads.
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t TestHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void TestHttpServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void TestHttpServer::release() {
    std::lock_guard lock(mutex_);
    // The flag is not reset, so later replies skip their delay too.
    releasing_ = true;
    released_.notify_all();
}

// The untyped pointer keeps httplib::Response out of the header; both callers pass the address of
// one.
void TestHttpServer::serve(RecordedRequest request, void* response) {
    auto& res = *static_cast<httplib::Response*>(response);
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        auto it = routes_.find({request.method, request.path});
        // Copied so it can run after the lock is released; a handler may then call route() or
        // requests() without deadlocking on mutex_.
        if (it != routes_.end()) handler = it->second;
    }
    if (!handler) {
        res.status = 404;
        res.set_content("no route", "text/plain");
        return;
    }
    TestHttpReply reply = handler(request);
    if (reply.delaySeconds > 0) {
        std::unique_lock lock(mutex_);
        // The wait gives up the mutex, so other requests proceed. The predicate handles spurious
        // wakeups and a release that came before the wait.
        released_.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds), [this] { return releasing_; });
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.breakAfterHeaders) {
        // Announces a body that never comes: at least 16 bytes even for an empty one, 40 for a
        // body of 40. The provider's false makes the library break off the connection.
        std::size_t length = std::max<std::size_t>(reply.body.size(), 16);
        res.set_content_provider(length, reply.contentType,
                                 [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return;
    }
    res.set_content(reply.body, reply.contentType);
}

}  // namespace test_support
