/*
 * Drives the leave confirmation through its two sources, the table and the hall, and checks its
 * texts, box sizes, touches and the sign-in gold that the hall version announces. Each test opens
 * a dialog on tipLayer with a step that writes its name into a shared list, so that list shows
 * which button acted and in what order. The hall texts depend on the global game state, which the
 * tests fill before they open the dialog. The last test has no fixture: it sets up its own
 * director and game state, draws one frame and compares pixels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogFixture.h"
#include "dialog/LayerBackStay.h"
#include "engine/Button.h"
#include "game.h"
#include "hall/LayerShop.h"
#include "MainLayer.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::tap;
using testsupport::touchAt;
using Phase = engine::TouchEvent::Phase;

namespace {

constexpr Vec2 kFarOutside{20, 20};

class LayerBackStayTest : public DialogFixture {
protected:
    // The returned step captures the fixture by pointer and the name by value, so it may outlive
    // the caller's string but not the test.
    dialog::Step record(const std::string& name) {
        return [this, name] { steps.push_back(name); };
    }
    // Without an offer the dialog receives an empty optional, which is how the outside-touch and
    // unknown-source tests open it. The returned pointer keeps the dialog alive after it closes,
    // so a test can still ask whether it is open.
    std::shared_ptr<LayerBackStay> open(int source, int condition, std::optional<BackStayOffer> offer = {}) {
        auto dialog = LayerBackStay::create(source, record("leave"), condition, std::move(offer));
        tipLayer->addChild(dialog);
        return dialog;
    }
    // Names of the steps that ran, oldest first. It keeps growing across the dialogs of one test,
    // so a loop that compares the whole list must clear it first.
    std::vector<std::string> steps;
};

TEST_F(LayerBackStayTest, TableReminderByCondition) {
    struct Case {
        int condition;
        BackStayOffer offer;
        std::string text;
    };
    BackStayOffer games;
    games.jushu = 3;
    games.taskId = 1100;  // pays 50
    // A task id with no known reward must still give a complete sentence, with 0 as the gold.
    BackStayOffer unknownTask;
    unknownTask.jushu = 2;
    unknownTask.taskId = 99999;
    BackStayOffer waiting;
    waiting.time = "5分钟";
    // Zero seconds left switches condition 3 from the countdown sentence to the one that says the
    // reward is ready.
    BackStayOffer ready;
    ready.time = "0秒钟";
    // Conditions 1 and 2 differ in wording: rounds to play against rounds to win. The last case
    // leaves the offer at its defaults and gets the countdown sentence with no time in it, not the
    // ready sentence.
    const std::vector<Case> cases = {
        {1, games, "亲，再进行3局，即可到任务中心领取50金币，您确定返回大厅吗？"},
        {2, unknownTask, "亲，再获胜2局，即可到任务中心领取0金币，您确定返回大厅吗？"},
        {3, waiting, "亲，还有5分钟即可领取在线奖励，您确定返回大厅吗？"},
        {3, ready, "亲，你已经可以领取在线奖励了,点击左下角的礼盒图标领取，您确定返回大厅吗？"},
        {3, BackStayOffer{}, "亲，还有即可领取在线奖励，您确定返回大厅吗？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto dialog = open(LayerBackStay::kAtTable, c.condition, c.offer);
        EXPECT_TRUE(testsupport::showsText(*dialog, c.text));
        EXPECT_EQ(dialog->box()->contentSize(), LayerBackStay::kTableBox);
        EXPECT_EQ(dialog->opacity(), 80);
        EXPECT_TRUE(testsupport::showsText(*dialog, "提示"));
        dialog->close();
    }
}

TEST_F(LayerBackStayTest, LeaveRunsTheStepAndStaysOpenStayClosesWithoutIt) {
    BackStayOffer offer;
    offer.time = "1分钟";
    auto dialog = open(LayerBackStay::kAtTable, 3, offer);
    EXPECT_EQ(dialog->leaveButton()->titleText(), "返回大厅");
    EXPECT_EQ(dialog->stayButton()->titleText(), "继续游戏");
    tap(*dialog->leaveButton());
    EXPECT_EQ(steps, std::vector<std::string>{"leave"});
    // Leaving runs the step but does not remove the dialog. That is why the same dialog can take
    // the second tap below.
    EXPECT_TRUE(isOpen(dialog));

    tap(*dialog->stayButton());
    EXPECT_FALSE(isOpen(dialog));
    // Still one entry, the one from the first tap: staying adds no step.
    EXPECT_EQ(steps.size(), 1u);
}

TEST_F(LayerBackStayTest, OutsideTouchesCloseWithoutLeaving) {
    for (int source : {LayerBackStay::kAtTable, LayerBackStay::kInHall}) {
        SCOPED_TRACE(source);
        auto pressed = open(source, 1);
        tap(kFarOutside);
        EXPECT_FALSE(isOpen(pressed));

        // A press inside the box that slides out.
        auto slid = open(source, 1);
        // In the 440 x 330 hall box, the half sizes are 220 and 165, so this offset lands 30
        // points inside the left edge and 65 below the top.
        const Vec2 inside = testsupport::centreOf(*slid->box()) + Vec2{-190, 100};  // beside the title
        touchAt(Phase::Began, inside);
        EXPECT_TRUE(isOpen(slid));
        touchAt(Phase::Moved, kFarOutside);
        touchAt(Phase::Ended, kFarOutside);
        EXPECT_FALSE(isOpen(slid));
    }
    // Checked after both sources, so neither the outside taps nor the slides ran the leave step.
    EXPECT_TRUE(steps.empty());
}

TEST_F(LayerBackStayTest, TomorrowsSignInGoldFromTheConfigurationAndVipTable) {
    // Sixteen entries, where the index is the VIP level and each level adds 100 gold. Level 15
    // would add 1500, so the expected 1100 proves the cap at level 11.
    game.vip = nlohmann::json::array();
    for (int level = 0; level <= 15; ++level) game.vip.push_back({{"logingivegold", level * 100}});
    struct Case {
        const char* what;
        nlohmann::json loginRewards;  // null: absent
        int days;
        int vipLevel;
        // Written as list reward plus VIP gold. With 2 days the third entry counts, 300, and VIP 1
        // adds 100, giving 400. With 9 days the index stops at the seventh entry, 700. With 4 days
        // and a list of two, the base falls back to 1000.
        std::int64_t gold;
    } cases[] = {
        {"day 3 of the list", {100, 200, 300, 400, 500, 600, 700}, 2, 1, 300 + 100},
        {"six days and more take day 7", {100, 200, 300, 400, 500, 600, 700}, 9, 0, 700},
        {"VIP above 11 counts as 11", {100, 200, 300, 400, 500, 600, 700}, 0, 15, 100 + 1100},
        {"no list", nullptr, 0, 2, 1000 + 200},
        {"list too short", {100, 200}, 4, 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, otherwise the list of the case before would still be there
        // when "no list" runs.
        game.configBase = nlohmann::json::object();
        if (!c.loginRewards.is_null()) game.configBase["loginRewards"] = c.loginRewards;
        game.player = {{"days", c.days}, {"vipType", c.vipLevel}};
        EXPECT_EQ(LayerBackStay::tomorrowSignInGold(), c.gold);
    }
    // The missing login gold counts as 0, so only the fallback of 1000 remains.
    game.vip = nlohmann::json::array({nlohmann::json::object()});  // a VIP entry without login gold
    game.configBase = nlohmann::json::object();
    game.player = {{"days", 0}, {"vipType", 0}};
    EXPECT_EQ(LayerBackStay::tomorrowSignInGold(), 1000);
}

TEST_F(LayerBackStayTest, LobbyShowsTheHeadlineAndTheFirstPurchaseOfferOpensTheShop) {
    game.configBase = {{"loginRewards", {500, 800}}};
    game.player = {{"days", 0}, {"vipType", 0}};
    auto mainLayer = std::make_shared<MainLayer>();
    game.curLayer = mainLayer;

    auto dialog = open(LayerBackStay::kInHall, 1);
    EXPECT_EQ(dialog->box()->contentSize(), LayerBackStay::kHallBox);
    EXPECT_TRUE(testsupport::showsText(*dialog, "明日可免费抽奖  签到可获得"));
    // Day 0 takes the first list entry, 500, and VIP level 0 adds nothing.
    EXPECT_TRUE(testsupport::showsText(*dialog, "500"));
    EXPECT_TRUE(testsupport::showsText(*dialog, "双倍"));
    EXPECT_EQ(dialog->leaveButton()->titleText(), "稍后再来");
    EXPECT_EQ(dialog->stayButton()->titleText(), "再玩一回");
    ASSERT_EQ(dialog->offerButtons().size(), 1u);

    tap(*dialog->offerButtons()[0]);
    EXPECT_FALSE(isOpen(dialog));
    auto shops = testsupport::findAll<LayerShop>(*tipLayer);
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0]->tabIndex(), 1);
    EXPECT_EQ(shops[0]->localZOrder(), LayerBackStay::kShopDepth);
    // The main layer must refer to the new shop as its current view, not just have it on screen.
    EXPECT_EQ(mainLayer->layerview, shops[0]);
    EXPECT_TRUE(steps.empty());
}

TEST_F(LayerBackStayTest, LobbyOfferButtonsRunTheirStepsThenClose) {
    struct Case {
        int condition;
        std::size_t buttons;
        std::vector<std::string> captions;
    } cases[] = {
        {2, 2, {"还有", "4个", "任务未完成", "今天有", "2个", "活动正在进行"}},
        {3, 2, {"您还有未领取的任务奖励", "今天有", "2个"}},
        {4, 1, {"您还有未领取的任务奖励"}},
        {5, 1, {"还有", "4个", "任务未完成"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        BackStayOffer offer;
        offer.taskNum = 4;
        offer.activityNum = 2;
        offer.cb1 = record("cb1");
        offer.cb2 = record("cb2");
        auto dialog = open(LayerBackStay::kInHall, c.condition, offer);
        for (const auto& caption : c.captions) EXPECT_TRUE(testsupport::showsText(*dialog, caption)) << caption;
        ASSERT_EQ(dialog->offerButtons().size(), c.buttons);
        // The list still holds the step of the case before, and the comparison below is for the
        // exact list.
        steps.clear();
        // Taps the last button: the second of two, which runs cb2, or the only one, which runs
        // cb1. The exact comparison also shows that the leave step did not run.
        tap(*dialog->offerButtons().back());
        EXPECT_EQ(steps, std::vector<std::string>{c.buttons == 2 ? "cb2" : "cb1"});
        EXPECT_FALSE(isOpen(dialog));
    }
}

TEST_F(LayerBackStayTest, AnUnknownSourceBuildsAnEmptyDialog) {
    auto dialog = open(7, 1);
    // For a source that is neither table nor hall the button getters return null, so code that
    // uses them must not assume a button.
    EXPECT_EQ(dialog->leaveButton(), nullptr);
    EXPECT_TRUE(testsupport::findAll<Button>(*dialog).empty());
    EXPECT_TRUE(testsupport::labelTexts(*dialog).empty());
}

// The lobby's leave confirmation drawn off screen; the PNG stays in the build folder.
TEST(LayerBackStayRender, LobbyConfirmationRendersToPng) {
    const std::string art = test_support::artSetFolder();
    ASSERT_FALSE(art.empty());
    const Color4B boxFill = DialogArt::boxFill();
    const Color4B fieldFill = DialogArt::fieldFill();
    const test_support::PngImage offer = test_support::loadPng(art + "texture/stay/stay_3.png");
    ASSERT_TRUE(offer.loaded());

    testsupport::ScopedDirector env(false);
    test_support::OffscreenScreen screen(env.director, {art});
    ASSERT_TRUE(screen.ready());
    resetGame();
    game.configBase = {{"loginRewards", {500, 800, 1200}}};
    game.player = {{"days", 1}, {"vipType", 0}};
    auto scene = Scene::create();
    // The green of 110 is what the dimming check relies on: under black at 80 of 255 it becomes
    // 110 * 175 / 255, about 75.
    const Color4B backdrop{40, 110, 70, 255};
    scene->addChild(LayerColor::create(backdrop));
    game.tipLayer = Layer::create();
    scene->addChild(game.tipLayer, 10);
    game.tipLayer->addChild(LayerBackStay::create(LayerBackStay::kInHall, [] {}, 1));
    env.director.runWithScene(scene);

    const std::string path = test_support::testOutputDir("dialogs") + "/leave-confirmation.png";
    const bool saved = screen.drawAndSave(path);
    // Comes before the assertion, which returns from the test on failure. A failed save would
    // otherwise leave this state to later tests.
    resetGame();
    ASSERT_TRUE(saved) << path;
    const test_support::PngImage png = test_support::loadPng(path);
    ASSERT_TRUE(png.loaded());
    // Dimmed by black at 80 of 255 outside the 440 x 330 box.
    EXPECT_NEAR(png.at(5, 5).g, 110 * (255 - 80) / 255, 3);
    // Pixel rows run top down: design y maps to 480 - y.
    EXPECT_EQ(png.at(200, 85), boxFill);                   // in the box beside the title
    // Pixel row 60 is design y 420. Equality with the corner pixel, already checked as dimmed
    // backdrop, shows that the box does not reach this far.
    EXPECT_EQ(png.at(400, 60), png.at(5, 5));              // above the box
    // The offer picture at its own size, centred on (400, 211): its rim at the left, its face
    // in the lower left corner beside the chest.
    const int left = 400 - offer.width / 2, top = 211 - offer.height / 2;
    EXPECT_EQ(png.at(left + 1, 211), offer.at(1, offer.height / 2));
    EXPECT_EQ(png.at(left + 10, top + offer.height - 10), offer.at(10, offer.height - 10));
    // Counts pixels that differ from the plain field, so the check needs some text there but does
    // not depend on the font's exact shapes.
    EXPECT_GT(png.countNotIn(fieldFill, 200, 135, 600, 155), 200);  // the headline over the field
}

}  // namespace
