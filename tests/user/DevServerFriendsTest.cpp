// The friends screen as the desktop build shows it against the development servers: the
// friend pages over HTTP and the game server's friend list give twenty rows, the rivals tab,
// the search by uid and following a friend to the dealing table, with every request answered.

#include <gtest/gtest.h>

#include <fstream>

#include "Http_url_config.h"
#include "config_extend.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/scripts/FriendShowcase.h"
#include "support/PackagedConfig.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"
#include "user/LayerFriend.h"
#include "utils/CachedLists.h"

namespace {

namespace ts = test_support;
using namespace table_test;
using json = nlohmann::json;

class DevServerFriendsTest : public ts::NetFixture {
protected:
    DevServerFriendsTest() {
        registerScenes();
        stepper_ = clock.attach([this] { scripts.cardTable->tick(); });
        site->with([](ts::operator_http::Published& p) { p.friends = ts::friend_showcase::pageRecords(); });
        HTTP_URL_CONFIG["FRIEND_URL"] = content.url("/index.php?m=Show&a=friend&uid=");
    }
    ~DevServerFriendsTest() override {
        clock.detach(stepper_);
        display::resetScenes();
        utils::resetCachedLists();
        pictures.release();
        services.release();
        content.release();
    }
    std::vector<int> unanswered() const {
        std::vector<int> ids;
        for (const auto& r : server.requests())
            if (r.id != NET_CONFIG::MSG_REQ_HEARTBEAT && !server.responder(r.id)) ids.push_back(r.id);
        return ids;
    }
    void dragToEnd(LayerFriend& screen) {
        const engine::Vec2 from = testsupport::centreOf(*screen.friendView());
        testsupport::drag(from, {from.x, from.y + 2000}, 8);
        pumpFor(0.5);
    }

    ts::ScopedWritableFolder folder;
    json config = ts::packagedConfig();
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 100'000});
    ts::TestHttpServer pictures, services, content;
    std::shared_ptr<ts::operator_http::State> site = ts::operator_http::install({pictures, services, content}, ledger);
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, config, [this] { return clock.now(); });

private:
    int stepper_ = 0;
};

TEST_F(DevServerFriendsTest, TheLobbysFriendButtonShowsFriendsRivalsSearchAndFollow) {
    ASSERT_TRUE(config.is_object());
    CHANNEL_CONFIGS["FRIENDS_FLAG"] = true;
    connect();
    Net.loginHandle("", "");
    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    ASSERT_TRUE(pumpUntil([] { return game.friendList.is_array() && game.friendList.size() == 20; }));
    auto& hall = dynamic_cast<LayerHall&>(*game.curLayer);
    ASSERT_TRUE(hall.friendBtn);
    testsupport::tap(*hall.friendBtn);
    pumpFor(0.3);
    auto screen = std::dynamic_pointer_cast<LayerFriend>(hall.layerFriend);
    ASSERT_TRUE(screen);

    // Customer service first, then the online friends; the page records give the signatures.
    EXPECT_EQ(screen->friendRowUids().size(), 6u);
    EXPECT_EQ(screen->friendRowUids().front(), 1);
    for (int i = 0; i < 5; ++i) dragToEnd(*screen);
    ASSERT_EQ(screen->friendRowUids().size(), 20u);
    // The offline friend with the least gold comes last; the one at the table with the most gold
    // comes after customer service and the friend with lines waiting.
    const std::int64_t offline = 20000003, seated = 20000019;
    EXPECT_EQ(screen->friendRowUids().back(), offline);
    EXPECT_TRUE(testsupport::findLabel(*screen->friendRow(offline), "离线"));
    EXPECT_TRUE(testsupport::findLabel(*screen->friendRow(20000001), "今天手气不错"));
    EXPECT_EQ(screen->friendRowUids()[1], 20000002);
    EXPECT_EQ(screen->friendRowUids()[2], seated);

    screen->selectTab(2);
    ASSERT_TRUE(pumpUntil([&] { return screen->rivalRow(20000201) != nullptr; }));
    EXPECT_TRUE(testsupport::findByName(*screen->rivalRow(20000201), "revenge"));
    screen->selectTab(1);

    screen->searchBox()->setText(std::to_string(ts::friend_showcase::kStranger));
    testsupport::tap(*testsupport::findByName(*screen, "searchBtn", true));
    ASSERT_TRUE(pumpUntil([&] { return screen->searchRow() != nullptr; }));
    EXPECT_TRUE(testsupport::findLabel(*screen->searchRow(), "路过的玩家"));
    screen->selectTab(1);

    // 追踪 on a friend at the dealing table follows it there.
    screen->friendView()->jumpToTop();
    auto trace = testsupport::findByName(*screen->friendRow(seated), "trace");
    ASSERT_TRUE(trace);
    testsupport::tap(*trace);
    ASSERT_TRUE(pumpUntil([] { return runningTable() && game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    EXPECT_EQ(unanswered(), std::vector<int>{});
}

}  // namespace
