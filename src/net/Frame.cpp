/*
 * Turns message bodies into wire frames and a received byte stream back into messages. Outgoing
 * data passes a check of id and size before the header is written and the body scrambled behind
 * it; the pack functions differ only in where the key and the output buffer come from. Incoming
 * reads go through FrameCutter, which keeps the unfinished tail between calls, so reads must be
 * fed in stream order and the cutter cleared when a new stream starts. Both directions share one
 * vectorised loop.
 */
#include "net/Frame.h"

#include <engine/Log.h>

#include <cstring>

namespace frame {
namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: 0x34 0x12 reads as
// 0x1234. The caller must have checked that two bytes are there.
std::uint16_t readU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

}  // namespace

namespace {

// Sixteen bytes at a time through the compiler's vector types (SSE2/NEON), then byte by byte.
using Lane = std::uint8_t __attribute__((vector_size(16)));

// Both steps must compute the same function, since the position of a byte alone decides which one
// handles it: of 35 bytes, 32 go through laneStep and 3 through step. dst may equal src, because
// each lane is loaded before it is stored, but a partial overlap would read bytes already changed.
template <typename Step, typename LaneStep>
void transform(std::uint8_t* dst, const std::uint8_t* src, std::size_t count, Step step,
               LaneStep laneStep) {
    std::size_t i = 0;
    for (; i + sizeof(Lane) <= count; i += sizeof(Lane)) {
        Lane v;
        // memcpy permits any alignment; a body starts 11 bytes into its frame, so it is rarely
        // aligned to 16.
        std::memcpy(&v, src + i, sizeof v);
        v = laneStep(v);
        std::memcpy(dst + i, &v, sizeof v);
    }
    for (; i < count; ++i) dst[i] = step(src[i]);
}

// With key 5 the byte 10 becomes (10 ^ 5) + 5 = 20; unscrambleTo undoes the steps in reverse
// order, (20 - 5) ^ 5 = 10. Lane elements wrap modulo 256 just as the casts make the single bytes
// do.
void scrambleTo(std::uint8_t key, std::uint8_t* dst, const std::uint8_t* src, std::size_t count) {
    const Lane k = Lane{} + key;
    transform(
        dst, src, count, [key](std::uint8_t b) { return static_cast<std::uint8_t>((b ^ key) + key); },
        [k](Lane v) { return (v ^ k) + k; });
}

void unscrambleTo(std::uint8_t key, std::uint8_t* dst, const std::uint8_t* src, std::size_t count) {
    const Lane k = Lane{} + key;
    transform(
        dst, src, count,
        [key](std::uint8_t c) { return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c - key) ^ key); },
        [k](Lane v) { return (v - k) ^ k; });
}

}  // namespace

void scramble(std::uint8_t key, std::uint8_t* data, std::size_t count) {
    scrambleTo(key, data, data, count);
}

void unscramble(std::uint8_t key, std::uint8_t* data, std::size_t count) {
    unscrambleTo(key, data, data, count);
}

Bytes encrypt(std::uint8_t key, std::span<const std::uint8_t> bytes) {
    Bytes out(bytes.begin(), bytes.end());
    scramble(key, out.data(), out.size());
    return out;
}

Bytes decrypt(std::uint8_t key, std::span<const std::uint8_t> bytes) {
    Bytes out(bytes.begin(), bytes.end());
    unscramble(key, out.data(), out.size());
    return out;
}

namespace {

// Must run before writeFrame, whose 16-bit casts would silently turn id 65536 into 0 and record a
// wrong length for a longer body.
bool acceptable(int id, std::size_t bodySize) {
    if (id < 0 || id > MAX_ID) {
        ENGINE_LOG(Error) << "frame refused: message id " << id << " is outside 0..65535";
        return false;
    }
    if (bodySize > MAX_BODY) {
        ENGINE_LOG(Error) << "frame refused: body of " << bodySize << " bytes for message " << id
                          << " exceeds 65535";
        return false;
    }
    return true;
}

// Needs an id and size already passed by acceptable. The body must not point into `out`, because
// the resize may move that buffer.
void writeFrame(Bytes& out, int id, std::span<const std::uint8_t> body, std::uint8_t key) {
    const std::size_t start = out.size();
    const auto length = static_cast<std::uint16_t>(body.size());
    const auto wireId = static_cast<std::uint16_t>(id);
    out.resize(start + HEADER_SIZE + body.size());
    std::uint8_t* h = out.data() + start;
    h[0] = static_cast<std::uint8_t>(length);
    h[1] = static_cast<std::uint8_t>(length >> 8);
    h[2] = VERSION;
    h[3] = static_cast<std::uint8_t>(wireId);
    h[4] = static_cast<std::uint8_t>(wireId >> 8);
    h[5] = key;
    h[6] = 0;                      // flag
    h[7] = h[8] = h[9] = h[10] = 0;  // code
    scrambleTo(key, h + HEADER_SIZE, body.data(), body.size());
}

}  // namespace

bool packInto(Bytes& out, int id, std::span<const std::uint8_t> body, std::uint8_t key) {
    if (!acceptable(id, body.size())) return false;
    writeFrame(out, id, body, key);
    return true;
}

std::optional<Bytes> pack(int id, std::span<const std::uint8_t> body, std::uint8_t key) {
    Bytes out;
    if (!packInto(out, id, body, key)) return std::nullopt;
    return out;
}

std::optional<Bytes> pack(int id, std::span<const std::uint8_t> body, const KeySource& nextKey) {
    if (!acceptable(id, body.size())) return std::nullopt;
    Bytes out;
    writeFrame(out, id, body, nextKey());
    return out;
}

std::optional<Frame> unpack(std::span<const std::uint8_t> frameBytes) {
    if (frameBytes.size() < HEADER_SIZE) return std::nullopt;
    // The length must match exactly, so trailing bytes are refused as well: a header that says 3
    // needs 14 bytes in all.
    if (readU16(frameBytes.data()) != frameBytes.size() - HEADER_SIZE) return std::nullopt;
    Frame f;
    f.id = readU16(frameBytes.data() + 3);
    f.key = frameBytes[5];
    f.body.assign(frameBytes.begin() + HEADER_SIZE, frameBytes.end());
    unscramble(f.key, f.body.data(), f.body.size());
    return f;
}

FrameBatch FrameCutter::feed(std::span<const std::uint8_t> data) {
    // With nothing buffered the frames are cut straight from the read and only its unfinished
    // tail is copied. Otherwise the read is appended; the consumed front is dropped only when
    // it is at least half the buffer, so every byte is moved a bounded number of times however
    // the reads are split.
    std::span<const std::uint8_t> stream = data;
    // Remembered now because the append below changes buffered(), and the end of the function must
    // know which storage `stream` refers to.
    const bool direct = buffered() == 0;
    if (!direct) {
        // With 1000 bytes stored, an offset of 600 moves the 400 unread bytes to the front, while
        // an offset of 300 leaves everything in place.
        if (offset_ * 2 >= buffer_.size()) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset_));
            offset_ = 0;
        }
        buffer_.insert(buffer_.end(), data.begin(), data.end());
        // Taken after the insert, which may reallocate the buffer.
        stream = std::span<const std::uint8_t>(buffer_).subspan(offset_);
    }

    // First find the frames, then unscramble their bodies into one block.
    FrameBatch batch;
    std::size_t at = 0;
    std::size_t bodyBytes = 0;
    while (batch.frames_.size() < MAX_FRAMES_PER_READ) {
        const std::size_t left = stream.size() - at;
        if (left < HEADER_SIZE) break;
        const std::uint8_t* h = stream.data() + at;
        const std::size_t length = readU16(h);
        if (left < HEADER_SIZE + length) break;
        // For now the view refers to the still scrambled bytes in `stream`; the loop below
        // redirects it to the batch's own block.
        batch.frames_.push_back({readU16(h + 3), h[5], stream.subspan(at + HEADER_SIZE, length)});
        bodyBytes += length;
        at += HEADER_SIZE + length;
    }
    if (bodyBytes > 0) {
        // The total is known by now, so the block never grows and the views into it stay valid,
        // even when the batch is moved.
        batch.bodies_.reset(new std::uint8_t[bodyBytes]);
        std::uint8_t* out = batch.bodies_.get();
        for (FrameView& f : batch.frames_) {
            unscrambleTo(f.key, out, f.body.data(), f.body.size());
            f.body = std::span<const std::uint8_t>(out, f.body.size());
            out += f.body.size();
        }
    } else {
        // Even an empty view would still point into the read or the buffer, neither of which the
        // batch owns.
        for (FrameView& f : batch.frames_) f.body = {};
    }

    // Consuming has to wait until the bodies are copied out, because the views referred to this
    // storage until then.
    if (direct) {
        buffer_.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
        offset_ = 0;
    } else {
        offset_ += at;
        if (offset_ == buffer_.size()) {
            buffer_.clear();
            offset_ = 0;
        }
    }
    return batch;
}

void FrameCutter::clear() {
    buffer_.clear();
    offset_ = 0;
}

}  // namespace frame
