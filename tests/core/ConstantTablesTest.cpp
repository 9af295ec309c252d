/*
 * Pins the constant, level and channel tables and the keyed settings lookup to the values and
 * rules that callers depend on. The tables are mutable globals, so a test that edits one calls its
 * reset function, which restores the defaults for later tests and is itself under check. The
 * settings tests follow one lookup chain: environment variable, then the installed JSON object,
 * then the built-in default. They finish with Settings::reset(), so no installed object outlives
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include <engine/Log.h>

#include "Constants.h"
#include "Settings.h"
#include "Tag.h"
#include "config_extend.h"
#include "const.h"

TEST(Tag, ValuesAreDistinctExceptTheTwoPairsThatLiveUnderDifferentParents) {
    // Names are grouped by value, so a number used twice shows up as a set of two names instead of
    // overwriting the first one.
    std::map<int, std::set<std::string>> namesByValue;
    std::set<std::string> names;
    for (const auto& e : TAG::entries()) {
        EXPECT_TRUE(names.insert(std::string(e.name)).second) << e.name;
        namesByValue[e.value].insert(std::string(e.name));
    }
    EXPECT_EQ(names.size(), 46u);
    std::map<int, std::set<std::string>> shared;
    for (const auto& [value, n] : namesByValue)
        if (n.size() > 1) shared[value] = n;
    // With 46 names and two shared numbers there are 44 distinct values. Comparing the whole map
    // catches a new collision as well as a pair that was split up.
    EXPECT_EQ(shared, (std::map<int, std::set<std::string>>{
                          {1056, {"GIFT_BTN", "BROKEN_TIP"}},
                          {1060, {"POP_LOST_CONNECT", "VIP_ICON"}}}));
    // The start toast must not collide with the ordinary toast it shows beside.
    EXPECT_EQ(TAG::TOAST, 1023);
    EXPECT_EQ(TAG::STAR_TOAST, 10231);
    EXPECT_EQ(TAG::LOST_VM, 1011);  // the lobby's side-game layers are found by this number
}

TEST(Constants, StateAliasesAndSlotCardTypes) {
    EXPECT_EQ(Constants::PLAYER_GAME_STATE::SITEDOWN, Constants::PLAYER_GAME_STATE::WATCHING);
    // An empty optional means the slot type has no client card type. It must stay distinct from 0,
    // which is a real answer for slots 1, 7, 8 and 9.
    const std::pair<int, std::optional<int>> slotTypes[] = {
        {1, 0}, {2, 3}, {6, 8}, {7, 0}, {8, 0}, {9, 0}, {10, 6}, {11, 1}, {13, 9},
        {0, std::nullopt}, {14, std::nullopt}, {-1, std::nullopt}};
    for (auto [slot, client] : slotTypes) EXPECT_EQ(Constants::clientCardType(slot), client) << slot;
    // The trailing space is part of the expected text.
    EXPECT_EQ(Constants::PAYSOURCE::LUCK_DRAW_LESS, "资产超过2万金币，才可抽奖哦~ ");
}

TEST(Constants, TaskListKeepsTheBindingTaskLastAndResetUndoesTheTaskLogicsChanges) {
    // The size is asserted, not just expected, because back() on an empty list is undefined.
    ASSERT_EQ(Constants::TASKINFO.size(), 17u);
    EXPECT_EQ(Constants::TASKINFO.back().taskid, 1002);
    std::set<int> ids, sorts;
    for (const auto& t : Constants::TASKINFO) {
        EXPECT_TRUE(ids.insert(t.taskid).second) << t.taskid;
        // Distinct sort values leave no ties, so ordering by them gives a single possible result.
        EXPECT_TRUE(sorts.insert(t.sort).second) << t.sort;
        EXPECT_EQ(t.state, 0);
        EXPECT_EQ(t.count, 0);
        EXPECT_GE(t.type, 1);
        EXPECT_LE(t.type, 3);
    }
    // One change edits an entry in place and the other removes one. Comparing the whole list
    // afterwards shows that reset() undoes both kinds.
    Constants::TASKINFO.back().reward = 8888;
    Constants::TASKINFO.erase(Constants::TASKINFO.begin());
    Constants::reset();
    EXPECT_EQ(Constants::TASKINFO, Constants::defaultTaskInfo());
    EXPECT_EQ(Constants::TASKINFO.back().reward, 3000);
}

TEST(ConfigExtend, LevelTablesRunFromLevelOneWithRisingThresholds) {
    // The lambda is generic so that one check serves the three tables. Row i must hold level i +
    // 1, which is what lets a level be looked up by index.
    auto checkRows = [](const auto& rows, const char* table) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].level, static_cast<int>(i + 1)) << table;
            if (i > 0) {
                EXPECT_GT(rows[i].threshold, rows[i - 1].threshold) << table << " row " << i + 1;
            }
        }
    };
    checkRows(PLAYER_LEVEL, "PLAYER_LEVEL");
    checkRows(PLAYER_SKILL_LEVEL, "PLAYER_SKILL_LEVEL");
    checkRows(PLAYER_FORTUNE_LEVEL, "PLAYER_FORTUNE_LEVEL");
    EXPECT_EQ(PLAYER_LEVEL.back().threshold, 55200);
    EXPECT_EQ(PLAYER_SKILL_LEVEL.back().threshold, 19070);
    EXPECT_EQ(PLAYER_FORTUNE_LEVEL.back().threshold, 10000000000LL);  // beyond 32 bits

    // The pairs sit on both sides of each band edge: level 3 still has 1 star and level 4 has 2,
    // level 29 has 5 and level 30 has 6.
    const std::pair<int, int> stars[] = {{1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {12, 3},
                                         {13, 4}, {19, 4}, {20, 5}, {29, 5}, {30, 6}, {40, 6}};
    // Rows start at level 1, so level 20 is read at index 19.
    for (auto [level, n] : stars) EXPECT_EQ(PLAYER_LEVEL[level - 1].stars, n) << level;
    EXPECT_DOUBLE_EQ(PLAYER_SKILL_LEVEL[0].stars, 0.5);
    EXPECT_DOUBLE_EQ(PLAYER_SKILL_LEVEL[8].stars, 4.5);
    EXPECT_DOUBLE_EQ(PLAYER_SKILL_LEVEL[39].stars, 4.5);

    for (std::size_t i = 1; i < CHIP_VM.size(); ++i) EXPECT_GT(CHIP_VM[i], CHIP_VM[i - 1]);
}

TEST(ConfigExtend, ChannelSwitchesCountEverythingButAbsentNullAndFalseAsOn) {
    for (const char* flag : {"FRIENDS_FLAG", "GOLD_MARKET", "HUAFEI_PAY", "SHARE_SMS", "PRIVATE_FLAG"})
        EXPECT_TRUE(channelSwitchOn(flag)) << flag;
    EXPECT_EQ(CHANNEL_CONFIGS.size(), 24u);
    EXPECT_FALSE(CHANNEL_CONFIGS.contains("HTTP_ENVIRONMENT"));

    // The number 0 and the text "0" still count as on, unlike a C++ truth test. A switch goes off
    // only through a JSON false, a JSON null or a missing key.
    CHANNEL_CONFIGS["FRIENDS_FLAG"] = false;
    CHANNEL_CONFIGS["RANKING_FLAG"] = 0;
    CHANNEL_CONFIGS["NOTICE_FLAG"] = "0";
    CHANNEL_CONFIGS["FIRST_PAY"] = nullptr;
    EXPECT_FALSE(channelSwitchOn("FRIENDS_FLAG"));
    EXPECT_TRUE(channelSwitchOn("RANKING_FLAG"));
    EXPECT_TRUE(channelSwitchOn("NOTICE_FLAG"));
    EXPECT_FALSE(channelSwitchOn("FIRST_PAY"));
    EXPECT_FALSE(channelSwitchOn("NOT_A_SWITCH"));

    // A second table is filled so that the reset is seen to clear it as well as restore the switch
    // set to false above.
    TABLE_VM_WARNING[1] = {1000, 5000};
    resetConfigExtend();
    EXPECT_TRUE(channelSwitchOn("FRIENDS_FLAG"));
    EXPECT_TRUE(TABLE_VM_WARNING.empty());
}

TEST(Settings, EnvironmentBeatsTheSettingsObjectWhichBeatsTheDefault) {
    Settings::reset();
    ::unsetenv("CLIENT_SECRET_SIGN");
    ::unsetenv("CLIENT_SECRET_KEY");
    EXPECT_EQ(SECRET_SIGN(), "qelmur1987");
    EXPECT_EQ(SECRET_KEY(), "7302948865");
    EXPECT_EQ(IAP_FILE_KEY(), "morl9Kn9Fw7WVdi0");
    EXPECT_EQ(SIGN_KEY().size(), 18u);
    EXPECT_EQ(PAY_SIGN_KEY().size(), 18u);
    EXPECT_EQ(ADD_QQ_QUN(),
              "https://shang.qq.com/wpa/qunwpa?idkey="
              "0c9d2e8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f1e0d");

    // One object carries text, a number and a boolean, so each kind of value is tried in the same
    // lookup.
    Settings::setObject({{"SECRET_SIGN", "fromfile01"}, {"SECRET_KEY", 1234567890}, {"SIGN_KEY", true}});
    EXPECT_EQ(SECRET_SIGN(), "fromfile01");
    EXPECT_EQ(SECRET_KEY(), "1234567890");        // a number is used as its decimal text
    EXPECT_EQ(SIGN_KEY().size(), 18u);            // other kinds of value are ignored

    ::setenv("CLIENT_SECRET_SIGN", "fromenv001", 1);
    // Nothing is reloaded between setting the variable and this read, so the accessor has to
    // consult the environment at call time.
    EXPECT_EQ(SECRET_SIGN(), "fromenv001");
    ::setenv("CLIENT_SECRET_SIGN", "", 1);        // an empty variable counts as unset
    EXPECT_EQ(SECRET_SIGN(), "fromfile01");
    ::unsetenv("CLIENT_SECRET_SIGN");

    // The new value replaces the earlier object entirely, so its entries must not linger.
    Settings::setObject(nlohmann::json::array({1, 2}));  // not an object: no settings
    EXPECT_EQ(SECRET_SIGN(), "qelmur1987");
    Settings::reset();
}

TEST(Settings, KeysNeverReachTheLog) {
    std::string log;
    // The capture points at a local string and has to be detached before that string goes out of
    // scope.
    engine::log::setCapture(&log);
    engine::log::setLevel(engine::log::Level::Debug);
    Settings::setObject({{"PAY_SIGN_KEY", "zzSecretPayKey9999"}});
    const std::string all = SECRET_SIGN() + SECRET_KEY() + SIGN_KEY() + PAY_SIGN_KEY() + IAP_FILE_KEY();
    engine::log::setCapture(nullptr);
    Settings::reset();
    // Shows that the installed key was really read. Otherwise its absence from the log would prove
    // nothing.
    EXPECT_NE(all.find("zzSecretPayKey9999"), std::string::npos);
    for (const char* secret : {"zzSecretPayKey9999", "qelmur1987", "7302948865", "morl9Kn9Fw7WVdi0"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}
