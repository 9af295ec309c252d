#pragma once
// Built-in configuration: game server hosts per environment, limits and thresholds of the
// screens, level tables, economy values, chip denominations and the default channel switches.
// The remote configuration and the channel switch pull overlay the mutable ones at run time.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct ServerHosts {
    std::string LOGIN_URL;       // host of the game server connection
    std::string LOGIN_BANK_URL;  // second host of the environment; nothing connects to it
};
// Hosts by environment letter: "w" production, "t" testing, "n" development.
extern const std::map<std::string, ServerHosts> CONFIG_URL;

// Card byte: suit = (byte & LOGIC_MASK_COLOR) / 16 + 1, value = byte & LOGIC_MASK_VALUE.
inline constexpr int LOGIC_MASK_COLOR = 240;
inline constexpr int LOGIC_MASK_VALUE = 15;

inline constexpr int INPUT_FONTSIZE = 22;
inline constexpr std::string_view INPUT_FONT = "Helvetica";
inline constexpr std::int64_t HALL_MIN_BROCASTLIMIT = 3500;
inline constexpr double BUTTON_NEXT_ENABLE_TIME = 0.2;
inline constexpr double BUTTON_NEXT_ENABLE_TIME2 = 2;
inline constexpr int DOUBLE_BUTTON = 2;
inline constexpr std::int64_t HUNDRED_TABLE_SITDOWN_COINLIMIT = 30000000;

struct InputStrlenLimited {
    int MINLEN;
    int MAXLEN;
};
inline constexpr InputStrlenLimited INPUT_STRLEN_LIMITED{4, 14};

inline constexpr std::string_view ADDRESS_COUNTRY_FILTER =
    "重庆北京上海天津重庆市北京市上海市天津市";

// Fire icons of the lobby's room entries: levels 1, 2, 3 (and the tu-hao room 7), and 8.
inline constexpr std::array<int, 4> TABLE_LEVEL_FIRE = {3, 2, 2, 3};

// The chip denominations into which the card table splits staked amounts.
inline constexpr std::array<std::int64_t, 19> CHIP_VM = {
    10,    20,    50,    100,    200,    500,    1000,    2000,    3000,   5000,
    10000, 20000, 50000, 100000, 200000, 500000, 1000000, 2000000, 5000000};

struct VmWarning {
    std::int64_t low;
    std::int64_t high;
};
// Gold warning band per room level, filled by the remote configuration.
extern std::map<int, VmWarning> TABLE_VM_WARNING;

struct ShopFilter {
    int id;
    std::string_view info;
};
inline constexpr std::array<ShopFilter, 4> SHOP_JBJY_CONTENT = {{
    {1, "最便宜"}, {2, "1-10钻石"}, {3, "10-50钻石"}, {4, "50钻石以上"}}};

inline constexpr std::int64_t ENTRYPRIVATE_VM = 20000;
inline constexpr int PRIVATE_TABLE_LEVEL = 3;

// Level tables: the level of a value is the last row whose threshold is at or below it.
struct PlayerLevelRow {
    int level;
    int stars;
    std::int64_t threshold;  // games played
};
struct SkillLevelRow {
    int level;
    double stars;            // whole stars plus a half star for a fraction
    std::int64_t threshold;  // wins
};
struct FortuneLevelRow {
    int level;
    std::string_view title;
    std::int64_t threshold;  // gold
};
extern const std::array<PlayerLevelRow, 40> PLAYER_LEVEL;
extern const std::array<SkillLevelRow, 40> PLAYER_SKILL_LEVEL;
extern const std::array<FortuneLevelRow, 20> PLAYER_FORTUNE_LEVEL;

struct RmExchangeRow {
    std::int64_t rm;  // diamonds
    std::int64_t vm;  // gold
};
struct InitConfig {
    std::int64_t broadcastVm;  // least gold for a horn broadcast
    // Diamond-to-gold rows; a row's position is the index the exchange request sends.
    std::array<RmExchangeRow, 6> rmExchange;
};
inline constexpr InitConfig INIT_CONFIG{
    10, {{{6, 60000}, {10, 100000}, {20, 200000}, {50, 500000}, {100, 1000000}, {500, 5000000}}}};

// Channel switches, keyed by upper-case name: the 24 feature flags (true by default) and,
// once pulled, HTTP_ENVIRONMENT. The pull merges the operator's values in.
extern nlohmann::json CHANNEL_CONFIGS;
// A switch is on unless it is absent, null or false (the number 0 and any text count as on).
bool channelSwitchOn(std::string_view name);

// Restores the values that the run fills in or overlays (for tests).
void resetConfigExtend();
