#pragma once
// View functions that draw on a table layer passed to them. The card table uses the private
// table's expiry countdown, the owner mark, the banker mark and the turn spotlight; the
// hundred-player banker table calls the guest-seat functions with its own layer.
//
// Nodes they keep on the card-table layer are found by name: "expireTimeBg", "expireTimeTip",
// "bankerIcon", "positionLight". On the hundred-player layer: "playerBtn<location>" and
// "sitBtn<location>" (locations 1..4), "bankerCardType<location>" (1..5), "bankerIsWin<location>".

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

class MainLayer;

namespace LayerTableView {

inline constexpr const char* kExpireDialogText = "私人房开房时间到了，点确定返回大厅？";
inline constexpr const char* kOwnerMark = "texture/table/private_owner.png";
inline constexpr const char* kLightImage = "texture/table/table_light.png";
inline constexpr const char* kBankerFrame = "#table_banker.png";
inline constexpr int kExpireDialogZ = 999;
inline constexpr double kLightTurn = 0.5;

// ---- card table
// The expiry countdown of a private table (`expireTime` of game, one second a tick); at zero
// the one expiry dialog, whose button and outside tap both take the layer back to the lobby.
// While another popup (tag POP_VIEW) is open at that moment, the dialog waits for it to close.
void addExpireTime(MainLayer& parent);
// The private table's time has run out (a table with an owner and no time left): no ready
// goes out any more.
bool privateTableExpired();
// The owner mark on a seat's badge node.
void updateCreatePos(engine::Node& seatNode, int location);
// Hides the banker mark, then for a location 1..5 places it and shows it only while the own
// player is in a hand. nullptr when the location is none of 1..5 and no mark was made yet.
std::shared_ptr<engine::Sprite> updateBanker(MainLayer& parent, int location);
// The turn spotlight towards a location 1..5; any other location hides it.
void updateLight(MainLayer& parent, int location);
// Rotation and scale of the spotlight for a location 1..5.
struct LightPose {
    float rotation;
    float scale;
};
LightPose lightPose(int location);

// The own hand-type badge 25 points below the middle card slot of a location, on the card
// table's status node, kept as myCardTypeSp of the layer.
void addCardType(MainLayer& parent, int location, int cardType);

// ---- hundred-player table
using SeatCallback = std::function<void(const nlohmann::json& player, int location)>;
// A guest seat at `BankerPlayerPositions[location]` of game; with `update` and a seat that
// already has its gold label only that label changes.
void addBankerPlayer(const nlohmann::json& player, engine::Node& parent, int location, SeatCallback callback,
                     bool update = false);
void deleteBankerPlayer(engine::Node& parent, int location);
// One sit button per guest seat; a tap asks the server for that chair when the own gold
// reaches the limit, else shows the refusal at the button.
void addPlayerSitBtn(engine::Node& parent, std::function<void()> callback = nullptr);
// The betting areas ("bankerinfo<i>", i from 1): each area {vm, totalvm}; a release on an
// area calls callback(i). No list (or an empty one) gives four empty areas.
void addBankerInfo(engine::Node& parent, const nlohmann::json& areas, std::function<void(int area)> callback,
                   float sy = 1);
// The chip selector ("vmListView") with the selection ring ("chooseRound") on the first
// chip; built once per layer, and only for a list of steps. callback(i, item), i from 1.
void addBankerVmChips(engine::Node& parent, const nlohmann::json& steps,
                      std::function<void(int step, engine::Node& item)> callback);

// The hand-type badge of a location 1..5 (5 the banker, always shown as a win) as
// "bankerCardType<location>"; it replaces the one before. With the location's first card it
// slides in beside that card.
void addBankerCardType(engine::Node& parent, int location, int cardType, int isWin,
                       const engine::Node* firstCard = nullptr);
// The win or loss mark of betting area 1..4 ("bankerIsWin<location>"); nothing for another location.
void addBankerIsWin(engine::Node& parent, int location, int isWin, float sy = 1);
// Removes the five hand-type badges.
void removeAllCardType(engine::Node& parent);

}  // namespace LayerTableView
