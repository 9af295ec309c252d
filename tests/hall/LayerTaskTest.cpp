// The task screen over the lobby: tabs and pages, the row order, rows by state, badges, claims
// against the test game server and the go-to buttons.

#include <gtest/gtest.h>

#include "Tag.h"
#include "broadcast/LayerBroadRecord.h"
#include "hall/HallFixture.h"
#include "hall/LayerTask.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/TaskScript.h"
#include "user/FriendScreens.h"
#include "utils/TableFunctions.h"

namespace {

using namespace hall_test;
using nlohmann::json;
namespace task_script = test_support::task_script;

// Builds one task record with defaults that a test can override. A count of 1 against times 3 is
// what makes the progress read (1/3) in the row tests.
json task(int id, int type, int state, int att = 7, json extra = json::object()) {
    json t = {{"taskid", id}, {"type", type}, {"state", state}, {"att", att}, {"name", "任务" + std::to_string(id)},
              {"descr", "说明" + std::to_string(id)}, {"count", 1}, {"times", 3}, {"vm", 500},
              {"url", "texture/task/task_1.png"}};
    // Merging last lets extra overwrite a default, such as vm, or add a key. It cannot remove one,
    // so a test that needs a missing key has to erase it from the result.
    t.update(extra);
    return t;
}

std::vector<std::int64_t> ids(const json& list) {
    std::vector<std::int64_t> out;
    for (const json& t : list) out.push_back(t["taskid"].get<std::int64_t>());
    return out;
}

// Tests enter the lobby before calling open(), because the screen is hung on game.tipLayer and
// registered with game.curLayer.
class LayerTaskTest : public HallFixture {
protected:
    // Replaces the task data in game together with the counts derived from it. A screen that is
    // already open keeps its old rows until update() or a tab change reads the new records.
    void setTasks(json list) {
        game.taskList = std::move(list);
        game.task = game.taskList;
        game.taskTypeList = utils::getTableListType(game.taskList, "type");
        // Each type starts at zero because the loop below only adds. Tasks in state 1, the
        // claimable ones, are counted both per type and in the total, so the total stays the sum
        // of the per-type counts.
        game.taskNumTb = {{1, 0}, {2, 0}, {3, 0}};
        game.taskNum = 0;
        for (const json& t : game.taskList)
            if (t["state"] == 1) {
                ++game.taskNumTb[t["type"].get<int>()];
                ++game.taskNum;
            }
    }
    // Registering the screen as curLayer->taskLayer is part of the set-up: the paging test checks
    // that closing the screen clears this pointer again.
    std::shared_ptr<LayerTask> open(int page = 1) {
        auto screen = LayerTask::create(page);
        game.tipLayer->addChild(screen, 999);
        game.curLayer->taskLayer = screen;
        frame();
        return screen;
    }
    // Appends v with its low byte first, so 1100 (0x044C) becomes 4C 04 00 00. The tests use it to
    // build the request bodies they expect.
    static void put32(Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

TEST_F(LayerTaskTest, RowsSortUnclaimedFirstThenByStateThenById) {
    enterLobby();
    auto screen = open();
    struct Case {
        std::vector<std::pair<int, int>> idState;
        std::vector<std::int64_t> order;
    };
    // State 1 comes first, then 0, then 2, with ids ascending inside a state. In the first case 1
    // and 4 are claimable, 3 is in progress and 5 is claimed, giving 1, 4, 3, 5. The empty list
    // must yield no rows.
    const Case cases[] = {
        {{{5, 2}, {3, 0}, {4, 1}, {1, 1}}, {1, 4, 3, 5}},
        {{{9, 2}, {2, 2}, {7, 0}}, {7, 2, 9}},  // claimed ones by id
        {{}, {}},
    };
    for (const Case& c : cases) {
        json list = json::array();
        for (auto [id, state] : c.idState) list.push_back(task(id, 2, state));
        screen->reloadList(list);
        EXPECT_EQ(ids(screen->shown()), c.order);
        for (std::size_t i = 0; i < c.order.size(); ++i) EXPECT_TRUE(screen->row(c.order[i]));
    }
}

TEST_F(LayerTaskTest, RowsShowTheirProgressAndTheButtonOfTheirState) {
    enterLobby();
    // Types 1 and 2 share the first page, so all five records show there. Task 1000 has the lowest
    // id but state 2, which puts it last.
    setTasks(json::array({task(1100, 2, 1), task(1101, 2, 0), task(1000, 1, 2), task(1102, 2, 0, 7, {{"count", -4}}),
                          [] {
                              json t = task(1103, 2, 0);
                              t.erase("descr");
                              t.erase("url");
                              return t;
                          }()}));
    auto screen = open();
    EXPECT_EQ(ids(screen->shown()), (std::vector<std::int64_t>{1100, 1101, 1102, 1103, 1000}));
    EXPECT_TRUE(screen->row(1100)->getChildByTag(LayerTask::kClaimTag));
    EXPECT_TRUE(screen->row(1101)->getChildByName("goto"));
    EXPECT_TRUE(screen->row(1000)->getChildByName("received"));
    // Each button is large enough to hold its caption.
    for (const engine::NodePtr& button : {screen->row(1100)->getChildByTag(LayerTask::kClaimTag), screen->row(1101)->getChildByName("goto")}) {
        auto b = std::dynamic_pointer_cast<engine::Button>(button);
        ASSERT_TRUE(b);
        const engine::Size caption = b->titleLabel()->contentSize();
        EXPECT_GE(b->contentSize().width, caption.width + 20) << b->titleLabel()->string();
        EXPECT_GE(b->contentSize().height, caption.height + 10) << b->titleLabel()->string();
    }
    EXPECT_TRUE(testsupport::findLabel(*screen->row(1101), "说明1101(1/3)"));
    EXPECT_TRUE(testsupport::findLabel(*screen->row(1102), "说明1102(0/3)")) << "a negative count shows as 0";
    EXPECT_TRUE(testsupport::findLabel(*screen->row(1103), "任务1103(1/3)")) << "no descr: the name";
    EXPECT_TRUE(testsupport::findLabel(*screen->row(1100), "奖：500"));
}

TEST_F(LayerTaskTest, ItsButtonsDimWhileTheFingerIsOnThem) {
    enterLobby();
    setTasks(json::array({task(1100, 2, 1)}));
    auto screen = open();
    auto claim = std::dynamic_pointer_cast<engine::Button>(screen->row(1100)->getChildByTag(LayerTask::kClaimTag));
    auto close = std::dynamic_pointer_cast<engine::Button>(testsupport::findByName(*screen, "close"));
    ASSERT_TRUE(claim && close);
    // The local shared pointers keep both buttons alive, so the opacity can still be read after
    // the touch has ended, whatever the release does to the screen.
    for (const auto& button : {claim, close}) {
        const engine::Vec2 at = testsupport::centreOf(*button);
        testsupport::touchAt(engine::TouchEvent::Phase::Began, at);
        EXPECT_EQ(button->opacity(), 180) << button->name();
        testsupport::touchAt(engine::TouchEvent::Phase::Ended, at);
        EXPECT_EQ(button->opacity(), 255) << button->name();
    }
}

TEST_F(LayerTaskTest, OpeningPagesAndTabsAndUpdateFollowTheSelectedPage) {
    enterLobby();
    setTasks(json::array({task(1100, 2, 0), task(1000, 1, 0), task(1200, 3, 1)}));
    struct Case {
        int page;
        int tab;  // selected button, -1 none
        int select;
        std::size_t pageShown;
        std::vector<std::int64_t> rows;
    };
    // Page 1 lists types 1 and 2, page 2 lists type 3. Page 3 is the invite page: no tab is
    // selected and the second page view shows, while the task list behind it still holds the rows
    // of types 1 and 2.
    const Case cases[] = {{1, 0, 1, 0, {1000, 1100}}, {2, 1, 2, 0, {1200}}, {3, -1, 3, 1, {1000, 1100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        auto screen = open(c.page);
        EXPECT_EQ(screen->tabs()->selectedIndex(), c.tab);
        EXPECT_EQ(screen->selectIndex(), c.select);
        EXPECT_EQ(screen->pages()->currentPageIndex(), c.pageShown);
        EXPECT_EQ(ids(screen->shown()), c.rows);
        screen->closeScreen();
        EXPECT_FALSE(game.curLayer->taskLayer) << "the lobby forgets a closed screen";
    }

    // On the invite page update does nothing; a tab then shows the records as they are now.
    auto screen = open(3);
    // The new records drop 1000 and add a claimable 1101, so the old rows 1000, 1100 and the new
    // rows 1101, 1100 cannot be mistaken for each other.
    setTasks(json::array({task(1100, 2, 0), task(1101, 2, 1), task(1200, 3, 1)}));
    screen->update();
    EXPECT_EQ(ids(screen->shown()), (std::vector<std::int64_t>{1000, 1100}));
    screen->tabs()->setSelectedIndex(0);
    EXPECT_EQ(screen->pages()->currentPageIndex(), 0u);
    EXPECT_EQ(ids(screen->shown()), (std::vector<std::int64_t>{1101, 1100}));
    // With the first tab selected, update() does rebuild the rows. Only type 2 has a claimable
    // task now, so the first badge shows and the second is hidden.
    setTasks(json::array({task(1100, 2, 1)}));
    screen->update();
    EXPECT_EQ(ids(screen->shown()), (std::vector<std::int64_t>{1100}));
    EXPECT_TRUE(screen->badge(1)->isVisible());
    EXPECT_FALSE(screen->badge(2)->isVisible());
}

TEST_F(LayerTaskTest, AClaimPaysOnceAndKeepsEveryBadgeInStep) {
    connect();
    game.player["vm"] = 1000;
    LayerHall& lobby = enterLobby();
    setTasks(json::array({task(1100, 2, 1, 7, {{"vm", 500}}), task(1101, 2, 0), task(1200, 3, 1, 8, {{"vm", 800}})}));
    // The records were set after the lobby was entered, so the lobby is told to refresh its notice
    // from the new counts.
    lobby.setTaskNumString();
    auto screen = open();
    ASSERT_TRUE(screen->badge(1)->isVisible());
    auto claim = std::dynamic_pointer_cast<engine::Button>(screen->row(1100)->getChildByTag(LayerTask::kClaimTag));
    ASSERT_TRUE(claim);
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS);
    testsupport::tap(*claim);
    testsupport::tap(*claim);  // the answer is still out: nothing more
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, before));
    // Gives a second request time to reach the server. Without the wait, the count below could
    // pass before a wrongly repeated claim arrived.
    pumpFor(0.2);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS), before + 1);
    Bytes body;
    // The request body is the task id alone, in four bytes.
    put32(body, 1100);
    EXPECT_EQ(server.requests().back().body, body);

    // The reply carries a success flag and the new gold total, not the amount won: 1000 plus the
    // reward of 500 makes 1500.
    deliver(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, task_script::bonusBody(1, 1500),
            [&] { return game.player["vm"] == 1500; });
    EXPECT_TRUE(shows("获得500金币奖励"));
    // Task 1100 was the only claimable one of type 2, so the first badge goes. Task 1200 of type 3
    // is still open, which keeps the second badge, a total of 1 and the lobby notice.
    EXPECT_FALSE(screen->badge(1)->isVisible());
    EXPECT_TRUE(screen->badge(2)->isVisible());
    EXPECT_EQ(game.taskNum, 1);
    EXPECT_TRUE(lobby.notice->isVisible());
    EXPECT_FALSE(screen->row(1100)->getChildByTag(LayerTask::kClaimTag));
    // A row claimed on the open screen is marked receivedNow. Once the list is rebuilt from the
    // records, the same row carries received instead, as checked at the end.
    EXPECT_TRUE(screen->row(1100)->getChildByName("receivedNow"));
    EXPECT_EQ(ids(screen->shown()).front(), 1100) << "the row keeps its place until the list is rebuilt";

    // The record's own reward is what the toast names, whatever the gold was meanwhile.
    screen->tabs()->setSelectedIndex(1);
    // Gold goes from 1700 to 2300, a difference of 600, while the record's reward is 800. A toast
    // worked out from the balance would therefore fail here.
    game.player["vm"] = 1700;
    testsupport::tap(*screen->row(1200)->getChildByTag(LayerTask::kClaimTag));
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, before + 1));
    deliver(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, task_script::bonusBody(1, 2300), [&] { return game.taskNum == 0; });
    EXPECT_TRUE(shows("获得800金币奖励"));
    EXPECT_FALSE(screen->badge(2)->isVisible());
    EXPECT_FALSE(lobby.notice->isVisible()) << "no claimable task left";

    screen->tabs()->setSelectedIndex(0);
    // Selecting the tab rebuilds the list, and 1100, now in state 2, drops behind 1101, which is
    // still in progress.
    EXPECT_EQ(ids(screen->shown()), (std::vector<std::int64_t>{1101, 1100}));
    EXPECT_TRUE(screen->row(1100)->getChildByName("received"));
}

TEST_F(LayerTaskTest, AShortOrRefusedClaimReplyLeavesTheScreenAsItWas) {
    connect();
    enterLobby();
    setTasks(json::array({task(1100, 2, 1)}));
    auto screen = open();
    // The first reply has a success flag but ends after two bytes, so it must not count as paid.
    // The second is complete and refuses the claim.
    for (const Bytes& reply : {Bytes{1, 0x05}, task_script::bonusBody(0, 0)}) {
        const std::size_t before = server.count(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS);
        testsupport::tap(*screen->row(1100)->getChildByTag(LayerTask::kClaimTag));
        ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, before));
        deliverAndSettle(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, reply);
        EXPECT_TRUE(screen->row(1100)->getChildByTag(LayerTask::kClaimTag));
        EXPECT_EQ(game.taskNumTb[2], 1);
        // The refusal carries a total of 0, which must not replace the player's gold.
        EXPECT_EQ(game.player["vm"], 60000);
        pumpFor(LayerTask::kClaimTimeout);  // a reply that was not read frees the button after the time-out
    }
}

TEST_F(LayerTaskTest, GoToButtonsLeadByAttribute) {
    connect();
    enterLobby();
    // One coin above the lower limit of room 2, so that the go-to button has a room the player
    // qualifies for. The request is then expected to name level 2.
    game.player["vm"] = utils::roomValue(2, "lowerLimit").value_or(0) + 1;
    // The attribute decides where the button leads: 10 enters a room, 5 opens the horn layer, and
    // 2 and 3 both open the info centre.
    setTasks(json::array({task(1, 2, 0, 10), task(2, 2, 0, 5), task(3, 2, 0, 2), task(4, 2, 0, 3)}));

    auto screen = open();
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    testsupport::tap(*screen->row(1)->getChildByName("goto"));
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ENTER_ROOM, before));
    Bytes level;
    put32(level, 2);
    const Bytes& entry = server.requests().back().body;
    // Only the first four bytes, the level, are compared; the rest of the body is left open.
    EXPECT_EQ(Bytes(entry.begin(), entry.begin() + 4), level);

    enterLobby();
    screen = open();
    testsupport::tap(*screen->row(2)->getChildByName("goto"));
    EXPECT_EQ(testsupport::findAll<LayerBroadRecord>(*game.tipLayer).size(), 1u);
    EXPECT_FALSE(screen->parent()) << "the horn task closes the screen";

    for (int id : {3, 4}) {
        // Clears the layers of the previous pass, since the lookup by tag could otherwise find an
        // info centre opened earlier and pass without the tap having worked.
        game.tipLayer->removeAllChildren();
        screen = open();
        testsupport::tap(*screen->row(id)->getChildByName("goto"));
        EXPECT_TRUE(std::dynamic_pointer_cast<LayerMyInfo>(game.tipLayer->getChildByTag(TAG::PLAYER_INFO_VIEW)));
        EXPECT_TRUE(screen->parent()) << "the task screen stays under the info centre";
    }
}

}  // namespace
