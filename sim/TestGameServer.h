#pragma once
// A game server for tests: listens on a loopback address (port picked by the kernel), speaks
// the wire frames and answers by script. Nothing runs by itself -- no threads: the test calls
// poll() between client frames (pumpUntil's eachStep), which accepts clients, reads and cuts
// their frames, answers them and writes what is queued.
//
// Out of the box it echoes every heartbeat (113, empty body) and answers nothing else.
// Frames it sends are scrambled with a key that changes from frame to frame. It frames and reads
// with its own code (WireFrame), not the client's, so the two check each other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libs/Bytes.h"

namespace test_support {

class TestGameServer {
public:
    struct Request {
        int connection = 0;  // 1 for the first client accepted, 2 for the next, ...
        std::uint16_t id = 0;
        Bytes body;  // unscrambled
    };
    using Responder = std::function<void(TestGameServer& server, const Request& request)>;

    // Port 0: the kernel picks a free one. A fixed port (the local development server) is
    // taken over from a listener that closed a moment ago.
    explicit TestGameServer(const std::string& address = "127.0.0.1", int port = 0);
    ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    const std::string& host() const { return address_; }
    int port() const { return port_; }

    void poll();

    // Every request with this id is answered by one frame (replyId, body).
    void reply(std::uint16_t requestId, std::uint16_t replyId, Bytes body = {});
    // Every request with this id runs the responder (which may send, drop, ...). Replaces a
    // scripted reply of the same id.
    void onRequest(std::uint16_t requestId, Responder responder);
    // The responder installed for a request id; empty when there is none.
    Responder responder(std::uint16_t requestId) const;
    void setEchoHeartbeats(bool on) { echoHeartbeats_ = on; }
    // A silent server records what arrives and answers nothing, heartbeats included.
    void setSilent(bool on) { silent_ = on; }

    // To the current client (the last one accepted that is still open; inside a responder, the
    // client that sent the request); dropped without one.
    void send(std::uint16_t id, const Bytes& body = {});
    void sendRaw(const Bytes& bytes);
    // To every open client but the current one (a notice to everyone else).
    void sendToOthers(std::uint16_t id, const Bytes& body = {});
    // Closes the current client's connection.
    void dropConnection();
    // Closes the listener: later connects are refused.
    void stopListening();

    // A client is connected (a client that closed its end counts once poll() has seen it).
    bool hasClient() const;
    int connectionsAccepted() const { return static_cast<int>(connections_.size()); }

    const std::vector<Request>& requests() const { return requests_; }
    std::vector<std::uint16_t> requestIds() const;
    std::size_t count(std::uint16_t id) const;
    void clearRequests() { requests_.clear(); }
    // Frames from a client whose header differs from what a well-formed client writes; the
    // server closed that client's connection at the first one.
    const std::vector<std::string>& faults() const { return faults_; }

private:
    struct Connection;

    Connection* current();
    const Connection* current() const;
    void acceptClients();
    void readFrom(Connection& c, int number);
    void answer(const Request& request);
    void flush(Connection& c);

    std::string address_;
    int listener_ = -1;
    int port_ = 0;
    bool echoHeartbeats_ = true;
    bool silent_ = false;
    std::uint8_t nextKey_ = 0;
    Connection* answering_ = nullptr;
    std::map<std::uint16_t, Responder> responders_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Request> requests_;
    std::vector<std::string> faults_;
};

}  // namespace test_support
