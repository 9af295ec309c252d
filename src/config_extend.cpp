/*
 * Supplies the built-in host, level and channel switch tables. The level tables are constant and
 * are put together from threshold lists when the program starts; the gold warning bands and
 * channel switches can be changed at run time, and resetConfigExtend() puts those two back.
 */
#include "config_extend.h"

// Operator hosts are placeholders for the deployment; the development environment talks to a
// local server.
const std::map<std::string, ServerHosts> CONFIG_URL = {
    {"w", {"game.example.com", "login.example.com"}},
    {"t", {"game-test.example.com", "10.0.0.2"}},
    {"n", {"127.0.0.1", "127.0.0.1"}},
};

// Empty until filled, so a lookup must allow for a level without a band.
std::map<int, VmWarning> TABLE_VM_WARNING;

namespace {


// Entry i is the threshold of level i + 1, and values must keep rising for the lookup rule to
// work: 100 games lie between 80 and 150, which gives level 5. Below 5 games no row matches.
constexpr std::int64_t kGamesPlayed[40] = {
    5,     15,    30,    50,    80,    150,   300,   500,   800,   1200,  1600,  2000,  2500,  3000,
    3500,  4000,  4800,  5600,  6400,  7200,  8200,  9200,  10200, 11200, 12700, 14200, 15700, 17700,
    19700, 21700, 24200, 26700, 29200, 32200, 35200, 38200, 42200, 46200, 50200, 55200};

constexpr std::int64_t kWins[40] = {
    5,    10,   20,   30,   50,   80,   130,  180,   230,   310,   390,   470,   570,   670,
    770,  920,  1070, 1220, 1370, 1570, 1770, 1970,  2270,  2570,  2870,  3270,  3670,  4070,
    4570, 5070, 5570, 6570, 7570, 8570, 10070, 11570, 13070, 15070, 17070, 19070};

// Each bound is the last level with that star count: level 12 has 3 stars, level 13 has 4, and
// levels 30 to 40 have 6.
int starsForLevel(int level) {
    if (level <= 3) return 1;
    if (level <= 7) return 2;
    if (level <= 12) return 3;
    if (level <= 19) return 4;
    if (level <= 29) return 5;
    return 6;
}

}  // namespace

const std::array<PlayerLevelRow, 40> PLAYER_LEVEL = [] {
    std::array<PlayerLevelRow, 40> rows{};
    for (int i = 0; i < 40; ++i) rows[i] = {i + 1, starsForLevel(i + 1), kGamesPlayed[i]};
    return rows;
}();

const std::array<SkillLevelRow, 40> PLAYER_SKILL_LEVEL = [] {
    std::array<SkillLevelRow, 40> rows{};
    // Half a star per level up to 4.5 at level 9, which all higher levels keep; level 3 gets 1.5.
    for (int i = 0; i < 40; ++i) rows[i] = {i + 1, i < 9 ? 0.5 * (i + 1) : 4.5, kWins[i]};
    return rows;
}();

// The first threshold is 0, so an empty purse still has a level; 50000 gold gives level 3. The
// last two thresholds exceed 32 bits, hence the 64-bit field.
const std::array<FortuneLevelRow, 20> PLAYER_FORTUNE_LEVEL = {{
    {1, "包身工", 0},
    {2, "短工", 20000},
    {3, "长工", 40000},
    {4, "佃户", 60000},
    {5, "贫农", 100000},
    {6, "渔夫", 400000},
    {7, "猎人", 1000000},
    {8, "中农", 2000000},
    {9, "富农", 4000000},
    {10, "掌柜", 6000000},
    {11, "商人", 10000000},
    {12, "衙役", 20000000},
    {13, "小财主", 35000000},
    {14, "大财主", 60000000},
    {15, "知县", 100000000},
    {16, "知府", 200000000},
    {17, "总督", 500000000},
    {18, "巡抚", 1000000000},
    {19, "丞相", 4000000000LL},
    {20, "帝王", 10000000000LL},
}};

namespace {

// Builds a fresh object on each call, so a reset also drops keys that were merged in later.
nlohmann::json defaultChannelConfigs() {
    static constexpr const char* kFlags[] = {
        "FRIENDS_FLAG", "RANKING_FLAG",  "ACTIVITY_FLAG",  "LOGIN_BONUS",         "FIRST_PAY",
        "GOLD_MARKET",  "TICKET_MARKET", "TOOLS_MARKET",   "MORE_BUTTONS_FLAG",   "NOTICE_FLAG",
        "EXPRESSION_FLAG", "IOSPAY_FLAG", "WECHAT_FLAG",   "ALIPAY_FLAG",         "UNION_PAY",
        "CREDIT_PAY",   "HUAFEI_PAY",    "PRIVATE_FLAG",   "SHARE_WEIBO",         "SHARE_QZONE",
        "SHARE_WECHATMOMENTS", "SHARE_WECHAT", "SHARE_QQ", "SHARE_SMS"};
    nlohmann::json flags = nlohmann::json::object();
    for (const char* f : kFlags) flags[f] = true;
    return flags;
}

}  // namespace

nlohmann::json CHANNEL_CONFIGS = defaultChannelConfigs();

bool channelSwitchOn(std::string_view name) {
    // Uses find() so that asking for an unknown switch doesn't insert it; the name must match in
    // case.
    auto it = CHANNEL_CONFIGS.find(std::string(name));
    if (it == CHANNEL_CONFIGS.end() || it->is_null()) return false;
    return !(it->is_boolean() && !it->get<bool>());
}

void resetConfigExtend() {
    TABLE_VM_WARNING.clear();
    CHANNEL_CONFIGS = defaultChannelConfigs();
}
