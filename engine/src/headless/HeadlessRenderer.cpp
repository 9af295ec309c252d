// Draws nothing, but knows the real sizes of images and measures text with the same
// fonts as the SDL2 backend, so node layouts in tests match the desktop build.

#include "engine/Backend.h"
#include "sdl/BackendRenderer.h"
#include "sdl/TextureCache.h"
#include "sdl/TtfText.h"

namespace engine {

namespace {

class HeadlessRenderer final : public sdl::BackendRenderer {
public:
    explicit HeadlessRenderer(const RenderSettings& settings)
        : size_(static_cast<float>(settings.width), static_cast<float>(settings.height)),
          text_(settings.fontPath, settings.searchRoots),
          textures_(settings.searchRoots, [](const std::string& path, SDL_Surface& image) -> TexturePtr {
              return std::make_shared<sdl::BackendTexture>(
                  path, Size(static_cast<float>(image.w), static_cast<float>(image.h)), false);
          }) {}

    void beginFrame(Color4B) override {}
    void endFrame() override {}
    void drawTexture(const Texture&, const Rect&, const AffineTransform&, Size, Color4B, bool, bool) override {}
    void fillRect(const AffineTransform&, Size, Color4B) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
    TexturePtr loadTexture(const std::string& path, Size wanted) override { return textures_.load(path, wanted); }
    TextEngine& text() override { return text_; }

    Size frameSize() const override { return size_; }
    bool saveFrame(const std::string&) override { return false; }

private:
    Size size_;
    sdl::TtfTextEngine text_;
    sdl::TextureCache textures_;
};

}  // namespace

std::unique_ptr<Renderer> makeHeadlessRenderer(const RenderSettings& settings) {
    return std::make_unique<HeadlessRenderer>(settings);
}

}  // namespace engine
