#pragma once
// What nodes draw through. A backend implements it: the SDL2 backend draws into a window
// or an off-screen surface; the headless backend draws nothing. Nodes never talk to SDL.
//
// Every draw call takes the node's node-to-world transform (design points) and the local
// size of the quad, so a backend can place, scale, rotate and flip it.

#include <memory>
#include <string>

#include "engine/Geometry.h"

namespace engine {

// An image loaded by the backend's texture cache. A missing or undecodable file still
// gives a texture: a placeholder of the requested size that draws as a labelled box.
class Texture {
public:
    virtual ~Texture() = default;
    virtual const std::string& path() const = 0;
    virtual Size pixelSize() const = 0;
    virtual bool isPlaceholder() const = 0;
};
using TexturePtr = std::shared_ptr<Texture>;

struct TextStyle {
    std::string font;          // font file or family name; empty: the default (CJK) font
    float size = 20;           // points
    Size dimensions;           // 0 x 0: unbounded, one line per "\n"
    enum class HAlign { Left, Center, Right } hAlign = HAlign::Left;
    enum class VAlign { Top, Center, Bottom } vAlign = VAlign::Top;
};

// Measures and rasterises text. Lives beside the renderer; the headless backend measures
// with the same fonts (SDL_ttf needs no window), so layouts match in tests.
class TextEngine {
public:
    virtual ~TextEngine() = default;
    virtual Size measure(const std::string& utf8, const TextStyle& style) = 0;
    // A texture of the rendered text in white (tinted when drawn), or nullptr headless.
    virtual TexturePtr render(const std::string& utf8, const TextStyle& style) = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame(Color4B clear) = 0;
    virtual void endFrame() = 0;

    // Draws the part `source` (texture pixels, origin top left) of a texture stretched over
    // the local quad (0,0)-(quad.width, quad.height).
    virtual void drawTexture(const Texture& texture, const Rect& source, const AffineTransform& toWorld,
                             Size quad, Color4B tint, bool flipX = false, bool flipY = false) = 0;
    virtual void fillRect(const AffineTransform& toWorld, Size quad, Color4B color) = 0;

    // Nested clip rectangles in world design points (ClippingNode, scroll views).
    virtual void pushClip(const Rect& world) = 0;
    virtual void popClip() = 0;

    // Loads (and caches by path) an image; `wanted` is the placeholder's size when the file
    // is missing (0 x 0: a default size).
    virtual TexturePtr loadTexture(const std::string& path, Size wanted = {}) = 0;
    virtual TextEngine& text() = 0;
};

}  // namespace engine
