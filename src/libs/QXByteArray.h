#pragma once
// Byte buffer with one read/write position, used to read reply and notice bodies of the game
// server field by field. A read that needs more bytes than remain throws QXReadError; the
// dispatcher catches it for that one body.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "libs/Bytes.h"

class QXReadError : public std::out_of_range {
public:
    QXReadError(std::size_t wanted, std::size_t available);
    std::size_t wanted() const { return wanted_; }
    std::size_t available() const { return available_; }

private:
    std::size_t wanted_;
    std::size_t available_;
};

class QXByteArray {
public:
    enum class Endian { Little, Big };
    static constexpr Endian ENDIAN_LITTLE = Endian::Little;
    static constexpr Endian ENDIAN_BIG = Endian::Big;
    static constexpr Endian deviceEndian() {
        return std::endian::native == std::endian::big ? Endian::Big : Endian::Little;
    }

    explicit QXByteArray(Endian order = deviceEndian()) : order_(order) {}
    // A body buffer: holds the bytes, positioned at the first one.
    explicit QXByteArray(Bytes bytes, Endian order = deviceEndian())
        : bytes_(std::move(bytes)), order_(order) {}

    // Writes at the position (overwriting, then growing) and moves the position past the bytes.
    QXByteArray& writeBuf(const std::uint8_t* data, std::size_t count);
    QXByteArray& writeBuf(const Bytes& data) { return writeBuf(data.data(), data.size()); }
    QXByteArray& writeBuf(std::string_view text);
    QXByteArray& writeUInt(std::uint32_t value);

    void setPos(std::size_t pos);  // clamped to the length
    std::size_t getPos() const { return pos_; }
    std::size_t getLen() const { return bytes_.size(); }
    std::size_t getAvailable() const { return bytes_.size() - pos_; }
    Endian endian() const { return order_; }
    const Bytes& bytes() const { return bytes_; }

    // Copies the next count bytes into target from its byte `offset` on; the target keeps
    // nothing behind them and its position stands after them, so later writes append.
    void readBytes(QXByteArray& target, std::size_t offset, std::size_t count);

    std::uint8_t readByte();
    std::uint8_t readUByte() { return readByte(); }
    std::int16_t readShort() { return static_cast<std::int16_t>(readUShort()); }
    std::uint16_t readUShort() { return static_cast<std::uint16_t>(readUnsigned(2)); }
    std::int32_t readInt() { return static_cast<std::int32_t>(readUInt()); }
    std::uint32_t readUInt() { return static_cast<std::uint32_t>(readUnsigned(4)); }
    // A 64-bit count, read exactly as an unsigned value (all-ones reads as 2^64 - 1).
    std::uint64_t readInt64() { return readUnsigned(8); }

    // Exactly n bytes as a text, NUL bytes included.
    std::string readString(std::size_t n);
    std::string readStringBytes(std::size_t n) { return readString(n); }
    std::string readBuf(std::size_t n) { return readString(n); }
    std::string readStringUShort() { return readString(readUShort()); }
    std::string readStringByte() { return readString(readByte()); }
    // The text up to the next NUL, consuming the NUL. Never fails: with no NUL ahead it gives
    // an empty text and consumes nothing.
    std::string readCString();

private:
    void need(std::size_t count) const;
    std::uint64_t readUnsigned(std::size_t width);

    Bytes bytes_;
    std::size_t pos_ = 0;
    Endian order_;
};
