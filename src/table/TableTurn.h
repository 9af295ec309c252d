#pragma once
// The turn of a hand at the card table: the countdown ring around the acting seat (one ring
// for the own seat, one moved between the others), the turn spotlight, the own turn's warning
// sounds and the give-up when the own time runs out; and the tip bubble, voice and chip sound
// of every seat's operation. The layer's members of the same names call these.
//
// Every timer is an action or callback of a ring, so stopping a ring cancels its sounds and
// the automatic give-up with it.

#include <optional>
#include <string>

#include <engine/Geometry.h>

class LayerTable;

namespace TableTurn {

inline constexpr double kDefaultTurnTime = 20;   // seconds, when the room names none
inline constexpr double kSelfTimeAt = 2;         // the own turn's first sound
inline constexpr double kWarningBeforeEnd = 6;   // the last-seconds ticks begin this long before the end
inline constexpr float kFullRing = 98, kHalfRing = 50;
inline constexpr int kTipZ = 996;
inline constexpr const char* kOwnRing = "#table_countdown1.png";
inline constexpr const char* kOtherRing = "#table_countdown2.png";
inline constexpr engine::Color3B kGreen{19, 244, 28}, kYellow{255, 255, 0}, kRed{255, 0, 0};

double turnTime(const LayerTable& t);
void onPlayerTurn(LayerTable& t, int location, std::optional<double> timeOut);
// Location 0, the actor, or a leaving seat: both rings stop, go back to green and 98 %, hide.
void stopWaitOperate(LayerTable& t, int location, bool isLeave = false);
void hideTurnTimers(LayerTable& t);
void showOperateTip(LayerTable& t, int location, const std::string& operate);
void playOperateEffect(LayerTable& t, int location, const std::string& operate);

}  // namespace TableTurn
