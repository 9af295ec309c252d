// The card table as the desktop build plays it against the development server: the guest's
// login leads to the lobby, its level-1 room to the table with three bots in the middle of a
// hand, and the back key leaves it for the lobby.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tag.h"
#include "dialog/DialogControlBack.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"

namespace {

namespace ts = test_support;
namespace PS = Constants::PLAYER_GAME_STATE;
using namespace table_test;

constexpr std::uint16_t kLeaveChair = NET_CONFIG::MSG_REQ_LEAVE_CHAIR;
constexpr int kLeaveChairReply = NET_CONFIG::MSG_RESP_LEAVE_CHAIR;

class DevServerTableTest : public ts::NetFixture {
protected:
    DevServerTableTest() { registerScenes(); }
    ~DevServerTableTest() override { display::resetScenes(); }

    std::string sceneName() const {
        auto scene = director.runningScene();
        return scene ? scene->name() : "";
    }
    engine::NodePtr question() const { return game.tipLayer ? game.tipLayer->getChildByTag(TAG::POP_VIEW) : nullptr; }
    // Requests of the client that no script answers (the heartbeat has no reply).
    std::vector<int> unanswered() const {
        std::vector<int> ids;
        for (const auto& r : server.requests())
            if (r.id != NET_CONFIG::MSG_REQ_HEARTBEAT && !server.responder(r.id)) ids.push_back(r.id);
        return ids;
    }

    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 345'678});
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, nlohmann::json::object());
};

TEST_F(DevServerTableTest, AGuestSitsAtTheMidHandTableAndOkOnTheLeaveQuestionGoesToTheLobby) {
    connect();
    Net.loginHandle("", "");  // the guest button's login
    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    auto& lobby = dynamic_cast<LayerHall&>(*game.curLayer);
    ASSERT_FALSE(lobby.roomButtons.empty());
    testsupport::tap(*lobby.roomButtons[0]);  // the level-1 room
    ASSERT_TRUE(pumpUntil([] { return runningTable() && game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    LayerTable& table = *runningTable();

    EXPECT_EQ(game.tableLevel, ts::dev_server::kTableLevel);
    EXPECT_EQ(game.tableInfo["tableId"], ts::dev_server::kTableId);
    EXPECT_EQ(table.tableInfo()["gameState"], Constants::TABLE_STATE::PLAYING) << "a hand runs";
    EXPECT_EQ(table.selfPos, 3);
    EXPECT_EQ(table.seatedLocations(), (std::vector<int>{1, 2, 3, 5})) << "the guest and three bots";
    ASSERT_EQ(table.seat(5), &game.player);
    EXPECT_EQ(game.player["uid"], 10000);
    EXPECT_EQ(game.player["vm"], 345'678) << "the guest's gold is the ledger's";
    EXPECT_EQ(game.player["gameState"], PS::LOOKCARD);
    std::vector<std::string> ownCards;
    for (const auto& card : table.playerCardsSp[4])
        ownCards.push_back(std::dynamic_pointer_cast<engine::Sprite>(card)->source());
    EXPECT_EQ(ownCards, (std::vector<std::string>{"#card_2_10.png", "#card_1_12.png", "#card_4_1.png"}))
        << "the guest's looked hand face up";
    const std::vector<std::pair<int, std::string>> bots = {{1, "阿强"}, {2, "小美"}, {3, "老王"}};
    for (const auto& [location, name] : bots) {
        ASSERT_TRUE(table.seat(location)) << location;
        EXPECT_EQ((*table.seat(location))["nickname"], name) << location;
    }
    EXPECT_TRUE(testsupport::showsText(table, "初级场"));

    // Whatever the client asked for on its way in was answered.
    pumpFor(1.0);
    EXPECT_EQ(unanswered(), std::vector<int>{});

    int leaveReplies = 0;
    const auto leaveReply = Net.MsgFun.at(kLeaveChairReply);
    Net.MsgFun[kLeaveChairReply] = [&](QXByteArray& r) {
        ++leaveReplies;
        leaveReply(r);
    };

    testsupport::pressBack();
    auto dialog = std::dynamic_pointer_cast<DialogControlBack>(question());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->textLabel()->string(), "确定要退出桌子，返回大厅？");
    EXPECT_EQ(sceneName(), SceneTable::kName);

    testsupport::tap(*dialog->okButton());
    ASSERT_TRUE(pumpUntil([&] { return leaveReplies == 1 && sceneName() == SceneHall::kName; }));
    EXPECT_EQ(server.count(kLeaveChair), 1u);
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL);
    EXPECT_EQ(unanswered(), std::vector<int>{});
}

}  // namespace
