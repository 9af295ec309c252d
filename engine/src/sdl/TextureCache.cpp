#include "sdl/TextureCache.h"

#include <SDL_image.h>

#include "engine/Log.h"
#include "sdl/SdlSupport.h"

namespace engine::sdl {

BackendTexture::~BackendTexture() {
    if (texture_ && !owner_.expired()) SDL_DestroyTexture(texture_);
}

void BackendTexture::attach(SDL_Texture* texture, std::weak_ptr<SDL_Renderer> owner) {
    texture_ = texture;
    owner_ = std::move(owner);
}

TexturePtr TextureCache::load(const std::string& path, Size wanted) {
    if (auto it = loaded_.find(path); it != loaded_.end()) return it->second;

    Size size{wanted.width > 0 ? wanted.width : kDefaultPlaceholderSize.width,
              wanted.height > 0 ? wanted.height : kDefaultPlaceholderSize.height};
    std::string file = resolveFile(path, roots_);
    if (file.empty()) {
        if (reported_.insert(path).second) {
            ENGINE_LOG(Debug) << "texture: missing image " << path;
        }
        return std::make_shared<BackendTexture>(path, size, true);
    }
    SurfacePtr image(IMG_Load(file.c_str()));
    if (!image) {
        if (reported_.insert(path).second) {
            ENGINE_LOG(Debug) << "texture: cannot decode image " << path << ": " << IMG_GetError();
        }
        return std::make_shared<BackendTexture>(path, size, true);
    }
    TexturePtr texture = upload_ ? upload_(path, *image) : nullptr;
    if (!texture) {
        // Decoded, but the backend could not take it (too large for the GPU, say): keep
        // its real size so layouts hold.
        return std::make_shared<BackendTexture>(path, Size(static_cast<float>(image->w), static_cast<float>(image->h)), true);
    }
    loaded_[path] = texture;
    return texture;
}

}  // namespace engine::sdl
