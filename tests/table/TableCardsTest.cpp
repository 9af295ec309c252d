// The cards of a hand at the card table: dealing over time, looking, giving up, the compare
// animation and its end, the winner display, clearing, the hand state of a table entered
// mid-hand, and input the card views cannot draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <engine/Label.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "Tag.h"
#include "support/SceneQuery.h"
#include "table/LayerComparePlay.h"
#include "table/LayerTableView.h"
#include "table/TableFixture.h"
#include "table/TableUtils.h"
#include "utils/Sound.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace PS = Constants::PLAYER_GAME_STATE;

// Records what the cards ask of the action bar, the turn timer and the tips.
class RecordingTable : public LayerTable {
public:
    // Turns go to their own list, apart from the other calls, so the dealing test can check when
    // the first turn starts as well as the order of the bar calls.
    void onPlayerTurn(int location, std::optional<double>) override { turns.push_back(location); }
    // The overrides only record and do not call the base class, so what a test reads is the
    // sequence of requests, not a drawn bar. Both ways of hiding the bar leave the same "bar
    // hidden" entry.
    void showOperateBtns(bool visible) override { calls.push_back(visible ? "bar shown" : "bar hidden"); }
    void hideOperateBtns() override { calls.push_back("bar hidden"); }
    void setSeeCardBtnEnabled(bool on) override { calls.push_back(on ? "look on" : "look off"); }
    void setGiveUpBtnEnabled(bool on) override { calls.push_back(on ? "giveup on" : "giveup off"); }
    void showTableChangeBtn(bool) override { calls.push_back("change shown"); }
    void showOperateTip(int location, const std::string& operate) override {
        tips.push_back(std::to_string(location) + ":" + operate);
    }
    std::vector<int> turns;
    std::vector<std::string> calls, tips;
};

// Gives an empty string for a null node and for a node that is not a sprite. A missing status mark
// can therefore be compared like a frame name, which the test of a running hand relies on.
std::string frameOf(const engine::NodePtr& node) {
    auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node);
    return sprite ? sprite->source() : "";
}

class TableCardsTest : public TableBuildFixture {
protected:
    // The sound requests outlive a single test, so they are dropped here for the counts to start
    // at zero. Tests that loop over cases and count sounds clear them again for each case.
    TableCardsTest() { utils::clearSoundRequests(); }

    // A recording table layer in a plain scene, built from the snapshot as the scene builds it.
    RecordingTable& sitRecording(const json& users, int ownSeat) {
        // The game state is filled in before the layer is built, because the build draws from it.
        // The seats, the own seat and the own cards must all be set by then.
        game.tableLevel = 1;
        game.roomUsers = users;
        game.myRoomPos = ownSeat;
        game.myTableCards.clear();
        auto scene = engine::Scene::create();
        director.runWithScene(scene);
        game.animalLayer = engine::Node::create();
        scene->addChild(game.animalLayer, 2);
        auto layer = std::make_shared<RecordingTable>();
        layer->build();
        scene->addChild(layer, 1);
        game.currentScene = Constants::GAME_STATE::IN_TABLE;
        game.curLayer = layer;
        frame();
        // Requests made by the build and the first frame are dropped, so a test sees only what it
        // caused itself. The turns are not cleared: a turn announced during the build would make
        // the dealing test fail.
        layer->calls.clear();
        layer->tips.clear();
        return *layer;
    }
    // The own seat 0 and `others` bots at seats 1.. (locations 1..), all playing, before any
    // card is drawn (the build draws the backs of a running hand; they go first).
    RecordingTable& playing(int others) {
        // With the own player at seat 0, seat n of the others is also location n, and the own seat
        // is location 5. Tests can then use the same number for both.
        json users = json::array({user(kOwnUid, 0, PS::PLAYING)});
        for (int seat = 1; seat <= others; ++seat) users.push_back(user(100 + seat, seat, PS::PLAYING));
        RecordingTable& t = sitRecording(users, 0);
        t.removeAllPlayerCard();
        return t;
    }
    // Locations count from 1 while the card lists count from 0, hence the minus one. The location
    // must be from 1 to 5, as nothing checks it here.
    static std::vector<std::string> frames(LayerTable& t, int location) {
        std::vector<std::string> out;
        for (const auto& card : t.playerCardsSp[location - 1]) out.push_back(frameOf(card));
        return out;
    }
    static std::vector<std::string> three(const std::string& frame) { return {frame, frame, frame}; }
    // The result is dereferenced unchecked, so the location must be one that has a card position.
    // The flag chooses between the spread hand (true) and the closed hand (false).
    static engine::Vec2 cardPos(LayerTable& t, int location, int i, bool shown) {
        return *TableUtils::getCardPos(t, location, i, shown);
    }
    static engine::NodePtr status(LayerTable& t, int location) {
        return t.cardStatusNode->getChildByTag(LayerTable::getCardStatusTag(location));
    }
    // Adds one for each request whose file matches, counted since the last clearing.
    static int soundsOf(const std::string& file) {
        int n = 0;
        for (const auto& r : utils::soundRequests()) n += r.file == file;
        return n;
    }
};

// ---------------------------------------------------------------------------------------------
// Dealing

TEST_F(TableCardsTest, DealingLastsPointEightPlusPointThreePerPlayerAndTakesTheCardsFromTheFanEnd) {
    // The expected length is 0.8 + 0.3 * players: two players give 0.8 + 0.6 = 1.4 s, five give
    // 0.8 + 1.5 = 2.3 s.
    struct Case {
        int players;
        double length;
    };
    for (const Case& c : {Case{2, 1.4}, Case{5, 2.3}}) {
        SCOPED_TRACE(c.players);
        utils::clearSoundRequests();
        RecordingTable& t = playing(c.players - 1);
        game.inStarAnimal = true;
        // The order in which seats are dealt to: the others from location 1 up, then the own seat,
        // so {1, 5} for two players and {1, 2, 3, 4, 5} for five.
        std::vector<int> chair;
        for (int location = 1; location < c.players; ++location) chair.push_back(location);
        chair.push_back(5);
        t.sendCards(chair, 0);

        clock.advance(0.37);
        ASSERT_EQ(t.undispatchCards.size(), 20u) << "the fan";
        // Twenty cards from -18 to 20 degrees leave 19 gaps over 38 degrees, which is 2 degrees
        // per card if they are evenly spread.
        EXPECT_FLOAT_EQ(t.undispatchCards.front()->rotation(), -18);
        EXPECT_FLOAT_EQ(t.undispatchCards.back()->rotation(), 20);
        // Stops 0.02 s before the expected end; the next step of 0.04 s crosses it. Together they
        // pin the length to within 0.02 s on either side, so a change to the dealing times must
        // also change the case table.
        clock.advance(c.length - 0.37 - 0.02);
        EXPECT_TRUE(t.turns.empty()) << "the first turn waits for the end of dealing";
        EXPECT_TRUE(game.inStarAnimal);
        clock.advance(0.04);
        EXPECT_EQ(t.turns, std::vector<int>{t.actorLocation});
        EXPECT_FALSE(game.inStarAnimal);
        EXPECT_FALSE(t.sendCardsaction);
        // One sound per dealt card: 6 for two players and 15 for five.
        EXPECT_EQ(soundsOf("audio/send_card.mp3"), 3 * c.players);
        EXPECT_TRUE(t.undispatchCards.empty());
        EXPECT_EQ(t.cardNode->childCount(), static_cast<std::size_t>(3 * c.players)) << "the fan's rest is removed";
        for (int location : chair)
            for (int i = 1; i <= 3; ++i) {
                const auto& card = t.playerCardsSp[location - 1][i - 1];
                EXPECT_EQ(card->position(), cardPos(t, location, i, false)) << location;
                EXPECT_EQ(card->localZOrder(), i);
                // The own hand is drawn at full size, the other hands at 0.8.
                EXPECT_FLOAT_EQ(card->scaleX(), location == 5 ? 1.0f : 0.8f);
                EXPECT_FLOAT_EQ(card->rotation(), 0);
                // Round-robin from the fan's end: the first seat's first card was fan card 20.
                EXPECT_GE(card->tag(), 21 - 3 * c.players);
            }
        EXPECT_EQ(t.playerCardsSp[chair.front() - 1][0]->tag(), 20);
        // The whole list is compared, so both the order and the absence of further requests
        // matter: the buttons are enabled before the bar is shown.
        EXPECT_EQ((std::vector<std::string>{"giveup on", "look on", "bar shown"}), t.calls);
    }
}

// The seat list handed to the dealing still names location 2 after the player is gone, so the
// dealing has to look at the seated players again for each card rather than once at the start.
TEST_F(TableCardsTest, ASeatThatLeavesDuringDealingGetsNoMoreCardsAndItsCardStaysInTheFan) {
    RecordingTable& t = playing(2);
    t.sendCards({1, 2, 5}, 0);
    clock.advance(0.46 + 0.3 + 0.08 + 0.01);  // the first round is dealt
    ASSERT_EQ(t.playerCardsSp[1].size(), 1u);
    // Players are keyed by seat number as text; seat 2 is location 2 here because the own seat is
    // 0.
    t.players.erase("2");
    clock.advance(0.2);  // the second round reaches location 1 and 2
    EXPECT_EQ(t.playerCardsSp[1].size(), 1u);
    // Five cards have left the fan: three in the first round, then the second cards of locations 1
    // and 5. Skipping a seat uses up no card.
    EXPECT_EQ(t.undispatchCards.size(), 20u - 5) << "the card meant for location 2 stays in the fan";
    clock.advance(1.0);
    EXPECT_TRUE(t.undispatchCards.empty());
    EXPECT_EQ(t.playerCardsSp[0].size(), 3u);
    EXPECT_EQ(t.playerCardsSp[4].size(), 3u);
    // Three cards in the first round and two in each of the next two rounds make 7.
    EXPECT_EQ(soundsOf("audio/send_card.mp3"), 7);
}

TEST_F(TableCardsTest, AResetDuringDealingFinishesItAtOnceAndClearsTheTable) {
    RecordingTable& t = playing(2);
    game.inStarAnimal = true;
    t.sendCards({1, 2, 5}, 0);
    // Three players take 0.8 + 0.9 = 1.7 s to deal, so at 0.8 s the reset falls in the middle.
    clock.advance(0.8);
    t.resetTable();
    EXPECT_FALSE(game.inStarAnimal);
    EXPECT_EQ(t.cardNode->childCount(), 0u);
    for (const auto& cards : t.playerCardsSp) EXPECT_TRUE(cards.empty());
    // Counted after the reset, so sounds made while the dealing is finished off are allowed and
    // only later ones fail the test. The 2 s that follow are longer than the 0.9 s that were left.
    const int dealt = soundsOf("audio/send_card.mp3");
    clock.advance(2.0);
    EXPECT_EQ(soundsOf("audio/send_card.mp3"), dealt) << "nothing deals after the reset";
}

// ---------------------------------------------------------------------------------------------
// Looking and giving up

TEST_F(TableCardsTest, TheOwnLookShowsTheCardsSortedWithTheAceHighAndRaisesTheTaskOfItsType) {
    struct Case {
        int type;
        json event;  // null: none
    };
    // Types 6 and 5 each raise their own task event. Type 2 raises none and is silent, while type
    // 9 raises none and is logged as a hand type that is not known.
    const std::vector<Case> cases = {{6, {{"taskType", 1}, {"cardType", 6}}},
                                     {5, {{"taskType", 4}, {"cardType", 5}}},
                                     {2, nullptr},
                                     {9, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        RecordingTable& t = playing(1);
        t.addPlayerCard(5);
        std::vector<json> events;
        auto listener = Net.addEventListener(NetConnection::TASKEVENT, [&](const json& e) { events.push_back(e); });
        std::string log;
        engine::log::setCapture(&log);
        // 7 of suit 1, ace of suit 3, 3 of suit 4
        t.showSeeCard(5, json::array({0x07, 0x21, 0x33, c.type}));
        // The capture points at a local string, so it is switched off before that string goes out
        // of scope. The listener holds a reference to the local event list and is removed for the
        // same reason.
        engine::log::setCapture(nullptr);
        Net.removeEventListener(listener);

        EXPECT_EQ(frames(t, 5), (std::vector<std::string>{"#card_4_3.png", "#card_1_7.png", "#card_3_1.png"}));
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(t.playerCardsSp[4][i - 1]->position(), cardPos(t, 5, i, true));
        EXPECT_EQ(events, c.event.is_null() ? std::vector<json>{} : std::vector<json>{c.event});
        EXPECT_EQ(log.find("hand type") != std::string::npos, c.type == 9) << log;
        // The stored hand keeps the order and the type as they were received; only the drawn
        // sprites are sorted.
        EXPECT_EQ(game.myTableCards, (std::vector<int>{0x07, 0x21, 0x33, c.type}));
        EXPECT_EQ(game.player["gameState"], PS::LOOKCARD);
        EXPECT_EQ(game.player["isBlind"], false);
        EXPECT_EQ(t.calls, std::vector<std::string>{"look off"});
        EXPECT_EQ(t.tips, std::vector<std::string>{"5:seeCard"});

        // This hand would put the 2 of suit 1 first, so an unchanged first frame shows that the
        // second notice was dropped.
        t.showSeeCard(5, json::array({0x01, 0x02, 0x03, 6}));
        EXPECT_EQ(frames(t, 5)[0], "#card_4_3.png") << "a second look notice in the turn does nothing";
        EXPECT_EQ(t.tips.size(), 1u);
    }
}

TEST_F(TableCardsTest, AnotherSeatsLookMarksItWithoutShowingItsCards) {
    RecordingTable& t = playing(1);
    t.addPlayerCard(1);
    t.showSeeCard(1);
    // Called without a hand, the look changes the state and the mark, but the backs must stay.
    EXPECT_EQ(frames(t, 1), three("#card_back.png"));
    ASSERT_TRUE(status(t, 1));
    EXPECT_EQ(frameOf(status(t, 1)), "#table_status_look.png");
    EXPECT_EQ(status(t, 1)->position(), cardPos(t, 1, 2, false)) << "under the middle card";
    EXPECT_EQ((*t.seat(1))["gameState"], PS::LOOKCARD);
    EXPECT_EQ(t.tips, std::vector<std::string>{"1:seeCard"});
}

TEST_F(TableCardsTest, GivingUpBlindTurnsTheCardsToTheLostFaceClosedUpWhileALookedOwnHandKeepsItsFaces) {
    RecordingTable& t = playing(1);
    t.addPlayerCard(1);
    // Starting from a spread, open hand makes both effects of giving up visible: the faces have to
    // turn and the cards have to move back together.
    t.showCards(1, json::array({0x01, 0x02, 0x03}));  // spread out and face up
    t.showGiveUp(1);
    EXPECT_EQ(frames(t, 1), three("#card_lose.png"));
    // The faces change at once, but the closing up takes time, so the positions are checked only
    // after 0.25 s.
    clock.advance(0.25);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(t.playerCardsSp[0][i - 1]->position(), cardPos(t, 1, i, false));
    EXPECT_EQ(frameOf(status(t, 1)), "#table_status_giveup.png");
    EXPECT_EQ((*t.seat(1))["gameState"], PS::GIVE_UP);
    EXPECT_EQ(t.tips, std::vector<std::string>{"1:giveup"});

    t.addPlayerCard(5);
    t.showSeeCard(5, json::array({0x07, 0x21, 0x33, 1}));
    // The look just made counts as the own action of this turn. Without setting this back, the
    // give-up would come in the same turn as the look.
    t.hadOperate = 0;  // a new turn
    t.calls.clear();
    t.showGiveUp(5);
    EXPECT_EQ(frames(t, 5), (std::vector<std::string>{"#card_4_3.png", "#card_1_7.png", "#card_3_1.png"}));
    EXPECT_EQ(game.player["gameState"], PS::GIVE_UP);
    EXPECT_EQ(t.calls, std::vector<std::string>{"bar hidden"});
    // The own give-up is drawn when it is made, and the notice that comes back must not hide the
    // bar a second time.
    t.showGiveUp(5);
    EXPECT_EQ(t.calls.size(), 1u) << "the echo of the own give-up draws nothing more";
}

// ---------------------------------------------------------------------------------------------
// Compare

TEST_F(TableCardsTest, TheCompareAnimationRunsItsTimelineAndRemovesItself) {
    RecordingTable& t = playing(2);
    for (int location : {1, 5}) t.addPlayerCard(location);
    game.inAnimal = false;
    // The first location is the comparing seat, drawn on the left, the second is its opponent on
    // the right, and the third is the loser. Here the own seat compares with location 1 and
    // location 1 loses.
    auto cmp = LayerComparePlay::play(t, 5, 1, 1, true);
    EXPECT_TRUE(game.inAnimal);
    EXPECT_EQ(cmp->parent(), game.animalLayer.get());
    EXPECT_EQ(cmp->localZOrder(), 19);
    // Three copies per seat: 0 to 2 belong to the comparing seat, 3 to 5 to the other. The index
    // checks below depend on this order.
    EXPECT_EQ(cmp->copies().size(), 6u);
    for (int location : {1, 5})
        for (const auto& card : t.playerCardsSp[location - 1]) EXPECT_FALSE(card->isVisible());
    // The panel exists from the start but stays hidden until the copies have reached their places.
    EXPECT_FALSE(cmp->panel()->isVisible());

    clock.advance(0.65);
    EXPECT_FALSE(cmp->panel()->isVisible());
    // The first card of each hand lies 20 left of the middle of its side: 400 - 150 - 20 = 230 on
    // the left and 530 on the right.
    EXPECT_EQ(cmp->copies()[0]->position().x, 400 - 150 - 20) << "the comparing seat's copies sit left";
    EXPECT_EQ(cmp->copies()[3]->position().x, 400 + 150 - 20);
    // The clock now stands at 0.75 s, so the panel has to appear between 0.65 and 0.75 s.
    clock.advance(0.1);
    EXPECT_TRUE(cmp->panel()->isVisible());
    EXPECT_EQ(soundsOf("audio/g_cmp_light.mp3"), 1);
    EXPECT_TRUE(testsupport::showsText(*cmp, "u"));
    clock.advance(1.0);  // 1.75 s
    ASSERT_TRUE(cmp->getChildByName("loserMark"));
    EXPECT_EQ(cmp->getChildByName("loserMark")->position().x, 400 + 140);
    // Only the loser's copies turn to the lost face; the winner's still show their backs.
    EXPECT_EQ(frameOf(cmp->copies()[3]), "#card_lose.png");
    EXPECT_EQ(frameOf(cmp->copies()[0]), "#card_back.png");
    clock.advance(0.7);  // 2.45 s
    EXPECT_FALSE(cmp->panel()->isVisible());
    clock.advance(0.6);  // 3.05 s
    EXPECT_TRUE(cmp->parent());
    EXPECT_TRUE(game.inAnimal);
    clock.advance(0.1);
    // The local pointer keeps the animation alive after it has left the scene, so its missing
    // parent can still be checked.
    EXPECT_FALSE(cmp->parent());
    EXPECT_FALSE(game.inAnimal);
    EXPECT_FALSE(t.compareAnimation);
}

TEST_F(TableCardsTest, ACompareWithoutASeatLeavesThatSideOut) {
    RecordingTable& t = playing(1);
    t.addPlayerCard(5);
    auto cmp = LayerComparePlay::play(t, 5, 3, 3, true);  // nobody sits at 3
    EXPECT_EQ(cmp->copies().size(), 3u);
    clock.advance(3.2);
    EXPECT_FALSE(cmp->parent());
    // The end of the compare must also cope with the empty location: it adds no mark there and
    // still brings back the cards of the seat that is present.
    t.afterComparePlay(5, 3, 3);
    EXPECT_FALSE(status(t, 3));
    for (const auto& card : t.playerCardsSp[4]) EXPECT_TRUE(card->isVisible());
}

TEST_F(TableCardsTest, TheEndOfACompareMarksTheLoserByWhetherItLookedAndWhetherTheHandIsOver) {
    struct Case {
        const char* what;
        bool ownLooked;
        bool handOver;
        std::vector<std::string> ownFrames;
        std::vector<std::string> calls;
        // The loser's avatar is dimmed to 150 while the hand goes on and has 250 once the hand is
        // decided.
        int opacity;
    };
    const std::vector<Case> cases = {
        {"blind, hand goes on", false, false, three("#card_lose.png"), {"change shown", "bar hidden"}, 150},
        {"looked, hand goes on", true, false, {"#card_1_2.png", "#card_1_5.png", "#card_1_9.png"},
         {"change shown", "bar hidden"}, 150},
        {"blind, hand decided", false, true, three("#card_lose.png"), {}, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        utils::clearSoundRequests();
        RecordingTable& t = playing(3);
        for (int location : {1, 2, 3, 5}) t.addPlayerCard(location);
        // The bytes are ranks 5, 2 and 9 of suit 1, so the sorted faces expected in the case are
        // 2, 5, 9.
        if (c.ownLooked) t.showSeeCard(5, json::array({0x05, 0x02, 0x09, 1}));
        // The own look has already recorded "look off", which is not part of what the end of the
        // compare asks for.
        t.calls.clear();
        t.isEndAction = c.handOver;
        LayerComparePlay::play(t, 1, 5, 5, true);
        // The state becomes LOSE before the end is drawn and overwrites LOOKCARD. Whether the seat
        // had looked can then no longer be read from the state and must come from somewhere else.
        game.player["gameState"] = PS::LOSE;
        clock.advance(3.1);
        t.afterComparePlay(1, 5, 5);

        EXPECT_EQ(frames(t, 5), c.ownFrames);
        EXPECT_EQ(frames(t, 1), three("#card_back.png")) << "the winner's cards stay";
        for (int location : {1, 5})
            for (const auto& card : t.playerCardsSp[location - 1]) EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(frameOf(status(t, 5)), "#table_status_lose.png");
        EXPECT_EQ(soundsOf("audio/cmp_lose_tip.mp3"), 1);
        EXPECT_EQ(t.calls, c.calls);
        auto avatar = t.playerNode->getChildByTag(5)->getChildByTag(TAG::PLAYER_ICON);
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->opacity(), c.opacity);
    }
}

// ---------------------------------------------------------------------------------------------
// Winner display and clearing

TEST_F(TableCardsTest, AnOwnWinFliesThePotToTheOwnSeatShowsTheAmountAndTheChest) {
    RecordingTable& t = playing(1);
    t.tableInfo()["tableVm"] = 1200;
    t.addChipVms(LayerTable::INVALID, 1200);
    ASSERT_GT(t.chipNode->childCount(), 0u);
    const engine::Vec2 to = game.playerPositions[5];
    // The winner's position has to be set before the winner display; the next test shows that
    // nothing is drawn without it.
    t.lastWinLocationPos = to;
    const engine::NodePtr chip = t.chipNode->children()[0];
    // The flight takes 0.003 s per unit of distance, so a chip 300 away needs 0.9 s. The start is
    // read now because the chip moves as soon as the win is shown.
    const double flight = std::hypot(to.x - chip->position().x, to.y - chip->position().y) * 0.003;

    t.playerWin(5, 1200);
    std::shared_ptr<engine::LabelAtlas> amount;
    for (const auto& child : t.children())
        if (auto label = std::dynamic_pointer_cast<engine::LabelAtlas>(child); label && label->string() == "+1200")
            amount = label;
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->position(), (engine::Vec2{to.x - 200, to.y + 40}));
    ASSERT_TRUE(t.getChildByTag(TAG::WIN_BORDER));
    EXPECT_EQ(frameOf(t.getChildByTag(TAG::WIN_BORDER)), "#table_win_border2.png");
    EXPECT_EQ(soundsOf("audio/g_static_gold.mp3"), 1);
    // The chest is found by its z-order of 900 and looked up anew at each call, so the same helper
    // also shows when it is gone.
    auto chest = [&] {
        for (const auto& child : t.children())
            if (child->localZOrder() == 900) return child;
        return engine::NodePtr();
    };
    ASSERT_TRUE(chest());

    clock.advance(flight - 0.05);
    EXPECT_TRUE(chip->parent()) << "still flying";
    clock.advance(0.1);
    EXPECT_FALSE(chip->parent());
    // The steps so far add up to flight + 0.05, so this one brings the clock to 1.75 s whatever
    // the distance. The flight must be shorter than 1.7 s, or the step would be negative.
    clock.advance(1.8 - flight - 0.1);
    EXPECT_TRUE(amount->parent());
    // The amount has risen by 10, from 40 to 50 above the winner's position.
    EXPECT_FLOAT_EQ(amount->position().y, to.y + 50);
    clock.advance(0.1);
    EXPECT_FALSE(amount->parent());
    // From 1.85 to 2.15 s, when the coins are out. The chest is then still there at 3.15 s and
    // gone at 3.25 s.
    clock.advance(2.15 - 1.85);
    ASSERT_TRUE(chest());
    EXPECT_EQ(chest()->childCount(), 3u + 12) << "chest, lid, sparks and twelve coins";
    clock.advance(3.15 - 2.15);
    EXPECT_TRUE(chest());
    clock.advance(0.1);
    EXPECT_FALSE(chest());
    EXPECT_EQ(t.chipNode->childCount(), 0u);
    EXPECT_TRUE(t.getChildByTag(TAG::WIN_BORDER)) << "the border stays until the table is cleared";
}

TEST_F(TableCardsTest, AWinnerDisplayWithoutPotOrWithoutWinnerPosition) {
    RecordingTable& t = playing(1);
    t.tableInfo()["tableVm"] = 0;
    t.addChipVms(LayerTable::INVALID, 300);
    t.playerWin(1, 300);
    EXPECT_FALSE(t.getChildByTag(TAG::WIN_BORDER)) << "no winner position: nothing at all";
    // The chips must not have started to fly either.
    for (const auto& chip : t.chipNode->children()) EXPECT_EQ(chip->numberOfRunningActions(), 0u);

    t.lastWinLocationPos = game.playerPositions[1];
    t.playerWin(1, 0);
    // Another seat's win uses a different border frame from the own win.
    EXPECT_EQ(frameOf(t.getChildByTag(TAG::WIN_BORDER)), "#table_win_border.png");
    // The pot label of the table is itself a LabelAtlas, so it is left out of the search for an
    // amount.
    for (const auto& child : t.children())
        EXPECT_FALSE(std::dynamic_pointer_cast<engine::LabelAtlas>(child) &&
                     std::dynamic_pointer_cast<engine::LabelAtlas>(child) != t.lbTableVm)
            << "no amount for an empty pot";
    EXPECT_EQ(soundsOf("audio/g_static_gold.mp3"), 0) << "no chest for another seat";
}

TEST_F(TableCardsTest, ClearingRemovesCardsMarksAndChipsOnceUntilSomethingIsShownAgain) {
    RecordingTable& t = playing(1);
    for (int location : {1, 5}) t.addPlayerCard(location);
    t.showCardStatus(1, "see");
    t.lastWinLocationPos = game.playerPositions[1];
    t.showWinBorder(1);
    t.addChipVms(LayerTable::INVALID, 500);
    t.playerAllIn(1);
    t.curRound = 4;
    // Clearing does nothing while this flag is set, so the test marks the table as used first.
    t.isClean = false;
    t.cleanTable();
    EXPECT_EQ(t.cardNode->childCount(), 0u);
    EXPECT_EQ(t.chipNode->childCount(), 0u);
    EXPECT_FALSE(status(t, 1));
    EXPECT_FALSE(t.getChildByTag(TAG::WIN_BORDER));
    EXPECT_FALSE(t.getChildByTag(TAG::ALLIN));
    for (const auto& cards : t.playerCardsSp) EXPECT_TRUE(cards.empty());
    EXPECT_TRUE(t.isClean);
    EXPECT_EQ(t.curRound, 0);

    // Adding cards does not by itself mark the table as used. Code that shows something and wants
    // it cleared later has to reset the flag, or the cards stay, as here.
    t.addPlayerCard(1);
    t.cleanTable();
    EXPECT_EQ(t.cardNode->childCount(), 3u) << "a clean table is not cleared again";
}

TEST_F(TableCardsTest, TheOwnHandTypeBadgeStandsBelowTheMiddleCardAndReplacesTheLastOne) {
    RecordingTable& t = playing(1);
    LayerTableView::addCardType(t, 5, 3);
    LayerTableView::addCardType(t, 5, 5);
    // Two badges were asked for and one is left, so the second call has removed the first.
    ASSERT_EQ(t.cardStatusNode->childCount(), 1u);
    EXPECT_EQ(t.myCardTypeSp, t.cardStatusNode->children()[0]);
    EXPECT_EQ(frameOf(t.myCardTypeSp), "#tigger-result05.png");
    EXPECT_FLOAT_EQ(t.myCardTypeSp->scaleX(), 0.5f);
    const engine::Vec2 middle = cardPos(t, 5, 2, false);
    EXPECT_EQ(t.myCardTypeSp->position(), (engine::Vec2{middle.x, middle.y - 25}));
}

// ---------------------------------------------------------------------------------------------
// Input the card views cannot draw

TEST_F(TableCardsTest, CardBytesWithoutAFaceStayFaceDownWithALogLine) {
    struct Case {
        const char* what;
        int byte;
        bool logged;
    };
    // 0 means a card that is not shown and is no error, so it is not logged. 0x0E has rank 14, and
    // 0xF5 has 15 in its high half, which is suit 16 counting from 1; both are logged.
    for (const Case& c : {Case{"0: not shown", 0, false}, Case{"rank 14", 0x0E, true}, Case{"suit 16", 0xF5, true}}) {
        SCOPED_TRACE(c.what);
        RecordingTable& t = playing(1);
        t.addPlayerCard(1);
        std::string log;
        engine::log::setCapture(&log);
        t.showCards(1, json::array({0x02, c.byte, 0x0D, 1}));
        engine::log::setCapture(nullptr);
        // sorted by rank: the unreadable byte sorts by its low bits
        std::vector<std::string> shown = frames(t, 1);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "#card_back.png"), 1) << shown[0] << shown[1] << shown[2];
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "#card_1_2.png"), 1);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "#card_1_13.png"), 1);
        EXPECT_EQ(log.find("card byte") != std::string::npos, c.logged) << log;
    }
}

TEST_F(TableCardsTest, LocationsOutsideTheSeatsDrawNothingAndAreLogged) {
    RecordingTable& t = playing(1);
    // A winner position and a pot are set so that the win calls have no other reason to draw
    // nothing; only the location is wrong.
    t.lastWinLocationPos = game.playerPositions[1];
    t.tableInfo()["tableVm"] = 500;
    const int bad = LayerTable::INVALID;
    const json hand = json::array({1, 2, 3, 6});
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // The locations miss the range on both sides: 0 below it, 6 and 7 above it, besides the
    // invalid marker. The compare gets a valid first seat, so its bad second one has to be caught
    // by itself.
    const std::vector<Case> cases = {
        {"addPlayerCard", [&] { t.addPlayerCard(bad); }},
        {"dispatchCard", [&] { t.dispatchCard(bad); }},
        {"showCards at 6", [&] { t.showCards(6, hand); }},
        {"showSeeCard", [&] { t.showSeeCard(bad, hand); }},
        {"showGiveUp", [&] { t.showGiveUp(bad); }},
        {"playCardToLose", [&] { t.playCardToLose(bad, true); }},
        {"setCardToLoseStatus", [&] { t.setCardToLoseStatus(bad, true); }},
        {"showCardStatus", [&] { t.showCardStatus(bad, "see"); }},
        {"afterComparePlay", [&] { t.afterComparePlay(1, bad, bad); }},
        {"playerWin", [&] { t.playerWin(bad, 500); }},
        {"showWinVm", [&] { t.showWinVm(7, 500); }},
        {"showWinBorder", [&] { t.showWinBorder(0); }},
        {"removePlayerCard", [&] { t.removePlayerCard(bad); }},
    };
    // The cases share one table and this one count, so anything a call leaves behind also fails
    // the cases after it.
    const std::size_t children = t.childCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        engine::log::setCapture(&log);
        c.call();
        engine::log::setCapture(nullptr);
        EXPECT_EQ(t.cardNode->childCount(), 0u);
        EXPECT_EQ(t.cardStatusNode->childCount(), 0u);
        EXPECT_EQ(t.childCount(), children);
        EXPECT_TRUE(t.tips.empty());
        EXPECT_NE(log.find("location"), std::string::npos) << log;
    }
}

// ---------------------------------------------------------------------------------------------
// A table entered in the middle of a hand

class TableCardsWireTest : public TableWireFixture {
protected:
    static std::vector<std::string> frames(LayerTable& t, int location) {
        std::vector<std::string> out;
        for (const auto& card : t.playerCardsSp[location - 1]) out.push_back(frameOf(card));
        return out;
    }
};

TEST_F(TableCardsWireTest, EnteringARunningHandShowsEachSeatsCardsAndMarksAtOnce) {
    // Own seat 3 looked (its cards in the snapshot), bots at 4, 0, 1 and 2.
    room::BotTable t;
    // Locations count round from the own seat: with the own seat at 3, seat 4 is location 1, seat
    // 0 is 2, seat 1 is 3 and seat 2 is 4. The own seat stays location 5.
    t.ownSeat = 3;
    t.ownState = PS::PLAYING;
    t.bots = {{.pos = 4, .gameState = PS::LOOKCARD},
              {.pos = 0, .gameState = PS::GIVE_UP},
              {.pos = 1, .gameState = PS::ALLIN, .gamingVm = 500},
              {.pos = 2, .gameState = PS::READY}};
    t.hand = room::RunningHand{.round = 2, .totalVm = 100, .bankerPos = 4, .actorPos = 0, .tableVm = 3800,
                               .myCards = {0x0C, 0x31, 0x1A}};
    sitAt(t);
    // The variable hides the fixture's method of the same name, so the call needs "this->".
    LayerTable& table = this->table();

    const std::vector<std::string> backs(3, "#card_back.png");
    EXPECT_EQ(frames(table, 1), backs);
    EXPECT_EQ(frames(table, 3), backs);
    EXPECT_EQ(frames(table, 2), std::vector<std::string>(3, "#card_lose.png")) << "given up: the lost look at once";
    // The test does not advance the clock first: on entering, a given-up hand must already lie
    // closed instead of moving there.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(table.playerCardsSp[1][i - 1]->position(), *TableUtils::getCardPos(table, 2, i, false));
    // 0x0C is rank 12 of suit 1, 0x31 the ace of suit 4 and 0x1A rank 10 of suit 2, which sort to
    // 10, 12, ace.
    EXPECT_EQ(frames(table, 5), (std::vector<std::string>{"#card_2_10.png", "#card_1_12.png", "#card_4_1.png"}));
    EXPECT_TRUE(frames(table, 4).empty()) << "a ready player has no cards";

    auto statusAt = [&](int location) {
        return frameOf(table.cardStatusNode->getChildByTag(LayerTable::getCardStatusTag(location)));
    };
    EXPECT_EQ(statusAt(1), "#table_status_look.png");
    EXPECT_EQ(statusAt(2), "#table_status_giveup.png");
    // The all-in seat has no card mark, so the lookup gives null and the frame reads as empty. Its
    // state shows in the all-in node and location checked next.
    EXPECT_EQ(statusAt(3), "");
    EXPECT_TRUE(table.getChildByTag(TAG::ALLIN));
    EXPECT_EQ(table.allInLocal, 3);
    ASSERT_TRUE(table.playerNode->getChildByTag(4));
    EXPECT_TRUE(table.playerNode->getChildByTag(4)->getChildByTag(TAG::READY_STATUS));
    EXPECT_FALSE(table.playerNode->getChildByTag(1)->getChildByTag(TAG::READY_STATUS));
    EXPECT_EQ(game.player["isBlind"], false);
    EXPECT_EQ(table.hadOperate, 3) << "the own look is shown and counts as this turn's look";
}

}  // namespace
