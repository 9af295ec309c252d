#pragma once
// Calls other screens make on the card-table scene, without knowing it. Each does nothing
// when the running scene is not the card table.

namespace table {

// Redraws the picture of the seat at the screen location (1..5).
void redrawSeatPicture(int location);

}  // namespace table
