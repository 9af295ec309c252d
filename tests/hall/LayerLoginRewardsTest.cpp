// The daily sign-in popup against the test game server (sign-in) and the wheel's HTTP
// endpoints (draws), on the fake clock.

#include <gtest/gtest.h>

#include <limits>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <engine/Audio.h>
#include <engine/FileUtils.h>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "config.h"
#include "const.h"
#include "entertainment/FlashLight.h"
#include "entertainment/LayerRunner.h"
#include "hall/HallFixture.h"
#include "net/NET_CONFIG.h"
#include "hall/LayerLoginRewards.h"
#include "pay/LayerPay.h"
#include "sim/TestHttpServer.h"
#include "sim/Ledger.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/operator/WheelHttp.h"
#include "sim/scripts/HallScript.h"
#include "utils/AwardView.h"

namespace {

using namespace hall_test;
using nlohmann::json;
namespace wheel_http = test_support::wheel_http;

// Exercises the sign-in popup end to end: the day boxes, the VIP line, the sign-in exchange with
// the game server, and the wheel's free and diamond draws over HTTP. The fixture replaces the
// configuration, the prize table and the wheel's random step, so that gold, timing and final angle
// can be predicted. A test sets the player's values first, calls open(), taps a button, waits for
// the request or reply and then moves the fake clock through the animation. Gold and diamonds live
// in the shared game.player, which the tests compare with the replies.
json prizeTable() {
    json prizes = json::object();
    for (int id = 1; id <= 24; ++id)
        prizes[std::to_string(id)] = {{"id", id}, {"type", 1}, {"value", id * 100}, {"name", std::to_string(id * 100) + "金币"}};
    return prizes;
}

// Joins the hall fixture to a wheel server. The http member is declared before wheel and so is
// destroyed after it.
class LayerLoginRewardsTest : public HallFixture {
protected:
    LayerLoginRewardsTest() {
        wheel = wheel_http::install(http, "/wheel", "/zuan", SIGN_KEY());
        HTTP_URL_CONFIG["BULLWHEEL_URL"] = http.url("/wheel");
        HTTP_URL_CONFIG["DIAMON_LUCKBULL_URL"] = http.url("/zuan");
        game.configBase = {{"loginRewards", json::array({100, 200, 300, 400, 500, 600, 700})}};
        game.vip = json::array();
        // Gives level n a gift of 1000 * n gold and n + 1 free draws, so a line built from the
        // wrong level shows a different number.
        for (int level = 0; level <= 12; ++level)
            game.vip.push_back({{"logingivegold", 1000 * level}, {"raffleticketnum", level + 1}});
        game.drawConfig = prizeTable();
        game.drawVersion = 2;
        game.player["checkin"] = 0;
        game.player["lotterydrownum"] = 1;
        savedStep = LayerLoginRewards::randomStep();
        // The hook is static and outlives the test, while the lambda holds this; the destructor
        // must put the old one back. Since r is read at each call, a test can change it between
        // spins.
        LayerLoginRewards::randomStep() = [this] { return r; };
    }
    ~LayerLoginRewardsTest() override {
        LayerLoginRewards::randomStep() = savedStep;
        http.release();
    }

    // Can be called repeatedly within one test: it connects only when needed and empties the tip
    // layer, so an earlier popup does not stay beside the new one. Player values and configuration
    // must be set before the call.
    std::shared_ptr<LayerLoginRewards> open(int days) {
        if (!Net.isConnected()) connect();
        enterLobby();
        game.tipLayer->removeAllChildren();
        auto popup = LayerLoginRewards::create(days, [this] { ++closes; });
        game.tipLayer->addChild(popup, 999);
        frame();
        return popup;
    }
    // Returns an empty list while there is no toast layer, so it can be polled at any moment.
    std::vector<std::string> toasts() const {
        return game.toastLayer ? testsupport::labelTexts(*game.toastLayer) : std::vector<std::string>{};
    }
    static void clearOwnToasts() {
        if (game.toastLayer) game.toastLayer->removeAllChildren();
    }
    bool toasted(const std::string& text) const {
        auto t = toasts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // Where the slot's centre ends, in degrees clockwise from the top, in (-180, 180].
    static double slotAngle(const LayerLoginRewards& popup, int slot) {
        double a = std::fmod(popup.wheel()->rotation() + utils::wheelSlotRotation(slot), 360.0);
        if (a > 180) a -= 360;
        if (a <= -180) a += 360;
        return a;
    }

    test_support::TestHttpServer http;
    std::shared_ptr<wheel_http::State> wheel;
    int r = 5;
    int closes = 0;
    std::function<int()> savedStep;
};

TEST_F(LayerLoginRewardsTest, BoxesShowTheDaysReachedTicksAndDimming) {
    struct Case {
        int days, checkin;
        int reachedUpTo;  // boxes 1..n highlighted
        int tickedUpTo;   // boxes 1..n ticked and dimmed
    };
    // Until today is signed, the ticks stop one box short of the days reached. Day 9 is cut to 7
    // before today is taken off, giving 6 ticks; taking it off first would give 8, cut to 7, and
    // would tick today's box too early.
    const Case cases[] = {{1, 0, 1, 0}, {1, 1, 1, 1}, {7, 0, 7, 6}, {7, 1, 7, 7}, {9, 0, 7, 6}, {9, 1, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "days " << c.days << " checkin " << c.checkin);
        game.player["checkin"] = c.checkin;
        auto popup = open(c.days);
        for (int i = 1; i <= LayerLoginRewards::kBoxes; ++i) {
            SCOPED_TRACE(i);
            auto box = popup->box(i);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->name() == "reached", i <= c.reachedUpTo);
            const bool ticked = i <= c.tickedUpTo;
            EXPECT_EQ(box->getChildByName("tick") != nullptr, ticked);
            EXPECT_EQ(box->opacity(), ticked ? LayerLoginRewards::kDimmed : 255);
            // The three labels are checked apart from the box, because each must carry the dimmed
            // opacity itself.
            for (int tag : {LayerLoginRewards::kDayTag, LayerLoginRewards::kGoldTag, LayerLoginRewards::kAmountTag})
                if (i < 8) { EXPECT_EQ(box->getChildByTag(tag)->opacity(), ticked ? LayerLoginRewards::kDimmed : 255); }
        }
        EXPECT_EQ(popup->signButton()->isVisible(), c.checkin == 0);
        EXPECT_EQ(popup->signedButton()->isVisible(), c.checkin == 1);
    }
}

// The content box lies inside the frame, and the wheel's rim stays clear of the box.
TEST_F(LayerLoginRewardsTest, TheContentBoxSitsInsideTheFrameBesideTheWheel) {
    auto popup = open(3);
    auto frameNode = testsupport::findByName(*popup, "frame");
    auto box = testsupport::findByName(*popup, "contentBox");
    ASSERT_TRUE(frameNode && box);
    // A bounding box is given in the parent's coordinates, so the two can be compared only under
    // the same parent.
    ASSERT_EQ(frameNode->parent(), box->parent());
    const engine::Rect outer = frameNode->boundingBox(), inner = box->boundingBox();
    EXPECT_GE(inner.minX(), outer.minX() + 4);
    EXPECT_LE(inner.maxX(), outer.maxX() - 4);
    EXPECT_GE(inner.minY(), outer.minY() + 4);
    EXPECT_LE(inner.maxY(), outer.maxY() - 4);
    // The wheel's plate is 420 across; its left edge in world points against the box's right edge.
    auto plate = popup->wheel();
    // Half of 420 to the left of the plate's origin. Plate and box are compared in world points,
    // since they need not share a parent.
    const float wheelLeft = plate->convertToWorldSpace({-210, 0}).x;
    const float boxRight = box->parent()->convertToWorldSpace({inner.maxX(), 0}).x;
    EXPECT_GE(wheelLeft, boxRight);
}

TEST_F(LayerLoginRewardsTest, ADayTheRewardListDoesNotCoverShowsNoAmount) {
    // Two entries for a popup opened at day 3: a number, a text, and nothing for later days. Only
    // the first may show an amount.
    game.configBase = {{"loginRewards", json::array({100, "x"})}};
    auto popup = open(3);
    auto amount = [&](int i) {
        return std::dynamic_pointer_cast<engine::Label>(popup->box(i)->getChildByTag(LayerLoginRewards::kAmountTag))->string();
    };
    EXPECT_EQ(amount(1), "+100");
    EXPECT_EQ(amount(2), "") << "not a number";
    EXPECT_EQ(amount(3), "");
    EXPECT_EQ(amount(7), "");
}

TEST_F(LayerLoginRewardsTest, TheVipLineNamesTheNextLevelUpToTwelve) {
    // Level 0 looks ahead to VIP1, with 1000 gold and 2 free draws. Level 12 has no next level and
    // stays at VIP12, with 12000 gold and 13 draws, instead of reading past the end of the table.
    const std::pair<int, std::string> cases[] = {{0, "升级到VIP1,每日可多领取1000金币!"},
                                                 {11, "升级到VIP12,每日可多领取12000金币!"},
                                                 {12, "升级到VIP12,每日可多领取12000金币!"}};
    for (const auto& [vipType, line] : cases) {
        game.player["vipType"] = vipType;
        auto popup = open(1);
        EXPECT_EQ(popup->vipLine(), line);
        EXPECT_TRUE(testsupport::findLabel(*popup, line, true)) << line;
        EXPECT_TRUE(testsupport::findLabel(*popup, "VIP" + std::to_string(std::min(vipType + 1, 12)) + ":免费" +
                                                       std::to_string(std::min(vipType + 1, 12) + 1) + "次", true));
    }
}

TEST_F(LayerLoginRewardsTest, SigningInAddsTheGoldRisesItAndTicksToday) {
    auto popup = open(2);
    // The requests are counted from here, so an earlier one of the same kind cannot satisfy the
    // wait.
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_SIGN_IN);
    testsupport::tap(*popup->signButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_SIGN_IN, before));
    EXPECT_TRUE(server.requests().back().body.empty());

    // A refusal: the protocol client's toast, the popup unchanged.
    deliver(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, test_support::hall_script::refusedBody(999),
            [&] { return toasted(std::string(Language::get("ERR_REPEAT_OTAIN_AWARD"))); });
    EXPECT_TRUE(popup->signButton()->isVisible());
    EXPECT_EQ(game.player["vm"], 60000);

    // The refusal must leave the button usable: this second tap has to send a request of its own.
    testsupport::tap(*popup->signButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_SIGN_IN, before + 1));
    // The reward is added to the total, 60000 + 500, and the rising label is what tells the test
    // that the reply has been handled.
    deliver(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, test_support::hall_script::signInBody(500),
            [&] { return popup->getChildByName("goldRise") != nullptr; });
    EXPECT_EQ(game.player["vm"], 60500);
    EXPECT_FALSE(popup->signButton()->isVisible());
    EXPECT_TRUE(popup->signedButton()->isVisible());
    EXPECT_TRUE(popup->box(2)->getChildByName("tick"));
    EXPECT_EQ(popup->box(2)->opacity(), LayerLoginRewards::kDimmed);

    // The rise: still for 0.4 s, up to 60 above the centre by 1.6 s, gone after 2 s.
    auto rise = popup->getChildByName("goldRise");
    const float cy = popup->contentSize().height / 2;
    EXPECT_FLOAT_EQ(rise->position().y, cy - 80);
    auto digits = testsupport::labelTexts(*rise);
    EXPECT_EQ(digits, std::vector<std::string>{"500"});
    // The pumps add up to 0.39, 1.59, 1.79 and 2.09 s, placing a check just before the rise
    // starts, just before it reaches 60, during the fade and after the removal.
    pumpFor(0.39);
    EXPECT_NEAR(rise->position().y, cy - 80, 0.5);
    pumpFor(1.2);
    EXPECT_NEAR(rise->position().y, cy + 60, 3);
    EXPECT_EQ(rise->opacity(), 255);
    pumpFor(0.2);
    EXPECT_GT(rise->position().y, cy + 60);
    EXPECT_LT(rise->opacity(), 255);
    pumpFor(0.3);
    EXPECT_FALSE(rise->parent());

    // Signed: the button toasts locally and sends nothing.
    clearOwnToasts();
    testsupport::tap(*popup->signedButton());
    EXPECT_TRUE(toasted(std::string(Language::get("LOGIN_REWARDS_OK"))));
    // Two requests in all, the refused one and the accepted one; the tap on the signed button adds
    // none.
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_SIGN_IN), before + 2);
}

TEST_F(LayerLoginRewardsTest, TheSpinLastsBySlotAndTheFinalAngleLiesUnderThePointer) {
    auto popup = open(1);
    struct Timing {
        int slot;
        double seconds;
    };
    // Ids 13 to 24 stand for slots 1 to 12, hence 12 + slot. The checks fall 0.05 s before the end
    // of the spin, 0.05 s after it, and 0.55 s after it, when the half second of waiting is over.
    for (const Timing t : {Timing{12, 6.65}, Timing{1, 8.3}}) {
        SCOPED_TRACE(t.slot);
        EXPECT_DOUBLE_EQ(LayerLoginRewards::spinSeconds(t.slot), t.seconds);
        popup->spinTo(12 + t.slot, LayerLoginRewards::Ending::Single);
        ASSERT_TRUE(popup->inRolling());
        pumpFor(t.seconds - 0.05);
        EXPECT_TRUE(popup->spinLight()->isVisible()) << "still turning";
        pumpFor(0.1);
        EXPECT_FALSE(popup->spinLight()->isVisible());
        EXPECT_TRUE(popup->idleLight());
        EXPECT_TRUE(testsupport::findAll<SpriteFlashLight>(*popup).empty()) << "the popup waits 0.5 s";
        pumpFor(0.5);
        auto prize = testsupport::findAll<SpriteFlashLight>(*popup);
        ASSERT_EQ(prize.size(), 1u);
        EXPECT_EQ(prize[0]->prize()["id"], 12 + t.slot);
        EXPECT_FALSE(popup->inRolling());
        // The prize is closed before the next spin, so that the search there finds one prize and
        // not two.
        prize[0]->closeScreen();
    }

    // Runs 120 spins on the same popup without resetting the wheel, so each starts from the angle
    // where the last one stopped. The result must not depend on that start: for every slot and
    // every r from 1 to 10 the centre ends between -4 and 5 degrees from the top.
    for (int slot = 1; slot <= 12; ++slot)
        for (r = 1; r <= 10; ++r) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << " r " << r);
            popup->spinTo(12 + slot, LayerLoginRewards::Ending::Single);
            // The extra 0.6 s covers the half-second wait, so the prize is there to be closed
            // before the next spin.
            for (double t = 0; t < LayerLoginRewards::spinSeconds(slot) + 0.6; t += 0.05) clock.advance(0.05);
            const double angle = slotAngle(*popup, slot);
            EXPECT_GE(angle, -4.001);
            EXPECT_LE(angle, 5.001);
            for (auto& p : testsupport::findAll<SpriteFlashLight>(*popup)) p->closeScreen();
        }
}

TEST_F(LayerLoginRewardsTest, MusicStopsForTheSpinAndComesBackWhenThePrizeCloses) {
    auto& audio = engine::Audio::shared();
    audio.setHeadless(true);
    std::filesystem::create_directories(folder.path() + "audio");
    // A file with this name is enough for the headless player, which needs something to find on
    // the search path. The setting and the running track must both be in place before the spin, or
    // there would be no music to stop and bring back.
    std::ofstream(folder.path() + "audio/game_back.mp3") << "track";
    engine::FileUtils::shared().addSearchPath(folder.path(), true);
    auto popup = open(1);
    game.setting["enableBgMusic"] = true;
    audio.playMusic("audio/game_back.mp3", true);
    ASSERT_TRUE(audio.isMusicPlaying());
    popup->spinTo(24, LayerLoginRewards::Ending::Single);
    EXPECT_FALSE(engine::Audio::shared().isMusicPlaying());
    pumpFor(LayerLoginRewards::spinSeconds(12) + 0.6);
    // The wheel has stopped and the prize is showing, yet the music stays off; closing the prize
    // is what starts it again.
    EXPECT_FALSE(engine::Audio::shared().isMusicPlaying());
    auto prize = testsupport::findAll<SpriteFlashLight>(*popup);
    ASSERT_EQ(prize.size(), 1u);
    prize[0]->closeScreen();
    EXPECT_TRUE(engine::Audio::shared().isMusicPlaying());
}

TEST_F(LayerLoginRewardsTest, AFreeDrawIsOneSignedPostAndTheLastOneTurnsTheAreaToDiamonds) {
    auto popup = open(1);
    ASSERT_TRUE(testsupport::findLabel(*popup, "当日免费抽奖次数:1", true));
    // Id 20 is slot 8, which is why the test later waits spinSeconds(8). The 700 gold is booked
    // when the reply arrives, so the total reads 60700 while the wheel still turns.
    wheel->with([](wheel_http::Replies& w) { w.free = wheel_http::freePrize(20, 700); });
    testsupport::tap(*popup->drawButton());
    testsupport::tap(*popup->drawButton());  // before the reply: nothing
    ASSERT_TRUE(pumpUntil([&] { return popup->inRolling(); }));
    const auto draws = wheel->draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]["drawtype"], 1);
    EXPECT_EQ(draws[0]["drawtimes"], 1);
    EXPECT_EQ(draws[0]["user_id"], kOwnUid);
    EXPECT_EQ(game.player["vm"], 60700);
    EXPECT_EQ(game.player["lotterydrownum"], 0);
    // The mode and the price label may not both have changed yet; showing the diamond price now
    // would give away that the spin is as good as over.
    EXPECT_FALSE(popup->diamondMode() && testsupport::findLabel(*popup, "消耗钻石:10", true))
        << "the area turns when the spin ends";

    // Close and back key while turning: a toast, the popup stays.
    clearOwnToasts();
    testsupport::pressBack();
    EXPECT_TRUE(popup->parent());
    EXPECT_TRUE(toasted(std::string(Language::get("LUCKDRAW_RUN"))));
    // Closing directly is refused just like the back key, and the close callback does not run
    // either.
    popup->closeScreen();
    EXPECT_TRUE(popup->parent());
    EXPECT_EQ(closes, 0);

    pumpFor(LayerLoginRewards::spinSeconds(8) + 0.1);
    EXPECT_TRUE(testsupport::findLabel(*popup, "消耗钻石:10", true));
    EXPECT_EQ(popup->drawButton()->titleText(), "钻石抽奖");
    pumpFor(0.5);
    // The prize is closed first, so that the back key reaches the popup itself. This time the
    // popup goes and the callback runs exactly once.
    for (auto& p : testsupport::findAll<SpriteFlashLight>(*popup)) p->closeScreen();
    testsupport::pressBack();
    EXPECT_FALSE(popup->parent());
    EXPECT_EQ(closes, 1);
}

TEST_F(LayerLoginRewardsTest, ARefusedOrBrokenDrawToastsItsTextAndFreesTheButton) {
    auto popup = open(1);
    wheel->with([](wheel_http::Replies& w) { w.free = wheel_http::refusal("今日次数已用完"); });
    testsupport::tap(*popup->drawButton());
    ASSERT_TRUE(pumpUntil([&] { return toasted("今日次数已用完"); }));
    EXPECT_FALSE(popup->httpOk());
    EXPECT_FALSE(popup->inRolling());
    // A refused draw does not use up the free one.
    EXPECT_EQ(game.player["lotterydrownum"], 1);

    wheel->with([](wheel_http::Replies& w) { w.breakFree = true; });
    testsupport::tap(*popup->drawButton());
    // httpOk() is already false from the refused draw, so the wait also asks for the second
    // recorded draw; otherwise it could end before the request was sent.
    ASSERT_TRUE(pumpUntil([&] { return wheel->draws().size() == 2 && !popup->httpOk(); }));
    EXPECT_FALSE(popup->inRolling());
    EXPECT_EQ(popup->freeDraws(), 1);
}

TEST_F(LayerLoginRewardsTest, ADiamondDrawWithTooFewDiamondsOffersThePurchaseASecondLater) {
    game.player["lotterydrownum"] = 0;
    // One diamond short of the price of 10.
    game.player["rm"] = 9;
    game.PayThird = "f";
    game.tgoodsConfig = json::array({{{"goodsId", 1}, {"price", 600}}, {{"goodsId", 2}, {"price", 1000}}});
    auto popup = open(1);
    ASSERT_EQ(popup->drawButton()->titleText(), "钻石抽奖");
    testsupport::tap(*popup->drawButton());
    EXPECT_TRUE(toasted(std::string(Language::get("LUCKDRAW_RM_TIPS"))));
    // Checks at 0.9 s and 1.1 s enclose the one-second delay before the purchase screen. The empty
    // list of draws shows that the shortage was noticed before anything was posted.
    pumpFor(0.9);
    EXPECT_TRUE(testsupport::findAll<LayerPay>(*game.tipLayer).empty());
    pumpFor(0.2);
    EXPECT_EQ(testsupport::findAll<LayerPay>(*game.tipLayer).size(), 1u);
    EXPECT_TRUE(wheel->draws().empty());
}

TEST_F(LayerLoginRewardsTest, ADiamondDrawSetsTheTotalsAndShowsTenPrizes) {
    game.player["lotterydrownum"] = 0;
    game.player["rm"] = 30;
    auto popup = open(1);
    // Starts with 14 instead of the lowest id, so the test can tell that the wheel stops at the
    // first prize of the list, slot 2, and that the panel keeps the order received.
    const std::vector<int> ids = {14, 13, 15, 16, 17, 18, 19, 20, 21, 22};
    wheel->with([&](wheel_http::Replies& w) { w.diamond = wheel_http::diamondPrizes(ids, 99000, 20); });
    testsupport::tap(*popup->drawButton());
    ASSERT_TRUE(pumpUntil([&] { return popup->inRolling(); }));
    // These are totals taken from the reply, not amounts to add: gold becomes 99000 and diamonds
    // 20.
    EXPECT_EQ(game.player["vm"], 99000);
    EXPECT_EQ(game.player["rm"], 20);
    // The sign is copied from the request itself, so this checks that the body holds the user id
    // and a sign and no other field.
    EXPECT_EQ(wheel->draws().at(0), (json{{"user_id", kOwnUid}, {"sign", wheel->draws().at(0)["sign"]}}));
    pumpFor(LayerLoginRewards::spinSeconds(2) + 0.6);
    auto panel = testsupport::findAll<LayerRunner>(*popup);
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0]->prizeIds(), ids);
    // The middle of the allowed -4 to 5 degrees is 0.5, and 4.6 is half that width plus 0.1 of
    // tolerance.
    EXPECT_NEAR(slotAngle(*popup, 2), 0.5, 4.6);
}

TEST_F(LayerLoginRewardsTest, OddWheelRepliesLeaveNoHalfDrawnPopup) {
    struct Case {
        const char* what;
        bool diamond;
        json reply;
    };
    const Case cases[] = {
        {"a prize that is not on the wheel", false, wheel_http::freePrize(99, 0)},
        {"a prize id as text", false, {{"goodsid", "13"}, {"gold", 0}}},
        {"amounts as text", false, {{"goodsid", "x"}, {"gold", "abc"}, {"ticket", "1e999"}}},
        {"nine diamond prizes", true, wheel_http::diamondPrizes({13, 14, 15, 16, 17, 18, 19, 20, 21}, 60000, 12)},
        {"diamond prizes not a list", true, {{"goodsid", 13}, {"gold", 60000}, {"diamond", 12}}},
        {"a reply that is not an object", false, json::array({1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, because a reply may change the totals even when its prize cannot
        // be shown. Twelve diamonds cover the price of 10, so the diamond cases really post their
        // draw.
        game.player["vm"] = 60000;
        game.player["rm"] = 12;
        // Zero free draws puts the popup into diamond mode, and 3 keeps it on free draws.
        game.player["lotterydrownum"] = c.diamond ? 0 : 3;
        auto popup = open(1);
        wheel->with([&](wheel_http::Replies& w) { (c.diamond ? w.diamond : w.free) = c.reply; });
        const std::size_t before = wheel->draws().size();
        testsupport::tap(*popup->drawButton());
        // The server's list grows over the cases, so the wait counts from before. The recorded
        // draw shows that the request arrived, and httpOk() turning false shows that the popup has
        // finished with the reply.
        ASSERT_TRUE(pumpUntil([&] { return wheel->draws().size() == before + 1 && !popup->httpOk(); }));
        pumpFor(0.1);
        EXPECT_FALSE(popup->inRolling());
        EXPECT_FALSE(popup->spinLight()->isVisible());
        EXPECT_TRUE(popup->idleLight());
        EXPECT_TRUE(testsupport::findAll<SpriteFlashLight>(*popup).empty());
        EXPECT_TRUE(testsupport::findAll<LayerRunner>(*popup).empty());
        // Text such as "abc" must not end up in the player's gold, which other code reads as a
        // whole number.
        EXPECT_TRUE(game.player["vm"].is_number_integer());
        // Closing works at once, whereas a popup that still believed it was spinning would refuse.
        popup->closeScreen();
        EXPECT_FALSE(popup->parent());
    }
}

TEST_F(LayerLoginRewardsTest, AShortSignInReplyChangesNothing) {
    auto popup = open(1);
    testsupport::tap(*popup->signButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_SIGN_IN, 0));
    Bytes shortBody = {1, 0x10};
    // A body cut short has no visible effect to wait for, so the test lets the delivery settle and
    // then checks that gold and button are as before.
    deliverAndSettle(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, shortBody);
    EXPECT_EQ(game.player["vm"], 60000);
    EXPECT_TRUE(popup->signButton()->isVisible());
    EXPECT_TRUE(popup->getChildByName("goldRise") == nullptr);
}

TEST_F(LayerLoginRewardsTest, ASignInAnsweredAfterClosingStillPaysTheGold) {
    auto popup = open(1);
    testsupport::tap(*popup->signButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_SIGN_IN, 0));
    // The test still holds the popup after closing it, so it can check that the late reply pays
    // the gold, 60000 + 300, without starting the rise on a closed popup.
    popup->closeScreen();
    EXPECT_EQ(closes, 1);
    deliver(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, test_support::hall_script::signInBody(300),
            [] { return game.player["vm"] == 60300; });
    EXPECT_FALSE(popup->getChildByName("goldRise"));
}

// The player's gold is the server's figure: a reward on top of one near the end of the 64-bit
// range stops there instead of wrapping to a debt.
TEST_F(LayerLoginRewardsTest, ARewardOnGoldAtTheTopOfTheRangeStopsThere) {
    auto popup = open(1);
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
    // Leaves room for 100, so a reward of 500 would pass the end of the range by 400.
    game.player["vm"] = kTop - 100;
    testsupport::tap(*popup->signButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_SIGN_IN, 0));
    deliver(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, test_support::hall_script::signInBody(500),
            [&] { return popup->getChildByName("goldRise") != nullptr; });
    EXPECT_EQ(game.player["vm"], kTop);
}

}  // namespace

namespace {

// The development endpoint set asks the wheel on the operator's "/index.php" (m=Bullwheel).
TEST_F(LayerLoginRewardsTest, TheOperatorsIndexAnswersTheFreeDraw) {
    // The servers are declared before the site and the wheel installed on them, so they are
    // destroyed last.
    test_support::TestHttpServer pictures, services, content;
    auto site = test_support::operator_http::install({pictures, services, content},
                                                     std::make_shared<test_support::Ledger>());
    auto indexWheel = wheel_http::installOnIndex(*site, content, SIGN_KEY());
    indexWheel->with([](wheel_http::Replies& w) { w.free = wheel_http::freePrize(17, 0); });
    // Replaces the fixture's address before the popup opens. The empty list on the fixture's own
    // wheel, checked below, proves that the draw went to this address alone.
    HTTP_URL_CONFIG["BULLWHEEL_URL"] = content.url("/index.php?m=Bullwheel");
    auto popup = open(1);
    testsupport::tap(*popup->drawButton());
    ASSERT_TRUE(pumpUntil([&] { return popup->inRolling(); }));
    EXPECT_EQ(indexWheel->draws().size(), 1u);
    EXPECT_TRUE(wheel->draws().empty());
    pictures.release();
    services.release();
    content.release();
}

}  // namespace
