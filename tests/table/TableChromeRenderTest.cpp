// The table's header, menu and card-type chart drawn off screen with the drawn art set; the
// PNGs stay under build/test-output/table-chrome/ for people to look at.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Tag.h"
#include "dialog/DialogFixture.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "table/TableChrome.h"
#include "table/TableFixture.h"

namespace {

using nlohmann::json;
using namespace table_test;

// Pixels that differ between two drawings inside a box.
int changed(const test_support::PngImage& a, const test_support::PngImage& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const engine::Color4B p = a.at(x, y), q = b.at(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return n;
}

class TableChromeRender : public ::testing::Test {
protected:
    void SetUp() override {
        out = test_support::testOutputDir("table-chrome");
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
    test_support::PngImage draw(const std::string& name, const std::function<void(LayerTable&)>& arrange) {
        test_support::ScopedArtSet images(test_support::artSetFolder());
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, {test_support::artSetFolder()});
        EXPECT_TRUE(screen.ready());
        EXPECT_TRUE(display::switchScene(display::kSceneTable));
        env.director.frame();
        LayerTable* table = runningTable();
        EXPECT_TRUE(table);
        if (table && arrange) arrange(*table);
        env.clock.advance(0.5);  // the menu and the chart finish sliding in
        const std::string path = out + "/" + name;
        EXPECT_TRUE(screen.drawAndSave(path)) << path;
        return test_support::loadPng(path);
    }
    std::string out;
};

TEST_F(TableChromeRender, DeskWithHeaderMenuAndChart) {
    const auto desk = draw("desk-header.png", nullptr);
    const auto menu = draw("menu.png", [](LayerTable& t) { t.showMenu(); });
    const auto chart = draw("chart.png", [](LayerTable& t) { t.onHelpClick(); });
    ASSERT_TRUE(desk.loaded() && menu.loaded() && chart.loaded());
    // The header's corner is drawn on the desk; the menu panel and the chart change their own
    // column of the screen.
    EXPECT_GT(desk.countNotIn(desk.at(400, 300), 0, 0, 140, 70), 500);
    EXPECT_GT(changed(desk, menu, 20, 60, 200, 300), 3000);
    EXPECT_GT(changed(desk, chart, 0, 80, 260, 400), 3000);
}

}  // namespace
