// The test game server's own frame code, checked against frames written out by hand from the
// header layout, and its refusal of a client whose header fields are off.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "sim/TestGameServer.h"
#include "sim/WireFrame.h"

using test_support::TestGameServer;
namespace wire = test_support::wire;

namespace {

using Raw = std::vector<std::uint8_t>;

// A plain blocking client socket; reads never wait.
class RawClient {
public:
    // A blocking connect returns once the kernel has queued the connection, before the server has
    // accepted it, so the server is polled until it has. The wait looks at the total of accepted
    // connections and thus works for the first client of a server.
    explicit RawClient(TestGameServer& server) : server_(server) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(server.port()));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        for (int i = 0; i < 1000 && server.connectionsAccepted() == 0; ++i) server.poll();
    }
    ~RawClient() { ::close(fd_); }

    void write(const Raw& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

    // Polls the server until `count` bytes have come back or the server closed the connection.
    Raw read(std::size_t count) {
        // The result may be shorter than asked, when the server closes or the rounds run out, or
        // longer, since a recv takes what is there. Comparing it with the expected frames catches
        // both.
        Raw got;
        for (int i = 0; i < 2000 && got.size() < count; ++i) {
            server_.poll();
            std::uint8_t buffer[4096];
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) break;
            if (n > 0) got.insert(got.end(), buffer, buffer + n);
            else ::usleep(500);
        }
        return got;
    }

    bool closedByServer() {
        for (int i = 0; i < 2000; ++i) {
            server_.poll();
            std::uint8_t b;
            ssize_t n = ::recv(fd_, &b, 1, MSG_DONTWAIT);
            // Zero is an orderly close; an error other than would-block, such as a reset, counts
            // as closed too. Bytes still arriving are read and thrown away.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
            ::usleep(500);
        }
        return false;
    }

private:
    TestGameServer& server_;
    int fd_ = -1;
};

void pollUntil(TestGameServer& server, std::size_t requests, int rounds = 2000) {
    for (int i = 0; i < rounds && server.requests().size() < requests; ++i) {
        server.poll();
        ::usleep(500);
    }
}

}  // namespace

TEST(WireFrame, TheServerWritesTheHeaderLayoutAndScramblesWithAKeyPerFrame) {
    TestGameServer server;
    RawClient client(server);
    server.send(0x1234, Raw{0x00, 0x41, 0xFF});
    server.send(113);
    // The first frame goes out with key 0 (body unchanged), the next with key 97.
    server.send(0x0201, Raw{0x00, 0x41, 0xFF});
    // Each frame has an 11-byte header: body length (2 bytes), version 1, id (2), key, flag, code
    // (4), low bytes first. Id 113 is 0x71, and the key moves on by 97 per frame, so the third
    // uses 194 (0xC2). There 0x41 becomes (0x41 ^ 0xC2) + 0xC2 = 0x145, sent as 0x45.
    const Raw expected = {
        0x03, 0x00, 0x01, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0xFF,
        0x00, 0x00, 0x01, 0x71, 0x00, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00,
        // key 194: ((b ^ 194) + 194) mod 256
        0x03, 0x00, 0x01, 0x01, 0x02, 0xC2, 0x00, 0x00, 0x00, 0x00, 0x00, 0x84, 0x45, 0xFF,
    };
    EXPECT_EQ(client.read(expected.size()), expected);
}

TEST(WireFrame, TheServerReadsFramesSplitAnywhereAndUnscramblesThem) {
    TestGameServer server;
    server.setEchoHeartbeats(false);
    RawClient client(server);
    // Written out by hand: id 22 with an empty body, then id 0x0302 with key 5 over "AB".
    const Raw stream = {
        0x00, 0x00, 0x01, 0x16, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x01, 0x02, 0x03, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0x4C,
    };
    // The cuts fall inside the first header, then one byte before the end of the second body: 11 +
    // 11 + 1 = 23. The middle piece completes one frame and begins the next. The body is recovered
    // as 0x49 - 5 = 0x44, and 0x44 ^ 5 = 'A'.
    client.write(Raw(stream.begin(), stream.begin() + 5));
    // Forty rounds give the server time to misread the 5 bytes as a request.
    pollUntil(server, 1, 40);
    EXPECT_TRUE(server.requests().empty());
    client.write(Raw(stream.begin() + 5, stream.begin() + 23));
    pollUntil(server, 1);
    client.write(Raw(stream.begin() + 23, stream.end()));
    pollUntil(server, 2);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].id, 22);
    EXPECT_TRUE(server.requests()[0].body.empty());
    EXPECT_EQ(server.requests()[1].id, 0x0302);
    EXPECT_EQ(server.requests()[1].body, (Raw{'A', 'B'}));
    EXPECT_TRUE(server.faults().empty());
}

TEST(WireFrame, UnscramblingRestoresEveryByteForEveryKey) {
    for (int key = 0; key < 256; ++key)
        for (int b = 0; b < 256; ++b) {
            const auto k = static_cast<std::uint8_t>(key);
            ASSERT_EQ(wire::unscrambleByte(k, wire::scrambleByte(k, static_cast<std::uint8_t>(b))), b) << key;
        }
    EXPECT_EQ(wire::scrambleByte(0, 0x5A), 0x5A);
}

TEST(WireFrame, AClientFrameWithAnotherVersionFlagOrCodeIsAFaultAndTheClientIsDropped) {
    struct Case {
        std::size_t offset;
        std::uint8_t value;
        const char* fault;
    };
    const Case cases[] = {
        {2, 0x02, "version 2 (expected 1)"},
        {6, 0x01, "flag 1 (expected 0)"},
        {7, 0x01, "code 1 (expected 0)"},
        {10, 0x80, "code 2147483648 (expected 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TestGameServer server;
        server.setEchoHeartbeats(false);
        RawClient client(server);
        Raw good;
        wire::write(good, 113, {}, 0);
        Raw bad;
        wire::write(bad, 22, Raw{1, 2}, 3);
        // The offset picks one header byte of an otherwise sound frame. Offset 10 is the top byte
        // of the 4-byte code, so 0x80 there reads as 2147483648, an unsigned value.
        bad[c.offset] = c.value;
        Raw stream = good;
        stream.insert(stream.end(), bad.begin(), bad.end());
        stream.insert(stream.end(), good.begin(), good.end());
        // The good frame in front must arrive as a request, the one behind must not: reading ends
        // at the fault.
        client.write(stream);
        EXPECT_TRUE(client.closedByServer());
        EXPECT_EQ(server.requestIds(), (std::vector<std::uint16_t>{113}));
        ASSERT_EQ(server.faults().size(), 1u);
        EXPECT_EQ(server.faults()[0], std::string("connection 1, message 22: ") + c.fault);
    }
}
