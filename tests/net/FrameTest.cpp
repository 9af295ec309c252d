/*
 * Tests the binary message frame: packing and unpacking one frame, scrambling its body with a
 * per-frame key, and cutting frames out of a byte stream. A frame is an eleven-byte header and
 * then the body; the header holds the body length in two bytes, low byte first, a 0x01 byte, the
 * id in two bytes, the key and five zero bytes. The helpers build input with frame::pack and copy
 * the cutter's results into owned frames for comparison. A cutter keeps unfinished bytes between
 * feeds, so the order of feeds within a test matters.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "net/Frame.h"

using frame::Frame;
using frame::FrameCutter;

namespace {

// Packs with a fixed key, which makes the wire bytes predictable. A refusal is recorded as a
// failure but yields empty bytes, so the calling test continues.
Bytes packed(int id, const Bytes& body, std::uint8_t key) {
    auto f = frame::pack(id, body, key);
    EXPECT_TRUE(f.has_value());
    return f.value_or(Bytes{});
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Makes a repeatable pattern that differs by seed and wraps at 256: bodyOf(3, 250) is 250, 1, 8.
Bytes bodyOf(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// Copies each body out of its view, so frames from several feeds can be collected and compared
// with ==.
std::vector<Frame> cut(FrameCutter& cutter, std::span<const std::uint8_t> data) {
    std::vector<Frame> frames;
    for (const frame::FrameView& f : cutter.feed(data))
        frames.push_back(Frame{f.id, f.key, Bytes(f.body.begin(), f.body.end())});
    return frames;
}

}  // namespace

// A body byte b goes out as (b ^ key) + key, modulo 256. With key 0x10 the letter 'a', 0x61,
// becomes 0x71 after the xor and 0x81 after the sum.
TEST(Frame, PacksKnownRequestsByteForByte) {
    struct Case {
        const char* what;
        int id;
        Bytes body;
        std::uint8_t key;
        Bytes wire;
    };
    const Case cases[] = {
        {"heartbeat: empty body", 113, {}, 0x5A,
         {0x00, 0x00, 0x01, 0x71, 0x00, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"login id, key 0x10", 97, {'a', 'b'}, 0x10,
         {0x02, 0x00, 0x01, 0x61, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81, 0x82}},
        {"two-byte id, key 0xFF wraps the sum", 24673, {0x00, 0xFF, 0x80}, 0xFF,
         {0x03, 0x00, 0x01, 0x61, 0x60, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0x7E}},
        {"key 0 sends the body unchanged", 6, {0x01, 0x02, 0x03, 0x00, 0x00, 0x00}, 0x00,
         {0x06, 0x00, 0x01, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00,
          0x00, 0x00}},
        {"largest id", 65535, {0x01, 0x7F}, 0x80,
         {0x02, 0x00, 0x01, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x7F}},
        {"key 1 across the byte edges", 328, {0x00, 0x01, 0xFE, 0xFF}, 0x01,
         {0x04, 0x00, 0x01, 0x48, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00,
          0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(packed(c.id, c.body, c.key), c.wire);
        // Unpacks the literal bytes rather than the packed result, so each direction is checked on
        // its own.
        auto back = frame::unpack(c.wire);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->id, c.id);
        EXPECT_EQ(back->key, c.key);
        EXPECT_EQ(back->body, c.body);
    }

    // A body longer than 255 bytes shows the order of the length bytes: 300 is 0x012C, sent as
    // 0x2C and then 0x01.
    const Bytes longFrame = packed(1, Bytes(300, 0x33), 9);
    ASSERT_EQ(longFrame.size(), 311u);
    EXPECT_EQ(longFrame[0], 0x2C);
    EXPECT_EQ(longFrame[1], 0x01);
}

TEST(Frame, KeyComesFromTheGivenSourceOncePerFrame) {
    std::vector<std::uint8_t> keys = {3, 200};
    std::size_t drawn = 0;
    frame::KeySource source = [&] { return keys[drawn++]; };
    auto first = frame::pack(1, Bytes{0x10}, source);
    auto second = frame::pack(1, Bytes{0x10}, source);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(drawn, 2u);
    // The key travels at offset 5 of the header, and the body starts at offset 11.
    EXPECT_EQ((*first)[5], 3);
    EXPECT_EQ((*second)[5], 200);
    EXPECT_EQ((*first)[11], (0x10 ^ 3) + 3);
    // The cast is needed for the wrap: 0x10 ^ 200 is 216, and 216 + 200 = 416 becomes 160 in one
    // byte.
    EXPECT_EQ((*second)[11], static_cast<std::uint8_t>((0x10 ^ 200) + 200));
}

// The header has sixteen bits each for id and body length, so 65535 is the largest value of both
// and 65536 is refused.
TEST(Frame, RefusesIdsOutsideSixteenBitsAndBodiesTheHeaderCannotDescribe) {
    std::size_t drawn = 0;
    frame::KeySource source = [&] { ++drawn; return std::uint8_t{1}; };
    EXPECT_FALSE(frame::pack(-1, Bytes{}, source));
    EXPECT_FALSE(frame::pack(65536, Bytes{}, source));
    EXPECT_FALSE(frame::pack(97, Bytes(65536, 0), source));
    // A refused frame uses up no key: the limits are checked before the source is asked.
    EXPECT_EQ(drawn, 0u);

    Bytes out = {0xAA};
    EXPECT_FALSE(frame::packInto(out, 70000, Bytes{1}, 0));
    EXPECT_EQ(out, Bytes{0xAA});  // nothing half-built is left behind

    auto largest = frame::pack(97, Bytes(65535, 0x42), source);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 11u + 65535u);
    EXPECT_EQ((*largest)[0], 0xFF);
    EXPECT_EQ((*largest)[1], 0xFF);
}

// Covers all 65536 pairs of key and byte. The sum can reach 510, as with b = 0 and k = 255, so the
// round trip has to hold across the wrap at 256.
TEST(Frame, UnscramblingRestoresEveryByteForEveryKey) {
    Bytes all(256);
    for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
    for (int k = 0; k < 256; ++k) {
        const auto key = static_cast<std::uint8_t>(k);
        const Bytes scrambled = frame::encrypt(key, all);
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(scrambled[b], static_cast<std::uint8_t>((b ^ k) + k)) << "key " << k;
        ASSERT_EQ(frame::decrypt(key, scrambled), all) << "key " << k;
    }
    EXPECT_EQ(frame::encrypt(0, all), all);
    EXPECT_TRUE(frame::encrypt(77, Bytes{}).empty());
    EXPECT_TRUE(frame::decrypt(77, Bytes{}).empty());
}

// The frame has 14 bytes. Ten are less than a header, 13 lack the last body byte, and 15 are one
// too many.
TEST(Frame, UnpackRefusesBytesThatAreNotExactlyOneFrame) {
    const Bytes f = packed(5, Bytes{1, 2, 3}, 4);
    EXPECT_FALSE(frame::unpack(Bytes(f.begin(), f.begin() + 10)));
    EXPECT_FALSE(frame::unpack(Bytes(f.begin(), f.end() - 1)));
    EXPECT_FALSE(frame::unpack(concat({f, Bytes{0}})));
}

TEST(FrameCutter, CutsWholeFramesAndKeepsTheRestForTheNextRead) {
    const Frame a{97, 0x21, {'h', 'e', 'l', 'l', 'o'}};
    const Frame b{24673, 0xFE, bodyOf(40, 1)};
    const Frame c{6, 0x00, bodyOf(20, 9)};
    const Bytes wa = packed(a.id, a.body, a.key), wb = packed(b.id, b.body, b.key),
                wc = packed(c.id, c.body, c.key);

    FrameCutter cutter;
    // Two whole frames and the first five bytes of a third.
    auto frames = cut(cutter, concat({wa, wb, Bytes(wc.begin(), wc.begin() + 5)}));
    EXPECT_EQ(frames, (std::vector<Frame>{a, b}));
    EXPECT_EQ(cutter.buffered(), 5u);
    frames = cut(cutter, Bytes(wc.begin() + 5, wc.end()));
    EXPECT_EQ(frames, (std::vector<Frame>{c}));
    EXPECT_EQ(cutter.buffered(), 0u);

    // Fewer than eleven bytes: nothing yet, the bytes are kept.
    EXPECT_TRUE(cut(cutter, Bytes(wa.begin(), wa.begin() + 10)).empty());
    EXPECT_EQ(cutter.buffered(), 10u);
    EXPECT_EQ(cut(cutter, Bytes(wa.begin() + 10, wa.end())), (std::vector<Frame>{a}));

    // A header announcing no body is a whole frame of eleven bytes.
    const Bytes empty = packed(113, {}, 0x33);
    EXPECT_EQ(cut(cutter, empty), (std::vector<Frame>{Frame{113, 0x33, {}}}));
    EXPECT_EQ(cutter.buffered(), 0u);
}

// The header is complete and announces 300 bytes, of which 299 have come. Nothing may be handed
// out yet, and all 310 bytes stay buffered.
TEST(FrameCutter, WaitsForTheLastByteOfAnAnnouncedBody) {
    const Frame big{700, 0x9C, bodyOf(300, 5)};
    const Bytes wire = packed(big.id, big.body, big.key);
    FrameCutter cutter;
    EXPECT_TRUE(cut(cutter, Bytes(wire.begin(), wire.end() - 1)).empty());
    EXPECT_EQ(cutter.buffered(), 11u + 299u);
    EXPECT_EQ(cut(cutter, Bytes(wire.end() - 1, wire.end())), (std::vector<Frame>{big}));
}

// Frame 1001 arrives whole but exceeds the limit of one feed. It stays buffered and has to come
// out ahead of the frame that the next feed brings.
TEST(FrameCutter, CutsAtMostAThousandFramesPerReadAndTheRestAtTheNext) {
    std::vector<Frame> sent;
    Bytes stream;
    for (int i = 0; i < 1001; ++i) {
        // Body sizes cycle from 0 to 4, so frames without a body are part of the run.
        sent.push_back(Frame{static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i),
                             bodyOf(static_cast<std::size_t>(i % 5), static_cast<std::uint8_t>(i))});
        const Bytes w = packed(sent.back().id, sent.back().body, sent.back().key);
        stream.insert(stream.end(), w.begin(), w.end());
    }
    FrameCutter cutter;
    auto first = cut(cutter, stream);
    ASSERT_EQ(first.size(), 1000u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), sent.begin()));
    const Frame next{42, 1, {7}};
    auto second = cut(cutter, packed(next.id, next.body, next.key));
    EXPECT_EQ(second, (std::vector<Frame>{sent.back(), next}));
    EXPECT_EQ(cutter.buffered(), 0u);
}

TEST(FrameCutter, GivesTheSameFramesHoweverTheStreamIsSplit) {
    // The fixed seed gives the same stream on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::vector<Frame> sent;
    Bytes stream;
    for (int i = 0; i < 60; ++i) {
        // Frame 7 has the largest body that a header can describe. With random chunks of at most
        // 3000 bytes it has to be gathered over many feeds.
        const std::size_t size = i == 7 ? 65535 : rng() % 400;
        sent.push_back(Frame{static_cast<std::uint16_t>(rng() % 65536),
                             static_cast<std::uint8_t>(rng() % 256),
                             bodyOf(size, static_cast<std::uint8_t>(i))});
        const Bytes w = packed(sent.back().id, sent.back().body, sent.back().key);
        stream.insert(stream.end(), w.begin(), w.end());
    }
    // Feeds the stream to a fresh cutter piece by piece; the last piece is shortened to what is
    // left.
    auto cutInChunks = [&](auto nextChunkSize) {
        FrameCutter cutter;
        std::vector<Frame> got;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min<std::size_t>(nextChunkSize(), stream.size() - at);
            auto frames = cut(cutter, std::span(stream).subspan(at, n));
            got.insert(got.end(), frames.begin(), frames.end());
            at += n;
        }
        EXPECT_EQ(cutter.buffered(), 0u);
        return got;
    };
    EXPECT_EQ(cutInChunks([] { return 1; }), sent) << "one byte at a time";
    EXPECT_EQ(cutInChunks([&] { return 1 + rng() % 3000; }), sent) << "random chunks";
    // Sixty frames are below the limit of a thousand per feed, so a single read returns them all.
    EXPECT_EQ(cutInChunks([&] { return stream.size(); }), sent) << "one read";
}

// Twenty of 61 bytes are waiting when the connection ends. Without clear(), the next connection's
// first bytes would be taken for the rest of that body.
TEST(FrameCutter, ClearDropsTheUnfinishedFrameOfAnEndedConnection) {
    const Bytes stale = packed(9, bodyOf(50, 3), 17);
    const Frame fresh{97, 5, {'o', 'k'}};
    FrameCutter cutter;
    EXPECT_TRUE(cut(cutter, Bytes(stale.begin(), stale.begin() + 20)).empty());
    cutter.clear();
    EXPECT_EQ(cutter.buffered(), 0u);
    EXPECT_EQ(cut(cutter, packed(fresh.id, fresh.body, fresh.key)), (std::vector<Frame>{fresh}));
}

TEST(FrameCutter, ABatchOwnsItsBodiesAfterTheCutterMovesOn) {
    const Bytes first = packed(1, bodyOf(30, 1), 0x44), second = packed(2, bodyOf(30, 2), 0x55);
    FrameCutter cutter;
    // Leaves a header and one body byte in the cutter, so the frame is completed from two feeds.
    ASSERT_TRUE(cutter.feed(Bytes(first.begin(), first.begin() + 12)).empty());
    Bytes rest(first.begin() + 12, first.end());
    rest.insert(rest.end(), second.begin(), second.begin() + 3);
    frame::FrameBatch kept = cutter.feed(rest);  // cut from the cutter's own buffer
    // Overwrites the input; the lines after it reuse and clear the cutter and move the batch. A
    // body still pointing into one of those buffers could not be relied on to match at the end.
    std::fill(rest.begin(), rest.end(), 0);
    ASSERT_EQ(cut(cutter, Bytes(second.begin() + 3, second.end())).size(), 1u);
    cutter.clear();
    frame::FrameBatch moved = std::move(kept);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].id, 1);
    EXPECT_EQ(Bytes(moved[0].body.begin(), moved[0].body.end()), bodyOf(30, 1));
}
