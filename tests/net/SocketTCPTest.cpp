/*
 * Runs the client socket against real loopback sockets while its time comes from a fake clock.
 * Moving the clock advances the scheduler, the scheduler runs the client's ticks, and the
 * fixture's listener records the events the client sends together with their simulated time.
 * TcpPeer plays a server that accepts, writes and closes, while UnansweringListener leaves a
 * connect pending. The tests compare the order and times of the recorded events, so after a
 * connect the clock has to be pumped before its outcome can be seen.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Scheduler.h"
#include "net/SocketTCP.h"
#include "support/NetPump.h"
#include "support/TcpPeer.h"

using test_support::TcpPeer;

namespace {

// A loopback listener that never accepts, with its queue filled by other clients: a further
// connect gets no answer at all and stays in progress.
class UnansweringListener {
public:
    UnansweringListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // The zeroed port asks the kernel for a free one; getsockname then writes the chosen port
        // back into the address for the fillers and port(). A backlog of 0 keeps the accept queue
        // short.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0 || ::listen(listener_, 0) != 0)
            throw std::runtime_error("cannot listen");
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        for (int i = 0; i < 3; ++i) {
            // Non-blocking, since a filler that finds the queue full would otherwise hang in
            // connect.
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(fd);
        }
    }
    ~UnansweringListener() {
        for (int fd : fillers_) ::close(fd);
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

class SocketTCPTest : public ::testing::Test {
protected:
    SocketTCPTest() {
        // The clock drives the scheduler, so a 3 s time-out passes in simulated time. The callback
        // holds this fixture, hence the detach in the destructor.
        stepper_ = clock.attach([this] { scheduler.advanceTo(clock.now()); });
        for (std::string_view name : {SocketTCP::EVENT_DATA, SocketTCP::EVENT_CONNECTED, SocketTCP::EVENT_CONNECT_FAILURE,
                                      SocketTCP::EVENT_CLOSE, SocketTCP::EVENT_CLOSED})
            client.addEventListener(name, [this](const SocketTCP::Event& e) {
                // Both lists grow together: times[i] is the moment of events[i]. Data is joined in
                // received, since one write by the peer may arrive in several events.
                events.emplace_back(e.name);
                times.push_back(scheduler.now());
                if (e.name == SocketTCP::EVENT_DATA) received.append(e.data.begin(), e.data.end());
            });
    }
    ~SocketTCPTest() override {
        clock.detach(stepper_);
        SocketTCP::resetTimings();
    }

    bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& each = {}) {
        return test_support::pumpUntil(clock, done, each);
    }
    // Leaves an accepted connection with an empty record, so that a test sees just the events it
    // causes afterwards.
    void connectTo(TcpPeer& peer) {
        client.connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pumpUntil([&] { return client.isConnected() && peer.accept(); }, [&] { peer.accept(); }));
        events.clear();
        times.clear();
    }

    engine::FakeClock clock;
    engine::Scheduler scheduler;
    SocketTCP client{scheduler};
    std::vector<std::string> events;
    std::vector<double> times;
    std::string received;

private:
    int stepper_ = 0;
};

const std::string kData(SocketTCP::EVENT_DATA);
const std::string kConnected(SocketTCP::EVENT_CONNECTED);
const std::string kFailure(SocketTCP::EVENT_CONNECT_FAILURE);
const std::string kClose(SocketTCP::EVENT_CLOSE);
const std::string kClosed(SocketTCP::EVENT_CLOSED);

TEST_F(SocketTCPTest, ConnectsReceivesAndReportsAPeerCloseAfterItsData) {
    TcpPeer peer;
    client.connect("127.0.0.1", peer.port());
    EXPECT_TRUE(client.isInConnecting() || client.isConnected());
    ASSERT_TRUE(pumpUntil([&] { return client.isConnected() && peer.accept(); }, [&] { peer.accept(); }));
    EXPECT_EQ(events, std::vector<std::string>{kConnected});
    EXPECT_FALSE(client.isInConnecting());

    const Bytes hello = bytesOf("hello");
    client.send(hello);
    std::string atPeer;
    ASSERT_TRUE(pumpUntil([&] { return atPeer == "hello"; }, [&] { atPeer += peer.read(); }));

    // The length 10 is given because the text holds a zero byte (4 + 1 + 5); a plain literal would
    // stop after "last".
    peer.write(std::string("last\0words", 10));
    peer.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return !client.isConnected(); }));
    EXPECT_EQ(received, std::string("last\0words", 10));
    ASSERT_GE(events.size(), 4u);
    // The stream may be cut into several data events, so the end is checked as data, close,
    // failure and whatever lies between it and the connect as data.
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{kData, kClose, kFailure}));
    for (std::size_t i = 1; i + 2 < events.size(); ++i) EXPECT_EQ(events[i], kData);
    EXPECT_FALSE(client.isInConnecting());
    EXPECT_THROW(client.send(hello), std::logic_error);
}

TEST_F(SocketTCPTest, AConnectWithNoAnswerOrARefusalFailsOnTheThirtiethTickAndEachRetryWaitsAgain) {
    UnansweringListener unanswering;
    struct Case {
        const char* what;
        int port;
    };
    for (const Case& c : {Case{"no answer", unanswering.port()}, Case{"refused", TcpPeer::closedPort()}}) {
        SCOPED_TRACE(c.what);
        // The second attempt must take its own full 3 s; a wait count left over from the first
        // would fail it early.
        for (int attempt = 0; attempt < 2; ++attempt) {
            events.clear();
            times.clear();
            const double start = scheduler.now();
            client.connect("127.0.0.1", c.port);
            // 2.95 s lies between the ticks at 2.9 and 3.0 s, so 29 ticks have counted. The
            // refused port is held to the same wait: its error is not reported early.
            test_support::pumpFor(clock, 2.95);
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(client.isInConnecting());
            EXPECT_NEAR(client.waitConnect(), 2.9, 1e-6);
            test_support::pumpFor(clock, 0.1);
            ASSERT_EQ(events, (std::vector<std::string>{kClose, kFailure}));
            EXPECT_NEAR(times[0] - start, 3.0, 1e-6);
            EXPECT_FALSE(client.isInConnecting());
            EXPECT_FALSE(client.isConnected());
        }
        // Retry is off: nothing more happens.
        test_support::pumpFor(clock, 6);
        EXPECT_EQ(events.size(), 2u);
    }
}

TEST_F(SocketTCPTest, RetryAfterAFailureStartsANewAttemptFiveSecondsLater) {
    UnansweringListener unanswering;
    client.connect("127.0.0.1", unanswering.port(), true);
    test_support::pumpFor(clock, 3.05);
    ASSERT_EQ(events, (std::vector<std::string>{kClose, kFailure}));
    // Failure came at 3.0 s; 3.05 + 4.9 = 7.95 s is just short of the retry at 8.0 s, and the next
    // 0.1 s crosses it. The new attempt then fails at 11.0 s, 8.0 s after the first.
    test_support::pumpFor(clock, 4.9);
    EXPECT_FALSE(client.isInConnecting());
    test_support::pumpFor(clock, 0.1);
    EXPECT_TRUE(client.isInConnecting());
    EXPECT_EQ(client.port(), unanswering.port());
    test_support::pumpFor(clock, 3.0);
    EXPECT_EQ(events, (std::vector<std::string>{kClose, kFailure, kClose, kFailure}));
    EXPECT_NEAR(times[2] - times[0], 8.0, 1e-6);
}

TEST_F(SocketTCPTest, ASecondConnectWhileConnectingChangesNothing) {
    UnansweringListener unanswering;
    TcpPeer other;
    client.connect("127.0.0.1", unanswering.port());
    test_support::pumpFor(clock, 1.0);
    // Host, port and retry flag all differ from the running attempt, so a value taken over would
    // show in the checks below.
    client.connect("localhost", other.port(), true);
    EXPECT_EQ(client.host(), "127.0.0.1");
    EXPECT_EQ(client.port(), unanswering.port());
    EXPECT_FALSE(client.isRetryConnect());
    EXPECT_NEAR(client.waitConnect(), 1.0, 1e-6) << "the attempt was not restarted";
    // 1.0 + 2.05 s passes the 3.0 s limit of the first attempt; the other peer keeps trying to
    // accept and must find nobody.
    test_support::pumpFor(clock, 2.05, [&] { other.accept(); });
    EXPECT_FALSE(other.hasClient());
    EXPECT_EQ(events, (std::vector<std::string>{kClose, kFailure}));
}

TEST_F(SocketTCPTest, BeforeTheFirstConnectCloseAndDisconnectDoNothingAndMisuseIsRefused) {
    client.close();
    client.disconnect();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(client.hasSocket());

    try {
        client.connect();
        FAIL() << "connect without host and port must fail";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Host and port are necessary!");
    }
    EXPECT_THROW(client.connect("127.0.0.1"), std::invalid_argument);
    EXPECT_THROW(client.connect(std::nullopt, 9001), std::invalid_argument);
    EXPECT_FALSE(client.isInConnecting());
    EXPECT_FALSE(client.hasSocket());
    EXPECT_TRUE(client.host().empty());

    client.setName("GameSocket");
    try {
        client.send(bytesOf("x"));
        FAIL() << "send without a connection must fail";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "GameSocket is not connected.");
    }
}

TEST_F(SocketTCPTest, DisconnectSendsClosedThenTheNextTickEndsTheConnectionAsAPeerClose) {
    TcpPeer peer;
    connectTo(peer);
    client.disconnect();
    EXPECT_EQ(events, std::vector<std::string>{kClosed});
    EXPECT_FALSE(client.isConnected());
    // 0.15 s holds one 0.1 s tick, which finds the connection ended and adds close and failure to
    // the closed event that disconnect() sent at once.
    test_support::pumpFor(clock, 0.15);
    EXPECT_EQ(events, (std::vector<std::string>{kClosed, kClose, kFailure}));
}

TEST_F(SocketTCPTest, LocalCloseSendsCloseOnlyAndStopsReading) {
    TcpPeer peer;
    connectTo(peer);
    client.close();
    EXPECT_EQ(events, std::vector<std::string>{kClose});
    peer.write("late");
    test_support::pumpFor(clock, 0.5, [&] { peer.read(); });
    EXPECT_EQ(events, std::vector<std::string>{kClose});
    EXPECT_TRUE(received.empty());
}

TEST_F(SocketTCPTest, AListenerThatClosesDuringDataStopsTheTick) {
    TcpPeer peer;
    connectTo(peer);
    // The fixture's listener was added first, so the data is recorded before this one closes. The
    // peer's own close follows the data; a tick that went on after the listener returned would
    // report it as a failure.
    client.addEventListener(SocketTCP::EVENT_DATA, [&](const SocketTCP::Event&) { client.close(); });
    peer.write("one");
    peer.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    test_support::pumpFor(clock, 0.5);
    EXPECT_EQ(events, (std::vector<std::string>{kData, kClose})) << "no failure after a close from a listener";
}

}  // namespace
