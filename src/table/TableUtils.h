#pragma once
// Stateless helpers of the card table: seat counts and lookups, screen positions of cards
// and of the banker mark, the banker-first dealing order, card frames, the off-line mark,
// avatar reload, voice prefixes, the turn-timer sounds and a short amount text. The layer
// argument is the running table layer (its `players`, `playerNode` ...); the hundred-player
// table passes its own layer to the ones it uses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Geometry.h"
#include "engine/Sprite.h"

class MainLayer;

namespace TableUtils {

inline constexpr const char* OFF_LINE_ICON_FILE = "texture/common/off_line_icon.png";
inline constexpr const char* SELF_TIME_SOUND = "audio/self_time.mp3";
inline constexpr const char* WAIT_TIME_SOUND = "audio/wait_time_tip.mp3";
inline constexpr int NET_TIP_Z = 990;
inline constexpr int OFF_LINE_ICON_Z = 10;
// Sizes of a card and of a pot chip picture: ask sprites of their frames for these, so a
// missing picture still shows as a placeholder of the right size.
inline constexpr engine::Size CARD_SIZE{72, 96};
inline constexpr engine::Size CHIP_SIZE{48, 48};

// The seat locations are 1..5; every table module checks a location with this.
inline constexpr bool isSeatLocation(int location) { return location >= 1 && location <= 5; }

// The seated record at a location 1..5; nullptr for an empty or unknown location.
nlohmann::json* seatRecord(MainLayer& layer, int location);

// ---- counts and lookups over the locations 1..5 of `players`
int getPlayingCount(MainLayer& layer);
// Nothing while the layer has no `players`.
std::optional<int> getReadyCount(MainLayer& layer);
int getTablePlayerCount(MainLayer& layer);
// nullptr when the uid is missing, the layer has no `players` or no seat holds that uid.
nlohmann::json* getPlayerByUid(MainLayer& layer, const nlohmann::json& uid);
// The lowest other location whose player is PLAYING or LOOKCARD (all-in players do not count).
std::optional<int> getAllInTargetLocation(MainLayer& layer, int location);
// 1-based index of the first step equal to the amount; 1 when none is, or `steps` is no list.
int getVmIndex(std::int64_t amount, const nlohmann::json& steps);
bool isMe(int location);
// True for the seat states PLAYING, LOOKCARD and ALLIN, false for any other state, absent
// for an absent state.
std::optional<bool> isInPlayingStatus(std::optional<int> seatState);

// ---- positions (design coordinates, from `playerPositions` of `game`)
std::optional<engine::Vec2> getBankerPosition(MainLayer& layer, int location);
// Centre of card i (1..3) at a location, face down close together or shown spread out.
// Nothing when the layer has no seats node or the location is not 1..5.
std::optional<engine::Vec2> getCardPos(MainLayer& layer, int location, int i, bool isShown);
// The hundred-player table: betting areas 1..4 and the banker at 5, under that layer's
// vertical scale factor.
engine::Vec2 getBankerCardPos(float scaley, int location, int i);

// ---- dealing order: sorts `locations` ascending in place and returns them rotated so the
// banker's location (or the next higher one) comes first.
std::vector<int> pointSort(std::vector<int>& locations, int bankerLocation);

// ---- views and sounds
// The atlas frame of a card byte ("card_<suit>_<rank>.png"); nullptr when not loaded.
engine::SpriteFramePtr getCardSpriteFrame(int cardByte);
std::string getCardSpriteFrameName(int cardByte);
// Opacity of the seat's avatar; for the own seat also shows the wait tip exactly while a hand
// runs and the own player watches.
void setPlayerBtnState(MainLayer& layer, int location, int opacity);
// The off-line mark of the seat at a screen location (add true: shown); for the own seat also
// the reconnect overlay on `curLayer` of `game`.
void updatePlayerNetState(MainLayer& layer, int location, bool add = false);
// Loads the seated player's cached avatar file into the seat's avatar once it is on disk.
void updatePlayerBtnImg(MainLayer& layer, int location);
// Voice file prefix: "m" for gender 1, else "f".
std::string getGenderStr(const nlohmann::json& gender);
void playOperateSelfTimeEffect();
// Repeats the wait sound every second on the own turn timer until its timers are cleared.
void playOperateWaitEffect(MainLayer& layer);
// 1500 -> "1.5千", 20000 -> "2万"; below 1000 the number itself.
std::string transform(std::int64_t amount);

}  // namespace TableUtils
