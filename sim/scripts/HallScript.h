#pragma once
// Lobby services as the game server plays them: bodies of the online count, relief gold,
// sign-in reward and rank replies, in the order the client reads them, and scripted replies
// over the ledger.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libs/Bytes.h"
#include "sim/Ledger.h"

namespace test_support {

class TestGameServer;

namespace hall_script {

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

struct State {
    std::shared_ptr<Ledger> ledger;
    std::uint32_t onlineCount = 1234;
    // Players per room level, sent after the total.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> roomCounts = {{1, 620}, {2, 380}, {3, 164}, {7, 70}};
    std::optional<std::uint32_t> refuseOnline;  // refuse the online count with this code
    std::uint64_t reliefGold = 2'000;  // paid while the gold on hand is below it
    std::int32_t reliefPerDay = 3;
    std::int32_t reliefTimes = 0;      // grants so far
    std::int32_t signInAward = 1'000;
    // When set, the award of the account signing in instead (a day's reward and a VIP extra).
    std::function<std::int32_t(const Account&)> signInAwardOf;
    bool signedIn = false;             // the award is paid once
};

// Online count 100 -> 24676 (the total and the players per room level); relief 134 -> 24694 (refused with
// code 1 above the relief line or past the grants of the day); sign-in 265 -> 24696 (refused
// with code 1 the second time); rank 52 -> 24628 with the accounts of the ledger by gold, the
// richest first (ties by uid); sign-in data 274 has no reply the client reads.
std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger);

}  // namespace hall_script
}  // namespace test_support
