#pragma once
// What the end-to-end tests of the connection object share: a running scene, `Net` made
// afresh with its automatic login off and pointed at a TestGameServer on 127.0.0.1, and the
// steps to connect, push frames from the server and wait for their effect on the FakeClock.
// The destructor puts `Net`, `game`, the cached lists, the endpoint sets and the game port back.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libs/Bytes.h"
#include "support/EngineTest.h"
#include "sim/TestGameServer.h"

namespace test_support {

class NetFixture : public testsupport::EngineTest {
protected:
    NetFixture();
    ~NetFixture() override;

    // Runs fake frames, polling the server, until `done` holds (false after the real-time limit).
    bool pumpUntil(const std::function<bool()>& done);
    // The same, with fake time standing still while an HTTP transfer is open (waitOverHttp).
    bool waitOverHttp(const std::function<bool()>& done);
    void pumpFor(double fakeSeconds);
    // Connects `Net` the way the game does and waits until the server has the client.
    void connect();
    // Sends a frame from the server and waits until `handled` holds.
    void deliver(int id, const Bytes& body, const std::function<bool()>& handled);
    // Sends a frame and a marker frame behind it and waits until the marker is handled: frames
    // are handled in order, so the first one has been too.
    void deliverAndSettle(int id, const Bytes& body);
    // Waits until every frame the server sent before has been handled.
    void settle();
    // Waits until the server has received more than `before` requests of the id.
    bool sent(int id, std::size_t before);
    // Runs `send`, waits for the request of the id it makes and returns that request's body
    // (a failure and an empty body when none arrives).
    Bytes requestBody(const std::function<void()>& send, int id);
    // A visible label of the running scene shows exactly this text.
    bool shows(const std::string& text) const;
    // The labels of the running scene (toasts replace each other); clearToasts starts afresh.
    std::vector<std::string> toasts() const;
    void clearToasts();

    static constexpr std::uint16_t kMarker = 65000;  // an id no feature uses

    TestGameServer server;
    // Polled with the server at every pump step (a test's own raw peer, say); may be empty.
    std::function<void()> alsoPoll;

private:
    void pollServers();
    int markers_ = 0;
};

// The writable folder pointed at a fresh scratch folder for the lifetime of the object, so that
// tests running in parallel never share a store file.
class ScopedWritableFolder {
public:
    ScopedWritableFolder();
    ~ScopedWritableFolder();
    ScopedWritableFolder(const ScopedWritableFolder&) = delete;
    ScopedWritableFolder& operator=(const ScopedWritableFolder&) = delete;

    const std::string& path() const { return path_; }  // with a trailing "/"

private:
    std::string path_;
    std::string saved_;
};

}  // namespace test_support
