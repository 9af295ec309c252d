/*
 * Runs the engine's non-blocking TCP socket against real loopback peers while time comes from a
 * fake clock. Advancing the clock steps the scheduler, the scheduler polls the socket, and the
 * socket's handlers append to a shared event list and byte buffer that the tests compare. Since
 * handlers run inside polls, a test has to pump the clock before it can expect a result. Look-ups
 * by name are replaced with a resolver that blocks on a gate, which lets a test decide when, or
 * whether, an answer arrives.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Scheduler.h"
#include "engine/TcpSocket.h"
#include "support/NetPump.h"
#include "support/TcpPeer.h"

using engine::TcpSocket;
using test_support::TcpPeer;

namespace {

class TcpSocketTest : public ::testing::Test {
protected:
    TcpSocketTest() {
        // This link makes the clock drive the socket: whenever the clock moves, the scheduler is
        // brought up to the same time and runs what is due.
        stepper_ = clock.attach([this] { scheduler.advanceTo(clock.now()); });
        // The handlers are given by position: connected, failed, data, closed.
        socket.setHandlers({
            [this] { events.push_back("connected"); },
            [this](const std::string&) { events.push_back("failed"); },
            [this](std::string_view bytes) {
                // One entry is added per delivery, not per byte or per peer write, so tests that
                // move more data compare the received bytes instead.
                events.push_back("data");
                received.append(bytes);
            },
            [this](const std::string&) { events.push_back("closed"); },
        });
    }
    // The stepper captures this fixture, so it is detached before the members it uses are
    // destroyed.
    ~TcpSocketTest() override { clock.detach(stepper_); }

    bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& each = {}) {
        return test_support::pumpUntil(clock, done, each);
    }

    // Connects to the peer and accepts on its side.
    void connectTo(TcpPeer& peer, const std::string& host) {
        socket.connect(host, peer.port());
        // The condition asks the peer only once the socket is connected, because && stops early;
        // the second lambda tries to accept regardless of the socket's state.
        ASSERT_TRUE(pumpUntil([&] { return socket.isConnected() && peer.accept(); }, [&] { peer.accept(); }));
    }

    engine::FakeClock clock;
    engine::Scheduler scheduler;
    // Built from the scheduler, so it must be declared after it; members are destroyed in reverse
    // order, which ends the socket first.
    TcpSocket socket{scheduler};
    std::vector<std::string> events;
    std::string received;

private:
    // The id that attach returned, kept for the destructor to detach with.
    int stepper_ = 0;
};

TEST_F(TcpSocketTest, ConnectsSendsAndReceivesOverIPv4AndIPv6) {
    struct Case {
        const char* address;
        int family;
    };
    for (const Case& c : {Case{"127.0.0.1", AF_INET}, Case{"::1", AF_INET6}}) {
        SCOPED_TRACE(c.address);
        // The same socket and lists serve both address families, so the entries of the first round
        // must go.
        events.clear();
        received.clear();
        TcpPeer peer(c.address);
        socket.connect(c.address, peer.port());
        EXPECT_EQ(socket.state(), TcpSocket::State::Connecting);
        EXPECT_TRUE(events.empty()) << "handlers run only inside a poll";
        // A send before the connection stands is refused and not queued: the peer later receives
        // exactly "hello server".
        EXPECT_FALSE(socket.send("too early"));

        ASSERT_TRUE(pumpUntil([&] { return socket.isConnected(); }));
        EXPECT_EQ(events, std::vector<std::string>{"connected"});
        EXPECT_EQ(socket.addressFamily(), c.family);
        ASSERT_TRUE(pumpUntil([&] { return peer.accept(); }));

        EXPECT_TRUE(socket.send("hello "));
        EXPECT_TRUE(socket.send("server"));
        std::string atPeer;
        // TCP keeps no message borders, so the two sends may arrive joined or split; the reads are
        // added up until the whole text is there.
        ASSERT_TRUE(pumpUntil([&] { return atPeer == "hello server"; }, [&] { atPeer += peer.read(); }));

        // The explicit length keeps the zero byte and what follows it; without it the string would
        // end after "w".
        peer.write(std::string("w\0rld", 5));
        ASSERT_TRUE(pumpUntil([&] { return received.size() == 5; }));
        EXPECT_EQ(received, std::string("w\0rld", 5));
        EXPECT_TRUE(socket.close());
    }
}

// The function returns an index into the list, or -1 if it holds neither family. For AF_UNIX,
// AF_INET the answer is 1: the unknown family is skipped but still counts as a position.
TEST(TcpAddressChoice, PrefersTheFirstIPv6AddressElseTheFirstIPv4) {
    struct Case {
        std::vector<int> families;
        int expected;
    };
    const std::vector<Case> cases = {
        {{AF_INET, AF_INET6}, 1},
        {{AF_INET6, AF_INET, AF_INET6}, 0},
        {{AF_INET, AF_INET}, 0},
        {{AF_UNIX, AF_INET}, 1},
        {{}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::preferredAddressIndex(c.families), c.expected);
}

TEST_F(TcpSocketTest, LargeSendIsCompletedAcrossPollsInOrderWhileThePeerReadsSlowly) {
    TcpPeer peer("127.0.0.1", 4096);
    connectTo(peer, "127.0.0.1");
    // Some network stacks grow the send buffer to megabytes; keep it small so the MiB
    // cannot go out in one write.
    int sendBuffer = 8192;
    ASSERT_EQ(::setsockopt(socket.nativeHandle(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
    std::string big(1 << 20, '\0');
    // The first term repeats every 256 bytes, so alone it would hide swapped blocks. Adding i /
    // 4096 shifts each 4 KiB block by one more: byte 0 is 0 and byte 4096 is 1. The 256 blocks of
    // the MiB therefore all differ.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);

    ASSERT_TRUE(socket.send(big));
    ASSERT_GT(socket.pendingSendBytes(), 0u) << "the kernel took the whole MiB at once; the test proves nothing";
    // Sent while earlier bytes are still pending, so it must queue behind them and not overtake
    // them.
    ASSERT_TRUE(socket.send("<tail>"));

    std::string atPeer;
    int reads = 0;
    // The 6 is the length of "<tail>".
    ASSERT_TRUE(pumpUntil([&] { return atPeer.size() == big.size() + 6; },
                          [&] {
                              std::string chunk = peer.read(32 * 1024);
                              reads += chunk.empty() ? 0 : 1;
                              atPeer += chunk;
                          }));
    EXPECT_GT(reads, 1);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole MiB.
    EXPECT_TRUE(atPeer.compare(0, big.size(), big) == 0) << "bytes arrived out of order or corrupted";
    EXPECT_EQ(atPeer.substr(big.size()), "<tail>");
    EXPECT_EQ(socket.pendingSendBytes(), 0u);
}

TEST_F(TcpSocketTest, RefusedConnectIsReportedOnceAsAFailure) {
    socket.connect("127.0.0.1", TcpPeer::closedPort());
    ASSERT_TRUE(pumpUntil([&] { return socket.state() != TcpSocket::State::Connecting; }));
    // Goes on polling after the failure, so that a second report would show up in the events.
    test_support::pumpFor(clock, 0.5);
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
    EXPECT_EQ(socket.state(), TcpSocket::State::Failed);
    EXPECT_FALSE(socket.lastError().empty());
    EXPECT_FALSE(socket.close()) << "nothing is open after a failed connect";
}

// A resolver that answers only when the test lets it (or never, within the test's time).
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    // Once set it stays set, so a look-up that comes after release() passes straight through.
    bool open = false;
    int asked = 0;
    void release() {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        opened.notify_all();
    }
};

// The returned function shares ownership of the gate and holds its own copy of the answer, so a
// look-up still running on another thread does not depend on the test's local variables.
engine::HostLookup gatedLookup(std::shared_ptr<Gate> gate, engine::HostLookupResult answer) {
    return [gate, answer](const std::string&, int) {
        std::unique_lock<std::mutex> hold(gate->lock);
        ++gate->asked;
        // Waiting gives up the lock, which lets release() take it. The predicate covers both a
        // wake-up without cause and a gate opened before the wait began.
        gate->opened.wait(hold, [&] { return gate->open; });
        return answer;
    };
}

// Builds a resolver result with the single address 127.0.0.1. Port and address go in network byte
// order, as the socket calls expect: port 9001, 0x2329, is stored as the bytes 23 29.
engine::HostLookupResult loopbackAnswer(int port) {
    engine::HostLookupResult answer;
    engine::HostAddress a;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.family = AF_INET;
    a.length = sizeof(sockaddr_in);
    answer.addresses.push_back(a);
    return answer;
}

// A name server that never answers: frames go on at their rate while the name is looked up,
// and the connect fails once the look-up time-out has passed on the scheduler's clock.
TEST_F(TcpSocketTest, AHostLookUpThatNeverAnswersNeitherHoldsFramesNorTheConnectForever) {
    auto gate = std::make_shared<Gate>();
    socket.setHostLookup(gatedLookup(gate, {}));
    socket.setLookupTimeout(3.0);
    const auto started = std::chrono::steady_clock::now();
    socket.connect("hangs.example", 9001);
    EXPECT_EQ(socket.state(), TcpSocket::State::Connecting);
    int frames = 0;
    double failedAt = -1;
    while (frames < 150) {  // five seconds of frames at 30 per second
        // Runs the due polls on this thread, so a connect that waited for the resolver would block
        // right here.
        clock.advance(1.0 / 30.0);
        ++frames;
        // The check for a negative value keeps the time of the first frame that saw the failure.
        if (failedAt < 0 && socket.state() == TcpSocket::State::Failed) failedAt = clock.now();
    }
    // Measured on the real clock, since the fake one moves by the same step however long a frame
    // takes.
    const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(realSeconds, 1.0) << "the frames waited for the name server";
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
    // The time-out can be noticed only when a frame polls, so it may show up to one frame of 1/30
    // second late.
    EXPECT_NEAR(failedAt, 3.0, 1.0 / 30.0 + 1e-6);
    EXPECT_NE(socket.lastError().find("timed out"), std::string::npos) << socket.lastError();
    // Lets the blocked look-up return, so that no thread is left waiting on the gate.
    gate->release();
}

// A name is answered off the frame loop: the connect goes on from the answer; an answer that
// comes after the socket moved on is dropped.
TEST_F(TcpSocketTest, ANameConnectsOnceItsLookUpAnswersAndALateAnswerIsDropped) {
    TcpPeer peer;
    auto gate = std::make_shared<Gate>();
    socket.setHostLookup(gatedLookup(gate, loopbackAnswer(peer.port())));
    socket.connect("game.example", peer.port());
    // With the gate shut, half a second of polling must leave the connect waiting, neither failed
    // nor connected.
    test_support::pumpFor(clock, 0.5);
    EXPECT_EQ(socket.state(), TcpSocket::State::Connecting);
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return socket.isConnected() && peer.accept(); }, [&] { peer.accept(); }));
    EXPECT_EQ(events, std::vector<std::string>{"connected"});
    EXPECT_EQ(socket.addressFamily(), AF_INET);

    // A look-up overtaken by a close: its answer opens nothing.
    TcpPeer other;
    auto late = std::make_shared<Gate>();
    socket.setHostLookup(gatedLookup(late, loopbackAnswer(other.port())));
    socket.connect("other.example", other.port());
    // Closing during a look-up returns true: a pending connect counts as something to close.
    EXPECT_TRUE(socket.close());
    late->release();
    // The peer tries to accept all along, so a connection opened by the late answer would be seen
    // as a client.
    test_support::pumpFor(clock, 0.5, [&] { other.accept(); });
    EXPECT_FALSE(other.hasClient());
    EXPECT_EQ(socket.state(), TcpSocket::State::Closed);
}

TEST_F(TcpSocketTest, PeerCloseIsDetectedAfterTheDataThatPrecededIt) {
    TcpPeer peer;
    connectTo(peer, "127.0.0.1");
    events.clear();
    peer.write("last words");
    // Data and end of stream are both on their way before the next poll, so the socket has to hand
    // over the bytes before it reports the close.
    peer.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return socket.state() == TcpSocket::State::Closed; }));
    EXPECT_EQ(received, "last words");
    EXPECT_EQ(events, (std::vector<std::string>{"data", "closed"}));
    EXPECT_FALSE(socket.send("anyone?"));
    test_support::pumpFor(clock, 0.3);
    EXPECT_EQ(events.size(), 2u) << "a closed socket reports nothing more";
}

TEST_F(TcpSocketTest, LocalCloseIsQuietAndEndsProcessingEvenFromInsideAHandler) {
    EXPECT_FALSE(socket.close()) << "closing a never-opened socket does nothing";
    EXPECT_EQ(socket.state(), TcpSocket::State::Idle);

    TcpPeer peer;
    connectTo(peer, "127.0.0.1");
    events.clear();
    // The data handler closes the socket while the peer's close is already pending: the
    // close must win, with no peer-closed report afterwards.
    socket.setHandlers({{}, {}, [&](std::string_view) {
                            events.push_back("data");
                            socket.close();
                        },
                        [&](const std::string&) { events.push_back("closed"); }});
    peer.write("x");
    peer.closeClient();
    // Ends at the data entry; the pumping after it gives a wrong "closed" report time to appear.
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    test_support::pumpFor(clock, 0.3);
    EXPECT_EQ(events, std::vector<std::string>{"data"});
    EXPECT_EQ(socket.state(), TcpSocket::State::Closed);

    // A local close of a live connection: the peer sees the end of stream, no handler runs.
    TcpPeer other;
    events.clear();
    // The same socket is opened again after a close. The handlers set above are still in place, so
    // a "closed" report would still be recorded.
    connectTo(other, "127.0.0.1");
    events.clear();
    EXPECT_TRUE(socket.close());
    // The peer learns of the close by reading to the end of the stream, hence the read on each
    // step.
    ASSERT_TRUE(pumpUntil([&] { return other.clientClosed(); }, [&] { other.read(); }));
    EXPECT_TRUE(events.empty());
}

TEST_F(TcpSocketTest, ConnectWhileConnectedReplacesTheOldConnection) {
    TcpPeer first, second;
    connectTo(first, "127.0.0.1");
    first.write("stale");
    // The old connection still has unread bytes here. They must not turn up in the new one, which
    // the exact match with "fresh" checks.
    socket.connect("127.0.0.1", second.port());
    received.clear();
    ASSERT_TRUE(pumpUntil([&] { return socket.isConnected() && second.accept(); }, [&] { second.accept(); }));
    ASSERT_TRUE(pumpUntil([&] { return first.clientClosed(); }, [&] { first.read(); }));
    second.write("fresh");
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, "fresh");
}

TEST_F(TcpSocketTest, DestroyingTheSocketInsideItsHandlerIsSafe) {
    TcpPeer peer;
    auto own = std::make_unique<TcpSocket>(scheduler);
    int data = 0;
    // The handler destroys the socket that is calling it. The reset stands last because the
    // handler's own captures may be gone afterwards.
    own->setHandlers({{}, {}, [&](std::string_view) {
                          ++data;
                          own.reset();
                      },
                      {}});
    own->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pumpUntil([&] { return peer.accept(); }));
    peer.write("boom");
    // Leaves the peer's close pending as well, so there is more to process after the handler has
    // destroyed the socket.
    peer.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return own == nullptr; }));
    test_support::pumpFor(clock, 0.2);
    EXPECT_EQ(data, 1);
}

}  // namespace
