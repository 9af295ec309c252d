// The horn dialog drawn off screen by the SDL2 backend with the drawn art set, in the lobby's
// and the card table's layout, over a record of player and system broadcasts; the PNGs stay
// under build/test-output/horn/ for people to look at.

#include <gtest/gtest.h>

#include <string>

#include "GlobalFunction.h"
#include "broadcast/LayerBroadRecord.h"
#include "game.h"
#include "hall/LabelShades.h"
#include "net/Net.h"
#include "support/ArtStage.h"
#include "support/SceneQuery.h"

namespace {

using nlohmann::json;

// Nine entries: eight from players, with the types running 1 to 4 twice and the five texts
// repeating from the sixth entry on, then one without nickname or uid. That last one is the
// newest, and its long text is the label the test looks for.
json sampleRecord() {
    json record = json::array();
    const char* texts[] = {"有人一起玩摇摇乐吗", "刚摇出一个豹子！", "今晚八点比赛，大家一起来", "谁来陪我打一局",
                           "恭喜发财，红包拿来"};
    for (int i = 0; i < 8; ++i)
        record.push_back({{"type", 1 + i % 4}, {"nickname", "玩家" + std::to_string(i + 1)}, {"msg", texts[i % 5]},
                          {"uid", 20001 + i}});
    record.push_back({{"type", 1}, {"msg", "系统公告：每日签到可领金币，转盘免费抽奖，快去大厅看看吧，祝您游戏愉快，好运连连"}});
    return record;
}

TEST(HornRender, TheDialogInBothLayouts) {
    // A missing art set fails the test at once, since pictures drawn without it would prove
    // nothing.
    ASSERT_FALSE(test_support::artSetFolder().empty());
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        // Each layout gets a stage and globals of its own, so the second picture owes nothing to
        // the first.
        test_support::ArtStage stage;
        ASSERT_TRUE(stage.screen.ready());
        resetGame();
        GlobalFunction::reset();
        Net.reset();
        Net.create();
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"vm", 1'234'567}, {"nickname", "玩家一"}};
        game.configBase = {{"horngold", 10000}};
        game.broadRecord = sampleRecord();
        auto scene = engine::Scene::create();
        stage.env.director.runWithScene(scene);
        stage.env.director.frame();
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 100);
        auto dialog = LayerBroadRecord::create(layout);
        game.tipLayer->addChild(dialog, 999);
        stage.env.director.frame();
        // The dialog's list is not there on the first frame; the clock has to move on and another
        // frame has to run before listBuilt() holds.
        stage.env.clock.advance(0.3);
        stage.env.director.frame();
        ASSERT_TRUE(dialog->listBuilt());

        const test_support::PngImage png = stage.save("horn", "dialog-layout" + std::to_string(layout) + ".png");
        ASSERT_TRUE(png.loaded());
        // The corner pixel serves as the background colour, so a picture of one flat colour would
        // count 0.
        EXPECT_GT(png.countNot(png.at(0, 0)), 60000) << "not blank";
        auto top = testsupport::findLabel(*dialog, "系统公告：每日签到可领金币，转盘免费抽奖，快去大厅看看吧，祝您游戏愉快，好运连连", true);
        ASSERT_TRUE(top);
        // Smoothed glyph edges give many shades, while an empty or flat label area gives few.
        EXPECT_GT(hall_test::shadesInLabel(png, *top), 8) << "the glyphs of the newest row";
        // The 10000 in the text is the horngold set above, so the two must be changed together.
        // The shades are checked if the label is found.
        auto placeholder = testsupport::findLabel(*dialog, "请输入广播消息，每条广播10000金币", true);
        if (placeholder) { EXPECT_GT(hall_test::shadesInLabel(png, *placeholder), 8); }
        Net.reset();
        GlobalFunction::reset();
        resetGame();
    }
}

}  // namespace
