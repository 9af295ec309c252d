/*
 * Plays the remote side of a socket connection without blocking. The constructor binds and
 * listens, accept() picks up one waiting client, and read() and write() then work on that client.
 * Bytes the socket does not take stay in outbox_ until a later flush(), so a test has to keep
 * calling it. A descriptor of -1 means there is no such socket.
 */
#include "support/TcpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace test_support {

namespace {

// Binds a socket of the address's family to port 0 of that address.
int bindLoopback(const std::string& address, int& port) {
    // Zeroed storage leaves the port at 0, which asks the kernel for a free one; getsockname()
    // below reads back its choice.
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = address.find(':') == std::string::npos ? AF_INET : AF_INET6;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &a->sin_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
        length = sizeof *a;
    }
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0)
        throw std::runtime_error("tcp peer: cannot bind " + address + ": " + std::strerror(errno));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                   : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return fd;
}

}  // namespace

TcpPeer::TcpPeer(const std::string& address, int receiveBuffer) : receiveBuffer_(receiveBuffer) {
    listener_ = bindLoopback(address, port_);
    // Set before listen() so accepted connections start with the small window.
    if (receiveBuffer_ > 0)
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    if (::listen(listener_, 8) != 0) throw std::runtime_error("tcp peer: listen failed");
}

TcpPeer::~TcpPeer() {
    closeClient();
    stopListening();
}

int TcpPeer::closedPort(const std::string& address) {
    int port = 0;
    // Bound but never listening, then closed, so a connect to this port finds no listener.
    int fd = bindLoopback(address, port);
    ::close(fd);
    return port;
}

bool TcpPeer::accept() {
    // The present client is kept; another one waits in the listen backlog until closeClient().
    if (client_ >= 0) return true;
    if (listener_ < 0) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client_ >= 0) {
        clientClosed_ = false;
        if (receiveBuffer_ > 0)
            ::setsockopt(client_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    }
    return client_ >= 0;
}

std::string TcpPeer::read(std::size_t maxBytes) {
    std::string out;
    char buffer[16384];
    while (client_ >= 0 && out.size() < maxBytes) {
        // Above zero by the loop condition, so a recv of 0 means end of stream. For 20000 bytes
        // the first request is 16384, and after a full read the next is 3616.
        std::size_t want = std::min(sizeof buffer, maxBytes - out.size());
        ssize_t n = ::recv(client_, buffer, want, MSG_DONTWAIT);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            clientClosed_ = true;
            break;
        } else if (errno == EINTR) {
            continue;
        } else {
            // EAGAIN means nothing more has arrived yet; another error, such as a reset, counts as
            // closed.
            if (errno != EAGAIN && errno != EWOULDBLOCK) clientClosed_ = true;
            break;
        }
    }
    return out;
}

void TcpPeer::write(std::string_view bytes) {
    outbox_.append(bytes);
    flush();
}

bool TcpPeer::flush() {
    while (client_ >= 0 && !outbox_.empty()) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a SIGPIPE that
        // would end the test process.
        ssize_t n = ::send(client_, outbox_.data(), outbox_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outbox_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return outbox_.empty();
}

void TcpPeer::closeClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
    // Unsent bytes are dropped so that the next client does not receive them.
    outbox_.clear();
}

void TcpPeer::stopListening() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

}  // namespace test_support
