/*
 * Checks how scenes are switched by module name and how text labels are sized for the screen. A
 * switch calls the module's registered factory at once, but the running scene changes only at the
 * next frame, so the tests call `frame` between the two. Registrations last until `resetScenes`,
 * which the scene fixture calls after each test. Labels are rendered at the screen's pixel size
 * and scaled back, and the label tests compare both sets of measures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <vector>

#include "engine/FileUtils.h"
#include "engine/Node.h"
#include "framework_extend/NodeEx.h"
#include "framework_extend/display.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Registers a hall factory that records the parameters of each call, so `made` tells how often a
// scene was built and with what.
class SwitchSceneTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        display::registerScene(display::kSceneHall, [this](const display::SceneParams& params) {
            made.push_back(params);
            return Scene::create();
        });
    }
    // The factory captures `this`, so it must be unregistered before the fixture is destroyed.
    void TearDown() override { display::resetScenes(); }

    std::vector<display::SceneParams> made;
};

TEST_F(SwitchSceneTest, BuildsAtOnceAndReplacesTheRunningSceneAtTheNextFrame) {
    auto login = Scene::create();
    director.runWithScene(login);

    ASSERT_TRUE(display::switchScene(display::kSceneHall, {{"from", "login"}}));
    ASSERT_EQ(made.size(), 1u);  // the scene is built inside the call
    EXPECT_EQ(made[0]["from"], "login");
    // The new scene exists by now, yet the old one keeps running until the frame below.
    EXPECT_EQ(director.runningScene(), login);

    frame();
    EXPECT_NE(director.runningScene(), login);
    EXPECT_FALSE(login->isRunning());
}

TEST_F(SwitchSceneTest, ASceneOfTheSameKindIsRebuiltAndTheOldOneEnds) {
    ASSERT_TRUE(display::switchScene(display::kSceneHall));
    frame();
    auto firstHall = director.runningScene();
    int oldTimerCalls = 0;
    // Due after 0.5 s, so the one second advanced below would fire it if the replaced scene's
    // timers were still running.
    NodeEx::setTimeout(*firstHall, [&] { ++oldTimerCalls; }, 0.5);

    ASSERT_TRUE(display::switchScene(display::kSceneHall));
    frame();
    // The hall was already running, yet the factory is called a second time: a switch to the same
    // module does not reuse the scene.
    EXPECT_EQ(made.size(), 2u);
    EXPECT_NE(director.runningScene(), firstHall);
    clock.advance(1);
    EXPECT_EQ(oldTimerCalls, 0);
}

TEST_F(SwitchSceneTest, AnUnknownModuleOrAFactoryThatMakesNothingKeepsTheRunningScene) {
    auto login = Scene::create();
    director.runWithScene(login);
    // Replies with a null scene, the second way a switch can be refused. In both cases the call
    // returns false and the next frame changes nothing.
    display::registerScene(display::kSceneTable, [](const display::SceneParams&) { return nullptr; });

    EXPECT_FALSE(display::switchScene("SceneHall"));  // a scene name is not a module name
    EXPECT_FALSE(display::switchScene(display::kSceneTable));
    frame();
    EXPECT_EQ(director.runningScene(), login);
}

TEST_F(SwitchSceneTest, TheRunningSceneIsToldByItsModuleAndRebuiltOnlyThroughItsOwnRebuild) {
    std::vector<std::string> rebuilt;
    // Returns a factory that gives its scene a name. The inner lambda copies the pointer, since
    // `name` itself is gone once the outer call returns.
    auto named = [](const char* name) {
        return [name](const display::SceneParams&) {
            auto scene = Scene::create();
            scene->setName(name);
            return scene;
        };
    };
    // The third argument is the scene name that leads back from the running scene to its module.
    // The fourth is the rebuild, which receives the running scene itself.
    display::registerScene(display::kSceneTable, named("SceneTable"), "SceneTable",
                           [&](Scene& scene) { rebuilt.push_back(scene.name()); });
    display::registerScene(display::kSceneLogin, named("SceneLogin"), "SceneLogin");

    EXPECT_EQ(display::runningSceneModule(), "");  // no scene runs
    EXPECT_FALSE(display::rebuildRunningScene());

    ASSERT_TRUE(display::switchScene(display::kSceneTable));
    frame();
    EXPECT_EQ(display::runningSceneModule(), display::kSceneTable);
    EXPECT_TRUE(display::rebuildRunningScene());
    EXPECT_EQ(rebuilt, std::vector<std::string>{"SceneTable"});

    // A module registered without a rebuild, and a scene of no module, are left as they are.
    ASSERT_TRUE(display::switchScene(display::kSceneLogin));
    frame();
    EXPECT_EQ(display::runningSceneModule(), display::kSceneLogin);
    EXPECT_FALSE(display::rebuildRunningScene());
    // This scene has no name, so it matches no module and there is nothing to rebuild.
    director.replaceScene(Scene::create());
    frame();
    EXPECT_EQ(display::runningSceneModule(), "");
    // Still the one entry from the table scene: the refused rebuild did not reach another module's
    // function.
    EXPECT_EQ(rebuilt.size(), 1u);

    display::resetScenes();
    // The factory is called directly, so the scene carries a name that was known before the reset.
    // The empty answer therefore comes from the forgotten name, not from an unnamed scene.
    director.replaceScene(named("SceneTable")({}));
    frame();
    EXPECT_EQ(display::runningSceneModule(), "") << "a reset forgets the scene names too";
}

class NewTTFLabelTest : public testsupport::EngineTest {
protected:
    void SetUp() override { director.setFrameSize({1920, 1080}); }  // f = 2.25
};

TEST_F(NewTTFLabelTest, RendersAtThePixelSizeAndScalesBackToDesignPoints) {
    display::LabelOptions options;
    options.dimensions = {100, 40};
    options.align = TextStyle::HAlign::Center;
    options.valign = TextStyle::VAlign::Center;
    options.color = {255, 255, 0};
    auto bounded = display::newTTFLabel("余额", 20, options);
    // With f = 2.25, size 20 becomes 45 and the 100 x 40 box becomes 225 x 90. The scale of 1 /
    // 2.25 then brings the width back to 225 / 2.25 = 100.
    EXPECT_FLOAT_EQ(bounded->style().size, 45);
    EXPECT_FLOAT_EQ(bounded->style().dimensions.width, 225);
    EXPECT_FLOAT_EQ(bounded->style().dimensions.height, 90);
    EXPECT_EQ(bounded->style().hAlign, TextStyle::HAlign::Center);
    EXPECT_EQ(bounded->style().vAlign, TextStyle::VAlign::Center);
    EXPECT_EQ(bounded->color(), (Color3B{255, 255, 0}));
    EXPECT_FLOAT_EQ(bounded->scale(), 1 / 2.25f);
    EXPECT_FLOAT_EQ(bounded->width(), 100);

    auto free = display::newTTFLabel("abc", 20);
    EXPECT_EQ(free->string(), "abc");
    EXPECT_EQ(free->color(), (Color3B{255, 255, 255}));
    // A width of 0 means no box was asked for, so the content size comes from the text alone and
    // is still in pixels until divided by f.
    EXPECT_FLOAT_EQ(free->style().dimensions.width, 0);
    EXPECT_GT(free->contentSize().width, 0);
    EXPECT_FLOAT_EQ(free->width(), free->contentSize().width / 2.25f);
    EXPECT_FLOAT_EQ(free->height(), free->contentSize().height / 2.25f);

    // Measured in design points, the label is as wide as its text at the design size.
    free->setString("abcdef");
    // The text has grown since the label was made, so this shows that the width follows the
    // current content and was not fixed at creation.
    EXPECT_FLOAT_EQ(free->width(), free->contentSize().width / 2.25f);
}

TEST_F(NewTTFLabelTest, PositionIsAppliedOnlyWhenBothCoordinatesAreGiven) {
    struct Case {
        std::optional<float> x, y;
        Vec2 expected;
    };
    // One coordinate alone is ignored, not paired with 0: x = 30 without y leaves the label at (0,
    // 0), not at (30, 0).
    const Case cases[] = {
        {std::nullopt, std::nullopt, {0, 0}},
        {30.f, std::nullopt, {0, 0}},
        {std::nullopt, 40.f, {0, 0}},
        {30.f, 40.f, {30, 40}},
    };
    for (const auto& c : cases) {
        display::LabelOptions options;
        options.x = c.x;
        options.y = c.y;
        auto label = display::newTTFLabel("x", 20, options);
        EXPECT_EQ(label->position(), c.expected) << "x given " << c.x.has_value() << ", y given " << c.y.has_value();
    }
}

TEST_F(NewTTFLabelTest, AFontFileAmongTheResourcesIsUsedByItsFullPathElseTheNameIsKept) {
    // The process id keeps test runs at the same time from sharing, and removing, one another's
    // folder.
    const auto root = std::filesystem::temp_directory_path() / ("ttf-label-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "fonts");
    // The content does not matter, because the test compares only the font name stored in the
    // label's style.
    std::ofstream(root / "fonts" / "digits.ttf") << "not really a font";
    auto& files = FileUtils::shared();
    files.setResourceRoot(root.string());

    display::LabelOptions fromFile;
    fromFile.font = "fonts/digits.ttf";
    display::LabelOptions system;
    system.font = "Helvetica";
    // Both names are copied out first, so the shared FileUtils is reset and the folder removed
    // before anything is compared.
    const std::string fileFont = display::newTTFLabel("1", 20, fromFile)->style().font;
    const std::string systemFont = display::newTTFLabel("1", 20, system)->style().font;

    files.reset();
    std::filesystem::remove_all(root);
    EXPECT_EQ(fileFont, (root / "fonts" / "digits.ttf").string());
    // No resource file has this name, so it is passed on unchanged as a system font.
    EXPECT_EQ(systemFont, "Helvetica");
}

}  // namespace
