// Chips, stakes and pot at the card table: how amounts become chips and where they fly, the
// follow, raise, compare and all-in displays with the own echo, the all-in overlay over time,
// the pot of a running hand drawn from the snapshot, and locations the chips cannot place.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <engine/Actions.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "Tag.h"
#include "table/TableFixture.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace PS = Constants::PLAYER_GAME_STATE;

// Records the calls the chips make into the turn timer, the tips and the action bar.
class RecordingTable : public LayerTable {
public:
    // Keeps the call as "location:operate" and does not pass it on to LayerTable, so the tests can
    // compare calls and their order without tips being drawn.
    void showOperateTip(int location, const std::string& operate) override {
        tips.push_back(std::to_string(location) + ":" + operate);
    }
    void stopWaitOperate(int location) override { stopped.push_back(location); }
    // Keeps the ownTurn flag of each call. The list shows whether the bar was touched and with
    // which value, so an empty list means it was left alone.
    void updateOperateBtns(bool ownTurn) override { barUpdates.push_back(ownTurn); }
    std::vector<std::string> tips;
    std::vector<int> stopped;
    std::vector<bool> barUpdates;
};

// Builds a table from a snapshot and calls its chip methods directly. Results are read in three
// places: the sprites under chipNode, the numbers in the seat and table records, and the calls
// RecordingTable kept.
class TableChipsTest : public TableBuildFixture {
protected:
    // A table layer of its own in a plain scene, built from the snapshot as the scene builds it.
    RecordingTable& sitRecording(const json& users, int ownSeat) {
        // The snapshot must be complete in `game` before build() runs, because the layer takes its
        // seats and its pot from there.
        game.tableLevel = 1;
        game.roomUsers = users;
        game.myRoomPos = ownSeat;
        auto scene = engine::Scene::create();
        director.runWithScene(scene);
        auto layer = std::make_shared<RecordingTable>();
        layer->build();
        scene->addChild(layer, 1);
        frame();
        layer->barUpdates.clear();  // the build's own update
        layer->stopped.clear();
        return *layer;
    }
    // Own seat 0 playing, location 1 (seat 1) and 2 (seat 2) playing with 5000 each.
    RecordingTable& handOfThree() {
        return sitRecording(json::array({user(kOwnUid, 0, PS::PLAYING), user(101, 1, PS::PLAYING),
                                         user(102, 2, PS::PLAYING)}),
                            0);
    }
    // Collects the image names of the sprites under chipNode. A multiset ignores the drawing order
    // but still counts equal chips, so two 200s differ from one.
    static std::multiset<std::string> chipFrames(const LayerTable& t) {
        std::multiset<std::string> frames;
        for (const auto& child : t.chipNode->children())
            if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child)) frames.insert(sprite->source());
        return frames;
    }
    static std::multiset<std::string> chips(std::initializer_list<int> values) {
        std::multiset<std::string> frames;
        for (int v : values) frames.insert("#chip_" + std::to_string(v) + ".png");
        return frames;
    }
    // A missing field reads as 0, so a check for 0 also holds where the field was not written at
    // all.
    static std::int64_t num(const json& record, const char* field) { return record.value(field, std::int64_t{0}); }
    // The edges belong to the area, so a chip lying exactly on the border counts as inside.
    static bool inArea(const LayerTable& t, engine::Vec2 p) {
        const engine::Rect& a = t.chipArea;
        return p.x >= a.minX() && p.x <= a.maxX() && p.y >= a.minY() && p.y <= a.maxY();
    }
};

TEST_F(TableChipsTest, AStakeBecomesChipsThatFlyFromTheSeatIntoTheChipArea) {
    LayerTable& t = handOfThree();
    struct Case {
        std::int64_t amount;
        std::multiset<std::string> chips;
        const char* maxChip;
    };
    // The amount is split from the largest chip down: 4000 is 3000 and 1000, and 15 is a single 10
    // with 5 left undrawn. An amount of 5 draws no chip, yet the numbers below still move by 5.
    // The 400 after the 6000 shows that maxChip is set back to empty and does not keep "_max".
    const std::vector<Case> cases = {
        {15, chips({10}), ""},
        {4000, chips({3000, 1000}), "_max"},
        {6000, chips({5000, 1000}), "_max"},
        {400, chips({200, 200}), ""},
        {5, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        t.chipNode->removeAllChildren();
        // A reference into the seat's record, so the checks after addChips read the values it
        // wrote. They are set anew in each case because the previous stake changed them.
        json& seat = *t.seat(1);
        seat["vm"] = 10000;
        seat["gamingVm"] = 100;
        t.tableInfo()["tableVm"] = 300;

        t.addChips(1, c.amount);
        EXPECT_EQ(chipFrames(t), c.chips);
        EXPECT_EQ(t.maxChip, c.maxChip);
        EXPECT_EQ(num(seat, "vm"), 10000 - c.amount);
        EXPECT_EQ(num(seat, "gamingVm"), 100 + c.amount);
        EXPECT_EQ(num(t.tableInfo(), "tableVm"), 300 + c.amount);
        EXPECT_EQ(t.lbTableVm->string(), std::to_string(300 + c.amount));
        // No time has passed since the stake, so the chips still lie at the seat; the clock step
        // that follows lets the flight end.
        for (const auto& chip : t.chipNode->children()) EXPECT_EQ(chip->position(), game.playerPositions[1]);
        clock.advance(0.25);
        // The ordinals start again at 1 in each case, because chipNode was emptied before the
        // stake.
        int tag = 0;
        for (const auto& chip : t.chipNode->children()) {
            EXPECT_TRUE(inArea(t, chip->position())) << chip->position().x << "," << chip->position().y;
            EXPECT_EQ(chip->tag(), ++tag) << "a chip's tag is its ordinal";
        }
    }
}

TEST_F(TableChipsTest, AStakeAboveTheGoldLeavesItAtZeroAndASeatWithoutRecordChangesNoNumbers) {
    LayerTable& t = handOfThree();
    (*t.seat(2))["vm"] = 300;
    // The seat has 300 and stakes 500: its gold stops at 0 instead of -200, while the staked
    // amount takes the full 500.
    t.addChips(2, 500);
    EXPECT_EQ(num(*t.seat(2), "vm"), 0);
    EXPECT_EQ(num(*t.seat(2), "gamingVm"), 500);

    t.chipNode->removeAllChildren();
    t.tableInfo()["tableVm"] = 0;
    // An empty seat still has a place on the table, so the chip is drawn and the pot grows by 200;
    // there is just no record to charge.
    t.addChips(4, 200);  // nobody sits at location 4
    EXPECT_EQ(chipFrames(t), chips({200}));
    EXPECT_EQ(t.chipNode->children()[0]->position(), game.playerPositions[4]) << "drawn from the seat's place";
    EXPECT_FALSE(t.seat(4));
    EXPECT_EQ(num(t.tableInfo(), "tableVm"), 200);

    t.updateTableVmLabel(-400);
    EXPECT_EQ(t.lbTableVm->string(), "") << "a pot below 0 shows nothing";
}

TEST_F(TableChipsTest, OwnFollowAfterLookingIsDrawnOnceAndItsEchoOnlyTakesTheNumbers) {
    RecordingTable& t = handOfThree();
    // Having looked at the cards doubles the stake: step 200 becomes 400, drawn as two 200s.
    game.player["isBlind"] = false;
    game.player["vm"] = 10000;
    t.curVmIndex = 3;  // step 200
    t.tableInfo()["tableVm"] = 150;
    // A plain node with a long action takes the place of the turn ring, so the test can see that
    // it is hidden and that its action is stopped.
    t.myProgress = engine::Node::create();
    t.addChild(t.myProgress);
    t.myProgress->runAction(engine::DelayTime::create(20));

    // Location 5 is the own seat. Called without the notice's numbers, the method works them out
    // itself: 10000 - 400 = 9600 of gold and 150 + 400 = 550 in the pot.
    t.showFollowVm(5);
    EXPECT_EQ(chipFrames(t), chips({200, 200}));
    EXPECT_EQ(t.myAddVm, 400);
    EXPECT_EQ(t.maxChip, "");
    EXPECT_EQ(t.myAddChipsTag, t.chipNode->children()) << "the own chips, by handle";
    EXPECT_EQ(num(game.player, "vm"), 9600);
    EXPECT_EQ(num(game.player, "gamingVm"), 400);
    EXPECT_EQ(num(t.tableInfo(), "tableVm"), 550);
    EXPECT_EQ(t.hadOperate, 2);
    EXPECT_FALSE(t.myProgress->isVisible());
    EXPECT_EQ(t.myProgress->numberOfRunningActions(), 0u) << "the own ring stops";
    EXPECT_EQ(t.tips, std::vector<std::string>{"5:followVm"});
    EXPECT_EQ(t.barUpdates, std::vector<bool>{false});

    // The arguments are the amount, the gold left, the amount staked and the pot. They differ from
    // the values worked out above on purpose, so the checks show that the notice's numbers replace
    // them and are not added on top.
    t.showFollowVm(5, 400, 9500, 450, 700);  // the add-score notice for the own seat
    EXPECT_EQ(t.chipNode->childCount(), 2u) << "nothing drawn a second time";
    EXPECT_EQ(t.tips.size(), 1u);
    EXPECT_EQ(num(game.player, "vm"), 9500);
    EXPECT_EQ(num(game.player, "gamingVm"), 450);
    EXPECT_EQ(num(t.tableInfo(), "tableVm"), 700);
    EXPECT_EQ(t.lbTableVm->string(), "700");
}

TEST_F(TableChipsTest, AnotherSeatsRaiseEndsWithTheNoticesNumbers) {
    RecordingTable& t = handOfThree();
    t.tableInfo()["tableVm"] = 1000;
    // Worked out from the amount, the seat would keep 5000 - 500 = 4500 and the pot would be 1500.
    // The notice says 4200 and 9999, and its numbers stand in the end.
    t.showAddVm(2, 500, 4200, 700, 9999);
    EXPECT_EQ(chipFrames(t), chips({500}));
    EXPECT_EQ(t.chipNode->children()[0]->position(), game.playerPositions[2]);
    EXPECT_EQ(num(*t.seat(2), "vm"), 4200);
    EXPECT_EQ(num(*t.seat(2), "gamingVm"), 700);
    EXPECT_EQ(num(t.tableInfo(), "tableVm"), 9999);
    EXPECT_EQ(t.lbTableVm->string(), "9999");
    EXPECT_EQ(t.tips, std::vector<std::string>{"2:addVm"});
    // Searches the list instead of comparing it whole, so further stops do not matter here.
    EXPECT_NE(std::find(t.stopped.begin(), t.stopped.end(), 2), t.stopped.end()) << "its turn timer stops";
    EXPECT_TRUE(t.barUpdates.empty()) << "another seat's raise leaves the own bar";
    EXPECT_EQ(t.hadOperate, 0);
}

TEST_F(TableChipsTest, ACompareTipsAllInOnceASeatWentAllIn) {
    RecordingTable& t = handOfThree();
    t.showCompareVm(1, 200, 4800, 300, 900);
    // From here on allInLocal names a seat, and the same call from location 1 reports "allIn" in
    // place of "compareCard".
    t.allInLocal = 2;
    t.showCompareVm(1, 200, 4600, 500, 1100);
    EXPECT_EQ(t.tips, (std::vector<std::string>{"1:compareCard", "1:allIn"}));
    EXPECT_EQ(num(*t.seat(1), "vm"), 4600);

    // The own compare comes first without numbers, then as the echo with them. The tips grow by
    // one for the pair, from two to three.
    t.showCompareVm(5);
    t.showCompareVm(5, 50, 1, 2, 3);
    EXPECT_EQ(t.hadOperate, 7);
    EXPECT_EQ(t.tips.size(), 3u) << "the own compare's echo draws nothing";
    EXPECT_EQ(t.barUpdates, (std::vector<bool>{false, false}));
}

TEST_F(TableChipsTest, AnotherSeatsAllInShowsTheOverlayAndMovesTheAmountIntoThePot) {
    RecordingTable& t = handOfThree();
    (*t.seat(1))["vm"] = 3000;
    t.tableInfo()["tableVm"] = 1000;
    // showAllIn takes the amount to move from this field; its own arguments after the location
    // carry the notice's numbers.
    t.allInVm = 3000;
    // The seat had staked nothing, so the amount alone would give 3000; the notice's 3100 replaces
    // it. The pot agrees both ways: 1000 + 3000 = 4000.
    t.showAllIn(1, 0, 3100, 4000);

    EXPECT_EQ(chipFrames(t), chips({3000}));
    EXPECT_EQ(t.allInCount, 1);
    // myAddVm takes the amount for another seat's all-in too, unlike myAddChipsTag, which stays
    // empty.
    EXPECT_EQ(t.myAddVm, 3000);
    EXPECT_TRUE(t.myAddChipsTag.empty()) << "another seat's chips are not the own";
    EXPECT_EQ((*t.seat(1))["gameState"], PS::ALLIN);
    EXPECT_EQ(num(*t.seat(1), "gamingVm"), 3100);
    EXPECT_EQ(num(t.tableInfo(), "tableVm"), 4000);
    EXPECT_EQ(t.tips, std::vector<std::string>{"1:allIn"});

    engine::NodePtr overlay = t.getChildByTag(TAG::ALLIN);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->localZOrder(), 98);
    ASSERT_EQ(overlay->childCount(), 2u);
    std::shared_ptr<engine::Sprite> sign, ring;
    // Tells the two sprites apart by image name, not by child order. Whatever is not the sign
    // lands in `ring`, which is why the ring's own image is checked afterwards.
    for (const auto& child : overlay->children()) {
        auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child);
        ASSERT_TRUE(sprite);
        (sprite->source() == "#table_allin.png" ? sign : ring) = sprite;
    }
    ASSERT_TRUE(sign && ring);
    EXPECT_EQ(ring->source(), "#table_allin2.png");
    EXPECT_GT(sign->localZOrder(), ring->localZOrder()) << "the sign above the ring";
    EXPECT_EQ(sign->position(), (engine::Vec2{400, 290}));
    // State before time moves: the sign starts at two and a half times its size and transparent,
    // the ring a little small.
    EXPECT_EQ(sign->opacity(), 0);
    EXPECT_FLOAT_EQ(sign->scale(), 2.5f);
    EXPECT_FLOAT_EQ(ring->scale(), 0.7f);

    clock.advance(0.65);
    EXPECT_FLOAT_EQ(sign->scale(), 2.5f) << "the sign waits 0.7 s";
    EXPECT_EQ(ring->opacity(), 0);
    // The steps add up: 0.65 + 0.4 = 1.05 s. By then the sign has shrunk to its normal size, and
    // the ring has just appeared and has barely begun to turn.
    clock.advance(0.4);  // 1.05 s
    EXPECT_FLOAT_EQ(sign->scale(), 1.0f);
    EXPECT_EQ(sign->opacity(), 255);
    EXPECT_EQ(ring->opacity(), 255) << "the ring shows at 1 s";
    EXPECT_LT(ring->rotation(), 5.0f);
    clock.advance(1.0);
    EXPECT_FLOAT_EQ(ring->rotation(), 30.0f);

    t.showAllIn(2);  // one overlay at a time
    int overlays = 0;
    // Counts the children by hand, because getChildByTag returns a single match and would hide a
    // second overlay.
    for (const auto& child : t.children()) overlays += child->tag() == TAG::ALLIN;
    EXPECT_EQ(overlays, 1);
    t.clearAllIn();
    EXPECT_FALSE(t.getChildByTag(TAG::ALLIN));
}

TEST_F(TableChipsTest, AnAllInWithoutAnotherSeatInPlayMovesNothing) {
    // The one other seat has given up, so nobody is left to play against. The chips, the gold, the
    // pot and allInCount stay as they were, while the overlay, the game state and hadOperate still
    // change.
    RecordingTable& t = sitRecording(json::array({user(kOwnUid, 0, PS::PLAYING), user(101, 1, PS::GIVE_UP)}), 0);
    game.player["vm"] = 800;
    t.tableInfo()["tableVm"] = 600;
    t.allInVm = 800;
    t.showAllIn(5);
    EXPECT_EQ(t.chipNode->childCount(), 0u);
    EXPECT_EQ(num(game.player, "vm"), 800);
    EXPECT_EQ(num(t.tableInfo(), "tableVm"), 600);
    EXPECT_EQ(t.allInCount, 0);
    EXPECT_TRUE(t.getChildByTag(TAG::ALLIN)) << "the overlay still shows";
    EXPECT_EQ(game.player["gameState"], PS::ALLIN);
    EXPECT_EQ(t.hadOperate, 6);
}

TEST_F(TableChipsTest, OwnAllInChipsAreKeptByHandle) {
    RecordingTable& t = handOfThree();
    game.player["vm"] = 3500;
    t.allInVm = 3500;
    // With a foreign chip already on the table, the own handles must be picked out: three chips
    // lie there and two belong to the own stake of 3500, a 3000 and a 500.
    t.addChips(1, 100);  // another seat's chip first
    t.showAllIn(5);
    EXPECT_EQ(chipFrames(t), chips({100, 3000, 500}));
    ASSERT_EQ(t.myAddChipsTag.size(), 2u);
    for (const auto& chip : t.myAddChipsTag) EXPECT_EQ(chip->parent(), t.chipNode.get());
    EXPECT_EQ(num(game.player, "vm"), 0);
    EXPECT_EQ(num(game.player, "gamingVm"), 3500);
}

TEST_F(TableChipsTest, ThePotOfARunningHandIsDrawnFromTheSnapshot) {
    struct Case {
        const char* what;
        // Empty means that the room has no ante field at all, which is a different case from an
        // ante of 0.
        std::optional<std::int64_t> guoDi;
        std::int64_t tableVm;
        int totalVm;
        std::map<std::string, int> chips;
    };
    // An ante is drawn per seat still in the hand. With ante 50 that is three 50s; the rest of
    // 1050 at step 100 gives ten 100s and a fourth 50. An empty pot draws no antes either, while a
    // pot of 2000 below the antes of 3000 still gets the full six 500s and nothing more.
    const std::vector<Case> cases = {
        // three in the hand: 6 x 500 antes; 14115 left: 60 x 200 (capped), 21 x 100, the rest 15 as a 10
        {"ante 1000", 1000, 3000 + 14115, 200, {{"#chip_500.png", 6}, {"#chip_200.png", 60}, {"#chip_100.png", 21},
                                                {"#chip_10.png", 1}}},
        {"ante 50", 50, 150 + 1050, 100, {{"#chip_50.png", 4}, {"#chip_100.png", 10}}},
        {"no ante", std::nullopt, 1200, 100, {{"#chip_100.png", 12}}},
        {"empty pot", 1000, 0, 100, {}},
        {"antes above the pot", 1000, 2000, 100, {{"#chip_500.png", 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json& room = game.rooms[1];
        // The cases share one room record, so the ante of the case before has to go before this
        // one is set or left out.
        room.erase("guo_di");
        if (c.guoDi) room["guo_di"] = *c.guoDi;
        room["tableVm"] = c.tableVm;
        room["totalVm"] = c.totalVm;
        // The table is built after the room is edited, because the pot is drawn during the build.
        // Of the four seats the one that gave up pays no part here, which leaves three.
        LayerTable& t = sit(json::array({user(kOwnUid, 0, PS::PLAYING), user(101, 1, PS::LOOKCARD),
                                         user(102, 2, PS::ALLIN), user(103, 3, PS::GIVE_UP)}),
                            0);
        std::map<std::string, int> counts;
        for (const std::string& frame : chipFrames(t)) ++counts[frame];
        EXPECT_EQ(counts, c.chips);
        for (const auto& chip : t.chipNode->children()) {
            EXPECT_TRUE(inArea(t, chip->position())) << "placed at once";
            // Unlike the chips of a stake, these do not fly: they lie in the area without a
            // running action and before the clock moves.
            EXPECT_EQ(chip->numberOfRunningActions(), 0u);
        }
        EXPECT_TRUE(t.myAddChipsTag.empty());
    }
}

TEST_F(TableChipsTest, ATableWithoutBetStepsDrawsNoPot) {
    game.rooms[1]["vmSteps"] = json::array();
    game.rooms[1]["tableVm"] = 5000;
    LayerTable& t = sit(json::array({user(kOwnUid, 0, PS::PLAYING)}), 0);
    EXPECT_EQ(t.chipNode->childCount(), 0u);
    // With no steps configured, asking for one gives 0, and the 5000 in the pot leaves no chip on
    // the table.
    EXPECT_EQ(t.getVm(1), 0);
}

TEST_F(TableChipsTest, LocationsTheChipsCannotPlaceDrawNothingAndAreLogged) {
    RecordingTable& t = handOfThree();
    t.allInVm = 500;
    t.tableInfo()["tableVm"] = 700;
    // Besides this value the cases try 7, 0, 6 and -3. A bad location is not the same as an empty
    // seat: location 4 has no player in this hand and can still be drawn from.
    const int bad = LayerTable::INVALID;
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // The calls are stored and run later in the loop. They capture by reference, which holds
    // because the table and `bad` outlive the list.
    const std::vector<Case> cases = {
        {"showFollowVm", [&] { t.showFollowVm(bad, 100, 10, 10); }},
        {"showAddVm", [&] { t.showAddVm(bad, 100, 10, 10); }},
        {"showCompareVm", [&] { t.showCompareVm(bad, 100, 10, 10); }},
        {"showAllIn", [&] { t.showAllIn(bad, 10, 10); }},
        {"playerAllIn", [&] { t.playerAllIn(bad); }},
        {"resetPlayerVm", [&] { t.resetPlayerVm(bad, 10, 10); }},
        {"addChips at 7", [&] { t.addChips(7, 100); }},
        {"addChipVms at 0", [&] { t.addChipVms(0, 100); }},
        {"addAChip at 6", [&] { t.addAChip(6, 100); }},
        {"addAllInChips at -3", [&] { t.addAllInChips(-3, 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        // The capture writes into a string local to this pass, so it is switched off right after
        // the call, before the string goes out of scope.
        engine::log::setCapture(&log);
        c.call();
        engine::log::setCapture(nullptr);
        EXPECT_EQ(t.chipNode->childCount(), 0u);
        EXPECT_FALSE(t.getChildByTag(TAG::ALLIN));
        EXPECT_TRUE(t.tips.empty());
        EXPECT_EQ(num(t.tableInfo(), "tableVm"), 700);
        EXPECT_EQ(t.allInCount, 0);
        // The three seated players must be untouched, so a bad location is not silently charged to
        // somebody else.
        for (int location : {1, 2, 5}) EXPECT_EQ(num(*t.seat(location), "gamingVm"), 0) << location;
        EXPECT_NE(log.find("location"), std::string::npos) << log;
    }
    // A notice for a seat that cannot be placed still brings the pot.
    t.showFollowVm(bad, 100, 10, 10, 1500);
    EXPECT_EQ(num(t.tableInfo(), "tableVm"), 1500);
    EXPECT_EQ(t.chipNode->childCount(), 0u);
}

// Draws the same pot as above, but the seats and the running hand come from the game server when
// the player enters.
class TableChipsWireTest : public TableWireFixture {};

TEST_F(TableChipsWireTest, EnteringARunningHandDrawsItsPotFromTheSnapshot) {
    // The ante is part of the client's room settings and must be in place before sitAt(); the pot
    // and the seats come with the snapshot.
    game.rooms[1]["guo_di"] = 1000;
    room::BotTable t;
    t.level = 1;
    t.ownSeat = 3;
    t.ownState = PS::PLAYING;
    // The bot at position 0 has given up, so the own player and the bots at 4 and 1 make the three
    // whose antes are drawn, although four seats had staked 1000.
    t.bots = {{.pos = 4, .gameState = PS::LOOKCARD, .gamingVm = 1000, .vm = 5000, .nickname = "a"},
              {.pos = 0, .gameState = PS::GIVE_UP, .gamingVm = 1000, .vm = 5000, .nickname = "b"},
              {.pos = 1, .gameState = PS::PLAYING, .gamingVm = 1000, .vm = 5000, .nickname = "c"}};
    // three in the hand: 6 x 500 antes; the rest 1300 at step 3 (200): 6 x 200, then one 100
    t.hand = room::RunningHand{.round = 2, .totalVm = 200, .bankerPos = 4, .actorPos = 1, .tableVm = 4300};
    sitAt(t);
    std::map<std::string, int> counts;
    for (const auto& child : table().chipNode->children())
        if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child)) ++counts[sprite->source()];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"#chip_500.png", 6}, {"#chip_200.png", 6}, {"#chip_100.png", 1}}));
    EXPECT_EQ(table().tableInfo()["tableVm"], 4300);
}

}  // namespace
