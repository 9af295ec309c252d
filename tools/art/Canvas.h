#pragma once
// A small RGBA drawing surface for the art set: shapes given as inside-tests, filled with
// 4 x 4 samples per pixel and blended "over" what is there; text in the system CJK font.

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Surface;

namespace art {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

class Canvas {
public:
    Canvas(int width, int height);  // transparent
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba at(int x, int y) const;

    // Fills where inside(x, y) holds (pixel coordinates from the top left, y down).
    void paint(const std::function<bool(float x, float y)>& inside, Rgba colour);
    // Calls colourAt per pixel and blends the result over the pixel.
    void shade(const std::function<Rgba(int x, int y)>& colourAt);
    void roundRect(float x, float y, float w, float h, float radius, Rgba colour);
    // A frame of the given thickness along the inside of a rounded rectangle.
    void roundFrame(float x, float y, float w, float h, float radius, float thickness, Rgba colour);
    void circle(float cx, float cy, float r, Rgba colour);
    void ellipse(float cx, float cy, float rx, float ry, Rgba colour);

    // UTF-8 text centred on (cx, cy); the size is reduced until the text fits maxWidth
    // (0: any width). Returns false when the font cannot be used.
    bool text(const std::string& utf8, int size, Rgba colour, float cx, float cy, bool bold = false,
              float maxWidth = 0);

    // Copies the other canvas's pixels to (x, y), replacing what is there.
    void place(const Canvas& other, int x, int y);
    // Blends the other canvas over this one into the box (x, y, w, h), scaled to fit it
    // (each pixel the average of the source pixels it covers).
    void blendScaled(const Canvas& other, float x, float y, float w, float h);

    bool savePng(const std::string& path) const;
    bool saveJpg(const std::string& path) const;

private:
    void blend(int x, int y, Rgba colour, float coverage);

    int width_, height_;
    SDL_Surface* surface_;
};

// Opens the fonts (once); false when SDL_ttf or the font file is unavailable.
bool initText(const std::string& fontPath);
void closeText();

}  // namespace art
