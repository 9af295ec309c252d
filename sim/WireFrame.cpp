/*
 * Encodes and decodes frames made of a little-endian header (length, version, id, key, flag, code)
 * and a body scrambled byte by byte. write() appends a whole frame to a buffer; Reader gathers
 * chunks of any size and hands out a frame once it is complete. Reader accepts header values as
 * they come and leaves judging them to headerFault().
 */
#include "sim/WireFrame.h"

namespace test_support::wire {

namespace {

// Low byte first: 0x1234 becomes 34 12.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

std::uint16_t getU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

std::uint32_t getU32(const std::uint8_t* at) {
    // Widening before the shift keeps a high top byte from running into the sign bit of int.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

// With key 200 and plain 100, the XOR gives 172 and the sum 372 wraps to 116. Key 0 leaves bytes
// unchanged.
std::uint8_t scrambleByte(std::uint8_t key, std::uint8_t plain) {
    return static_cast<std::uint8_t>(((plain ^ key) + key) & 0xFF);
}

std::uint8_t unscrambleByte(std::uint8_t key, std::uint8_t wire) {
    // Undoes the steps in reverse: 116 - 200 wraps to 172, and XOR with 200 gives 100.
    return static_cast<std::uint8_t>(((wire - key) & 0xFF) ^ key);
}

bool write(std::vector<std::uint8_t>& out, std::uint16_t id, std::span<const std::uint8_t> body,
           std::uint8_t key) {
    // Checked before anything is appended, so a refused frame leaves out untouched.
    if (body.size() > kMaxBody) return false;
    out.reserve(out.size() + kHeaderSize + body.size());
    putU16(out, static_cast<std::uint16_t>(body.size()));
    out.push_back(kVersion);
    putU16(out, id);
    out.push_back(key);
    out.push_back(kFlag);
    putU32(out, kCode);
    for (std::uint8_t b : body) out.push_back(scrambleByte(key, b));
    return true;
}

std::string headerFault(const Frame& frame) {
    std::string fault;
    auto note = [&fault](const std::string& what) { fault += (fault.empty() ? "" : ", ") + what; };
    if (frame.version != kVersion) note("version " + std::to_string(frame.version) + " (expected 1)");
    if (frame.flag != kFlag) note("flag " + std::to_string(frame.flag) + " (expected 0)");
    if (frame.code != kCode) note("code " + std::to_string(frame.code) + " (expected 0)");
    return fault;
}

void Reader::append(std::span<const std::uint8_t> bytes) {
    // Consumed bytes are dropped here rather than in next(), which saves shifting the buffer for
    // every frame.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(offset_));
    offset_ = 0;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<Frame> Reader::next() {
    if (buffered() < kHeaderSize) return std::nullopt;
    const std::uint8_t* at = buffer_.data() + offset_;
    Frame f;
    f.length = getU16(at);
    // The length excludes the header. Nothing is consumed yet, so the next call starts again at
    // the same header.
    if (buffered() < kHeaderSize + f.length) return std::nullopt;
    f.version = at[2];
    f.id = getU16(at + 3);
    f.key = at[5];
    f.flag = at[6];
    f.code = getU32(at + 7);
    f.body.reserve(f.length);
    for (std::size_t i = 0; i < f.length; ++i) f.body.push_back(unscrambleByte(f.key, at[kHeaderSize + i]));
    offset_ += kHeaderSize + f.length;
    return f;
}

}  // namespace test_support::wire
