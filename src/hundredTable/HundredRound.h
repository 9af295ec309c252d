#pragma once
// The cards and the end of a round at the hundred-player table: the deal with its fan, the
// hands placed at once, the reveal with its type badges and the chip settlement. The table
// layer's members of the same names call these; the server decides every card and result,
// this module only shows them and works out how many chips fly to whom.
//
// Hands: 1..4 the betting areas, 5 the banker. Card sprites live on the layer's `cardLayer`,
// every face taken from the card atlas.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

class LayerHundredTable;

namespace HundredRound {

inline constexpr int kBankerHand = 5;
inline constexpr int kFanCards = 20;
inline constexpr float kHandScale = 0.8f, kFanScale = 0.7f;
inline constexpr const char* kBackFrame = "#card_back.png";
inline constexpr const char* kDealSound = "audio/send_card.mp3";
inline constexpr const char* kDealEndSound = "audio/hundredTable/fawanpaixiazhu.mp3";
inline constexpr const char* kFlipSound = "audio/hundredTable/kaipai.mp3";
inline constexpr const char* kSettleSound = "audio/hundredTable/jiesuanchouma.mp3";

// Dealing times.
inline constexpr double kFanGap = 0.018, kPause = 0.1, kDealGap = 0.1, kPassGap = 0.08;
inline constexpr double kDealFlight = 0.26, kTakeOrderAfter = 0.18;
// Reveal times: hands start 0.5 s apart, the slots of a hand 0.1 s apart (3, 2, 1), the
// badge 0.1 s after slot 1 started; a card turns once in 1.2 s and then shows its face.
inline constexpr double kHandGap = 0.5, kSlotGap = 0.1, kBadgeAfter = 0.1, kFlipTime = 1.2;
inline constexpr double kSettleAfterReveal = 5 * kHandGap;
// Settlement times.
inline constexpr double kAreaGap = 1.0, kPayAfter = 2.0, kPayAreaGap = 0.1;
inline constexpr double kCollectFlight = 0.6, kPayFlight = 0.8, kFreshCoinGap = 1.0 / 15;
inline constexpr int kWaves = 20;

// The hands in the order they are dealt and shown.
inline constexpr std::array<int, 5> kHandOrder{kBankerHand, 1, 2, 3, 4};

// --- pure parts
// The delay of chip i (1..n) of an area's n chips: at most 20 waves, all within 1 s.
double waveDelay(std::size_t i, std::size_t n);
// The areas 1..4 in settlement order: losing ones first, then winning ones, each in area order.
std::vector<int> settlementOrder(const std::array<bool, 4>& wins);
// A bettor's share of an area: min(1, sum / total); 0 without a sum, 1 for a sum on an area
// whose total is not above 0.
double share(std::int64_t sum, std::int64_t total);
// Where the n chips of a winning area go, walking from the last chip to the first: the
// first floor(n × share) to seat 1, then seats 2, 3, 4 and the own player (5), every chip
// left to the players without a seat (6). `shares` by location 1..6 (index 0..5).
std::vector<int> payoutLocations(std::size_t n, const std::array<double, 6>& shares);

// --- on the table
void clearCards(LayerHundredTable& t);
void sendCards(LayerHundredTable& t);
void sendCardsFinish(LayerHundredTable& t);
void addBankerCards(LayerHundredTable& t);
// GAME_SEECARD_EVENT {cards}: five hand records of five values, the areas' hands first and
// the banker's last.
void showSeeCards(LayerHundredTable& t, const nlohmann::json& event);
// The two phases of the chip settlement, by the win flags of the areas.
void settleChips(LayerHundredTable& t, const std::array<bool, 4>& wins);
// Phase 1 for one area, phase 2 for one winning area.
void collectArea(LayerHundredTable& t, int area, bool win);
void payArea(LayerHundredTable& t, int area);

}  // namespace HundredRound
