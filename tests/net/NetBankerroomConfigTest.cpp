/*
 * Holds the config header's message ids, event names and refusal texts against literal tables,
 * through the same lookups that other code would call. Each test also pins the size of the table
 * it reads, so an entry added or dropped in the header fails even when the listed values still
 * match. The tests share no state and need no connection, so they can run alone and in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "net/ErrorText.h"
#include "net/NET_BANKERROOM_CONFIG.h"

namespace ID = NET_BANKERROOM_CONFIG;

namespace {

TEST(NetBankerroomConfig, IdsAreTheBlockValuesAndUnique) {
    struct Case {
        const char* name;
        int id;
    } cases[] = {
        {"MSG_NOTIFY_BRC_START", 4113},          {"MSG_NOTIFY_BRC_JS", 4114},
        {"MSG_NOTIFY_ENTER_ROOM", 4117},         {"MSG_NOTIFY_LEAVE_ROOM", 7},
        {"MSG_NOTIFY_LEAVE_ROOM_DOWN", 4192},    {"MSG_REQ_GET_BANKER", 4384},
        {"MSG_RESP_GET_BANKER", 4129},           {"MSG_REQ_CANCEL_BANKER", 4386},
        {"MSG_RESP_CANCEL_BANKER", 4131},        {"MSG_REQ_XZ", 4388},
        {"MSG_RESP_XZ", 4133},                   {"MSG_NOTIFY_BANKER_DATA", 4134},
        {"MSG_NOTIFY_TABLE_XZDATA", 4135},       {"MSG_NOTIFY_PLAYER_XZDATA", 4136},
        {"MSG_NOTIFY_PLAYER_JS", 4137},          {"MSG_REQ_APPLYUNSIT_UP", 18},
        {"MSG_REQ_APPLYUNSIT_DOWN", 4146},       {"MSG_REQ_APPLYSIT_UP", 4400},
        {"MSG_RESP_APPLYSIT_DOWN", 4145},        {"MSG_RESP_GUEST_XZ_DOWN", 4147},
        {"MSG_RESP_GAME_STATUS_DOWN", 4148},     {"MSG_RESP_GAME_SEECARD_DOWN", 4149},
        {"MSG_RESP_GAME_CHIPS_DOWN", 4150},      {"MSG_RESP_GAME_BANKLIST_DOWN", 4151},
        {"MSG_RESP_GAME_LOTTERY_DOWN", 4152},    {"MSG_RESP_GAME_GUESTLIST_DOWN", 4153},
        {"MSG_RESP_GAME_GUESTXZ_DOWN", 4177},    {"MSG_RESP_GAME_PLAYERVM_DOWN", 4178},
        {"MSG_RESP_GAME_CHART_DOWN", 4179},      {"MSG_RESP_GAME_REWARDPOOL_DOWN", 4180},
        {"MSG_RESP_GAME_CHATINFO_UP", 4377},     {"MSG_RESP_GAME_CHATINFO_DOWN", 4185},
        {"MSG_RESP_GAME_GUESTXZ_DOWN_NEW", 4193}, {"MSG_RESP_GAME_SANJIANUM", 4194},
        {"MSG_REQ_GAME_OFFSITPLAYER", 4451},     {"MSG_RESP_GAME_OFFSITPLAYER", 4196},
    };
    // The loop visits only the names listed above, so a message added to the header alone would
    // pass it. The size check catches that, and as an ASSERT it stops before the pairs are
    // compared.
    ASSERT_EQ(ID::messages().size(), std::size(cases));
    std::set<int> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ID::idOf(c.name), c.id);
        EXPECT_EQ(ID::nameOf(c.id), c.name);
        EXPECT_TRUE(ids.insert(c.id).second) << "id used twice";
    }
    EXPECT_EQ(ID::MSG_BANKER_MAIN_MESSAGE, 0x1000);
    // 0x1000 is a named constant but no entry in the message table, so looking it up gives an
    // empty name.
    EXPECT_EQ(ID::nameOf(0x1000), "");
    EXPECT_FALSE(ID::idOf("MSG_REQ_LEAVE_ROOM"));  // the card table's name, not this block's
}

TEST(NetBankerroomConfig, EventNamesAreTheirKeysExceptTheRewardPool) {
    ASSERT_EQ(ID::events().size(), 27u);
    std::set<std::string_view> names;
    for (const ID::Event& e : ID::events()) {
        SCOPED_TRACE(std::string(e.key));
        EXPECT_EQ(e.name, e.key == "GAME_REWARDPOOL_EVENT" ? std::string_view("GAME_REWARDPOOL") : e.key);
        EXPECT_TRUE(names.insert(e.name).second);
    }
    // STREQ compares the characters. EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(ID::GAME_REWARDPOOL_EVENT, "GAME_REWARDPOOL");
    EXPECT_STREQ(ID::XZ_EVNET, "XZ_EVNET");
}

TEST(NetBankerroomConfig, RefusalTablesGiveTheirTextsAndFallBackPastTheirEnd) {
    struct Case {
        const ErrorText::CodeTable* table;
        const char* table_name;
        // Number of entries in the table, repeated in each of its cases. It also sets the first
        // code past the end that is tried below.
        int size;
        int code;
        const char* text;
    } cases[] = {
        {&BANKER_ERROR, "BANKER_ERROR", 6, 1, "用户传过来的参数错误"},
        {&BANKER_ERROR, "BANKER_ERROR", 6, 5, "超过玩家最大下注筹码"},
        {&APPLY_ERROR, "APPLY_ERROR", 8, 5, "VIP等级小于"},
        {&APPLY_ERROR, "APPLY_ERROR", 8, 8, "您未在贵宾座上"},
        {&APPLYBANKER_ERROR, "APPLYBANKER_ERROR", 6, 1, "没有找到此用户"},
        {&APPLYBANKER_ERROR, "APPLYBANKER_ERROR", 6, 6, "已经是庄家"},
        {&EXITROOM_ERROR, "EXITROOM_ERROR", 2, 1, "牌局开始庄家不能离开"},
        {&EXITROOM_ERROR, "EXITROOM_ERROR", 2, 2, "已经下注的玩家不能离开"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table_name) + " " + std::to_string(c.code));
        EXPECT_EQ(errorText(*c.table, c.code, "fallback"), c.text);
        EXPECT_EQ(c.table->entries().size(), static_cast<std::size_t>(c.size));
        // Together with the next check this tries the codes on both sides of 1 to size: for
        // APPLY_ERROR with its eight entries, 9 and 0 must both give the fallback.
        EXPECT_EQ(errorText(*c.table, c.size + 1, "fallback"), "fallback");
        EXPECT_EQ(errorText(*c.table, 0, "fallback"), "fallback");
    }
}

}  // namespace
