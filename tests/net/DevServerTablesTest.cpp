// The tables of the development server, set up as tools/devserver sets them up: the table
// snapshot seats the player who entered, and the ids the card table and the hundred-player
// table share are answered by the table the player is at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <memory>
#include <vector>

#include "libs/QXByteArray.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/DevServerScripts.h"
#include "sim/Ledger.h"
#include "support/NetFixture.h"
#include "net/RequestBody.h"

namespace {

namespace ts = test_support;
namespace ID = NET_BANKERROOM_CONFIG;

class DevServerTablesTest : public ts::NetFixture {
protected:
    DevServerTablesTest() = default;

    // Records which of the replies arrive, in order, instead of the client's own handlers.
    void listen(const std::vector<int>& ids) {
        for (int id : ids) {
            Net.MsgRoomFun.erase(id);
            Net.MsgFun[id] = [this, id](QXByteArray&) { replies.push_back(id); };
        }
    }
    // Level 2, any table: the dealing table of that room.
    void enterCardTable() {
        RequestBody body;
        body.i32(2).u32(0).i32(0).u8(0).u32(0).stringUShort("");
        Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_ENTER_ROOM, body);
    }
    void send(int id, const RequestBody& body = RequestBody()) { Net.SocketSendLuaData(id, body); }
    bool got(std::size_t count) {
        return pumpUntil([&] { return replies.size() >= count; });
    }

    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 77'000});
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, nlohmann::json::object());
    std::vector<int> replies;
};

TEST_F(DevServerTablesTest, TheSnapshotSeatsTheUidTheConnectionLoggedInAsWithItsGold) {
    connect();
    ledger->signIn(1, 10000);  // the guest of the login script
    std::vector<std::uint8_t> snapshot;
    Net.MsgFun[NET_CONFIG::MSG_RESP_ENTER_ROOM] = [&](QXByteArray& r) {
        snapshot.assign(r.bytes().begin(), r.bytes().end());
    };
    enterCardTable();
    ASSERT_TRUE(pumpUntil([&] { return !snapshot.empty(); }));
    QXByteArray r{Bytes(snapshot), QXByteArray::ENDIAN_LITTLE};
    EXPECT_EQ(r.readUByte(), 1);
    EXPECT_EQ(r.readUShort(), 4) << "the guest with the three bots of the level-2 table";
    r.readUByte();
    EXPECT_EQ(r.readUInt(), 10000u) << "the entering guest first, not a fixed uid";
    r.readUByte(), r.readUByte(), r.readUInt(), r.readUShort();
    EXPECT_EQ(r.readInt64(), 77'000) << "with the gold of its account";
}

TEST_F(DevServerTablesTest, LeaveChairAndLeaveRoomAreAnsweredByTheTableThePlayerIsAt) {
    connect();
    listen({NET_CONFIG::MSG_RESP_ENTER_ROOM, NET_CONFIG::MSG_RESP_LEAVE_CHAIR, NET_CONFIG::MSG_RESP_LEAVE_ROOM,
            ID::MSG_REQ_APPLYUNSIT_DOWN, ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, ID::MSG_RESP_GAME_OFFSITPLAYER});

    enterCardTable();
    send(NET_CONFIG::MSG_REQ_LEAVE_CHAIR);
    send(NET_CONFIG::MSG_REQ_LEAVE_ROOM);
    ASSERT_TRUE(got(3));
    EXPECT_EQ(replies, (std::vector<int>{NET_CONFIG::MSG_RESP_ENTER_ROOM, NET_CONFIG::MSG_RESP_LEAVE_CHAIR,
                                         NET_CONFIG::MSG_RESP_LEAVE_ROOM}));

    replies.clear();
    send(ID::MSG_REQ_GAME_OFFSITPLAYER);  // only the hundred-player table asks this
    send(NET_CONFIG::MSG_REQ_LEAVE_CHAIR);
    send(NET_CONFIG::MSG_REQ_LEAVE_ROOM);
    ASSERT_TRUE(got(3));
    EXPECT_EQ(replies, (std::vector<int>{ID::MSG_RESP_GAME_OFFSITPLAYER, ID::MSG_REQ_APPLYUNSIT_DOWN,
                                         ID::MSG_NOTIFY_LEAVE_ROOM_DOWN}));

    // Back in the lobby, a card table again.
    replies.clear();
    enterCardTable();
    send(NET_CONFIG::MSG_REQ_LEAVE_CHAIR);
    ASSERT_TRUE(got(2));
    EXPECT_EQ(replies, (std::vector<int>{NET_CONFIG::MSG_RESP_ENTER_ROOM, NET_CONFIG::MSG_RESP_LEAVE_CHAIR}));
}

// Every card-table room of the lobby deals with bots at its own stakes, so quick start, which
// sends a well-off player to a higher room, never ends at an empty table; the bots of different
// rooms are different players.
TEST_F(DevServerTablesTest, EveryCardTableRoomSeatsThePlayerWithItsOwnBots) {
    connect();
    ledger->signIn(1, 10000);
    std::vector<Bytes> snapshots;
    Net.MsgFun[NET_CONFIG::MSG_RESP_ENTER_ROOM] = [&](QXByteArray& r) { snapshots.emplace_back(r.bytes().begin(), r.bytes().end()); };
    std::set<std::uint32_t> botUids;
    for (int level : {1, 2, 3, 7}) {
        RequestBody body;
        body.i32(level).u32(0).i32(0).u8(0).u32(0).stringUShort("");
        send(NET_CONFIG::MSG_REQ_ENTER_ROOM, body);
        ASSERT_TRUE(pumpUntil([&] { return !snapshots.empty(); })) << level;
        QXByteArray r{Bytes(snapshots.back()), QXByteArray::ENDIAN_LITTLE};
        snapshots.clear();
        ASSERT_EQ(r.readUByte(), 1);
        const int users = r.readUShort();
        EXPECT_EQ(users, 4) << "the player and three bots at level " << level;
        r.readUByte();
        for (int i = 0; i < users; ++i) {
            const std::uint32_t uid = r.readUInt();
            r.readUByte(), r.readUByte(), r.readUInt(), r.readUShort(), r.readInt64(), r.readUByte(), r.readUByte();
            r.readUInt();
            r.readStringUShort();
            const std::string name = r.readStringUShort();
            r.readStringUShort();
            if (i > 0) {
                EXPECT_TRUE(botUids.insert(uid).second) << "bot " << uid << " sits in two rooms";
                EXPECT_EQ(name.find("机器人"), std::string::npos) << name;
            }
        }
        EXPECT_EQ(r.readInt(), level);
        send(NET_CONFIG::MSG_REQ_LEAVE_ROOM);
        pumpFor(0.2);
    }
}

// A private table just made leads the list's first page, its entry carries the limits and hours
// chosen at its creation, and the table's refusals follow its rules.
TEST_F(DevServerTablesTest, APrivateTableJustMadeLeadsTheListAndPlaysByItsOwnRules) {
    connect();
    ledger->signIn(1, 10000);
    ledger->with(10000, [](ts::Account& a) { a.gold = 500'000; });
    std::vector<std::pair<int, Bytes>> got;
    for (int id : {NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, NET_CONFIG::MSG_RESP_ROOM_LIST, NET_CONFIG::MSG_RESP_ENTER_ROOM}) {
        Net.MsgRoomFun.erase(id);
        Net.MsgFun[id] = [&got, id](QXByteArray& r) { got.emplace_back(id, Bytes(r.bytes().begin(), r.bytes().end())); };
    }
    auto answer = [&](const RequestBody& body, int request) {
        got.clear();
        send(request, body);
        EXPECT_TRUE(pumpUntil([&] { return !got.empty(); }));
        return got.empty() ? QXByteArray{Bytes{}, QXByteArray::ENDIAN_LITTLE}
                           : QXByteArray{Bytes(got.front().second), QXByteArray::ENDIAN_LITTLE};
    };
    auto create = [&](const std::string& name) {
        RequestBody b;
        b.i32(4).stringUShort(name).stringUShort("").i32(200).i32(2000).i32(3).i32(15).i32(5000).i32(20).u8(2).u16(2);
        return answer(b, NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE);
    };

    QXByteArray made = create("周五牌局");
    ASSERT_EQ(made.readUByte(), 1);
    made.readInt();
    const std::int32_t tableId = made.readInt();

    QXByteArray list = answer(RequestBody().u8(1).i32(0), NET_CONFIG::MSG_REQ_ROOM_LIST);
    ASSERT_EQ(list.readUByte(), 1);
    list.readUShort(), list.readUShort(), list.readUByte();
    list.readInt();
    EXPECT_EQ(list.readInt(), tableId) << "the newest table first, on the first page";

    QXByteArray again = create("另一桌");
    EXPECT_EQ(again.readUByte(), 0);
    EXPECT_EQ(again.readUInt(), 9u) << "您的桌子已存在";
    QXByteArray taken = [&] {
        ledger->signIn(1, 10002);  // another player, the same name
        ledger->with(10002, [](ts::Account& a) { a.gold = 500'000; });
        return create("周五牌局");
    }();
    EXPECT_EQ(taken.readUByte(), 0);
    EXPECT_EQ(taken.readUInt(), 5u) << "桌子名称已存在";

    // Too little gold for the table's minimum, then enough: seated with the table's rules.
    ledger->with(10002, [](ts::Account& a) { a.gold = 4'999; });
    auto enter = [&] {
        return answer(RequestBody().i32(4).u32(0).i32(tableId).u8(0).u32(0).stringUShort(""),
                      NET_CONFIG::MSG_REQ_ENTER_ROOM);
    };
    QXByteArray poor = enter();
    EXPECT_EQ(poor.readUByte(), 0);
    EXPECT_EQ(poor.readUInt(), 8u) << "金币不足";
    ledger->with(10002, [](ts::Account& a) { a.gold = 5'000; });
    QXByteArray seated = enter();
    ASSERT_EQ(seated.readUByte(), 1);
    const int users = seated.readUShort();
    ASSERT_EQ(seated.readUByte(), 0);
    for (int i = 0; i < users; ++i) {
        seated.readUInt(), seated.readUByte(), seated.readUByte(), seated.readUInt(), seated.readUShort();
        seated.readInt64(), seated.readUByte(), seated.readUByte(), seated.readUInt();
        seated.readStringUShort(), seated.readStringUShort(), seated.readStringUShort();
    }
    EXPECT_EQ(seated.readInt(), 4);
    EXPECT_EQ(seated.readInt(), tableId);
    EXPECT_EQ(seated.readInt(), 10000) << "owner";
    EXPECT_EQ(seated.readInt(), 2 * 3600) << "the two hours paid for";
    EXPECT_EQ(seated.readInt(), 200) << "base stake";
    EXPECT_EQ(seated.readInt(), 2000) << "top stake";
    EXPECT_EQ(seated.readInt(), 3) << "compare round";
    EXPECT_EQ(seated.readInt(), 15) << "last round";
    std::vector<std::int32_t> steps;
    for (int i = 0; i < 5; ++i) steps.push_back(seated.readInt());
    EXPECT_EQ(steps.front(), 200);
    EXPECT_EQ(steps.back(), 2000);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

// The sign-in pays what its tile shows for the day (the configuration's reward of day 1) and the
// VIP extra of the player's level, as the sign-in page says.
class DevServerSignInTest : public ts::NetFixture {
protected:
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 10'000});
    ts::dev_server::Scripts scripts = ts::dev_server::install(
        server, ledger,
        {{"base", {{"login", {2000, 3000, 4000}}}}, {"vip", {{{"v", 0}, {"l", 0}}, {{"v", 1}, {"l", 1000}}}}});
};

TEST_F(DevServerSignInTest, TheSignInPaysTheDaysTileAndTheVipExtra) {
    connect();
    ledger->signIn(1, 10000);
    ledger->with(10000, [](ts::Account& a) { a.vipLevel = 1; });
    Bytes reply;
    Net.MsgFun[NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX] = [&](QXByteArray& r) { reply.assign(r.bytes().begin(), r.bytes().end()); };
    Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_SIGN_IN, RequestBody());
    ASSERT_TRUE(pumpUntil([&] { return !reply.empty(); }));
    QXByteArray r{Bytes(reply), QXByteArray::ENDIAN_LITTLE};
    EXPECT_EQ(r.readUByte(), 1);
    EXPECT_EQ(r.readInt(), 3000) << "day 1's 2000 and VIP1's 1000";
    EXPECT_EQ(ledger->get(10000).gold, 13'000u);
}

}  // namespace
