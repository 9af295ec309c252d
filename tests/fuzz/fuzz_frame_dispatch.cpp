// The receive path against arbitrary streams: the frame cutter, fed in arbitrary chunks, must
// cut the same frames as when fed the whole stream at once; then the connection object
// dispatches the stream through handler tables whose handlers read the bodies field by field
// (bodies that are too short end only their own frame) and hold hand notices back and hand them
// on at queue ticks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game.h"
#include "libs/QXByteArray.h"
#include "net/Frame.h"
#include "net/Net.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

struct CutFrame {
    std::uint16_t id;
    Bytes body;
    bool operator==(const CutFrame&) const = default;
};

// Everything the cutter gives for these chunks, feeding until no whole frame is left.
std::vector<CutFrame> cutAll(const std::vector<std::span<const std::uint8_t>>& chunks) {
    frame::FrameCutter cutter;
    std::vector<CutFrame> frames;
    auto take = [&](std::span<const std::uint8_t> chunk) {
        const frame::FrameBatch batch = cutter.feed(chunk);
        check(batch.size() <= frame::MAX_FRAMES_PER_READ);
        for (const frame::FrameView& f : batch) frames.push_back({f.id, Bytes(f.body.begin(), f.body.end())});
        return batch.size();
    };
    for (auto chunk : chunks) take(chunk);
    while (take({}) > 0) {
    }
    return frames;
}

// A handler that reads the body as the field list its first byte chooses.
void readFields(QXByteArray& r) {
    if (r.getAvailable() == 0) return;
    const std::uint8_t plan = r.readUByte();
    for (int step = 0; step < 8; ++step) {
        switch ((plan >> (step % 4 * 2)) & 3) {
            case 0: r.readUInt(); break;
            case 1: r.readStringUShort(); break;
            case 2: r.readCString(); break;
            case 3: r.readInt64(); break;
        }
    }
}

void installHandlers() {
    for (int id : {24673, 24582, 786, 789, 776, 804}) Net.addMsgFun(id, readFields);
    for (int id : {769, 770, 771, 773, 774, 775, 801, 610}) Net.addMsgRoomFun(id, readFields);
    // The fuzzer explores ids too: the low ids of requests and notices.
    for (int id = 1; id < 64; ++id) Net.addMsgFun(id, readFields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Net.reset();  // every input starts from an empty receive buffer and queue
    installHandlers();
    const std::uint8_t chunkSeed = data[0];
    const std::uint8_t flags = data[1];
    const std::span<const std::uint8_t> stream(data + 2, size - 2);

    // Chunks of varying length, 1..64 bytes, from the seed.
    std::vector<std::span<const std::uint8_t>> chunks;
    unsigned state = chunkSeed | 1u;
    for (std::size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>(1 + (state >> 16) % 64, stream.size() - at);
        chunks.push_back(stream.subspan(at, length));
        at += length;
    }
    check(cutAll(chunks) == cutAll({stream}));

    // Dispatch, with the hold-back window and animation from the flags, and a queue tick
    // between some chunks.
    game.enterPlayingRoomSecond = (flags & 1) ? 2 : -1;
    game.inAnimal = (flags & 2) != 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        Net.onSocketData_(chunks[i]);
        if ((flags >> 2) && i % (flags >> 2) == 0) Net.checkBuffQue();
    }
    Net.checkBuffQue();
    check(Net.recvBuffQue.empty());
    return 0;
}
