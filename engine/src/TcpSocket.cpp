#include "engine/TcpSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/ErrorBoundary.h"
#include "engine/Log.h"

namespace engine {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// One poll hands on at most this much, so a flood cannot stall a frame; the rest is read
// by the next poll.
constexpr std::size_t kMaxReadPerPoll = 8 * 1024 * 1024;

std::string errnoText(int error) { return std::strerror(error); }

}  // namespace

int preferredAddressIndex(std::span<const int> families) {
    int firstV4 = -1;
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (families[i] == AF_INET6) return static_cast<int>(i);
        if (families[i] == AF_INET && firstV4 < 0) firstV4 = static_cast<int>(i);
    }
    return firstV4;
}

TcpSocket::TcpSocket(Scheduler& scheduler) : scheduler_(scheduler), alive_(std::make_shared<bool>(true)) {}

TcpSocket::~TcpSocket() {
    stopPolling();
    closeDescriptor();
}

void TcpSocket::setPollInterval(double seconds) {
    pollInterval_ = seconds < 0 ? 0 : seconds;
    if (pollTimer_ != 0) startPolling();
}

void TcpSocket::startPolling() {
    stopPolling();
    if (pollInterval_ > 0)
        pollTimer_ = scheduler_.schedule([this](double) { poll(); }, pollInterval_, Scheduler::kRepeatForever,
                                         -1.0, this);
    else
        pollTimer_ = scheduler_.scheduleUpdate([this](double) { poll(); }, 0, this);
}

void TcpSocket::stopPolling() {
    if (pollTimer_ == 0) return;
    scheduler_.unschedule(pollTimer_);
    pollTimer_ = 0;
}

void TcpSocket::closeDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    outbox_.clear();
    outboxSent_ = 0;
}

void TcpSocket::connect(const std::string& host, int port) {
    stopPolling();
    closeDescriptor();
    ++generation_;
    state_ = State::Connecting;
    pendingError_.clear();
    lastError_.clear();
    family_ = AF_INET;
    startPolling();

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0 || !found) {
        pendingError_ = "host look-up failed for " + host + ": " + ::gai_strerror(rc);
        return;
    }
    std::vector<const addrinfo*> candidates;
    std::vector<int> families;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        candidates.push_back(a);
        families.push_back(a->ai_family);
    }
    const int chosen = preferredAddressIndex(families);
    if (chosen < 0) {
        ::freeaddrinfo(found);
        pendingError_ = "no IPv4 or IPv6 address for " + host;
        return;
    }
    const addrinfo* address = candidates[static_cast<std::size_t>(chosen)];
    family_ = address->ai_family;

    fd_ = ::socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ >= 0) {
        // Requests are small frames sent one after another; without this the second one
        // waits for the peer's delayed acknowledgement of the first.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    if (fd_ < 0) {
        pendingError_ = "socket: " + errnoText(errno);
    } else if (::connect(fd_, address->ai_addr, address->ai_addrlen) != 0 && errno != EINPROGRESS) {
        pendingError_ = errnoText(errno);
    }
    ::freeaddrinfo(found);
    ENGINE_LOG(Debug) << "tcp connect " << host << ":" << port << (family_ == AF_INET6 ? " (IPv6)" : " (IPv4)");
}

bool TcpSocket::send(std::string_view bytes) {
    if (state_ != State::Connected) return false;
    outbox_.append(bytes);
    std::string ignored;  // a broken connection is reported by the next poll
    flushOutbox(ignored);
    return true;
}

bool TcpSocket::flushOutbox(std::string& error) {
    while (outboxSent_ < outbox_.size()) {
        ssize_t n = ::send(fd_, outbox_.data() + outboxSent_, outbox_.size() - outboxSent_,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outboxSent_ += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            error = errnoText(errno);
            return false;
        }
    }
    if (outboxSent_ == outbox_.size()) {
        outbox_.clear();
        outboxSent_ = 0;
    } else if (outboxSent_ > (1u << 20) && outboxSent_ > outbox_.size() / 2) {
        outbox_.erase(0, outboxSent_);
        outboxSent_ = 0;
    }
    return true;
}

bool TcpSocket::close() {
    if (state_ != State::Connecting && state_ != State::Connected) return false;
    stopPolling();
    closeDescriptor();
    ++generation_;
    state_ = State::Closed;
    return true;
}

void TcpSocket::failConnect(const std::string& reason) {
    stopPolling();
    closeDescriptor();
    ++generation_;
    state_ = State::Failed;
    lastError_ = reason;
    ENGINE_LOG(Debug) << "tcp connect failed: " << reason;
    if (handlers_.onConnectFailed) errors::guard("socket connect failed", [&] { handlers_.onConnectFailed(reason); });
}

void TcpSocket::peerClosed(const std::string& reason) {
    stopPolling();
    closeDescriptor();
    ++generation_;
    state_ = State::Closed;
    lastError_ = reason;
    ENGINE_LOG(Debug) << "tcp closed by peer: " << reason;
    if (handlers_.onPeerClosed) errors::guard("socket closed", [&] { handlers_.onPeerClosed(reason); });
}

void TcpSocket::poll() {
    const unsigned generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    auto stillMine = [&] { return !alive.expired() && generation_ == generation; };

    if (state_ == State::Connecting) {
        if (!pendingError_.empty()) {
            failConnect(pendingError_);
            return;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) <= 0 || p.revents == 0) return;
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        if (error == 0 && (p.revents & (POLLERR | POLLHUP))) error = ECONNREFUSED;
        if (error != 0) {
            failConnect(errnoText(error));
            return;
        }
        state_ = State::Connected;
        if (handlers_.onConnected) errors::guard("socket connected", [&] { handlers_.onConnected(); });
        if (!stillMine()) return;
    }
    if (state_ != State::Connected) return;

    std::string writeError;
    if (!flushOutbox(writeError)) {
        peerClosed(writeError);
        return;
    }

    std::string data;
    std::string closedReason;
    char buffer[kReadChunk];
    while (data.size() < kMaxReadPerPoll) {
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            data.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            closedReason = "connection closed by peer";
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else {
            closedReason = errnoText(errno);
            break;
        }
    }
    if (!data.empty() && handlers_.onData) {
        errors::guard("socket data", [&] { handlers_.onData(data); });
        if (!stillMine()) return;
    }
    if (!closedReason.empty()) peerClosed(closedReason);
}

}  // namespace engine
