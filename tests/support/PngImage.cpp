/*
 * Loads PNG files into a plain array of RGBA colours, counts pixels in boxes of it, and writes
 * generated images back to disk. SDL surfaces live only inside loadPng and writePng, which free
 * them before returning. Failures come back as an empty image or false, so callers check loaded()
 * or the result before they read pixels with the unchecked at().
 */
#include "support/PngImage.h"

#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>
#include "support/BuildPaths.h"

namespace test_support {

int PngImage::countNotIn(engine::Color4B background, int x0, int y0, int x1, int y1) const {
    int n = 0;
    // The box is clamped to the image, so one that reaches outside counts just its inner part, and
    // one wholly outside gives 0.
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
            if (!(at(x, y) == background)) ++n;
    return n;
}

int PngImage::distinctColours(int x0, int y0, int x1, int y1) const {
    std::set<std::tuple<int, int, int>> seen;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            const engine::Color4B c = at(x, y);
            // The set keeps one entry per RGB triple, so pixels that differ in alpha alone count
            // once.
            seen.insert({c.r, c.g, c.b});
        }
    return static_cast<int>(seen.size());
}

int PngImage::darkInkIn(int x0, int y0, int x1, int y1) const {
    int ink = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            const engine::Color4B c = at(x, y);
            // The mean channel must be below 120 and red below 140: (100, 100, 100) counts, while
            // (150, 60, 40) is darker in sum but fails on red.
            if (c.r + c.g + c.b < 3 * 120 && c.r < 140) ++ink;
        }
    return ink;
}

int PngImage::countNot(engine::Color4B background) const { return countNotIn(background, 0, 0, width, height); }

PngImage loadPng(const std::string& path) {
    PngImage image;
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return image;
    // Converting first lets the loop below read four bytes per pixel whatever format the file had,
    // palettes included.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
    SDL_FreeSurface(raw);
    if (!rgba) return image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are found by pitch, the row length in bytes, which may be larger than 4 * w because
        // of padding.
        const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            image.pixels[static_cast<size_t>(y) * rgba->w + x] = {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
    SDL_FreeSurface(rgba);
    return image;
}

bool writePng(const std::string& path, int width, int height,
              const std::function<engine::Color4B(int x, int y)>& colorAt) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return false;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < width; ++x) {
            engine::Color4B c = colorAt(x, y);
            row[4 * x] = c.r;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.b;
            row[4 * x + 3] = c.a;
        }
    }
    // Test processes run in parallel and may write the same fixture: write aside, then rename,
    // so a reader never sees a half-written file.
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    bool ok = IMG_SavePNG(s, temp.c_str()) == 0;
    SDL_FreeSurface(s);
    std::error_code ec;
    // The error_code overloads turn a failed rename into a false result instead of an exception.
    if (ok) std::filesystem::rename(temp, path, ec);
    else std::filesystem::remove(temp, ec);
    return ok && !ec;
}

std::string testOutputDir(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(CLIENT_TEST_BUILD_DIR) / "test-output" / name;
    // An existing folder is kept with its contents, so files from earlier runs may still be there.
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace test_support
