#include "net/Frame.h"

#include <engine/Log.h>

namespace frame {
namespace {

std::uint16_t readU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

}  // namespace

void scramble(std::uint8_t key, std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<std::uint8_t>((data[i] ^ key) + key);
}

void unscramble(std::uint8_t key, std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(data[i] - key) ^ key);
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
    std::uint8_t* b = h + HEADER_SIZE;
    for (std::size_t i = 0; i < body.size(); ++i)
        b[i] = static_cast<std::uint8_t>((body[i] ^ key) + key);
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
    if (readU16(frameBytes.data()) != frameBytes.size() - HEADER_SIZE) return std::nullopt;
    Frame f;
    f.id = readU16(frameBytes.data() + 3);
    f.key = frameBytes[5];
    f.body.assign(frameBytes.begin() + HEADER_SIZE, frameBytes.end());
    unscramble(f.key, f.body.data(), f.body.size());
    return f;
}

std::vector<Frame> FrameCutter::feed(std::span<const std::uint8_t> data) {
    // Compact only when the consumed front is at least half the buffer, so every byte is
    // moved a bounded number of times however the reads are split.
    if (offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    } else if (offset_ > 0 && offset_ * 2 >= buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset_));
        offset_ = 0;
    }
    buffer_.insert(buffer_.end(), data.begin(), data.end());

    std::vector<Frame> frames;
    while (frames.size() < MAX_FRAMES_PER_READ) {
        const std::size_t left = buffer_.size() - offset_;
        if (left < HEADER_SIZE) break;
        const std::uint8_t* h = buffer_.data() + offset_;
        const std::size_t length = readU16(h);
        if (left < HEADER_SIZE + length) break;
        Frame& f = frames.emplace_back();
        f.id = readU16(h + 3);
        f.key = h[5];
        f.body.resize(length);
        const std::uint8_t* src = h + HEADER_SIZE;
        const std::uint8_t key = f.key;
        for (std::size_t i = 0; i < length; ++i)
            f.body[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(src[i] - key) ^ key);
        offset_ += HEADER_SIZE + length;
    }
    if (offset_ == buffer_.size()) {
        buffer_.clear();
        offset_ = 0;
    }
    return frames;
}

void FrameCutter::clear() {
    buffer_.clear();
    offset_ = 0;
}

}  // namespace frame
