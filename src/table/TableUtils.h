#pragma once
// Table utilities that modules outside the card table use.

#include <optional>

class MainLayer;

namespace TableUtils {

// True for the seat states PLAYING, LOOKCARD and ALLIN, false for any other state, absent
// for an absent state.
std::optional<bool> isInPlayingStatus(std::optional<int> seatState);

// The off-line mark of the seat at a screen location (add true: shown). Does nothing while
// the layer has no seats.
void updatePlayerNetState(MainLayer& layer, int location, bool add = false);

}  // namespace TableUtils
