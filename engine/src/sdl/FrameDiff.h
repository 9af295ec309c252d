#pragma once
// What changed between two frames. The SDL2 backend keeps each frame's draw calls as a list
// of commands; comparing the list with the previous frame's gives the pixel areas that may
// differ, and only those are drawn again over the kept frame.
//
// A command is only ever compared by value: same kind, texture, source, transform, size,
// tint, flips and clip. Every pixel it can touch lies inside its bounds, so a pixel outside
// every unmatched command's bounds sees the same commands in the same order in both frames.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Geometry.h"

namespace engine::sdl {

class BackendTexture;

struct DrawCommand {
    enum class Kind : std::uint8_t { Texture, Fill, Placeholder };
    Kind kind = Kind::Fill;
    bool flipX = false, flipY = false;
    bool clipped = false;
    std::shared_ptr<const BackendTexture> texture;  // held so its identity stays unique
    Rect source;
    AffineTransform toWorld;
    Size quad;
    Color4B tint;
    SDL_Rect clip{0, 0, 0, 0};    // in pixels, when clipped
    SDL_Rect bounds{0, 0, 0, 0};  // the pixels it may touch (clip and frame applied)

    bool sameAs(const DrawCommand& other) const;
};

// The areas (in pixels, within `frame`) where `before` and `after` may draw differently:
// the bounds of every command of one list that is not matched, in order, by an equal
// command of the other. Overlapping and nearby areas are merged, at most `maxAreas` kept,
// then an area crossing a turned image of `after` that another area holds is cut around
// that area (the software renderer turns a whole image for every area it reaches into).
std::vector<SDL_Rect> changedAreas(const std::vector<DrawCommand>& before, const std::vector<DrawCommand>& after,
                                   int maxAreas = 8);

// Merges rectangles that overlap or lie close, then the cheapest pairs until at most
// `maxAreas` are left. Empty rectangles are dropped.
std::vector<SDL_Rect> mergeAreas(std::vector<SDL_Rect> areas, int maxAreas);

}  // namespace engine::sdl
