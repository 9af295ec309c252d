/*
 * Starts the image and font libraries, finds resource files and inspects or creates surfaces. A
 * counter shared by the MediaLibraries objects decides which of them starts SDL_image, while each
 * object balances its own SDL_ttf start. The path and surface helpers keep no state between calls.
 */
#include "sdl/SdlSupport.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "engine/Log.h"

namespace engine::sdl {

namespace {
int g_imageUsers = 0;
}

MediaLibraries::MediaLibraries() {
    if (g_imageUsers++ == 0) IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // TTF_Init counts its callers itself; every successful call is matched by TTF_Quit.
    fontsReady_ = TTF_Init() == 0;
    if (!fontsReady_) {
        ENGINE_LOG(Warn) << "text: cannot start SDL_ttf: " << TTF_GetError();
    }
}

MediaLibraries::~MediaLibraries() {
    if (fontsReady_) TTF_Quit();
    // IMG_Quit is left out on purpose: it is not counted and other users may remain;
    // the decoders stay loaded until the process ends.
    --g_imageUsers;
}

std::string resolveFile(const std::string& path, const std::vector<std::string>& roots) {
    namespace fs = std::filesystem;
    if (path.empty()) return {};
    std::error_code ec;
    // Tried before the roots, so a relative path that exists under the working directory wins.
    // With ec, a failed lookup counts as "no file" instead of throwing.
    if (fs::is_regular_file(path, ec)) return path;
    fs::path p(path);
    // Joining an absolute path to a root would drop the root and only test the same path again.
    if (p.is_absolute()) return {};
    for (const auto& root : roots) {
        fs::path candidate = fs::path(root) / p;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

std::string baseName(const std::string& path) {
    // A path ending in a separator gives an empty name: "a/b/" -> "".
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool coversEveryPixel(SDL_Surface& image) {
    if (SDL_HasColorKey(&image)) return false;
    const SDL_PixelFormat& format = *image.format;
    // Judges the whole palette, not the pixels: one translucent entry gives false even if no pixel
    // uses it.
    if (format.palette) {
        for (int i = 0; i < format.palette->ncolors; ++i)
            if (format.palette->colors[i].a != 255) return false;
        return true;
    }
    if (format.Amask == 0) return true;
    if (format.BytesPerPixel != 4) return false;  // the rare small formats with alpha: blended as before
    if (SDL_MUSTLOCK(&image) && SDL_LockSurface(&image) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < image.h && opaque; ++y) {
        // Rows are pitch bytes apart, which can exceed width * 4 because of padding.
        const auto* row = static_cast<const Uint8*>(image.pixels) + static_cast<std::ptrdiff_t>(y) * image.pitch;
        for (int x = 0; x < image.w; ++x) {
            Uint32 pixel = 0;
            std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
            // With Amask 0xFF000000, pixel 0x80FFFFFF leaves 0x80000000, so it is translucent.
            if ((pixel & format.Amask) != format.Amask) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(&image)) SDL_UnlockSurface(&image);
    return opaque;
}

SurfacePtr makeRgbaSurface(int width, int height) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (s) {
        SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
        // SDL gives surfaces with alpha blending by default; NONE makes a blit from this one copy
        // its pixels, alpha included.
        SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_NONE);
    }
    return s;
}

}  // namespace engine::sdl
