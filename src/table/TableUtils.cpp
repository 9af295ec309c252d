#include "table/TableUtils.h"

#include "Constants.h"
#include "MainLayer.h"

namespace TableUtils {

std::optional<bool> isInPlayingStatus(std::optional<int> seatState) {
    if (!seatState) return std::nullopt;
    namespace S = Constants::PLAYER_GAME_STATE;
    return *seatState == S::PLAYING || *seatState == S::LOOKCARD || *seatState == S::ALLIN;
}

void updatePlayerNetState(MainLayer& layer, int location, bool add) {
    // The seat views come with the card table's screens; until then no layer has seats.
    (void)layer;
    (void)location;
    (void)add;
}

}  // namespace TableUtils
