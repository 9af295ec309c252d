// The hundred-player table over the wire: the two ways in, the round states and their
// countdown, the table's buttons, and leaving it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/Button.h"

#include "hall/LayerHall.h"
#include "pay/LayerQuickPay.h"
#include "hundredTable/LayerHundredHelp1.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/LoginScript.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using testsupport::findByName;
using testsupport::pressBack;
using testsupport::tap;

constexpr std::uint16_t kEnter = NET_CONFIG::MSG_REQ_ENTER_ROOM;
// The leave goes up under this id, while the server's answer comes down under
// MSG_NOTIFY_LEAVE_ROOM_DOWN; the tests count the one and deliver the other.
constexpr std::uint16_t kLeave = ID::MSG_NOTIFY_LEAVE_ROOM;

// Adds the helpers these tests share: a state notice sent down the wire, and access to the notice
// that asks before leaving.
class HundredSceneTest : public HundredFixture {
protected:
    // Returns only after the notice has been delivered and settled, so a caller can read the label
    // on the next line. The seconds are a single byte, which limits them to 255.
    void status(std::int32_t state, std::uint8_t seconds) {
        deliverAndSettle(ID::MSG_RESP_GAME_STATUS_DOWN, banker::statusBody(state, seconds));
    }
    // Searches the tip layer anew on each call, so a null result after a tap means the notice has
    // closed. A pointer kept from before the tap would not show that.
    engine::NodePtr leaveNotice() {
        return game.tipLayer ? findByName(*game.tipLayer, "LayerHundredHelp1") : nullptr;
    }
    // The buttons are found by name, and their name is their title. An ASSERT in a helper ends
    // only the helper, so the calling test goes on and fails at its own next check.
    void tapNoticeButton(const std::string& title) {
        auto notice = leaveNotice();
        ASSERT_TRUE(notice);
        auto button = findByName(*notice, title);
        ASSERT_TRUE(button) << title;
        tap(*button);
        frame();
    }
    // Lists the titles in the fixed order of the loop, not in the order on screen. A comparison
    // therefore tells which buttons exist and says nothing of their layout. Without a notice the
    // list is empty.
    std::vector<std::string> noticeButtons() {
        std::vector<std::string> titles;
        auto notice = leaveNotice();
        if (!notice) return titles;
        for (const char* t : {LayerHundredHelp1::kBackText, LayerHundredHelp1::kStandText, LayerHundredHelp1::kCancelText})
            if (findByName(*notice, t)) titles.emplace_back(t);
        return titles;
    }
    // Gives an empty name when no scene is running, so a comparison fails instead of following a
    // null pointer.
    std::string sceneName() const {
        auto scene = director.runningScene();
        return scene ? scene->name() : "";
    }
};

TEST_F(HundredSceneTest, EntryByRoomBuildsTheSceneOverlaysAndAsksForLevelSix) {
    game.currentScene = Constants::GAME_STATE::IN_HALL;
    enterByRoom();
    EXPECT_EQ(sceneName(), SceneHundredTable::kName);
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL);
    EXPECT_EQ(game.LastScene, Constants::GAME_STATE::IN_HALL);
    ASSERT_TRUE(game.tipLayer && game.toastLayer && game.alertLayer && game.animalLayer);
    // With the table layer's 1 and the animal layer's 2, the orders run 1, 2, 3, 4, 7: table,
    // animals, tips, toasts, alerts. A new layer has to fit into this sequence.
    EXPECT_EQ(game.tipLayer->localZOrder(), 3);
    EXPECT_EQ(game.toastLayer->localZOrder(), 4);
    EXPECT_EQ(game.alertLayer->localZOrder(), 7);
    EXPECT_EQ(game.animalLayer->localZOrder(), 2);
    ASSERT_TRUE(runningHundredScene());
    EXPECT_EQ(runningHundredScene()->bankerTableLayer().get(), runningHundred());
    EXPECT_EQ(layer().localZOrder(), 1);

    ASSERT_EQ(server.count(kEnter), 1u);
    // Takes the newest request, so the entry must be the last thing the client has sent. Another
    // request added after it on entry would be read here instead.
    const Bytes& entry = server.requests().back().body;
    // The level leads the body as a little-endian 32-bit 6. The bytes after it are left unchecked.
    EXPECT_EQ(Bytes(entry.begin(), entry.begin() + 4), (Bytes{6, 0, 0, 0}));
    // The entry answer ends with the running state and its seconds left (state 0, 2 s).
    EXPECT_EQ(countdown(), "庄家切换时间:1秒");
}

TEST_F(HundredSceneTest, EntryByLoginNamingTheHundredLevel) {
    test_support::login_script::Script login;
    // The room named in the login reply is what leads to the table: the test itself makes no entry
    // call after the login.
    login.reply.roomId = kLevel;
    login.reply.player.uid = kOwnUid;
    login.reply.player.vm = 1'000'000;
    auto accounts = test_support::login_script::installReplies(server, login);
    connect();
    Net.loginHandle("", "");
    // The layer exists before its snapshot arrives, so both are awaited. The null check has to
    // come first, as the lambda also runs while no table is up.
    ASSERT_TRUE(pumpUntil([] { return runningHundred() && runningHundred()->hasSnapshot; }));
    EXPECT_EQ(sceneName(), SceneHundredTable::kName);
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL);
    EXPECT_EQ(game.tipLayer->localZOrder(), 3);
    EXPECT_EQ(game.alertLayer->localZOrder(), 7);
    // At least one entry request is enough here, whereas the entry by room insists on exactly one.
    ASSERT_GE(server.count(kEnter), 1u);
}

TEST_F(HundredSceneTest, CountdownStepsOncePerSecondAndStopsAtZero) {
    enterByRoom();
    status(3, 15);
    EXPECT_EQ(layer().gameStatus, 3);
    EXPECT_EQ(countdown(), "下注时间:14秒") << "the first step runs at once";
    // One simulated second takes one off, from 14 to 13, and three more lead to 10.
    pumpFor(1.0);
    EXPECT_EQ(countdown(), "下注时间:13秒");
    pumpFor(3.0);
    EXPECT_EQ(countdown(), "下注时间:10秒");
    // Twice the ten seconds left, so a countdown that ran past zero would show a negative number.
    pumpFor(20.0);
    EXPECT_EQ(countdown(), "下注时间:0秒");

    // An unknown state keeps the prefix, its seconds still count, and it is no betting time.
    status(7, 10);
    EXPECT_EQ(countdown(), "下注时间:9秒");
    EXPECT_EQ(layer().gameStatus, LayerHundredTable::kUnknownState);

    // Restarting the timer (as the end of a deal does) leaves exactly one running.
    layer().restartCountdown();
    // Two restarts in a row must still leave one timer: 9 becomes 8 after a second, where two
    // timers would show 7. The restart takes no step of its own either, or the label would also
    // read lower.
    layer().restartCountdown();
    pumpFor(1.0);
    EXPECT_EQ(countdown(), "下注时间:8秒");
}

TEST_F(HundredSceneTest, StateNoticesOutOfRangeOrBeforeTheSnapshotShowAClearLabel) {
    connect();
    // Opens the scene without entering a room, so the layer is up and has no snapshot yet.
    ASSERT_TRUE(display::switchScene(display::kSceneHundredTable));
    frame();
    ASSERT_TRUE(runningHundred());
    EXPECT_EQ(countdown(), "") << "nothing before the first state notice";
    struct Case {
        std::int32_t state;
        std::uint8_t seconds;
        std::string shown;
        int gameStatus;
    };
    // The rows run in order on one layer and depend on each other: the two unknown states show the
    // prefix that state 4 left behind. The last two rows are the ends of the range: 255 is read as
    // unsigned and shows 254, and 0 stays 0 instead of becoming -1.
    const Case cases[] = {
        {4, 8, "亮牌时间:7秒", 4},      // before any snapshot: shown over the empty table
        {-1, 5, "亮牌时间:4秒", LayerHundredTable::kUnknownState},  // unknown: the prefix stays
        {99, 5, "亮牌时间:4秒", LayerHundredTable::kUnknownState},
        {0, 255, "庄家切换时间:254秒", 0},
        {5, 0, "结算时间:0秒", 5},
    };
    for (const Case& c : cases) {
        status(c.state, c.seconds);
        EXPECT_EQ(countdown(), c.shown) << "state " << c.state;
        EXPECT_EQ(layer().gameStatus, c.gameStatus) << "state " << c.state;
    }
}

TEST_F(HundredSceneTest, RoundsRunThroughEveryStateWithTheirTexts) {
    enterByRoom();
    // Each state shows its seconds less one as soon as its notice is in (the deal's end
    // restarts the 1 s timer, so later ticks keep their own phase).
    const std::vector<std::pair<int, std::string>> seen = {
        {1, "庄家确认时间:0秒"}, {2, "发牌时间:3秒"}, {3, "下注时间:14秒"}, {4, "亮牌时间:7秒"}, {5, "结算时间:4秒"}};
    for (const auto& [state, text] : seen) {
        // Small steps stop the loop close to the notice, before a later tick can change the label.
        // The limit of 2000 steps turns a state that never comes into a failed check instead of an
        // endless loop.
        for (int i = 0; i < 2000 && layer().gameStatus != state; ++i) play(0.02, 0.02);
        EXPECT_EQ(layer().gameStatus, state);
        EXPECT_EQ(countdown(), text);
    }
    EXPECT_TRUE(layer().addCardStatus);
    // The count is still 1 on reaching state 5, so all five states were seen within a single
    // round.
    EXPECT_EQ(rounds->rounds(), 1);
}

TEST_F(HundredSceneTest, BackButtonOffersStandUpToASeatedPlayerAndTheBackKeyNever) {
    enterByRoom();
    // A true flag stands for a seated player. It is set after the entry because entering a table
    // clears it.
    game.player["isGuest"] = true;
    auto back = findByName(layer(), "backBtn");
    ASSERT_TRUE(back);
    tap(*back);
    frame();
    EXPECT_EQ(noticeButtons(), (std::vector<std::string>{"返回大厅", "站起", "取消"}));
    tapNoticeButton("取消");
    EXPECT_FALSE(leaveNotice());

    // The flag is still set, so the missing stand-up choice below is due to the back key alone.
    pressBack();
    frame();
    EXPECT_EQ(noticeButtons(), (std::vector<std::string>{"返回大厅", "取消"}));
}

TEST_F(HundredSceneTest, LeavingWaitsForTheOwnExitAndIgnoresOthers) {
    enterByRoom();
    // Replaces the server's answer to the leave with silence, so that the test can deliver the
    // exits itself and look at the table in between.
    server.onRequest(kLeave, [](test_support::TestGameServer&, const test_support::TestGameServer::Request&) {});
    pressBack();
    frame();
    const std::size_t before = server.count(kLeave);
    tapNoticeButton("返回大厅");
    ASSERT_TRUE(sent(kLeave, before));
    EXPECT_EQ(server.requests().back().body, Bytes{}) << "an empty request";
    EXPECT_EQ(server.count(kLeave), before + 1);
    EXPECT_FALSE(leaveNotice());
    frame();
    EXPECT_EQ(sceneName(), SceneHundredTable::kName) << "the layer stays until the server answers";

    // An exit with another player's uid must change nothing, or each player who left would take
    // this client along.
    deliverAndSettle(ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, banker::seatLeftBody(kOwnUid + 1, 2));
    frame();
    EXPECT_EQ(sceneName(), SceneHundredTable::kName);
    EXPECT_TRUE(layer().isInRoom);

    // The own uid decides, even though the chair is given as -1.
    deliverAndSettle(ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, banker::seatLeftBody(kOwnUid, -1));
    frame();
    EXPECT_EQ(sceneName(), SceneHall::kName);
}

TEST_F(HundredSceneTest, LeaveRefusedWhileBettingKeepsTheTableRunning) {
    enterByRoom();
    // The bet is put straight on the server's table and not placed through the client, and the
    // refusal is awaited as a text on screen.
    table->ownBets = {0, 200'000, 0, 0};
    status(3, 15);
    pressBack();
    frame();
    tapNoticeButton("返回大厅");
    ASSERT_TRUE(pumpUntil([&] { return shows("已经下注的玩家不能离开"); }));
    EXPECT_EQ(sceneName(), SceneHundredTable::kName);
    EXPECT_TRUE(layer().isInRoom);
    // Read after the refusal has been shown, so a countdown that the refused leave had stopped
    // would still read the same two seconds later.
    const std::string before = countdown();
    pumpFor(2.0);
    EXPECT_NE(countdown(), before) << "the countdown runs on";
}

TEST_F(HundredSceneTest, WithoutASnapshotTheLeaveGoesToTheLobbyAtOnce) {
    connect();
    ASSERT_TRUE(display::switchScene(display::kSceneHundredTable));
    frame();
    // The server stays silent, so reaching the lobby below cannot be the effect of an answer. With
    // a snapshot the same tap would wait for one.
    server.onRequest(kLeave, [](test_support::TestGameServer&, const test_support::TestGameServer::Request&) {});
    pressBack();
    frame();
    const std::size_t before = server.count(kLeave);
    tapNoticeButton("返回大厅");
    frame();
    EXPECT_EQ(sceneName(), SceneHall::kName);
    EXPECT_TRUE(sent(kLeave, before)) << "the server still hears the leave";
}

TEST_F(HundredSceneTest, ARefusedEntryReturnsToTheLobby) {
    server.onRequest(kEnter, [](test_support::TestGameServer& s, const test_support::TestGameServer::Request&) {
        s.send(NET_CONFIG::MSG_RESP_ENTER_ROOM, room::enterRefusalBody(7));
    });
    connect();
    // The table scene is up before the request goes out, so ending in the hall proves a switch
    // back and not merely that the table never opened.
    ASSERT_TRUE(display::switchScene(display::kSceneHundredTable));
    frame();
    Net.enterTableHandle(kLevel, 0, 0, "");
    ASSERT_TRUE(pumpUntil([&] { return sceneName() == SceneHall::kName; }));
}

TEST_F(HundredSceneTest, ReloadPutsTheLobbyLayerInTheSceneReachedByTheBackKey) {
    enterByRoom();
    auto* scene = runningHundredScene();
    ASSERT_TRUE(scene);
    // Reload swaps the layer and keeps the scene: the hall layer's parent below is compared with
    // the scene pointer taken before the call.
    scene->reload();
    frame();
    auto hall = std::dynamic_pointer_cast<LayerHall>(game.curLayer);
    ASSERT_TRUE(hall);
    EXPECT_EQ(hall->parent(), scene);
    EXPECT_EQ(hall->localZOrder(), 1);
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL);
    // The new layer must be registered as a back listener as well as added as a child, or the back
    // key would not reach it.
    EXPECT_TRUE(scene->backListeners().contains(hall.get()));
    EXPECT_FALSE(findByName(*scene, "LayerHundredTable"));
}

TEST_F(HundredSceneTest, PayButtonOpensTheQuickOfferOverTheTable) {
    enterByRoom();
    auto pay = findByName(layer(), "payBtn");
    ASSERT_TRUE(pay);
    tap(*pay);
    frame();
    bool found = false;
    // Looks by type among the direct children only, so an offer nested deeper in the tip layer
    // would not be found.
    for (const auto& child : game.tipLayer->children())
        if (dynamic_cast<LayerQuickPay*>(child.get())) {
            found = true;
            EXPECT_EQ(child->localZOrder(), 2999);
        }
    EXPECT_TRUE(found);
}

TEST_F(HundredSceneTest, TheButtonsAlongTheTopStandApart) {
    enterByRoom();
    auto help = findByName(layer(), "helpBtn");
    ASSERT_TRUE(help);
    std::vector<std::pair<std::string, engine::Rect>> buttons;
    for (const auto& child : layer().children()) {
        const std::string& name = child->name();
        // The top row is whatever visible button stands at exactly the help button's height. A
        // button moved off that line drops out of the check.
        if (child->isVisible() && dynamic_cast<engine::Button*>(child.get()) && name.ends_with("Btn") &&
            child->position().y == help->position().y)
            buttons.push_back({name, child->boundingBox()});
    }
    // Keeps the pair loop from passing only because it found nothing to compare.
    ASSERT_GE(buttons.size(), 3u) << "back, help and pay";
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            const engine::Rect& a = buttons[i].second;
            const engine::Rect& b = buttons[j].second;
            // The overlap is the smaller right edge less the larger left edge. Buttons at 0..100
            // and 90..190 give 100 - 90 = 10, and a gap gives a negative number. Both directions
            // must be positive to count, so edges that merely touch pass.
            const float across = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
            const float up = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
            EXPECT_FALSE(across > 0 && up > 0) << buttons[i].first << " and " << buttons[j].first << " overlap by "
                                               << across << " x " << up << " points";
        }
}

}  // namespace
