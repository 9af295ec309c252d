#pragma once
// Lobby services as the game server plays them: bodies of the online count, relief gold,
// sign-in reward and rank replies, in the order the client reads them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "libs/Bytes.h"

namespace test_support::hall_script {

// 24676: total and (room level, players) pairs; refused with a code.
Bytes onlineBody(std::uint32_t total, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rooms);
// 24694: gold after the relief, times today, times a day.
Bytes reliefBody(std::uint64_t gold, std::int32_t times, std::int32_t timesPerDay);
// 24696: the award.
Bytes signInBody(std::int32_t award);
// Any of the four refused (result 0) with a code.
Bytes refusedBody(std::uint32_t code);

struct RankEntry {
    std::int32_t uid = 0;
    std::string nickname;
    std::uint8_t gender = 0;
    std::string avatar;
    std::uint64_t total = 0;
    std::uint8_t kind = 0;
};
Bytes rankBody(const std::vector<RankEntry>& entries);  // 24628

// 787.
Bytes presentGoldBody(std::uint16_t uid, std::uint8_t seat, std::uint16_t gold, std::int32_t current,
                      std::int32_t total, const std::string& description);

}  // namespace test_support::hall_script
