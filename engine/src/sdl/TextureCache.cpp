#include "sdl/TextureCache.h"

#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "engine/PictureHeader.h"
#include "sdl/SdlSupport.h"

namespace engine::sdl {

BackendTexture::~BackendTexture() {
    if (texture_ && !owner_.expired()) SDL_DestroyTexture(texture_);
}

void BackendTexture::attach(SDL_Texture* texture, std::weak_ptr<SDL_Renderer> owner) {
    texture_ = texture;
    owner_ = std::move(owner);
}

namespace {

std::filesystem::file_time_type writeTime(const std::string& file) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(file, ec);
    return ec ? std::filesystem::file_time_type{} : t;
}

// Pictures come from the network too (avatars): the size the header states is checked before
// the decoder allocates it. PNG and JPEG only; anything else does not decode.
SurfacePtr decodePicture(const std::string& file, std::string& refused) {
    std::error_code ec;
    const auto length = std::filesystem::file_size(file, ec);
    if (ec || length > kMaxPictureFileBytes) {
        refused = ec ? ec.message() : "the file is larger than " + std::to_string(kMaxPictureFileBytes) + " bytes";
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        refused = "cannot read the file";
        return nullptr;
    }
    const std::optional<PictureHeader> header = readPictureHeader(bytes);
    if (!header) {
        refused = "not a PNG or JPEG picture";
        return nullptr;
    }
    if (!withinPictureLimits(*header)) {
        refused = "a picture of " + std::to_string(header->width) + " x " + std::to_string(header->height) +
                  " pixels is larger than the limit";
        return nullptr;
    }
    // The format's own decoder: SDL_image's general loader picks a decoder by what it finds in
    // the bytes (an "<svg" anywhere in a JPEG header makes it an SVG), whatever type it is told.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        refused = SDL_GetError();
        return nullptr;
    }
    SurfacePtr image(header->kind == PictureHeader::Kind::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw));
    SDL_RWclose(rw);
    if (!image) refused = IMG_GetError();
    return image;
}

}  // namespace

TexturePtr TextureCache::load(const std::string& path, Size wanted) {
    if (auto it = loaded_.find(path); it != loaded_.end()) return it->second;

    Size size{wanted.width > 0 ? wanted.width : kDefaultPlaceholderSize.width,
              wanted.height > 0 ? wanted.height : kDefaultPlaceholderSize.height};
    std::string file = resolveFile(path, roots_);
    auto known = misses_.find(path);
    if (known != misses_.end() && known->second.file == file &&
        (file.empty() || known->second.written == writeTime(file)))
        return placeholder(path, known->second.imageSize ? *known->second.imageSize : size);

    const bool firstMiss = known == misses_.end();
    if (file.empty()) {
        if (firstMiss) {
            ENGINE_LOG(Debug) << "texture: missing image " << path;
        }
        misses_[path] = {file, {}, std::nullopt};
        return placeholder(path, size);
    }
    std::string refused;
    SurfacePtr image = decodePicture(file, refused);
    if (!image) {
        if (firstMiss) {
            ENGINE_LOG(Debug) << "texture: cannot decode image " << path << ": " << refused;
        }
        misses_[path] = {file, writeTime(file), std::nullopt};
        return placeholder(path, size);
    }
    TexturePtr texture = upload_ ? upload_(path, *image) : nullptr;
    if (!texture) {
        // Decoded, but the backend could not take it (too large for the GPU, say): keep
        // its real size so layouts hold.
        const Size real(static_cast<float>(image->w), static_cast<float>(image->h));
        misses_[path] = {file, writeTime(file), real};
        return placeholder(path, real);
    }
    misses_.erase(path);
    loaded_[path] = texture;
    return texture;
}

TexturePtr TextureCache::placeholder(const std::string& path, Size size) {
    TexturePtr& shared = placeholders_[{path, {size.width, size.height}}];
    if (!shared) shared = std::make_shared<BackendTexture>(path, size, true);
    return shared;
}

}  // namespace engine::sdl
