// Throughput of the wire codec: packing (with scrambling) and cutting (with unscrambling).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "net/Frame.h"

namespace {

// Times frame::packInto and frame::FrameCutter on bytes held in memory. bodyOf makes a repeatable
// body and streamOf appends packed frames of it end to end, which stands in for what a socket
// would deliver. The two throughput benchmarks count header bytes as well as body bytes. The last
// benchmark takes its own clock readings, keeps the best time of each side and turns a slow big
// read into a benchmark error.
Bytes bodyOf(std::size_t size) {
    Bytes b(size);
    // The cast keeps the low 8 bits: index 8 gives 255, and index 9 gives 286, stored as 30.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return b;
}

Bytes streamOf(std::size_t frames, std::size_t bodySize) {
    const Bytes body = bodyOf(bodySize);
    Bytes stream;
    stream.reserve(frames * (frame::HEADER_SIZE + bodySize));
    // The second argument repeats after 900 frames and the last wraps after 256, so frame 900 is
    // packed with 0 and 132.
    for (std::size_t i = 0; i < frames; ++i)
        frame::packInto(stream, static_cast<int>(i % 900), body, static_cast<std::uint8_t>(i));
    return stream;
}

void BM_PackAndScramble(benchmark::State& state) {
    const Bytes body = bodyOf(static_cast<std::size_t>(state.range(0)));
    Bytes out;
    std::uint8_t key = 0;
    for (auto _ : state) {
        // packInto appends, so without this the output would grow by one frame per iteration.
        out.clear();
        frame::packInto(out, 97, body, ++key);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(frame::HEADER_SIZE + body.size()));
}
BENCHMARK(BM_PackAndScramble)->Arg(64)->Arg(4096);

// One read carrying 256 frames, cut and unscrambled.
void BM_CutAndUnscramble(benchmark::State& state) {
    const Bytes stream = streamOf(256, static_cast<std::size_t>(state.range(0)));
    frame::FrameCutter cutter;
    for (auto _ : state) {
        // The stream ends on a frame boundary, so the one cutter can take it again in the next
        // iteration without half a frame left over.
        frame::FrameBatch frames = cutter.feed(stream);
        benchmark::DoNotOptimize(frames[frames.size() - 1].body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_CutAndUnscramble)->Arg(64)->Arg(4096);

// A read of 10,000 small frames (cut over the reads that follow it, 1000 at a time) against
// 10,000 reads of one frame each: the big read must not cost more per frame.
void BM_TenThousandFramesInOneReadVersusOneFramePerRead(benchmark::State& state) {
    constexpr std::size_t kFrames = 10000;
    const Bytes stream = streamOf(kFrames, 16);
    // The division is exact because the frames share one body size; the slices below rely on that
    // to start on a header.
    const std::size_t frameSize = stream.size() / kFrames;
    using Clock = std::chrono::steady_clock;
    auto round = [&](double& bigRead, double& singleReads) {
        frame::FrameCutter big;
        auto t0 = Clock::now();
        // One feed hands out at most 1000 frames, so the empty feeds after it drain the rest: nine
        // more for 10,000.
        std::size_t cut = big.feed(stream).size();
        while (cut < kFrames) cut += big.feed({}).size();
        auto t1 = Clock::now();
        frame::FrameCutter single;
        std::size_t cutOne = 0;
        for (std::size_t i = 0; i < kFrames; ++i)
            cutOne += single.feed(std::span(stream).subspan(i * frameSize, frameSize)).size();
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(cut + cutOne);
        bigRead = std::chrono::duration<double>(t1 - t0).count();
        singleReads = std::chrono::duration<double>(t2 - t1).count();
    };
    double bigRead = 0, singleReads = 0;
    round(bigRead, singleReads);  // warm the allocator and caches before anything counts
    // Start values in seconds, far above a real round, so the first measured round replaces both.
    double bestBig = 1e9, bestSingle = 1e9;
    for (auto _ : state) {
        round(bigRead, singleReads);
        bestBig = std::min(bestBig, bigRead);
        bestSingle = std::min(bestSingle, singleReads);
    }
    state.counters["big_read_us"] = bestBig * 1e6;
    state.counters["10k_single_reads_us"] = bestSingle * 1e6;
    // Below 1 the big read wins: 900 us against 1000 us gives 0.9, while 1100 us gives 1.1 and
    // trips the error below.
    state.counters["ratio"] = bestBig / bestSingle;
    if (bestBig > bestSingle) state.SkipWithError("a big read costs more than its frames read one by one");
}
BENCHMARK(BM_TenThousandFramesInOneReadVersusOneFramePerRead)->Unit(benchmark::kMicrosecond);

}  // namespace
