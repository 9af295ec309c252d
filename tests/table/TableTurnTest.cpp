// The turn ring, its sounds and the give-up when the own time runs out; the operation tips.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <engine/ProgressTimer.h>

#include "table/TableControl.h"
#include "table/TableFixture.h"
#include "table/TableTurn.h"
#include "utils/Sound.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace PS = Constants::PLAYER_GAME_STATE;

// Notes the scheduler time of a give-up request, so a test can check both how many came and at
// which second of the turn.
class TurnTable : public LayerTable {
public:
    void giveupReq() override { giveUps.push_back(engine::Director::instance().scheduler().now()); }
    std::vector<double> giveUps;
};

class TableTurnTest : public TableBuildFixture {
protected:
    // The sound log is shared between tests, so entries left by an earlier one are dropped before
    // a table is built.
    TableTurnTest() { utils::clearSoundRequests(); }

    // The own seat 0 and bots at seats 1..others, all playing (gender 1, male).
    TurnTable& table(int others, std::optional<int> actionTime = {}) {
        game.tableLevel = 1;
        // The time goes into entry 1 of the rooms to match the table level set above. Without an
        // argument the entry stays as it is, and the first test shows that this means a turn of 20
        // seconds.
        if (actionTime) game.rooms[1]["actionTime"] = *actionTime;
        json users = json::array({user(kOwnUid, 0, PS::PLAYING)});
        for (int seat = 1; seat <= others; ++seat) {
            users.push_back(user(100 + seat, seat, PS::PLAYING));
            users.back()["gender"] = 1;
        }
        game.roomUsers = users;
        game.myRoomPos = 0;
        auto scene = engine::Scene::create();
        director.runWithScene(scene);
        auto layer = std::make_shared<TurnTable>();
        layer->build();
        scene->addChild(layer, 1);
        game.curLayer = layer;
        // One frame runs before the log is cleared and the clock is read, so sounds asked for
        // while the table is set up do not count as sounds of the turn.
        frame();
        utils::clearSoundRequests();
        start_ = engine::Director::instance().scheduler().now();
        // The reference stays good after the local pointer is gone because the running scene keeps
        // the layer as its child.
        return *layer;
    }
    // Seconds after the turn began at which the file played.
    std::vector<double> timesOf(const std::string& file) const {
        std::vector<double> out;
        // Sounds fall on frames, so the times are rounded to a tenth of a second: one asked for
        // 15.03 s after the start becomes round(150.3) / 10 = 15 and can be compared exactly.
        for (const auto& r : utils::soundRequests())
            if (r.file == file) out.push_back(std::round((r.time - start_) * 10) / 10);
        return out;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& r : utils::soundRequests()) out.push_back(r.file);
        return out;
    }
    static engine::Color3B colour(const engine::NodePtr& ring) { return ring->color(); }

    double start_ = 0;
};

// The clock stops at 9.9, 10.6, 16.6 and 20.1 seconds of a 20 second turn: green just before the
// half, yellow just after it, red near the end, and past the end at the last stop.
TEST_F(TableTurnTest, AnUntouchedOwnTurnWarnsThenGivesUpAtTheEnd) {
    TurnTable& t = table(2);
    t.actorLocation = 5;
    t.onPlayerTurn(5);
    ASSERT_TRUE(t.myProgress && t.myProgress->isVisible());
    clock.advance(9.9);
    EXPECT_EQ(colour(t.myProgress), TableTurn::kGreen);
    clock.advance(0.7);
    EXPECT_EQ(colour(t.myProgress), TableTurn::kYellow);
    clock.advance(6.0);
    EXPECT_EQ(colour(t.myProgress), TableTurn::kRed);
    EXPECT_TRUE(t.giveUps.empty());
    clock.advance(3.5);
    EXPECT_EQ(timesOf("audio/self_time.mp3"), std::vector<double>{2.0});
    // the tick due with the end still sounds: the ring stops only after it
    EXPECT_EQ(timesOf("audio/wait_time_tip.mp3"), (std::vector<double>{15, 16, 17, 18, 19, 20}));
    ASSERT_EQ(t.giveUps.size(), 1u);
    // The end is noticed on a frame, not at the exact moment, hence the small tolerance.
    EXPECT_NEAR(t.giveUps[0] - start_, 20, 0.05);
    EXPECT_FALSE(t.myProgress->isVisible());
    clock.advance(3);
    EXPECT_EQ(timesOf("audio/wait_time_tip.mp3").size(), 6u) << "the hidden ring ticks no more";
}

TEST_F(TableTurnTest, AnOwnFollowStopsTheRingItsTicksAndTheGiveUp) {
    TurnTable& t = table(2);
    t.actorLocation = 5;
    t.onPlayerTurn(5);
    // Two ticks have sounded by now. The ten seconds after the follow run to 26, past the end at
    // 20, so a timer still alive would show as further ticks or a give-up.
    clock.advance(16);
    t.showFollowVm(5);
    clock.advance(10);
    EXPECT_EQ(timesOf("audio/wait_time_tip.mp3"), (std::vector<double>{15, 16}));
    EXPECT_TRUE(t.giveUps.empty());
    EXPECT_FALSE(t.myProgress->isVisible());
}

TEST_F(TableTurnTest, NoGiveUpWhenOnlyThePlayerIsLeftAtTheEnd) {
    TurnTable& t = table(1);
    t.actorLocation = 5;
    t.onPlayerTurn(5);
    clock.advance(10);
    (*t.seat(1))["gameState"] = PS::GIVE_UP;
    // This runs to 21 s, past the end. The other player left the hand in mid-turn, so the players
    // still in have to be counted when the time runs out, not when the turn begins.
    clock.advance(11);
    EXPECT_TRUE(t.giveUps.empty());
    EXPECT_FALSE(t.myProgress->isVisible());
}

TEST_F(TableTurnTest, TheRoomsTurnTimeSetsThePhases) {
    TurnTable& t = table(2, 30);
    t.actorLocation = 1;
    t.onPlayerTurn(1);
    ASSERT_TRUE(t.otherProgress && t.otherProgress->isVisible());
    // A ring that does not exist yet counts as hidden.
    EXPECT_FALSE(t.myProgress && t.myProgress->isVisible());
    // The stops are at 14.9, 15.6, 24.6 and 30.6 seconds: with a 30 second turn yellow comes
    // around 15 s instead of 10.
    clock.advance(14.9);
    EXPECT_EQ(colour(t.otherProgress), TableTurn::kGreen);
    clock.advance(0.7);
    EXPECT_EQ(colour(t.otherProgress), TableTurn::kYellow);
    clock.advance(9.0);
    EXPECT_EQ(colour(t.otherProgress), TableTurn::kRed);
    clock.advance(6);
    EXPECT_FALSE(t.otherProgress->isVisible());
    EXPECT_TRUE(timesOf("audio/wait_time_tip.mp3").empty()) << "only the own turn warns";

    t.actorLocation = 5;
    t.onPlayerTurn(5);
    // The first turn took 30.6 s, so the start is moved to measure the second one from its own
    // beginning. The ticks at 25 and 26 show that the warning starts 5 s before the end, as it
    // does at 15 of 20.
    start_ = engine::Director::instance().scheduler().now();
    clock.advance(26.1);
    EXPECT_EQ(timesOf("audio/wait_time_tip.mp3"), (std::vector<double>{25, 26}));
}

TEST_F(TableTurnTest, ATurnOfAnEmptySeatOrWithOnePlayerDrawsNothing) {
    TurnTable& t = table(1);
    t.onPlayerTurn(5);
    t.onPlayerTurn(3);  // nobody sits there
    EXPECT_FALSE(t.myProgress->isVisible()) << "the previous ring is hidden all the same";
    EXPECT_FALSE(t.otherProgress && t.otherProgress->isVisible());
    // The turn is recorded even though no ring is drawn for it.
    EXPECT_EQ(t.currentTurner, 3);
    (*t.seat(1))["gameState"] = PS::GIVE_UP;
    t.onPlayerTurn(5);
    EXPECT_FALSE(t.myProgress->isVisible());
}

TEST_F(TableTurnTest, FollowVoicesCountUpToThreeAndTipsStandBesideTheSeat) {
    TurnTable& t = table(4);
    // The same follow comes four times. The fourth repeats the third voice, and the "m" in the
    // names comes from the gender given to the bots.
    for (int i = 0; i < 4; ++i)
        TableControl::onFollowVm(t, {{"pos", 1}, {"actorPos", 2}, {"addGold", 50}, {"vm", 4000}});
    std::vector<std::string> voices;
    for (const std::string& f : files())
        if (f.find("follow") != std::string::npos) voices.push_back(f);
    EXPECT_EQ(voices, (std::vector<std::string>{"audio/m_follow1.mp3", "audio/m_follow2.mp3", "audio/m_follow3.mp3",
                                                "audio/m_follow3.mp3"}));

    struct Case {
        int location;
        bool mirrored;
        float dx;
    };
    for (const Case& c : {Case{2, true, -70}, Case{4, false, 70}, Case{5, false, 0}}) {
        // Tips left by the follows or by the previous case carry the same name and would be found
        // by the search below. They are collected first because removing a child changes the list
        // being walked.
        std::vector<engine::NodePtr> old;
        for (auto& child : t.children())
            if (child->name() == "operateTip") old.push_back(child);
        for (auto& child : old) child->removeFromParent();
        t.showOperateTip(c.location, "giveup");
        frame();
        engine::NodePtr tip;
        for (auto& child : t.children())
            if (child->name() == "operateTip") tip = child;
        ASSERT_TRUE(tip) << c.location;
        EXPECT_EQ(tip->isFlippedX(), c.mirrored) << c.location;
        EXPECT_FLOAT_EQ(tip->position().x, game.playerPositions[c.location].x + c.dx) << c.location;
    }
    utils::clearSoundRequests();
    // Seat records are keyed by the location as text. With the record gone, the tip must not ask
    // for a voice either.
    t.players.erase("3");  // the seat has left
    t.showOperateTip(3, "giveup");
    EXPECT_TRUE(files().empty());
}

}  // namespace
