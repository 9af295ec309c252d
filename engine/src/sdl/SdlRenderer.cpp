// The SDL2 backend: a window with an SDL_Renderer, or a software renderer drawing into a
// surface off screen. Design points (origin bottom left, 480 high) map to pixels by the
// frame height, with the 800-point design width centred in the frame.

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/Backend.h"
#include "engine/Log.h"
#include "sdl/BackendRenderer.h"
#include "sdl/SdlSupport.h"
#include "sdl/TextureCache.h"
#include "sdl/TtfText.h"

namespace engine {

namespace {

constexpr float kDesignWidth = 800, kDesignHeight = 480;
constexpr float kCaptionPixels = 12;  // placeholder labels, in screen pixels

SDL_Color modulate(Color4B tint, Color4B base) {
    return {static_cast<Uint8>(tint.r * base.r / 255), static_cast<Uint8>(tint.g * base.g / 255),
            static_cast<Uint8>(tint.b * base.b / 255), static_cast<Uint8>(tint.a * base.a / 255)};
}

class SdlRenderer final : public sdl::BackendRenderer {
public:
    explicit SdlRenderer(const RenderSettings& settings)
        : text_(settings.fontPath, settings.searchRoots),
          textures_(settings.searchRoots,
                    [this](const std::string& path, SDL_Surface& image) { return upload(path, image); }) {
        text_.setUpload([this](sdl::SurfacePtr surface) { return upload("", *surface); });
    }

    ~SdlRenderer() override {
        for (SDL_Texture* t : targets_)
            if (t) SDL_DestroyTexture(t);
        device_.reset();
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(const RenderSettings& settings) {
        if (settings.offscreen) {
            surface_ = sdl::makeRgbaSurface(std::max(1, settings.width), std::max(1, settings.height));
            if (!surface_) return fail("cannot make the frame surface");
            SDL_SetSurfaceBlendMode(surface_.get(), SDL_BLENDMODE_NONE);
            lastFrame_ = sdl::makeRgbaSurface(surface_->w, surface_->h);
            device_.reset(SDL_CreateSoftwareRenderer(surface_.get()), SDL_DestroyRenderer);
        } else {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start video");
            videoStarted_ = true;
            window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       settings.width, settings.height, SDL_WINDOW_SHOWN);
            if (!window_) return fail("cannot open a window");
            device_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED), SDL_DestroyRenderer);
            if (!device_) device_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE), SDL_DestroyRenderer);
        }
        if (!device_) return fail("cannot make a renderer");
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(device_.get(), &w, &h);
        width_ = w;
        height_ = h;
        scale_ = height_ / kDesignHeight;
        originX_ = (kDesignWidth - width_ / scale_) / 2;
        SDL_SetRenderDrawBlendMode(device_.get(), SDL_BLENDMODE_BLEND);
        if (window_ && SDL_RenderTargetSupported(device_.get())) {
            // Two frame targets in turn: the one not being drawn holds the last finished frame.
            for (auto& t : targets_) {
                t = SDL_CreateTexture(device_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
                if (!t) return fail("cannot make a frame target");
            }
        }
        return true;
    }

    void beginFrame(Color4B clear) override {
        if (targets_[drawing_]) SDL_SetRenderTarget(device_.get(), targets_[drawing_]);
        clips_.clear();
        SDL_RenderSetClipRect(device_.get(), nullptr);
        SDL_SetRenderDrawColor(device_.get(), clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(device_.get());
    }

    void endFrame() override {
        SDL_RenderSetClipRect(device_.get(), nullptr);
        if (surface_) {
            SDL_RenderFlush(device_.get());
            SDL_BlitSurface(surface_.get(), nullptr, lastFrame_.get(), nullptr);
        } else {
            if (targets_[drawing_]) {
                SDL_SetRenderTarget(device_.get(), nullptr);
                SDL_RenderCopy(device_.get(), targets_[drawing_], nullptr, nullptr);
                drawing_ ^= 1;
            }
            SDL_RenderPresent(device_.get());
        }
        haveFrame_ = true;
    }

    void drawTexture(const Texture& texture, const Rect& source, const AffineTransform& toWorld, Size quad,
                     Color4B tint, bool flipX, bool flipY) override {
        auto* own = dynamic_cast<const sdl::BackendTexture*>(&texture);
        if (!own || clippedAway()) return;
        if (own->isPlaceholder()) {
            drawPlaceholder(*const_cast<sdl::BackendTexture*>(own), toWorld, quad, tint);
            return;
        }
        if (!own->madeBy(device_)) return;  // another renderer's texture
        Size px = own->pixelSize();
        Rect src = source.size.width > 0 && source.size.height > 0 ? source : Rect(0, 0, px.width, px.height);
        float u0 = src.minX() / px.width, u1 = src.maxX() / px.width;
        float v0 = src.minY() / px.height, v1 = src.maxY() / px.height;
        SDL_Texture* t = own->sdlTexture();

        // The quad's edges in pixels; degenerate quads draw nothing.
        SDL_FPoint p0 = toPixelF(toWorld.apply({0, 0}));
        SDL_FPoint pX = toPixelF(toWorld.apply({quad.width, 0}));
        SDL_FPoint pY = toPixelF(toWorld.apply({0, quad.height}));
        Vec2 ex{pX.x - p0.x, pX.y - p0.y}, ey{pY.x - p0.x, pY.y - p0.y};
        float lx = ex.length(), ly = ey.length();
        if (lx < 1e-4f || ly < 1e-4f) return;

        if (std::fabs(ex.x * ey.x + ex.y * ey.y) > 1e-3f * lx * ly) {
            // Sheared: only triangles can draw it.
            if (flipX) std::swap(u0, u1);
            if (flipY) std::swap(v0, v1);
            drawQuad(t, toWorld, quad, {tint.r, tint.g, tint.b, tint.a}, {u0, v0, u1, v1});
            return;
        }
        // Rotated and scaled: one rotated copy, which every SDL renderer draws exactly (the
        // software renderer's triangles sample tiny textures wrongly). Texture rows run
        // against the quad's y axis; a mirroring transform shows up as a vertical flip.
        bool mirrored = ex.x * -ey.y - ex.y * -ey.x < 0;
        int flags = (flipX ? SDL_FLIP_HORIZONTAL : 0) | ((flipY != mirrored) ? SDL_FLIP_VERTICAL : 0);
        SDL_FPoint centre{p0.x + (ex.x + ey.x) / 2, p0.y + (ex.y + ey.y) / 2};
        SDL_FRect dst{centre.x - lx / 2, centre.y - ly / 2, lx, ly};
        SDL_Rect from{static_cast<int>(std::lround(src.minX())), static_cast<int>(std::lround(src.minY())),
                      static_cast<int>(std::lround(src.size.width)), static_cast<int>(std::lround(src.size.height))};
        double angle = std::atan2(ex.y, ex.x) * 180.0 / 3.14159265358979323846;
        SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(t, tint.a);
        SDL_RenderCopyExF(device_.get(), t, &from, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flags));
    }

    void fillRect(const AffineTransform& toWorld, Size quad, Color4B color) override {
        if (clippedAway()) return;
        drawQuad(nullptr, toWorld, quad, {color.r, color.g, color.b, color.a}, {0, 0, 0, 0});
    }

    void pushClip(const Rect& world) override {
        SDL_Point a = toPixel({world.minX(), world.maxY()}), b = toPixel({world.maxX(), world.minY()});
        SDL_Rect r{a.x, a.y, std::max(0, b.x - a.x), std::max(0, b.y - a.y)};
        if (!clips_.empty()) {
            SDL_Rect both;
            if (!SDL_IntersectRect(&clips_.back(), &r, &both)) both = {0, 0, 0, 0};
            r = both;
        }
        clips_.push_back(r);
        applyClip();
    }

    void popClip() override {
        if (clips_.empty()) return;
        clips_.pop_back();
        applyClip();
    }

    TexturePtr loadTexture(const std::string& path, Size wanted) override { return textures_.load(path, wanted); }
    TextEngine& text() override { return text_; }

    Size frameSize() const override { return {static_cast<float>(width_), static_cast<float>(height_)}; }

    bool saveFrame(const std::string& path) override {
        if (!haveFrame_) return false;
        sdl::SurfacePtr shot;
        if (surface_) {
            shot.reset(SDL_DuplicateSurface(lastFrame_.get()));
        } else {
            SDL_Texture* finished = targets_[drawing_ ^ 1];
            if (!finished) return false;  // the window's own buffer is not kept between frames
            shot = sdl::makeRgbaSurface(width_, height_);
            SDL_Texture* current = SDL_GetRenderTarget(device_.get());
            SDL_SetRenderTarget(device_.get(), finished);
            int rc = SDL_RenderReadPixels(device_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch);
            SDL_SetRenderTarget(device_.get(), current);
            if (rc != 0) return false;
        }
        if (!shot || IMG_SavePNG(shot.get(), path.c_str()) != 0) {
            ENGINE_LOG(Warn) << "render: cannot write " << path << ": " << IMG_GetError();
            return false;
        }
        return true;
    }

private:
    struct UV {
        float u0, v0, u1, v1;
    };

    bool fail(const char* what) {
        ENGINE_LOG(Error) << "render: " << what << ": " << SDL_GetError();
        return false;
    }

    SDL_FPoint toPixelF(Vec2 design) const {
        return {(design.x - originX_) * scale_, height_ - design.y * scale_};
    }
    SDL_Point toPixel(Vec2 design) const {
        SDL_FPoint p = toPixelF(design);
        return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
    }

    bool clippedAway() const { return !clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0); }

    void applyClip() {
        if (clips_.empty()) SDL_RenderSetClipRect(device_.get(), nullptr);
        else if (!clippedAway()) SDL_RenderSetClipRect(device_.get(), &clips_.back());
    }

    // The local quad (0,0)-(w,h), y up, through `toWorld` to pixels; texture v runs down.
    void drawQuad(SDL_Texture* texture, const AffineTransform& toWorld, Size quad, SDL_Color color, UV uv) {
        const std::array<Vec2, 4> corners{Vec2{0, 0}, Vec2{quad.width, 0}, Vec2{quad.width, quad.height},
                                          Vec2{0, quad.height}};
        const std::array<SDL_FPoint, 4> coords{SDL_FPoint{uv.u0, uv.v1}, SDL_FPoint{uv.u1, uv.v1},
                                               SDL_FPoint{uv.u1, uv.v0}, SDL_FPoint{uv.u0, uv.v0}};
        std::array<SDL_Vertex, 4> v;
        for (size_t i = 0; i < 4; ++i) v[i] = {toPixelF(toWorld.apply(corners[i])), color, coords[i]};
        static const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(device_.get(), texture, v.data(), 4, indices, 6);
    }

    // A missing image: a faint box with an outline and the file's name, over the quad.
    void drawPlaceholder(sdl::BackendTexture& texture, const AffineTransform& toWorld, Size quad, Color4B tint) {
        SDL_Color line = modulate(tint, {220, 220, 220, 255});
        drawQuad(nullptr, toWorld, quad, modulate(tint, {128, 128, 128, 64}), {0, 0, 0, 0});

        const Vec2 corners[5] = {{0, 0}, {quad.width, 0}, {quad.width, quad.height}, {0, quad.height}, {0, 0}};
        // Half a pixel inside the edges, so the outline stays within the box.
        SDL_FPoint centre = toPixelF(toWorld.apply({quad.width / 2, quad.height / 2}));
        SDL_FPoint outline[5];
        for (int i = 0; i < 5; ++i) {
            SDL_FPoint p = toPixelF(toWorld.apply(corners[i]));
            Vec2 in{centre.x - p.x, centre.y - p.y};
            float len = in.length();
            if (len > 1) p = {p.x + in.x / len * 0.71f, p.y + in.y / len * 0.71f};
            outline[i] = p;
        }
        SDL_SetRenderDrawColor(device_.get(), line.r, line.g, line.b, line.a);
        SDL_RenderDrawLinesF(device_.get(), outline, 5);

        if (!texture.caption) {
            TextStyle style;
            style.size = kCaptionPixels;
            texture.caption = text_.render(sdl::baseName(texture.path()), style);
            if (!texture.caption) return;
        }
        auto* caption = dynamic_cast<sdl::BackendTexture*>(texture.caption.get());
        if (!caption || !caption->sdlTexture()) return;
        // Caption size in local units for kCaptionPixels on screen, shrunk to fit the box.
        float pixelsPerUnit = scale_ * std::sqrt(std::fabs(toWorld.a * toWorld.d - toWorld.b * toWorld.c));
        if (pixelsPerUnit <= 0) return;
        Size px = caption->pixelSize();
        float k = 1 / pixelsPerUnit;
        k = std::min({k, quad.width * 0.9f / px.width, quad.height * 0.9f / px.height});
        if (px.height * k * pixelsPerUnit < 4) return;  // too small to read
        Size local{px.width * k, px.height * k};
        AffineTransform at{1, 0, 0, 1, (quad.width - local.width) / 2, (quad.height - local.height) / 2};
        drawTexture(*caption, {}, toWorld * at, local, {line.r, line.g, line.b, line.a}, false, false);
    }

    TexturePtr upload(const std::string& path, SDL_Surface& image) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(device_.get(), &image);
        if (!t) {
            ENGINE_LOG(Debug) << "render: cannot make a texture of " << (path.empty() ? "text" : path) << ": "
                              << SDL_GetError();
            return nullptr;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);  // art and text are drawn scaled
        auto texture = std::make_shared<sdl::BackendTexture>(
            path, Size(static_cast<float>(image.w), static_cast<float>(image.h)), false);
        texture->attach(t, device_);
        return texture;
    }

    sdl::TtfTextEngine text_;
    sdl::TextureCache textures_;
    SDL_Window* window_ = nullptr;
    bool videoStarted_ = false;
    sdl::SurfacePtr surface_;    // off screen: what is drawn into
    sdl::SurfacePtr lastFrame_;  // off screen: a copy of the last finished frame
    std::shared_ptr<SDL_Renderer> device_;
    std::array<SDL_Texture*, 2> targets_{nullptr, nullptr};
    int drawing_ = 0;
    int width_ = 0, height_ = 0;
    float scale_ = 1, originX_ = 0;
    std::vector<SDL_Rect> clips_;
    bool haveFrame_ = false;
};

}  // namespace

std::unique_ptr<Renderer> makeSdlRenderer(const RenderSettings& settings) {
    auto renderer = std::make_unique<SdlRenderer>(settings);
    if (!renderer->open(settings)) return nullptr;
    return renderer;
}

bool saveFramePng(Renderer& renderer, const std::string& path) {
    auto* own = dynamic_cast<sdl::BackendRenderer*>(&renderer);
    return own && own->saveFrame(path);
}

Size framePixelSize(const Renderer& renderer) {
    auto* own = dynamic_cast<const sdl::BackendRenderer*>(&renderer);
    return own ? own->frameSize() : Size{};
}

}  // namespace engine
