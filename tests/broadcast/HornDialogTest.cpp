// The horn dialog: the send rules in order, a muted player's horn, the starred word and the
// list of the newest twenty broadcasts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordsFilters.h"
#include "broadcast/ChatSend.h"
#include "utils/PaidRequest.h"
#include "broadcast/LayerBroadRecord.h"
#include "engine/Label.h"
#include "hall/HallFixture.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/UserDetailScript.h"
#include "user/LayerUserInfo.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Starts each test in the lobby with a player who passes every send rule and whose uid is on
// BlackList. Such a player's horns go to the log hook, so `logged` shows which presses got
// through.
class HornDialogTest : public HallFixture {
protected:
    // The numbers leave room on every rule: 30 won and 20 lost games make the 50 of the play
    // limit, and 100000 gold is far above the price of 1000 plus the entry limit of 2500.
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
        utils::resetPaidRequests();
    }
    // The log hook captures this fixture, so it has to be reset before the fixture is gone.
    ~HornDialogTest() override {
        Net.BlackList.clear();
        broadcast::resetSendHooks();
    }
    // Does by hand what showing the dialog needs: the layer, the z order and `onPopup`. The 0.3
    // seconds let the list be built, as it is still missing right after create.
    std::shared_ptr<LayerBroadRecord> open(int layout = 1) {
        auto dialog = LayerBroadRecord::create(layout);
        game.tipLayer->addChild(dialog, 999);
        game.onPopup = dialog;
        pumpFor(0.3);
        return dialog;
    }
    // Gives the text of the last label found on the toast layer, or an empty string when there is
    // none.
    std::string toast() {
        auto label = testsupport::findAll<engine::Label>(*game.toastLayer);
        return label.empty() ? "" : label.back()->string();
    }
    std::vector<std::pair<std::string, int>> logged;
};

TEST_F(HornDialogTest, TheSendRulesInOrder) {
    // The gold cases sit on both sides of each border. With an entry limit of 0, 3499 is still
    // refused, so 3500 holds as a floor. 3500 passes with a limit of 2500 but fails with 2501, as
    // the price of 1000 then brings the sum to 3501.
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
        {"short of gold and of games: the gold rule speaks first", 3499, 0, 49, "当前金币不足以发送广播后继续游戏！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.player["vm"] = c.gold;
        game.rooms[1]["lowerLimit"] = c.lowerLimit;
        // The games are given as a string and the lost count as null, so the rule must cope with
        // both: "49" and null count as 49 games.
        game.player["wonCount"] = std::to_string(c.games);
        game.player["lostCount"] = json();
        const auto refused = LayerBroadRecord::refusal();
        EXPECT_EQ(refused.has_value(), c.toast != nullptr);
        if (c.toast && refused) { EXPECT_EQ(*refused, c.toast); }
    }
    // A player without any "vm" is treated like one with too little gold.
    game.player.erase("vm");
    EXPECT_EQ(LayerBroadRecord::refusal(), std::optional<std::string>("发送广播金币不足"));
}

// The first press fails on its empty text but still starts the wait, so the press one second later
// comes too soon. The third is two seconds after the second and three after the first, and goes
// through.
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
    // The word list is shared by all tests, so it is reset before and after.
    WordsFilters::reset();
    WordsFilters::setWords({"坏蛋"});
    auto dialog = open();
    dialog->submitBroad("你是坏蛋");
    const std::string masked = utils::isShield("你是坏蛋").masked;
    // Without this check an unmasked text would pass every comparison below.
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
    // Each uid equals its message number, so a row's tag tells which record it shows.
    for (int i = 1; i <= 25; ++i) game.broadRecord.push_back({{"type", 1}, {"nickname", "n"}, {"msg", std::to_string(i)}, {"uid", i}});
    auto dialog = LayerBroadRecord::create(2);
    game.tipLayer->addChild(dialog, 999);
    dialog->updateRecord();
    EXPECT_FALSE(dialog->listBuilt());
    EXPECT_TRUE(dialog->items().empty()) << "nothing is added before the list is built";
    pumpFor(0.3);
    ASSERT_TRUE(dialog->listBuilt());
    // The record itself is cut to twenty, not just the list: of 1 to 25, the messages 6 to 25
    // remain.
    EXPECT_EQ(game.broadRecord.size(), 20u);
    ASSERT_EQ(dialog->items().size(), 20u);
    EXPECT_EQ(dialog->items().front()["msg"], "25");
    EXPECT_EQ(dialog->items().back()["msg"], "6");
    auto top = testsupport::findByName(*dialog->list(), "row1");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->tag(), 25);

    // This record has no uid, so its row gets the tag 0. It pushes out message 6, which leaves 7
    // at the bottom, and the row names move along so that "row1" is again the newest.
    game.broadRecord.push_back({{"type", 1}, {"msg", "system"}});
    dialog->updateRecord();
    ASSERT_EQ(dialog->items().size(), 20u);
    EXPECT_EQ(dialog->items().front()["msg"], "system");
    EXPECT_EQ(dialog->items().back()["msg"], "7");
    EXPECT_EQ(testsupport::findByName(*dialog->list(), "row1")->tag(), 0);
    EXPECT_FALSE(testsupport::findByName(*dialog->list(), "row21"));

    game.onPopup = dialog;
    // A tap near the corner of the window lands outside the dialog and closes it.
    testsupport::tap(engine::Vec2{2, 2});
    EXPECT_FALSE(dialog->parent());
    EXPECT_FALSE(game.onPopup);
}

// A uid of 0 leaves the field out, which makes the record a system horn.
json horn(const std::string& msg, std::int64_t uid) {
    json record = {{"type", 2}, {"nickname", "n"}, {"msg", msg}};
    if (uid) record["uid"] = uid;
    return record;
}

TEST_F(HornDialogTest, TappingARowOpensItsSendersCardAndClosesTheDialog) {
    // Only these two players get a reply with details, so 30003 stands for a player who is not
    // found.
    auto players = ts::user_detail_script::installReplies(server);
    (*players)[20002] = {.uid = 20002, .nickname = "阿明", .descr = "你好"};
    (*players)[kOwnUid] = {.uid = kOwnUid, .nickname = "玩家一", .descr = "我"};
    connect();
    struct Case {
        const char* what;
        std::int64_t uid;
        bool opens, self;
    } cases[] = {
        {"another player", 20002, true, false},
        {"the own horn", kOwnUid, true, true},
        {"a player the server does not find", 30003, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.broadRecord = json::array({horn("older", 0), horn("hi", c.uid)});
        auto dialog = open();
        // Requests add up over the cases, so each case waits for one beyond the count so far.
        const std::size_t before = server.count(NET_CONFIG::MSG_REQ_USER_DETAIL);
        auto row = testsupport::findByName(*dialog->list(), "row1");
        ASSERT_TRUE(row);
        testsupport::tap(*row);
        ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_USER_DETAIL, before));
        // The uid travels as four bytes, lowest first: 20002 is 78 * 256 + 34 and gives 34, 78, 0,
        // 0. The last byte is fixed at 0, so uids in the cases must stay below 2^24.
        EXPECT_EQ(server.requests().back().body, (Bytes{static_cast<std::uint8_t>(c.uid), static_cast<std::uint8_t>(c.uid >> 8),
                                                        static_cast<std::uint8_t>(c.uid >> 16), 0}));
        settle();
        auto card = std::dynamic_pointer_cast<LayerUserInfo>(testsupport::findByName(*game.tipLayer, "broadCard"));
        EXPECT_EQ(card != nullptr, c.opens);
        EXPECT_EQ(dialog->parent() == nullptr, c.opens);
        EXPECT_EQ(game.onPopup == nullptr, c.opens);
        if (card) {
            EXPECT_EQ(card->shownUid(), c.uid);
            EXPECT_EQ(card->code(), LayerBroadRecord::kCardCode);
            EXPECT_EQ(card->isSelf, c.self);
            EXPECT_EQ(card->localZOrder(), LayerBroadRecord::kCardZ);
            // Each case clears away what it left open, or the next one could find this card or
            // this dialog's rows.
            card->removeFromParent();
        } else {
            dialog->removeFromParent();
        }
    }
}

TEST_F(HornDialogTest, ASystemRowAsksForNothing) {
    // The connection is up so that a request, if one were made, would reach the server and be
    // counted.
    connect();
    game.broadRecord = json::array({horn("系统公告", 0)});
    auto dialog = open();
    testsupport::tap(*testsupport::findByName(*dialog->list(), "row1"));
    pumpFor(0.5);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_USER_DETAIL), 0u);
    EXPECT_TRUE(dialog->parent());
    EXPECT_EQ(game.onPopup, dialog);
}

TEST_F(HornDialogTest, APressedRowIsHighlightedUntilReleased) {
    game.broadRecord = json::array({horn("a", 0), horn("b", 0)});
    auto dialog = open();
    auto row = testsupport::findByName(*dialog->list(), "row2");
    // The point is taken once, before the touch, and serves both gestures.
    const engine::Vec2 at = testsupport::centreOf(*row);
    testsupport::touchAt(engine::TouchEvent::Phase::Began, at);
    EXPECT_TRUE(row->getChildByName("highlight"));
    EXPECT_FALSE(testsupport::findByName(*dialog->list(), "row1")->getChildByName("highlight"));
    testsupport::touchAt(engine::TouchEvent::Phase::Ended, at);
    EXPECT_FALSE(row->getChildByName("highlight"));
    // A drag that scrolls the list takes the press away from the row.
    testsupport::touchAt(engine::TouchEvent::Phase::Began, at);
    testsupport::touchAt(engine::TouchEvent::Phase::Moved, at + engine::Vec2{0, 30});
    testsupport::touchAt(engine::TouchEvent::Phase::Ended, at + engine::Vec2{0, 30});
    EXPECT_FALSE(row->getChildByName("highlight"));
}

TEST_F(HornDialogTest, AFullListIsLaidOutAgainATenthOfASecondLater) {
    // Walks down from the top of the inner container and expects each row's y at the height left
    // below the rows so far. In a container of 100, rows of 40 and 30 belong at 60 and 30.
    auto rowsInOrder = [](const LayerBroadRecord& dialog) {
        const auto& rows = dialog.rows();
        const float top = dialog.list()->innerContainerSize().height;
        float y = top;
        for (const auto& row : rows) {
            y -= row->contentSize().height;
            if (std::abs(row->position().y - y) > 0.01f) return false;
        }
        return true;
    };
    game.broadRecord = json::array();
    // Nineteen rows leave space for one more, so the twentieth still takes the immediate path.
    for (int i = 1; i <= 19; ++i) game.broadRecord.push_back(horn(std::to_string(i), i));
    auto dialog = open();
    game.broadRecord.push_back(horn("20", 20));
    dialog->updateRecord();
    ASSERT_EQ(dialog->rows().size(), 20u);
    EXPECT_TRUE(rowsInOrder(*dialog)) << "below twenty rows the list is laid out at once";

    // The 21st record drops uid 1, so the last tag becomes 2. Its wrapped text makes the new row
    // taller, and the rows do not fit their old places until the list is laid out again.
    game.broadRecord.push_back(horn("a two-line text that wraps because it is long enough to need a second line", 21));
    dialog->updateRecord();
    ASSERT_EQ(dialog->rows().size(), 20u);
    EXPECT_EQ(dialog->rows().front()->tag(), 21);
    EXPECT_EQ(dialog->rows().back()->tag(), 2);
    EXPECT_FALSE(rowsInOrder(*dialog));
    // The checks at 0.05 and 0.15 seconds lie on either side of the tenth of a second, so a layout
    // that comes too early fails as well as one that never comes.
    pumpFor(0.05);
    EXPECT_FALSE(rowsInOrder(*dialog));
    pumpFor(0.1);
    EXPECT_TRUE(rowsInOrder(*dialog));
}

}  // namespace
