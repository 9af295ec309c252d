#pragma once
// The test game server's own reading and writing of the game server's wire frames, kept apart
// from the client's frame code so that a fault in either shows up as a disagreement between the
// two. Depends on nothing but the standard library.
//
// Header, 11 bytes, little-endian, fields back to back:
//   0 u16 body length (header not counted) | 2 u8 version | 3 u16 message id | 5 u8 key
//   | 6 u8 flag | 7 u32 code
// followed by the body, each byte b sent as ((b ^ key) + key) mod 256.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace test_support::wire {

inline constexpr std::size_t kHeaderSize = 11;
inline constexpr std::size_t kMaxBody = 0xFFFF;
// What a well-formed client puts in the fields a receiver ignores.
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::uint8_t kFlag = 0;
inline constexpr std::uint32_t kCode = 0;

struct Frame {
    std::uint16_t length = 0;  // as announced by the header
    std::uint8_t version = 0;
    std::uint16_t id = 0;
    std::uint8_t key = 0;
    std::uint8_t flag = 0;
    std::uint32_t code = 0;
    std::vector<std::uint8_t> body;  // unscrambled
};

std::uint8_t scrambleByte(std::uint8_t key, std::uint8_t plain);
std::uint8_t unscrambleByte(std::uint8_t key, std::uint8_t wire);

// Appends one frame as a well-formed sender writes it. False (nothing appended) for a body the
// header cannot describe.
bool write(std::vector<std::uint8_t>& out, std::uint16_t id, std::span<const std::uint8_t> body,
           std::uint8_t key);

// Empty when the header carries what a well-formed sender writes, else what differs.
std::string headerFault(const Frame& frame);

// Cuts frames out of one connection's byte stream; an unfinished frame waits for more bytes.
class Reader {
public:
    void append(std::span<const std::uint8_t> bytes);
    // The next whole frame, body unscrambled; nothing until one is complete.
    std::optional<Frame> next();
    std::size_t buffered() const { return buffer_.size() - offset_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t offset_ = 0;
};

}  // namespace test_support::wire
