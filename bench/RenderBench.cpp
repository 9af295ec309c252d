// The SDL2 software renderer's costs that the window pays every frame, each beside its
// reference in the same run:
// - a full-frame picture without transparency (the table's and the lobby's backgrounds),
//   copied, against the same picture drawn blended;
// - a sprite whose size changes every frame (a growing or pulsing sprite) inside the changed
//   area, against the same sprite cut by a clip, which is scaled into a new copy per size;
// - an image drawn turned the same way every frame, against one turned a little more every
//   frame, which is turned whole on every draw;
// - the CJK font file read whole in one read, against a read byte by byte;
// - an image spinning under a strip that scrolls across it (the lobby's ring and notice), the
//   changed areas made disjoint so the ring is turned once, against turned for both areas;
// - the kept frame's changed area sent to the window surface copied, against blended, and from
//   a frame in the window's own format, against one in ARGB8888;
// - an image turning every frame (the lobby's ring, a big one cut by a small changed area)
//   turned by our own code where it shows, against SDL_RenderCopyExF, which turns it whole.
#include <SDL.h>
#include <SDL_image.h>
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
#include "sdl/TurnedImages.h"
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

// A picture of w x h with alpha: a ring of colour, transparent outside and inside.
SDL_Surface* ringPicture(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x - w / 2.0f) / (w / 2.0f), dy = (y - h / 2.0f) / (h / 2.0f);
            const float r = std::sqrt(dx * dx + dy * dy);
            const Uint32 a = r < 1 && r > 0.6f ? 255 : 0;
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
                (a << 24) | (static_cast<Uint32>(x) * 2u << 16) | (static_cast<Uint32>(y) * 2u << 8) | 90u;
        }
    return s;
}

// SDL's software renderer drawing into a surface of the window's size and format, for the
// references: what the renderer asked of SDL before.
struct SoftwareTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    explicit SoftwareTarget(Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format);
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~SoftwareTarget() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    // The ring picture as a texture, drawn blended and filtered as the renderer draws images.
    SDL_Texture* ring(int w, int h) const {
        SDL_Surface* s = ringPicture(w, h);
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }
};

// The ring spinning while a strip scrolls across it: two changed areas, the ring's own and the
// strip's, which crosses it. Arg 0: the areas disjoint (the strip's cut around the ring's), the
// ring turned once; 1: both areas whole, the ring turned in each (before).
void BM_SpinningImageCrossedByAStrip(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    int frame = 0;
    SoftwareTarget target;
    SDL_Texture* ring = target.ring(140, 140);
    const SDL_Rect ringArea{496, 296, 232, 232}, strip{200, 380, 880, 40};
    // The strip's area without the ring's: left and right of it.
    const std::vector<SDL_Rect> areas = mode == 1 ? std::vector<SDL_Rect>{ringArea, strip}
                                                  : std::vector<SDL_Rect>{ringArea, {200, 380, 296, 40}, {728, 380, 352, 40}};
    const SDL_FRect at{500.3f, 300.6f, 224, 224};
    for (auto _ : state) {
        const double angle = 1.1 * (frame++ % 3000);
        for (const SDL_Rect& area : areas) {
            SDL_RenderSetClipRect(target.renderer, &area);
            SDL_SetRenderDrawColor(target.renderer, 30, 90, 40, 255);
            SDL_RenderFillRect(target.renderer, &area);
            SDL_Rect inRing;
            if (SDL_IntersectRect(&area, &ringArea, &inRing))
                SDL_RenderCopyExF(target.renderer, ring, nullptr, &at, angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(target.renderer);
    }
    SDL_DestroyTexture(ring);
    state.SetLabel(mode == 1 ? "areas overlapping: turned in both (before)" : "areas disjoint: turned once");
}
BENCHMARK(BM_SpinningImageCrossedByAStrip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 400 x 300 changed area of the kept frame (every pixel opaque) sent to a window surface
// (XRGB8888). Arg 0: an ARGB8888 frame copied; 1: the same blended, as a texture with alpha is
// by default (before); 2: a frame in the window's own format, copied.
void BM_KeptFrameSent(benchmark::State& state) {
    const bool blended = state.range(0) == 1, windowFormat = state.range(0) == 2;
    SoftwareTarget window(SDL_PIXELFORMAT_RGB888);
    SDL_Texture* kept =
        SDL_CreateTexture(window.renderer, windowFormat ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888,
                          SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
    SDL_SetRenderTarget(window.renderer, kept);
    SDL_SetRenderDrawColor(window.renderer, 20, 60, 30, 255);
    SDL_RenderClear(window.renderer);
    SDL_SetRenderTarget(window.renderer, nullptr);
    SDL_SetTextureBlendMode(kept, blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const SDL_Rect area{300, 200, 400, 300};
    for (auto _ : state) {
        SDL_RenderCopy(window.renderer, kept, &area, &area);
        SDL_RenderFlush(window.renderer);
    }
    SDL_DestroyTexture(kept);
    state.SetLabel(blended ? "ARGB8888 frame blended (before)" : windowFormat ? "frame in the window's format copied" : "ARGB8888 frame copied");
}
BENCHMARK(BM_KeptFrameSent)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// An image turned a little more every frame and drawn into a clip. Arg 0: the lobby's ring (58
// pixels drawn at 93, the clip its turned box); 1: a 320 x 240 picture drawn at 1.6 under a
// 120 x 40 changed area. Arg 1 of the pair: 0 turned by our own code, 1 by SDL_RenderCopyExF
// (before), which scales and turns the whole image on every draw.
void BM_TurningImage(benchmark::State& state) {
    const bool big = state.range(0) == 1, bySdl = state.range(1) == 1;
    SoftwareTarget target;
    SDL_Texture* image = big ? target.ring(320, 240) : target.ring(58, 58);
    const SDL_FRect at = big ? SDL_FRect{400.3f, 200.6f, 512, 384} : SDL_FRect{600.3f, 300.6f, 92.8f, 92.8f};
    const SDL_Rect clip = big ? SDL_Rect{560, 420, 120, 40} : SDL_Rect{578, 278, 138, 138};
    engine::sdl::TurnedImages turned(target.renderer);
    const auto owner = std::make_shared<int>(0);
    int frame = 0;
    for (auto _ : state) {
        const double angle = 1 + 1.7 * (frame++ % 200);
        SDL_RenderSetClipRect(target.renderer, &clip);
        if (bySdl || !turned.draw(image, owner, {0, 0, big ? 320 : 58, big ? 240 : 58}, at, angle, SDL_FLIP_NONE, &clip))
            SDL_RenderCopyExF(target.renderer, image, nullptr, &at, angle, nullptr, SDL_FLIP_NONE);
        SDL_RenderFlush(target.renderer);
        turned.endFrame();
    }
    SDL_DestroyTexture(image);
    state.SetLabel(std::string(big ? "a big picture under a small area, " : "the ring, ") +
                   (bySdl ? "SDL_RenderCopyExF (before)" : "turned where it shows"));
}
BENCHMARK(BM_TurningImage)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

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
