// The horn dialog: the send rules in order, a muted player's horn, the starred word and the
// list of the newest twenty broadcasts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordsFilters.h"
#include "broadcast/ChatSend.h"
#include "broadcast/LayerBroadRecord.h"
#include "engine/Label.h"
#include "hall/HallFixture.h"

namespace {

using namespace hall_test;
using nlohmann::json;

class HornDialogTest : public HallFixture {
protected:
    HornDialogTest() {
        enterLobby();
        broadcast::sendHooks().postBroadcastLog = [this](const std::string& text, int type) {
            logged.push_back({text, type});
        };
        game.configBase["horngold"] = 1000;
        game.configBase["broadcast_play_limit"] = 50;
        game.rooms[1]["lowerLimit"] = 2500;
        game.player["vm"] = 100000;
        game.player["wonCount"] = 30;
        game.player["lostCount"] = 20;
        Net.BlackList[kOwnUid] = true;
    }
    ~HornDialogTest() override {
        Net.BlackList.clear();
        broadcast::resetSendHooks();
    }
    std::shared_ptr<LayerBroadRecord> open(int layout = 1) {
        auto dialog = LayerBroadRecord::create(layout);
        game.tipLayer->addChild(dialog, 999);
        game.onPopup = dialog;
        pumpFor(0.3);
        return dialog;
    }
    std::string toast() {
        auto label = testsupport::findAll<engine::Label>(*game.toastLayer);
        return label.empty() ? "" : label.back()->string();
    }
    std::vector<std::pair<std::string, int>> logged;
};

TEST_F(HornDialogTest, TheSendRulesInOrder) {
    struct Case {
        const char* what;
        std::int64_t gold, lowerLimit, games;
        const char* toast;  // null: allowed
    } cases[] = {
        {"allowed", 100000, 2500, 50, nullptr},
        {"gold below 10", 9, 0, 50, "发送广播金币不足"},
        {"gold one below 3500", 3499, 0, 50, "当前金币不足以发送广播后继续游戏！"},
        {"3500 with the entry limit", 3500, 2500, 50, nullptr},
        {"one above the entry limit", 3500, 2501, 50, "当前金币不足以发送广播后继续游戏！"},
        {"49 games", 100000, 2500, 49, "新手期暂时不能发送大喇叭！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.player["vm"] = c.gold;
        game.rooms[1]["lowerLimit"] = c.lowerLimit;
        game.player["wonCount"] = std::to_string(c.games);
        game.player["lostCount"] = json();
        const auto refused = LayerBroadRecord::refusal();
        EXPECT_EQ(refused.has_value(), c.toast != nullptr);
        if (c.toast && refused) EXPECT_EQ(*refused, c.toast);
    }
    game.player.erase("vm");
    EXPECT_EQ(LayerBroadRecord::refusal(), std::optional<std::string>("发送广播金币不足"));
}

TEST_F(HornDialogTest, TheTwoSecondRuleAlsoCountsARefusedPress) {
    auto dialog = open();
    dialog->submitBroad("");
    EXPECT_EQ(toast(), "输入内容不能为空");
    clock.advance(1);
    dialog->submitBroad("hello");
    EXPECT_EQ(toast(), "您发送太频繁，限制2秒发一次");
    EXPECT_TRUE(logged.empty());
    clock.advance(2);
    dialog->submitBroad("hello");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, "hello");
}

TEST_F(HornDialogTest, AMutedHornIsLoggedAndShownWithItsWordStarred) {
    WordsFilters::reset();
    WordsFilters::setWords({"坏蛋"});
    auto dialog = open();
    dialog->submitBroad("你是坏蛋");
    const std::string masked = utils::isShield("你是坏蛋").masked;
    ASSERT_NE(masked, "你是坏蛋");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, masked);
    ASSERT_FALSE(game.broadRecord.empty());
    EXPECT_EQ(game.broadRecord.back()["msg"], masked);
    ASSERT_FALSE(dialog->items().empty());
    EXPECT_EQ(dialog->items().front()["msg"], masked);
    WordsFilters::reset();
}

TEST_F(HornDialogTest, TheListHoldsTheNewestTwentyOnTop) {
    game.broadRecord = json::array();
    for (int i = 1; i <= 25; ++i) game.broadRecord.push_back({{"type", 1}, {"nickname", "n"}, {"msg", std::to_string(i)}, {"uid", i}});
    auto dialog = LayerBroadRecord::create(2);
    game.tipLayer->addChild(dialog, 999);
    dialog->updateRecord();
    EXPECT_FALSE(dialog->listBuilt());
    EXPECT_TRUE(dialog->items().empty()) << "nothing is added before the list is built";
    pumpFor(0.3);
    ASSERT_TRUE(dialog->listBuilt());
    EXPECT_EQ(game.broadRecord.size(), 20u);
    ASSERT_EQ(dialog->items().size(), 20u);
    EXPECT_EQ(dialog->items().front()["msg"], "25");
    EXPECT_EQ(dialog->items().back()["msg"], "6");
    auto top = testsupport::findByName(*dialog->list(), "row1");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->tag(), 25);

    game.broadRecord.push_back({{"type", 1}, {"msg", "system"}});
    dialog->updateRecord();
    ASSERT_EQ(dialog->items().size(), 20u);
    EXPECT_EQ(dialog->items().front()["msg"], "system");
    EXPECT_EQ(dialog->items().back()["msg"], "7");
    EXPECT_EQ(testsupport::findByName(*dialog->list(), "row1")->tag(), 0);
    EXPECT_FALSE(testsupport::findByName(*dialog->list(), "row21"));

    game.onPopup = dialog;
    testsupport::tap(engine::Vec2{2, 2});
    EXPECT_FALSE(dialog->parent());
    EXPECT_FALSE(game.onPopup);
}

}  // namespace
