#pragma once
// Input as the platform delivers it to the director: touches in screen pixels (top-left
// origin, as windows report them) and keys. The director maps them to design points.

#include "engine/Geometry.h"

namespace engine {

struct TouchEvent {
    enum class Phase { Began, Moved, Ended, Cancelled } phase = Phase::Began;
    int id = 0;
    Vec2 screen;  // pixels, origin top left
};

struct KeyEvent {
    enum class Key { Back, Menu, Other } key = Key::Other;
    bool released = true;
};

enum class AppEvent { EnterBackground, EnterForeground };

}  // namespace engine
