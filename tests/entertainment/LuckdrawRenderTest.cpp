// The lucky wheel drawn off screen by the SDL2 backend with the drawn art set; the PNGs stay
// under build/test-output/wheel/ for people to look at: the wheel with free draws, with gold
// draws, turning after a diamond draw, both prize popups, the rules and the records with rows
// and without. Each is checked for being drawn at all and for the glyphs of one of its labels.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "GlobalFunction.h"
#include "Http_url_config.h"
#include "const.h"
#include "entertainment/FlashLight.h"
#include "entertainment/LayerLuckdraw.h"
#include "entertainment/LayerLuckdrawHelp.h"
#include "entertainment/LayerLuckdrawRecord.h"
#include "entertainment/LayerRunner.h"
#include "game.h"
#include "hall/LabelShades.h"
#include "net/Net.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/WheelHttp.h"
#include "support/ArtSet.h"
#include "support/ArtStage.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"
#include "tq_framework/net/HTTP.h"

namespace {

using nlohmann::json;
using test_support::TestHttpReply;
namespace wheel_http = test_support::wheel_http;

// Builds the prize table as an object keyed by the id as text, "13" to "24". The three arrays run
// in parallel, so a prize takes the same position in all of them and the loop bound of 12 has to
// match their length. Position 4 becomes key "17" with type 1, value 20000 and the name 2万金币, the
// entry the single-prize test draws.
json prizes() {
    json p = json::object();
    const char* names[] = {"1000金币", "5元话费", "奖券5张", "跑车1辆", "2万金币", "飞机1架",
                           "5000金币", "10万金币", "奖券20张", "8000金币", "50万金币", "3000金币"};
    const int types[] = {1, 2, 5, 3, 1, 4, 1, 1, 5, 1, 1, 1};
    const int values[] = {1000, 5, 5, 1, 20000, 1, 5000, 100000, 20, 8000, 500000, 3000};
    for (int i = 0; i < 12; ++i)
        p[std::to_string(13 + i)] = {{"id", 13 + i}, {"type", types[i]}, {"value", values[i]}, {"name", names[i]}, {"version", 2}};
    return p;
}

// A new fixture object, and with it a new test server, serves each test, so routes set in one test
// do not reach the next.
class LuckdrawRender : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so without the art folder a test fails
    // instead of drawing anything.
    void SetUp() override { ASSERT_FALSE(test_support::artSetFolder().empty()); }
    // Runs even when an ASSERT has ended the body early. The HTTP client is reset before the
    // server is released, while `http` still exists.
    void TearDown() override {
        tq::HTTP::reset();
        http.release();
    }

    // Opens the wheel on a fresh stage, runs `act`, lets time pass, draws and checks the PNG.
    void drawAndCheck(const std::string& name, std::int64_t freeDraws,
                      const std::function<void(LayerLuckdraw&, test_support::ArtStage&)>& act, const std::string& label,
                      int minPixels = 20000) {
        // Declared first and so destroyed last, after the scene and layer pointers below it.
        test_support::ArtStage stage;
        // The same globals are reset at the end, but a failed ASSERT leaves before that point, so
        // a run cannot count on the previous one having tidied up.
        resetGame();
        GlobalFunction::reset();
        Net.reset();
        Net.create();
        game.uid = 10001;
        // `freeDraws` decides which caption the wheel shows: the free-draw test passes 3, while
        // the tests of gold and diamond draws pass 0.
        game.player = {{"uid", 10001}, {"vm", 1'234'567}, {"rm", 88}, {"ticket", 12}, {"nickname", "玩家一"},
                       {"lotterydrownum", freeDraws}};
        game.setting = {{"enableBgMusic", false}};
        game.drawConfig = prizes();
        // Equal to the "version" that prizes() writes into its entries; change the two together.
        game.drawVersion = 2;
        game.vip = json::array();
        // The position in the array is the VIP level: level 0 gets 1 ticket, level 12 gets 13.
        for (int level = 0; level <= 12; ++level) game.vip.push_back({{"raffleticketnum", level + 1}});
        game.luckdrawResponse = json::array({{{"user_id", 30002}, {"headerpic", "0"}, {"nickname", "金币商人2"}, {"wingold", 500000}},
                                             {{"user_id", 30001}, {"headerpic", "0"}, {"nickname", "幸运星"}, {"wingold", 100000}},
                                             {{"user_id", 30003}, {"headerpic", "0"}, {"nickname", "玩家三"}, {"wingold", 20000}}});
        // Points the game's service addresses at this test's own server before the wheel is
        // created. The records address already carries a query, while its route is registered as
        // plain "/records".
        for (const auto& [key, path] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"BULLWHEEL_URL", "/wheel"}, {"DIAMON_LUCKBULL_URL", "/zuan"}, {"LUCKDRAW_URL", "/winners"},
                 {"BULLWHEEL_RECORD_URL", "/records?x=1"}})
            HTTP_URL_CONFIG[key] = http.url(path);
        auto scene = engine::Scene::create();
        stage.env.director.runWithScene(scene);
        stage.env.director.frame();
        // The wheel is added to the tip layer, so that layer has to be in the scene first; the
        // toast layer at 200 lies above it at 100.
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 100);
        game.toastLayer = engine::Layer::create();
        scene->addChild(game.toastLayer, 200);
        auto layer = LayerLuckdraw::create();
        game.tipLayer->addChild(layer, 99);
        // The wheel goes through one frame before `act` touches it.
        stage.env.director.frame();
        // A failed ASSERT inside `act` returns from the lambda alone; the drawing and the checks
        // below still run, so the PNG is saved even then.
        act(*layer, stage);
        stage.env.clock.advance(0.1);
        stage.env.director.frame();
        const test_support::PngImage png = stage.save("wheel", name);
        ASSERT_TRUE(png.loaded()) << name;
        // The top left pixel stands for the background: a picture of one flat colour counts 0 and
        // fails.
        EXPECT_GT(png.countNot(png.at(0, 0)), minPixels) << name << ": not blank";
        // The search starts at the scene, so a label is found whether it sits on the wheel or on a
        // popup over it.
        auto shown = testsupport::findLabel(*scene, label, true);
        ASSERT_TRUE(shown) << label;
        // A flat patch has a single shade, so more than 8 within the label's area shows that text
        // was really drawn there.
        EXPECT_GT(hall_test::shadesInLabel(png, *shown), 8) << name << ": the glyphs of " << label;
        Net.reset();
        GlobalFunction::reset();
        resetGame();
    }
    // Runs frames on real time as well, so replies of the test server arrive.
    static bool pumpUntil(test_support::ArtStage& stage, const std::function<bool()>& done) {
        // The limit is wall time, while the game clock moves 1/30 s a turn. With at least 2 ms of
        // sleep per turn, 5 s allow at most about 2500 turns, or some 83 s of game time.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < limit) {
            stage.env.clock.advance(1.0 / 30);
            stage.env.director.frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    test_support::TestHttpServer http;
};

TEST_F(LuckdrawRender, TheWheelWithFreeDraws) {
    http.route("GET", "/winners", [](const test_support::RecordedRequest&) { return TestHttpReply{200, {}, "text/plain", "-1"}; });
    drawAndCheck("wheel_free.png", 3, [](LayerLuckdraw&, test_support::ArtStage&) {}, LayerLuckdraw::kFreeCaption);
}

TEST_F(LuckdrawRender, TheWheelWithGoldDrawsAtFiveTimes) {
    http.route("GET", "/winners", [](const test_support::RecordedRequest&) { return TestHttpReply{200, {}, "text/plain", "-1"}; });
    // The argument of selectMultiple() is a choice, not the factor itself: 3 leads to the caption
    // for five times.
    drawAndCheck("wheel_gold.png", 0, [](LayerLuckdraw& layer, test_support::ArtStage&) { layer.selectMultiple(3); },
                 LayerLuckdraw::goldCaption(5));
}

TEST_F(LuckdrawRender, TheWheelTurningAfterADiamondDraw) {
    auto wheel = wheel_http::install(http, "/wheel", "/zuan", SIGN_KEY());
    wheel->with([](wheel_http::Replies& r) {
        // The ten ids all lie within 13 to 22, so prizes() has an entry for each of them.
        r.diamond = wheel_http::diamondPrizes({20, 13, 14, 15, 16, 17, 18, 19, 21, 22}, 1'300'000, 78);
    });
    drawAndCheck(
        "wheel_diamond.png", 0,
        [](LayerLuckdraw& layer, test_support::ArtStage& stage) {
            testsupport::tap(*layer.diamondButton());
            // The draw goes through the test server, which answers in real time, so moving the
            // game clock alone would not do. pumpUntil() is static, which lets this lambda call it
            // without a capture.
            ASSERT_TRUE(pumpUntil(stage, [&] { return layer.inRolling(); }));
            // With the 0.1 s that drawAndCheck() adds, the picture shows the wheel about 2.6 s
            // into its turn.
            stage.env.clock.advance(2.5);
            stage.env.director.frame();
        },
        LayerLuckdraw::kDiamondCaption);
}

TEST_F(LuckdrawRender, TheSinglePrizeOverTheWheel) {
    drawAndCheck(
        "popup_single.png", 0,
        [](LayerLuckdraw& layer, test_support::ArtStage& stage) {
            // Entry "17" is worth 20000 and the multiple is 2; the label expected below keeps them
            // apart as "20000 x 2" and does not show 40000.
            layer.addChild(SpriteFlashLight::create(game.drawConfig["17"], 2, nullptr), LayerLuckdraw::kPopupZ);
            // Drawn at 0.7 s in all: later than the star burst, which is gone after 0.3 s, and
            // well before the popup closes itself at 5.5 s.
            stage.env.clock.advance(0.6);
            stage.env.director.frame();
        },
        "获得金币20000 x 2");
}

TEST_F(LuckdrawRender, TheTenPrizesOverTheWheel) {
    drawAndCheck(
        "popup_ten.png", 0,
        [](LayerLuckdraw& layer, test_support::ArtStage& stage) {
            // Id 13 comes twice, as a ten-prize draw may repeat a prize.
            layer.addChild(LayerRunner::create({20, 13, 14, 15, 16, 17, 18, 19, 21, 13}, nullptr), LayerLuckdraw::kPopupZ);
            stage.env.clock.advance(0.3);
            stage.env.director.frame();
        },
        "中奖结果");
}

TEST_F(LuckdrawRender, TheRules) {
    drawAndCheck(
        "help.png", 0,
        [](LayerLuckdraw& layer, test_support::ArtStage&) {
            testsupport::tap(*testsupport::findByName(layer, "help"));
        },
        "游戏规则说明");
}

TEST_F(LuckdrawRender, TheRecordsWithRowsAndEmpty) {
    const json rows = {{"show",
                        {{{"operator", "12-28 06:00"}, {"drawtype", 1}, {"awardtype", 1}, {"awardvalue", 150000}},
                         {{"operator", "12-28 05:40"}, {"drawtype", 2}, {"awardtype", 5}, {"awardvalue", 20}},
                         {{"operator", "12-27 22:15"}, {"drawtype", 3}, {"awardtype", 2}, {"awardvalue", 5}}}}};
    // Both rounds run the whole of drawAndCheck() on a new stage; the first expects the text of
    // the first row, where draw type 1, award type 1 and 150000 give 15万金币.
    for (const auto& [file, body, label] : {std::tuple<const char*, std::string, const char*>{"records.png", rows.dump(), "使用免费抽奖获得15万金币"},
                                            {"records_empty.png", "-1", LayerLuckdrawRecord::kEmptyText}}) {
        SCOPED_TRACE(file);
        // The init capture copies the text into the handler, which the server keeps beyond this
        // statement; C++17 does not allow capturing a structured binding by its plain name.
        http.route("GET", "/records", [body = body](const test_support::RecordedRequest&) {
            return TestHttpReply{200, {}, "application/json", body};
        });
        drawAndCheck(
            file, 0,
            [label = std::string(label)](LayerLuckdraw& layer, test_support::ArtStage& stage) {
                testsupport::tap(*testsupport::findByName(layer, "records"));
                // The rows or the empty text appear after the reply has arrived, so the label
                // itself is the sign that the dialog is ready to be drawn.
                ASSERT_TRUE(pumpUntil(stage, [&] { return testsupport::findLabel(layer, label) != nullptr; }));
            },
            label);
    }
}

}  // namespace
