// The slot machine and the broadcast tickers drawn off screen by the SDL2 backend with the
// drawn art set; the PNGs stay under build/test-output/slots/ for people to look at. Each is
// checked for being drawn at all and for the glyphs of one of its labels.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GlobalFunction.h"
#include "broadcast/WidgetBroadCast.h"
#include "entertainment/LayerPullBa.h"
#include "entertainment/PullBaHelp.h"
#include "game.h"
#include "hall/LabelShades.h"
#include "libs/QXByteArray.h"
#include "net/Net.h"
#include "sim/scripts/PullbaScript.h"
#include "support/ArtStage.h"
#include "support/ArtSet.h"
#include "support/EngineTest.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/SceneQuery.h"

namespace {

using nlohmann::json;
namespace slot = test_support::pullba_script;

// Draws each picture on a stage of its own, with the machine fed by hand-made replies instead of a
// server. The PNGs are written to one folder, so every picture needs its own name.
class SlotRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_support::artSetFolder().empty());
        out = test_support::testOutputDir("slots");
    }

    // Builds the scene content, lets `seconds` pass, draws, and checks the PNG.
    void drawAndCheck(const std::string& name, const std::function<void(engine::Scene&, engine::FakeClock&)>& build,
                      const std::string& label, double seconds = 0.3, int minPixels = 20000) {
        // The stage is local, so each call draws with a fresh director, clock and screen. The
        // global game and network state is reset separately below.
        test_support::ArtStage stage;
        auto& env = stage.env;
        auto& screen = stage.screen;
        ASSERT_TRUE(screen.ready());
        resetGame();
        GlobalFunction::reset();
        Net.reset();
        Net.create();
        game.uid = 10001;
        // The gold is chosen to be recognisable in a label: 1234567 before a play, and 1224567
        // once the stake of 10,000 is taken.
        game.player = {{"uid", 10001}, {"vm", 1'234'567}, {"nickname", "玩家一"}};
        game.setting = {{"enableBgMusic", false}};
        auto scene = engine::Scene::create();
        env.director.runWithScene(scene);
        env.director.frame();
        // Must be in place before `build` runs, because `openMachine` adds the machine to it.
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 100);
        // `build` also gets the clock, so a picture can let a roll finish before the last
        // `seconds` are counted.
        build(*scene, env.clock);
        env.director.frame();
        env.clock.advance(seconds);
        const std::string path = out + "/" + name;
        ASSERT_TRUE(screen.drawAndSave(path)) << path;
        const test_support::PngImage png = test_support::loadPng(path);
        ASSERT_TRUE(png.loaded());
        // The corner pixel serves as the background colour. A blank picture has no pixel that
        // differs from it and so counts 0.
        EXPECT_GT(png.countNot(png.at(0, 0)), minPixels) << name << ": not blank";
        auto shown = testsupport::findLabel(*scene, label, true);
        ASSERT_TRUE(shown) << label;
        // An area of flat colour has a single shade, while smoothed glyph edges add many, so more
        // than 8 shades in the label's box mean that its text was drawn.
        EXPECT_GT(hall_test::shadesInLabel(png, *shown), 8) << name << ": the glyphs of " << label;
        // A failed ASSERT returns from this helper and skips these lines, but a following call
        // resets the same state before it builds anything.
        Net.reset();
        GlobalFunction::reset();
        resetGame();
    }

    static std::shared_ptr<LayerPullBa> openMachine() {
        auto machine = LayerPullBa::create();
        game.tipLayer->addChild(machine, 99, LayerPullBa::TAG_SLOT_MACHINE);
        return machine;
    }
    static void startWith(LayerPullBa& machine, std::vector<std::uint8_t> cards, std::uint8_t type) {
        // The start comes first, as it does when the player taps, and the reply is then handed
        // straight to the handler without passing through a connection.
        machine.onStart();
        QXByteArray reply(slot::beginBody(cards, 3, type, 0));
        Net.respPullbaBegin(reply);
    }

    std::string out;
};

TEST_F(SlotRender, TheMachineIdleRollingWithAResultAndItsHelp) {
    drawAndCheck("machine-idle.png", [](engine::Scene&, engine::FakeClock&) { openMachine(); }, "1234567");
    // The shortest strip rolls for 234 frames at 90 px items, about 7.8 s at 30 frames a second,
    // so 2.5 s falls inside the roll. The stake is already off the label.
    drawAndCheck("machine-rolling.png", [](engine::Scene&, engine::FakeClock&) {
        startWith(*openMachine(), {0x01, 0x1D, 0x2C}, 6);
    }, "1224567", 2.5);
    drawAndCheck("machine-result.png", [](engine::Scene&, engine::FakeClock& clock) {
        startWith(*openMachine(), {0x01, 0x11, 0x21}, 6);
        // The longest strip needs 277 such frames, about 9.2 s, so 20 s leave the reels at rest.
        // The gold still reads 1224567 with the result on show.
        clock.advance(20);
    }, "1224567", 1.2);
    drawAndCheck("machine-help.png", [](engine::Scene&, engine::FakeClock&) {
        auto machine = openMachine();
        machine->openHelp();
    }, "1234567");
}

TEST_F(SlotRender, EachTicker) {
    // A message with a nickname is shown as name, full-width colon, text. The table's notice below
    // has no nickname and appears as the bare text.
    const json horn = {{"type", 2}, {"nickname", "小明"}, {"msg", "今晚八点比赛，大家一起来玩吧"}};
    drawAndCheck("ticker-lobby.png", [&](engine::Scene& scene, engine::FakeClock&) {
        auto t = WidgetBroadCast::create(WidgetBroadCast::Kind::Lobby);
        t->setPosition({400, 400});
        scene.addChild(t);
        // A ticker alone covers far less of the screen than the machine, hence the lower limit of
        // 5000 pixels.
        t->update(horn);
    }, "小明：今晚八点比赛，大家一起来玩吧", 0.3, 5000);
    drawAndCheck("ticker-table.png", [&](engine::Scene& scene, engine::FakeClock&) {
        auto t = WidgetBroadCast::create(WidgetBroadCast::Kind::Table);
        t->setPosition({400, 400});
        scene.addChild(t);
        t->update({{"type", 3}, {"msg", "系统维护通知"}});
    }, "系统维护通知", 0.3, 5000);
    drawAndCheck("ticker-slot-machine.png", [&](engine::Scene&, engine::FakeClock&) {
        auto machine = openMachine();
        machine->pullBaBroad->update({{"type", 4}, {"nickname", "玩家二"},
                                      {"msg", "摇摇乐豹子！赢得二十万金币，快来一起玩摇摇乐吧，好运连连"}});
    }, "玩家二：摇摇乐豹子！赢得二十万金币，快来一起玩摇摇乐吧，好运连连", 3);
}

TEST_F(SlotRender, ATenKilobyteBroadcastIsDrawnWithoutHarm) {
    test_support::ArtStage stage;
    auto& env = stage.env;
    auto& screen = stage.screen;
    ASSERT_TRUE(screen.ready());
    auto scene = engine::Scene::create();
    env.director.runWithScene(scene);
    env.director.frame();
    auto t = WidgetBroadCast::create(WidgetBroadCast::Kind::Lobby);
    t->setPosition({400, 400});
    scene->addChild(t);
    // Each repeat adds three characters of three UTF-8 bytes, so the loop stops at 1138 repeats,
    // or 10,242 bytes.
    std::string text;
    while (text.size() < 10 * 1024) text += "长广播";
    t->update({{"type", 1}, {"msg", text}});
    env.director.frame();
    env.clock.advance(3);
    ASSERT_TRUE(screen.drawAndSave(out + "/ticker-10kb.png"));
    // Only a readable picture is required here; the glyphs of so long a text are not examined.
    EXPECT_TRUE(test_support::loadPng(out + "/ticker-10kb.png").loaded());
    GlobalFunction::reset();
}

}  // namespace
