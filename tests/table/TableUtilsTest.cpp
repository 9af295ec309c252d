/*
 * Checks the helper functions of the card table, first those that work on plain values (seat
 * order, bet step, short texts), then those that read or change a table layer. For the second
 * group the fixture keeps two things in step for a location: a JSON record under the location as
 * text, and a button node tagged with the location. Helpers read the record and change the button
 * or its children, so the tests edit one and look at the other. The global game state, the sound
 * log and the writable path outlive a test, so the fixture resets them before and after. Time
 * moves only when a test advances the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <engine/FileUtils.h>
#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "MainLayer.h"
#include "Tag.h"
#include "dialog/UINetTip.h"
#include "engine/ScratchFolder.h"
#include "game.h"
#include "support/EngineTest.h"
#include "table/TableUtils.h"
#include "utils/Avatar.h"
#include "utils/Sound.h"

namespace {

using engine::Vec2;
using nlohmann::json;
namespace S = Constants::PLAYER_GAME_STATE;

// The expected order is the ascending one, turned so that it starts at the first location not
// below the banker. For 4, 2, 1, 5, 3 and banker 2 the sorted list is 1 to 5, the start is 2, and
// 1 moves to the end.
TEST(TableUtilsOrder, PointSortStartsAtTheBankerAndWrapsAround) {
    struct Case {
        std::vector<int> locations;
        int banker;
        std::vector<int> order;
    } cases[] = {
        {{5, 1, 3}, 3, {3, 5, 1}},
        {{5, 1, 3}, 4, {5, 1, 3}},  // banker not in the hand: the next higher location leads
        {{5, 1, 3}, 1, {1, 3, 5}},
        {{5, 1, 3}, 5, {5, 1, 3}},
        {{2, 4}, 5, {2, 4}},        // nobody at or above the banker: ascending from the lowest
        {{4, 2, 1, 5, 3}, 2, {2, 3, 4, 5, 1}},
        {{}, 3, {}},
    };
    for (auto& c : cases) {
        // The function reorders its argument, so it gets a copy and the case table keeps the order
        // it was written in.
        std::vector<int> input = c.locations;
        EXPECT_EQ(TableUtils::pointSort(input, c.banker), c.order) << "banker " << c.banker;
        EXPECT_TRUE(std::is_sorted(input.begin(), input.end())) << "the input is sorted in place";
    }
}

// The index counts from 1, and 1 is also the answer when nothing matches, so a caller cannot tell
// "first step" from "no such step": 100 and 300 both give 1.
TEST(TableUtilsOrder, VmIndexIsTheFirstEqualStepElseOne) {
    const json steps = {100, 200, 500, 1000, 2000};
    struct Case {
        std::int64_t amount;
        // The steps may be something other than a list of whole numbers. 500.0 equals 500, while
        // 500.5 does not match and the search goes on; null, an object or an empty list gives 1.
        json steps;
        int index;
    } cases[] = {
        {100, steps, 1}, {200, steps, 2}, {2000, steps, 5},
        {300, steps, 1},                        // not a step
        {500, json::array({200, 500, 500}), 2},  // the first equal step
        {500, json::array({500.0, 1}), 1}, {1, json::array({500.5, 1}), 2},
        {200, json::array({"200", 200}), 2},     // a text is not an amount
        {200, nullptr, 1}, {200, json::object({{"1", 200}}), 1}, {200, json::array(), 1},
    };
    for (auto& c : cases) EXPECT_EQ(TableUtils::getVmIndex(c.amount, c.steps), c.index) << c.amount << " in " << c.steps;
}

TEST(TableUtilsOrder, ShortTextsOfAmountsAndVoices) {
    struct Case {
        std::int64_t amount;
        const char* text;
    } cases[] = {{0, "0"},       {999, "999"},      {1000, "1千"},  {1500, "1.5千"}, {9999, "9.9千"},
                 {10000, "1万"}, {20000, "2万"}, {25000, "2.5万"}, {123456, "12.3万"}};
    for (auto& c : cases) EXPECT_EQ(TableUtils::transform(c.amount), c.text) << c.amount;
    EXPECT_EQ(TableUtils::getGenderStr(1), "m");
    // Whatever is not the number 1 counts as female here, including null and the text "1".
    for (const json& g : {json(0), json(2), json(nullptr), json("1")}) EXPECT_EQ(TableUtils::getGenderStr(g), "f") << g;
    EXPECT_TRUE(TableUtils::isMe(5));
    for (int location : {0, 1, 4, 6, -1}) EXPECT_FALSE(TableUtils::isMe(location));
}

// A table layer with seats: records in `players` and, for each, a seat button (tag =
// location) holding an avatar sprite under `playerNode`.
class TableUtilsTest : public testsupport::EngineTest {
protected:
    TableUtilsTest() {
        // Avatar files written by a test go to the scratch folder instead of the real writable
        // path.
        engine::FileUtils::shared().setWritablePathOverride(folder.path());
        resetGame();
        utils::clearSoundRequests();
        layer = std::make_shared<MainLayer>();
        layer->playerNode = engine::Node::create();
        layer->addChild(layer->playerNode);
        layer->players = json::object();
        game.curLayer = layer;
    }
    // This body runs before the members are destroyed, so the shared objects are reset while the
    // scratch folder and the layer still exist.
    ~TableUtilsTest() override {
        director.reset();
        utils::clearSoundRequests();
        resetGame();
        engine::FileUtils::shared().reset();
    }
    // Seats a player and builds the seat view.
    engine::NodePtr seat(int location, json record) {
        // The record is taken by value, so the location is added to a copy and then stored.
        record["location"] = location;
        layer->players[std::to_string(location)] = record;
        auto button = engine::Node::create();
        button->addChild(engine::Sprite::create(utils::ICON_MALE, {64, 64}), 0, TAG::PLAYER_ICON);
        layer->playerNode->addChild(button, 1, location);
        return button;
    }
    static json player(std::int64_t uid, int state) { return {{"uid", uid}, {"gameState", state}, {"gender", 1}}; }
    Vec2 at(int location) const { return game.playerPositions.at(location); }
    int netTips() const {
        int n = 0;
        // Counts the overlays instead of looking for one, so a second overlay on top of the first
        // would be noticed.
        for (auto& child : layer->children()) n += child->tag() == TAG::NOTICE_LOST_CONNECT;
        return n;
    }

    scratch::ScratchFolder folder;
    std::shared_ptr<MainLayer> layer;
};

// Offsets are measured from the seat's position, and x grows with the card number on both sides.
// Face-down cards are 15 apart and shown ones 25: at location 1 the third card is at -125 + 2 * 15
// = -95, at location 2 the third shown one at -142.5 + 2 * 25 = -92.5. The own seat uses steps of
// 67, shown or not.
TEST_F(TableUtilsTest, CardSlotsPerSideFaceDownAndShown) {
    struct Case {
        int location, i;
        bool shown;
        float dx, dy;
    } cases[] = {
        {1, 1, false, -125, 0},  {1, 2, false, -110, 0},  {1, 3, false, -95, 0},
        {2, 1, true, -142.5, 0}, {2, 2, true, -117.5, 0}, {2, 3, true, -92.5, 0},
        {3, 1, false, 95, 0},    {4, 2, false, 110, 0},   {3, 3, false, 125, 0},
        {4, 1, true, 92.5, 0},   {3, 2, true, 117.5, 0},  {4, 3, true, 142.5, 0},
        {5, 1, false, -67, 83},  {5, 2, true, 0, 83},     {5, 3, false, 67, 83},  {5, 3, true, 67, 83},
    };
    for (auto& c : cases) {
        auto pos = TableUtils::getCardPos(*layer, c.location, c.i, c.shown);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(pos) << c.location;
        EXPECT_FLOAT_EQ(pos->x, at(c.location).x + c.dx) << c.location << "/" << c.i << (c.shown ? " shown" : "");
        EXPECT_FLOAT_EQ(pos->y, at(c.location).y + c.dy) << c.location << "/" << c.i;
    }
    EXPECT_FALSE(TableUtils::getCardPos(*layer, 0, 1, false));
    EXPECT_FALSE(TableUtils::getCardPos(*layer, 6, 1, true));
    // Even a valid location has no card position once the node holding the seats is gone.
    layer->playerNode.reset();  // the seats are gone
    EXPECT_FALSE(TableUtils::getCardPos(*layer, 5, 1, false));
}

// The mark sits 60 above the seat's position, to the left at locations 1 and 2 and to the right at
// the others. The own seat needs a wider step, 114 instead of 60.
TEST_F(TableUtilsTest, BankerMarkBesideTheSeat) {
    struct Case {
        int location;
        float dx, dy;
    } cases[] = {{1, -60, 60}, {2, -60, 60}, {3, 60, 60}, {4, 60, 60}, {5, 114, 60}};
    for (auto& c : cases) {
        auto pos = TableUtils::getBankerPosition(*layer, c.location);
        ASSERT_TRUE(pos) << c.location;
        EXPECT_EQ(*pos, (Vec2{at(c.location).x + c.dx, at(c.location).y + c.dy})) << c.location;
    }
    for (int location : {0, 6, -1}) EXPECT_FALSE(TableUtils::getBankerPosition(*layer, location)) << location;
}

TEST_F(TableUtilsTest, CountsAndLookupsOverTheSeats) {
    seat(1, player(11, S::PLAYING));
    seat(2, player(12, S::ALLIN));
    seat(3, player(13, S::READY));
    seat(4, player(14, S::LOOKCARD));
    seat(5, player(15, S::READY));
    EXPECT_EQ(TableUtils::getTablePlayerCount(*layer), 5);
    // The three are the playing, the all-in and the card-looking seat; ready players are not in
    // the hand.
    EXPECT_EQ(TableUtils::getPlayingCount(*layer), 3);
    EXPECT_EQ(TableUtils::getReadyCount(*layer), 2);

    json* found = TableUtils::getPlayerByUid(*layer, 14);
    ASSERT_NE(found, nullptr);
    (*found)["vm"] = 500;  // the record itself, not a copy
    EXPECT_EQ(layer->players["4"]["vm"], 500);
    // A uid given as text finds the record that holds it as a number.
    EXPECT_EQ(TableUtils::getPlayerByUid(*layer, "13"), &layer->players["3"]);
    EXPECT_EQ(TableUtils::getPlayerByUid(*layer, 99), nullptr);
    EXPECT_EQ(TableUtils::getPlayerByUid(*layer, nullptr), nullptr);

    // All-in goes to the lowest other location still betting; an all-in seat is not one.
    EXPECT_EQ(TableUtils::getAllInTargetLocation(*layer, 1), 4);
    // From location 4 the lowest seat still betting is 1. Once that one gives up, 2 is all-in and
    // 3 and 5 are merely ready, so no target remains.
    EXPECT_EQ(TableUtils::getAllInTargetLocation(*layer, 4), 1);
    layer->players["1"]["gameState"] = S::GIVE_UP;
    EXPECT_EQ(TableUtils::getAllInTargetLocation(*layer, 4), std::nullopt);

    layer->players = nullptr;  // a layer without seats
    // Without seats the ready count is empty rather than 0, while the player count is 0; a caller
    // has to handle both forms.
    EXPECT_EQ(TableUtils::getReadyCount(*layer), std::nullopt);
    EXPECT_EQ(TableUtils::getTablePlayerCount(*layer), 0);
    EXPECT_EQ(TableUtils::getPlayerByUid(*layer, 14), nullptr);
}

// The card table answers its own seat with the own player record; the utilities reach every
// seat through that lookup, so a write at the own seat lands in `player` of `game`.
TEST_F(TableUtilsTest, OwnSeatIsReadThroughTheLayersSeatLookup) {
    // Overriding one overload hides the inherited ones of the same name, so they are brought back
    // in before the own location is redirected.
    struct OwnSeatLayer : MainLayer {
        using MainLayer::seat;
        nlohmann::json* seat(int location) override { return location == 5 ? &game.player : MainLayer::seat(location); }
    };
    OwnSeatLayer table;
    table.players = {{"2", player(12, S::PLAYING)}};
    game.player = player(15, S::LOOKCARD);
    // The layer's own records hold one player, so a count of 2 is reached only by asking the seat
    // lookup for location 5 as well.
    EXPECT_EQ(TableUtils::getTablePlayerCount(table), 2);
    EXPECT_EQ(TableUtils::getPlayingCount(table), 2);
    json* own = TableUtils::getPlayerByUid(table, 15);
    ASSERT_EQ(own, &game.player);
    (*own)["vm"] = 77;
    EXPECT_EQ(game.player["vm"], 77);
    EXPECT_EQ(TableUtils::getAllInTargetLocation(table, 2), 5);
}

TEST_F(TableUtilsTest, OffLineMarkAndTheOwnReconnectOverlay) {
    auto other = seat(2, player(12, S::PLAYING));
    auto own = seat(5, player(15, S::PLAYING));

    TableUtils::updatePlayerNetState(*layer, 2, true);
    TableUtils::updatePlayerNetState(*layer, 2, true);
    auto icon = std::dynamic_pointer_cast<engine::Sprite>(other->getChildByTag(TAG::OFF_LINE_ICON));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->source(), TableUtils::OFF_LINE_ICON_FILE);
    EXPECT_EQ(icon->position(), (Vec2{-70, 25}));
    EXPECT_EQ(icon->localZOrder(), 10);
    // The two children are the avatar and the mark.
    EXPECT_EQ(other->childCount(), 2u) << "one mark however often it is set";
    EXPECT_EQ(netTips(), 0) << "another seat's mark brings no overlay";

    TableUtils::updatePlayerNetState(*layer, 5, true);
    TableUtils::updatePlayerNetState(*layer, 5, true);
    EXPECT_NE(own->getChildByTag(TAG::OFF_LINE_ICON), nullptr);
    // At the own seat the same call also puts one overlay on the layer, and repeating it adds no
    // second.
    ASSERT_EQ(netTips(), 1);
    auto overlay = layer->getChildByTag(TAG::NOTICE_LOST_CONNECT);
    EXPECT_NE(std::dynamic_pointer_cast<UINetTip>(overlay), nullptr);
    EXPECT_EQ(overlay->localZOrder(), 990);

    TableUtils::updatePlayerNetState(*layer, 5, false);
    EXPECT_EQ(own->getChildByTag(TAG::OFF_LINE_ICON), nullptr);
    EXPECT_EQ(netTips(), 0);
    // Left out, the last argument means "back on line".
    TableUtils::updatePlayerNetState(*layer, 2);
    EXPECT_EQ(other->getChildByTag(TAG::OFF_LINE_ICON), nullptr);

    // A location without a seat view, or a seat view without its avatar: nothing at all.
    TableUtils::updatePlayerNetState(*layer, 3, true);
    own->removeChildByTag(TAG::PLAYER_ICON);
    TableUtils::updatePlayerNetState(*layer, 5, true);
    EXPECT_EQ(own->getChildByTag(TAG::OFF_LINE_ICON), nullptr);
    // The missing avatar ends the call before the overlay is added, even at the own seat.
    EXPECT_EQ(netTips(), 0);
}

TEST_F(TableUtilsTest, AvatarOpacityAndTheWaitTipOfAWatchingOwnPlayer) {
    auto own = seat(5, player(15, S::WATCHING));
    auto other = seat(1, player(11, S::PLAYING));
    layer->waitingNextLabel = engine::Label::create("请等待下一局开始", "", 20);
    // Hidden at first, so the call for seat 1 below can show that another seat's change leaves the
    // tip alone, although the own player is already watching.
    layer->waitingNextLabel->setVisible(false);

    TableUtils::setPlayerBtnState(*layer, 1, Constants::OPACITY::HALFTRANSPARENT);
    EXPECT_EQ(other->getChildByTag(TAG::PLAYER_ICON)->opacity(), 150);
    EXPECT_FALSE(layer->waitingNextLabel->isVisible());

    // The tip needs both a hand in progress and a watching own player. The rows share one label,
    // so the second row also proves that a tip already shown is hidden again.
    struct Case {
        bool inPlaying;
        int state;
        bool shown;
    } cases[] = {{true, S::WATCHING, true}, {false, S::WATCHING, false}, {true, S::PLAYING, false}, {true, S::READY, false}};
    for (auto& c : cases) {
        layer->inPlaying = c.inPlaying;
        layer->players["5"]["gameState"] = c.state;
        TableUtils::setPlayerBtnState(*layer, 5, Constants::OPACITY::NOTRANSPARENT);
        // The constant for a fully visible avatar is 250, not 255.
        EXPECT_EQ(own->getChildByTag(TAG::PLAYER_ICON)->opacity(), 250);
        EXPECT_EQ(layer->waitingNextLabel->isVisible(), c.shown) << c.inPlaying << " " << c.state;
    }
    TableUtils::setPlayerBtnState(*layer, 3, 0);  // an empty seat: nothing to do
}

TEST_F(TableUtilsTest, AvatarFileIsLoadedOnceItIsOnDisk) {
    auto button = seat(1, {{"uid", 11}, {"avatar", "pics/a1"}, {"gender", 1}});
    auto avatar = std::dynamic_pointer_cast<engine::Sprite>(button->getChildByTag(TAG::PLAYER_ICON));
    const std::string path = utils::getTableAvatar(layer->players["1"]);
    ASSERT_FALSE(path.empty());

    TableUtils::updatePlayerBtnImg(*layer, 1);
    EXPECT_EQ(avatar->source(), utils::ICON_MALE) << "no file yet";
    // The bytes are no picture on purpose: the switch depends on the file being there, and the
    // sprite reports the path it was given.
    scratch::writeBytes(path, "not really a picture");
    TableUtils::updatePlayerBtnImg(*layer, 1);
    EXPECT_EQ(avatar->source(), path);

    avatar->setTexture(utils::ICON_FEMALE);  // anything else later drawn on the node stays
    avatar->setTexture(path);
    TableUtils::updatePlayerBtnImg(*layer, 1);
    EXPECT_EQ(avatar->source(), path);

    // A refused picture name never becomes a path.
    auto bad = seat(2, {{"uid", 12}, {"avatar", "../x"}, {"gender", 2}});
    TableUtils::updatePlayerBtnImg(*layer, 2);
    EXPECT_NE(std::dynamic_pointer_cast<engine::Sprite>(bad->getChildByTag(TAG::PLAYER_ICON))->source(), "../x");
    TableUtils::updatePlayerBtnImg(*layer, 4);  // no seat: a log line only
}

TEST_F(TableUtilsTest, WaitSoundRepeatsEverySecondUntilTheTimerNodeIsCleared) {
    game.setting = {{"enableEffect", true}};
    // The repeating sound is scheduled on this node, so clearing the node's callbacks is what ends
    // it.
    layer->myProgress = engine::Node::create();
    layer->addChild(layer->myProgress);
    auto scene = engine::Scene::create();
    scene->addChild(layer);
    director.runWithScene(scene);
    frame();
    utils::clearSoundRequests();

    const double start = director.scheduler().now();
    TableUtils::playOperateWaitEffect(*layer);
    // Ticks are due at 1, 2 and 3 seconds, with none at the start. The two seconds after the
    // clearing must add nothing, so three remain.
    clock.advance(3.5);
    layer->myProgress->unscheduleAllCallbacks();
    clock.advance(2);

    // A reference to the live log, not a copy: the last check relies on it to see the sound asked
    // for afterwards.
    const auto& sounds = utils::soundRequests();
    ASSERT_EQ(sounds.size(), 3u);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].file, "audio/wait_time_tip.mp3");
        // A tick may come up to one frame, 1/30 s, away from its full second.
        EXPECT_NEAR(sounds[i].time - start, 1.0 * (i + 1), 1.0 / 30 + 1e-9);
    }
    TableUtils::playOperateSelfTimeEffect();
    EXPECT_EQ(sounds.back().file, "audio/self_time.mp3");
}

}  // namespace
