#pragma once
// The game server's wire frames: an 11-byte little-endian header and a body scrambled with a
// key chosen for that frame alone.
//
//   offset 0 u16 body length | 2 u8 version (1) | 3 u16 message id | 5 u8 key | 6 u8 flag (0)
//   | 7 u32 code (0) | 11 body
//
// Scrambling turns each body byte b into ((b ^ k) + k) mod 256; unscrambling turns c into
// ((c - k) mod 256) ^ k. Key 0 leaves the body unchanged.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "libs/Bytes.h"

namespace frame {

inline constexpr std::size_t HEADER_SIZE = 11;
inline constexpr std::size_t MAX_BODY = 65535;
inline constexpr std::uint8_t VERSION = 1;
inline constexpr int MAX_ID = 65535;
// At most this many frames are cut from the stream per read; the rest wait for the next one.
inline constexpr std::size_t MAX_FRAMES_PER_READ = 1000;

// Source of the per-frame key; the connection draws it from the seeded random generator.
using KeySource = std::function<std::uint8_t()>;

void scramble(std::uint8_t key, std::uint8_t* data, std::size_t count);
void unscramble(std::uint8_t key, std::uint8_t* data, std::size_t count);
Bytes encrypt(std::uint8_t key, std::span<const std::uint8_t> bytes);
Bytes decrypt(std::uint8_t key, std::span<const std::uint8_t> bytes);

// Appends one whole frame to `out`. Refuses (logs, appends nothing, returns false) an id
// outside 0..65535 or a body longer than 65535 bytes, which the header could not describe.
bool packInto(Bytes& out, int id, std::span<const std::uint8_t> body, std::uint8_t key);
std::optional<Bytes> pack(int id, std::span<const std::uint8_t> body, std::uint8_t key);
// Draws the key from `nextKey` only once the id and body are known to be acceptable.
std::optional<Bytes> pack(int id, std::span<const std::uint8_t> body, const KeySource& nextKey);

struct Frame {
    std::uint16_t id = 0;
    std::uint8_t key = 0;
    Bytes body;  // unscrambled
    bool operator==(const Frame&) const = default;
};

// Splits one whole frame into id and unscrambled body; nothing when the bytes are not exactly
// one frame.
std::optional<Frame> unpack(std::span<const std::uint8_t> frameBytes);

// One cut frame; the body (unscrambled) lives in the batch it came with.
struct FrameView {
    std::uint16_t id = 0;
    std::uint8_t key = 0;
    std::span<const std::uint8_t> body;
};

// The frames of one read, in stream order. All bodies share one block, so a read costs two
// allocations however many frames it carries. Movable, not copyable (the views point into it).
class FrameBatch {
public:
    FrameBatch() = default;
    FrameBatch(FrameBatch&&) = default;
    FrameBatch& operator=(FrameBatch&&) = default;

    std::size_t size() const { return frames_.size(); }
    bool empty() const { return frames_.empty(); }
    const FrameView& operator[](std::size_t i) const { return frames_[i]; }
    auto begin() const { return frames_.begin(); }
    auto end() const { return frames_.end(); }

private:
    friend class FrameCutter;
    std::unique_ptr<std::uint8_t[]> bodies_;
    std::vector<FrameView> frames_;
};

// Cuts whole frames out of the receive stream. Bytes of an unfinished frame stay buffered and
// are completed by later reads. Work per read is linear in the bytes it handles: frames are cut
// straight from the read when nothing is buffered, consumed bytes are skipped by an offset and
// the buffer is compacted at most once per read.
class FrameCutter {
public:
    // Takes the bytes of one read and returns the frames now complete (at most
    // MAX_FRAMES_PER_READ), bodies unscrambled.
    FrameBatch feed(std::span<const std::uint8_t> data);
    // Forgets every buffered byte (a new connection starts from a clean stream).
    void clear();
    std::size_t buffered() const { return buffer_.size() - offset_; }

private:
    Bytes buffer_;
    std::size_t offset_ = 0;
};

}  // namespace frame
