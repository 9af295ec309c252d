#pragma once
// Reading and writing small PNG files in tests: frames saved by the SDL2 backend are
// checked pixel by pixel, and test images are made on the fly.

#include <functional>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace test_support {

struct PngImage {
    int width = 0, height = 0;
    std::vector<engine::Color4B> pixels;  // row by row from the top left

    bool loaded() const { return width > 0 && height > 0; }
    engine::Color4B at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Pixels that differ from `background` in any channel.
    int countNot(engine::Color4B background) const;
    int countNotIn(engine::Color4B background, int x0, int y0, int x1, int y1) const;  // [x0,x1) x [y0,y1)
    // How many different colours (alpha aside) the box [x0,x1) x [y0,y1) holds: antialiased
    // glyphs give many shades where a plain frame gives few.
    int distinctColours(int x0, int y0, int x1, int y1) const;
    // Dark ink in the box: pixels darker than mid grey that are not red-brown (a panel's rim).
    int darkInkIn(int x0, int y0, int x1, int y1) const;
};

PngImage loadPng(const std::string& path);

// Writes a width x height PNG whose pixel (x, y), from the top left, is colorAt(x, y).
bool writePng(const std::string& path, int width, int height,
              const std::function<engine::Color4B(int x, int y)>& colorAt);

// A folder under the build tree for files a test writes; made when missing.
std::string testOutputDir(const std::string& name);

}  // namespace test_support
