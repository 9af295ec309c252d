/*
 * Reads and writes raw bytes at one shared position, laying out multi-byte integers in the
 * buffer's chosen byte order. The reads call need() before they touch anything, so one that fails
 * leaves the position where it was; readCString() looks for its NUL instead. Writes go through
 * writeBuf(), and pos_ stays at or below the length throughout.
 */
#include "libs/QXByteArray.h"

#include <algorithm>
#include <cstring>

QXReadError::QXReadError(std::size_t wanted, std::size_t available)
    : std::out_of_range("end of data: read of " + std::to_string(wanted) + " bytes with " +
                        std::to_string(available) + " left"),
      wanted_(wanted),
      available_(available) {}

QXByteArray& QXByteArray::writeBuf(const std::uint8_t* data, std::size_t count) {
    if (count == 0) return *this;
    if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);
    std::memcpy(bytes_.data() + pos_, data, count);
    pos_ += count;
    return *this;
}

QXByteArray& QXByteArray::writeBuf(std::string_view text) {
    return writeBuf(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

QXByteArray& QXByteArray::writeUInt(std::uint32_t value) {
    std::uint8_t out[4];
    for (int i = 0; i < 4; ++i) {
        // 0x01020304 is stored as 04 03 02 01 in little order (shifts 0, 8, 16, 24) and as 01 02
        // 03 04 in big.
        int shift = order_ == Endian::Little ? 8 * i : 8 * (3 - i);
        out[i] = static_cast<std::uint8_t>(value >> shift);
    }
    return writeBuf(out, 4);
}

void QXByteArray::setPos(std::size_t pos) { pos_ = std::min(pos, bytes_.size()); }

void QXByteArray::need(std::size_t count) const {
    // Comparing with what is left, rather than adding count to pos_, keeps a huge count from
    // wrapping round.
    if (count > getAvailable()) throw QXReadError(count, getAvailable());
}

void QXByteArray::readBytes(QXByteArray& target, std::size_t offset, std::size_t count) {
    need(count);
    target.bytes_.resize(offset);
    target.bytes_.insert(target.bytes_.end(), bytes_.begin() + pos_, bytes_.begin() + pos_ + count);
    target.pos_ = target.bytes_.size();
    pos_ += count;
}

std::uint8_t QXByteArray::readByte() {
    need(1);
    return bytes_[pos_++];
}

std::uint64_t QXByteArray::readUnsigned(std::size_t width) {
    need(width);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // Takes the most significant byte first: bytes 01 02 give 0x0201 (513) in little order and
        // 0x0102 (258) in big.
        std::size_t at = order_ == Endian::Little ? width - 1 - i : i;
        value = (value << 8) | bytes_[pos_ + at];
    }
    pos_ += width;
    return value;
}

std::string QXByteArray::readString(std::size_t n) {
    need(n);
    std::string text(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return text;
}

std::string QXByteArray::readCString() {
    auto begin = bytes_.begin() + pos_;
    auto nul = std::find(begin, bytes_.end(), std::uint8_t{0});
    // The unmoved position tells this case from a real empty text, which moves it by one.
    if (nul == bytes_.end()) return {};
    std::string text(begin, nul);
    pos_ = static_cast<std::size_t>(nul - bytes_.begin()) + 1;
    return text;
}
