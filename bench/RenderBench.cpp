// The SDL2 software renderer's costs that the window pays every frame, each beside its
// reference in the same run:
// - a full-frame picture without transparency (the table's and the lobby's backgrounds),
//   copied, against the same picture drawn blended;
// - a sprite whose size changes every frame (a growing or pulsing sprite) inside the changed
//   area, against the same sprite cut by a clip, which is scaled into a new copy per size;
// - an image drawn turned the same way every frame, against one turned a little more every
//   frame, which is turned whole on every draw;
// - the CJK font file read whole in one read, against a read byte by byte.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "support/BuildPaths.h"

namespace {

constexpr int kWidth = 1280, kHeight = 768;  // the desktop window: 800 x 480 design points at 1.6

std::string scratchFolder() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "render-bench";
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::unique_ptr<engine::Renderer> offscreen(bool changesOnly) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::RenderSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.offscreen = true;
    settings.drawChangesOnly = changesOnly;
    return engine::makeSdlRenderer(settings);
}

// A picture of the frame's size made of bands of colour, saved from a frame; with `holed`, its
// left column is transparent (cleared, never filled).
std::string framePicture(bool holed) {
    const std::string path = scratchFolder() + (holed ? "/holed.png" : "/opaque.png");
    auto r = offscreen(false);
    r->beginFrame({0, 0, 0, holed ? std::uint8_t{0} : std::uint8_t{255}});
    const float column = holed ? 800.0f / kWidth : 0;
    for (int band = 0; band < 48; ++band)
        r->fillRect({1, 0, 0, 1, column, band * 10.0f}, {800 - column, 10},
                    {static_cast<std::uint8_t>(band * 5), static_cast<std::uint8_t>(200 - band * 3), 90, 255});
    r->endFrame();
    engine::saveFramePng(*r, path);
    return path;
}

// The lobby's and the table's backgrounds: a JPEG of the art set and an opaque PNG, each
// filling the frame. Arg 1 is 0: drawn at full opacity, copied; 1: the same drawn at an
// opacity of 254, blended as every picture was before.
void BM_FullFramePicture(benchmark::State& state) {
    const bool jpeg = state.range(0) == 0, blended = state.range(1) == 1;
    const std::string picture = jpeg ? std::string(ART_SET_DIR) + "/texture/table/table_bg.jpg" : framePicture(false);
    auto r = offscreen(false);
    auto texture = r->loadTexture(picture);
    if (texture->isPlaceholder()) {
        state.SkipWithError("no picture");
        return;
    }
    const engine::Color4B tint{255, 255, 255, static_cast<std::uint8_t>(blended ? 254 : 255)};
    for (auto _ : state) {
        r->beginFrame({0, 0, 0, 255});
        r->drawTexture(*texture, {}, {}, {800, 480}, tint);
        r->endFrame();
    }
    state.SetLabel(std::string(jpeg ? "JPEG " : "PNG ") + (blended ? "blended (opacity 254)" : "copied"));
}
BENCHMARK(BM_FullFramePicture)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// A 400 x 300 picture drawn at a new size every frame, the rest of the frame unchanged. Arg 0:
// wholly inside the changed area, drawn scaled directly; 1: cut by a clip, so scaled into a kept
// copy of each size first (what every scaled sprite cost before, the changed area being a clip).
void BM_SpriteOfChangingSize(benchmark::State& state) {
    const bool cut = state.range(0) == 1;
    const std::string picture = framePicture(true);
    auto r = offscreen(true);
    auto texture = r->loadTexture(picture);
    int frame = 0;
    for (auto _ : state) {
        const float grow = static_cast<float>(frame++ % 400) / 4;
        r->beginFrame({0, 0, 0, 255});
        if (cut) r->pushClip({100, 100, 380, 280});
        r->drawTexture(*texture, {0, 0, 640, 480}, {1, 0, 0, 1, 200, 120}, {200 + grow, 150 + grow * 0.75f},
                       {255, 255, 255, 255});
        if (cut) r->popClip();
        r->endFrame();
    }
    state.SetLabel(cut ? "cut by a clip: a scaled copy per size" : "inside the changed area: scaled directly");
}
BENCHMARK(BM_SpriteOfChangingSize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 320 x 240 image drawn turned on every frame (drawn whole, as under a changed area). Arg 0:
// at the same angle every frame, drawn from the kept turned copy; 1: at a new angle every
// frame, turned whole on every draw (what every turned image cost before).
void BM_TurnedImage(benchmark::State& state) {
    const bool turning = state.range(0) == 1;
    const std::string picture = framePicture(true);
    auto r = offscreen(false);
    auto texture = r->loadTexture(picture);
    int frame = 0;
    for (auto _ : state) {
        const float degrees = turning ? 30.0f + static_cast<float>(frame++ % 600) * 0.1f : 30.0f;
        const float rad = degrees * 3.14159265f / 180;
        r->beginFrame({0, 0, 0, 255});
        r->drawTexture(*texture, {0, 0, 320, 240},
                       {std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad), 400, 240}, {200, 150},
                       {255, 255, 255, 255});
        r->endFrame();
    }
    state.SetLabel(turning ? "a new angle every frame: turned on every draw" : "the same angle: the kept turned copy");
}
BENCHMARK(BM_TurnedImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 0: one read of the file's size; 1: a stream iterator, a byte at a time.
void BM_FontFileRead(benchmark::State& state) {
    const char* font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    const bool bytewise = state.range(0) == 1;
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<unsigned char> bytes;
        if (bytewise) {
            std::ifstream in(font, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            std::ifstream in(font, std::ios::binary | std::ios::ate);
            bytes.resize(static_cast<std::size_t>(in.tellg()));
            in.seekg(0);
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    if (size == 0) state.SkipWithError("no font file");
    state.SetLabel(bytewise ? "byte by byte" : "one read");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_FontFileRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
