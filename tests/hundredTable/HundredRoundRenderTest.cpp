// Pictures of a round at the hundred-player table, drawn off screen with the art set, under
// test-output/hundredTable-round/: the fan in the middle of the deal, the reveal with its
// badges, chips in flight, and the seats with the banker.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "hundredTable/HundredBets.h"
#include "support/ArtStage.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using json = nlohmann::json;

// Catches the table's animations at a chosen moment. draw() seats a banker and four players, sends
// the chip values, the pool and a chat line, and waits until the opening effects are over. Then
// the caller's arrangement starts an animation and the clock runs for the given seconds before the
// picture is saved, so each test picks its moment by that number.
class HundredRoundRender : public HundredRenderWorld {
protected:
    HundredRoundRender() : HundredRenderWorld("hundredTable-round", 45'000'000) {}
    // The table with its banker, seats and chip values; `arrange`, `seconds` later the picture.
    test_support::PngImage draw(const std::string& name, double seconds,
                                const std::function<void(LayerHundredTable&)>& arrange) {
        test_support::ArtStage stage;
        auto& env = stage.env;
        auto& screen = stage.screen;
        EXPECT_TRUE(screen.ready());
        EXPECT_TRUE(display::switchScene(display::kSceneHundredTable));
        env.director.frame();
        auto* table = runningHundred();
        EXPECT_TRUE(table);
        if (!table) return {};
        Net.dispatchEvent(ID::GAME_CHIP_EVENT, json::array({80000, 100000, 150000, 400000, 500000}));
        Net.dispatchEvent(ID::BANKERINFOEVENT, {{"uid", 30001}, {"vm", 900'000'000}, {"nickname", "庄家小王"},
                                                {"avatar", "2"}, {"tableVm", {1'200'000, 350'000, 0, 8'000'000}}});
        Net.dispatchEvent(ID::GAME_REWARDPOOL_EVENT, {{"vm", 8'888'888}});
        json seats = json::array();
        const char* names[] = {"机器人甲", "机器人乙", "玩家", "机器人丙"};
        // Chair 3 is the player's own; the others get uids 30101, 30102 and 30104. Their gold
        // rises with the chair, from 43,000,000 to 52,000,000.
        for (int chair = 1; chair <= 4; ++chair)
            seats.push_back({{"chairid", chair}, {"vm", 40'000'000 + chair * 3'000'000}, {"nickname", names[chair - 1]},
                             {"avatar", "0"}, {"uid", chair == 3 ? kOwnUid : 30100 + chair}, {"gender", chair % 2}});
        Net.dispatchEvent(ID::GAME_GUESTLIST_EVENT, seats);
        Net.dispatchEvent(ID::GAME_SANJIA_NUMUPDATE_EVENT, {{"playerNum", 36}});
        Net.dispatchEvent(ID::GAME_CHAT_INFO_EVENT, {{"uid", 30101}, {"gender", 1}, {"nickname", "机器人甲"},
                                                     {"avatar", "0"}, {"content", "机器人甲:这把天门稳了，跟我押"}});
        env.clock.advance(4.5);  // the banker's flash is over
        if (arrange) arrange(*table);
        // Moves in steps of a thirtieth of a second, as running frames would, instead of one jump:
        // 0.9 s takes 27 steps and 0.35 s is rounded up to 11. The small margin keeps rounding in
        // the sum from adding an extra step.
        for (double done = 0; done < seconds - 1e-9; done += 1.0 / 30) env.clock.advance(1.0 / 30);
        const std::string path = out + "/" + name;
        EXPECT_TRUE(screen.drawAndSave(path)) << path;
        return test_support::loadPng(path);
    }
    static void bets(LayerHundredTable& t) {
        // The three arguments repeat after 12 bets, so the 60 calls make 12 different bets five
        // times each, with amounts of 80,000, 100,000 and 120,000.
        for (int i = 0; i < 60; ++i) t.addChipVms(1 + i % 6, 80'000 + 20'000 * (i % 3), 1 + i % 4);
    }
};

TEST_F(HundredRoundRender, TheFanInTheMiddleOfTheDeal) {
    const auto png = draw("deal.png", 0.9, [](LayerHundredTable&) {
        Net.dispatchEvent(ID::GAME_STATUS_EVENT, {{"status", 2}, {"time", 4}});
    });
    EXPECT_GT(png.distinctColours(150, 150, 650, 330), 40) << "the fan's card backs";
}

TEST_F(HundredRoundRender, TheRevealWithItsBadges) {
    const auto png = draw("reveal.png", 3.6, [](LayerHundredTable& t) {
        Net.dispatchEvent(ID::GAME_STATUS_EVENT, {{"status", 4}, {"time", 8}});
        // The chips are laid before the cards arrive, so the reveal is drawn over a table that has
        // bets on it.
        bets(t);
        json hands = json::array({json::array({0x01, 0x1D, 0x2C, 0, 1}), json::array({0x05, 0x15, 0x25, 5, 1}),
                                  json::array({0x02, 0x03, 0x04, 4, 0}), json::array({0x3A, 0x0A, 0x19, 1, 0}),
                                  json::array({0x0B, 0x0C, 0x0D, 2, 0})});
        Net.dispatchEvent(ID::GAME_SEECARD_EVENT, {{"cards", hands}});
    });
    EXPECT_GT(png.distinctColours(0, 0, 800, 480), 60);
    // A narrow region at the bottom, since the rest of the busy table would reach the colour count
    // without the banker's hand.
    EXPECT_GT(png.distinctColours(400, 380, 620, 450), 15) << "the banker's faces and badge";
}

TEST_F(HundredRoundRender, ChipsInFlight) {
    // Short enough that the chips have not all landed; a longer wait would show them at rest.
    const auto png = draw("chips.png", 0.35, [](LayerHundredTable& t) {
        Net.dispatchEvent(ID::GAME_STATUS_EVENT, {{"status", 3}, {"time", 15}});
        bets(t);
    });
    EXPECT_GT(png.distinctColours(0, 0, 800, 480), 60);
}

TEST_F(HundredRoundRender, SeatsAndTheBanker) {
    // The notice replaces banker 30001, seated by draw(), with 30002, so the picture shows the
    // table after a change of banker.
    const auto png = draw("seats.png", 0.6, [](LayerHundredTable& t) {
        Net.dispatchEvent(ID::NOTIFY_BANKER_EVENT,
                          {{"uid", 30002}, {"vm", 650'000'000}, {"nickname", "新庄家"}, {"avatar", "1"}, {"vip", 2}});
        (void)t;
    });
    EXPECT_GT(png.distinctColours(0, 0, 800, 480), 60);
    EXPECT_GT(png.distinctColours(300, 380, 500, 480), 10) << "the banker's head, name and gold";
}

}  // namespace
