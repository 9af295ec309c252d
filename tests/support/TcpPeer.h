#pragma once
// The far end of a TCP connection for tests: a listener on a loopback address (port picked
// by the kernel) that accepts one client at a time. Everything is non-blocking and driven
// by the test's own calls -- no threads -- so the test interleaves it with client frames.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace test_support {

class TcpPeer {
public:
    // receiveBuffer > 0 shrinks the accepted connection's receive buffer, so a client's
    // large send has to wait for the peer to read.
    explicit TcpPeer(const std::string& address = "127.0.0.1", int receiveBuffer = 0);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    int port() const { return port_; }

    // Accepts a waiting client; true when a client is connected (now or before).
    bool accept();
    bool hasClient() const { return client_ >= 0; }

    // Whatever has arrived, up to maxBytes; never waits. Also notices the client's close.
    std::string read(std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
    // Queues bytes for the client and writes what the socket takes now.
    void write(std::string_view bytes);
    // Writes more of the queue; true when nothing is left.
    bool flush();
    bool clientClosed() const { return clientClosed_; }  // a read saw the client's end of stream
    void closeClient();
    void stopListening();

    // A loopback port where nothing listens (for refused connects).
    static int closedPort(const std::string& address = "127.0.0.1");

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
    int receiveBuffer_ = 0;
    bool clientClosed_ = false;
    std::string outbox_;
};

}  // namespace test_support
