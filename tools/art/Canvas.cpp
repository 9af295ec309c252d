/*
 * Draws shapes, text and other canvases into a 32-bit SDL surface and saves it as PNG or JPG.
 * Shapes are inside-tests that paint() samples to get a coverage per pixel; shapes, shading,
 * glyphs and scaled images then all go through blend(), which composites one pixel, while place()
 * copies pixels directly. Text needs initText() first, and its fonts sit in a cache shared by all
 * canvases until closeText() is called.
 */
#include "Canvas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace art {
namespace {

std::string fontFile;
// Keyed by size and bold but not by path: after a change of font file, sizes already opened keep
// the old face until closeText() empties the map.
std::map<std::pair<int, bool>, TTF_Font*> fonts;

TTF_Font* font(int size, bool bold) {
    auto key = std::make_pair(size, bold);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile.c_str(), size);
    if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    // A failed open is stored as null too, so the same size and style is not tried again.
    fonts[key] = f;
    return f;
}

// Moves the point to the nearest spot of the rectangle shrunk by r and tests the distance to it.
// For a 100 x 40 box at the origin with r = 10, the point (2, 2) maps to (10, 10): 64 + 64 > 100,
// so it is outside. The radius must not exceed half the width or height, because std::clamp needs
// its lower bound to be no greater than its upper one.
bool insideRoundRect(float px, float py, float x, float y, float w, float h, float r) {
    if (px < x || py < y || px > x + w || py > y + h) return false;
    const float cx = std::clamp(px, x + r, x + w - r);
    const float cy = std::clamp(py, y + r, y + h - r);
    const float dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

}  // namespace

bool initText(const std::string& fontPath) {
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    fontFile = fontPath;
    // Opening one font here makes a bad path show up at start-up rather than at the first text.
    return font(16, false) != nullptr;
}

void closeText() {
    // Fonts have to be closed before TTF_Quit(), which shuts down the library they belong to.
    for (auto& [key, f] : fonts)
        if (f) TTF_CloseFont(f);
    fonts.clear();
    if (TTF_WasInit()) TTF_Quit();
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height),
      surface_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)) {
    // Clears by pitch times height because a row may be padded beyond width * 4 bytes.
    if (surface_) SDL_memset(surface_->pixels, 0, static_cast<size_t>(surface_->pitch) * height);
}

Canvas::~Canvas() {
    if (surface_) SDL_FreeSurface(surface_);
}

// Does no range check, so the caller must keep x and y inside the canvas. RGBA32 fixes the byte
// order as r, g, b, a on any platform.
Rgba Canvas::at(int x, int y) const {
    auto* p = static_cast<std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Composites "over" with colours that are not premultiplied. White at coverage 0.5 over opaque
// black gives sa = 0.5, oa = 1 and 127.5, rounded to 128. Positions off the canvas are skipped,
// which is what clips shapes and text.
void Canvas::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    auto* p = static_cast<std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    const float sa = c.a / 255.0f * std::min(coverage, 1.0f);
    const float da = p[3] / 255.0f;
    const float oa = sa + da * (1 - sa);
    // Nothing visible results, and mix() would divide by zero.
    if (oa <= 0) return;
    auto mix = [&](std::uint8_t s, std::uint8_t d) {
        return static_cast<std::uint8_t>(std::lround((s * sa + d * da * (1 - sa)) / oa));
    };
    p[0] = mix(c.r, p[0]);
    p[1] = mix(c.g, p[1]);
    p[2] = mix(c.b, p[2]);
    p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
}

// Samples lie at 0.125, 0.375, 0.625 and 0.875 within a pixel in both directions. A pixel with 4
// of its 16 samples inside is blended at coverage 0.25, which smooths the edges. The test runs 16
// times per pixel of the whole canvas, however small the shape is.
void Canvas::paint(const std::function<bool(float, float)>& inside, Rgba colour) {
    constexpr int kSamples = 4;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples);
            if (hits) blend(x, y, colour, hits / float(kSamples * kSamples));
        }
    }
}

void Canvas::shade(const std::function<Rgba(int, int)>& colourAt) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) blend(x, y, colourAt(x, y), 1);
}

void Canvas::roundRect(float x, float y, float w, float h, float radius, Rgba colour) {
    paint([=](float px, float py) { return insideRoundRect(px, py, x, y, w, h, radius); }, colour);
}

// Keeps points inside the outer shape but outside one inset by t on all sides. The inner radius
// shrinks by t as well, which keeps the band even around the corners, and stops at zero for thick
// frames.
void Canvas::roundFrame(float x, float y, float w, float h, float radius, float t, Rgba colour) {
    paint(
        [=](float px, float py) {
            return insideRoundRect(px, py, x, y, w, h, radius) &&
                   !insideRoundRect(px, py, x + t, y + t, w - 2 * t, h - 2 * t, std::max(0.0f, radius - t));
        },
        colour);
}

void Canvas::circle(float cx, float cy, float r, Rgba colour) { ellipse(cx, cy, r, r, colour); }

void Canvas::ellipse(float cx, float cy, float rx, float ry, Rgba colour) {
    paint(
        [=](float px, float py) {
            const float dx = (px - cx) / rx, dy = (py - cy) / ry;
            return dx * dx + dy * dy <= 1;
        },
        colour);
}

bool Canvas::text(const std::string& utf8, int size, Rgba colour, float cx, float cy, bool bold, float maxWidth) {
    TTF_Font* f = nullptr;
    // Tries smaller sizes down to 6. If even 6 is too wide the text is still drawn at that size; a
    // starting size below 6 skips the loop and returns false.
    for (; size >= 6; --size) {
        f = font(size, bold);
        if (!f) return false;
        int w = 0, h = 0;
        if (TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) return false;
        if (maxWidth <= 0 || w <= maxWidth) break;
    }
    if (!f) return false;
    // Rendered in white because just the glyph alpha is used, as coverage for the requested
    // colour.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return false;
    // Converts to the known byte order so that the alpha is at offset 3 of each pixel.
    SDL_Surface* glyphs = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!glyphs) return false;
    const int left = static_cast<int>(std::lround(cx - glyphs->w / 2.0f));
    const int top = static_cast<int>(std::lround(cy - glyphs->h / 2.0f));
    for (int y = 0; y < glyphs->h; ++y) {
        auto* row = static_cast<std::uint8_t*>(glyphs->pixels) + y * glyphs->pitch;
        for (int x = 0; x < glyphs->w; ++x) blend(left + x, top + y, colour, row[x * 4 + 3] / 255.0f);
    }
    SDL_FreeSurface(glyphs);
    return true;
}

void Canvas::place(const Canvas& other, int x, int y) {
    SDL_Rect to{x, y, other.width_, other.height_};
    // Without this mode SDL could blend by alpha instead of copying it. The setting stays on the
    // other canvas's surface.
    SDL_SetSurfaceBlendMode(other.surface_, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(other.surface_, nullptr, surface_, &to);
}

void Canvas::blendScaled(const Canvas& other, float x, float y, float w, float h) {
    if (w <= 0 || h <= 0 || other.width_ <= 0 || other.height_ <= 0) return;
    // Source pixels per target pixel: 100 pixels drawn 50 wide give sx = 2, so target column 0 of
    // a box at x = 0 averages source columns 0 and 1.
    const float sx = other.width_ / w, sy = other.height_ / h;
    const int x0 = std::max(0, static_cast<int>(std::floor(x))), y0 = std::max(0, static_cast<int>(std::floor(y)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(x + w))), y1 = std::min(height_, static_cast<int>(std::ceil(y + h)));
    for (int py = y0; py < y1; ++py) {
        // With a fractional y the first row can begin above the box, giving a negative source row;
        // the clamp brings it back to 0.
        const int v0 = std::clamp(static_cast<int>((py - y) * sy), 0, other.height_ - 1);
        // The lower bound v0 + 1 guarantees at least one source row, also when enlarging.
        const int v1 = std::clamp(static_cast<int>(std::ceil((py + 1 - y) * sy)), v0 + 1, other.height_);
        for (int px = x0; px < x1; ++px) {
            const int u0 = std::clamp(static_cast<int>((px - x) * sx), 0, other.width_ - 1);
            const int u1 = std::clamp(static_cast<int>(std::ceil((px + 1 - x) * sx)), u0 + 1, other.width_);
            float r = 0, g = 0, b = 0, a = 0;
            for (int v = v0; v < v1; ++v)
                for (int u = u0; u < u1; ++u) {
                    const Rgba c = other.at(u, v);
                    const float ca = c.a / 255.0f;
                    // Colours are weighted by alpha so that transparent pixels do not tint the
                    // average. One opaque red and one clear pixel give r = 255 and a = 1: pure red
                    // at coverage 1 / 2.
                    r += c.r * ca;
                    g += c.g * ca;
                    b += c.b * ca;
                    a += ca;
                }
            // All covered source pixels are transparent, so there is nothing to draw and no alpha
            // to divide by.
            if (a <= 0) continue;
            const float n = static_cast<float>((v1 - v0) * (u1 - u0));
            blend(px, py, Rgba{static_cast<std::uint8_t>(r / a), static_cast<std::uint8_t>(g / a), static_cast<std::uint8_t>(b / a), 255}, a / n);
        }
    }
}

bool Canvas::savePng(const std::string& path) const { return surface_ && IMG_SavePNG(surface_, path.c_str()) == 0; }

// JPEG has no alpha channel, so transparency is not kept in this format.
bool Canvas::saveJpg(const std::string& path) const { return surface_ && IMG_SaveJPG(surface_, path.c_str(), 90) == 0; }

}  // namespace art
