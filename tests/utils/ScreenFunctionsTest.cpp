/*
 * Checks the helpers that produce something heard or seen: effect sounds, expressions flying
 * between seats, labels joined from three parts and the prize wheel. The tests put settings, seat
 * positions or prize records into game, call a helper and find the created nodes by type. Time
 * passes only through the test clock, so the number of running animations at a given moment is
 * exact. The scene must be running and game.tipLayer set before an expression is played, since
 * that layer receives it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "const.h"
#include "engine/Audio.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "framework_extend/display.h"
#include "game.h"
#include "support/EngineTest.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "user/LayerInteractive.h"
#include "utils/AwardView.h"
#include "utils/CompoundLabel.h"
#include "utils/Sound.h"

using namespace engine;

namespace {

class ScreenFunctionsTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        resetGame();
        scene = Scene::create();
        director.runWithScene(scene);
        game.tipLayer = Layer::create();
        scene->addChild(game.tipLayer);
    }
    void TearDown() override {
        resetGame();
        Audio::shared().reset();
    }
    std::vector<std::shared_ptr<LayerInteractive>> expressions() const {
        return testsupport::findAll<LayerInteractive>(*game.tipLayer);
    }

    std::shared_ptr<Scene> scene;
};

TEST_F(ScreenFunctionsTest, SoundsPlayOnlyWhileEffectsAreSwitchedOn) {
    const std::filesystem::path folder = std::filesystem::path(test_support::testOutputDir("sounds"));
    std::filesystem::create_directories(folder / "audio/gift");
    // Any content will do, because the audio is switched to headless below; the file only has to
    // be found under its name.
    std::ofstream(folder / "audio/gift/gou.mp3") << "not really a sound";
    FileUtils::shared().addSearchPath(folder.string(), true);
    Audio::shared().setHeadless(true);

    game.setting = {{"enableEffect", true}};
    const int played = utils::playSound("audio/gift/gou.mp3");
    game.setting = {{"enableEffect", false}};
    const int muted = utils::playSound("audio/gift/gou.mp3");
    // A missing setting counts as switched off, so sound needs an explicit true.
    game.setting = nlohmann::json::object();
    const int unset = utils::playSound("audio/gift/gou.mp3");
    // TearDown resets the audio but not the file lookup, so the extra search path is removed here
    // before it can affect later tests.
    FileUtils::shared().reset();

    EXPECT_GT(played, 0);
    EXPECT_EQ(muted, 0);
    EXPECT_EQ(unset, 0);
    EXPECT_EQ(utils::expressionSoundFile(1), "audio/gift/feiwen.mp3");
    EXPECT_EQ(utils::expressionSoundFile(5), "audio/gift/zhuka.mp3");
    EXPECT_EQ(utils::expressionSoundFile(6), "");
}

TEST_F(ScreenFunctionsTest, TheTenfoldExpressionStartsTenAnimationsApartExceptForKindThree) {
    game.playerPositions = {{2, Vec2{100, 300}}, {5, Vec2{400, 60}}};
    // The arguments are the two seats, the kind and the offer. Offer 1 is the tenfold one, yet
    // kind 3 starts a single animation.
    utils::playPayExpressionRet(5, 2, 3, 1);
    clock.advance(0.5);
    EXPECT_EQ(expressions().size(), 1u);
    clock.advance(2);  // each removes itself when done
    EXPECT_TRUE(expressions().empty());

    utils::playPayExpressionRet(5, 2, 2, 1);
    EXPECT_EQ(expressions().size(), 1u);
    clock.advance(0.2);
    // Starts fall at 0, 0.05, 0.1, 0.15 and 0.2 s, which makes five by now. The tenth comes at
    // 0.45 s, so all ten are running at 0.5 s, before the first has removed itself.
    EXPECT_EQ(expressions().size(), 5u);  // started 0.05 s apart
    clock.advance(0.3);
    ASSERT_EQ(expressions().size(), 10u);
    const auto first = expressions().front();
    EXPECT_EQ(first->localZOrder(), 999);
    EXPECT_EQ(first->location1(), 5);
    EXPECT_EQ(first->location2(), 2);
    EXPECT_EQ(first->kind(), 2);
    clock.advance(2);
    EXPECT_TRUE(expressions().empty());

    utils::playPayExpressionRet(1, 5, 2, 10);  // not the tenfold offer
    clock.advance(0.5);
    EXPECT_EQ(expressions().size(), 1u);
}

TEST_F(ScreenFunctionsTest, TheExpressionFliesFromTheFirstSeatToTheSecond) {
    game.playerPositions = {{1, Vec2{100, 300}}, {5, Vec2{400, 60}}};
    auto layer = LayerInteractive::create(nullptr, 1, 5, 4);
    game.tipLayer->addChild(layer);
    ASSERT_EQ(layer->childCount(), 1u);
    const NodePtr item = layer->children()[0];
    EXPECT_EQ(item->position(), (Vec2{100, 300}));
    // The small margin carries the clock just past the end of the flight, while the item is still
    // there to be measured.
    clock.advance(LayerInteractive::kFlightTime + 0.05);
    EXPECT_EQ(item->position(), (Vec2{400, 60}));
}

TEST_F(ScreenFunctionsTest, CompoundLabelPutsThreeLabelsEdgeToEdgeInTheirColours) {
    utils::CompoundLabelParts parts;
    parts.longBeforeStr = "再玩";
    parts.shortStr = "3";
    parts.longEndStr = "局可领取奖励";
    parts.shortColor = Color3B{255, 255, 0};
    parts.fontSize = 22;
    const auto result = utils::compoundLabel(parts);
    const auto labels = testsupport::findAll<display::TTFLabel>(*result.node);
    ASSERT_EQ(labels.size(), 3u);
    // Adds up the widths so far. With the anchor at the left edge, a label's x must equal this
    // sum, or the parts would overlap or leave a gap.
    float x = 0;
    const std::string texts[] = {"再玩", "3", "局可领取奖励"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(labels[i]->string(), texts[i]);
        EXPECT_FLOAT_EQ(labels[i]->positionX(), x);
        EXPECT_FLOAT_EQ(labels[i]->positionY(), 0);
        EXPECT_EQ(labels[i]->anchorPoint(), (Vec2{0, 0.5f}));
        // The style holds the font size multiplied by the label's scale factor; dividing gives
        // back the size that was asked for.
        EXPECT_FLOAT_EQ(labels[i]->style().size / labels[i]->scaleFactor(), 22);
        x += labels[i]->width();
    }
    EXPECT_FLOAT_EQ(result.width, x);
    EXPECT_GT(result.width, 0);
    EXPECT_EQ(labels[0]->color(), (Color3B{255, 255, 255}));
    EXPECT_EQ(labels[1]->color(), (Color3B{255, 255, 0}));
    EXPECT_EQ(labels[2]->color(), (Color3B{255, 255, 255}));

    parts.fontSize1 = 18;
    parts.fontSize2 = 26;
    // The second variant uses fontSize1 for the first part and fontSize2 for the other two. The
    // returned list shares ownership of the labels, so they outlive the temporary result they came
    // from.
    const auto two = testsupport::findAll<display::TTFLabel>(*utils::compoundLabel2(parts).node);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_FLOAT_EQ(two[0]->style().size / two[0]->scaleFactor(), 18);
    EXPECT_FLOAT_EQ(two[1]->style().size / two[1]->scaleFactor(), 26);
    EXPECT_FLOAT_EQ(two[2]->style().size / two[2]->scaleFactor(), 26);
}

TEST_F(ScreenFunctionsTest, PrizeWheelShowsTheCurrentVersionsTwelvePrizesAroundTheCentre) {
    game.drawVersion = 2;
    game.drawConfig = nlohmann::json::object();
    // Types repeat every five ids: id 13 gives (13 - 1) % 5 = 2 and so type 3, which is the prize
    // expected in slot 1.
    const int types[] = {1, 2, 3, 4, 5};
    for (int id = 1; id <= 24; ++id) {
        if (id == 20) continue;  // a missing prize leaves its slot empty
        game.drawConfig[std::to_string(id)] = {{"id", id}, {"type", types[(id - 1) % 5]}, {"name", "奖品" + std::to_string(id)}};
    }
    auto wheel = Node::create();
    wheel->setContentSize({400, 400});
    ASSERT_EQ(utils::initAwardView(wheel), wheel);
    // Version 2 takes ids 13 to 24, so a slot is the id minus 12. Id 20 is missing, which leaves
    // slot 8 empty and eleven faces.
    ASSERT_EQ(wheel->childCount(), 11u);

    std::map<std::string, NodePtr> byName;
    for (auto& face : wheel->children()) {
        auto names = testsupport::labelTexts(*face);
        ASSERT_EQ(names.size(), 1u);
        byName[names[0]] = face;
    }
    EXPECT_FALSE(byName.count("奖品20"));
    struct Expect {
        int slot;
        Vec2 point;
        const char* image;
        Vec2 offset;
        float scale, rotation;
    };
    // Points are measured from the wheel's centre, which is (200, 200) here; slot 1 therefore lies
    // at (235, 340). Image offsets are relative to the prize's own face.
    const Expect expects[] = {
        {1, {35, 140}, "texture/gift/gift_3.png", {5, -40}, 0.6f, 115},          // id 13, type 3
        {2, {102, 103}, "texture/gift/gift_5.png", {5, -40}, 0.6f, 100},         // id 14, type 4
        {3, {141, 37}, "texture/luckdraw/jiangquan.png", {0, -38}, 1, 0},        // id 15, type 5
        {4, {141, -37}, "texture/common/gold.png", {0, -35}, 1, 0},              // id 16, type 1
        {5, {102, -103}, "texture/luckdraw/tel_fare.png", {0, -38}, 1, 0},       // id 17, type 2
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.slot);
        const NodePtr face = byName.at("奖品" + std::to_string(12 + e.slot));
        EXPECT_EQ(face->position(), (Vec2{200, 200}) + e.point);
        // Twelve slots share the circle at 30 degrees each, beginning half a slot in: slot 3 is
        // turned by 15 + 2*30 = 75 degrees.
        EXPECT_FLOAT_EQ(face->rotation(), 15 + 30 * (e.slot - 1));
        auto icons = testsupport::findAll<Sprite>(*face);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0]->source(), e.image);
        EXPECT_EQ(icons[0]->position(), e.offset);
        EXPECT_FLOAT_EQ(icons[0]->scale(), e.scale);
        EXPECT_FLOAT_EQ(icons[0]->rotation(), e.rotation);
        const auto name = testsupport::findAll<display::TTFLabel>(*face)[0];
        EXPECT_EQ(name->position(), (Vec2{0, 0}));
        EXPECT_EQ(name->color(), (Color3B{255, 255, 255}));
        EXPECT_FLOAT_EQ(name->style().size / name->scaleFactor(), 20);
    }
    const NodePtr last = byName.at("奖品24");  // slot 12
    // The last slot mirrors the first across the vertical axis: x is 35 left of the centre instead
    // of 35 right, at the same height.
    EXPECT_EQ(last->position(), (Vec2{165, 340}));
    EXPECT_FLOAT_EQ(last->rotation(), 345);
}

TEST_F(ScreenFunctionsTest, APrizeNameLongerThanItsSlotIsShrunkToTheSlotsWidth) {
    // Version 1 reads the ids from 1 on; with three prizes the other nine slots stay empty.
    game.drawVersion = 1;
    game.drawConfig = nlohmann::json::object();
    const std::string names[] = {"100奖券", "10000000金币", "金"};
    for (int id = 1; id <= 3; ++id)
        game.drawConfig[std::to_string(id)] = {{"id", id}, {"type", 1}, {"name", names[id - 1]}};
    auto wheel = Node::create();
    wheel->setContentSize({400, 400});
    utils::initAwardView(wheel);
    const auto labels = testsupport::findAll<display::TTFLabel>(*wheel);
    ASSERT_EQ(labels.size(), 3u);
    for (const auto& label : labels) {
        SCOPED_TRACE(label->string());
        const float drawnWidth = label->width() * label->scale() * label->scaleFactor();
        EXPECT_LE(drawnWidth, utils::kWheelNameWidth + 0.01f);
        // A long name is narrowed through the node's scale, so the font size must come out the
        // same for all three.
        EXPECT_FLOAT_EQ(label->style().size / label->scaleFactor(), 20) << "the size stays the wheel's";
    }
    const auto longest = labels[1];
    // The upper bound alone would also accept a name shrunk too far; this one has to fill the
    // slot's width exactly.
    EXPECT_NEAR(longest->width() * longest->scale() * longest->scaleFactor(), utils::kWheelNameWidth, 0.01f);
    EXPECT_FLOAT_EQ(labels[2]->scale(), 1 / labels[2]->scaleFactor()) << "a short name keeps its scale";
}

}  // namespace
