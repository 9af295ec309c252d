/*
 * Drives non-blocking TCP sockets from the caller's thread and turns incoming bytes into recorded,
 * answered requests. A poll accepts waiting clients, then reads every open connection, cuts its
 * bytes into frames, records them, runs the matching responder and flushes what is still queued.
 * Sends look up their target through current(), which answer() steers to the client being served.
 * A closed connection keeps its slot with fd -1, so a client's number remains its index plus one.
 */
#include "sim/TestGameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "sim/WireFrame.h"

namespace test_support {

namespace {

constexpr std::uint16_t kHeartbeat = 113;
// Keys step by an odd amount, so consecutive frames use all 256 keys in turn.
constexpr std::uint8_t kKeyStep = 97;

}  // namespace

// The struct does not close its descriptor; whoever closes fd must also set it to -1, the mark by
// which the rest of the class skips the connection.
struct TestGameServer::Connection {
    int fd = -1;
    // Set on end of stream or a hard receive error; poll() closes the descriptor only after the
    // frames already received have been answered.
    bool peerClosed = false;
    wire::Reader reader;
    // Bytes the kernel has not yet taken; this may start in the middle of a frame.
    Bytes outbox;
};

TestGameServer::TestGameServer(const std::string& address, int port) : address_(address) {
    // A colon occurs in IPv6 text but not in dotted IPv4, so it decides the address family.
    const bool v6 = address.find(':') != std::string::npos;
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &a->sin_addr);
        length = sizeof *a;
    }
    listener_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a fixed port be bound again while old connections linger in TIME_WAIT; a
    // port picked by the kernel does not need it.
    if (listener_ >= 0 && port != 0) {
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(listener_, 16) != 0)
        throw std::runtime_error("test game server: cannot listen on " + address + ": " + std::strerror(errno));
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&storage), &length);
    // getsockname has overwritten storage with the bound address, so for port 0 this yields the
    // port actually assigned.
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

TestGameServer::~TestGameServer() {
    for (auto& c : connections_)
        if (c->fd >= 0) ::close(c->fd);
    stopListening();
}

void TestGameServer::stopListening() {
    if (listener_ >= 0) ::close(listener_);
    // With -1 acceptClients() does nothing and a second call closes nothing.
    listener_ = -1;
}

void TestGameServer::reply(std::uint16_t requestId, std::uint16_t replyId, Bytes body) {
    responders_[requestId] = [replyId, body = std::move(body)](TestGameServer& server, const Request&) {
        server.send(replyId, body);
    };
}

void TestGameServer::onRequest(std::uint16_t requestId, Responder responder) {
    responders_[requestId] = std::move(responder);
}

TestGameServer::Responder TestGameServer::responder(std::uint16_t requestId) const {
    auto it = responders_.find(requestId);
    return it == responders_.end() ? Responder() : it->second;
}

// Outside a responder the search runs from the newest connection back: with 1 and 2 open and 3
// closed, it returns 2.
TestGameServer::Connection* TestGameServer::current() {
    if (answering_ && answering_->fd >= 0) return answering_;
    for (auto it = connections_.rbegin(); it != connections_.rend(); ++it)
        if ((*it)->fd >= 0) return it->get();
    return nullptr;
}

const TestGameServer::Connection* TestGameServer::current() const {
    return const_cast<TestGameServer*>(this)->current();
}

bool TestGameServer::hasClient() const { return current() != nullptr; }


void TestGameServer::poll() {
    acceptClients();
    // The index also gives the client's number. The reference below survives growth of the vector,
    // because the connections are held by pointer.
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        Connection& c = *connections_[i];
        if (c.fd < 0) continue;
        readFrom(c, static_cast<int>(i) + 1);
        // Closing comes after reading, so a client that sent a request and shut down its sending
        // side can still get the answer.
        if (c.fd >= 0 && c.peerClosed) {
            ::close(c.fd);
            c.fd = -1;
        }
        if (c.fd >= 0) flush(c);
    }
}

void TestGameServer::acceptClients() {
    while (listener_ >= 0) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Frames go out as they are written: with Nagle's algorithm a notice right behind its
        // reply would wait for the client's delayed acknowledgement.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        connections_.push_back(std::move(c));
    }
}

void TestGameServer::readFrom(Connection& c, int number) {
    Bytes data;
    std::uint8_t buffer[16384];
    while (!c.peerClosed) {
        ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            data.insert(data.end(), buffer, buffer + n);
        } else if (n == 0) {
            c.peerClosed = true;
        } else if (errno == EINTR) {
            continue;
        } else {
            if (errno != EAGAIN && errno != EWOULDBLOCK) c.peerClosed = true;
            break;
        }
    }
    // Bytes received before the peer closed are still parsed; an incomplete frame waits in the
    // reader for a later poll.
    c.reader.append(data);
    while (std::optional<wire::Frame> f = c.reader.next()) {
        // A real server drops a client whose stream it cannot trust.
        if (std::string fault = wire::headerFault(*f); !fault.empty()) {
            faults_.push_back("connection " + std::to_string(number) + ", message " + std::to_string(f->id) +
                              ": " + fault);
            ::close(c.fd);
            // Marks the slot closed for poll(), which would otherwise flush or close a descriptor
            // number the system may have reused.
            c.fd = -1;
            c.outbox.clear();
            return;
        }
        requests_.push_back({number, f->id, std::move(f->body)});
        answer(requests_.back());
        if (c.fd < 0) return;  // a responder dropped the connection
    }
}

void TestGameServer::answer(const Request& request) {
    // The request is already in requests_ by now, so silence suppresses the answer but not the
    // record.
    if (silent_) return;
    // Connection numbers start at 1; at() throws if a number has no slot.
    Connection* from = connections_.at(static_cast<std::size_t>(request.connection) - 1).get();
    // A responder may itself call poll() and so answer another request; restoring the previous
    // client afterwards keeps the outer responder's sends on target.
    Connection* previous = answering_;
    answering_ = from;
    const Request copy = request;  // a responder may add requests, moving the vector
    if (auto it = responders_.find(copy.id); it != responders_.end()) {
        // Runs a copy, since the responder may replace its own entry through onRequest() and
        // destroy the stored function while it executes.
        Responder responder = it->second;
        responder(*this, copy);
    } else if (copy.id == kHeartbeat && echoHeartbeats_) {
        // Reached only without a responder for this id, so a scripted heartbeat reply takes
        // precedence over the echo.
        send(kHeartbeat);
    }
    answering_ = previous;
}

void TestGameServer::send(std::uint16_t id, const Bytes& body) {
    Connection* c = current();
    if (!c) return;
    const std::uint8_t key = nextKey_;
    // The cast wraps modulo 256: keys run 0, 97, 194, then 291 - 256 = 35.
    nextKey_ = static_cast<std::uint8_t>(nextKey_ + kKeyStep);
    if (!wire::write(c->outbox, id, body, key)) throw std::invalid_argument("test game server: frame refused");
    flush(*c);
}

void TestGameServer::sendToOthers(std::uint16_t id, const Bytes& body) {
    Connection* self = current();
    for (auto& c : connections_) {
        if (c->fd < 0 || c.get() == self) continue;
        // Every recipient takes the next key, so the same body usually travels as different bytes
        // to each client.
        const std::uint8_t key = nextKey_;
        nextKey_ = static_cast<std::uint8_t>(nextKey_ + kKeyStep);
        if (!wire::write(c->outbox, id, body, key)) throw std::invalid_argument("test game server: frame refused");
        flush(*c);
    }
}

// The bytes get no header, scrambling or key step, which allows partial or malformed frames. They
// share the outbox with send(), so order is kept.
void TestGameServer::sendRaw(const Bytes& bytes) {
    Connection* c = current();
    if (!c) return;
    c->outbox.insert(c->outbox.end(), bytes.begin(), bytes.end());
    flush(*c);
}

void TestGameServer::flush(Connection& c) {
    std::size_t sent = 0;
    while (sent < c.outbox.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(c.fd, c.outbox.data() + sent, c.outbox.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    // Keeps the unsent tail for the next flush: if 60 of 100 bytes were taken, 40 remain.
    c.outbox.erase(c.outbox.begin(), c.outbox.begin() + static_cast<std::ptrdiff_t>(sent));
}

void TestGameServer::dropConnection() {
    Connection* c = current();
    if (!c) return;
    ::close(c->fd);
    // When called from a responder, this also tells readFrom() to stop cutting frames for the
    // client.
    c->fd = -1;
    c->outbox.clear();
}

std::vector<std::uint16_t> TestGameServer::requestIds() const {
    std::vector<std::uint16_t> ids;
    for (const Request& r : requests_) ids.push_back(r.id);
    return ids;
}

std::size_t TestGameServer::count(std::uint16_t id) const {
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [id](const Request& r) { return r.id == id; }));
}

}  // namespace test_support
