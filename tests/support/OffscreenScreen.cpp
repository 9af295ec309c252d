/*
 * Attaches an offscreen SDL renderer to a director, saves single frames as PNG and generates
 * bordered fixture images. If the renderer can't be made, the object still exists but drawAndSave
 * returns false. The director gets a raw pointer to a renderer owned here, so it must outlive this
 * object.
 */
#include "support/OffscreenScreen.h"

#include <cstdlib>
#include <filesystem>

#include "engine/Backend.h"
#include "support/PngImage.h"

namespace test_support {

OffscreenScreen::OffscreenScreen(engine::Director& director, std::vector<std::string> artFolders)
    : director_(director) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::RenderSettings settings;
    settings.width = 800;
    settings.height = 480;
    settings.offscreen = true;
    settings.searchRoots = std::move(artFolders);
    renderer_ = engine::makeSdlRenderer(settings);
    if (!renderer_) return;
    director_.setRenderer(renderer_.get());
    director_.setFrameSize(engine::framePixelSize(*renderer_));
}

OffscreenScreen::~OffscreenScreen() {
    // Detach before the member is destroyed, or the director would keep a dangling pointer.
    if (renderer_) director_.setRenderer(nullptr);
}

bool OffscreenScreen::drawAndSave(const std::string& path) {
    if (!renderer_) return false;
    director_.frame();
    // With the old file gone, a failed save can't leave a stale picture behind.
    std::filesystem::remove(path);
    return engine::saveFramePng(*renderer_, path);
}

bool writeFramedPng(const std::string& path, int width, int height, engine::Color4B fill, engine::Color4B edge,
                    int border) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return writePng(path, width, height, [=](int x, int y) {
        // At width 10 and border 2, columns 0, 1, 8 and 9 are edge.
        return x < border || y < border || x >= width - border || y >= height - border ? edge : fill;
    });
}

}  // namespace test_support
