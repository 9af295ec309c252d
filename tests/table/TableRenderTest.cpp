// The table as far as it is drawn today, and its leave and stay questions, drawn off screen by
// the SDL2 backend; the PNGs stay under build/test-output/table/ for people to look at. The
// table's own images are not in the test folder, so they show as labelled placeholders.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "dialog/DialogFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"

namespace {

using nlohmann::json;
using namespace table_test;

int distinctColours(const test_support::PngImage& png, int x0, int y0, int x1, int y1) {
    std::set<std::tuple<int, int, int>> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const engine::Color4B c = png.at(x, y);
            seen.insert({c.r, c.g, c.b});
        }
    return static_cast<int>(seen.size());
}

int countOf(const test_support::PngImage& png, engine::Color4B colour, int x0, int y0, int x1, int y1) {
    return (x1 - x0) * (y1 - y0) - png.countNotIn(colour, x0, y0, x1, y1);
}

class TableRender : public ::testing::Test {
protected:
    void SetUp() override {
        art = test_support::testOutputDir("table-art");
        ASSERT_TRUE(DialogArt::write(art));
        out = test_support::testOutputDir("table");
        resetGame();
        Net.reset();
        registerScenes();
        setUpPlayerAndRooms();
        game.tableLevel = 1;
        game.myRoomPos = 0;
        game.roomUsers = json::array({{{"uid", kOwnUid}, {"pos", 0}, {"gameState", 0}, {"vm", 1000000}},
                                      {{"uid", 3}, {"pos", 2}, {"gameState", 1}, {"vm", 5000}}});
    }
    void TearDown() override {
        Net.reset();
        display::resetScenes();
        resetGame();
    }
    // Draws the running table (after `arrange`) and loads the PNG back.
    test_support::PngImage draw(const std::string& name, const std::function<void()>& arrange) {
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, {art});
        EXPECT_TRUE(screen.ready());
        EXPECT_TRUE(display::switchScene(display::kSceneTable));
        env.director.frame();
        EXPECT_TRUE(runningTable());
        if (arrange) arrange();
        env.clock.advance(0.5);  // dialogs finish popping up
        const std::string path = out + "/" + name;
        EXPECT_TRUE(screen.drawAndSave(path)) << path;
        return test_support::loadPng(path);
    }

    std::string art, out;
};

TEST_F(TableRender, TheTableShowsItsDeskAndInfoBoard) {
    test_support::PngImage png = draw("table.png", nullptr);
    ASSERT_TRUE(png.loaded());
    EXPECT_EQ(png.width, 800);
    EXPECT_EQ(png.height, 480);
    EXPECT_GT(png.countNot(png.at(0, 0)), 20000) << "not blank";
    // The board's Chinese labels, centred either side of the dealer: "底 分：50" and "可比轮数：0/2".
    EXPECT_GT(distinctColours(png, 225, 8, 295, 32), 6);
    EXPECT_GT(distinctColours(png, 485, 8, 595, 32), 6);
}

TEST_F(TableRender, TheLeaveQuestionShowsOverTheTable) {
    test_support::PngImage png = draw("leave.png", [] { testsupport::pressBack(); });
    ASSERT_TRUE(png.loaded());
    EXPECT_GT(countOf(png, DialogArt::boxFill, 200, 115, 600, 365), 2000) << "the box";
    EXPECT_GT(countOf(png, DialogArt::blueFace, 200, 280, 600, 365), 500) << "the OK button";
    EXPECT_GT(countOf(png, DialogArt::orangeFace, 200, 280, 600, 365), 500) << "the cancel button";
    EXPECT_GT(distinctColours(png, 220, 150, 580, 260), 6) << "the question";
}

TEST_F(TableRender, TheStayDialogShowsOverTheTable) {
    game.onLineTime = 420;
    test_support::PngImage png = draw("stay.png", [] { testsupport::pressBack(); });
    ASSERT_TRUE(png.loaded());
    EXPECT_GT(countOf(png, DialogArt::boxFill, 200, 110, 600, 370), 2000) << "the box";
    EXPECT_GT(distinctColours(png, 220, 140, 580, 260), 6) << "the reminder";
}

}  // namespace
