/*
 * Plays a small HTTP server over one client connection at a time, advanced by poll(). Received
 * bytes collect in a buffer, whole requests are cut from its front, and the script decides whether
 * each POST is answered or its connection dropped.
 */
#include "support/DroppingHttpPeer.h"

#include <cctype>
#include <utility>

namespace test_support {

DroppingHttpPeer::DroppingHttpPeer(Script script) : script_(std::move(script)) {}

std::string DroppingHttpPeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(peer_.port()) + path;
}

void DroppingHttpPeer::poll() {
    if (!peer_.hasClient()) {
        if (!peer_.accept()) return;
        ++connections_;
        buffer_.clear();
    }
    buffer_ += peer_.read();
    while (std::optional<std::string> request = takeRequest()) {
        if (!request->starts_with("POST ")) {
            answer("ok");
            continue;
        }
        const std::optional<std::string> body = script_(++posts_, *request);
        if (!body) {
            peer_.closeClient();
            // Requests already buffered behind the dropped one belong to the closed connection and
            // must not be answered on the next.
            buffer_.clear();
            return;
        }
        answer(*body);
    }
    peer_.flush();
    if (peer_.clientClosed()) peer_.closeClient();
}

void DroppingHttpPeer::answer(const std::string& body) {
    peer_.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: keep-alive\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::optional<std::string> DroppingHttpPeer::takeRequest() {
    const std::size_t headEnd = buffer_.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    std::string head = buffer_.substr(0, headEnd);
    // Header names are case-insensitive, so a lowercased copy is searched while the script still
    // gets the original text.
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t length = 0;
    if (auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
        length = std::stoul(head.substr(at + 17));
    // With a 100-byte head and a length of 20, 124 bytes are needed; until then the buffer is left
    // untouched for the next poll().
    if (buffer_.size() < headEnd + 4 + length) return std::nullopt;
    std::string request = buffer_.substr(0, headEnd + 4 + length);
    buffer_.erase(0, request.size());
    return request;
}

}  // namespace test_support
