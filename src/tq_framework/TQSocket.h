#pragma once
// `TQSocket`: the framework's general message connection (not the game protocol). Messages
// are JSON lists [command, data] carried in frames of a two-byte length (big-endian unless set
// otherwise) and the body text, over the client's TCP connection (SocketTCP). Each received
// message is dispatched as an event named by its command in upper case, with the payload
// {"name": command, "data": data}; the TCP client's four status events are passed on under
// their own names. Nothing reconnects by itself: call connect() again after a close.
//
// At most 1000 frames are cut per data event; the rest wait in the receive buffer for the
// next one. The receive buffer is emptied when a connection is made, so bytes of a frame the
// last connection left unfinished never join the new stream. While reading is paused messages wait in a queue; resumeRead() hands on at most
// 1000 of them per call.
//
// With a debug level above 0 (config's DEBUG by default) the texts sent and received are
// appended to "socket.log" in the writable folder, which the framework's load empties.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/EventDispatcher.h"
#include "engine/Scheduler.h"
#include "libs/Bytes.h"
#include "tq_framework/TQQueue.h"

class SocketTCP;

namespace tq {

class TQSocket {
public:
    enum class Endian { Big, Little };

    static constexpr std::size_t HEAD_SIZE = 2;
    static constexpr std::size_t kMaxBody = 65535;
    static constexpr int kMaxMessagesPerPass = 1000;
    static constexpr double kDefaultTickTime = 0.05;
    static constexpr const char* kLogFile = "socket.log";

    explicit TQSocket(engine::Scheduler& scheduler);
    virtual ~TQSocket();
    TQSocket(const TQSocket&) = delete;
    TQSocket& operator=(const TQSocket&) = delete;

    // The first call creates the TCP client (no automatic reconnection); every call hands it
    // the poll period and asks it to connect.
    void connect(const std::string& ip, int port);
    // Sends the message when connected; false (nothing sent) otherwise, or when it cannot be
    // framed (not a list, or a body over 65535 bytes).
    bool send(const nlohmann::json& message);
    TQSocket& close();
    // Removes every listener of the TCP client and of this socket; the connection stays.
    TQSocket& clean();

    bool isConnected() const;
    std::optional<bool> getNetState() const { return state_; }  // nothing before the first status event
    void setNetState(std::string_view statusEvent);
    std::optional<std::string> getHost() const;
    int getPort() const;

    TQSocket& setTickTime(double seconds);
    double tickTime() const { return tickTime_; }
    TQSocket& setEndian(Endian endian);
    TQSocket& setCommands(std::map<std::int64_t, std::string> commands);
    std::optional<std::string> getCommandName(std::int64_t command) const;

    void pauseRead() { pauseDispatch_ = true; }
    void resumeRead();
    std::size_t waitingMessages() const { return messageQueue_.size(); }

    // Listeners of a command or status event; names are compared in upper case.
    engine::ListenerHandle addEventListener(const std::string& eventName, engine::EventDispatcher::Listener listener);
    void removeEventListener(engine::ListenerHandle handle) { events_.removeListener(handle); }
    bool hasEventListener(const std::string& eventName) const;

    // Transforms of every outgoing and incoming body; unchanged here, for derived sockets.
    virtual std::string encryptData(std::string text) { return text; }
    virtual std::string decryptData(std::string text) { return text; }

    // The frame of a message; nothing (with an error line) for a non-list or an oversized body.
    // Bytes of a text that are not UTF-8 go out as U+FFFD.
    std::optional<Bytes> encodeMessage(const nlohmann::json& message);
    // The message of a body: a JSON list, its numbered command named from the table; nothing
    // for anything else.
    std::optional<nlohmann::json> decodeMessage(std::string_view body);
    void dispatchMessage(const nlohmann::json& message);

    // Bytes as the TCP client delivers them (its data events call this).
    void onData(std::span<const std::uint8_t> bytes);

    // Messages are logged while above 0.
    static void setDebugLevel(int level);
    // Empties the socket log (the framework's load does this at every start).
    static void resetLog();

private:
    void onStatus(std::string_view name);
    void log(const std::string& line) const;

    engine::Scheduler& scheduler_;
    std::unique_ptr<SocketTCP> socket_;
    engine::EventDispatcher events_;
    Endian endian_ = Endian::Big;
    Bytes parseBuf_;
    double tickTime_ = kDefaultTickTime;
    std::map<std::int64_t, std::string> commands_;
    bool pauseDispatch_ = false;
    TQQueue messageQueue_;
    std::optional<bool> state_;
};

}  // namespace tq
