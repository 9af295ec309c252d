// The online-reward chest against the game server: the first query, the countdown and its
// ticks, the two bobbing styles, a claim that pays, the last reward, replies that come late
// or carry odd values.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <engine/ParticleSystem.h>

#include "net/NET_CONFIG.h"
#include "sim/scripts/OnlineRewardScript.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"
#include "table/TableTreasure.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace reward = test_support::online_reward_script;
namespace TT = TableTreasure;
// One request serves two purposes, told apart by its single body byte: 0 asks for the time left
// and 1 claims the reward. Both are answered with kReply.
constexpr std::uint16_t kAsk = NET_CONFIG::MSG_REQ_REWARD_COIN;
constexpr std::uint16_t kReply = NET_CONFIG::MSG_RESP_REWARD_COIN;

class TableTreasureTest : public TableWireFixture {
protected:
    TableTreasureTest() {
        // Each request is recorded, but it is answered only while a test has set answer. Tests
        // that leave it empty send the reply themselves and so choose when it arrives.
        server.onRequest(kAsk, [this](test_support::TestGameServer& srv, const test_support::TestGameServer::Request& q) {
            asks.push_back(q.body);
            if (answer) srv.send(kReply, reward::replyBody(*answer));
        });
    }
    // Connecting forgets the countdown, so a stored one is put in between connect and entry.
    void sit(std::optional<double> stored = std::nullopt) {
        setup = room::BotTable{.ownVm = 200000};
        if (!Net.isConnected()) connect();
        game.onLineTime = stored;
        // On a repeated sit an old table is still running, so runningTable alone would be true at
        // once. Waiting for another curLayer makes sure that the new table is the one being
        // tested.
        const MainLayerPtr before = game.curLayer;
        Net.enterTableHandle(setup.level, 0, 0, "");
        ASSERT_TRUE(pumpUntil([&] { return runningTable() && game.curLayer != before; }));
    }
    std::shared_ptr<engine::Button> chest() { return TT::treasureBtn(table()); }
    std::string label() {
        auto l = TT::treasureLabel(table());
        return l ? l->string() : "<none>";
    }
    // Runs to just after the chest's next tick.
    void nextTick() {
        const double before = game.onLineTime.value_or(0);
        // A tick is recognised by the stored value changing, so this works below zero as well,
        // where the label no longer changes.
        ASSERT_TRUE(pumpUntil([&] { return game.onLineTime && *game.onLineTime != before; }));
    }
    std::int64_t gold() const { return game.player.value("vm", std::int64_t{0}); }
    std::vector<Bytes> asks;
    std::optional<reward::Reply> answer;
};

TEST_F(TableTreasureTest, TheFirstEntryAsksOnceAndAKnownCountdownGoesOn) {
    answer = reward::Reply{.seconds = 125};
    sit();
    ASSERT_TRUE(pumpUntil([&] { return game.onLineTime.has_value(); }));
    // With no stored countdown the table asks once on entry, with the byte 0 that claims nothing.
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0], Bytes{0});
    EXPECT_GE(*game.onLineTime, 124) << "the reply's seconds, maybe one tick on";
    ASSERT_TRUE(chest());
    // Put back to 125 because a tick may have passed since the reply; the texts below need the
    // exact value of 2 * 60 + 5 seconds.
    game.onLineTime = 125;
    EXPECT_EQ(chest()->position(), TT::treasureBtnPos);

    // A tap tells the minutes and seconds left and sends nothing.
    testsupport::tap(*chest());
    frame();
    EXPECT_TRUE(shows("还需在线2分5秒才能领取"));
    nextTick();
    // A tick first writes the label and then lowers the value, so the label shows 02:05 while 124
    // is already stored. The next table therefore begins with 02:04.
    EXPECT_EQ(label(), "02:05");
    EXPECT_EQ(game.onLineTime, 124);

    // A new table asks nothing and counts on from the stored value.
    Net.changeTableHandle(1, 0);
    ASSERT_TRUE(pumpUntil([&] { return state->changeRequests.size() == 1 && chest() && label() == "02:04"; }));
    settle();
    EXPECT_EQ(asks.size(), 1u);
}

TEST_F(TableTreasureTest, TheLastSecondThenTheFifteenPointBob) {
    sit(1);
    nextTick();
    // The same order at the end of the countdown: this tick shows the last second and stores 0,
    // and only the tick after it finds 0, clears the label and starts the bobbing.
    EXPECT_EQ(label(), "00:01");
    EXPECT_EQ(game.onLineTime, 0);
    EXPECT_FALSE(TT::bobbing(table()));
    nextTick();
    EXPECT_EQ(label(), "");
    EXPECT_TRUE(TT::bobbing(table()));
    pumpFor(1.0);
    EXPECT_NEAR(chest()->position().y, TT::treasureBtnPos.y + 15, 2.0) << "up 15 points in a second";
    EXPECT_TRUE(asks.empty());
}

TEST_F(TableTreasureTest, AClaimThatPaysRaisesTheGoldAtOnceAndToastsTwoSecondsLater) {
    sit(0);
    nextTick();
    ASSERT_TRUE(TT::bobbing(table()));
    const std::int64_t before = gold();
    // Set after sitting down. With a stored 0 the entry asks nothing, so the tap's claim is the
    // request that gets this reply.
    answer = reward::Reply{.result = 1, .gold = 500, .seconds = 600, .isfinish = 1};
    testsupport::tap(*chest());
    ASSERT_TRUE(pumpUntil([&] { return gold() == before + 500; }));
    EXPECT_EQ(asks.back(), Bytes{1});
    EXPECT_EQ(game.onLineTime, 600);
    auto particles = testsupport::findAll<engine::ParticleSystem>(table());
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0]->position(), TT::treasureBtnPos);
    EXPECT_EQ(particles[0]->localZOrder(), TT::kParticleZ);
    EXPECT_FALSE(shows("恭喜您获得在线奖励500金币"));
    // Measured on the scheduler's clock, on which the toast's delay is checked below: absent 1.9
    // seconds after the payment and shown by 2.1.
    const double paidAt = director.scheduler().now();

    nextTick();
    EXPECT_EQ(label(), "10:00");
    // Leaves time for the chest to move back from wherever the bobbing had taken it.
    pumpFor(0.3);
    EXPECT_FALSE(TT::bobbing(table()));
    EXPECT_EQ(chest()->position(), TT::treasureBtnPos) << "the chest goes home";

    // The end of a hand stops the table layer's actions; the toast still comes.
    table().stopAllActions();
    table().cleanTable();
    ASSERT_TRUE(pumpUntil([&] { return director.scheduler().now() >= paidAt + 1.9; }));
    EXPECT_FALSE(shows("恭喜您获得在线奖励500金币"));
    ASSERT_TRUE(pumpUntil([&] { return director.scheduler().now() >= paidAt + 2.1; }));
    EXPECT_TRUE(shows("恭喜您获得在线奖励500金币"));
}

TEST_F(TableTreasureTest, TheLastRewardRemovesTheChestForGood) {
    sit(0);
    // isfinish = 0 is the value that ends the rewards and sets finishTreasure; the paying claim
    // above carries 1 and keeps its chest.
    answer = reward::Reply{.result = 1, .gold = 500, .seconds = 0, .isfinish = 0};
    TT::onTap(table());
    ASSERT_TRUE(pumpUntil([&] { return !chest(); }));
    EXPECT_TRUE(game.finishTreasure);
    Net.changeTableHandle(1, 0);
    ASSERT_TRUE(pumpUntil([&] { return state->changeRequests.size() == 1; }));
    settle();
    // Longer than a tick, so a chest brought back by the new table's countdown would be seen.
    pumpFor(1.5);
    EXPECT_FALSE(chest());
}

TEST_F(TableTreasureTest, AReplyAfterTheTableIsGoneStoresItsValuesAndDrawsNothing) {
    sit(0);
    const std::int64_t before = gold();
    TT::onTap(table());
    // The claim must have reached the server before the scene is replaced. As answer is empty the
    // reply is still open, and the test sends it by hand once the table is gone.
    ASSERT_TRUE(pumpUntil([&] { return asks.size() == 1; }));
    std::weak_ptr<engine::Node> old = game.curLayer;
    director.runWithScene(engine::Scene::create());
    frame();
    server.send(kReply, reward::replyBody({.result = 1, .gold = 300, .seconds = 600, .isfinish = 0}));
    ASSERT_TRUE(pumpUntil([&] { return game.onLineTime == 600; }));
    EXPECT_EQ(gold(), before + 300);
    EXPECT_TRUE(game.finishTreasure);
    // Runs past the two seconds after which a toast would follow, so a delayed step that still
    // reached for the old table would show up here.
    pumpFor(2.5);
    EXPECT_TRUE(testsupport::findAll<engine::ParticleSystem>(*director.runningScene()).empty());
}

TEST_F(TableTreasureTest, OddRepliesChangeOnlyWhatTheyCarry) {
    struct Case {
        const char* name;
        Bytes body;
        std::optional<double> seconds;  // onLineTime afterwards
        std::int64_t goldAdded;
        bool bobs;
        bool chestLeft;
    };
    // Each case starts from 77 seconds, so 77 in the result means untouched. The short body begins
    // with a result of 1 and breaks off inside the next value: it must not pay, nor store
    // half-read numbers.
    const Case cases[] = {
        {"negative seconds: ready", reward::replyBody({.result = 0, .seconds = -30}), -30, 0, true, true},
        {"result 2 pays as well", reward::replyBody({.result = 2, .gold = 40, .seconds = 600}), 600, 40, false, true},
        {"a body cut short changes nothing", Bytes{1, 0x10, 0, 0}, 77, 0, false, true},
        {"empty body", Bytes{}, 77, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each round, since a finished reward carried over would keep the chest from
        // being drawn.
        game.finishTreasure = false;
        sit(77);
        if (!chest()) TT::addTreasureBtn(table());
        // Any bobbing already under way is stopped, so that bobbing seen afterwards comes from the
        // reply of this case.
        chest()->stopActionByTag(TT::kBobTag);
        const std::int64_t before = gold();
        TT::sendOnlineBounty(table(), 0);
        deliverAndSettle(kReply, c.body);
        ASSERT_TRUE(game.onLineTime);
        EXPECT_NEAR(*game.onLineTime, *c.seconds, 3) << "the reply's seconds, a tick or two on";
        EXPECT_EQ(gold(), before + c.goldAdded);
        EXPECT_EQ(TT::bobbing(table()), c.bobs);
        EXPECT_EQ(static_cast<bool>(chest()), c.chestLeft);
        // The reply handler of this round is dropped so that it cannot act on a reply meant for
        // the next one.
        Net.onLineCb = nullptr;
    }
}

}  // namespace

namespace {

// Against the development server's online reward: 500 gold every 10 minutes, three times.
class OnlineRewardScriptTest : public TableWireFixture {
protected:
    // Declared before script, whose initializer passes the ledger on; members are initialised in
    // the order of their declaration. serverNow is read through this at each call, so a test moves
    // the server's time just by assigning it.
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>(test_support::Account{.gold = 1000});
    double serverNow = 0;
    std::shared_ptr<reward::State> script =
        reward::installReplies(server, ledger, {}, [this] { return serverNow; });
};

TEST_F(OnlineRewardScriptTest, ThreeClaimsTenMinutesApartPayAndTheLastEndsTheChest) {
    sitAt(room::BotTable{.ownVm = 200000});
    ASSERT_TRUE(pumpUntil([] { return game.onLineTime.has_value(); }));
    EXPECT_NEAR(*game.onLineTime, 600, 2);

    // A claim before the time is up pays nothing and tells the seconds left.
    serverNow = 100;
    // Only the client's countdown is set to 0, which lets the tap send a claim. The server still
    // counts 600 - 100 = 500 seconds, refuses the payment and sends the true time back.
    game.onLineTime = 0;
    TT::onTap(table());
    ASSERT_TRUE(pumpUntil([] { return game.onLineTime > 400; }));
    EXPECT_NEAR(*game.onLineTime, 500, 2);
    EXPECT_EQ(ledger->get(test_support::Ledger::kUnsignedUid).gold, 1000u);

    for (int reward = 1; reward <= 3; ++reward) {
        SCOPED_TRACE(reward);
        // The server's clock stands at 600, 1200 and 1800, each time a full interval after the
        // last payment, so the ledger goes from 1000 to 1500, 2000 and 2500. The third claim is
        // the one that takes the chest away.
        serverNow = 600.0 * reward;
        game.onLineTime = 0;
        const std::int64_t before = game.player.value("vm", std::int64_t{0});
        TT::onTap(table());
        ASSERT_TRUE(pumpUntil([&] { return game.player.value("vm", std::int64_t{0}) == before + 500; }));
        EXPECT_EQ(ledger->get(test_support::Ledger::kUnsignedUid).gold, 1000u + 500u * reward);
        EXPECT_EQ(static_cast<bool>(TT::treasureBtn(table())), reward < 3);
    }
    EXPECT_TRUE(game.finishTreasure);
}

}  // namespace
