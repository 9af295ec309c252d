#pragma once
// Drawing a screen off screen with the SDL2 backend so a test can keep its PNG and check
// pixels: an 800 x 480 frame, images searched in the given art folders, installed on the
// director for the lifetime of the object. Also makes the plain framed images such tests
// draw with (a fill and an edge of a few pixels).

#include <memory>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Geometry.h"
#include "engine/Renderer.h"

namespace test_support {

class OffscreenScreen {
public:
    OffscreenScreen(engine::Director& director, std::vector<std::string> artFolders);
    ~OffscreenScreen();

    bool ready() const { return renderer_ != nullptr; }
    // Draws one frame and writes it as PNG (replacing an older file).
    bool drawAndSave(const std::string& path);

private:
    engine::Director& director_;
    std::unique_ptr<engine::Renderer> renderer_;
};

// Writes a width x height image filled with `fill` inside an edge of `border` pixels.
bool writeFramedPng(const std::string& path, int width, int height, engine::Color4B fill, engine::Color4B edge,
                    int border);

}  // namespace test_support
