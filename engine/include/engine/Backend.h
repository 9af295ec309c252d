#pragma once
// Making a render backend and running the windowed frame loop. The headless backend keeps
// the same tree and measures text with the same fonts but draws nothing; the SDL2 backend
// draws into a window, or off screen into a surface that can be saved as PNG.

#include <memory>
#include <string>
#include <vector>

#include "engine/Renderer.h"

namespace engine {

class Director;

struct RenderSettings {
    int width = 1280;               // frame size in pixels
    int height = 768;
    std::string fontPath;           // default font file; empty: the installed CJK font
    std::string title = "client";
    bool offscreen = false;         // SDL2: draw into a surface, no window shown
    std::vector<std::string> searchRoots;  // folders tried for relative image and font paths
    // SDL2: keep the finished frame and draw again only the areas whose draw calls differ
    // from the last frame's (the picture is the same as when everything is drawn).
    bool drawChangesOnly = true;
};

std::unique_ptr<Renderer> makeHeadlessRenderer(const RenderSettings& settings);
std::unique_ptr<Renderer> makeSdlRenderer(const RenderSettings& settings);

// Writes the last finished frame of an SDL2 renderer as PNG; false for other backends
// or on a write failure.
bool saveFramePng(Renderer& renderer, const std::string& path);

// The frame size in pixels of a renderer made here (the window's or the surface's size;
// the configured size headless); 0 x 0 for other renderers.
Size framePixelSize(const Renderer& renderer);

// Runs the frame loop at the director's frame rate on the real clock, feeding SDL events
// (mouse as touch, Esc as the back key, focus as background/foreground) to the director,
// until the window closes or the director is asked to end. `maxFrames` > 0 stops after
// that many frames (used for screenshots). The renderer is the director's for the run (and
// sets its frame size); what was set before is put back. Returns the number of frames run.
int runWindowLoop(Director& director, Renderer& renderer, int maxFrames = 0);

}  // namespace engine
