// A private table against the dealing table over the wire: its play record (every hand's
// results, the own result and the chat) kept across leaving the table and a restart, the
// expiry dialog held back by another popup, and the own result text of amounts beyond 32 bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tag.h"
#include "dialog/DialogControlBack.h"
#include "hall/SceneHall.h"
#include "libs/GameState.h"
#include "net/NET_CONFIG.h"
#include "privateTable/LayerPrivateRecord.h"
#include "support/SceneQuery.h"
#include "table/LayerTableView.h"
#include "table/TableChat.h"
#include "table/TableControl.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"
#include "utils/PlayRecord.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;
namespace CT = Constants::CHAT_TYPE;

constexpr int kPrivate = Constants::ROOMID::PRIVATE;

class PrivateTableTest : public DealingTableFixture {
protected:
    PrivateTableTest() {
        utils::resetPlayRecord();
        // Past the private tables' gate: 50 hands played and a VIP level.
        game.player["wonCount"] = 30;
        game.player["lostCount"] = 30;
        game.player["vipType"] = 1;
        config.level = kPrivate;
        config.privateRules = {.owner = 20002, .expireTime = 3600, .cellVm = 100, .topCellVm = 5000,
                               .minRound = 2, .maxRound = 18, .vmSteps = {50, 100, 200, 300, 500}};
    }
    ~PrivateTableTest() override { utils::resetPlayRecord(); }

    // Plays hands until `hands` are settled: the guest gives up at each own turn, and the
    // table readies it again after each end.
    void playHands(int hands) {
        LayerTable& t = *runningTable();
        double lastTap = -1;
        ASSERT_TRUE(pumpUntil([&] {
            if (dealer->handsSettled() >= hands && t.gameEnd) return true;
            if (dealer->actor() == 0 && t.actorLocation == 5 && !game.inStarAnimal && clock.now() - lastTap > 1) {
                auto giveUp = TableOperate::button(t, TableOperate::Control::GiveUp);
                if (giveUp && giveUp->isEnabled() && giveUp->isVisible()) {
                    lastTap = clock.now();
                    ts::tap(*giveUp);
                }
            }
            return false;
        }));
        pumpFor(0.5);
    }

    static std::vector<std::string> recordTexts() {
        auto popup = LayerPrivateRecord::create();
        return ts::labelTexts(popup->list()->innerContainer());
    }
    static int rowsStartingWith(const std::vector<std::string>& texts, const std::string& head) {
        return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                              [&](const std::string& s) { return s.rfind(head, 0) == 0; }));
    }
    json storedRecord() const {
        return GameState(folder.path() + utils::playRecordFile(kOwnUid)).get("record");
    }

    test_support::ScopedWritableFolder folder;
};

TEST_F(PrivateTableTest, ThreeHandsAndTheChatAreInTheRecordAfterLeavingAndARestart) {
    open();
    LayerTable& t = *runningTable();
    playHands(3);
    // A phrase after the last hand's end is kept as well.
    TableChat::sendChat(t, CT::WORDS, 3, "");

    ts::pressBack();
    auto question = std::dynamic_pointer_cast<DialogControlBack>(game.tipLayer->getChildByTag(TAG::POP_VIEW));
    ASSERT_TRUE(question);
    ts::tap(*question->okButton());
    ASSERT_TRUE(pumpUntil([&] {
        auto scene = director.runningScene();
        return scene && scene->name() == SceneHall::kName;
    }));

    const json stored = storedRecord();
    ASSERT_TRUE(stored.is_array());
    auto kinds = [&](int kind) {
        return std::count_if(stored.begin(), stored.end(), [&](const json& e) { return e.is_array() && e[0] == kind; });
    };
    EXPECT_EQ(kinds(3), 3) << stored.dump();
    EXPECT_EQ(kinds(CT::WORDS), 1);

    // A new run of the app: nothing in memory, the same player.
    game.privateRecordList = nullptr;
    utils::resetPlayRecord();
    const std::vector<std::string> texts = recordTexts();
    EXPECT_EQ(rowsStartingWith(texts, "[结算]"), 3);
    EXPECT_EQ(rowsStartingWith(texts, "[系统]"), kinds(4)) << "the own result of each hand the guest won";
    ASSERT_EQ(rowsStartingWith(texts, "[当前]"), 1);
    const auto chat = std::find_if(texts.begin(), texts.end(), [](const std::string& s) { return s.rfind("[当前]", 0) == 0; });
    EXPECT_NE(chat->find("不下30轮非好汉。"), std::string::npos);
}

// The expiry dialog waits for the popup that is open when the time runs out; the player makes
// no ready once the time is over.
TEST_F(PrivateTableTest, TheExpiryDialogOpensOnceTheOpenPopupClosesAndNoReadyGoesOutAfterExpiry) {
    config.privateRules.expireTime = 4;
    config.startDelay = 60;  // no hand meanwhile
    open();
    LayerTable& t = *runningTable();
    pumpFor(1.5);  // the table's own ready went out before the time ran out
    ts::pressBack();
    auto question = game.tipLayer->getChildByTag(TAG::POP_VIEW);
    ASSERT_TRUE(std::dynamic_pointer_cast<DialogControlBack>(question));
    pumpFor(4);
    ASSERT_EQ(game.expireTime, 0);
    EXPECT_EQ(game.tipLayer->getChildByTag(TAG::POP_VIEW), question) << "the leave question is left alone";
    EXPECT_FALSE(ts::findLabel(*game.tipLayer, LayerTableView::kExpireDialogText));

    const std::size_t readies = server.count(NET_CONFIG::MSG_REQ_GAME_READY);
    t.onReadyClick();
    pumpFor(0.5);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_GAME_READY), readies) << "no hand after the table's time";

    ts::pressBack();  // closes the question
    pumpFor(1.1);
    auto dialogs = ts::findAll<DialogControlBack>(*game.tipLayer);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(ts::findLabel(*dialogs[0], LayerTableView::kExpireDialogText));
    pumpFor(3);
    EXPECT_EQ(ts::findAll<DialogControlBack>(*game.tipLayer).size(), 1u) << "once";
    ts::tap(*dialogs[0]->okButton());
    ASSERT_TRUE(pumpUntil([&] {
        auto scene = director.runningScene();
        return scene && scene->name() == SceneHall::kName;
    }));
}

class PrivateResultTest : public TableBuildFixture {
protected:
    PrivateResultTest() { utils::resetPlayRecord(); }
    ~PrivateResultTest() override { utils::resetPlayRecord(); }
    test_support::ScopedWritableFolder folder;
};

// The own result reaches the record whole, however large it is.
TEST_F(PrivateResultTest, TheOwnResultTextCarriesTheWholeAmount) {
    game.rooms[kPrivate] = game.rooms[1];
    game.rooms[kPrivate]["owner"] = 20001;
    const struct {
        std::int64_t result;
        const char* text;
    } cases[] = {{3'000'000'000, "本局赢了3000000000金币"},
                 {-2'500'000'000, "本局输了-2500000000金币"},
                 {300, "本局赢了300金币"}};
    LayerTable& t = sit(json::array({user(kOwnUid, 0), user(20001, 1)}), 0, kPrivate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        json end = {{"players", json::array({{{"pos", 0}, {"vm", 9'000'000'000}, {"winVm", c.result}},
                                             {{"pos", 1}, {"vm", 5000}, {"winVm", -c.result}}})},
                    {"winPos", c.result > 0 ? 0 : 1},
                    {"winVm", c.result > 0 ? c.result : -c.result}};
        TableControl::onGameEnd(t, end);
        const json last = game.privateRecordList.back();
        ASSERT_EQ(last[0], 4);
        EXPECT_EQ(last[2], c.text);
        EXPECT_EQ(last[3], c.result);
        const json results = game.privateRecordList[game.privateRecordList.size() - 2];
        ASSERT_EQ(results[0], 3);
        EXPECT_EQ(results[2], json::array({json::array({"player", kOwnUid, c.result}), json::array({"u", 20001, -c.result})}));
    }
}

}  // namespace
