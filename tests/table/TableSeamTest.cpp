/*
 * Checks how the table scene takes over from the lobby and how its layer is replaced later. A
 * switch is only requested at first; the next frame puts the new scene in place, moves the game's
 * scene and layer fields over to it and empties the receive queue. The overlay layers belong to
 * the scene rather than to the table layer, so a reload keeps them. The remaining tests cover the
 * playing-status helper, the automatic ready press and the clearing of offer slots.
 */
#include <gtest/gtest.h>

#include <vector>

#include <engine/Node.h>

#include "Constants.h"
#include "framework_extend/display.h"
#include "game.h"
#include "net/Net.h"
#include "support/EngineTest.h"
#include "table/LayerTable.h"
#include "table/SceneTable.h"
#include "table/TableUtils.h"

namespace {

using nlohmann::json;

class TableSeamTest : public testsupport::EngineTest {
protected:
    // The table scene is registered last, since resetting the scenes after it would drop the
    // registration that switchScene needs.
    TableSeamTest() {
        resetGame();
        display::resetScenes();
        SceneTable::registerModule();
    }
    ~TableSeamTest() override {
        director.reset();
        Net.reset();
        display::resetScenes();
        resetGame();
    }
    // Queues one entry whose content does not matter here; the tests only look at whether the
    // queue gets emptied.
    static void holdNotice() { Net.recvBuffQue.emplace_back(771, QXByteArray(Bytes{1, 2})); }
};

TEST_F(TableSeamTest, PlayingStatusIsPlayingLookedOrAllIn) {
    namespace S = Constants::PLAYER_GAME_STATE;
    for (int state : {S::PLAYING, S::LOOKCARD, S::ALLIN}) EXPECT_EQ(TableUtils::isInPlayingStatus(state), true);
    for (int state : {S::WATCHING, S::READY, S::LEFT, S::OFFLINE, S::GIVE_UP, S::LOSE, 9})
        EXPECT_EQ(TableUtils::isInPlayingStatus(state), false) << state;
    // An unknown state gives no answer rather than false. Callers must compare the value, because
    // an optional holding false still counts as true in a condition.
    EXPECT_EQ(TableUtils::isInPlayingStatus(std::nullopt), std::nullopt);
}

TEST_F(TableSeamTest, SwitchingToTheTableTakesOverTheSceneOneFrameLater) {
    auto lobby = engine::Scene::create();
    auto lobbyLayer = std::make_shared<MainLayer>();
    lobby->addChild(lobbyLayer);
    director.runWithScene(lobby);
    game.currentScene = Constants::GAME_STATE::IN_HALL;
    game.curLayer = lobbyLayer;
    game.tableLevel = 2;
    // tableLevel picks the room, so this entry for level 2 is what tableInfo must equal after the
    // switch.
    game.rooms[2] = {{"tableLevel", 2}, {"cellVm", 500}, {"tableId", 31}};
    holdNotice();

    ASSERT_TRUE(display::switchScene(display::kSceneTable));
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL);  // still the lobby's frame
    EXPECT_EQ(game.curLayer, lobbyLayer);
    frame();

    auto scene = std::dynamic_pointer_cast<SceneTable>(director.runningScene());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->name(), "SceneTable");
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_TABLE);
    EXPECT_EQ(game.LastScene, Constants::GAME_STATE::IN_HALL);
    ASSERT_TRUE(std::dynamic_pointer_cast<LayerTable>(game.curLayer));
    EXPECT_EQ(game.curLayer->sharedParent(), scene);
    EXPECT_EQ(game.curLayer->localZOrder(), 1);
    EXPECT_EQ(game.tableInfo, game.rooms[2]);
    EXPECT_TRUE(Net.recvBuffQue.empty());  // held-back notices of the old view are dropped

    // Every overlay lies above the table layer at 1; alerts at 5 cover toasts at 4, which cover
    // the tip and broad layers at 3.
    const std::vector<std::pair<engine::NodePtr, int>> overlays = {
        {game.broadLayer, 3}, {game.tipLayer, 3},     {game.toastLayer, 4},
        {game.alertLayer, 5}, {game.lotteryLayer, 2}, {game.animalLayer, 2}};
    for (const auto& [node, z] : overlays) {
        ASSERT_TRUE(node);
        EXPECT_EQ(node->sharedParent(), scene);
        EXPECT_EQ(node->localZOrder(), z);
    }
}

TEST_F(TableSeamTest, ReloadReplacesTheTableLayerAndKeepsTheOverlays) {
    ASSERT_TRUE(display::switchScene(display::kSceneTable));
    frame();
    auto scene = std::dynamic_pointer_cast<SceneTable>(director.runningScene());
    ASSERT_TRUE(scene);
    // Holding the old layer keeps it alive, so the new one cannot reuse its address and its lost
    // parent can be checked after the reload.
    const MainLayerPtr first = game.curLayer;
    const engine::NodePtr tipLayer = game.tipLayer;
    holdNotice();

    scene->reload(true);
    EXPECT_NE(game.curLayer, first);
    EXPECT_EQ(game.curLayer, scene->layer());
    EXPECT_EQ(game.curLayer->sharedParent(), scene);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(game.tipLayer, tipLayer);
    EXPECT_EQ(tipLayer->sharedParent(), scene);
    EXPECT_TRUE(Net.recvBuffQue.empty());
}

// Counts the presses in place of the real handler, so nothing else follows from a press.
struct CountingTable : LayerTable {
    void onReadyClick() override { ++readyClicks; }
    int readyClicks = 0;
};

TEST_F(TableSeamTest, TablePressesReadyAfterOneSecondUnlessAHandRuns) {
    for (int gameState : {0, 1}) {
        SCOPED_TRACE(gameState);
        game.gameState = gameState;
        auto scene = engine::Scene::create();
        auto table = std::make_shared<CountingTable>();
        table->build();
        scene->addChild(table);
        director.runWithScene(scene);
        // The clock stands at 0.9, 1.1 and then 3.1 seconds: no press yet, one press, and still
        // one, so the timer does not repeat. With gameState 1 the count stays 0 throughout.
        clock.advance(0.9);
        EXPECT_EQ(table->readyClicks, 0);
        clock.advance(0.2);
        EXPECT_EQ(table->readyClicks, gameState == 1 ? 0 : 1);
        clock.advance(2);
        EXPECT_EQ(table->readyClicks, gameState == 1 ? 0 : 1);
    }
}

// Calls cleanTip directly on a table that is in no scene; both layer slots must end up empty and
// payOther unset.
TEST_F(TableSeamTest, BackKeyClearsTheOfferSlots) {
    game.lessToContinueLayer = engine::Node::create();
    game.brokenTip = engine::Node::create();
    game.payOther = true;
    LayerTable::create()->cleanTip();
    EXPECT_FALSE(game.lessToContinueLayer);
    EXPECT_FALSE(game.brokenTip);
    EXPECT_FALSE(isSet(game.payOther));
}

}  // namespace
