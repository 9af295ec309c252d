// The tables of the development server, set up as tools/devserver sets them up: the table
// snapshot seats the player who entered, and the ids the card table and the hundred-player
// table share are answered by the table the player is at.

#include <gtest/gtest.h>

#include <cstdint>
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
    // Level 2, any table: a table of its own (level 1 seats the player with the bots).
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
    EXPECT_EQ(r.readUShort(), 1) << "the guest alone at a level-2 table";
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

}  // namespace
