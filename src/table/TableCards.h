#pragma once
// The card side of a hand at the card table: the dealing animation, the seats' cards face
// down, face up and with the lost face, the status labels under the cards, the end of a
// compare, the winner display and the clearing between hands. The layer's members of the
// same names call these.
//
// Card sprites live in the layer's card node; a seat's sprites are in `playerCardsSp` by slot.
// Every function that takes a location refuses one outside 1..5 with a log line.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class LayerTable;

namespace TableCards {

inline constexpr const char* kBackFrame = "#card_back.png";
inline constexpr const char* kLostFrame = "#card_lose.png";
inline constexpr const char* kDealSound = "audio/send_card.mp3";
inline constexpr const char* kCompareLoseSound = "audio/cmp_lose_tip.mp3";
inline constexpr const char* kWinGoldSound = "audio/g_static_gold.mp3";
inline constexpr int kFanCards = 20;
inline constexpr float kOwnScale = 1.0f, kOtherScale = 0.8f, kFanScale = 0.7f;
inline constexpr int kStatusZ = 100;
inline constexpr int kWinVmZ = 100, kWinBorderZ = 10, kWinActZ = 900;
inline constexpr int kCoins = 12;
inline constexpr double kWinActLength = 3.2;
inline constexpr double kWinVmLength = 1.8;

// --- dealing
// `chair`: the locations in the hand in dealing order; `bankerPos`: the banker's server seat.
void sendCards(LayerTable& t, const std::vector<int>& chair, int bankerPos);
void stopSendCards(LayerTable& t);
void addCard(LayerTable& t, int index);
void dispatchCard(LayerTable& t, int location);
void sendCardsFinish(LayerTable& t);
void addPlayerCard(LayerTable& t, int location);

// --- showing cards. A hand is [card, card, card] or [card, card, card, type].
void showCards(LayerTable& t, int location, const nlohmann::json& hand);
void showSeeCard(LayerTable& t, int location, const nlohmann::json& cards = nullptr);
void showGiveUp(LayerTable& t, int location);
void playCardToLose(LayerTable& t, int location, bool animate);
void setCardToLoseStatus(LayerTable& t, int location, bool animate);

// --- status labels: "giveup", "see" or "lose"
int getCardStatusTag(int location);
void showCardStatus(LayerTable& t, int location, const std::string& status);
void removeCardStatus(LayerTable& t, int location);
void removeAllCardStatus(LayerTable& t);

// --- compare and settlement
void afterComparePlay(LayerTable& t, int location1, int location2, int loser);
void playerWin(LayerTable& t, int location, std::int64_t winVm);
void showWinVm(LayerTable& t, int location, std::int64_t winVm);
void showWinBorder(LayerTable& t, int location);
void removeWinBorder(LayerTable& t);
void playWinAct(LayerTable& t);

// --- clearing
void cleanTable(LayerTable& t);
void removeAllPlayerCard(LayerTable& t);
void removePlayerCard(LayerTable& t, int location);

}  // namespace TableCards
