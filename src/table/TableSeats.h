#pragma once
// The seats of the card table: the records a newcomer gets, the seat button and badge node of
// each occupied location under `playerNode`, their gold and stake labels, the hand state a
// seat shows when the layer is built while a hand runs, and the taps on a seat.
//
// Under `playerNode`: the seat button (tag = location, z 1) holds the avatar, the name and the
// gold label; the badge node (tag 100 + location, z 2) the stake background, coin icon, stake
// label, VIP icon, gift button and owner mark.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Button.h"
#include "engine/Geometry.h"

class LayerTable;

namespace TableSeats {

inline constexpr int kBadgeTagBase = 100;
inline constexpr int kButtonZ = 1, kBadgeZ = 2;
inline constexpr int kUserInfoZ = 1999, kUserInfoTag = 1997;
inline constexpr int kGiftZ = 99;
inline constexpr float kAvatarWidth = 64 / 0.85f;
inline constexpr int kNameWidth = 10, kNameShown = 8;

// Offsets from the seat position by the three seat groups (own seat, right side, left side).
struct SeatLayout {
    engine::Vec2 avatar, name;
    float nameSize;
    bool nameFromLeft;
    engine::Vec2 gold;
    bool goldFromLeft;
    engine::Vec2 vip;
    bool gift;
    engine::Vec2 giftAt;
    bool giftMirrored;
    engine::Vec2 stakeBg, coin, stake;
};
const SeatLayout& layoutFor(int location);

// The newcomer's record at a location 1..4: stake 0, blind, WATCHING.
void insertPlayer(LayerTable& layer, int location, nlohmann::json player);
// (Re)draws one seat from its record; an empty or unknown location ends with no nodes.
void addPlayerView(LayerTable& layer, int location);
void initPlayerView(LayerTable& layer, int location);
void initPlayerViews(LayerTable& layer);
// The ready mark in a seat's button.
void playerReady(LayerTable& layer, int location);
void cleanPlayerReady(LayerTable& layer, int location);
void updatePlayerVmLabel(LayerTable& layer, int location, bool bRefresh);

// Taps on a seat and on its gift button.
void openPlayerCard(LayerTable& layer, int location);
void openGift(LayerTable& layer, int location);

}  // namespace TableSeats
