#pragma once
// Whether the picture may have changed since the last drawn frame. Anything that changes
// what a frame shows (a node's geometry, look or children, a label's text, a sprite's
// image, a stepped action, input, a scene change) calls redraw::request(); a director that
// skips unchanged frames draws only when one was requested since its last frame.

namespace engine::redraw {

inline bool g_requested = true;

inline void request() { g_requested = true; }

// True when a redraw was requested since the last call; clears the request.
inline bool take() {
    const bool requested = g_requested;
    g_requested = false;
    return requested;
}

}  // namespace engine::redraw
