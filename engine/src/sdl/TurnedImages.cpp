/*
 * Draws images turned by an angle, working out the turned pixels on the CPU in the same integer
 * steps as SDL. draw() and turnedCopy() both start with prepare(), which decides whether an image
 * can be handled here and finds its geometry, visible area and unturned pixels. fillTexture() then
 * runs turnPixels() into a locked texture. The unturned pixels, read back once per image part and
 * drawn size, are cached in bases_; endFrame() has to run once a frame, because its counter is
 * what ages and trims that cache.
 */
#include "sdl/TurnedImages.h"

#include <algorithm>
#include <climits>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::sdl {

namespace {

constexpr double kPi = 3.14159265358979323846264338327950288;

// SDL's own texture formats hold 32-bit pixels with alpha in one of the 8888 orders; only
// those are turned as they are, anything else is scaled into ARGB8888 first.
bool turnsAsItIs(Uint32 format) {
    return SDL_BITSPERPIXEL(format) == 32 && SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888 &&
           SDL_ISPIXELFORMAT_ALPHA(format);
}

// The bilinear mix of four samples with SDL's integer rounding: per byte, across then down,
// ((b - a) * e >> 16) + a with e the 16-bit fraction.
#if defined(__SSE2__)
// Two rows' samples side by side in 16-bit lanes. A signed 16-bit multiply's high half gives
// (d * e) >> 16 for e below 32768; above, e reads as e - 65536, which takes d off the floored
// product exactly, so d is added back.
inline __m128i scaledDifference(__m128i d, int e) {
    // For d = 100 and e = 49152 (three quarters), e reads as -16384 and the high half is -25;
    // adding d back gives 75.
    const __m128i product = _mm_mulhi_epi16(d, _mm_set1_epi16(static_cast<short>(e)));
    // Without a branch: the fraction's top bit is a coin toss from pixel to pixel.
    return _mm_add_epi16(product, _mm_and_si128(d, _mm_set1_epi16(static_cast<short>(-(e >> 15)))));
}

// c00 and c01 are the upper left and right samples, c10 and c11 the lower ones. Both rows are
// mixed across at once, then with each other.
std::uint32_t mix(std::uint32_t c00, std::uint32_t c01, std::uint32_t c10, std::uint32_t c11, int ex, int ey) {
    const __m128i zero = _mm_setzero_si128();
    const auto widen = [&](std::uint32_t top, std::uint32_t bottom) {
        return _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(top)), _mm_cvtsi32_si128(static_cast<int>(bottom))), zero);
    };
    const __m128i left = widen(c00, c10), right = widen(c01, c11);
    // Lanes 0-3: the top row mixed across; lanes 4-7: the bottom row.
    const __m128i across = _mm_add_epi16(scaledDifference(_mm_sub_epi16(right, left), ex), left);
    // Shifting by 8 bytes brings the bottom row down to lanes 0-3. The upper lanes hold leftovers,
    // which the 32-bit read at the end ignores. Each result lies between its samples, so packing
    // clips nothing.
    const __m128i down = _mm_add_epi16(scaledDifference(_mm_sub_epi16(_mm_srli_si128(across, 8), across), ey), across);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(down, zero)));
}
#else
// Has to round exactly as the SSE2 version does, which means down for negative differences too:
// from 200 to 10 at a quarter (16384), -47.5 becomes -48 and the result is 152.
std::uint32_t mix(std::uint32_t c00, std::uint32_t c01, std::uint32_t c10, std::uint32_t c11, int ex, int ey) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((c00 >> shift) & 0xff), b = static_cast<int>((c01 >> shift) & 0xff);
        const int c = static_cast<int>((c10 >> shift) & 0xff), d = static_cast<int>((c11 >> shift) & 0xff);
        const int t1 = ((((b - a) * ex) >> 16) + a) & 0xff;
        const int t2 = ((((d - c) * ex) >> 16) + c) & 0xff;
        out |= static_cast<std::uint32_t>(((((t2 - t1) * ey) >> 16) + t1) & 0xff) << shift;
    }
    return out;
}
#endif

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

}  // namespace

// Works out all the geometry of a turn, the angle in degrees. The box is relative to the drawn
// rectangle's top left corner, not to the screen.
Turn turnOf(const SDL_FRect& at, double angle) {
    Turn turn;
    turn.drawn = {static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(at.w), static_cast<int>(at.h)};
    // Taken from the sizes before truncation: a width of 101.5 draws 101 pixels but turns about
    // 50.75.
    turn.centre = {at.w / 2.0f, at.h / 2.0f};
    const double radians = angle * (kPi / 180.0);
    const double sine = std::sin(radians), cosine = std::cos(radians);
    // The corners' pixel middles turned, as SDL measures the turned box.
    const auto turned = [&](double sx, double sy, double& dx, double& dy) {
        sx -= turn.centre.x;
        sy -= turn.centre.y;
        dx = cosine * sx - sine * sy;
        dy = sine * sx + cosine * sy;
        dx += turn.centre.x;
        dy += turn.centre.y;
    };
    const int w = turn.drawn.w, h = turn.drawn.h;
    double x0, x1, x2, x3, y0, y1, y2, y3;
    turned(0.5, 0.5, x0, y0);
    turned(w - 0.5, 0.5, x1, y1);
    turned(0.5, h - 0.5, x2, y2);
    turned(w - 0.5, h - 0.5, x3, y3);
    // Rounded outwards so that pixels partly covered are included. A 100x50 image at 90 degrees
    // has corner middles from 25.5 to 74.5 across and -24.5 to 74.5 down, so its box is at (25,
    // -25), 50 wide and 100 high.
    const int minX = static_cast<int>(std::floor(std::min(std::min(x0, x1), std::min(x2, x3))));
    const int maxX = static_cast<int>(std::ceil(std::max(std::max(x0, x1), std::max(x2, x3))));
    const int minY = static_cast<int>(std::floor(std::min(std::min(y0, y1), std::min(y2, y3))));
    const int maxY = static_cast<int>(std::ceil(std::max(std::max(y0, y1), std::max(y2, y3))));
    turn.box = {minX, minY, maxX - minX, maxY - minY};
    // Sampling runs from the screen back into the image: the angle reversed.
    turn.stepSin = static_cast<int>(-sine * 65536.0);
    // Steps are 16.16 fixed point, with 65536 as one source pixel; at 60 degrees the cosine step
    // is 32768.
    turn.stepCos = static_cast<int>(cosine * 65536.0);
    const int quarters = static_cast<int>(angle / 90);
    // True for exact multiples of 90, including 0 and negative ones; prepare() turns these away.
    turn.quarter = quarters == angle / 90;
    return turn;
}

namespace {

// One row of `turnPixels`, the flips fixed at compile time.
template <bool kFlipX, bool kFlipY>
void turnRow(const std::uint32_t* image, int pitch, int lastX, int lastY, std::uint32_t sdx, std::uint32_t sdy,
             int icos, int isin, int count, std::uint32_t alphaMask, std::uint32_t* row) {
    // sdx and sdy are the source position in 16.16 fixed point. They are unsigned because overflow
    // then wraps, where signed overflow would be undefined.
    for (int x = 0; x < count; ++x, sdx += static_cast<std::uint32_t>(icos), sdy += static_cast<std::uint32_t>(isin)) {
        const int fx = static_cast<std::int32_t>(sdx), fy = static_cast<std::int32_t>(sdy);
        // The shift rounds down, so a position of -0.25 becomes -1 and is rejected below instead
        // of landing on column 0.
        int dx = fx >> 16, dy = fy >> 16;
        if constexpr (kFlipX) dx = lastX - dx;
        if constexpr (kFlipY) dy = lastY - dy;
        // As unsigned, a negative index becomes huge, so one comparison covers both ends. The last
        // column and row are excluded because the mix also reads the right and lower neighbours: a
        // width of 100 allows 0 to 98.
        if (static_cast<unsigned>(dx) >= static_cast<unsigned>(lastX) ||
            static_cast<unsigned>(dy) >= static_cast<unsigned>(lastY)) {
            row[x] = 0;
            continue;
        }
        const std::uint32_t* p = image + static_cast<std::ptrdiff_t>(dy) * pitch + dx;
        std::uint32_t c00 = p[0], c01 = p[1], c10 = p[pitch], c11 = p[pitch + 1];
        if (((c00 | c01 | c10 | c11) & alphaMask) == 0) {
            row[x] = 0;  // clear samples mix to a clear pixel, which leaves a blend's target as it is
            continue;
        }
        if (c00 == c01 && c00 == c10 && c00 == c11) {
            row[x] = c00;  // an even patch mixes to itself
            continue;
        }
        // The fraction still runs in the unflipped direction, so the samples trade places to match
        // it.
        if constexpr (kFlipX) std::swap(c00, c01), std::swap(c10, c11);
        if constexpr (kFlipY) std::swap(c00, c10), std::swap(c01, c11);
        row[x] = mix(c00, c01, c10, c11, fx & 0xffff, fy & 0xffff);
    }
}

}  // namespace

// The area is relative to turn.box, and its top left pixel goes to out[0]. Both pitches count
// pixels, not bytes. The image must hold drawn.w by drawn.h pixels, as the bounds come from those
// sizes.
void turnPixels(const std::uint32_t* image, int pitch, const Turn& turn, bool flipX, bool flipY, const SDL_Rect& area,
                std::uint32_t* out, int outPitch, std::uint32_t alphaMask) {
    const int lastX = turn.drawn.w - 1, lastY = turn.drawn.h - 1;
    const int icos = turn.stepCos, isin = turn.stepSin;
    const int cx = static_cast<int>(turn.centre.x * 65536.0), cy = static_cast<int>(turn.centre.y * 65536.0);
    // Half a pixel, taken off to get from pixel middles to sample indexes. At angle 0 the first
    // column starts at middle 0.5, less the half is 0, which hits the first sample exactly.
    constexpr int kHalf = 1 << 15;
    // Chosen once per call, so the loop over pixels holds no test for flips.
    const auto row = flipX ? (flipY ? turnRow<true, true> : turnRow<true, false>)
                           : (flipY ? turnRow<false, true> : turnRow<false, false>);
    for (int y = area.y; y < area.y + area.h; ++y) {
        const double srcX = turn.box.x + 0 + 0.5 - turn.centre.x;
        const double srcY = turn.box.y + y + 0.5 - turn.centre.y;
        // The row's start as SDL computes it, then stepped to the area's first column in the
        // same wrapping integer steps SDL takes pixel by pixel.
        const int rowX = static_cast<int>((icos * srcX - isin * srcY) + cx - kHalf);
        const int rowY = static_cast<int>((isin * srcX + icos * srcY) + cy - kHalf);
        // An unsigned product wraps just as repeated addition does, so starting at column 40 gives
        // the same position as stepping there. A clipped image therefore shows the same pixels as
        // a whole one.
        const std::uint32_t sdx =
            static_cast<std::uint32_t>(rowX) + static_cast<std::uint32_t>(area.x) * static_cast<std::uint32_t>(icos);
        const std::uint32_t sdy =
            static_cast<std::uint32_t>(rowY) + static_cast<std::uint32_t>(area.x) * static_cast<std::uint32_t>(isin);
        row(image, pitch, lastX, lastY, sdx, sdy, icos, isin, area.w, alphaMask,
            out + static_cast<std::ptrdiff_t>(y - area.y) * outPitch);
    }
}

// SDL frees a renderer's textures along with it, so this has to run while the renderer still
// exists.
TurnedImages::~TurnedImages() {
    for (auto& [format, texture] : scratch_) SDL_DestroyTexture(texture);
}

// False means the image cannot be handled here and nothing was drawn. True without a base means
// the clip hides all of it; otherwise out holds everything fillTexture() needs.
bool TurnedImages::prepare(SDL_Texture* texture, const std::weak_ptr<const void>& owner, const SDL_Rect& from,
                           const SDL_FRect& at, double angle, const SDL_Rect* clip, Prepared& out) {
    SDL_BlendMode mode = SDL_BLENDMODE_INVALID;
    if (!texture || SDL_GetTextureBlendMode(texture, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) return false;
    SDL_ScaleMode scaling = SDL_ScaleModeNearest;
    if (SDL_GetTextureScaleMode(texture, &scaling) != 0 || scaling == SDL_ScaleModeNearest) return false;  // SDL turns those unsmoothed
    out.turn = turnOf(at, angle);
    const Turn& turn = out.turn;
    if (turn.quarter || turn.drawn.w <= 0 || turn.drawn.h <= 0 || turn.box.w <= 0 || turn.box.h <= 0) return false;
    // Moves the box from the image's own coordinates to those of the render target.
    out.area = {turn.drawn.x + turn.box.x, turn.drawn.y + turn.box.y, turn.box.w, turn.box.h};
    if (clip) {
        // The clip is first cut to the current target, a texture or else the renderer's output, so
        // no pixels are worked out beyond its edges.
        SDL_Rect bounds{0, 0, 0, 0};
        if (SDL_Texture* target = SDL_GetRenderTarget(device_))
            SDL_QueryTexture(target, nullptr, nullptr, &bounds.w, &bounds.h);
        else
            SDL_GetRendererOutputSize(device_, &bounds.w, &bounds.h);
        SDL_Rect inside{0, 0, 0, 0};
        if (!SDL_IntersectRect(clip, &bounds, &inside) || !SDL_IntersectRect(&inside, &out.area, &out.area))
            return true;  // nothing of it shows: drawn as it is, by drawing nothing
    }
    // Points into bases_, so it must be used before another base() or endFrame() call can erase
    // the entry.
    out.base = base(texture, owner, from, turn.drawn);
    return out.base != nullptr;
}

// Returns the unturned pixels of a part at its drawn size, from the cache or by rendering them and
// reading them back. An entry is matched by texture and sizes, not by content, so the texture's
// pixels must stay unchanged while it is in use.
const TurnedImages::Base* TurnedImages::base(SDL_Texture* texture, const std::weak_ptr<const void>& owner,
                                             const SDL_Rect& from, const SDL_Rect& drawn) {
    Uint32 format = 0;
    int access = 0, tw = 0, th = 0;
    if (SDL_QueryTexture(texture, &format, &access, &tw, &th) != 0) return nullptr;
    SDL_Rect part{0, 0, tw, th};
    if (!SDL_IntersectRect(&from, &part, &part)) return nullptr;
    const BaseKey key{texture, part.x, part.y, part.w, part.h, drawn.w, drawn.h};
    if (auto it = bases_.find(key); it != bases_.end()) {
        // A new texture can get the address of a freed one, so the key alone is not enough.
        // Neither owner ordering before the other means that both share the same object.
        if (!it->second.owner.expired() && !owner.owner_before(it->second.owner) &&
            !it->second.owner.owner_before(owner)) {
            it->second.used = frames_;
            return &it->second;
        }
        // baseBytes_ counts 4 bytes per cached pixel and has to go down with every erase, or the
        // cap in endFrame() would work from a wrong total.
        baseBytes_ -= it->second.pixels.size() * 4;
        bases_.erase(it);
    }
    // A part drawn at a size it was not drawn at this frame is growing or shrinking: its other
    // sizes are not kept, whose turn would come again only after the cache had let them go.
    for (auto it = bases_.lower_bound({texture, part.x, part.y, part.w, part.h, INT_MIN, INT_MIN});
         it != bases_.end() && it->first.texture == texture && it->first.x == part.x && it->first.y == part.y &&
         it->first.w == part.w && it->first.h == part.h;) {
        // The same part may be drawn at two sizes within one frame; both entries then stay.
        if (it->second.used == frames_) {
            ++it;
            continue;
        }
        baseBytes_ -= it->second.pixels.size() * 4;
        it = bases_.erase(it);
    }
    // SDL turns the texture's own pixels where they are the drawn part at its drawn size, and
    // otherwise the part scaled to that size into ARGB8888, unblended and unmodulated.
    const SDL_Rect whole{0, 0, drawn.w, drawn.h}, all{0, 0, tw, th};
    const bool asItIs = sameRect(part, whole) && sameRect(part, all) && turnsAsItIs(format);
    Base made;
    made.format = asItIs ? format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    made.owner = owner;
    made.used = frames_;
    made.pixels.assign(static_cast<std::size_t>(drawn.w) * static_cast<std::size_t>(drawn.h), 0);
    SDL_Texture* scaled = SDL_CreateTexture(device_, made.format, SDL_TEXTUREACCESS_TARGET, drawn.w, drawn.h);
    if (!scaled) return nullptr;
    // The blend mode and modulation belong to the caller's texture, so they are saved here and put
    // back after the copy.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(texture, &mode);
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    SDL_Texture* target = SDL_GetRenderTarget(device_);
    SDL_SetRenderTarget(device_, scaled);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    // The read has to come while scaled is still the render target, since it reads from the
    // current one.
    const bool copied = SDL_RenderCopy(device_, texture, &part, nullptr) == 0 &&
                        SDL_RenderReadPixels(device_, nullptr, made.format, made.pixels.data(), drawn.w * 4) == 0;
    // The target and the texture's state are restored before the result is looked at, so a failure
    // leaves them as they were too.
    SDL_SetRenderTarget(device_, target);
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureColorMod(texture, r, g, b);
    SDL_SetTextureAlphaMod(texture, a);
    SDL_DestroyTexture(scaled);
    if (!copied) return nullptr;
    baseBytes_ += made.pixels.size() * 4;
    return &(bases_[key] = std::move(made));
}

// Keeps one streaming texture per format and lets it grow in each direction: with 300x100 kept, a
// request for 100x200 makes 300x200. If creation fails, null is stored and the next call tries
// again.
SDL_Texture* TurnedImages::scratch(Uint32 format, int w, int h) {
    SDL_Texture*& kept = scratch_[format];
    int kw = 0, kh = 0;
    if (kept && SDL_QueryTexture(kept, nullptr, nullptr, &kw, &kh) == 0 && kw >= w && kh >= h) return kept;
    if (kept) SDL_DestroyTexture(kept);
    kept = SDL_CreateTexture(device_, format, SDL_TEXTUREACCESS_STREAMING, std::max(w, kw), std::max(h, kh));
    if (kept) SDL_SetTextureBlendMode(kept, SDL_BLENDMODE_BLEND);
    return kept;
}

void TurnedImages::fillTexture(SDL_Texture* target, const Prepared& p, bool flipX, bool flipY, const SDL_Rect& area) {
    const SDL_Rect rows{0, 0, area.w, area.h};
    void* pixels = nullptr;
    int pitch = 0;
    // Locked memory need not hold the old pixels; turnPixels() writes every pixel of the area,
    // clear ones included, so none are left undefined.
    if (SDL_LockTexture(target, &rows, &pixels, &pitch) != 0) return;
    int bits = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    SDL_PixelFormatEnumToMasks(p.base->format, &bits, &r, &g, &b, &a);
    // The cached pixels have no padding, so their pitch is the drawn width. SDL gives the
    // texture's pitch in bytes, hence the division by 4.
    turnPixels(p.base->pixels.data(), p.turn.drawn.w, p.turn, flipX, flipY, area, static_cast<std::uint32_t*>(pixels),
               pitch / 4, a);
    SDL_UnlockTexture(target);
}

bool TurnedImages::draw(SDL_Texture* texture, const std::weak_ptr<const void>& owner, const SDL_Rect& from,
                        const SDL_FRect& at, double angle, SDL_RendererFlip flip, const SDL_Rect* clip) {
    Prepared p;
    if (!prepare(texture, owner, from, at, angle, clip, p)) {
        // The clip is set on this path as well, so a caller that then draws the image itself finds
        // it in place.
        SDL_RenderSetClipRect(device_, clip);
        return false;
    }
    // Set after prepare(), which may have switched render targets on the way.
    SDL_RenderSetClipRect(device_, clip);
    if (!p.base) return true;
    SDL_Texture* s = scratch(p.base->format, p.area.w, p.area.h);
    if (!s) return false;
    // Takes the visible area back to box coordinates: with the image at x 200, the box at 25 and
    // the area at 240, filling starts at column 15.
    const SDL_Rect inBox{p.area.x - p.turn.drawn.x - p.turn.box.x, p.area.y - p.turn.drawn.y - p.turn.box.y, p.area.w,
                         p.area.h};
    fillTexture(s, p, flip & SDL_FLIP_HORIZONTAL, flip & SDL_FLIP_VERTICAL, inBox);
    // Tint and opacity are applied here because the cached pixels are unmodulated; an image that
    // fades reuses the same entry.
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    SDL_SetTextureColorMod(s, r, g, b);
    SDL_SetTextureAlphaMod(s, a);
    // The scratch texture may be larger than the area and hold older pixels outside it, so just
    // the filled corner is drawn.
    const SDL_Rect part{0, 0, p.area.w, p.area.h};
    SDL_RenderCopy(device_, s, &part, &p.area);
    return true;
}

// Gives the whole turned image as a new texture, which the caller must destroy, and its position
// in place, which is left untouched on failure. Tint and opacity are not carried over.
SDL_Texture* TurnedImages::turnedCopy(SDL_Texture* texture, const std::weak_ptr<const void>& owner,
                                      const SDL_Rect& from, const SDL_FRect& at, double angle, SDL_RendererFlip flip,
                                      SDL_Rect* place) {
    Prepared p;
    // With no clip, a true result always comes with a base, so p.base needs no check below.
    if (!prepare(texture, owner, from, at, angle, nullptr, p)) return nullptr;
    SDL_Texture* copy =
        SDL_CreateTexture(device_, p.base->format, SDL_TEXTUREACCESS_STREAMING, p.area.w, p.area.h);
    if (!copy) return nullptr;
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    fillTexture(copy, p, flip & SDL_FLIP_HORIZONTAL, flip & SDL_FLIP_VERTICAL, {0, 0, p.area.w, p.area.h});
    *place = p.area;
    return copy;
}

void TurnedImages::endFrame() {
    ++frames_;
    // Room for 4,194,304 pixels, such as one 2048x2048 image. The scratch textures are not
    // counted.
    constexpr std::size_t kCapBytes = 16u << 20;
    constexpr long long kUnusedFrames = 60;
    // Below the cap, the sweep runs every 30th frame, so an entry can outlast its 60 frames: last
    // used in frame 30, it is exactly 60 old at 90 and goes at 120.
    if (frames_ % 30 != 0 && baseBytes_ <= kCapBytes) return;
    for (auto it = bases_.begin(); it != bases_.end();) {
        if (it->second.owner.expired() || frames_ - it->second.used > kUnusedFrames) {
            baseBytes_ -= it->second.pixels.size() * 4;
            it = bases_.erase(it);
        } else {
            ++it;
        }
    }
    // Drops the longest unused entries until the rest fits. Even one drawn in the frame just ended
    // can go; base() makes it again when next needed.
    while (baseBytes_ > kCapBytes && !bases_.empty()) {
        auto oldest = std::min_element(bases_.begin(), bases_.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        baseBytes_ -= oldest->second.pixels.size() * 4;
        bases_.erase(oldest);
    }
}

}  // namespace engine::sdl
