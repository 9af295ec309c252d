#pragma once
// The table's chips, stakes and pot: chip sprites that fly from a seat into the chip area, the
// seat's gold and stake, the pot, the show methods of follow, raise, compare and all-in, the
// all-in overlay, and the pot of a running hand drawn when the layer is built. The layer's
// members of the same names call these.
//
// Locations: 1..5 are seats; INVALID (-1) is the pot itself for the chip-drawing functions
// (addChips, addChipVms, addAChip, addAllInChips), whose chips are placed in the chip area at
// once. Any other location is refused there with a log line. The show functions and
// playerAllIn refuse every location outside 1..5 with a log line; a show call still takes
// over the pot it was given.

#include <cstdint>
#include <optional>
#include <string>

class LayerTable;

namespace TableChips {

using Amount = std::optional<std::int64_t>;

inline constexpr int kAllInOverlayZ = 98;
inline constexpr int kMaxChipsPerStep = 60;  // rebuilding the pot draws at most this many per step
inline constexpr double kChipFlight = 0.2;

void showFollowVm(LayerTable& t, int location, Amount amount, Amount vm, Amount totalVm, Amount tableVm);
void showAddVm(LayerTable& t, int location, Amount amount, Amount vm, Amount totalVm, Amount tableVm);
void showCompareVm(LayerTable& t, int location, Amount amount, Amount vm, Amount totalVm, Amount tableVm);
void showAllIn(LayerTable& t, int location, Amount vm, Amount totalVm, Amount tableVm);
void resetPlayerVm(LayerTable& t, int location, Amount vm, Amount totalVm, Amount tableVm);

void playerAllIn(LayerTable& t, int location);
void addAllInChips(LayerTable& t, int location, std::int64_t amount);
void clearAllIn(LayerTable& t);

void addChips(LayerTable& t, int location, Amount amount);
void addChipVms(LayerTable& t, int location, std::int64_t amount);
void addAChip(LayerTable& t, int location, Amount value);
void addTableChip(LayerTable& t, std::int64_t tableVm);
void updateTableVmLabel(LayerTable& t, std::int64_t delta);
// The amount of bet step 1..5 times the multiplier; 0 for a step the room does not have.
std::int64_t getVm(const LayerTable& t, int stepIndex, std::int64_t multiplier = 1);

// Chips land at random places and angles; a test that draws them seeds the placement so its
// picture is the same every run.
void seedChipPlacement(unsigned seed);

}  // namespace TableChips
