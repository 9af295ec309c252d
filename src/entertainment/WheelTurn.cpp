/*
 * Lists five relative turns for the caller to run in order, each adding to the angle already
 * reached.
 */
#include "entertainment/WheelTurn.h"

namespace entertainment {

// r = 10 and k = 4 turn 1,910 degrees in 7.1 seconds.
std::vector<engine::FiniteTimeActionPtr> wheelTurn(int r, int k) {
    return {
        engine::RotateBy::create(2, 720),
        engine::RotateBy::create(2, 600),
        engine::RotateBy::create(1, 265.0f + static_cast<float>(r)),
        engine::RotateBy::create(0.15 * k, 30.0f * static_cast<float>(k)),
        engine::RotateBy::create(1.5, 195),
    };
}

}  // namespace entertainment
