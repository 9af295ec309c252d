// The card table as the desktop build plays it against the development server: the guest's
// login leads to the lobby, its level-1 room to the dealing table with three bots, whose hands
// run to their settlement, and the back key leaves it for the lobby.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Tag.h"
#include "dialog/DialogControlBack.h"
#include "dialog/LayerBackStay.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"
#include "user/LayerMyInfo.h"

namespace {

namespace ts = test_support;
namespace PS = Constants::PLAYER_GAME_STATE;
using namespace table_test;

constexpr std::uint16_t kLeaveChair = NET_CONFIG::MSG_REQ_LEAVE_CHAIR;
constexpr int kLeaveChairReply = NET_CONFIG::MSG_RESP_LEAVE_CHAIR;

class DevServerTableTest : public ts::NetFixture {
protected:
    DevServerTableTest() {
        registerScenes();
        stepper_ = clock.attach([this] { scripts.cardTable->tick(); });
    }
    ~DevServerTableTest() override {
        clock.detach(stepper_);
        display::resetScenes();
    }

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
    ts::dev_server::Scripts scripts =
        ts::dev_server::install(server, ledger, nlohmann::json::object(), [this] { return clock.now(); });

private:
    int stepper_ = 0;
};

TEST_F(DevServerTableTest, AGuestSitsWithThreeBotsWhoseHandsSettleAndOkOnTheLeaveQuestionGoesToTheLobby) {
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
    EXPECT_EQ(table.selfPos, 3);
    EXPECT_EQ(table.seatedLocations(), (std::vector<int>{1, 2, 3, 5})) << "the guest and three bots";
    ASSERT_EQ(table.seat(5), &game.player);
    EXPECT_EQ(game.player["uid"], 10000);
    EXPECT_EQ(game.player["vm"], 345'678) << "the guest's gold is the ledger's";
    EXPECT_EQ(game.player["gameState"], PS::WATCHING);
    const std::vector<std::pair<int, std::string>> bots = {{1, "阿强"}, {2, "小美"}, {3, "老王"}};
    for (const auto& [location, name] : bots) {
        ASSERT_TRUE(table.seat(location)) << location;
        EXPECT_EQ((*table.seat(location))["nickname"], name) << location;
    }
    EXPECT_TRUE(testsupport::showsText(table, "初级场"));

    // Whatever the client asked for on its way in was answered.
    pumpFor(1.0);
    EXPECT_EQ(unanswered(), std::vector<int>{});

    // The table readies the guest by itself, so the guest is dealt into the first hand.
    ASSERT_TRUE(pumpUntil([&] { return scripts.cardTable->handsStarted() >= 1; }));
    EXPECT_TRUE(pumpUntil([&] { return game.player["gameState"] == PS::PLAYING; }));
    EXPECT_GE(server.count(NET_CONFIG::MSG_REQ_GAME_READY), 1u);

    // The hand is played to its settlement; the seats show the server's gold.
    std::map<int, std::uint64_t> settled;  // by seat, at the settlement
    ASSERT_TRUE(pumpUntil([&] {
        if (scripts.cardTable->handsSettled() < 1) return false;
        for (int seat : {4, 0, 1}) settled[seat] = scripts.cardTable->seats()[seat]->vm;
        return true;
    }));
    ASSERT_TRUE(pumpUntil([&] { return table.gameEnd; }));
    for (const auto& [location, seat] : std::vector<std::pair<int, int>>{{1, 4}, {2, 0}, {3, 1}})
        EXPECT_EQ((*table.seat(location))["vm"], settled[seat]) << location;

    int leaveReplies = 0;
    const auto leaveReply = Net.MsgFun.at(kLeaveChairReply);
    Net.MsgFun[kLeaveChairReply] = [&](QXByteArray& r) {
        ++leaveReplies;
        leaveReply(r);
    };

    // The chest counts down from the server's 10 minutes, so the back key offers to stay for
    // the next online reward.
    ASSERT_TRUE(game.onLineTime);
    EXPECT_LT(*game.onLineTime, 600);
    testsupport::pressBack();
    auto dialog = std::dynamic_pointer_cast<LayerBackStay>(question());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(sceneName(), SceneTable::kName);

    testsupport::tap(*dialog->leaveButton());
    ASSERT_TRUE(pumpUntil([&] { return leaveReplies == 1 && sceneName() == SceneHall::kName; }));
    EXPECT_EQ(server.count(kLeaveChair), 1u);
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL);
    EXPECT_EQ(unanswered(), std::vector<int>{});
}

TEST_F(DevServerTableTest, APlayersVipLevelStaysWithTheTableEntrySoThePrivateTablesStayOpen) {
    ledger->with(10000, [](ts::Account& a) { a.vipLevel = 1; });
    connect();
    Net.loginHandle("", "");
    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    ASSERT_EQ(game.player["vipType"], 1);
    testsupport::tap(*dynamic_cast<LayerHall&>(*game.curLayer).roomButtons[0]);
    ASSERT_TRUE(pumpUntil([] { return runningTable() && game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    // The table's own entry carries the level the account has, which the client takes over.
    EXPECT_EQ(game.player["vipType"], 1);
}

TEST_F(DevServerTableTest, TheInfoCentreCountsTheHandsTheGuestPlayed) {
    connect();
    Net.loginHandle("", "");
    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    testsupport::tap(*dynamic_cast<LayerHall&>(*game.curLayer).roomButtons[0]);
    ASSERT_TRUE(pumpUntil([] { return runningTable() && game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    // The guest sits its turns out, so the table gives its hand up for it: a lost hand.
    ASSERT_TRUE(pumpUntil([&] { return scripts.cardTable->handsSettled() >= 1 && runningTable()->gameEnd; }));
    testsupport::pressBack();
    auto dialog = std::dynamic_pointer_cast<LayerBackStay>(question());
    ASSERT_TRUE(dialog);
    testsupport::tap(*dialog->leaveButton());
    ASSERT_TRUE(pumpUntil([&] { return sceneName() == SceneHall::kName; }));
    pumpFor(0.5);

    const ts::Account played = ledger->get(static_cast<std::int32_t>(*game.uid));
    ASSERT_GE(played.handsWon + played.handsLost, 1);
    testsupport::tap(*dynamic_cast<LayerHall&>(*game.curLayer).playerIconBoard);
    auto info = std::dynamic_pointer_cast<LayerMyInfo>(game.tipLayer->getChildByTag(TAG::PLAYER_INFO_VIEW));
    ASSERT_TRUE(info);
    ASSERT_TRUE(pumpUntil([] { return game.player.contains("highcards"); })) << "the own detail was asked for";
    frame();
    const std::string counts = "(" + std::to_string(ts::dev_server::kOpeningWins + played.handsWon) + "胜/" +
                               std::to_string(played.handsLost) + "负)";
    EXPECT_NE(info->labelText("record").find(counts), std::string::npos) << info->labelText("record");
    EXPECT_EQ(game.player["lostCount"], played.handsLost);
    EXPECT_EQ(unanswered(), std::vector<int>{});
}

}  // namespace
