#pragma once
// The client's TCP connection to the game server, as named events.
//
// connect() opens a fresh non-blocking socket (IPv6 when the host has any IPv6 address) and
// tries it at once; while it is not through, a connect tick every SOCKET_TICK_TIME tries again
// and gives up after SOCKET_CONNECT_FAIL_TIMEOUT (close, then a connect failure). Once
// connected, a receive tick every SOCKET_TICK_TIME drains the socket: each pass that brings
// bytes is one EVENT_DATA; a peer close is reported as EVENT_CLOSE then EVENT_CONNECT_FAILURE,
// after the data that came before it. Events are delivered synchronously from connect(),
// close(), disconnect() and the ticks. The client knows nothing of frames.
//
// All ticks run on the scheduler given at construction, which must outlive the client.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Scheduler.h"
#include "libs/Bytes.h"

namespace engine {
class TcpSocket;
}

class SocketTCP {
public:
    static constexpr std::string_view EVENT_DATA = "SOCKET_TCP_DATA";
    static constexpr std::string_view EVENT_CONNECTED = "SOCKET_TCP_CONNECTED";
    static constexpr std::string_view EVENT_CONNECT_FAILURE = "SOCKET_TCP_CONNECT_FAILURE";
    static constexpr std::string_view EVENT_CLOSE = "SOCKET_TCP_CLOSE";
    static constexpr std::string_view EVENT_CLOSED = "SOCKET_TCP_CLOSED";

    struct Event {
        std::string_view name;
        std::span<const std::uint8_t> data;  // the bytes of one read; empty for the other events
    };
    using Listener = std::function<void(const Event&)>;
    using ListenerHandle = std::uint64_t;  // 0 never names a listener

    explicit SocketTCP(engine::Scheduler& scheduler, std::string host = {}, int port = 0,
                       bool retryConnectWhenFailure = false);
    ~SocketTCP();
    SocketTCP(const SocketTCP&) = delete;
    SocketTCP& operator=(const SocketTCP&) = delete;

    SocketTCP& setName(std::string name);
    // These change the timing of every instance from then on.
    SocketTCP& setTickTime(double seconds);
    SocketTCP& setReconnTime(double seconds);
    SocketTCP& setConnFailTime(double seconds);
    // This client only: the period of its connect and receive ticks, leaving the shared one
    // (and so every other client's timing) alone. Takes effect from the next tick scheduled.
    SocketTCP& setOwnTickTime(double seconds);
    double ownTickTime() const;  // the period this client ticks at
    static double tickTime();
    static double reconnTime();
    static double connFailTime();
    static void resetTimings();  // back to 0.1 s, 5 s and 3 s (tests)
    // Seconds of the wall clock.
    static double getTime();

    // Starts a connect attempt; does nothing while one is in progress. A given host, port or
    // retry flag replaces the stored one. Throws std::invalid_argument "Host and port are
    // necessary!" (changing nothing) when neither this call nor an earlier one gave both.
    void connect(std::optional<std::string> host = std::nullopt, std::optional<int> port = std::nullopt,
                 std::optional<bool> retryConnectWhenFailure = std::nullopt);
    // Writes the bytes; what the socket does not take at once goes out with the next ticks.
    // Throws std::logic_error "<name> is not connected." without a connection.
    void send(std::span<const std::uint8_t> bytes);
    // Ends the connection or the attempt and sends EVENT_CLOSE. Does nothing, and sends
    // nothing, before the first connect. A pending retry stays pending.
    void close();
    // Shuts the socket down, sends EVENT_CLOSED and turns retry off; the next receive tick
    // ends the connection as for a peer close.
    void disconnect();

    ListenerHandle addEventListener(std::string_view name, Listener listener);
    void removeEventListener(ListenerHandle handle);
    void removeAllEventListeners();

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& name() const { return name_; }
    bool isRetryConnect() const { return isRetryConnect_; }
    bool isConnected() const { return isConnected_; }
    bool isInConnecting() const { return inConnect_; }
    bool hasSocket() const { return tcp_ != nullptr; }
    double waitConnect() const { return waitConnect_; }
    // AF_INET or AF_INET6 of the current socket; 0 before the first connect.
    int addressFamily() const;

private:
    struct Observed;

    void openSocket();
    bool tryConnect();  // true when connected (EVENT_CONNECTED already sent)
    void connected();
    void connectTick();
    void receiveTick();
    void reportFailure();
    void stopTicks();
    void dispatch(std::string_view name, std::span<const std::uint8_t> data = {});

    engine::Scheduler& scheduler_;
    std::string host_;
    int port_ = 0;
    std::string name_ = "SocketTCP";
    std::optional<double> ownTickTime_;
    bool isRetryConnect_ = false;
    bool isConnected_ = false;
    bool inConnect_ = false;
    double waitConnect_ = 0;
    std::unique_ptr<engine::TcpSocket> tcp_;
    std::unique_ptr<Observed> observed_;
    engine::TimerHandle tickScheduler_ = 0;
    engine::TimerHandle connectTimeTickScheduler_ = 0;
    engine::TimerHandle reconnectScheduler_ = 0;
    unsigned generation_ = 0;  // bumped whenever the socket is replaced or closed

    struct Entry {
        ListenerHandle handle;
        std::string name;
        std::shared_ptr<Listener> listener;
    };
    std::vector<Entry> listeners_;
    ListenerHandle nextListener_ = 1;
    std::shared_ptr<bool> alive_;
};
