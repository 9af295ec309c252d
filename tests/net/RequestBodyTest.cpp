/*
 * Checks the writer of request bodies from two sides: against bytes written out by hand, and by
 * handing its output to QXByteArray, which must give the same values back in the same order. The
 * second half feeds it values just outside a field's range and then the ends of the ranges
 * themselves, looking at ok() and problem() rather than at the bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "libs/QXByteArray.h"
#include "net/RequestBody.h"

TEST(RequestBody, EncodesEachFieldFormLittleEndianWithoutPadding) {
    RequestBody body;
    body.u8(255).u16(0x1234).i32(-2).u32(4294967295LL).stringUShort("ab").cString("cd").raw("ef");
    ASSERT_TRUE(body.ok());
    // -2 becomes FE FF FF FF and 4294967295 becomes FF FF FF FF. stringUShort puts the length 02
    // 00 before its text, cString puts a zero byte after it, and raw adds neither.
    EXPECT_EQ(body.bytes(), (Bytes{0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0x02, 0x00, 'a', 'b', 'c', 'd', 0x00, 'e', 'f'}));

    // What the client writes, the reader takes back field by field.
    const std::string nick = "\xE7\x8E\xA9\xE5\xAE\xB6";  // UTF-8 bytes as held
    RequestBody login;
    login.stringUShort("").cString(nick).i32(-123456).u16(0).u8(0).raw(std::string(300, 'x'));
    QXByteArray r(login.bytes());
    EXPECT_EQ(r.readStringUShort(), "");
    EXPECT_EQ(r.readCString(), nick);
    EXPECT_EQ(r.readInt(), -123456);
    EXPECT_EQ(r.readUShort(), 0);
    EXPECT_EQ(r.readByte(), 0);
    EXPECT_EQ(r.readString(300), std::string(300, 'x'));
    EXPECT_EQ(r.getAvailable(), 0u);
}

TEST(RequestBody, ValuesThatDoNotFitTheirFieldMakeTheBodyInvalidInsteadOfWrapping) {
    struct Case {
        const char* what;
        void (*write)(RequestBody&);
    };
    const Case cases[] = {
        {"u8 above 255", [](RequestBody& b) { b.u8(256); }},
        {"u8 negative", [](RequestBody& b) { b.u8(-1); }},
        {"u16 above 65535", [](RequestBody& b) { b.u16(65536); }},
        {"i32 above 2^31-1", [](RequestBody& b) { b.i32(2147483648LL); }},
        {"i32 below -2^31", [](RequestBody& b) { b.i32(-2147483649LL); }},
        {"u32 negative", [](RequestBody& b) { b.u32(-1); }},
        {"u32 above 2^32-1", [](RequestBody& b) { b.u32(4294967296LL); }},
        {"text longer than a u16 length", [](RequestBody& b) { b.stringUShort(std::string(65536, 'a')); }},
        {"NUL inside a NUL-terminated text", [](RequestBody& b) { b.cString(std::string("a\0b", 3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestBody body;
        // The bad write stands between two good ones, so an error that a later fitting write
        // clears would show.
        body.u8(1);
        c.write(body);
        body.u8(2);
        EXPECT_FALSE(body.ok());
        EXPECT_FALSE(body.problem().empty());
    }
    RequestBody edges;
    edges.u8(0).u16(65535).i32(-2147483648LL).i32(2147483647).u32(0).stringUShort(std::string(65535, 'a'));
    EXPECT_TRUE(edges.ok()) << edges.problem();
}
