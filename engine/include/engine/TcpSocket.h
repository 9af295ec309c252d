#pragma once
// A non-blocking TCP client socket polled from the frame loop.
//
// connect() looks the host up (getaddrinfo; IPv6 when the host has any IPv6 address, else
// IPv4), opens a non-blocking socket and starts connecting. From then on a scheduler timer
// polls the socket (every frame, or at the interval set) until it is closed. Each poll
// completes a pending connect, writes what is queued, and reads everything available.
// Handlers run only inside a poll, never inside connect(), send() or close(); state()
// always tells the current state.
//
// A numeric address is taken at once. A name is looked up on a thread of its own, so the
// frame loop never waits for a name server; the polls wait for its answer up to the look-up
// time-out (on the scheduler's clock), and then the connect fails. A look-up that answers
// after that, or after the socket moved on, is dropped.
//
// The scheduler must outlive the socket. Destroying the socket closes it silently.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>

#include "engine/Scheduler.h"

namespace engine {

// One address of a look-up's answer, ready for connect().
struct HostAddress {
    int family = 0;  // AF_INET or AF_INET6
    sockaddr_storage address{};
    socklen_t length = 0;
};

struct HostLookupResult {
    std::vector<HostAddress> addresses;  // in resolver order
    std::string error;                   // why there are none
};

// Resolves a name to the addresses of a port; may block for as long as it likes (it runs on a
// thread of its own). The default is getaddrinfo.
using HostLookup = std::function<HostLookupResult(const std::string& host, int port)>;
HostLookupResult systemHostLookup(const std::string& host, int port);

class TcpSocket {
public:
    enum class State {
        Idle,        // never opened
        Connecting,  // connect() started, no answer yet
        Connected,
        Failed,      // the connect attempt failed (refused, unreachable, no address)
        Closed,      // closed by close() or by the peer
    };

    struct Handlers {
        std::function<void()> onConnected;
        std::function<void(const std::string& reason)> onConnectFailed;
        std::function<void(std::string_view bytes)> onData;  // everything read in one poll
        // The peer closed (or reset) an established connection. Data that arrived before
        // the close has already been handed to onData.
        std::function<void(const std::string& reason)> onPeerClosed;
    };

    explicit TcpSocket(Scheduler& scheduler);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // The resolver for names (numeric addresses never reach it) and how long a connect waits
    // for its answer. Both take effect at the next connect().
    static constexpr double kDefaultLookupTimeout = 10.0;
    void setHostLookup(HostLookup lookup) { lookup_ = std::move(lookup); }
    void setLookupTimeout(double seconds) { lookupTimeout_ = seconds; }

    // Poll period while open: 0 polls every scheduler update. Takes effect at once.
    void setPollInterval(double seconds);
    double pollInterval() const { return pollInterval_; }

    // Starts a new connection; an open one is closed first. Answers through the handlers
    // (or state()) from the next poll on.
    void connect(const std::string& host, int port);

    // Queues the bytes and writes as much as the socket takes now; the rest goes out in
    // later polls, in order. Returns false (and drops the bytes) when not connected.
    bool send(std::string_view bytes);

    // Closes the socket, dropping unsent bytes. No handler is called. Returns false, doing
    // nothing, when there is no open socket (never opened, or already closed/failed).
    bool close();

    // One pass now; normally the scheduler runs it.
    void poll();

    State state() const { return state_; }
    bool isConnected() const { return state_ == State::Connected; }
    bool isConnecting() const { return state_ == State::Connecting; }
    int addressFamily() const { return family_; }  // AF_INET or AF_INET6 of the last connect; 0 before
    std::size_t pendingSendBytes() const { return outbox_.size() - outboxSent_; }
    const std::string& lastError() const { return lastError_; }
    int nativeHandle() const { return fd_; }  // the OS descriptor, -1 when none (for socket options)

private:
    void startPolling();
    void stopPolling();
    void closeDescriptor();
    bool flushOutbox(std::string& error);  // false: the connection broke
    void failConnect(const std::string& reason);
    void peerClosed(const std::string& reason);
    void startConnect(const HostLookupResult& found);  // opens the socket to the preferred address
    struct PendingLookup;

    Scheduler& scheduler_;
    Handlers handlers_;
    double pollInterval_ = 0;
    TimerHandle pollTimer_ = 0;

    int fd_ = -1;
    int family_ = 0;
    State state_ = State::Idle;
    std::string pendingError_;  // a connect error known before the first poll
    std::string lastError_;
    std::string outbox_;
    std::size_t outboxSent_ = 0;
    unsigned generation_ = 0;  // bumped by connect() and close(): a poll stops when it changes
    HostLookup lookup_ = systemHostLookup;
    double lookupTimeout_ = kDefaultLookupTimeout;
    std::shared_ptr<PendingLookup> pending_;  // a name being looked up, shared with its thread
    double lookupDeadline_ = 0;
    std::string host_;
    int port_ = 0;
    std::shared_ptr<bool> alive_;
};

// Of the addresses a look-up gave (in resolver order), the index of the one to connect to:
// the first IPv6 address when there is one, else the first IPv4 address; -1 when neither.
int preferredAddressIndex(std::span<const int> families);

}  // namespace engine
