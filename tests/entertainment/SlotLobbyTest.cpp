// The slot machine as the desktop build plays it against the development server: from the
// lobby's entertainment panel, with the broadcast tickers, the lobby's back key and a restart.

#include <gtest/gtest.h>

#include "GlobalFunction.h"
#include "dialog/DialogBack.h"
#include "entertainment/LayerLuckdraw.h"
#include "entertainment/LayerPullBa.h"
#include "hall/HallFixture.h"
#include "login/LayerLogin.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "sim/scripts/ChatScript.h"
#include "sim/scripts/TableScript.h"
#include "utils/Login.h"

namespace {

using namespace hall_test;
using nlohmann::json;
constexpr auto BEGIN = NET_CONFIG::MSG_REQ_LOTTERY_BEGIN;
constexpr auto END = NET_CONFIG::MSG_REQ_LOTTERY_END;

// Tests that log in through the real scenes and play against server scripts working on one ledger.
// `game` outlives a test, so the constructor clears the player, rooms and scene left by an earlier
// one. The order in a test is login, then the entertainment panel, then the machine, each helper
// relying on the state the one before leaves.
class SlotLobbyTest : public HallFixture {
protected:
    SlotLobbyTest() {
        game.player = json::object();
        game.uid.reset();
        game.rooms.clear();
        game.roomsIndex.reset();
        game.currentScene.reset();
        switches({});
        GlobalFunction::reset();
    }
    // Runs before the base fixture is torn down, so whatever a test started on the director's
    // scheduler is reset while that fixture still exists.
    ~SlotLobbyTest() override { GlobalFunction::reset(); }

    LayerHall& loginToLobby() {
        display::switchScene(display::kSceneLogin);
        // A scene switch takes effect at the next frame, so the login layer can be looked up only
        // after this one.
        frame();
        auto login = std::dynamic_pointer_cast<LayerLogin>(game.curLayer);
        EXPECT_TRUE(login);
        testsupport::tap(*login->loginButtonA());
        EXPECT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
        // Popups are closed from the last child backwards. The limit of 5 ends the loop even if
        // one of them stays.
        for (int i = 0; i < 5 && !game.tipLayer->children().empty(); ++i)
            closeDailyPopup(game.tipLayer->children().back());
        // A cast to a reference throws std::bad_cast when another layer is current, so a login
        // that ends elsewhere stops the test here.
        return dynamic_cast<LayerHall&>(*game.curLayer);
    }
    // The entertainment panel's slot-machine button, as the player taps it.
    std::shared_ptr<LayerPullBa> openMachine(LayerHall& lobby) {
        lobby.showEntertainmentView();
        frame();
        testsupport::tap(*lobby.entertainmentNode->children().at(1));
        pumpFor(0.3);  // slides down into place
        // The lucky wheel is added under the same tag, so the cast is what tells the two apart:
        // with the wheel open this returns null.
        return std::dynamic_pointer_cast<LayerPullBa>(game.tipLayer->getChildByTag(LayerPullBa::TAG_SLOT_MACHINE));
    }
    // -1 stands for a player record without gold, which keeps it distinct from a balance of 0.
    std::int64_t vm() const { return game.player.value("vm", std::int64_t{-1}); }
    std::int32_t uid() const { return static_cast<std::int32_t>(game.uid.value_or(0)); }
    WidgetBroadCast& lobbyTicker(LayerHall& lobby) const { return dynamic_cast<WidgetBroadCast&>(*lobby.widgetBroad); }

    // Declared before `scripts` because members are initialised in order and `install` needs the
    // ledger. The 500,000 is the balance the tests count from.
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 500'000});
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, json::object());
};

TEST_F(SlotLobbyTest, BroadcastsGoToTheMachinesTickerWhileItIsOpenAndToTheLobbysUnderTheWheel) {
    LayerHall& lobby = loginToLobby();
    GlobalFunction::start(director.scheduler());
    auto machine = openMachine(lobby);
    ASSERT_TRUE(machine);
    EXPECT_FLOAT_EQ(machine->position().y, 0);
    EXPECT_EQ(lobby.pullBa.lock(), machine);
    ts::chat_script::pushBroadcast(server, {.type = 2, .nickname = "机器人", .msg = "大家好", .uid = 77});
    ASSERT_TRUE(pumpUntil([&] { return machine->pullBaBroad->shownCount() == 1; }));
    EXPECT_EQ(machine->pullBaBroad->text(), "机器人：大家好");
    // Checked once the machine's ticker has shown the text, so a copy sent to both tickers would
    // be noticed.
    EXPECT_EQ(lobbyTicker(lobby).shownCount(), 0);

    machine->exitLayer();
    // The local `machine` still owns the layer, so a null here means that the lobby's weak pointer
    // was cleared, not that it merely expired.
    EXPECT_EQ(lobby.pullBa.lock(), nullptr);
    lobby.showEntertainmentView();
    frame();
    testsupport::tap(*lobby.entertainmentNode->children().at(2));  // the lucky wheel under the same tag
    pumpFor(0.3);
    // With the wheel under the machine's tag, a lookup by tag alone would find a layer. The
    // broadcast must still reach the lobby's ticker.
    ASSERT_TRUE(std::dynamic_pointer_cast<LayerLuckdraw>(game.tipLayer->getChildByTag(LayerPullBa::TAG_SLOT_MACHINE)));
    ts::chat_script::pushBroadcast(server, {.type = 2, .nickname = "机器人", .msg = "再见", .uid = 77});
    ASSERT_TRUE(pumpUntil([&] { return lobbyTicker(lobby).shownCount() == 1; }));
    EXPECT_EQ(lobbyTicker(lobby).text(), "机器人：再见");
}

TEST_F(SlotLobbyTest, TheBackKeysDialogWhileAStartIsPendingSendsTheStartThenTheCollect) {
    LayerHall& lobby = loginToLobby();
    auto machine = openMachine(lobby);
    ASSERT_TRUE(machine);
    const std::int64_t before = vm();
    testsupport::tap(*machine->startBtn);
    // The flag is set by the tap itself, before the server's reply has been pumped.
    EXPECT_EQ(game.pullBa, 1);
    testsupport::pressBack();
    auto dialog = std::dynamic_pointer_cast<DialogBack>(lobby.pullbatip);
    ASSERT_TRUE(dialog);
    pumpFor(0.3);
    testsupport::tap(*dialog->blueButton());
    EXPECT_FALSE(machine->parent());
    EXPECT_EQ(game.pullBa, 0);
    ASSERT_TRUE(sent(END, 0));
    settle();
    std::vector<std::uint16_t> slotRequests;
    // The server also records the login's requests, so only the two slot ids are kept. Comparing
    // the whole list checks their order and that neither was sent twice.
    for (auto id : server.requestIds())
        if (id == BEGIN || id == END) slotRequests.push_back(id);
    EXPECT_EQ(slotRequests, (std::vector<std::uint16_t>{BEGIN, END}));
    EXPECT_TRUE(pumpUntil([&] { return vm() == static_cast<std::int64_t>(ledger->get(uid()).gold); }))
        << "the late collect sets the gold";
    EXPECT_FALSE(scripts.slotMachine->playing);
    (void)before;
}

TEST_F(SlotLobbyTest, ARestartWithAPlayOpenShowsTheLedgersGoldAndNoPlay) {
    LayerHall& lobby = loginToLobby();
    auto machine = openMachine(lobby);
    ASSERT_TRUE(machine);
    testsupport::tap(*machine->startBtn);
    // Waiting for a reel to exist means that the start was answered, so the ledger has already
    // taken the stake: 500,000 - 10,000 = 490,000.
    ASSERT_TRUE(pumpUntil([&] { return machine->SpritePullSlots1 != nullptr; }));
    const std::uint64_t staked = ledger->get(uid()).gold;
    EXPECT_EQ(staked, 500'000u - 10'000u);

    // The client stops with the play open; the next run logs in again.
    Net.reset();
    Net.create();
    display::resetScenes();
    // `resetScenes` forgets the registered modules, so they must be registered again before
    // `loginToLobby` can switch to the login scene.
    SceneHall::registerModule();
    SceneLogin::registerModule();
    SceneTable::registerModule();
    SceneHundredTable::registerModule();
    game.player = json::object();
    // Set by hand so that the 0 expected below can only come from the new login clearing it.
    game.pullBa = 1;
    LayerHall& again = loginToLobby();
    (void)again;
    EXPECT_EQ(game.pullBa, 0);
    // The stake stays taken: the new login shows 490,000, not the opening 500,000.
    EXPECT_EQ(vm(), static_cast<std::int64_t>(staked));
}

TEST_F(SlotLobbyTest, AGoldNoticeWhileTheMachineIsOpenShowsOnItsGoldLabel) {
    LayerHall& lobby = loginToLobby();
    auto machine = openMachine(lobby);
    ASSERT_TRUE(machine);
    ASSERT_EQ(machine->goldLabel->string(), "500000");
    // The server's wealth notice for the own player: the bar and the open machine both follow.
    ts::table_script::pushUpdateGold(server, {.uid = uid(), .vm = 612'345, .diamonds = 3});
    ASSERT_TRUE(pumpUntil([&] { return vm() == 612'345; }));
    frame();
    EXPECT_EQ(machine->goldLabel->string(), "612345");
    // A notice about another player leaves it alone.
    ts::table_script::pushUpdateGold(server, {.uid = uid() + 1, .vm = 1});
    // Nothing is expected to change, so there is no condition to wait for and a fixed time is
    // pumped instead.
    pumpFor(0.3);
    EXPECT_EQ(machine->goldLabel->string(), "612345");
}

}  // namespace
