// The table as far as it is drawn today (desk, board, seats), and its leave and stay questions, drawn off screen by
// the SDL2 backend; the PNGs stay under build/test-output/table/ for people to look at. The
// table in the middle of a hand is drawn twice: with the drawn art set (tools/art), as the
// desktop window shows it, and without, where every picture is a labelled placeholder. The
// questions are drawn over the placeholders with the dialog tests' own frames.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dialog/DialogFixture.h"
#include "sim/DevServerScripts.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "table/LayerComparePlay.h"
#include "table/LayerTableView.h"
#include "table/TableUtils.h"
#include "table/TableFixture.h"

namespace {

using nlohmann::json;
using namespace table_test;

int countOf(const test_support::PngImage& png, engine::Color4B colour, int x0, int y0, int x1, int y1) {
    return (x1 - x0) * (y1 - y0) - png.countNotIn(colour, x0, y0, x1, y1);
}

class TableRender : public ::testing::Test {
protected:
    void SetUp() override {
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
    // Draws the running table (after `arrange`) and loads the PNG back. `artSet` adds the
    // drawn art set to the images.
    test_support::PngImage draw(const std::string& name, const std::function<void()>& arrange, bool artSet = false,
                                double settle = 0.5) {
        test_support::ScopedArtSet images(artSet ? test_support::artSetFolder() : std::string());
        testsupport::ScopedDirector env(false);
        std::vector<std::string> folders;
        if (artSet) folders.push_back(test_support::artSetFolder());
        test_support::OffscreenScreen screen(env.director, folders);
        EXPECT_TRUE(screen.ready());
        if (!midHand) {
            EXPECT_TRUE(display::switchScene(display::kSceneTable));
        } else {
            // The snapshot the development server answers its table with, read as the client reads it.
            room::BotTable t = test_support::dev_server::midHandTable();
            t.ownUid = kOwnUid;
            QXByteArray reader(room::tableSnapshotBody(room::botTable(t)));
            Net.EnterRoom(reader);
        }
        env.director.frame();
        EXPECT_TRUE(runningTable());
        if (arrange) arrange();
        env.clock.advance(settle);  // dialogs finish popping up, animations reach the moment shown
        const std::string path = out + "/" + name;
        EXPECT_TRUE(screen.drawAndSave(path)) << path;
        return test_support::loadPng(path);
    }

    bool midHand = false;
    std::string out;
};

// Pixels close to a colour of the drawn desk's rim.
int rimPixels(const test_support::PngImage& png) {
    int n = 0;
    for (int y = 100; y < 420; ++y)
        for (int x = 60; x < 740; ++x) {
            const engine::Color4B c = png.at(x, y);
            n += std::abs(c.r - 150) < 12 && std::abs(c.g - 95) < 12 && std::abs(c.b - 45) < 12;
        }
    return n;
}

// The table in the middle of a hand, drawn with the art set or without.
test_support::PngImage checkMidHandTable(test_support::PngImage png) {
    EXPECT_TRUE(png.loaded());
    if (!png.loaded()) return png;
    EXPECT_EQ(png.width, 800);
    EXPECT_EQ(png.height, 480);
    EXPECT_GT(png.countNot(png.at(0, 0)), 20000) << "not blank";
    // The board's Chinese labels, centred either side of the dealer: "底 分：50" and "可比轮数：2/2".
    EXPECT_GT(png.distinctColours(225, 8, 295, 32), 6);
    EXPECT_GT(png.distinctColours(485, 8, 595, 32), 6);
    return png;
}

// Pixels close to a colour (each channel within 12).
int near(const test_support::PngImage& png, engine::Color4B colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const engine::Color4B c = png.at(x, y);
            n += std::abs(c.r - colour.r) < 12 && std::abs(c.g - colour.g) < 12 && std::abs(c.b - colour.b) < 12;
        }
    return n;
}

// The design-point rectangle of the own looked cards, as rows of the PNG.
struct Spot {
    int x0, y0, x1, y1;
};
std::vector<Spot> ownCardSpots() {
    std::vector<Spot> spots;
    LayerTable* t = runningTable();
    if (!t) return spots;
    for (int i = 1; i <= 3; ++i) {
        const engine::Vec2 c = *TableUtils::getCardPos(*t, 5, i, true);
        const int x = static_cast<int>(c.x), row = 480 - static_cast<int>(c.y);
        spots.push_back({x - 20, row - 40, x + 20, row + 40});  // inside the face
    }
    return spots;
}

bool isWhite(engine::Color4B c) { return c.r > 240 && c.g > 240 && c.b > 240; }
bool isRedInk(engine::Color4B c) { return c.r > 150 && c.g < 90 && c.b < 90; }
bool isDarkInk(engine::Color4B c) { return c.r < 90 && c.g < 90 && c.b < 110; }

int countWhere(const test_support::PngImage& png, const Spot& s, bool (*test)(engine::Color4B)) {
    int n = 0;
    for (int y = s.y0; y < s.y1; ++y)
        for (int x = s.x0; x < s.x1; ++x) n += test(png.at(x, y));
    return n;
}

TEST_F(TableRender, TheTableMidHandDrawnWithTheArtSet) {
    ASSERT_FALSE(test_support::artSetFolder().empty());
    midHand = true;
    std::vector<Spot> spots;
    const test_support::PngImage png = checkMidHandTable(draw("table.png", [&] { spots = ownCardSpots(); }, true));
    // The own looked hand: ten of suit 2 (black), queen of suit 1 (red), ace of suit 4 (black), on white faces.
    ASSERT_EQ(spots.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(countWhere(png, spots[i], isWhite), 800) << "a white face";
        EXPECT_GT(countWhere(png, spots[i], i == 1 ? isRedInk : isDarkInk), 40) << "rank and suit in the suit's ink";
    }
    EXPECT_GT(rimPixels(png), 5000) << "the drawn desk";
    // The four seats: frames, avatars, names and gold at the seat positions.
    struct Seat {
        const char* name;
        int x0, y0, x1, y1;
    };
    for (const Seat& s : {Seat{"right lower", 705, 245, 795, 355}, Seat{"right upper", 705, 85, 795, 195},
                          Seat{"left upper", 5, 85, 95, 195}, Seat{"own", 295, 340, 505, 410}})
        EXPECT_GT(png.distinctColours(s.x0, s.y0, s.x1, s.y1), 3 * png.distinctColours(5, 245, 95, 355))
            << s.name << ": more than the empty left lower seat, which shows only the felt";
}

TEST_F(TableRender, TheTableMidHandWithoutTheArtSetShowsPlaceholders) {
    midHand = true;
    std::vector<Spot> spots;
    const test_support::PngImage png = checkMidHandTable(draw("table-placeholders.png", [&] { spots = ownCardSpots(); }));
    EXPECT_LT(rimPixels(png), 100) << "the desk is a labelled box";
    ASSERT_EQ(spots.size(), 3u);
    for (const Spot& spot : spots) {
        EXPECT_LT(countWhere(png, spot, isWhite), 200) << "no drawn face";
        EXPECT_GT(png.distinctColours(spot.x0, spot.y0, spot.x1, spot.y1), 3) << "the frame's name on a box";
    }
}

TEST_F(TableRender, TheCompareAnimationOverTheMidHandTable) {
    ASSERT_FALSE(test_support::artSetFolder().empty());
    midHand = true;
    const test_support::PngImage png = draw("table-compare.png", [] {
        ASSERT_TRUE(runningTable());
        LayerComparePlay::play(*runningTable(), 5, 1, 1, true);
    }, true, 1.9);  // the panel shows and the loser's mark has begun
    ASSERT_TRUE(png.loaded());
    // The panel: 420 x 220 around (400, 300) in design points, rows 70..290; its gold rim.
    EXPECT_GT(near(png, {240, 200, 80, 255}, 190, 70, 610, 290), 800) << "the panel's rim";
    EXPECT_GT(png.distinctColours(190, 70, 610, 290), 40) << "avatars, names and VS";
    // The own copies at the left (x 230..290), face up; the other seat's at the right, lost.
    const Spot left{220, 200, 300, 280}, right{520, 200, 600, 280};
    EXPECT_GT(countWhere(png, left, isWhite), 800);
    EXPECT_GT(near(png, {120, 120, 125, 255}, right.x0, right.y0, right.x1, right.y1), 400) << "the lost face";
}

TEST_F(TableRender, AnOwnWinShowsTheAmountTheBorderAndTheChest) {
    ASSERT_FALSE(test_support::artSetFolder().empty());
    midHand = true;
    engine::Vec2 seatAt;
    const test_support::PngImage png = draw("table-win.png", [&] {
        LayerTable* t = runningTable();
        ASSERT_TRUE(t);
        seatAt = game.playerPositions[5];
        t->lastWinLocationPos = seatAt;
        t->playerWin(5, 1200);
    }, true, 1.2);
    ASSERT_TRUE(png.loaded());
    // The chest at (400, 130): rows 305..395.
    EXPECT_GT(near(png, {240, 200, 80, 255}, 340, 305, 460, 395), 300) << "the chest's gold";
    // "+1200" in the pot digits, 200 left of the own seat and 50 up.
    const int x = static_cast<int>(seatAt.x) - 200, row = 480 - static_cast<int>(seatAt.y) - 50;
    EXPECT_GT(near(png, {255, 215, 60, 255}, x - 70, row - 20, x + 70, row + 20), 150) << "the amount";
    // The own border around the own seat.
    const int sx = static_cast<int>(seatAt.x), srow = 480 - static_cast<int>(seatAt.y);
    EXPECT_GT(near(png, {240, 200, 80, 255}, sx - 118, srow - 50, sx + 118, srow + 50), 400) << "the border";
}

TEST_F(TableRender, ThePrivateTablesExpiryDialogShowsOverTheTable) {
    game.rooms[1]["owner"] = 5;
    game.rooms[1]["expireTime"] = 1;
    test_support::PngImage png = draw("expiry.png", nullptr, true, 1.7);
    ASSERT_TRUE(png.loaded());
    EXPECT_GT(countOf(png, DialogArt::boxFill(), 200, 115, 600, 365), 2000) << "the box";
    EXPECT_GT(png.distinctColours(220, 150, 580, 260), 6) << "the text";
}

TEST_F(TableRender, ThePotChipsOfTheMidHandTableDrawnWithTheArtSet) {
    ASSERT_FALSE(test_support::artSetFolder().empty());
    midHand = true;
    game.rooms[1]["guo_di"] = 50;  // three in the hand: 3 x 50 antes, then 1050 as 10 x 100 and one 50
    TableChips::seedChipPlacement(7);
    const test_support::PngImage png = checkMidHandTable(draw("table-pot.png", [] {
        ASSERT_TRUE(runningTable());
        runningTable()->updateTableVmLabel(0);
    }, true));
    ASSERT_TRUE(png.loaded());
    // The chip area, 280 x 55 from (260, 250) in design points, widened by half a chip; rows top down.
    const int x0 = 236, x1 = 564, y0 = 480 - 305 - 24, y1 = 480 - 250 + 24;
    EXPECT_GT(near(png, {200, 60, 60, 255}, x0, y0, x1, y1), 1500) << "the 100 chips";
    EXPECT_GT(near(png, {60, 170, 90, 255}, x0, y0, x1, y1), 300) << "the 50 chips";
    EXPECT_LT(near(png, {200, 60, 60, 255}, 0, 0, 800, y0 - 30), 200) << "no chip outside the area";
}

TEST_F(TableRender, TheLeaveQuestionShowsOverTheTable) {
    test_support::PngImage png = draw("leave.png", [] { testsupport::pressBack(); }, true);
    ASSERT_TRUE(png.loaded());
    EXPECT_GT(countOf(png, DialogArt::boxFill(), 200, 115, 600, 365), 2000) << "the box";
    EXPECT_GT(countOf(png, DialogArt::blueFace(), 200, 280, 600, 365), 500) << "the OK button";
    EXPECT_GT(countOf(png, DialogArt::orangeFace(), 200, 280, 600, 365), 500) << "the cancel button";
    EXPECT_GT(png.distinctColours(220, 150, 580, 260), 6) << "the question";
}

TEST_F(TableRender, TheStayDialogShowsOverTheTable) {
    game.onLineTime = 420;
    test_support::PngImage png = draw("stay.png", [] { testsupport::pressBack(); }, true);
    ASSERT_TRUE(png.loaded());
    EXPECT_GT(countOf(png, DialogArt::boxFill(), 200, 110, 600, 370), 2000) << "the box";
    EXPECT_GT(png.distinctColours(220, 140, 580, 260), 6) << "the reminder";
}

TEST_F(TableRender, TheHundredPlayerWidgetsOnAPlainLayer) {
    test_support::PngImage png = draw("hundred-widgets.png", [] {
        auto layer = engine::LayerColor::create({20, 60, 40, 255});
        engine::Director::instance().runningScene()->addChild(layer, 10);
        LayerTableView::addPlayerSitBtn(*layer);
        LayerTableView::addBankerPlayer({{"uid", 7}, {"vm", 123456}, {"nickname", "客人甲"}}, *layer, 1, nullptr);
        LayerTableView::addBankerInfo(*layer, json::array({{{"vm", 5000}, {"totalvm", 90000}}, json::object(),
                                                           json::object(), json::object()}),
                                      nullptr);
        LayerTableView::addBankerVmChips(*layer, json::array({100, 1000, 10000, 100000}), nullptr);
        for (int location = 1; location <= 5; ++location)
            LayerTableView::addBankerCardType(*layer, location, location, location % 2);
        for (int location = 1; location <= 4; ++location) {
            if (auto badge = layer->getChildByName("bankerCardType" + std::to_string(location)))
                badge->setPosition(140.0f * static_cast<float>(location) - 50, 330);
            LayerTableView::addBankerIsWin(*layer, location, location % 2);
        }
        if (auto banker = layer->getChildByName("bankerCardType5")) banker->setPosition(400, 420);
    }, true);  // the art set draws the hand-type badges and area marks; the rest shows placeholders
    ASSERT_TRUE(png.loaded());
    EXPECT_GT(png.countNot(png.at(0, 0)), 20000) << "not blank";
    EXPECT_GT(png.distinctColours(0, 0, 800, 480), 20) << "texts and placeholders";
}

}  // namespace
