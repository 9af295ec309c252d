/*
 * Pins the message table of NET_CONFIG without any connection. Fixed numbers guard the constants,
 * and the lists from messages() and entries() are checked for the id rule, for duplicates and for
 * their size. The lookups idOf and nameOf are tested against the same table, so adding or
 * renumbering an entry usually means changing a count or a pair here too.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "net/NET_CONFIG.h"

TEST(NetConfig, PinnedIdsMatchTheWire) {
    // Replies cannot be worked out from requests in general: login 97 is answered by 24673, which
    // is 97 + 24576, but all-in 118 is answered by 24727 and not 24694. Some ids appear twice
    // because two names share them.
    const std::pair<int, int> pinned[] = {
        {NET_CONFIG::MSG_REQ_LOGIN, 97},
        {NET_CONFIG::MSG_RESP_LOGIN, 24673},
        {NET_CONFIG::MSG_REQ_ENTER_ROOM, 6},
        {NET_CONFIG::MSG_RESP_ENTER_ROOM, 24582},
        {NET_CONFIG::MSG_REQ_HEARTBEAT, 113},
        {NET_CONFIG::MSG_RESP_HEARTBEAT, 24689},
        {NET_CONFIG::MSG_REQ_ALLIN, 118},
        {NET_CONFIG::MSG_RESP_ALLIN, 24727},
        {NET_CONFIG::MSG_REQ_KICK_PLAYER, 131},
        {NET_CONFIG::MSG_RSP_KICK_PLAYER, 276},
        {NET_CONFIG::MSG_REQ_TRANSFER_GOLD, 328},
        {NET_CONFIG::MSG_RSP_TRANSFER_GOLD, 329},
        {NET_CONFIG::MSG_REQ_BIND_PHONE, 275},
        {NET_CONFIG::MSG_RESP_BIND_PHONE, 24728},
        {NET_CONFIG::MSG_REQ_RECONNECT_SERVER, 137},
        {NET_CONFIG::MSG_REQP_RECONNECT_SERVER, 24704},
        {NET_CONFIG::MSG_RESP_UPDATE_HEADICON, 24704},
        {NET_CONFIG::MSG_REQ_LOTTERY_BEGIN, 256},
        {NET_CONFIG::MSG_REQ_UPDATE_HEADICON, 256},
        {NET_CONFIG::MSG_REQ_LOTTERY_INFO, 263},
        {NET_CONFIG::MSG_REQ_UPDATE_NICKNAME, 304},
        {NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, 305},
        {NET_CONFIG::MSG_REQ_WITHDRAW, 278},
        {NET_CONFIG::MSG_RESP_WITHDRAW, 24832},
        {NET_CONFIG::MSG_NOTIFY_GAME_START, 769},
        {NET_CONFIG::MSG_NOTIFY_TABLE_CHIPS, 610},
        {NET_CONFIG::MSG_NOTIFY_ALLIN, 801},
        {NET_CONFIG::MSG_NOTIFY_PLAYER_EXIT, 772},
        {NET_CONFIG::MSG_NOTIFY_SEND_MSG_TO_FRIEND, 807},
        {NET_CONFIG::MSG_RESP_ENEMY_LIST_RESULT, 24722},
        {NET_CONFIG::MSG_REQ_NOTIFY_TRADE_STATUS, 32776},
        {NET_CONFIG::MSG_HEADER_SIZE, 11},
        {NET_CONFIG::GAME_PLAYER, 5},
        {NET_CONFIG::ERR_NOT_FOUND_ROOM, 9},
    };
    for (auto [value, expected] : pinned) EXPECT_EQ(value, expected);
}

TEST(NetConfig, RepliesToTheFirstRequestsAreTheRequestIdPlus0x6000) {
    int pairs = 0;
    for (const auto& e : NET_CONFIG::messages()) {
        const std::string name(e.name);
        // rfind with position 0 tests for the prefix only at the start, so a MSG_REQP_ name does
        // not match. Ids above 116 are left out because the offset no longer holds there.
        if (name.rfind("MSG_REQ_", 0) != 0 || e.id > 116) continue;
        auto reply = NET_CONFIG::idOf("MSG_RESP_" + name.substr(8));
        if (!reply) continue;
        EXPECT_EQ(*reply, e.id + 0x6000) << name;
        ++pairs;
    }
    // Requests without a reply are skipped silently above, so this count keeps a renamed reply
    // from passing unnoticed.
    EXPECT_EQ(pairs, 47);  // every request of 1..116 that has a reply
}

TEST(NetConfig, NamesAreUniqueAndOnlyTwoIdsCarryTwoNames) {
    std::set<std::string> names;
    std::map<int, int> namesPerId;
    for (const auto& e : NET_CONFIG::messages()) {
        // insert reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(std::string(e.name)).second) << e.name;
        ++namesPerId[e.id];
    }
    std::map<int, int> shared;
    for (auto [id, count] : namesPerId)
        if (count > 1) shared[id] = count;
    // Two pairs share an id, 256 and 24704. A further clash, or the end of one of these, fails
    // here.
    EXPECT_EQ(shared, (std::map<int, int>{{256, 2}, {24704, 2}}));

    EXPECT_EQ(NET_CONFIG::entries().size(), 241u);
    std::set<std::string> allNames;
    for (const auto& e : NET_CONFIG::entries()) allNames.insert(std::string(e.name));
    EXPECT_EQ(allNames.size(), 241u);
}

TEST(NetConfig, LookupByIdNamesTheMessageForLogs) {
    EXPECT_EQ(NET_CONFIG::nameOf(97), "MSG_REQ_LOGIN");
    EXPECT_EQ(NET_CONFIG::nameOf(24673), "MSG_RESP_LOGIN");
    EXPECT_EQ(NET_CONFIG::nameOf(113), "MSG_REQ_HEARTBEAT");
    // For a shared id the lookup gives one fixed name of the two.
    EXPECT_EQ(NET_CONFIG::nameOf(256), "MSG_REQ_LOTTERY_BEGIN");
    EXPECT_EQ(NET_CONFIG::nameOf(24704), "MSG_REQP_RECONNECT_SERVER");
    // An unknown id gives an empty name, whereas an unknown name gives an empty optional.
    EXPECT_EQ(NET_CONFIG::nameOf(4178), "");
    EXPECT_EQ(NET_CONFIG::idOf("MSG_NOTIFY_KICK"), 803);
    EXPECT_EQ(NET_CONFIG::idOf("GAME_PLAYER"), 5);
    EXPECT_FALSE(NET_CONFIG::idOf("MSG_REQ_NOTHING"));
}
