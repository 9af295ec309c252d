/*
 * Runs one TCP connection from scheduler ticks and reports its changes to named listeners.
 * connect() opens a socket and tries it at once; connectTick() repeats the try until connected()
 * swaps that tick for receiveTick(). The engine socket's handlers only note what happened in
 * observed_, and the ticks turn those notes into events. A listener may close, reconnect or
 * destroy the client from inside an event, so code that goes on after a dispatch compares
 * generation_ or checks alive_ before it relies on members.
 */
#include "net/SocketTCP.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/TcpSocket.h"

namespace {

constexpr double kDefaultTickTime = 0.1;
constexpr double kDefaultReconnTime = 5.0;
constexpr double kDefaultConnFailTime = 3.0;
// The engine socket would otherwise poll itself every frame; this client polls it from its
// own ticks, so the engine's timer is pushed out of reach.
constexpr double kPolledByTheClient = 1e9;
// Tolerance for the sum of tick times reaching the time-out (0.1 added 30 times is not 3.0).
constexpr double kTimeSlack = 1e-9;

// Shared by all instances. gConnFailTime is read on each connect tick, so a change also reaches an
// attempt already under way, while gReconnTime is read when a retry is scheduled.
double gTickTime = kDefaultTickTime;
double gReconnTime = kDefaultReconnTime;
double gConnFailTime = kDefaultConnFailTime;

}  // namespace

// What the engine socket reported during the last poll; the ticks turn it into events.
struct SocketTCP::Observed {
    bool connected = false;
    bool peerClosed = false;
    Bytes data;
};

SocketTCP::SocketTCP(engine::Scheduler& scheduler, std::string host, int port, bool retryConnectWhenFailure)
    : scheduler_(scheduler),
      host_(std::move(host)),
      port_(port),
      isRetryConnect_(retryConnectWhenFailure),
      observed_(std::make_unique<Observed>()),
      alive_(std::make_shared<bool>(true)) {}

// The scheduled callbacks capture this, so they must be gone before the object is. The end of
// alive_ then tells a dispatch still on the stack that the client no longer exists.
SocketTCP::~SocketTCP() {
    stopTicks();
    scheduler_.unschedule(reconnectScheduler_);
}

SocketTCP& SocketTCP::setName(std::string name) {
    name_ = std::move(name);
    return *this;
}

SocketTCP& SocketTCP::setTickTime(double seconds) {
    gTickTime = seconds;
    return *this;
}

SocketTCP& SocketTCP::setReconnTime(double seconds) {
    gReconnTime = seconds;
    return *this;
}

SocketTCP& SocketTCP::setConnFailTime(double seconds) {
    gConnFailTime = seconds;
    return *this;
}

double SocketTCP::tickTime() { return gTickTime; }

SocketTCP& SocketTCP::setOwnTickTime(double seconds) {
    ownTickTime_ = seconds;
    return *this;
}

double SocketTCP::ownTickTime() const { return ownTickTime_.value_or(gTickTime); }
double SocketTCP::reconnTime() { return gReconnTime; }
double SocketTCP::connFailTime() { return gConnFailTime; }

void SocketTCP::resetTimings() {
    gTickTime = kDefaultTickTime;
    gReconnTime = kDefaultReconnTime;
    gConnFailTime = kDefaultConnFailTime;
}

double SocketTCP::getTime() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int SocketTCP::addressFamily() const { return tcp_ ? tcp_->addressFamily() : 0; }

void SocketTCP::connect(std::optional<std::string> host, std::optional<int> port,
                        std::optional<bool> retryConnectWhenFailure) {
    if (inConnect_) return;
    std::string useHost = host ? std::move(*host) : host_;
    const int usePort = port ? *port : port_;
    if (useHost.empty() || usePort <= 0) throw std::invalid_argument("Host and port are necessary!");

    host_ = std::move(useHost);
    port_ = usePort;
    if (retryConnectWhenFailure) isRetryConnect_ = *retryConnectWhenFailure;
    inConnect_ = true;
    waitConnect_ = 0;
    // A connect on an established connection replaces it: the old socket is closed without
    // an event and no longer read.
    stopTicks();
    isConnected_ = false;
    openSocket();
    // After true, a listener of EVENT_CONNECTED may already have destroyed the client, so no
    // member may be touched on this path.
    if (tryConnect()) return;
    if (!inConnect_) return;
    connectTimeTickScheduler_ = scheduler_.schedule([this](double) { connectTick(); }, ownTickTime());
}

void SocketTCP::openSocket() {
    // A new number tells a connected() or receiveTick() still on the stack that its socket was
    // replaced during a dispatch.
    ++generation_;
    *observed_ = Observed{};
    tcp_ = std::make_unique<engine::TcpSocket>(scheduler_);
    tcp_->setPollInterval(kPolledByTheClient);
    // The raw pointer stays good across reconnects because the Observed object is allocated once,
    // in the constructor, and afterwards only reset in place.
    Observed* seen = observed_.get();
    tcp_->setHandlers({
        [seen] { seen->connected = true; },
        [](const std::string&) {},  // a failed attempt is simply tried again by the next tick
        [seen](std::string_view bytes) { seen->data.insert(seen->data.end(), bytes.begin(), bytes.end()); },
        [seen](const std::string&) { seen->peerClosed = true; },
    });
    tcp_->connect(host_, port_);
}

bool SocketTCP::tryConnect() {
    // A failed attempt is started again on the same socket object; one still under way is only
    // polled.
    if (tcp_->state() == engine::TcpSocket::State::Failed) tcp_->connect(host_, port_);
    tcp_->poll();
    if (!observed_->connected) return false;
    connected();
    return true;
}

void SocketTCP::connected() {
    inConnect_ = false;
    isConnected_ = true;
    // Stops the connect tick before the event goes out, so it cannot run on against a connection
    // that is already up.
    stopTicks();
    const unsigned generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    dispatch(EVENT_CONNECTED);
    // A listener may have closed the client, connected it anew or destroyed it.
    if (alive.expired() || generation != generation_ || !isConnected_) return;
    tickScheduler_ = scheduler_.schedule([this](double) { receiveTick(); }, ownTickTime());
}

void SocketTCP::connectTick() {
    waitConnect_ += ownTickTime();
    // waitConnect_ adds up tick periods, not clock time. With the default 0.1 s and 3 s, ticks 1
    // to 29 try again and the 30th gives up without another try.
    if (waitConnect_ + kTimeSlack >= gConnFailTime) {
        waitConnect_ = 0;
        close();
        reportFailure();
        return;
    }
    tryConnect();
}

void SocketTCP::receiveTick() {
    const unsigned generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    // Polls until a pass brings no data; only then is a peer close looked at, so the last bytes
    // reach the listeners before the close does.
    for (;;) {
        tcp_->poll();
        if (!observed_->data.empty()) {
            Bytes data;
            // The swap empties the shared buffer before listeners run, and the event's span points
            // into this local, which outlives a close() or a destruction of the client by a
            // listener.
            data.swap(observed_->data);
            dispatch(EVENT_DATA, data);
            if (alive.expired() || generation != generation_) return;
            continue;
        }
        if (observed_->peerClosed || !tcp_->isConnected()) {
            close();
            if (alive.expired()) return;
            reportFailure();
        }
        return;
    }
}

void SocketTCP::reportFailure() {
    inConnect_ = false;
    isConnected_ = false;
    std::weak_ptr<bool> alive = alive_;
    dispatch(EVENT_CONNECT_FAILURE);
    if (alive.expired() || !isRetryConnect_) return;
    // Cancels a retry that is still waiting, so at most one is pending.
    scheduler_.unschedule(reconnectScheduler_);
    ENGINE_LOG(Debug) << name_ << " retries to connect to " << host_ << ":" << port_ << " in " << gReconnTime
                      << " s";
    reconnectScheduler_ = scheduler_.scheduleOnce(
        [this] {
            // Cleared before connect(), because a listener called from there may destroy the
            // client and nothing may be written to it afterwards.
            reconnectScheduler_ = 0;
            connect(host_, port_);
        },
        gReconnTime);
}

void SocketTCP::send(std::span<const std::uint8_t> bytes) {
    if (!isConnected_ || !tcp_) throw std::logic_error(name_ + " is not connected.");
    tcp_->send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// All state is reset before the event, so a listener sees a closed client and may call connect()
// or destroy it; nothing follows the dispatch. tcp_ is kept, so hasSocket() stays true.
void SocketTCP::close() {
    if (!tcp_) return;
    tcp_->close();
    inConnect_ = false;
    isConnected_ = false;
    stopTicks();
    ++generation_;
    *observed_ = Observed{};
    dispatch(EVENT_CLOSE);
}

// Leaves the receive tick and generation_ alone, so that tick can still find the end of the
// connection. Retry is off by the time it runs, so reportFailure() then schedules no new attempt.
void SocketTCP::disconnect() {
    if (!tcp_) return;
    if (tcp_->nativeHandle() >= 0) ::shutdown(tcp_->nativeHandle(), SHUT_RDWR);
    isConnected_ = false;
    std::weak_ptr<bool> alive = alive_;
    dispatch(EVENT_CLOSED);
    if (alive.expired()) return;
    isRetryConnect_ = false;
}

void SocketTCP::stopTicks() {
    scheduler_.unschedule(tickScheduler_);
    scheduler_.unschedule(connectTimeTickScheduler_);
    tickScheduler_ = 0;
    connectTimeTickScheduler_ = 0;
}

SocketTCP::ListenerHandle SocketTCP::addEventListener(std::string_view name, Listener listener) {
    const ListenerHandle handle = nextListener_++;
    listeners_.push_back({handle, std::string(name), std::make_shared<Listener>(std::move(listener))});
    return handle;
}

void SocketTCP::removeEventListener(ListenerHandle handle) {
    std::erase_if(listeners_, [handle](const Entry& e) { return e.handle == handle; });
}

void SocketTCP::removeAllEventListeners() { listeners_.clear(); }

void SocketTCP::dispatch(std::string_view name, std::span<const std::uint8_t> data) {
    // Listeners added during the dispatch wait for the next event; removed ones are skipped.
    std::vector<std::pair<ListenerHandle, std::weak_ptr<Listener>>> targets;
    for (const Entry& e : listeners_)
        if (e.name == name) targets.emplace_back(e.handle, e.listener);
    const Event event{name, data};
    std::weak_ptr<bool> alive = alive_;
    for (auto& [handle, weak] : targets) {
        if (alive.expired()) return;
        // The lock keeps the callable alive while it runs, even if it removes itself. One removed
        // earlier in this dispatch has lost its only owner in listeners_, so its lock gives null.
        std::shared_ptr<Listener> listener = weak.lock();
        if (listener) (*listener)(event);
    }
}
