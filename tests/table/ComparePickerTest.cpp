// The compare at the card table over the wire: the target picker lives only as long as the own
// turn, its markers point towards their seats with a readable "比", and the next hand's start
// countdown waits until the compare's VS panel has played.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <engine/Sprite.h>

#include "Tag.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/TableScript.h"
#include "support/SceneQuery.h"
#include "table/LayerCompareSelect.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"
#include "table/TableReady.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;
namespace tsc = test_support::table_script;
using TableOperate::Control;

std::vector<std::shared_ptr<LayerCompareSelect>> pickers() { return ts::findAll<LayerCompareSelect>(*game.tipLayer); }

class ComparePickerTest : public DealingTableFixture {
protected:
    ComparePickerTest() {
        // Comparing from the first round, with three bots: more than two in the hand, so the picker opens.
        config.minRound = 0;
        game.rooms[1]["minRound"] = 0;
        config.bots = {{.pos = 1}, {.pos = 2}, {.pos = 3}};
    }
    LayerTable& pickerOpen() {
        open();
        LayerTable& t = *runningTable();
        EXPECT_TRUE(pumpUntil([&] { return dealer->actor() == 0 && t.actorLocation == 5 && !game.inStarAnimal; }));
        pumpFor(0.5);
        auto compare = TableOperate::button(t, Control::Compare);
        EXPECT_TRUE(compare && compare->isEnabled());
        if (compare) ts::tap(*compare);
        frame();
        EXPECT_EQ(pickers().size(), 1u);
        return t;
    }
};

TEST_F(ComparePickerTest, ThePickerGoesWithTheOwnTurnAndALateTapComparesNothing) {
    LayerTable& t = pickerOpen();
    ASSERT_EQ(pickers().size(), 1u);
    const std::size_t compares = server.count(NET_CONFIG::MSG_REQ_COMPARE_CARD);
    const std::size_t giveUps = server.count(NET_CONFIG::MSG_REQ_GIVE_UP);

    // The own time runs out untouched: the table gives up for the player.
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_GIVE_UP) > giveUps; }));
    frame();
    EXPECT_TRUE(pickers().empty());
    EXPECT_FALSE(t.comparePicker);

    // A tap on a seat that was marked neither goes to a picker nor compares.
    ts::tap(LayerCompareSelect::spot(TableGlobalFun::posToLocation(3)));
    pumpFor(1);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_COMPARE_CARD), compares);
    EXPECT_FALSE(t.comparePicker);
}

TEST_F(ComparePickerTest, AMarkerTurnsTowardsItsSeatAndItsTextStaysReadable) {
    pickerOpen();
    ASSERT_EQ(pickers().size(), 1u);
    const auto picker = pickers()[0];
    const struct {
        int seat;
        bool mirrored;
    } cases[] = {{2, false}, {3, true}};  // location 2 on the right, 3 on the left
    for (const auto& c : cases) {
        const int location = TableGlobalFun::posToLocation(c.seat);
        SCOPED_TRACE(location);
        auto hand = std::dynamic_pointer_cast<engine::Sprite>(ts::findByName(*picker, "hand" + std::to_string(location)));
        ASSERT_TRUE(hand);
        EXPECT_EQ(hand->isFlippedX(), c.mirrored);
        auto text = std::dynamic_pointer_cast<engine::Label>(ts::findByName(*hand, "text"));
        ASSERT_TRUE(text) << "the text is apart from the picture, so it is never mirrored";
        EXPECT_EQ(text->string(), "比");
        // It stands over the marker's disc, away from the end that points at the seat.
        const float seatSide = LayerCompareSelect::spot(location).x > hand->position().x ? 1.0f : -1.0f;
        EXPECT_LT((text->position().x - hand->contentSize().width / 2) * seatSide, 0);
    }
}

class CompareCountdownTest : public TableWireFixture {};

TEST_F(CompareCountdownTest, TheNextHandsCountdownWaitsUntilTheVsPanelHasPlayed) {
    room::BotTable idle;
    idle.bots = {{.pos = 1, .gameState = 1}, {.pos = 2, .gameState = 1}};
    sitAt(idle);
    LayerTable& t = table();
    const auto id = static_cast<std::int32_t>(game.tableId);
    auto send = [&](int msg, const Bytes& body) { deliverAndSettle(msg, body); };
    send(NET_CONFIG::MSG_NOTIFY_GAME_START,
         tsc::body(tsc::GameStart{.bankerPos = 1, .actorPos = 2, .playerChair = {0, 1, 2}, .tableId = id}));
    pumpFor(3);  // the deal
    send(NET_CONFIG::MSG_NOTIFY_GIVE_UP, tsc::body(tsc::GiveUp{.actorPos = 1, .pos = 0, .round = 1, .tableId = id}));
    send(NET_CONFIG::MSG_NOTIFY_COMPARE_CARD,
         tsc::body(tsc::CompareCard{.actorPos = 2, .pos = 1, .targetPos = 2, .losePos = 2, .round = 1, .tableId = id}));
    ASSERT_TRUE(t.compareAnimation);
    tsc::GameEnd end;
    end.seats[1] = {.vm = 201'000, .winVm = 1000};
    end.seats[2] = {.vm = 199'000, .winVm = -1000};
    end.tableId = id;
    send(NET_CONFIG::MSG_NOTIFY_GAME_END, tsc::body(end));
    // The two winners of the hand are ready again while the panel still plays.
    pumpFor(0.5);
    send(NET_CONFIG::MSG_NOTIFY_STATUS_CHANGE, tsc::statusChangeBody(1, 1));
    send(NET_CONFIG::MSG_NOTIFY_STATUS_CHANGE, tsc::statusChangeBody(2, 1));
    ASSERT_TRUE(game.gameStartTimeout) << "the countdown runs";
    auto starToast = [] { return game.toastLayer->getChildByTag(TAG::STAR_TOAST); };
    for (int step = 0; t.compareAnimation && step < 50; ++step) {
        EXPECT_FALSE(starToast()) << "nothing over the VS panel";
        clock.advance(0.1);
        server.poll();
    }
    ASSERT_FALSE(t.compareAnimation);
    pumpFor(1.05);
    ASSERT_TRUE(starToast());
    EXPECT_EQ(ts::labelTexts(*starToast()), std::vector<std::string>{std::string(TableReady::kCountdownText) + "3"});
}

}  // namespace
