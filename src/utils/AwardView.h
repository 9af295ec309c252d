#pragma once
// The prize wheel face of the lucky wheel and the sign-in wheel: twelve slots around the
// centre of a node, each with its prize's icon and name.

#include <memory>

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace utils {

inline constexpr int kWheelSlots = 12;
inline constexpr float kWheelNameSize = 20;
// The widest a prize name is drawn: a slot's share of the rim where the names sit, less a gap.
inline constexpr float kWheelNameWidth = 68;

// Where slot i (1..12) sits relative to the node's centre, and how far it is turned
// clockwise (15 + 30 x (i - 1) degrees).
engine::Vec2 wheelSlotPoint(int slot);
float wheelSlotRotation(int slot);

// Adds the face to the node: slot i shows prize (drawVersion - 1) x 12 + i of `drawConfig`
// of `game`; a slot whose prize is missing stays empty. Returns the node.
engine::NodePtr initAwardView(engine::NodePtr node);

}  // namespace utils
