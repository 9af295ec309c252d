#pragma once
// Images by path for both backends. A file that is missing or does not decode gives a
// placeholder texture of the wanted size instead, one per path and size. A miss is
// remembered: a later load only checks whether the file has appeared (or, for a broken
// file, changed) since, so an image that arrives later (a downloaded picture) is picked
// up, and a broken one is not decoded again.

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Renderer.h"

namespace engine::sdl {

inline constexpr Size kDefaultPlaceholderSize{64, 64};

class BackendTexture final : public Texture, public std::enable_shared_from_this<BackendTexture> {
public:
    BackendTexture(std::string path, Size pixels, bool placeholder)
        : path_(std::move(path)), pixels_(pixels), placeholder_(placeholder) {}
    ~BackendTexture() override;

    const std::string& path() const override { return path_; }
    Size pixelSize() const override { return pixels_; }
    bool isPlaceholder() const override { return placeholder_; }

    // Set by the SDL2 backend: the GPU copy and the renderer that owns it. SDL frees a
    // renderer's textures with it, so a texture outliving its renderer frees nothing.
    void attach(SDL_Texture* texture, std::weak_ptr<SDL_Renderer> owner);
    SDL_Texture* sdlTexture() const { return texture_; }
    // Every pixel fully opaque: drawn at full opacity, it needs no blending.
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool madeBy(const std::shared_ptr<SDL_Renderer>& renderer) const {
        return texture_ && !owner_.owner_before(renderer) && !renderer.owner_before(owner_);
    }

    TexturePtr caption;  // a placeholder's label, made when first drawn

private:
    std::string path_;
    Size pixels_;
    bool placeholder_;
    bool opaque_ = false;
    SDL_Texture* texture_ = nullptr;
    std::weak_ptr<SDL_Renderer> owner_;
};

class TextureCache {
public:
    // Makes the backend's texture from a decoded image; null: use a placeholder.
    using Upload = std::function<TexturePtr(const std::string& path, SDL_Surface& image)>;

    TextureCache(std::vector<std::string> roots, Upload upload)
        : roots_(std::move(roots)), upload_(std::move(upload)) {}

    TexturePtr load(const std::string& path, Size wanted);

private:
    struct Miss {
        std::string file;                           // "" when not found
        std::filesystem::file_time_type written;    // of a file that failed
        std::optional<Size> imageSize;              // decoded but not taken by the backend
    };
    TexturePtr placeholder(const std::string& path, Size size);

    std::vector<std::string> roots_;
    Upload upload_;
    std::unordered_map<std::string, TexturePtr> loaded_;
    std::unordered_map<std::string, Miss> misses_;  // logged once, when first missed
    std::map<std::pair<std::string, std::pair<float, float>>, TexturePtr> placeholders_;
};

}  // namespace engine::sdl
