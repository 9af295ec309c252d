// Turned images drawn by our own turning must be SDL's pixels exactly: every case is drawn by
// SDL_RenderCopyExF and by TurnedImages over the same background, and the frames compared.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sdl/TurnedImages.h"

using engine::sdl::TurnedImages;

namespace {

// Lets unique_ptr free SDL surfaces, which must go through SDL_FreeSurface and not delete.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// What an image may hold: clear patches, one-colour patches, soft edges and noise.
Surface makeImage(std::mt19937& rng, int w, int h, Uint32 format) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // All four channels are drawn for each pixel even when a kind overwrites them below,
            // and in a fixed order, so a given seed always leads to the same picture.
            Uint8 r = static_cast<Uint8>(byte(rng)), g = static_cast<Uint8>(byte(rng)), b = static_cast<Uint8>(byte(rng));
            Uint8 a = static_cast<Uint8>(byte(rng));
            // Blocks are 5 by 4 pixels, and those whose block numbers add up to a multiple of 6
            // are special: at (12, 17) the sum is 2 + 4 = 6. In them each pixel draws its own
            // kind, where 4 and 5 keep the noise, as do the other blocks.
            const int k = (x / 5 + y / 4) % 6 == 0 ? kind(rng) : 5;
            if (k == 0) r = g = b = a = 0;
            if (k == 1) r = 200, g = 40, b = 90, a = 255;
            // Kind 2 clears alpha but keeps the colour, unlike kind 0. Filtering can therefore
            // meet clear pixels that still carry a colour.
            if (k == 2) a = 0;
            if (k == 3) a = 255;
            // The pitch is in bytes and may be larger than the width times 4, so the row is found
            // with a byte pointer before it is read as 32-bit pixels.
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            row[x] = SDL_MapRGBA(s->format, r, g, b, a);
        }
    return s;
}

// One drawing to compare. The source is in whole texels, while the target is in fractional frame
// pixels. The angle is in degrees, and the clip counts only when clipped is set.
struct Case {
    int image;  // index into the test's textures
    SDL_Rect from;
    SDL_FRect at;
    double angle;
    SDL_RendererFlip flip;
    SDL_Color tint;
    bool clipped;
    SDL_Rect clip;
};

std::string describe(const Case& c) {
    std::ostringstream out;
    out << "image " << c.image << " from " << c.from.x << "," << c.from.y << " " << c.from.w << "x" << c.from.h
        << " at " << c.at.x << "," << c.at.y << " " << c.at.w << "x" << c.at.h << " angle " << c.angle << " flip "
        << c.flip << " tint " << int(c.tint.r) << "," << int(c.tint.g) << "," << int(c.tint.b) << "," << int(c.tint.a);
    if (c.clipped) out << " clip " << c.clip.x << "," << c.clip.y << " " << c.clip.w << "x" << c.clip.h;
    return out.str();
}

// Runs each test in two ways: with false the software renderer draws straight into its surface,
// with true into a target texture. The helpers return the whole frame after one drawing, so a test
// is a comparison of two such frames.
class TurnedImagesTest : public ::testing::TestWithParam<bool> {
protected:
    static constexpr int kWidth = 220, kHeight = 160;

    void SetUp() override {
        frame_.reset(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888));
        device_ = SDL_CreateSoftwareRenderer(frame_.get());
        ASSERT_NE(device_, nullptr) << SDL_GetError();
        if (GetParam()) {
            // As in the window: drawn into a kept frame texture.
            target_ = SDL_CreateTexture(device_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
            ASSERT_NE(target_, nullptr);
        }
        std::mt19937 rng(7);
        // The formats cover two channel orders and one without alpha, and the 3 by 2 image is so
        // small that its edges make up nearly all of it.
        const struct {
            int w, h;
            Uint32 format;
        } images[] = {{40, 30, SDL_PIXELFORMAT_ABGR8888},
                      {58, 58, SDL_PIXELFORMAT_ARGB8888},
                      {24, 20, SDL_PIXELFORMAT_RGB888},
                      {3, 2, SDL_PIXELFORMAT_ABGR8888}};
        for (const auto& image : images) {
            Surface s = makeImage(rng, image.w, image.h, image.format);
            SDL_Texture* t = SDL_CreateTextureFromSurface(device_, s.get());
            ASSERT_NE(t, nullptr);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            textures_.push_back(t);
            // Each texture gets an owner that is handed to TurnedImages along with it. Textures,
            // owners and sizes share one index, the image number of a case.
            owners_.push_back(std::make_shared<int>(0));
            sizes_.push_back({image.w, image.h});
        }
        background_ = makeImage(rng, kWidth, kHeight, SDL_PIXELFORMAT_ARGB8888);
    }

    // Textures belong to the renderer and would be gone after SDL_DestroyRenderer, so they are
    // destroyed before it, and so is turned_, which was built on it. The checks for null matter
    // because TearDown also runs when SetUp stopped halfway.
    void TearDown() override {
        for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
        if (target_) SDL_DestroyTexture(target_);
        turned_.reset();
        if (device_) SDL_DestroyRenderer(device_);
    }

    // The frame after `draw` over the background.
    std::vector<Uint32> drawn(const std::function<void()>& draw) {
        // Without a target texture this is null, which selects the surface itself.
        SDL_SetRenderTarget(device_, target_);
        SDL_RenderSetClipRect(device_, nullptr);
        SDL_Texture* back = SDL_CreateTextureFromSurface(device_, background_.get());
        // Without blending the background replaces every pixel, alpha included, so nothing of the
        // previous drawing remains and each frame starts out the same.
        SDL_SetTextureBlendMode(back, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(device_, back, nullptr, nullptr);
        draw();
        std::vector<Uint32> pixels(static_cast<std::size_t>(kWidth) * kHeight);
        SDL_RenderSetClipRect(device_, nullptr);
        SDL_RenderReadPixels(device_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kWidth * 4);
        SDL_DestroyTexture(back);
        return pixels;
    }

    // Tint and blending are state of the texture, so every way of drawing sets them first and none
    // inherits them from the case before.
    void prepareTexture(const Case& c) {
        SDL_Texture* t = textures_[static_cast<std::size_t>(c.image)];
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t, c.tint.r, c.tint.g, c.tint.b);
        SDL_SetTextureAlphaMod(t, c.tint.a);
    }

    // The reference frame. The null centre makes SDL turn the image about the middle of its target
    // rect.
    std::vector<Uint32> bySdl(const Case& c) {
        return drawn([&] {
            prepareTexture(c);
            SDL_RenderSetClipRect(device_, c.clipped ? &c.clip : nullptr);
            SDL_RenderCopyExF(device_, textures_[static_cast<std::size_t>(c.image)], &c.from, &c.at, c.angle, nullptr,
                              c.flip);
        });
    }

    std::vector<Uint32> byOurs(const Case& c) {
        return drawn([&] {
            prepareTexture(c);
            SDL_Texture* t = textures_[static_cast<std::size_t>(c.image)];
            // When draw() returns false the image is left to SDL, as a caller would do, so such a
            // case compares SDL with itself.
            if (!turned_->draw(t, owners_[static_cast<std::size_t>(c.image)], c.from, c.at, c.angle, c.flip,
                               c.clipped ? &c.clip : nullptr))
                SDL_RenderCopyExF(device_, t, &c.from, &c.at, c.angle, nullptr, c.flip);
        });
    }

    std::vector<Uint32> byKeptCopy(const Case& c) {
        return drawn([&] {
            prepareTexture(c);
            SDL_Texture* t = textures_[static_cast<std::size_t>(c.image)];
            SDL_Rect place;
            // The copy is already scaled, flipped and turned, so it is drawn upright at the place
            // handed back. Its tint is applied at that point; a copy that already held the tint
            // would be tinted twice and fail the comparison.
            SDL_Texture* copy =
                turned_->turnedCopy(t, owners_[static_cast<std::size_t>(c.image)], c.from, c.at, c.angle, c.flip, &place);
            SDL_RenderSetClipRect(device_, c.clipped ? &c.clip : nullptr);
            if (!copy) {
                SDL_RenderCopyExF(device_, t, &c.from, &c.at, c.angle, nullptr, c.flip);
                return;
            }
            SDL_SetTextureColorMod(copy, c.tint.r, c.tint.g, c.tint.b);
            SDL_SetTextureAlphaMod(copy, c.tint.a);
            SDL_RenderCopy(device_, copy, nullptr, &place);
            // The draw may still be waiting in SDL's queue, so it is carried out before the copy
            // it reads from is destroyed.
            SDL_RenderFlush(device_);
            SDL_DestroyTexture(copy);
        });
    }

    // Returns an empty string when the frames are equal, which is what the tests expect. Otherwise
    // it names the first differing pixel and the number of them; index 445 is reported as 5,2
    // since rows are 220 wide.
    static std::string firstDifference(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
        int count = 0;
        std::ostringstream out;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && count++ == 0)
                out << "at " << i % kWidth << "," << i / kWidth << ": SDL " << std::hex << a[i] << " ours " << b[i]
                    << std::dec;
        if (count) out << " (" << count << " pixels differ)";
        return out.str();
    }

    // The renderer draws into this surface, so it has to outlive device_. As a member it is freed
    // after TearDown has destroyed the renderer.
    Surface frame_;
    SDL_Renderer* device_ = nullptr;
    SDL_Texture* target_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    std::vector<std::shared_ptr<int>> owners_;
    std::vector<SDL_Point> sizes_;
    Surface background_;
    std::unique_ptr<TurnedImages> turned_;
};

TEST_P(TurnedImagesTest, EveryTurnScaleFlipTintAndClipGivesSdlsPixels) {
    turned_ = std::make_unique<TurnedImages>(device_);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Case> cases;
    const double angles[] = {0.001, 1.5, 30, 45, -45, 89.999, 90, 135.25, 179.9, -179.9, -90, -100.7, 200};
    // Remainders of i choose the features, so they meet in many combinations, while the fixed seed
    // keeps the list the same from run to run.
    for (int i = 0; i < 260; ++i) {
        Case c;
        c.image = i % static_cast<int>(textures_.size());
        const SDL_Point size = sizes_[static_cast<std::size_t>(c.image)];
        c.from = {0, 0, size.x, size.y};
        if (i % 3 == 1) {  // a part of the image
            // Up to a third is cut from each side: of 40 columns at most 13 go on the left and 13
            // on the right, which leaves at least 14.
            c.from.x = static_cast<int>(unit(rng) * size.x / 3);
            c.from.y = static_cast<int>(unit(rng) * size.y / 3);
            c.from.w = std::max(1, size.x - c.from.x - static_cast<int>(unit(rng) * size.x / 3));
            c.from.h = std::max(1, size.y - c.from.y - static_cast<int>(unit(rng) * size.y / 3));
        }
        // One to one now and then (SDL turns the texture's own pixels then), scaled otherwise.
        const float scale = i % 5 == 0 ? 1.0f : 0.4f + 2.4f * unit(rng);
        // Starting points go from -30 to 200 across and -30 to 140 down, so many images hang over
        // an edge of the frame.
        c.at = {-30 + 230 * unit(rng), -30 + 170 * unit(rng), c.from.w * scale, c.from.h * scale};
        if (i % 5 != 0) c.at.w += unit(rng), c.at.h += unit(rng);
        // Every fourth case takes a listed angle, which makes 65 cases, or five for each of the 13
        // angles. Values such as 0.001 and 89.999 sit right beside the upright positions.
        c.angle = i % 4 == 0 ? angles[(i / 4) % std::size(angles)] : -180 + 360 * unit(rng);
        c.flip = static_cast<SDL_RendererFlip>(i % 7 == 3 ? SDL_FLIP_HORIZONTAL
                                               : i % 7 == 5 ? SDL_FLIP_VERTICAL
                                               : i % 11 == 6 ? (SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL)
                                                             : SDL_FLIP_NONE);
        c.tint = i % 3 == 2 ? SDL_Color{static_cast<Uint8>(unit(rng) * 255), static_cast<Uint8>(unit(rng) * 255),
                                        static_cast<Uint8>(unit(rng) * 255), static_cast<Uint8>(unit(rng) * 255)}
                            : SDL_Color{255, 255, 255, i % 6 == 4 ? Uint8{128} : Uint8{255}};
        c.clipped = i % 2 == 1;
        // The clip may reach outside the frame, and its width or height may come out as 0, in
        // which case nothing may be drawn.
        c.clip = {static_cast<int>(-20 + 200 * unit(rng)), static_cast<int>(-20 + 140 * unit(rng)),
                  static_cast<int>(unit(rng) * 120), static_cast<int>(unit(rng) * 90)};
        cases.push_back(c);
    }
    int drawnByOurs = 0;
    for (const Case& c : cases) {
        const auto expected = bySdl(c);
        EXPECT_EQ(firstDifference(expected, byOurs(c)), "") << describe(c);
        EXPECT_EQ(firstDifference(expected, byOurs(c)), "") << "drawn again (the scaled image kept): " << describe(c);
        EXPECT_EQ(firstDifference(expected, byKeptCopy(c)), "") << "from a kept copy: " << describe(c);
        // Called once for each case, so its direct drawings and its kept copy all fall within one
        // frame.
        turned_->endFrame();
        drawnByOurs += (std::fmod(c.angle, 90) != 0);
    }
    EXPECT_GT(drawnByOurs, 200);
}

TEST_P(TurnedImagesTest, ATextureGoneAndAnotherAtItsAddressIsNotDrawnFromTheOldOnesPixels) {
    turned_ = std::make_unique<TurnedImages>(device_);
    std::mt19937 rng(5);
    const Case c{0, {0, 0, 40, 30}, {50.5f, 40.25f, 64.3f, 48.2f}, 33.3, SDL_FLIP_NONE, {255, 255, 255, 255}, false, {}};
    // Draws the first picture before it is replaced, so that there can be something kept from it.
    EXPECT_EQ(firstDifference(bySdl(c), byOurs(c)), "");
    for (int round = 0; round < 4; ++round) {
        // The old texture and its owner go; a new picture of the same size takes its place,
        // often at the same address.
        SDL_DestroyTexture(textures_[0]);
        // The new texture has the same size and perhaps the same address, so the changed owner is
        // what sets it apart from the old one.
        owners_[0] = std::make_shared<int>(round);
        Surface s = makeImage(rng, 40, 30, SDL_PIXELFORMAT_ABGR8888);
        textures_[0] = SDL_CreateTextureFromSurface(device_, s.get());
        SDL_SetTextureScaleMode(textures_[0], SDL_ScaleModeLinear);
        // The generator runs on between rounds, so each picture is different and leftover pixels
        // of an earlier one would show up as differences.
        EXPECT_EQ(firstDifference(bySdl(c), byOurs(c)), "") << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(IntoASurfaceAndIntoAKeptFrame, TurnedImagesTest, ::testing::Bool());

}  // namespace
