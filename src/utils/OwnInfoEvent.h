#pragma once
// The event that follows every refresh of the own info with the refresh flag (updateMyInfo of
// utils, when the VIP level may have changed), on the director's event dispatcher: screens
// open over the main layer that show the level from `vipType` of the player (the shop's VIP
// page, the bank) listen to it while they are on the screen.

namespace utils {

inline constexpr const char* OWN_INFO_REFRESHED = "OWN_INFO_REFRESHED";

}  // namespace utils
