#pragma once
// Small pieces shared by the SDL2 and headless backends: owning handles for SDL objects,
// reference-counted start-up of SDL_image and SDL_ttf (neither needs a display), and
// resolving resource paths against the configured roots.

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::sdl {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Holds SDL_image and SDL_ttf open while alive; any number may exist at once.
class MediaLibraries {
public:
    MediaLibraries();
    ~MediaLibraries();
    MediaLibraries(const MediaLibraries&) = delete;
    MediaLibraries& operator=(const MediaLibraries&) = delete;
    bool fontsReady() const { return fontsReady_; }

private:
    bool fontsReady_ = false;
};

// The path as given when it names a file; else the first root that holds it (relative
// paths only); else empty.
std::string resolveFile(const std::string& path, const std::vector<std::string>& roots);

// "a/b/c.png" -> "c.png"
std::string baseName(const std::string& path);

// True when no pixel of the image lets what is under it show through: no alpha channel and
// no colour key, or every alpha value 255.
bool coversEveryPixel(SDL_Surface& image);

// A 32-bit surface with straight alpha, cleared to transparent.
SurfacePtr makeRgbaSurface(int width, int height);

}  // namespace engine::sdl
