#pragma once
// What the backends made here offer beyond Renderer: their frame size and a frame capture.

#include <string>

#include "engine/Renderer.h"

namespace engine::sdl {

class BackendRenderer : public Renderer {
public:
    virtual Size frameSize() const = 0;
    virtual bool saveFrame(const std::string& path) = 0;
    // The window was shown, uncovered or resized: the next frame is sent to it whole.
    virtual void windowUncovered() {}
};

}  // namespace engine::sdl
