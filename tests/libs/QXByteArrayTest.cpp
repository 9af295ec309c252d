/*
 * Runs a byte buffer with a moving position through reads and writes and checks both the value and
 * where the position ends up. Two tests are tables: each row holds input bytes and a callable that
 * makes one read and turns the result into text, so numbers and strings share one expected column.
 * The other two drive a buffer through a sequence of calls, where each step starts at the position
 * the step before left, so the order of their lines matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "libs/QXByteArray.h"

namespace {

using Read = std::function<std::string(QXByteArray&)>;

// Quotes the text and appends its size, so trailing NUL bytes count in the comparison: "ab"
// followed by two NULs ends in #4, while a plain "ab" ends in #2.
std::string text(const std::string& s) { return "\"" + s + "\"#" + std::to_string(s.size()); }

// std::to_string prints each result in its own type, so signedness shows in the text: the bytes FF
// FF give -1 through readShort and 65535 through readUShort.
const Read readByte = [](QXByteArray& b) { return std::to_string(b.readByte()); };
const Read readUByte = [](QXByteArray& b) { return std::to_string(b.readUByte()); };
const Read readShort = [](QXByteArray& b) { return std::to_string(b.readShort()); };
const Read readUShort = [](QXByteArray& b) { return std::to_string(b.readUShort()); };
const Read readInt = [](QXByteArray& b) { return std::to_string(b.readInt()); };
const Read readUInt = [](QXByteArray& b) { return std::to_string(b.readUInt()); };
const Read readInt64 = [](QXByteArray& b) { return std::to_string(b.readInt64()); };
const Read readStringUShort = [](QXByteArray& b) { return text(b.readStringUShort()); };
const Read readStringByte = [](QXByteArray& b) { return text(b.readStringByte()); };
const Read readCString = [](QXByteArray& b) { return text(b.readCString()); };
// The count is captured by value because the returned callable outlives this call.
Read readString(std::size_t n) {
    return [n](QXByteArray& b) { return text(b.readString(n)); };
}
Read readBuf(std::size_t n) {
    return [n](QXByteArray& b) { return text(b.readBuf(n)); };
}

// One row of a read table. The byte order comes last and has a default, so only the big-endian
// rows need to name it.
struct ReadCase {
    const char* what;
    Bytes in;
    Read read;
    std::string expected;
    std::size_t posAfter;
    QXByteArray::Endian order = QXByteArray::ENDIAN_LITTLE;
};

}  // namespace

TEST(QXByteArray, EveryReadFormGivesItsValueAndConsumesItsWidth) {
    using std::string_literals::operator""s;
    // Little-endian puts the low byte first: 34 12 is 0x1234, or 4660. The row for 2^53+1 catches
    // a detour through double, which cannot hold 9007199254740993. A NUL-terminated text takes its
    // NUL along without returning it, so 'a' 'b' 0 yields two characters and moves three bytes;
    // without a NUL the result is empty and the position stays.
    const ReadCase cases[] = {
        {"u8 top value", {0xFF}, readByte, "255", 1},
        {"unsigned u8", {0x80, 0x01}, readUByte, "128", 1},
        {"i16 little-endian", {0x34, 0x12}, readShort, "4660", 2},
        {"i16 negative", {0xFF, 0xFF}, readShort, "-1", 2},
        {"u16 top value", {0xFF, 0xFF}, readUShort, "65535", 2},
        {"i32 negative", {0xFE, 0xFF, 0xFF, 0xFF}, readInt, "-2", 4},
        {"u32 little-endian", {0x01, 0x02, 0x03, 0x04}, readUInt, "67305985", 4},
        {"u32 top bit", {0xFE, 0xFF, 0xFF, 0xFF}, readUInt, "4294967294", 4},
        {"64-bit one", {1, 0, 0, 0, 0, 0, 0, 0}, readInt64, "1", 8},
        {"64-bit 2^53", {0, 0, 0, 0, 0, 0, 0x20, 0}, readInt64, "9007199254740992", 8},
        {"64-bit 2^53+1 exact", {1, 0, 0, 0, 0, 0, 0x20, 0}, readInt64, "9007199254740993", 8},
        {"64-bit all ones", Bytes(8, 0xFF), readInt64, "18446744073709551615", 8},
        {"64-bit high bytes", {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}, readInt64,
         "72623859790382856", 8},
        {"u16 big-endian", {0x12, 0x34}, readUShort, "4660", 2, QXByteArray::ENDIAN_BIG},
        {"u32 big-endian", {0x01, 0x02, 0x03, 0x04}, readUInt, "16909060", 4,
         QXByteArray::ENDIAN_BIG},
        {"64-bit big-endian", {0, 0, 0, 0, 0, 0, 0, 1}, readInt64, "1", 8,
         QXByteArray::ENDIAN_BIG},
        {"fixed text keeps NUL padding", {'a', 'b', 0, 0, 'z'}, readString(4), text("ab\0\0"s), 4},
        {"fixed text of zero bytes", {'a'}, readString(0), text(""), 0},
        {"readBuf is a fixed text", {'x', 'y', 'z'}, readBuf(2), text("xy"), 2},
        {"u16-length text", {3, 0, 'a', 'b', 'c', 'd'}, readStringUShort, text("abc"), 5},
        {"u16-length empty text", {0, 0, 'a'}, readStringUShort, text(""), 2},
        {"u8-length text", {2, 'h', 'i', 'x'}, readStringByte, text("hi"), 3},
        {"u8-length zero", {0, 'x'}, readStringByte, text(""), 1},
        {"NUL-terminated text", {'a', 'b', 0, 'c', 'd', 0}, readCString, text("ab"), 3},
        {"NUL at the position", {0, 'x'}, readCString, text(""), 1},
        {"no NUL ahead consumes nothing", {'a', 'b', 'c'}, readCString, text(""), 0},
        {"nothing left", {}, readCString, text(""), 0},
        {"texts are bytes as sent", {0xE4, 0xBD, 0xA0, 0xFF, 0}, readCString,
         text("\xE4\xBD\xA0\xFF"), 5},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new buffer per row starts at position 0, so posAfter is also the number of bytes the
        // read consumed.
        QXByteArray buffer(c.in, c.order);
        EXPECT_EQ(c.read(buffer), c.expected);
        EXPECT_EQ(buffer.getPos(), c.posAfter);
        EXPECT_EQ(buffer.getAvailable(), c.in.size() - c.posAfter);
    }
}

TEST(QXByteArray, ReadsPastTheEndFailAndConsumeNothing) {
    // The loop does not compare the expected column here, since the read has to throw before it
    // yields a value.
    const ReadCase cases[] = {
        {"u8 of nothing", {}, readByte, "", 0},
        {"i16 of one byte", {1}, readShort, "", 0},
        {"u16 of one byte", {1}, readUShort, "", 0},
        {"i32 of three bytes", {1, 2, 3}, readInt, "", 0},
        {"u32 of three bytes", {1, 2, 3}, readUInt, "", 0},
        {"64-bit of seven bytes", Bytes(7, 1), readInt64, "", 0},
        {"fixed text longer than the rest", {'a', 'b', 'c', 'd'}, readString(5), "", 0},
        {"u8 length of nothing", {}, readStringByte, "", 0},
        {"u16 length of one byte", {5}, readStringUShort, "", 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        QXByteArray buffer(c.in);
        EXPECT_THROW(c.read(buffer), QXReadError);
        EXPECT_EQ(buffer.getPos(), 0u);
    }
    // A length that promises more than remains fails after taking the length field.
    QXByteArray shortText(Bytes{5, 0, 'a', 'b', 'c', 'd'});
    // The length field says 5 but four bytes follow it. Only the exception is checked, because the
    // two length bytes are already consumed.
    EXPECT_THROW(shortText.readStringUShort(), QXReadError);
    QXByteArray shortByteText(Bytes{3, 'a', 'b'});
    EXPECT_THROW(shortByteText.readStringByte(), QXReadError);
}

TEST(QXByteArray, FieldsOfOneBodyAreReadInTurnUntilTheDataEnds) {
    // The fields are a byte 1, the little-endian integer 10 27 00 00 (0x2710, or 10000), two
    // NUL-terminated texts, and a text with a one-byte length of 2. Their widths 1 + 4 + 3 + 3 + 3
    // add up to the 14 bytes checked below.
    QXByteArray body(Bytes{1, 0x10, 0x27, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 2, 'o', 'k'});
    EXPECT_EQ(body.readByte(), 1);
    EXPECT_EQ(body.readUInt(), 10000u);
    EXPECT_EQ(body.readCString(), "ab");
    EXPECT_EQ(body.readCString(), "cd");
    EXPECT_EQ(body.readStringByte(), "ok");
    // At the end of the data this read returns an empty text, while readByte() throws, so an empty
    // result alone does not tell an empty field from the end.
    EXPECT_EQ(body.readCString(), "");
    EXPECT_EQ(body.getPos(), 14u);
    EXPECT_THROW(body.readByte(), QXReadError);
    body.setPos(0);  // a body can be read again from its first byte
    EXPECT_EQ(body.readByte(), 1);
}

TEST(QXByteArray, WritesAppendAndReadBytesCarriesTheUnreadRestIntoAFreshBuffer) {
    QXByteArray buffer(QXByteArray::ENDIAN_LITTLE);
    // The writes chain and each appends behind the last: 2 + 4 + 2 bytes. Only the integer depends
    // on the byte order; raw bytes and text go in as given.
    buffer.writeBuf(Bytes{1, 2}).writeUInt(0x0A0B0C0D).writeBuf(std::string_view("xy"));
    EXPECT_EQ(buffer.bytes(), (Bytes{1, 2, 0x0D, 0x0C, 0x0B, 0x0A, 'x', 'y'}));

    QXByteArray big(QXByteArray::ENDIAN_BIG);
    big.writeUInt(0x0A0B0C0D);
    EXPECT_EQ(big.bytes(), (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));

    // Writing leaves the position behind the last byte, so it has to go back before anything can
    // be read.
    buffer.setPos(0);
    EXPECT_EQ(buffer.readUShort(), 0x0201);
    QXByteArray rest(QXByteArray::ENDIAN_LITTLE);
    // Two of the eight bytes are read, so the remaining six move over, and the source ends with
    // nothing available.
    buffer.readBytes(rest, 0, buffer.getAvailable());
    EXPECT_EQ(buffer.getAvailable(), 0u);
    rest.writeBuf(Bytes{'z'});  // the next write appends behind the carried bytes
    EXPECT_EQ(rest.bytes(), (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 'x', 'y', 'z'}));
    rest.setPos(0);
    EXPECT_EQ(rest.readUInt(), 0x0A0B0C0Du);

    // Writing after moving back overwrites in place and grows only past the end.
    rest.setPos(5);
    // Position 5 holds 'y'. Y and Z replace the bytes at 5 and 6, and W lands at 7, one past the
    // old end, so the size grows from 7 to 8.
    rest.writeBuf(std::string_view("YZW"));
    EXPECT_EQ(rest.bytes(), (Bytes{0x0D, 0x0C, 0x0B, 0x0A, 'x', 'Y', 'Z', 'W'}));

    QXByteArray tooFew(Bytes{1, 2});
    EXPECT_THROW(tooFew.readBytes(rest, 0, 3), QXReadError);
}
