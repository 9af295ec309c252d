#pragma once
// An HTTP/1.1 peer over a raw loopback socket (TcpPeer) for the faults a real server library
// will not play: it keeps connections alive and, for the POSTs its script says so, reads the
// whole request and closes the connection without a word. Single-threaded: the test calls
// poll() between client frames (pumpUntil's eachStep). Counts every POST it read.
//
//   DroppingHttpPeer peer([](int post, const std::string&) -> std::optional<std::string> {
//       if (post == 2) return std::nullopt;  // read, then dropped
//       return "ok";                         // 200 with that body, connection kept
//   });

#include <functional>
#include <optional>
#include <string>

#include "support/TcpPeer.h"

namespace test_support {

class DroppingHttpPeer {
public:
    // The body of the 200 reply to the numbered POST (from 1, with its whole request text);
    // absent: the connection is closed instead. Other requests are answered 200 "ok".
    using Script = std::function<std::optional<std::string>(int post, const std::string& request)>;

    explicit DroppingHttpPeer(Script script);

    std::string url(const std::string& path) const;
    int postsRead() const { return posts_; }
    int connections() const { return connections_; }

    void poll();

private:
    std::optional<std::string> takeRequest();
    void answer(const std::string& body);

    TcpPeer peer_;
    Script script_;
    std::string buffer_;
    int posts_ = 0;
    int connections_ = 0;
};

}  // namespace test_support
