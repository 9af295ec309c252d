#pragma once
// The hundred-player table's betting rules, apart from the screen: the five chip values (kept
// for the whole run, so values the server sent once hold for later visits), the checks a bet
// passes before it is sent, the repeat list and the chip value a drawn chip counts for.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace HundredBets {

inline constexpr std::array<std::int64_t, 5> kDefaultChips{80000, 100000, 150000, 400000, 500000};
inline constexpr std::int64_t kMinGold = 100000;
inline constexpr std::int64_t kChipCap = 1000000;        // a drawn chip counts for at most this
inline constexpr std::int64_t kMissingChipValue = 30000;  // a seat's chip index without a value
inline constexpr int kBetState = 3;
inline constexpr std::size_t kRepeatKept = 500;

inline constexpr const char* kNotBettingText = "非下注时间不能下注";
inline constexpr const char* kTooPoorText = "下注金额需要大于10w";
inline constexpr const char* kOneFifthText = "投注金额不能超过携带金币的1/5";
inline constexpr const char* kRepeatWhileBettingText = "下注期间不能进行重复下注";
inline constexpr const char* kRepeatShortText = "金币不足，请先购买金币";

const std::array<std::int64_t, 5>& chipsData();
// Takes five positive whole values; false (and nothing changed) for anything else.
bool setChipsData(const nlohmann::json& values);
void resetChipsData();  // back to the defaults (tests)
// The value at chip index 1..5; absent outside.
std::optional<std::int64_t> chipValue(std::int64_t index);

enum class Refusal { None, NotBetting, TooPoor, OneFifth };
// The checks of a manual bet in order: state, the gold minimum, the chip below a fifth.
Refusal checkBet(int gameStatus, std::int64_t gold, std::int64_t chip);
const char* refusalText(Refusal refusal);

struct RepeatEntry {
    std::int64_t vm = 0;
    int selectBankerChipIdx = 1;
    int callbackIndex = 1;  // area 1..4
};

}  // namespace HundredBets
