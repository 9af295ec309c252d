#pragma once
// The online-reward chest beside the own seat: it counts down the seconds the server last
// reported (`onLineTime` of `game`, lowered by one each tick), bobs once a reward is ready,
// claims it when tapped, and goes once the server reports that no reward is left
// (`finishTreasure` of `game`).
//
// The chest is the child "treasureBtn" of the table layer; its countdown label is the chest's
// child "treasureLabel". The bobbing is the chest's action kBobTag; the 1 s tick is a node timer
// of the chest, so both end with it.

#include <memory>

#include <engine/Button.h>
#include <engine/Geometry.h>
#include <engine/Label.h>

class LayerTable;

namespace TableTreasure {

inline constexpr engine::Vec2 treasureBtnPos{200, 105};
inline constexpr float fontSize = 16;
inline constexpr int kBobTag = 7301;
inline constexpr int kParticleZ = 999;
inline constexpr double kRewardToastDelay = 2;
inline constexpr const char* kButtonName = "treasureBtn";
inline constexpr const char* kLabelName = "treasureLabel";
inline constexpr const char* kParticleFile = "texture/common/login_gold_online.plist";

// Builds the chest unless no reward is left (then a chest that is there goes) or one is there.
void addTreasureBtn(LayerTable& table);
// The 1 s tick.
void updateTeasureBtn(LayerTable& table);
// Sends the reward request (0 ask, 1 claim) and handles its reply.
void sendOnlineBounty(LayerTable& table, int getReward);
// A tap on the chest.
void onTap(LayerTable& table);

std::shared_ptr<engine::Button> treasureBtn(const LayerTable& table);
std::shared_ptr<engine::Label> treasureLabel(const LayerTable& table);
// True while the chest bobs (treasureAction of the layer is set).
bool bobbing(const LayerTable& table);

}  // namespace TableTreasure
