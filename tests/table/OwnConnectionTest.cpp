// The own connection at the card table, over the wire: when it drops, the own seat shows the
// off-line mark and the reconnecting overlay, through the heartbeats that go nowhere, until the
// login on the next connection; a seat of another player is not marked.

#include <gtest/gtest.h>

#include "Tag.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/scripts/LoginScript.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;
namespace login_script = test_support::login_script;

class OwnConnectionTest : public DealingTableFixture {
protected:
    static bool offLine(LayerTable& t, int location) {
        return static_cast<bool>(ts::findByTagPath(*t.playerNode, {location, TAG::OFF_LINE_ICON}));
    }
    static int overlays(LayerTable& t) {
        int n = 0;
        for (const auto& child : t.children()) n += child->tag() == TAG::NOTICE_LOST_CONNECT;
        return n;
    }
};

TEST_F(OwnConnectionTest, ADroppedConnectionMarksTheOwnSeatUntilTheLoginOnTheNextOne) {
    login_script::Script script;
    script.reply.player.uid = kOwnUid;
    script.reply.player.vm = 200'000;
    script.reply.tableId = config.tableId;  // the server still has the player at this table
    script.reply.roomId = 1;
    auto logins = login_script::installReplies(server, script);
    director.scheduler().schedule([](double) { Net.heartBeatTick(); }, NetConnection::HEARTBEAT_TIME);
    bool loggedIn = false;
    Net.addEventListener(NetConnection::LOGIN_EVENT, [&](const json& e) {
        if (e.value("percent", 0) == 95) loggedIn = true;
    });

    open();
    LayerTable& t = *runningTable();
    pumpFor(1.5);
    ASSERT_FALSE(offLine(t, 5));
    ASSERT_EQ(overlays(t), 0);

    server.dropConnection();
    ASSERT_TRUE(pumpUntil([] { return !Net.isConnected(); }));
    frame();
    EXPECT_TRUE(offLine(t, 5));
    EXPECT_EQ(overlays(t), 1);
    EXPECT_FALSE(offLine(t, TableGlobalFun::posToLocation(2))) << "only the own seat";

    // Heartbeats go out meanwhile and are dropped: the mark stays.
    pumpFor(NetConnection::HEARTBEAT_TIME * 2 + 0.5);
    EXPECT_TRUE(offLine(t, 5));
    EXPECT_EQ(overlays(t), 1);

    Net.hooks.login = [] { Net.loginHandle("", ""); };
    Net.restartNet();
    ASSERT_TRUE(pumpUntil([&] { return loggedIn; }));
    ASSERT_EQ(runningTable(), &t) << "the login reply itself, before the table entry it asks for";
    EXPECT_FALSE(offLine(t, 5));
    EXPECT_EQ(overlays(t), 0);

    // The table the login sends the player back to has no mark either.
    ASSERT_TRUE(pumpUntil([&] { return runningTable() && runningTable() != &t; }));
    frame();
    EXPECT_FALSE(offLine(*runningTable(), 5));
    EXPECT_EQ(overlays(*runningTable()), 0);
}

}  // namespace
