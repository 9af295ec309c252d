/*
 * Turns JSON lists into length-prefixed frames for a TCP stream and cuts such frames out of the
 * bytes that come back. Outgoing messages run from send() through encodeMessage() to the TCP
 * client. Incoming bytes gather in parseBuf_ through onData(), which decodes each whole frame and
 * either dispatches it to the listeners or, while reading is paused, queues it for resumeRead().
 * Status events pass through onStatus(), which records the state that send() checks. Until
 * connect() has created the client, send() returns false and close() does nothing.
 */
#include "tq_framework/TQSocket.h"

#include <algorithm>
#include <cctype>

#include "config.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "net/SocketTCP.h"
#include "tq_framework/log.h"

namespace tq {
namespace {

// One level for the whole process: changing it affects every TQSocket.
int gDebugLevel = DEBUG;

// The lambda takes unsigned char because toupper is undefined for negative values, which bytes
// above 127 would be where plain char is signed.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Made on each use: the writable folder can change (tests point it elsewhere).
Log socketLog() { return Log(engine::FileUtils::shared().writablePath(), TQSocket::kLogFile); }

// The listeners made in connect() capture these views, not copies of the text, so the characters
// behind them must outlive the client.
constexpr std::string_view kStatusEvents[] = {SocketTCP::EVENT_CONNECTED, SocketTCP::EVENT_CLOSE,
                                              SocketTCP::EVENT_CLOSED, SocketTCP::EVENT_CONNECT_FAILURE};

}  // namespace

TQSocket::TQSocket(engine::Scheduler& scheduler) : scheduler_(scheduler) {}

// Defined here, not in the header, because the unique_ptr needs the complete SocketTCP type to
// delete it and the header only declares that class.
TQSocket::~TQSocket() = default;

void TQSocket::setDebugLevel(int level) { gDebugLevel = level; }

void TQSocket::resetLog() { socketLog().reset(); }

void TQSocket::log(const std::string& line) const {
    if (gDebugLevel > 0) socketLog().log(line);
}

void TQSocket::connect(const std::string& ip, int port) {
    // The client and its listeners are made once. Later calls reuse them, so no event is
    // registered twice.
    if (!socket_) {
        socket_ = std::make_unique<SocketTCP>(scheduler_, ip, port, false);
        socket_->setName("TQSocket");
        for (std::string_view name : kStatusEvents)
            socket_->addEventListener(name, [this, name](const SocketTCP::Event&) { onStatus(name); });
        socket_->addEventListener(SocketTCP::EVENT_DATA, [this](const SocketTCP::Event& e) { onData(e.data); });
    }
    // Handed over before connecting, so a period chosen with setTickTime() while no client existed
    // still takes effect.
    socket_->setOwnTickTime(tickTime_);
    socket_->connect(ip, port);
}

bool TQSocket::send(const nlohmann::json& message) {
    // state_ is empty before the first status event, and an empty optional is not equal to true,
    // so sending is refused then too. The recorded state and the client's own must both say
    // connected.
    if (state_ != true || !socket_ || !socket_->isConnected()) return false;
    auto frame = encodeMessage(message);
    if (!frame) return false;
    socket_->send(*frame);
    return true;
}

TQSocket& TQSocket::close() {
    if (socket_) socket_->close();
    return *this;
}

TQSocket& TQSocket::clean() {
    if (socket_) socket_->removeAllEventListeners();
    events_.removeAllListeners();
    return *this;
}

bool TQSocket::isConnected() const { return socket_ && socket_->isConnected(); }

// Any name other than EVENT_CONNECTED, a close as much as a failed connection, sets the state to
// false.
void TQSocket::setNetState(std::string_view statusEvent) { state_ = statusEvent == SocketTCP::EVENT_CONNECTED; }

std::optional<std::string> TQSocket::getHost() const {
    if (!socket_) return std::nullopt;
    return socket_->host();
}

int TQSocket::getPort() const { return socket_ ? socket_->port() : 0; }

TQSocket& TQSocket::setTickTime(double seconds) {
    tickTime_ = seconds;
    if (socket_) socket_->setOwnTickTime(seconds);
    return *this;
}

// The order applies to both directions. onData() reads a frame's length only when it tries to cut
// it, so bytes already waiting are read in the new order; set it before traffic starts.
TQSocket& TQSocket::setEndian(Endian endian) {
    endian_ = endian;
    return *this;
}

TQSocket& TQSocket::setCommands(std::map<std::int64_t, std::string> commands) {
    commands_ = std::move(commands);
    return *this;
}

std::optional<std::string> TQSocket::getCommandName(std::int64_t command) const {
    auto it = commands_.find(command);
    if (it == commands_.end()) return std::nullopt;
    return upper(it->second);
}

engine::ListenerHandle TQSocket::addEventListener(const std::string& eventName,
                                                  engine::EventDispatcher::Listener listener) {
    return events_.addListener(upper(eventName), std::move(listener));
}

bool TQSocket::hasEventListener(const std::string& eventName) const { return events_.hasListeners(upper(eventName)); }

std::optional<Bytes> TQSocket::encodeMessage(const nlohmann::json& message) {
    if (!message.is_array()) {
        ENGINE_LOG(Error) << "encodeMessage fail.";
        return std::nullopt;
    }
    // The transform comes before the size check because it may change the length, and the header
    // must count the bytes really sent.
    const std::string text = encryptData(engine::jsonText(message));
    // kMaxBody is the largest value two bytes can hold, so the cast to uint16_t below cannot cut
    // the length short.
    if (text.size() > kMaxBody) {
        ENGINE_LOG(Error) << "encodeMessage fail: a body of " << text.size() << " bytes does not fit a frame";
        return std::nullopt;
    }
    // The outgoing log line holds the text after encryptData(), whereas onData() logs incoming
    // messages after decoding.
    log(text);
    const auto length = static_cast<std::uint16_t>(text.size());
    Bytes frame;
    frame.reserve(HEAD_SIZE + text.size());
    // A body of 300 bytes (0x012C) gets the header 01 2C in big-endian order and 2C 01 in
    // little-endian order.
    if (endian_ == Endian::Big) {
        frame.push_back(static_cast<std::uint8_t>(length >> 8));
        frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
    } else {
        frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
        frame.push_back(static_cast<std::uint8_t>(length >> 8));
    }
    frame.insert(frame.end(), text.begin(), text.end());
    return frame;
}

std::optional<nlohmann::json> TQSocket::decodeMessage(std::string_view body) {
    nlohmann::json message = engine::readJson(decryptData(std::string(body)));
    if (!message.is_array()) return std::nullopt;
    // With 1001 mapped to "login", [1001, {}] becomes ["LOGIN", {}]. An unknown number stays in
    // place and dispatchMessage() uses its text as the event name. An empty list passes through
    // here and is dropped there.
    if (!message.empty() && message[0].is_number_integer()) {
        const auto command = message[0].get<std::int64_t>();
        if (auto name = getCommandName(command)) {
            message[0] = *name;
        } else {
            log("command unknown: " + std::to_string(command));
        }
    }
    return message;
}

// Works in three steps: append the bytes, cut whole frames into local copies, then decode and
// deliver. parseBuf_ is already trimmed when the first listener runs, so a listener that causes
// the buffer to change cannot disturb this pass.
void TQSocket::onData(std::span<const std::uint8_t> bytes) {
    parseBuf_.insert(parseBuf_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    int cut = 0;
    std::vector<std::string> bodies;
    // The unsigned subtraction cannot wrap, since `at` only moves past frames that are completely
    // in the buffer.
    while (cut < kMaxMessagesPerPass && parseBuf_.size() - at >= HEAD_SIZE) {
        const std::size_t length = endian_ == Endian::Big ? (parseBuf_[at] << 8) | parseBuf_[at + 1]
                                                          : parseBuf_[at] | (parseBuf_[at + 1] << 8);
        // An unfinished frame stays with its header, as `at` has not moved. In big-endian order 00
        // 03 41 42 announces three bytes but holds two, so it waits until the next byte arrives.
        if (parseBuf_.size() - at - HEAD_SIZE < length) break;
        const auto* begin = reinterpret_cast<const char*>(parseBuf_.data() + at + HEAD_SIZE);
        bodies.emplace_back(begin, length);
        at += HEAD_SIZE + length;
        ++cut;
    }
    parseBuf_.erase(parseBuf_.begin(), parseBuf_.begin() + static_cast<std::ptrdiff_t>(at));

    for (const std::string& body : bodies) {
        auto message = decodeMessage(body);
        if (!message) continue;
        log(message->dump());
        // Checked for each message, so a listener that calls pauseRead() sends the rest of this
        // batch to the queue.
        if (pauseDispatch_) {
            messageQueue_.push(*message);
        } else {
            dispatchMessage(*message);
        }
    }
}

void TQSocket::dispatchMessage(const nlohmann::json& message) {
    // The empty check must come first, because reading element 0 of an empty constant list is
    // undefined.
    if (!message.is_array() || message.empty()) return;
    const nlohmann::json& command = message[0];
    const std::string name = upper(command.is_string() ? command.get<std::string>() : engine::jsonText(command));
    // A list without a second element delivers an empty object as data; elements after the second
    // are ignored.
    nlohmann::json data = message.size() > 1 ? message[1] : nlohmann::json::object();
    if (!events_.hasListeners(name)) ENGINE_LOG(Debug) << "Message has no listener: " << name;
    events_.dispatch(name, {{"name", name}, {"data", std::move(data)}});
}

void TQSocket::resumeRead() {
    // Cleared before the loop, so messages received from now on, even during a listener's call,
    // are dispatched directly.
    pauseDispatch_ = false;
    for (int i = 0; i < kMaxMessagesPerPass; ++i) {
        auto entry = messageQueue_.pop();
        if (!entry) break;
        dispatchMessage((*entry)[0]);
    }
}

void TQSocket::onStatus(std::string_view name) {
    // A new connection starts from a clean stream: the unfinished frame of the last one
    // would otherwise be joined to the first bytes of this one.
    if (name == SocketTCP::EVENT_CONNECTED) parseBuf_.clear();
    // The state is recorded before the event goes out, so a listener of the connected event sees
    // the new state and can call send() straight away.
    setNetState(name);
    events_.dispatch(std::string(name));
    ENGINE_LOG(Debug) << "SOCKET STATUS UPDATE: " << name;
}

}  // namespace tq
