// Pictures of the hundred-player table and each of its popups, drawn off screen with the art
// set, under test-output/hundredTable/. The table's fields come from the events the protocol
// client dispatches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>
#include <tuple>

#include "hundredTable/HundredBets.h"
#include "hundredTable/LayerHundredChat.h"
#include "hundredTable/LayerHundredHelp1.h"
#include "hundredTable/LayerHundredPanels.h"
#include "support/ArtStage.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/ScreenInspector.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using json = nlohmann::json;

// Draws the table to a PNG and judges it by its pixels. Every picture goes through draw(), which
// puts up the scene, fills it by dispatching events straight to Net, lets the caller arrange it,
// moves the clock on and loads the saved file back. Some tests check that a region has many
// distinct colours; others draw the same scene twice, with one element shown and then hidden, and
// compare the two pictures pixel by pixel.
class HundredRender : public HundredRenderWorld {
protected:
    HundredRender() : HundredRenderWorld("hundredTable", 1'250'000) {}
    // The table with a round under way, then `arrange`, drawn and loaded back.
    test_support::PngImage draw(const std::string& name, const std::function<void(LayerHundredTable&)>& arrange) {
        // Local to the call, so each picture gets its own screen and clock.
        test_support::ArtStage stage;
        auto& env = stage.env;
        auto& screen = stage.screen;
        EXPECT_TRUE(screen.ready());
        EXPECT_TRUE(display::switchScene(display::kSceneHundredTable));
        // The scene that was switched to gets a frame before the table is looked up.
        env.director.frame();
        auto* table = runningHundred();
        EXPECT_TRUE(table);
        // ASSERT cannot be used in a function that returns a value, so the failed EXPECT is
        // followed by a return of an empty picture before the pointer is used.
        if (!table) return {};
        Net.dispatchEvent(ID::GAME_CHIP_EVENT, json::array({80000, 100000, 150000, 400000, 500000}));
        Net.dispatchEvent(ID::BANKERINFOEVENT, {{"tableVm", {1'200'000, 350'000, 0, 8'000'000}}});
        Net.dispatchEvent(ID::GAME_STATUS_EVENT, {{"status", 3}, {"time", 12}});
        // The totals have grown since the table's first figures: the first entry from 1,200,000 to
        // 1,440,000 and the second from 350,000 to 550,000.
        Net.dispatchEvent(ID::BANKER_XZ_STATUS,
                          {{"sanjiaXZ", json::array({{{"type1", 3}}, {{"type2", 2}}, json::object(), {{"type5", 4}}})},
                           {"tableVm", {1'440'000, 550'000, 0, 10'000'000}}});
        // This bet and the next update belong together: 150,000 on idx 2 lifts the second total
        // from 550,000 to 700,000.
        Net.dispatchEvent(ID::XZ_EVNET, {{"pos", -1}, {"idx", 2}, {"xzvm", 150000}});
        Net.dispatchEvent(ID::UPDATE_XZ_INFO, {{"xzVmTb", {0, 150'000, 0, 0}}, {"tableVm", {1'440'000, 700'000, 0, 10'000'000}}});
        // Runs after the round is set up, so it can override anything above. It may be empty, as
        // for the plain table picture.
        if (arrange) arrange(*table);
        env.clock.advance(1.5);  // chips land, popups settle
        const std::string path = out + "/" + name;
        EXPECT_TRUE(screen.drawAndSave(path)) << path;
        return test_support::loadPng(path);
    }
};

TEST_F(HundredRender, TheTableInTheBettingState) {
    const auto png = draw("table.png", nullptr);
    // Counts colours over the whole 800 x 480 frame; a blank or nearly flat picture would stay far
    // below 40.
    EXPECT_GT(png.distinctColours(0, 0, 800, 480), 40);
    EXPECT_GT(png.distinctColours(330, 130, 470, 160), 6) << "the countdown's Chinese text";
}

TEST_F(HundredRender, TheCountOfPlayersWithoutASeatSitsUnderItsButtonsTitle) {
    // Makes the arrangement for draw(). Both pictures get the same text and differ only in its
    // visibility, so any pixel that differs belongs to the count. The inner lambda copies the
    // flag, because the outer call has returned by the time it runs.
    auto count = [](bool shown) {
        return [shown](LayerHundredTable& t) {
            auto label = std::dynamic_pointer_cast<engine::Label>(t.offsitPlayerNums);
            ASSERT_TRUE(label);
            label->setString("36");
            label->setVisible(shown);
        };
    };
    const auto with = draw("offsit-count.png", count(true));
    const auto without = draw("offsit-no-count.png", count(false));
    ASSERT_TRUE(with.loaded() && without.loaded());
    // The button: 64 x 40 at (690, 30), rows counted from the top of the frame.
    int titleBottom = -1, countTop = 480;
    // The button's centre is 30 above the bottom edge, so its 40 rows run from 430 to 470 counted
    // from the top, and its 64 columns from 658 to 722.
    for (int y = 430; y < 470; ++y)
        for (int x = 658; x < 722; ++x) {
            const auto a = with.at(x, y), b = without.at(x, y);
            // Looks only at the picture without the count, so the count's own white pixels cannot
            // pass for the title. White has a high green value and the red behind it a low one.
            if (b.g > 90) titleBottom = std::max(titleBottom, y);  // the white title and its edges on the red
            // The three channel differences must add up to more than 60, which keeps faint changes
            // from passing for the count.
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60) countTop = std::min(countTop, y);
        }
    ASSERT_GE(titleBottom, 0) << "the button's title";
    ASSERT_LT(countTop, 480) << "the count";
    // Clear of it by a few rows: the window draws at 1.6 times, where glyphs shift by a point.
    EXPECT_LT(titleBottom + 3, countTop) << "the count runs into the title above it";
}

// The commonest colour (in 4-bit bins) of a list of pixels.
engine::Color4B commonest(const std::vector<engine::Color4B>& pixels) {
    // Maps a bin to the number of its pixels and the first colour that fell into it.
    std::map<int, std::pair<int, engine::Color4B>> bins;
    for (const auto& p : pixels) {
        // The top four bits of each channel form a 12-bit key: (200, 100, 50) gives 12, 6, 3 and
        // the key 0xC63. Close shades, such as the soft edges of a digit, thus count together.
        auto& bin = bins[(p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4)];
        // The first pixel of a bin stands for it, so the result is a colour that was really drawn
        // and not an average.
        if (bin.first++ == 0) bin.second = p;
    }
    // An empty list returns this default colour. The strict comparison below lets the lower key
    // win a tie.
    std::pair<int, engine::Color4B> best{0, {}};
    for (const auto& [key, bin] : bins)
        if (bin.first > best.first) best = bin;
    return best.second;
}

TEST_F(HundredRender, TheRewardPoolsFiguresStandOutFromItsBox) {
    // Opens the same pool popup for both pictures and only shows or hides its two figures, so the
    // box behind the digits can be read from the second picture.
    auto pool = [](bool figures) {
        return [figures](LayerHundredTable& t) {
            Net.dispatchEvent(ID::GAME_LOTTERY_EVENT, {{"cbType", 1}, {"winVm", 2'000'000}, {"cardType", 5}, {"uid", 3},
                                                       {"nickname", "幸运儿"}, {"avatar", "3.png"}, {"totleLottery", 9'000'000}});
            t.openPool();
            ASSERT_TRUE(t.poolview);
            for (const char* name : {"poolTotal", "lastWin"}) {
                auto figure = t.poolview->getChildByName(name);
                ASSERT_TRUE(figure) << name;
                figure->setVisible(figures);
            }
        };
    };
    const auto with = draw("pool-figures.png", pool(true));
    const auto without = draw("pool-no-figures.png", pool(false));
    ASSERT_TRUE(with.loaded() && without.loaded());
    // Filled in step: a digit's pixel goes into ink and the same spot without the digit into
    // ground.
    std::vector<engine::Color4B> ink, ground;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const auto a = with.at(x, y), b = without.at(x, y);
            // Pixels that hardly change are the box itself or the faintest edges of the digits,
            // and would blur both colours.
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60) continue;
            ink.push_back(a);
            ground.push_back(b);
        }
    ASSERT_GT(ink.size(), 100u) << "the figures are drawn";
    // Taking the commonest colours compares the body of the digits with the main ground behind
    // them, leaving out edges and ornaments.
    const auto i = commonest(ink), g = commonest(ground);
    // Digits of 32 points: large text, 3:1 against the box.
    EXPECT_GE(test_support::contrastRatio({i.r, i.g, i.b}, {g.r, g.g, g.b}), 3.0)
        << "digits rgb(" << +i.r << "," << +i.g << "," << +i.b << ") on rgb(" << +g.r << "," << +g.g << "," << +g.b << ")";
}

TEST_F(HundredRender, EachPopup) {
    struct Popup {
        const char* file;
        std::function<void(LayerHundredTable&)> open;
    };
    // Each entry brings its popup up with its own sample data, after draw() has set up the round.
    const Popup popups[] = {
        {"chat.png",
         [](LayerHundredTable& t) {
             for (const char* line : {"甲:这把天门稳了", "乙:庄家好运，我跟地门一手大的看看能不能翻身"})
                 Net.dispatchEvent(ID::GAME_CHAT_INFO_EVENT,
                                   {{"uid", 30101}, {"gender", 1}, {"nickname", "甲"}, {"avatar", "1.png"}, {"content", line}});
             t.openChat();
         }},
        {"rules.png", [](LayerHundredTable& t) { LayerHundredHelp1::create(t.self(), std::nullopt, false); }},
        {"leave.png", [](LayerHundredTable& t) { t.openLeaveNotice(true); }},
        {"settlement.png",
         [](LayerHundredTable& t) {
             // The popup itself, without the 4 s the notice waits for the chips.
             t.jsData = {{"changeVm", 150000}, {"bankerChangeVm", -2'300'000},
                         {"playJSList", {{{"changeVm", -20000}, {"nickname", "甲"}, {"uid", 1}},
                                         {{"changeVm", 880000}, {"nickname", "乙"}, {"uid", 2}},
                                         {{"changeVm", 30000}, {"nickname", "丙"}, {"uid", 3}},
                                         {{"changeVm", -45000}, {"nickname", "丁"}, {"uid", 4}},
                                         {{"changeVm", 12000}, {"nickname", "戊"}, {"uid", 5}},
                                         {{"changeVm", -9000}, {"nickname", "己"}, {"uid", 6}}}}};
             // Reads jsData, which therefore has to be filled first.
             t.showSettlement();
         }},
        {"banker-queue.png",
         [](LayerHundredTable& t) {
             json list = json::array();
             for (int i = 0; i < 6; ++i)
                 list.push_back({{"uid", 30200 + i}, {"nickname", "排队" + std::to_string(i)}, {"vm", 60'000'000 + i},
                                 {"vip", i % 4}, {"avatar", "1.png"}});
             // The queue is delivered before the dialog opens, so the dialog must build its rows
             // from what the table already holds.
             Net.dispatchEvent(ID::SZ_BANKER_EVENT, {{"bankList", list}});
             t.openBankerList();
         }},
        {"pool.png",
         [](LayerHundredTable& t) {
             Net.dispatchEvent(ID::GAME_LOTTERY_EVENT, {{"cbType", 1}, {"winVm", 2'000'000}, {"cardType", 5}, {"uid", 3},
                                                        {"nickname", "幸运儿"}, {"avatar", "3.png"}, {"totleLottery", 9'000'000}});
             t.openPool();
         }},
        {"offsit.png",
         [](LayerHundredTable& t) {
             // Here the order is reversed: the list must be open before its page arrives, since a
             // page without an open list is not shown.
             t.toggleOffsitPlayers();
             json players = json::array();
             for (int i = 0; i < 5; ++i)
                 players.push_back({{"gold", 150'000 * (i + 1)}, {"nickname", "无座" + std::to_string(i)}, {"headerpic", "2.png"}});
             Net.dispatchEvent(ID::OFFSITPLAYER, {{"count", 5}, {"index", 1}, {"playerDatas", players}});
         }},
        {"chart.png",
         [](LayerHundredTable& t) {
             json rows = json::array();
             // Gives each column its own pattern: the first alternates, the second is set in every
             // third row, the third always, and the fourth in row 0 only.
             for (int r = 0; r < 10; ++r) rows.push_back({r % 2, (r + 1) % 3 == 0, 1, r == 0});
             Net.dispatchEvent(ID::GAME_CHART_EVENT, rows);
             t.openChart();
         }},
    };
    for (const Popup& p : popups) {
        // Names the picture in any failure, since all the popups share the same checks.
        SCOPED_TRACE(p.file);
        const auto png = draw(p.file, p.open);
        // Only the middle of the frame is counted, where the popup lies over the table.
        EXPECT_GT(png.distinctColours(200, 100, 600, 380), 30) << "the popup's box, texts and pictures";
    }
}

}  // namespace
