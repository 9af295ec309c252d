#pragma once
// The player's settings and the few small values kept in the user-default store of `game`
// ("userDefault.txt"): settings under "setting." + name, mirrored in `setting` of `game`
// under the bare name; the notice time stamp "notice.ts"; the invite-code mark "game.excode".

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class GameState;

namespace utils {

// The user-default store of `game`, opened when it is not open yet.
GameState& userDefault();

// Rebuilds `setting` of `game` from the store and returns it: enableEffect, enableBgMusic and
// enableLoginBroadcast default to true and tuoguanIndex to 2 when absent; a stored false stays.
nlohmann::json getAllSettings();
// Stores one setting and keeps `setting` of `game` in step. False when the store could not be
// written (the value is in memory either way).
bool setSetting(std::string_view name, nlohmann::json value);

// "notice.ts" rounded to a whole number, 0 when absent.
std::int64_t getNoticeTs();
// Loads "game.excode" into isFillIncode of `game` (0 when absent) and returns it.
int getExtensionCode();
void setExtensionCode();

// VERSION_HOST, channel, script version and environment letter joined by "_" (2.2_4_1_w).
std::string getFullVersionDesc();

}  // namespace utils
