#pragma once
// The ready side of the card table: the ready button with its gold check and request, the
// ready reply, the ready marks at the seats, the start countdown once two seats are ready,
// and the change of table from the change button. The layer's members of the same names
// call these.

#include <cstdint>

#include "engine/Button.h"

class LayerTable;

namespace TableReady {

inline constexpr double BUTTONDELTATIME = 1.5;  // the ready button stays off after a request
inline constexpr double kChangeLimit = 2;       // whole seconds between two change requests
inline constexpr double kSpinnerTime = 3;
inline constexpr int kButtonZ = 300;
inline constexpr float kButtonSpread = 85, kHighY = 200, kLowY = 26;
inline constexpr int kCountdownFrom = 3;
inline constexpr const char* kReadyImage = "#table_button_ready.png";
inline constexpr const char* kChangeImage = "#table_button_change.png";
inline constexpr const char* kCountdownText = "游戏即将开始： ";
inline constexpr const char* kChangeTooOften = "您换桌过于频繁！";
inline constexpr std::int64_t ERR_READY_NO_GOLD = 3;

void showReadyState(LayerTable& t);
void showReadyBtn(LayerTable& t);
void showTableChangeBtn(LayerTable& t, bool inPlaying);
void showReadyToNextGame(LayerTable& t, bool ingame);
void onReadyClick(LayerTable& t);
bool readyReq(LayerTable& t);
void readyRespHandler(LayerTable& t, std::int64_t code);
void playerReady(LayerTable& t, int location);
void cleanPlayerReady(LayerTable& t, int location);
void changeTable(LayerTable& t);
void onChangeClick(LayerTable& t);

// The countdown 3, 2, 1 on the toast overlay; its timer is `gameStartTimeout` of `game`.
void startStartCountdown();
void stopStartCountdown();

}  // namespace TableReady
