#pragma once
// The people around the hundred-player table: the four seats and the own seat notices, the
// banker with its flash, the count of players without a seat, the own avatar, name and gold,
// and the chat line on the chat button. The table layer's handlers call these.
//
// Nodes found by name on the layer: "myAvatar", "myNameLb", "myGoldLb", "bankerNode" (with
// "bankerNameLb", "bankerGoldLb"), "bankerFlash", "bankerLight", "offsitPlayerNums", "chatLb".

#include <nlohmann/json.hpp>

class LayerHundredTable;

namespace HundredSeats {

inline constexpr const char* kSeatedText = "上座成功";
inline constexpr const char* kStoodText = "下座成功";
inline constexpr const char* kBankerMusic = "audio/hundredTable/beijingyinxiao.mp3";
inline constexpr const char* kBankerHead = "texture/hundredTable/banker_head.png";
inline constexpr const char* kBankerGoldBg = "texture/hundredTable/jb_bg.png";
inline constexpr const char* kFlashBorder = "texture/hundredTable/banker_flash.png";
inline constexpr const char* kLightAtlas = "texture/hundredTable/bankerLight";  // .plist and .png
inline constexpr double kFlashFade = 0.6, kLightLength = 0.8, kLightGone = 1.7;
inline constexpr int kLightFrames = 7;
inline constexpr std::size_t kChatKept = 200;
inline constexpr int kChatLineWidth = 17;

// The own avatar, name and gold at the bottom left, the count label on the players-without-
// seat button and the chat line on the chat button.
void buildOwnPlayer(LayerHundredTable& t);

// Seat notices.
void onSitDown(LayerHundredTable& t, const nlohmann::json& event);
void onStandUp(LayerHundredTable& t, const nlohmann::json& event);
void onGuestList(LayerHundredTable& t, const nlohmann::json& list);
void drawSeat(LayerHundredTable& t, const nlohmann::json& player, int chair, bool update = false);

// Banker.
void onBankerSnapshot(LayerHundredTable& t, const nlohmann::json& event);
void onBankerNotice(LayerHundredTable& t, const nlohmann::json& event);
void drawBanker(LayerHundredTable& t, const nlohmann::json& banker);
void bankerFlash(LayerHundredTable& t);

void onOffSeatCount(LayerHundredTable& t, const nlohmann::json& event);
// The newest chat line on the chat button, broken into lines of 17 width units.
void showChatLine(LayerHundredTable& t, const std::string& content);

}  // namespace HundredSeats
