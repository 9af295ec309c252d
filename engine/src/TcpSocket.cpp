/*
 * Runs a TCP connection without blocking the caller, driven by a scheduler timer. connect starts
 * the timer, and poll then carries the connection through look-up, connecting, writing and
 * reading, and runs the handlers. Only the name look-up uses another thread, which leaves its
 * answer in a PendingLookup for poll to collect. connect, close, failConnect and peerClosed raise
 * generation_, so a poll can tell after a handler that its connection is no longer current.
 */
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
#include <exception>
#include <mutex>
#include <thread>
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

// Copies the addresses out so the system's list can be freed before returning. On failure the list
// is empty and error holds the text.
HostLookupResult lookUp(const std::string& host, int port, int flags) {
    HostLookupResult out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0 || !found) {
        out.error = "host look-up failed for " + host + ": " + ::gai_strerror(rc);
        return out;
    }
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // A longer address would overrun the fixed storage in the copy below.
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        HostAddress address;
        address.family = a->ai_family;
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        out.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return out;
}

}  // namespace

// The first IPv6 entry wins even behind an IPv4 one: {AF_INET, AF_INET6} gives 1, {AF_INET,
// AF_INET} gives 0, and a list with neither gives -1. startConnect tries only the chosen address.
int preferredAddressIndex(std::span<const int> families) {
    int firstV4 = -1;
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (families[i] == AF_INET6) return static_cast<int>(i);
        if (families[i] == AF_INET && firstV4 < 0) firstV4 = static_cast<int>(i);
    }
    return firstV4;
}

TcpSocket::TcpSocket(Scheduler& scheduler) : scheduler_(scheduler), alive_(std::make_shared<bool>(true)) {}

// The timer's callback holds a bare this, so it must be unscheduled before the object goes. No
// handler is run.
TcpSocket::~TcpSocket() {
    stopPolling();
    closeDescriptor();
}

// Zero, or a negative value taken as zero, means polling on each scheduler update. A running timer
// is restarted to pick up the new interval.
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
    // An id of 0 stands for no timer, which makes repeated calls harmless.
    if (pollTimer_ == 0) return;
    scheduler_.unschedule(pollTimer_);
    pollTimer_ = 0;
}

// Unsent bytes are dropped with the descriptor. Letting go of pending_ also abandons a running
// look-up, whose answer is then never read.
void TcpSocket::closeDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.reset();
    outbox_.clear();
    outboxSent_ = 0;
}

HostLookupResult systemHostLookup(const std::string& host, int port) {
    return lookUp(host, port, 0);
}

// Shared by poll and the look-up thread; done and result are accessed only while holding lock.
struct TcpSocket::PendingLookup {
    std::mutex lock;
    bool done = false;
    HostLookupResult result;
};

// Silently drops any earlier connection first. Errors found here are kept in pendingError_ for
// poll to report, so the failure handler does not run inside this call.
void TcpSocket::connect(const std::string& host, int port) {
    stopPolling();
    closeDescriptor();
    ++generation_;
    state_ = State::Connecting;
    pendingError_.clear();
    lastError_.clear();
    family_ = AF_INET;
    host_ = host;
    port_ = port;
    startPolling();

    // A numeric address needs no name server.
    HostLookupResult numeric = lookUp(host, port, AI_NUMERICHOST);
    if (!numeric.addresses.empty() || !lookup_) {
        startConnect(numeric);
        return;
    }
    pending_ = std::make_shared<PendingLookup>();
    lookupDeadline_ = scheduler_.now() + lookupTimeout_;
    ENGINE_LOG(Debug) << "tcp looking up " << host;
    // The thread keeps the pending answer alive on its own: a socket that is closed or gone
    // meanwhile just never reads it. A look-up cannot be cancelled, so the thread is not joined.
    std::thread([pending = pending_, lookup = lookup_, host, port] {
        HostLookupResult result;
        // An exception escaping a thread's function would terminate the process, so it becomes an
        // error text that poll can report.
        try {
            result = lookup(host, port);
        } catch (const std::exception& e) {
            result.error = std::string("host look-up failed: ") + e.what();
        }
        std::lock_guard<std::mutex> hold(pending->lock);
        pending->result = std::move(result);
        pending->done = true;
    }).detach();
}

void TcpSocket::startConnect(const HostLookupResult& found) {
    std::vector<int> families;
    for (const HostAddress& a : found.addresses) families.push_back(a.family);
    const int chosen = preferredAddressIndex(families);
    if (chosen < 0) {
        pendingError_ = !found.error.empty() ? found.error : "no IPv4 or IPv6 address for " + host_;
        return;
    }
    const HostAddress& address = found.addresses[static_cast<std::size_t>(chosen)];
    family_ = address.family;

    // On a non-blocking socket connect usually returns EINPROGRESS, which is not a failure; poll
    // later finds out how the attempt ended.
    fd_ = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ >= 0) {
        // Requests are small frames sent one after another; without this the second one
        // waits for the peer's delayed acknowledgement of the first.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    if (fd_ < 0) {
        pendingError_ = "socket: " + errnoText(errno);
    } else if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 &&
               errno != EINPROGRESS) {
        pendingError_ = errnoText(errno);
    }
    ENGINE_LOG(Debug) << "tcp connect " << host_ << ":" << port_ << (family_ == AF_INET6 ? " (IPv6)" : " (IPv4)");
}

// True means the bytes were queued, not that they arrived. They follow whatever is still waiting
// in the outbox, so order is kept.
bool TcpSocket::send(std::string_view bytes) {
    if (state_ != State::Connected) return false;
    outbox_.append(bytes);
    std::string ignored;  // a broken connection is reported by the next poll
    flushOutbox(ignored);
    return true;
}

// A full kernel buffer is not an error: the rest stays queued and the result is true. MSG_NOSIGNAL
// makes a write to a closed connection return an error instead of raising SIGPIPE.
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
        // Moves the remainder forward only once over 1 MiB and more than half is sent, so fewer
        // bytes are moved than were sent. Of 3 MiB queued, 1.2 sent waits, while 1.6 sent moves
        // the last 1.4.
        outbox_.erase(0, outboxSent_);
        outboxSent_ = 0;
    }
    return true;
}

// Returns false when there is nothing to close. The caller asked for this end, so no handler runs.
bool TcpSocket::close() {
    if (state_ != State::Connecting && state_ != State::Connected) return false;
    stopPolling();
    closeDescriptor();
    ++generation_;
    state_ = State::Closed;
    return true;
}

// The state is settled before the handler runs, so a connect() made from the handler is not undone
// here afterwards. peerClosed keeps the same order.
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
    // alive is tested first because generation_ cannot be read once a handler has destroyed the
    // socket.
    auto stillMine = [&] { return !alive.expired() && generation_ == generation; };

    if (state_ == State::Connecting && pending_) {
        bool answered = false;
        HostLookupResult found;
        {
            std::lock_guard<std::mutex> hold(pending_->lock);
            if (pending_->done) {
                answered = true;
                found = std::move(pending_->result);
            }
        }
        if (answered) {
            pending_.reset();
            // Falls through to the connecting step below, so an immediate failure is reported in
            // this same poll.
            startConnect(found);
        } else if (scheduler_.now() >= lookupDeadline_ - 1e-9) {
            failConnect("host look-up timed out for " + host_);
            return;
        } else {
            return;
        }
    }
    if (state_ == State::Connecting) {
        if (!pendingError_.empty()) {
            failConnect(pendingError_);
            return;
        }
        // The zero timeout keeps this from waiting. Writable only means the attempt has ended;
        // SO_ERROR then tells success from failure.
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
    // Sends what earlier calls left over, and reports the write errors that send() ignores.
    if (!flushOutbox(writeError)) {
        peerClosed(writeError);
        return;
    }

    std::string data;
    // Held back until the data is handed over, so bytes that arrived just before the close reach
    // onData ahead of onPeerClosed.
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
