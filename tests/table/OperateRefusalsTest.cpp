// Own operations the dealing table refuses, over the wire: every add-score refusal's text with
// the own gold, stake and pot back; a refused compare and all-in; a follow the own gold cannot
// pay opens the purchase window and sends nothing; and the compare hint at the round from
// which comparing is allowed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LanguageConfig.h"
#include "Tag.h"
#include "net/NET_CONFIG.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"
#include "utils/PurchaseEntry.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;
namespace PS = Constants::PLAYER_GAME_STATE;
using TableOperate::Control;

class OperateRefusalsTest : public DealingTableFixture {
protected:
    OperateRefusalsTest() { config.bots = {{.pos = 1}, {.pos = 2}}; }
    // Opens the table, readies and waits for the own turn with the bar up.
    LayerTable& ownTurn() {
        open();
        LayerTable& t = *runningTable();
        EXPECT_TRUE(pumpUntil([&] { return dealer->actor() == 0 && !game.inStarAnimal && t.actorLocation == 5; }));
        pumpFor(0.5);
        Net.hooks.showToast = [this](const std::string& text) { toasts.push_back(text); };
        return t;
    }
    std::vector<std::string> toasts;
};

TEST_F(OperateRefusalsTest, EveryAddScoreRefusalShowsItsTextAndTakesTheFollowBack) {
    LayerTable& t = ownTurn();
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {{61, "系统错误"}, {62, "游戏状态错误"}, {63, "没轮到自己"}, {65, "已全压"},
                 {66, "金币不够"}, {67, "超过最大下注轮数"}, {99, "加注或跟注失败, 请重试"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        dealer->refusals.addScore = c.code;
        const json before = *t.seat(5);
        const auto pot = utils::wholeField(t.tableInfo(), "tableVm");
        const auto chips = t.chipNode->childCount();
        toasts.clear();
        auto follow = TableOperate::button(t, Control::Follow);
        ASSERT_TRUE(follow && follow->isEnabled());
        ts::tap(*follow);
        ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
        EXPECT_EQ(toasts.front(), c.text);
        frame();
        EXPECT_EQ((*t.seat(5))["vm"], before["vm"]);
        EXPECT_EQ((*t.seat(5))["gamingVm"], before["gamingVm"]);
        EXPECT_EQ(utils::wholeField(t.tableInfo(), "tableVm"), pot);
        EXPECT_EQ(t.chipNode->childCount(), chips);
        EXPECT_TRUE(TableOperate::button(t, Control::Follow)->isEnabled()) << "the own turn goes on";
    }
}

TEST_F(OperateRefusalsTest, ARefusedAllInPutsTheOwnStateBack) {
    config.minRound = 0;
    LayerTable& t = ownTurn();
    dealer->refusals.allIn = true;
    const json before = *t.seat(5);
    const auto chips = t.chipNode->childCount();
    TableOperate::onAllInClick(t);
    ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.front(), "全压失败, 请重试");
    frame();
    EXPECT_EQ((*t.seat(5))["gameState"], before["gameState"]);
    EXPECT_EQ((*t.seat(5))["vm"], before["vm"]);
    EXPECT_EQ(t.chipNode->childCount(), chips);
    EXPECT_FALSE(t.getChildByTag(TAG::ALLIN)) << "the overlay went with the own all-in";
}

TEST_F(OperateRefusalsTest, ARefusedCompareGivesTheControlsBack) {
    config.bots = {{.pos = 1}};  // two in the hand: the compare goes at once
    config.minRound = 0;
    LayerTable& t = ownTurn();
    dealer->refusals.compare = 999;
    const std::size_t sent = server.count(NET_CONFIG::MSG_REQ_COMPARE_CARD);
    auto states = [&] {
        std::vector<bool> on;
        for (Control c : {Control::Follow, Control::Raise, Control::Look, Control::GiveUp, Control::Compare,
                          Control::AllIn})
            on.push_back(TableOperate::button(t, c)->isEnabled());
        return on;
    };
    TableOperate::setOtherOperateBtnState(t, true);
    const std::vector<bool> byRules = states();
    TableOperate::setOtherOperateBtnState(t, false);  // as the compare press leaves them
    TableOperate::compareReq(t, 1);
    ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_COMPARE_CARD), sent + 1);
    EXPECT_EQ(toasts.front(), "比牌失败, 请重试");
    frame();
    EXPECT_EQ(states(), byRules) << "the controls come back by the rules";
}

TEST_F(OperateRefusalsTest, AFollowTheOwnGoldCannotPayOpensThePurchaseWindowAndSendsNothing) {
    LayerTable& t = ownTurn();
    (*t.seat(5))["vm"] = 10;
    const std::size_t sent = server.count(NET_CONFIG::MSG_REQ_ADD_SCORE);
    std::vector<utils::PayRequest> windows;
    utils::purchaseEntrySteps().pay2 = [&](const utils::PayRequest& r) { windows.push_back(r); };
    ts::tap(*TableOperate::button(t, Control::Follow));
    pumpFor(0.3);
    utils::resetPurchaseEntrySteps();
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ADD_SCORE), sent);
    EXPECT_TRUE(ts::showsText(*game.toastLayer, std::string(Language::get("NO_ENOUGH_VM"))));
    ASSERT_EQ(windows.size(), 1u) << "the single-goods window at once";
    EXPECT_EQ(windows[0].source, Constants::PAYSOURCE::TABLE_LESS_TO_FOLLOWVM);
    EXPECT_EQ(windows[0].level, 1);
    EXPECT_TRUE(TableOperate::button(t, Control::Follow)->isEnabled()) << "the controls come back";
    EXPECT_EQ((*t.seat(5))["vm"], 10) << "nothing drawn";
}

// The hint comes on the own turn of the round from which comparing is allowed, only then.
class CompareHintTest : public TableBuildFixture {};

TEST_F(CompareHintTest, TheHintComesOnTheOwnTurnAtTheComparingRound) {
    LayerTable& t = sit(json::array({user(kOwnUid, 0, PS::PLAYING), user(102, 1, PS::PLAYING)}), 0);
    const struct {
        int round;
        bool ownTurn;
        bool hint;
    } cases[] = {{2, true, true}, {1, true, false}, {3, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.round);
        game.toastLayer->removeAllChildren();
        t.minRound = 2;
        t.curRound = c.round;
        TableOperate::updateOperateBtns(t, c.ownTurn);
        EXPECT_EQ(ts::showsText(*game.toastLayer, TableOperate::kMayCompare), c.hint);
    }
}

}  // namespace
