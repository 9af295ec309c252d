#pragma once
// Turned images for SDL's software renderer, drawn pixel for pixel as SDL_RenderCopyExF draws
// them, at a fraction of the cost. SDL scales the image to its drawn size and turns the whole
// of it on every draw, however little of it the clip lets through; here the scaled image is
// kept between draws and only the pixels inside the clip are turned, with SDL's own fixed-point
// sampling, then blended one to one by SDL as its turned copy would be.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine::sdl {

// How SDL's software renderer turns an image of w x h drawn at `at` by `angle` degrees (about
// the middle of `at`, clockwise on screen).
struct Turn {
    SDL_Rect drawn{};     // `at` as SDL takes it: each figure cut to a whole number
    SDL_FPoint centre{};  // the turning point, from the top left of `drawn`
    SDL_Rect box{};       // the turned image's bounds, from the top left of `drawn`
    int stepCos = 0, stepSin = 0;  // per pixel, in 16.16 fixed point
    bool quarter = false;          // a multiple of 90 degrees: SDL copies it another way
};
Turn turnOf(const SDL_FRect& at, double angle);

// The pixels `area` (in the turned box's own coordinates) of `image` (drawn.w x drawn.h, 32-bit,
// `pitch` pixels a row) turned by `turn`, smoothed as SDL smooths them; pixels the image does
// not reach are 0. The four bytes of a pixel are worked alike, so any 8888 order goes; the
// colour of a pixel mixed only from clear samples (no bit of `alphaMask`) is left out, as it
// is for every pixel the blend that follows takes as clear.
void turnPixels(const std::uint32_t* image, int pitch, const Turn& turn, bool flipX, bool flipY, const SDL_Rect& area,
                std::uint32_t* out, int outPitch, std::uint32_t alphaMask);

class TurnedImages {
public:
    explicit TurnedImages(SDL_Renderer* device) : device_(device) {}
    ~TurnedImages();
    TurnedImages(const TurnedImages&) = delete;
    TurnedImages& operator=(const TurnedImages&) = delete;

    // Draws the part `from` of `texture` into `at` turned by `angle` with `flip`, as
    // SDL_RenderCopyExF does with the texture's colour and alpha modulation, blending it in,
    // into the clip (none: the whole target). `owner` lives as long as the texture's pixels
    // stay what they are. False when it leaves the draw to SDL (a quarter turn, a texture that
    // is not blended, nothing to draw from). Afterwards the clip is `clip` again.
    bool draw(SDL_Texture* texture, const std::weak_ptr<const void>& owner, const SDL_Rect& from, const SDL_FRect& at,
              double angle, SDL_RendererFlip flip, const SDL_Rect* clip);

    // The turned image whole, as a texture to blend one to one at `*place`, for a draw that
    // repeats unchanged; null where `draw` would refuse it. The texture is the caller's.
    SDL_Texture* turnedCopy(SDL_Texture* texture, const std::weak_ptr<const void>& owner, const SDL_Rect& from,
                            const SDL_FRect& at, double angle, SDL_RendererFlip flip, SDL_Rect* place);

    // Once a frame: scaled images not drawn for a while, or past the cap, go.
    void endFrame();

private:
    struct BaseKey {
        SDL_Texture* texture;  // with `owner` alive, the address names one texture
        int x, y, w, h, width, height;
        auto operator<=>(const BaseKey&) const = default;
    };
    struct Base {
        std::vector<std::uint32_t> pixels;  // width x height, in `format`
        Uint32 format = 0;
        std::weak_ptr<const void> owner;
        long long used = 0;
    };
    struct Prepared {
        const Base* base = nullptr;
        Turn turn;
        SDL_Rect area{};  // in target pixels, inside the clip
    };

    bool prepare(SDL_Texture* texture, const std::weak_ptr<const void>& owner, const SDL_Rect& from,
                 const SDL_FRect& at, double angle, const SDL_Rect* clip, Prepared& out);
    const Base* base(SDL_Texture* texture, const std::weak_ptr<const void>& owner, const SDL_Rect& from,
                     const SDL_Rect& drawn);
    SDL_Texture* scratch(Uint32 format, int w, int h);
    static void fillTexture(SDL_Texture* target, const Prepared& p, bool flipX, bool flipY, const SDL_Rect& area);

    SDL_Renderer* device_;
    std::map<BaseKey, Base> bases_;
    std::size_t baseBytes_ = 0;
    std::map<Uint32, SDL_Texture*> scratch_;  // per pixel format: turned pixels on their way to the target
    long long frames_ = 0;
};

}  // namespace engine::sdl
