// The lobby's daily popups drawn off screen by the SDL2 backend with the drawn art set; the PNGs
// stay under build/test-output/lobby-daily/ for people to look at. Each is checked for being
// drawn at all and for Chinese text inside the box of one of its labels.

#include <gtest/gtest.h>

#include "hall/HallFixture.h"
#include "hall/LobbyShot.h"
#include "Http_url_config.h"
#include "hall/LayerLoginRewards.h"
#include "hall/LayerNotice.h"
#include "hall/LayerRechargeActivities.h"
#include "hall/LayerTask.h"
#include "utils/TableFunctions.h"
#include "utils/CachedLists.h"
#include "support/ArtStage.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Each picture goes through drawAndCheck, which builds its own stage and lobby and fills the
// player again. What one popup changes therefore does not reach the next picture: the diamond
// picture sets lotterydrownum to 0, yet the spinning one after it expects 2 again.
class DailyRender : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so without the art set no picture
        // is attempted.
        ASSERT_FALSE(test_support::artSetFolder().empty());
        out = test_support::testOutputDir("lobby-daily");
    }

    // Builds the popup in a fresh director over the lobby, lets `seconds` of the fake clock
    // pass, draws it and loads the PNG back.
    void drawAndCheck(const std::string& name, const std::function<void()>& build, const std::string& label,
                      double seconds = 0.5) {
        // The stage is a local, so director, clock and screen end with the call. An ASSERT in this
        // function leaves only this function; the caller goes on to its next picture.
        test_support::ArtStage stage;
        auto& env = stage.env;
        ASSERT_TRUE(stage.screen.ready());
        FreshLobby lobby;
        CHANNEL_CONFIGS = json::object();
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"vm", 1'234'567}, {"rm", 88},  {"nickname", "玩家一"}, {"vipType", 2},
                       {"checkin", 0},   {"todayLoginTimes", 2}, {"days", 3}, {"firstGoods", 1}, {"lotterydrownum", 2}};
        game.configBase = {{"loginRewards", json::array({1000, 2000, 3000, 4000, 5000, 6000, 8000})}};
        // Pushed in level order, so in a list that starts empty the index equals the level: entry
        // 2 holds 2000 and 3.
        for (int level = 0; level <= 12; ++level)
            game.vip.push_back({{"logingivegold", 1000 * level}, {"raffleticketnum", level + 1}});
        const char* names[] = {"100金币", "话费5元", "500金币", "奖券10", "汽车", "1000金币",
                               "2000金币", "游艇", "5000金币", "奖券50", "1万金币", "5万金币"};
        // The keys run from "13" to "24". Id 17, where the spinning picture stops, is s = 5: type
        // 1 (5 % 5 + 1) and the fifth name, 汽车.
        for (int s = 1; s <= 12; ++s)
            game.drawConfig[std::to_string(12 + s)] = {{"id", 12 + s}, {"type", s % 5 + 1}, {"value", s}, {"name", names[s - 1]}};
        setUpRooms();
        display::switchScene(display::kSceneHall);
        env.director.frame();
        // Whatever the lobby's arrival put on the tip layer goes, so that the popup under test
        // stands there alone.
        game.tipLayer->removeAllChildren();
        build();
        env.director.frame();
        env.clock.advance(seconds);
        expectDrawnWithLabel(stage, out + "/" + name, label);
    }

    std::string out;
};

TEST_F(DailyRender, TheSignInPopupInFreeAndDiamondModeAndSpinning) {
    drawAndCheck("signin-free.png", [] { game.tipLayer->addChild(LayerLoginRewards::create(3, nullptr), 999); },
                 "当日免费抽奖次数:2");
    drawAndCheck("signin-diamond.png", [] {
        // These changes belong inside the build step: drawAndCheck assigns the whole player before
        // calling it, so values set earlier would be lost.
        game.player["lotterydrownum"] = 0;
        game.player["checkin"] = 1;
        game.tipLayer->addChild(LayerLoginRewards::create(9, nullptr), 999);
    }, "消耗钻石:10");
    drawAndCheck("signin-spinning.png", [] {
        auto popup = LayerLoginRewards::create(3, nullptr);
        game.tipLayer->addChild(popup, 999);
        popup->spinTo(17, LayerLoginRewards::Ending::Single);
    }, "当日免费抽奖次数:2", 1.3);
}

TEST_F(DailyRender, TheNoticeBoardWithAButtonItemAndThePromotion) {
    // The address table is global, so it is copied here and put back after the picture, also when
    // a check inside drawAndCheck fails.
    const HttpUrlSet saved = HTTP_URL_CONFIG;
    HTTP_URL_CONFIG.erase("NOTICE_URL");  // the cached notices show without asking
    drawAndCheck("notices.png", [] {
        // The second item ends in a "button:" part, and the label looked for stops before it.
        utils::setNoticeTxt(json::array({{{"title", "更新公告255,200,80"}, {"contents", "新版本已上线\n新增每日签到转盘"}},
                                         {{"title", "玩家群"}, {"contents", "欢迎加入玩家群\n领取礼包button:加入0,20"}}}),
                            5);
        game.tipLayer->addChild(LayerNotice::create(), 999);
    }, "欢迎加入玩家群\n领取礼包");
    HTTP_URL_CONFIG = saved;
    drawAndCheck("promotion.png", [] { game.tipLayer->addChild(LayerRechargeActivities::create("source"), 998); },
                 LayerRechargeActivities::kPeriod);
}

TEST_F(DailyRender, BothTaskTabs) {
    // Called from each build step, since every picture starts from a new lobby.
    auto tasks = [] {
        auto t = [](int id, int type, int state, const char* name, int count) {
            return json{{"taskid", id}, {"type", type}, {"state", state}, {"att", 7}, {"name", name},
                        {"descr", "完成对局"}, {"count", count}, {"times", 10}, {"vm", 2000}, {"url", "texture/task/task_1.png"}};
        };
        game.taskList = json::array({t(1100, 2, 1, "每日对局", 10), t(1101, 2, 0, "每日胜利", 3), t(1000, 1, 2, "绑定帐号", 10),
                                     t(1200, 3, 1, "百战百胜", 10), t(1201, 3, 0, "豹子达人", 2)});
        game.taskTypeList = utils::getTableListType(game.taskList, "type");
        // The figures agree with the tasks of state 1 above: none of type 1, one of type 2 (1100)
        // and one of type 3 (1200).
        game.taskNumTb = {{1, 0}, {2, 1}, {3, 1}};
    };
    drawAndCheck("tasks-daily.png", [&] {
        tasks();
        game.tipLayer->addChild(LayerTask::create(1), 999);
    }, "每日对局");
    // The argument is the tab, not the task type: tab 1 is checked for a task of type 2, tab 2 for
    // one of type 3.
    drawAndCheck("tasks-achievements.png", [&] {
        tasks();
        game.tipLayer->addChild(LayerTask::create(2), 999);
    }, "百战百胜");
}

}  // namespace
