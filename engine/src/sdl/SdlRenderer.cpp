// The SDL2 backend: a window with an SDL_Renderer, or a software renderer drawing into a
// surface off screen. Design points (origin bottom left, 480 high) map to pixels by the
// frame height, with the 800-point design width centred in the frame.

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>

#include "engine/Backend.h"
#include "engine/Log.h"
#include "sdl/BackendRenderer.h"
#include "sdl/FrameDiff.h"
#include "sdl/SdlSupport.h"
#include "sdl/TextureCache.h"
#include "sdl/TtfText.h"
#include "sdl/TurnedImages.h"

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
                    [this](const std::string& path, SDL_Surface& image) { return upload(path, image); }),
          changesOnly_(settings.drawChangesOnly) {
        text_.setUpload([this](sdl::SurfacePtr surface) { return upload("", *surface); });
    }

    ~SdlRenderer() override {
        previous_.clear();
        commands_.clear();
        for (auto& [key, entry] : scaled_) SDL_DestroyTexture(entry.texture);
        for (auto& [key, entry] : turned_) SDL_DestroyTexture(entry.texture);
        if (frame_) SDL_DestroyTexture(frame_);
        turnedImages_.reset();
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
            // OpenGL drawn on the processor sends the whole frame every time; SDL's own
            // software renderer sends only the changed areas of a kept frame, which costs far
            // less while a few small things move. Without a graphics device OpenGL can only
            // draw on the processor, so it is not even tried: trying loads the GL driver,
            // some 50 MB that stay mapped after it is dropped.
            if (!changesOnly_ || mayAccelerate())
                device_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED), SDL_DestroyRenderer);
            if (device_ && changesOnly_ && rasterisedInSoftware(device_.get())) device_.reset();
            if (!device_) {
                // The window's pixels straight to the display, not through an OpenGL texture.
                SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
                device_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE), SDL_DestroyRenderer);
            }
        }
        if (!device_) return fail("cannot make a renderer");
        turnedImages_ = std::make_unique<sdl::TurnedImages>(device_.get());
        SDL_RendererInfo info;
        software_ = SDL_GetRendererInfo(device_.get(), &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(device_.get(), &w, &h);
        width_ = w;
        height_ = h;
        scale_ = height_ / kDesignHeight;
        originX_ = (kDesignWidth - width_ / scale_) / 2;
        SDL_SetRenderDrawBlendMode(device_.get(), SDL_BLENDMODE_BLEND);
        if (window_ && SDL_RenderTargetSupported(device_.get())) {
            // The frame is drawn into a texture that keeps it: a window's own buffer is not
            // kept between presents.
            frame_ = SDL_CreateTexture(device_.get(), framePixelFormat(), SDL_TEXTUREACCESS_TARGET, width_, height_);
            if (!frame_) return fail("cannot make a frame target");
        }
        if (window_ && !frame_) changesOnly_ = false;
        return true;
    }

    void beginFrame(Color4B clear) override {
        if (!(clear == clear_)) fullRedraw_ = true;
        clear_ = clear;
        clips_.clear();
        commands_.clear();
    }

    void endFrame() override {
        const SDL_Rect whole{0, 0, width_, height_};
        std::vector<SDL_Rect> areas;
        if (!changesOnly_ || fullRedraw_ || !haveFrame_) areas.push_back(whole);
        else areas = sdl::changedAreas(previous_, commands_);
        fullRedraw_ = false;

        if (frame_) SDL_SetRenderTarget(device_.get(), frame_);
        if (!changesOnly_) drawAll();
        else
            for (const SDL_Rect& area : areas) drawArea(area);
        SDL_RenderSetClipRect(device_.get(), nullptr);
        if (surface_) {
            SDL_RenderFlush(device_.get());
            for (SDL_Rect area : areas) SDL_BlitSurface(surface_.get(), &area, lastFrame_.get(), &area);
        } else if (software_ && frame_ && shown_ && changesOnly_) {
            // The window's pixels stay as they were sent: send only what changed.
            SDL_SetRenderTarget(device_.get(), nullptr);
            // Over an opaque clear colour every pixel of the kept frame is opaque, so it is sent
            // copied: blended, as a texture with alpha is by default, it gives the same pixels
            // at nearly twice the cost.
            setBlended(frame_, clear_.a != 255);
            for (const SDL_Rect& area : areas) SDL_RenderCopy(device_.get(), frame_, &area, &area);
            SDL_RenderFlush(device_.get());
            if (!areas.empty()) SDL_UpdateWindowSurfaceRects(window_, areas.data(), static_cast<int>(areas.size()));
        } else {
            if (frame_) {
                SDL_SetRenderTarget(device_.get(), nullptr);
                setBlended(frame_, clear_.a != 255);
                SDL_RenderCopy(device_.get(), frame_, nullptr, nullptr);
            }
            SDL_RenderPresent(device_.get());
            shown_ = true;
        }
        haveFrame_ = true;
        std::swap(previous_, commands_);
        commands_.clear();
        trimScaled();
    }

    void drawTexture(const Texture& texture, const Rect& source, const AffineTransform& toWorld, Size quad,
                     Color4B tint, bool flipX, bool flipY) override {
        auto* own = dynamic_cast<const sdl::BackendTexture*>(&texture);
        if (!own || clippedAway()) return;
        if (!own->isPlaceholder() && !own->madeBy(device_)) return;  // another renderer's texture
        sdl::DrawCommand c;
        c.kind = own->isPlaceholder() ? sdl::DrawCommand::Kind::Placeholder : sdl::DrawCommand::Kind::Texture;
        c.texture = own->shared_from_this();
        c.source = source;
        c.toWorld = toWorld;
        c.quad = quad;
        c.tint = tint;
        c.flipX = flipX;
        c.flipY = flipY;
        record(std::move(c));
    }

    void fillRect(const AffineTransform& toWorld, Size quad, Color4B color) override {
        if (clippedAway()) return;
        sdl::DrawCommand c;
        c.kind = sdl::DrawCommand::Kind::Fill;
        c.toWorld = toWorld;
        c.quad = quad;
        c.tint = color;
        record(std::move(c));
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
    }

    void popClip() override {
        if (!clips_.empty()) clips_.pop_back();
    }

    TexturePtr loadTexture(const std::string& path, Size wanted) override { return textures_.load(path, wanted); }
    TextEngine& text() override { return text_; }

    void windowUncovered() override { shown_ = false; }

    Size frameSize() const override { return {static_cast<float>(width_), static_cast<float>(height_)}; }

    bool saveFrame(const std::string& path) override {
        if (!haveFrame_) return false;
        sdl::SurfacePtr shot;
        if (surface_) {
            shot.reset(SDL_DuplicateSurface(lastFrame_.get()));
        } else {
            SDL_Texture* finished = frame_;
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

    // A renderer named by the user's SDL_RENDER_DRIVER is always tried; otherwise an
    // accelerated one only where the kernel offers a graphics device.
    static bool mayAccelerate() {
        const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        if (named && *named) return true;
#ifdef __linux__
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("card") || name.starts_with("renderD")) return true;
        }
        if (!ec) return false;
        // No such folder: no device. Unreadable: tried as before.
        return ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
#else
        return true;
#endif
    }

    // The kept frame is drawn in the window's own format where that holds no alpha (the frame
    // is opaque over the opaque clear colour): it then goes to the window by plain copies, not
    // pixel by pixel, and SDL blends into it with the same colour arithmetic either way.
    Uint32 framePixelFormat() const {
        const Uint32 window = SDL_GetWindowPixelFormat(window_);
        if (software_ && SDL_BYTESPERPIXEL(window) == 4 && SDL_PIXELLAYOUT(window) == SDL_PACKEDLAYOUT_8888 &&
            !SDL_ISPIXELFORMAT_ALPHA(window))
            return window;
        return SDL_PIXELFORMAT_ARGB8888;
    }

    // An OpenGL renderer whose driver draws on the processor (Mesa's llvmpipe and the like).
    static bool rasterisedInSoftware(SDL_Renderer* device) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(device, &info) != 0 || std::string_view(info.name).substr(0, 6) != "opengl") return false;
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
        if (!name) return false;
        const std::string_view text(reinterpret_cast<const char*>(name));
        for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
            if (text.find(soft) != std::string_view::npos) return true;
        return false;
    }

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

    // Keeps a draw call of this frame with the pixels it may touch; a call that can touch
    // none is dropped.
    void record(sdl::DrawCommand c) {
        const std::array<Vec2, 4> corners{Vec2{0, 0}, Vec2{c.quad.width, 0}, Vec2{c.quad.width, c.quad.height},
                                          Vec2{0, c.quad.height}};
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (Vec2 corner : corners) {
            SDL_FPoint p = toPixelF(c.toWorld.apply(corner));
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        if (!(x0 <= x1 && y0 <= y1)) return;  // not a number
        // A margin for filtering, whole-pixel placement of copies and the rotated copy's edge.
        constexpr float kMargin = 3;
        const float limit = 1e6f;
        SDL_Rect box{static_cast<int>(std::floor(std::max(x0 - kMargin, -limit))),
                     static_cast<int>(std::floor(std::max(y0 - kMargin, -limit))), 0, 0};
        box.w = static_cast<int>(std::ceil(std::min(x1 + kMargin, limit))) - box.x;
        box.h = static_cast<int>(std::ceil(std::min(y1 + kMargin, limit))) - box.y;
        const SDL_Rect whole{0, 0, width_, height_};
        if (!SDL_IntersectRect(&box, &whole, &c.bounds)) return;
        if (!clips_.empty()) {
            c.clipped = true;
            c.clip = clips_.back();
            SDL_Rect inClip;
            if (!SDL_IntersectRect(&c.bounds, &c.clip, &inClip)) return;
            c.bounds = inClip;
        }
        commands_.push_back(std::move(c));
    }

    // Everything, as a frame is drawn without keeping the last one.
    void drawAll() {
        SDL_RenderSetClipRect(device_.get(), nullptr);
        SDL_SetRenderDrawColor(device_.get(), clear_.r, clear_.g, clear_.b, clear_.a);
        SDL_RenderClear(device_.get());
        for (const sdl::DrawCommand& c : commands_) {
            if (!c.clipped) SDL_RenderSetClipRect(device_.get(), nullptr);
            execute(c, c.clipped ? &c.clip : nullptr);
        }
    }

    // One changed area of the kept frame: cleared, then every call that reaches into it.
    void drawArea(const SDL_Rect& area) {
        SDL_RenderSetClipRect(device_.get(), &area);
        SDL_SetRenderDrawBlendMode(device_.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(device_.get(), clear_.r, clear_.g, clear_.b, clear_.a);
        SDL_RenderFillRect(device_.get(), &area);
        SDL_SetRenderDrawBlendMode(device_.get(), SDL_BLENDMODE_BLEND);
        for (const sdl::DrawCommand& c : commands_) {
            SDL_Rect clip;
            if (!SDL_IntersectRect(&c.bounds, &area, &clip)) continue;
            if (c.clipped && !SDL_IntersectRect(&c.clip, &area, &clip)) continue;
            if (!c.clipped) clip = area;
            execute(c, &clip);
        }
    }

    void execute(const sdl::DrawCommand& c, const SDL_Rect* clip) {
        if (clip) SDL_RenderSetClipRect(device_.get(), clip);
        switch (c.kind) {
        case sdl::DrawCommand::Kind::Fill:
            drawQuad(nullptr, c.toWorld, c.quad, {c.tint.r, c.tint.g, c.tint.b, c.tint.a}, {0, 0, 0, 0});
            break;
        case sdl::DrawCommand::Kind::Placeholder:
            drawPlaceholder(const_cast<sdl::BackendTexture&>(*c.texture), c.toWorld, c.quad, c.tint, clip);
            break;
        case sdl::DrawCommand::Kind::Texture:
            drawImage(*c.texture, c.source, c.toWorld, c.quad, c.tint, c.flipX, c.flipY, clip);
            break;
        }
    }

    // `clip`: the clip in force, if any (set again after anything that moves the render
    // target).
    void drawImage(const sdl::BackendTexture& own, const Rect& source, const AffineTransform& toWorld, Size quad,
                   Color4B tint, bool flipX, bool flipY, const SDL_Rect* clip) {
        Size px = own.pixelSize();
        Rect src = source.size.width > 0 && source.size.height > 0 ? source : Rect(0, 0, px.width, px.height);
        float u0 = src.minX() / px.width, u1 = src.maxX() / px.width;
        float v0 = src.minY() / px.height, v1 = src.maxY() / px.height;
        SDL_Texture* t = own.sdlTexture();
        if (!t) return;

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
        if (angle == 0) {
            // Upright: both edges rounded to whole pixels, so images laid edge to edge (the
            // parts of a nine-slice, tiles) meet without a gap or an overlap between them.
            const int left = static_cast<int>(std::lround(dst.x)), top = static_cast<int>(std::lround(dst.y));
            const SDL_Rect at{left, top, static_cast<int>(std::lround(dst.x + dst.w)) - left,
                              static_cast<int>(std::lround(dst.y + dst.h)) - top};
            if (at.w <= 0 || at.h <= 0) return;
            // A picture without transparency drawn at full opacity covers what is under it:
            // copied, not blended, which costs the software renderer a twentieth per pixel and
            // gives the same pixels.
            const bool covers = own.isOpaque() && tint.a == 255 && flags == 0;
            SDL_Rect inClip;
            const bool cut = clip && !(SDL_IntersectRect(&at, clip, &inClip) && SDL_RectEquals(&inClip, &at));
            // A scaled copy already made is drawn one to one, the cheapest way; a new one is made
            // only where the clip cuts the image, so a sprite whose size changes while it lies
            // inside the changed area does not leave a copy of every size behind.
            const bool viaCopy = clip && software_ && flags == 0 && (at.w != from.w || at.h != from.h);
            SDL_Texture* scaled = viaCopy ? scaledCopy(own, from, at.w, at.h, cut) : nullptr;
            if (scaled || (viaCopy && cut)) {
                // The software renderer scales an upright copy after clipping it, so where the
                // clip edge lies shifts how the image is sampled. Scaled to its whole size first
                // (as SDL does unclipped), the image is the same pixels however it is clipped:
                // by a clipping node, or by the changed area of a kept frame.
                SDL_RenderSetClipRect(device_.get(), clip);
                if (!scaled) return;
                SDL_SetTextureColorMod(scaled, tint.r, tint.g, tint.b);
                SDL_SetTextureAlphaMod(scaled, tint.a);
                setBlended(scaled, !covers);
                SDL_RenderCopy(device_.get(), scaled, nullptr, &at);
                return;
            }
            SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(t, tint.a);
            setBlended(t, !covers);
            SDL_RenderCopyEx(device_.get(), t, &from, &at, 0, nullptr, static_cast<SDL_RendererFlip>(flags));
            return;
        }
        setBlended(t, true);
        SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(t, tint.a);
        const auto flip = static_cast<SDL_RendererFlip>(flags);
        if (software_) {
            // SDL's software renderer scales and turns the whole image on every draw, however
            // little of it the clip lets through. Turned here instead, the same pixels cost only
            // what shows; an image drawn turned the same way again (a chip lying askew, under a
            // changed area every frame) is drawn from a kept turned copy.
            if (SDL_Rect place; SDL_Texture* kept = keptTurn(own, from, dst, angle, flip, place)) {
                SDL_RenderSetClipRect(device_.get(), clip);
                setBlended(kept, true);
                SDL_SetTextureColorMod(kept, tint.r, tint.g, tint.b);
                SDL_SetTextureAlphaMod(kept, tint.a);
                SDL_RenderCopy(device_.get(), kept, nullptr, &place);
                return;
            }
            if (turnedImages_->draw(t, own.weak_from_this(), from, dst, angle, flip, clip)) return;
        }
        SDL_RenderCopyExF(device_.get(), t, &from, &dst, angle, nullptr, flip);
    }

    // A kept copy of the image turned by `angle` into `at`, to be blended one to one at
    // `place`. Made only for a draw seen in one of the last frames too, so an image turning
    // on every frame keeps nothing.
    SDL_Texture* keptTurn(const sdl::BackendTexture& own, const SDL_Rect& from, const SDL_FRect& at, double angle,
                          SDL_RendererFlip flip, SDL_Rect& place) {
        TurnedKey key{&own, from.x, from.y, from.w, from.h, at.x, at.y, at.w, at.h, angle, static_cast<int>(flip)};
        if (auto it = turned_.find(key); it != turned_.end() && !it->second.source.expired()) {
            it->second.used = frames_;
            place = it->second.place;
            return it->second.texture;
        } else if (it != turned_.end()) {
            dropTurned(it);
        }
        auto seen = turnSeen_.find(key);
        if (seen == turnSeen_.end() || seen->second == frames_ || seen->second < frames_ - kTurnSeenFrames) {
            turnSeen_[key] = frames_;
            return nullptr;
        }
        turnSeen_.erase(seen);
        SDL_Texture* copy = turnedImages_->turnedCopy(own.sdlTexture(), own.weak_from_this(), from, at, angle, flip, &place);
        if (!copy) return nullptr;
        const std::size_t bytes = static_cast<std::size_t>(place.w) * static_cast<std::size_t>(place.h) * 4;
        turned_[key] = {copy, own.weak_from_this(), frames_, bytes, place};
        turnedBytes_ += bytes;
        return copy;
    }

    static void setBlended(SDL_Texture* t, bool blended) {
        const SDL_BlendMode wanted = blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        SDL_BlendMode now = SDL_BLENDMODE_INVALID;
        // Setting a mode makes the software renderer choose its copy routine again.
        if (SDL_GetTextureBlendMode(t, &now) != 0 || now != wanted) SDL_SetTextureBlendMode(t, wanted);
    }

    // The part `from` of a texture scaled to w x h, kept while it is drawn; made when missing
    // only if `make`.
    SDL_Texture* scaledCopy(const sdl::BackendTexture& own, const SDL_Rect& from, int w, int h, bool make) {
        if (w <= 0 || h <= 0) return nullptr;
        ScaledKey key{&own, from.x, from.y, from.w, from.h, w, h};
        if (auto it = scaled_.find(key); it != scaled_.end() && !it->second.source.expired()) {
            it->second.used = frames_;
            return it->second.texture;
        } else if (it != scaled_.end()) {
            dropScaled(it);
        }
        if (!make) return nullptr;
        // In the image's own format, as SDL's own scaled copy is: the blend that follows rounds
        // by the formats it joins.
        SDL_Texture* t = own.sdlTexture();
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        SDL_QueryTexture(t, &format, nullptr, nullptr, nullptr);
        SDL_Texture* copy = SDL_CreateTexture(device_.get(), format, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!copy) return nullptr;
        SDL_Texture* target = SDL_GetRenderTarget(device_.get());
        SDL_SetRenderTarget(device_.get(), copy);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
        SDL_RenderCopy(device_.get(), t, &from, nullptr);
        SDL_SetRenderTarget(device_.get(), target);
        SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        scaled_[key] = {copy, own.weak_from_this(), frames_, bytes};
        scaledBytes_ += bytes;
        return copy;
    }

    struct ScaledKey {
        const sdl::BackendTexture* texture;  // its weak handle in the entry keeps the address unique
        int x, y, w, h, width, height;
        auto operator<=>(const ScaledKey&) const = default;
    };
    struct Scaled {
        SDL_Texture* texture;
        std::weak_ptr<const sdl::BackendTexture> source;
        long long used;
        std::size_t bytes;
        SDL_Rect place{};  // turned copies: where the copy is blended
    };

    static constexpr long long kTurnSeenFrames = 30;  // a turned draw seen again within this many frames is kept

    struct TurnedKey {
        const sdl::BackendTexture* texture;  // its weak handle in the entry keeps the address unique
        int x, y, w, h;
        float atX, atY, atW, atH;
        double angle;
        int flags;
        auto operator<=>(const TurnedKey&) const = default;
    };

    void dropTurned(std::map<TurnedKey, Scaled>::iterator it) {
        SDL_DestroyTexture(it->second.texture);
        turnedBytes_ -= it->second.bytes;
        turned_.erase(it);
    }

    void dropScaled(std::map<ScaledKey, Scaled>::iterator it) {
        SDL_DestroyTexture(it->second.texture);
        scaledBytes_ -= it->second.bytes;
        scaled_.erase(it);
    }

    // Scaled copies of images gone or not drawn for a while go; the oldest first past a cap.
    void trimScaled() {
        ++frames_;
        if (turnedImages_) turnedImages_->endFrame();
        constexpr std::size_t kCapBytes = 64u << 20, kTurnedCapBytes = 16u << 20;
        constexpr long long kUnusedFrames = 300, kTurnedUnusedFrames = 60;
        if (frames_ % 30 != 0 && scaledBytes_ <= kCapBytes && turnedBytes_ <= kTurnedCapBytes) {
            if (turnSeen_.size() > 256)
                std::erase_if(turnSeen_, [this](const auto& e) { return e.second < frames_ - kTurnSeenFrames; });
            return;
        }
        for (auto it = scaled_.begin(); it != scaled_.end();) {
            auto next = std::next(it);
            if (it->second.source.expired() || frames_ - it->second.used > kUnusedFrames) dropScaled(it);
            it = next;
        }
        while (scaledBytes_ > kCapBytes && !scaled_.empty()) {
            auto oldest = std::min_element(scaled_.begin(), scaled_.end(),
                                           [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
            dropScaled(oldest);
        }
        for (auto it = turned_.begin(); it != turned_.end();) {
            auto next = std::next(it);
            if (it->second.source.expired() || frames_ - it->second.used > kTurnedUnusedFrames) dropTurned(it);
            it = next;
        }
        while (turnedBytes_ > kTurnedCapBytes && !turned_.empty()) {
            auto oldest = std::min_element(turned_.begin(), turned_.end(),
                                           [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
            dropTurned(oldest);
        }
        std::erase_if(turnSeen_, [this](const auto& entry) { return entry.second < frames_ - kTurnSeenFrames; });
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
    void drawPlaceholder(sdl::BackendTexture& texture, const AffineTransform& toWorld, Size quad, Color4B tint,
                         const SDL_Rect* clip) {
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
        drawImage(*caption, {}, toWorld * at, local, {line.r, line.g, line.b, line.a}, false, false, clip);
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
        texture->setOpaque(sdl::coversEveryPixel(image));
        return texture;
    }

    sdl::TtfTextEngine text_;
    sdl::TextureCache textures_;
    SDL_Window* window_ = nullptr;
    bool videoStarted_ = false;
    sdl::SurfacePtr surface_;    // off screen: what is drawn into
    sdl::SurfacePtr lastFrame_;  // off screen: a copy of the last finished frame
    std::shared_ptr<SDL_Renderer> device_;
    SDL_Texture* frame_ = nullptr;  // window: the kept frame
    bool software_ = false;
    bool changesOnly_ = true;
    bool fullRedraw_ = true;
    bool shown_ = false;  // window: its pixels are the kept frame's
    Color4B clear_{0, 0, 0, 255};
    std::vector<sdl::DrawCommand> commands_;  // this frame's draw calls
    std::vector<sdl::DrawCommand> previous_;  // the last finished frame's
    std::map<ScaledKey, Scaled> scaled_;
    std::size_t scaledBytes_ = 0;
    std::unique_ptr<sdl::TurnedImages> turnedImages_;
    std::map<TurnedKey, Scaled> turned_;
    std::size_t turnedBytes_ = 0;
    std::map<TurnedKey, long long> turnSeen_;  // turned draws without a copy: the frame each was last seen in
    long long frames_ = 0;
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
