// The card slot machine against the slot machine script over a real socket, its gold checked
// against the ledger the script plays on.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GlobalFunction.h"
#include "MainLayer.h"
#include "entertainment/LayerPullBa.h"
#include "entertainment/PullBaHelp.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/scripts/NoticeScript.h"
#include "sim/scripts/PullbaScript.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"
#include "utils/PurchaseEntry.h"

namespace {

using nlohmann::json;
using test_support::Account;
using test_support::Ledger;
namespace slot = test_support::pullba_script;
constexpr auto BEGIN = NET_CONFIG::MSG_REQ_LOTTERY_BEGIN;
constexpr auto SWAP = NET_CONFIG::MSG_REQ_LOTTERY_SWAP;
constexpr auto END = NET_CONFIG::MSG_REQ_LOTTERY_END;
constexpr auto WEALTH = NET_CONFIG::MSG_REQ_UPDATE_WEALTH;

class Lobby : public MainLayer {
public:
    void showShop(const json&) override { ++shops; }
    void updateMyInfo(const json&, bool) override { ++refreshes; }
    int shops = 0;
    int refreshes = 0;
};

// Gold lives in two places here: game.player["vm"] is what the client believes and the ledger is
// what the scripted server holds. Most tests compare the two after a round trip; some set them
// apart on purpose to get past the client's check and be refused by the server.
class LayerPullBaTest : public test_support::NetFixture {
protected:
    void SetUp() override {
        // The deal takes the first three bytes, one per reel, and swaps draw further on. The low
        // four bits are the rank and the high four bits plus one the suit, so 0x12 is rank 2, suit
        // 2.
        machine->deck = {0x01, 0x12, 0x23, 0x0D, 0x1C, 0x2B, 0x3A};
        game.player = {{"uid", 1}, {"vm", 100'000}, {"nickname", "玩家一"}};
        game.setting = {{"enableBgMusic", false}};
        // The tier worked out from the shortfall is matched against roomid, so these three goods
        // let a test read the offered tier back from the recorded request.
        game.mallConfig = json::array({{{"goodsId", "g1"}, {"roomid", 1}, {"price", 600}},
                                       {{"goodsId", "g2"}, {"roomid", 2}, {"price", 1000}},
                                       {{"goodsId", "g3"}, {"roomid", 3}, {"price", 3000}}});
        // Records purchase requests in place of running the real entry. The hook is global and
        // captures this fixture, so TearDown must reset it or it would outlive the object it
        // points to.
        utils::purchaseEntrySteps().pay2 = [this](const utils::PayRequest& r) { offers.push_back(r); };
        auto scene = director.runningScene();
        lobby = std::make_shared<Lobby>();
        scene->addChild(lobby);
        game.curLayer = lobby;
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 100);
        // Toasts get a layer of their own, apart from tipLayer where the machine sits, so
        // toastTexts() reads toasts without picking up the machine's labels.
        game.toastLayer = engine::Layer::create();
        scene->addChild(game.toastLayer, 200);
        connect();
    }
    void TearDown() override { utils::resetPurchaseEntrySteps(); }

    std::shared_ptr<LayerPullBa> open() {
        auto m = LayerPullBa::create();
        game.tipLayer->addChild(m, 99, LayerPullBa::TAG_SLOT_MACHINE);
        frame();
        return m;
    }
    // Moves both copies of the gold together, so that the client's gate and the server agree. Gold
    // must not be negative here: the cast to unsigned would turn it into a huge balance.
    void setGold(std::int64_t gold) {
        game.player["vm"] = gold;
        ledger->with(me, [&](Account& a) { a.gold = static_cast<std::uint64_t>(gold); });
    }
    std::vector<std::string> toastTexts() const { return testsupport::labelTexts(*game.toastLayer); }
    void clearToastLayer() { game.toastLayer->removeAllChildren(); }
    // Falls back to -1, which no test expects as a balance, so a missing "vm" fails a comparison
    // instead of passing as zero gold.
    std::int64_t vm() const { return game.player.value("vm", std::int64_t{-1}); }
    std::uint64_t ledgerGold() { return ledger->get(me).gold; }
    static bool on(const std::shared_ptr<engine::Button>& b) { return b->isEnabled() && b->isVisible(); }
    // Presses Start and waits for the reels to be built.
    void start(LayerPullBa& m) {
        testsupport::tap(*m.startBtn);
        // The reels come with the server's reply, not with the tap, hence the wait. A failed
        // ASSERT leaves just this helper; the calling test carries on.
        ASSERT_TRUE(pumpUntil([&] { return m.SpritePullSlots3 != nullptr; }));
    }
    // Until every reel stopped and the check timer saw it.
    void rollOut(LayerPullBa& m) { ASSERT_TRUE(pumpUntil([&] { return m.isStop && !m.checking(); })); }

    // Members are built in the order they are declared, so the ledger has to stand before the two
    // scripts that take it. Its 100,000 matches the "vm" given to the client in SetUp.
    std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>(Account{.gold = 100'000});
    const std::int32_t me = Ledger::kUnsignedUid;
    std::shared_ptr<slot::State> machine = slot::installReplies(server, ledger);
    std::shared_ptr<test_support::notice_script::State> wealth = test_support::notice_script::installReplies(server, ledger);
    std::shared_ptr<Lobby> lobby;
    std::vector<utils::PayRequest> offers;
};

TEST_F(LayerPullBaTest, StakeButtonsStayWithinTheirBounds) {
    auto m = open();
    EXPECT_EQ(m->slotValue, 10'000);
    // The stake opens at its lower bound, so Sub has nothing to take off. Add moves it by 10,000
    // and Max goes to 200,000, where a further Add changes nothing.
    testsupport::tap(*m->subBtn);
    EXPECT_EQ(m->slotValue, 10'000);
    testsupport::tap(*m->addBtn);
    EXPECT_EQ(m->slotValue, 20'000);
    EXPECT_EQ(m->stakeLabel->string(), "20000");
    testsupport::tap(*m->maxBtn);
    EXPECT_EQ(m->slotValue, 200'000);
    testsupport::tap(*m->addBtn);
    EXPECT_EQ(m->slotValue, 200'000);
    EXPECT_EQ(game.tableLevel, std::nullopt);
}

// Two conditions hold a start back: a stake above the gold, and gold under 40,000 whatever the
// stake. Where both fail, as with 30,000 gold and a 100,000 stake, the toast is the one about the
// stake. The tier follows stake minus gold: 70,000 short gives 2, 150,000 gives 3, 5,000 gives 1,
// and 39,999 gold against a 10,000 stake lacks nothing and still gives 1.
TEST_F(LayerPullBaTest, TheGoldGateStartsOrOffersTheTierOfTheShortfall) {
    struct Case {
        std::int64_t gold, stake;
        bool starts;
        int tier;
        std::string toast;
    } cases[] = {
        {40'000, 40'000, true, 0, ""},
        {40'000, 10'000, true, 0, ""},
        {39'999, 10'000, false, 1, "资产超过4万金币，才可下注哦~ "},
        {30'000, 100'000, false, 2, "您当前的金币不够下注！"},
        {50'000, 200'000, false, 3, "您当前的金币不够下注！"},
        {45'000, 50'000, false, 1, "您当前的金币不够下注！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.gold) + " / " + std::to_string(c.stake));
        setGold(c.gold);
        offers.clear();
        clearToastLayer();
        auto m = open();
        // Set directly rather than through the buttons, since reaching 100,000 would take nine
        // taps on Add.
        m->slotValue = c.stake;
        // The server's count runs on through the loop, so each row compares with the figure before
        // its own tap.
        const std::size_t before = server.count(BEGIN);
        testsupport::tap(*m->startBtn);
        pumpFor(1.1);
        EXPECT_EQ(server.count(BEGIN), before + (c.starts ? 1 : 0));
        if (c.starts) {
            EXPECT_EQ(game.pullBa, 1);
            EXPECT_TRUE(offers.empty());
        } else {
            EXPECT_EQ(toastTexts(), std::vector<std::string>{c.toast});
            ASSERT_EQ(offers.size(), 1u);
            EXPECT_EQ(offers[0].goods["roomid"], c.tier);
            EXPECT_EQ(offers[0].source, "摇摇乐金币不足");
            EXPECT_EQ(offers[0].displayKind, 3);
            EXPECT_EQ(offers[0].parent, m);
            EXPECT_EQ(game.pullBa, 0);
            EXPECT_TRUE(on(m->startBtn));
        }
        // Leaving a started row collects its play and puts game.pullBa back to 0 for the next row.
        // The pump lets the collect's reply land first; arriving later, it would overwrite the
        // gold that the next setGold puts in place.
        m->exitLayer();
        pumpFor(0.5);
    }
}

// Follows one whole play and checks the client's gold against the ledger after every payment:
// 100,000 less the 10,000 stake is 90,000, the three swaps take 30,000, and the win of 25,000 ends
// it at 85,000.
TEST_F(LayerPullBaTest, APlayRollsSwapsAtRisingCostsAndCollectsWhatTheLedgerHolds) {
    machine->type = 2;  // a pair: display type 3
    machine->winVm = 25'000;
    auto m = open();
    start(*m);
    EXPECT_EQ(server.count(BEGIN), 1u);
    EXPECT_EQ(vm(), 90'000);
    EXPECT_EQ(ledgerGold(), 90'000u);
    // Each reel is four cards longer than the one to its left.
    EXPECT_EQ(m->SpritePullSlots1->totalCount, 45);
    EXPECT_EQ(m->SpritePullSlots2->totalCount, 49);
    EXPECT_EQ(m->SpritePullSlots3->totalCount, 53);
    EXPECT_EQ(m->SpritePullSlots2->itemCards.front(), std::make_pair(2, 2));  // 0x12
    EXPECT_EQ(m->curCardType, 3);
    EXPECT_TRUE(m->endBtn->isVisible());
    EXPECT_FALSE(m->startBtn->isVisible());
    EXPECT_FALSE(m->closeBtn->isEnabled()) << "while the reels roll";
    EXPECT_FALSE(m->endBtn->isEnabled());
    EXPECT_TRUE(m->lightsOn());
    EXPECT_TRUE(m->swapBadge->isVisible());

    clearToastLayer();
    // Called directly because endBtn is disabled while the reels roll, so a tap would not get as
    // far as the check inside endReq.
    m->endReq();  // Collect while rolling only asks to wait
    EXPECT_EQ(toastTexts(), std::vector<std::string>{LayerPullBa::kWaitRollText});
    rollOut(*m);
    EXPECT_TRUE(m->closeBtn->isEnabled());
    EXPECT_TRUE(m->endBtn->isEnabled());
    EXPECT_FALSE(m->lightsOn());
    for (auto& swap : m->swapBtns) EXPECT_TRUE(swap->isEnabled());
    EXPECT_TRUE(m->resultMarker->isVisible());
    EXPECT_TRUE(m->winEffect);
    EXPECT_FALSE(m->addBtn->isEnabled());

    // The price falls with each swap of this 10,000 stake, taking the gold from 90,000 to 75,000,
    // 65,000 and 60,000.
    const std::int64_t costs[] = {15'000, 10'000, 5'000};
    std::int64_t gold = 90'000;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        testsupport::tap(*m->swapBtns[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(m->closeBtn->isEnabled());
        EXPECT_FALSE(m->resultMarker->isVisible());
        // replaceTime counts the swaps left, from 3 down to 0, and drops when the reply is
        // handled. Waiting for it makes sure the gold read below is the gold after payment.
        ASSERT_TRUE(pumpUntil([&] { return m->replaceTime == 2 - i; }));
        gold -= costs[i];
        EXPECT_EQ(vm(), gold);
        EXPECT_EQ(ledgerGold(), static_cast<std::uint64_t>(gold));
        // A swapped reel is rebuilt at length 53 whichever position it has. Reels are numbered
        // from 1, while swapBtns is indexed from 0.
        EXPECT_EQ(m->reel(i + 1)->totalCount, 53);
        rollOut(*m);
    }
    for (auto& swap : m->swapBtns) EXPECT_FALSE(swap->isEnabled()) << "no swaps left";
    EXPECT_EQ(server.count(SWAP), 3u);

    testsupport::tap(*m->endBtn);
    // The tap returns before the server has seen the request; the count rises once the loop is
    // pumped.
    EXPECT_EQ(server.count(END), 0u);
    ASSERT_TRUE(pumpUntil([&] { return game.pullBa == 0; }));
    EXPECT_EQ(server.count(END), 1u);
    EXPECT_EQ(vm(), gold + 25'000);
    EXPECT_EQ(static_cast<std::int64_t>(ledgerGold()), vm());
    EXPECT_EQ(m->winVm, 25'000);
    EXPECT_TRUE(m->startBtn->isVisible());
    EXPECT_FALSE(m->endBtn->isVisible());
    EXPECT_FALSE(m->swapBadge->isVisible());
    // The collect resets the machine for the next play: three swaps again, card backs in view and
    // the reels released.
    EXPECT_EQ(m->replaceTime, 3);
    EXPECT_TRUE(m->cardBacks[0]->isVisible());
    EXPECT_FALSE(m->SpritePullSlots1);
    EXPECT_EQ(m->goldLabel->string(), std::to_string(vm()));
    EXPECT_GE(lobby->refreshes, 1);
    ASSERT_TRUE(m->winEffect) << "a win plays the amount";
    // Start stays off while the amount is playing. The pumps of 3.9 s and 0.2 s bracket the 4 s
    // after which the effect goes and Start returns.
    EXPECT_FALSE(m->startBtn->isEnabled());
    pumpFor(3.9);
    EXPECT_TRUE(m->winEffect);
    pumpFor(0.2);
    EXPECT_FALSE(m->winEffect) << "gone after 4 s";
    EXPECT_TRUE(m->startBtn->isEnabled());
}

TEST_F(LayerPullBaTest, SingleCardsAndAWinOfNothingSayNoReward) {
    machine->type = 1;
    machine->winVm = 0;
    auto m = open();
    start(*m);
    // Drops any toast from the start, so the exact comparison after the roll sees nothing but the
    // result's text.
    clearToastLayer();
    rollOut(*m);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{LayerPullBa::kSingleText});
    EXPECT_FALSE(m->resultMarker->isVisible());
    EXPECT_FALSE(m->winEffect);
    clearToastLayer();
    testsupport::tap(*m->endBtn);
    ASSERT_TRUE(pumpUntil([&] { return game.pullBa == 0; }));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{LayerPullBa::kNoWinText});
    EXPECT_FALSE(m->winEffect);
    EXPECT_EQ(vm(), 90'000);
    EXPECT_EQ(ledgerGold(), 90'000u);
}

TEST_F(LayerPullBaTest, StartTwiceSendsOneStartAndASecondOfferWaitsForTheFirst) {
    auto m = open();
    testsupport::tap(*m->startBtn);
    testsupport::tap(*m->startBtn);
    // Goes round the button, whose disabled state could by itself explain the missing second
    // request. The start already in flight has to be what stops this one.
    m->onStart();
    ASSERT_TRUE(pumpUntil([&] { return m->SpritePullSlots1 != nullptr; }));
    // Gives a surplus request time to reach the server before the count is read.
    settle();
    EXPECT_EQ(server.count(BEGIN), 1u);
    testsupport::tap(*m->closeBtn);  // rolling: Close is off
    EXPECT_TRUE(m->parent());

    // Offers: one at a time, and none pending once the entry opened nothing.
    setGold(0);
    rollOut(*m);
    clearToastLayer();
    m->replaceReq(1);
    // Comes while the first offer is pending, so it adds neither a toast nor a second request.
    m->replaceReq(2);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"您当前的金币不够换牌！"});
    pumpFor(1.1);
    EXPECT_EQ(offers.size(), 1u);
    EXPECT_FALSE(m->payShow) << "the stand-in entry opened no window";
    m->replaceReq(1);
    pumpFor(1.1);
    EXPECT_EQ(offers.size(), 2u);

    // A window the entry opens holds the offer until it goes.
    utils::purchaseEntrySteps().pay2 = [this](const utils::PayRequest& r) {
        offers.push_back(r);
        game.tipLayer->addChild(engine::Layer::create(), 999, 4242);
    };
    m->replaceReq(1);
    pumpFor(1.1);
    EXPECT_TRUE(m->payShow);
    // The window is still on tipLayer, so this request is swallowed and the count stays at 3. Once
    // the layer is removed, the next request brings the fourth offer.
    m->replaceReq(1);
    pumpFor(1.1);
    EXPECT_EQ(offers.size(), 3u);
    game.tipLayer->removeChildByTag(4242);
    m->replaceReq(1);
    pumpFor(1.1);
    EXPECT_EQ(offers.size(), 4u);
    EXPECT_EQ(server.count(SWAP), 0u);
}

TEST_F(LayerPullBaTest, EachRefusalLeavesItsState) {
    // Start refused (the server's gold is short): nothing open, the controls back.
    ledger->with(me, [](Account& a) { a.gold = 5'000; });
    auto m = open();
    testsupport::tap(*m->startBtn);
    // The second argument is the number of such requests already seen, so the call waits for one
    // more than that.
    ASSERT_TRUE(sent(BEGIN, 0));
    ASSERT_TRUE(pumpUntil([&] { return game.pullBa == 0; }));
    EXPECT_TRUE(m->closeBtn->isEnabled());
    EXPECT_TRUE(m->addBtn->isEnabled());
    EXPECT_TRUE(m->startBtn->isVisible());
    EXPECT_FALSE(m->SpritePullSlots1);
    // A refused start costs nothing: the client keeps the figure it had, even though the ledger
    // now holds 5,000.
    EXPECT_EQ(vm(), 100'000);

    // Swap refused: the play and its reels stay, Close, Collect and the swaps come back.
    ledger->with(me, [](Account& a) { a.gold = 100'000; });
    // Start can be pressed again 2 s after a tap, so a tap without this wait would be lost.
    pumpFor(2.1);
    start(*m);
    rollOut(*m);
    ledger->with(me, [](Account& a) { a.gold = 100; });
    // Kept to compare identity later: a refused swap must leave the same reel object in place, not
    // an equal one built anew.
    auto reel = m->SpritePullSlots2;
    testsupport::tap(*m->swapBtns[1]);
    ASSERT_TRUE(sent(SWAP, 0));
    ASSERT_TRUE(pumpUntil([&] { return m->closeBtn->isEnabled(); }));
    EXPECT_EQ(m->SpritePullSlots2, reel);
    EXPECT_EQ(m->replaceTime, 3);
    EXPECT_TRUE(m->endBtn->isEnabled());
    for (auto& swap : m->swapBtns) EXPECT_TRUE(swap->isEnabled());
    EXPECT_EQ(vm(), 90'000);
    EXPECT_EQ(game.pullBa, 1);

    // Collect refused: the play stays open; Collect can be pressed again after its second.
    machine->playing = false;
    testsupport::tap(*m->endBtn);
    EXPECT_FALSE(m->endBtn->isEnabled());
    ASSERT_TRUE(sent(END, 0));
    settle();
    EXPECT_EQ(game.pullBa, 1);
    EXPECT_FALSE(m->startBtn->isVisible());
    pumpFor(1.05);
    EXPECT_TRUE(m->endBtn->isEnabled());
    EXPECT_TRUE(m->endBtn->isVisible());
}

TEST_F(LayerPullBaTest, LeavingSendsExactlyOneCollectAndALateReplyOnlySetsTheGold) {
    // Close once the reels stopped.
    auto m = open();
    start(*m);
    rollOut(*m);
    testsupport::tap(*m->closeBtn);
    EXPECT_FALSE(m->parent());
    // Leaving clears the mark at once, without waiting for the collect's reply.
    EXPECT_EQ(game.pullBa, 0);
    ASSERT_TRUE(sent(END, 0));
    settle();
    EXPECT_EQ(server.count(END), 1u);
    EXPECT_EQ(vm(), 90'000);

    // Leaving while the reels roll (the lobby's back key) collects with force.
    machine->winVm = 7'000;
    const int refreshes = lobby->refreshes;
    auto again = open();
    start(*again);
    again->exitLayer();
    // A second exit must not send a second collect. The count of 2 further down is one for the
    // closed machine above and one for this one.
    again->exitLayer();
    // Gives up the test's own reference before the reply comes, so the gold has to be updated
    // without help from the layer's owner here: 90,000 less the 10,000 stake plus the 7,000 win is
    // 87,000.
    again.reset();
    ASSERT_TRUE(sent(END, 1));
    settle();
    EXPECT_EQ(server.count(END), 2u);
    EXPECT_EQ(vm(), 87'000);
    EXPECT_EQ(static_cast<std::int64_t>(ledgerGold()), vm());
    EXPECT_GT(lobby->refreshes, refreshes + 1);
}

TEST_F(LayerPullBaTest, WithoutAStartOrSwapReplyCloseWorksAgainAfterTenSeconds) {
    // A silent server still counts the requests it gets but answers none, so the test can check
    // both what was sent and what the client does without a reply.
    server.setSilent(true);
    auto m = open();
    testsupport::tap(*m->startBtn);
    pumpFor(5);
    testsupport::tap(*m->startBtn);  // pressable again after 2 s, but the start is in flight
    // Brings the time since the start to 9.9 s, just short of the 10 s limit; the 0.2 s that
    // follows crosses it.
    pumpFor(4.9);
    EXPECT_EQ(server.count(BEGIN), 1u);
    EXPECT_FALSE(m->closeBtn->isEnabled());
    pumpFor(0.2);
    EXPECT_TRUE(m->closeBtn->isEnabled());
    EXPECT_TRUE(sent(WEALTH, 0)) << "the server is asked for the gold";
    EXPECT_EQ(server.count(BEGIN), 1u);
    testsupport::tap(*m->closeBtn);
    EXPECT_FALSE(m->parent());
    // Without a reply the client cannot know whether the server opened a play, so it collects on
    // leaving in case the stake was taken.
    EXPECT_TRUE(sent(END, 0)) << "a start was sent: leaving collects";
    settle();
    EXPECT_EQ(server.count(END), 1u);

    // The same for a swap that gets no reply.
    server.setSilent(false);
    auto again = open();
    start(*again);
    rollOut(*again);
    // Silenced after the reels have stopped, so the play itself opens normally and just the swap
    // goes unanswered.
    server.setSilent(true);
    testsupport::tap(*again->swapBtns[0]);
    ASSERT_TRUE(sent(SWAP, 0));
    pumpFor(9.9);
    EXPECT_FALSE(again->closeBtn->isEnabled());
    pumpFor(0.2);
    EXPECT_TRUE(again->closeBtn->isEnabled());
}

TEST_F(LayerPullBaTest, HelpShopAndTheUpdateFromTheLobby) {
    auto m = open();
    testsupport::tap(*m->helpBtn);
    auto help = testsupport::findAll<PullBaHelp>(*m);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0]->localZOrder(), 9);
    // Taps a point on the screen and not a button: a touch there is enough to close the help.
    testsupport::tap(engine::Vec2{10, 10});
    EXPECT_TRUE(testsupport::findAll<PullBaHelp>(*m).empty());
    testsupport::tap(*m->shopBtn);
    EXPECT_EQ(lobby->shops, 1);
    game.player["vm"] = 123;
    // The label does not follow game.player by itself; update() is what copies the new gold into
    // it.
    m->update();
    EXPECT_EQ(m->goldLabel->string(), "123");
}

// The server's cards and types as they may come: types outside the table show no result,
// card bytes outside the deck still make a reel, a swap naming no reel changes nothing, and a
// negative win is no win.
TEST_F(LayerPullBaTest, BadRecordsFromTheServerLeaveAConsistentMachine) {
    // The handlers hold these by reference and send whatever is in them when a request arrives, so
    // each body must be filled before the tap that asks for it.
    Bytes beginReply, swapReply, endReply;
    server.onRequest(BEGIN, [&](test_support::TestGameServer& s, const auto&) {
        s.send(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, beginReply);
    });
    server.onRequest(SWAP, [&](test_support::TestGameServer& s, const auto&) {
        s.send(NET_CONFIG::MSG_RESP_LOTTERY_SWAP, swapReply);
    });
    server.onRequest(END, [&](test_support::TestGameServer& s, const auto&) {
        s.send(NET_CONFIG::MSG_RESP_LOTTERY_END, endReply);
    });
    struct Case {
        std::vector<std::uint8_t> cards;
        std::uint8_t type;
    } cases[] = {{{0x00, 0x0E, 0x5F}, 0}, {{0x01, 0x02, 0x03}, 14}, {{0xFF, 0x10, 0x20}, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        beginReply = slot::beginBody(c.cards, 9, c.type, 0);
        auto m = open();
        clearToastLayer();
        start(*m);
        EXPECT_EQ(m->SpritePullSlots1->totalCount, 45);
        rollOut(*m);
        const bool shown = c.type == 0;  // server type 0 is outside the table too
        EXPECT_FALSE(m->resultMarker->isVisible());
        EXPECT_FALSE(m->winEffect);
        EXPECT_TRUE(toastTexts().empty() || !shown);
        // A swap reply naming reel 4: the play stays, the controls come back.
        swapReply = slot::swapBody(0x05, 4, 2, 0);
        auto before = m->SpritePullSlots1;
        testsupport::tap(*m->swapBtns[0]);
        ASSERT_TRUE(pumpUntil([&] { return m->closeBtn->isEnabled(); }));
        EXPECT_EQ(m->replaceTime, 3);
        EXPECT_EQ(m->SpritePullSlots1, before);
        // A negative win is no win; the gold is what the reply says.
        endReply = slot::endBody(1, -500, 77'000);
        clearToastLayer();
        testsupport::tap(*m->endBtn);
        ASSERT_TRUE(pumpUntil([&] { return game.pullBa == 0; }));
        EXPECT_EQ(toastTexts(), std::vector<std::string>{LayerPullBa::kNoWinText});
        EXPECT_FALSE(m->winEffect);
        EXPECT_EQ(vm(), 77'000);
        m->exitLayer();
        // The collect's reply left 77,000 on the client; each case starts from the same gold
        // again.
        game.player["vm"] = 100'000;
    }
}

// Replies can come in another order than their requests: a collect's answer that arrives while
// a start waits must not leave the play that start then opens unmarked (leaving would not
// collect it).
TEST_F(LayerPullBaTest, APlayOpenedAfterAStrayCollectReplyIsStillMarkedAndCollectedOnLeaving) {
    auto m = open();
    server.setSilent(true);
    // Both requests are made by direct calls and left unanswered, so that the test can deliver the
    // two replies itself in the reverse order.
    m->onStart();
    m->endReq(true);
    frame();
    server.send(NET_CONFIG::MSG_RESP_LOTTERY_END, slot::endBody(1, 0, 100'000));
    pumpFor(0.1);
    server.send(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, slot::beginBody({0x01, 0x12, 0x23}, 9, 1, 0));
    pumpFor(0.1);
    server.setSilent(false);
    ASSERT_TRUE(m->endBtn->isVisible()) << "the start's reply opened a play";
    EXPECT_EQ(game.pullBa, 1);
    // The forced collect above is already in this count, so the check after leaving asks for a
    // further one.
    const std::size_t collects = server.count(END);
    m->exitLayer();
    EXPECT_TRUE(sent(END, collects)) << "leaving collects the open play";
    EXPECT_EQ(game.pullBa, 0);
}

TEST_F(LayerPullBaTest, FuzzedRepliesNeverBreakTheMachine) {
    // The fixed seed makes a failing run repeatable with the same build.
    std::mt19937 rng(11);
    auto bytes = [&](std::size_t n) {
        Bytes b;
        for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(rng()));
        // The first byte of a reply says whether it was accepted. Purely random bytes would rarely
        // give a 1, and the code behind that check would hardly run.
        if (!b.empty() && rng() % 2) b[0] = 1;  // mostly accepted replies
        return b;
    };
    auto m = open();
    const int ids[] = {NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, NET_CONFIG::MSG_RESP_LOTTERY_SWAP,
                       NET_CONFIG::MSG_RESP_LOTTERY_END};
    for (int i = 0; i < 150; ++i) {
        switch (rng() % 4) {
            case 0: m->onStart(); break;
            // Draws 0 to 4, so it also asks for 0 and 4, which name no reel.
            case 1: m->replaceReq(static_cast<int>(rng() % 5)); break;
            case 2: m->endReq(rng() % 2); break;
            default: break;
        }
        server.setSilent(true);
        server.send(static_cast<std::uint16_t>(ids[rng() % 3]), bytes(rng() % 16));
        server.setSilent(false);
        // Between 0 and 1.95 s a round, so replies land during rolls, after them and across the
        // buttons' own timers.
        pumpFor(0.05 * static_cast<double>(rng() % 40));
        // Start and Collect share their place: never both shown.
        EXPECT_NE(m->startBtn->isVisible(), m->endBtn->isVisible());
        EXPECT_GE(m->replaceTime, 0);
        EXPECT_LE(m->replaceTime, 3);
        // Reads as an implication: if Collect is visible, a play must be marked open, or leaving
        // would not collect it.
        EXPECT_EQ(game.pullBa == 1 || !m->endBtn->isVisible(), true);
    }
    m->exitLayer();
    EXPECT_EQ(game.pullBa, 0);
}

// The development server's machine deals from a shuffled deck, ranks the hand and pays the
// stake times the hand's display type at the collect.
TEST_F(LayerPullBaTest, TheShuffledMachinePaysWhatTheHandIsWorth) {
    machine->deck.clear();
    machine->shuffleSeed = 5;
    auto m = open();
    // Four stakes of 10,000 take at most 40,000 of the 100,000, so even without a win the gold
    // stays above the 40,000 gate.
    for (int play = 0; play < 4; ++play) {
        SCOPED_TRACE(play);
        const std::uint64_t before = ledgerGold();
        start(*m);
        const auto hand = machine->hand;
        ASSERT_EQ(hand.size(), 3u);
        EXPECT_EQ(m->SpritePullSlots1->itemCards.front(), std::make_pair(hand[0] & 15, (hand[0] >> 4) + 1));
        rollOut(*m);
        testsupport::tap(*m->endBtn);
        ASSERT_TRUE(pumpUntil([&] { return game.pullBa == 0; }));
        // With no card type the fallback of -1 would ask for a win of -10,000, which fails the
        // check. A display type of 3 at this stake pays 30,000, a net gain of 20,000 in the
        // ledger.
        const int display = m->curCardType.value_or(-1);
        EXPECT_EQ(m->winVm, 10'000 * display);
        EXPECT_EQ(ledgerGold(), before - 10'000 + static_cast<std::uint64_t>(m->winVm));
        EXPECT_EQ(static_cast<std::int64_t>(ledgerGold()), vm());
        // Outlasts the 4 s win effect, during which Start is disabled and the next round's tap
        // would do nothing.
        pumpFor(4.1);
    }
}

// Three reels rolling and the slot machine's ticker scrolling: the headless frame stays far
// under the frame budget.
TEST_F(LayerPullBaTest, BenchmarkRollingReelsAndAScrollingTicker) {
#ifdef CLIENT_SANITIZED
    GTEST_SKIP() << "timings are not measured in a sanitizer build";
#endif
    auto m = open();
    start(*m);
    m->pullBaBroad->update({{"type", 1}, {"msg", std::string(300, 'x')}});
    pumpFor(2);
    std::vector<double> times;
    // Times 120 steps of simulated time, 4 s in all, by the real clock.
    for (int i = 0; i < 120; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        clock.advance(1.0 / 30);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Shows that the last reel was still rolling when sampling ended, so the timings do not come
    // from an idle machine.
    EXPECT_FALSE(m->SpritePullSlots3->isInStopState());
    std::sort(times.begin(), times.end());
    // Takes the median, so a few frames delayed by a busy host do not fail the test. The limit of
    // 0.5 ms compares with about 33 ms for a frame at 30 per second.
    EXPECT_LT(times[times.size() / 2], 0.5);
}

// The top-up offer's tier by how much gold the stake lacks, also for gold figures the server
// may send far past any stake (which used to overflow the subtraction).
TEST(PullBaTopUpTier, RanksTheShortfallWhateverTheGoldFigure) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t stake, gold;
        int tier;
    } cases[] = {
        {10'000, 9'000, 1},     {70'000, 10'001, 1},  {70'000, 10'000, 2},    {110'000, 10'000, 2},
        {110'001, 10'000, 3},   {10'000, kMin + 192, 3}, {10'000, kMin, 3},   {10'000, kMax, 1},
        {kMax, -1, 3},          {kMin, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayerPullBa::difference(c.stake, c.gold), c.tier) << c.stake << " against " << c.gold;
}

}  // namespace
