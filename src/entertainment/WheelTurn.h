#pragma once
// The turn both prize wheels make (the lobby's lucky wheel and the sign-in wheel): two fast
// rounds, 265° + r, then k slots of 30° at 0.15 s a slot and a 195° slow-down, so a wheel
// started at 0° ends 1,780 + r + 30k degrees on, in 6.5 + 0.15k seconds.

#include <vector>

#include <engine/Actions.h>

namespace entertainment {

std::vector<engine::FiniteTimeActionPtr> wheelTurn(int r, int k);

}  // namespace entertainment
