// The login form and the lobby drawn off screen by the SDL2 backend with the drawn art set; the
// PNGs stay under build/test-output/lobby/ for people to look at. Each is checked for being
// drawn at all and for Chinese text inside the box of one of its labels.

#include <gtest/gtest.h>


#include "Tag.h"
#include "dialog/DialogControlBack.h"
#include "dialog/LayerBackStay.h"
#include "hall/HallFixture.h"
#include "hall/LobbyShot.h"
#include "support/ArtStage.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "utils/UserSettings.h"

namespace {

using namespace hall_test;

// Antialiased glyphs give many shades inside the label's box (the design frame is the PNG's).
class LobbyRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(test_support::artSetFolder().empty());
        out = test_support::testOutputDir("lobby");
    }

    // Builds the screen in a fresh director, draws it and loads the PNG back; `label` names the
    // text whose box is checked.
    void drawAndCheck(const std::string& name, const std::function<void()>& build, const std::string& label) {
        test_support::ArtStage stage;
        auto& env = stage.env;
        ASSERT_TRUE(stage.screen.ready());
        FreshLobby lobby;
        SceneLogin::registerModule();
        CHANNEL_CONFIGS = {{"FRIENDS_FLAG", true}, {"RANKING_FLAG", true}, {"MORE_BUTTONS_FLAG", true},
                           {"ACTIVITY_FLAG", true}, {"FIRST_PAY", true}};
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"vm", 1'234'567}, {"rm", 88}, {"nickname", "玩家一"}, {"vipType", 2},
                       {"checkin", 1}, {"todayLoginTimes", 2}, {"firstGoods", 0}};
        game.onLiner = 1234;
        setUpRooms();
        build();
        env.director.frame();
        env.clock.advance(0.5);  // popups finish growing in
        expectDrawnWithLabel(stage, out + "/" + name, label);
    }
    static void openLogin() {
        display::switchScene(display::kSceneLogin);
        engine::Director::instance().frame();
    }
    static void openLobby() {
        display::switchScene(display::kSceneHall);
        engine::Director::instance().frame();
    }

    std::string out;
};

TEST_F(LobbyRender, TheLoginFormWithAndWithoutTheGuestButton) {
    drawAndCheck("login.png", openLogin, "帐号:");
    drawAndCheck("login-bound.png", [] {
        utils::userDefault().set("deviceInfo.bind", "2");
        openLogin();
    }, "密码:");
}

TEST_F(LobbyRender, TheLoginScenesExitQuestion) {
    drawAndCheck("login-exit.png", [] {
        openLogin();
        testsupport::pressBack();
    }, "确定要退出游戏吗？");
}

TEST_F(LobbyRender, TheLobbyItsEntertainmentViewAndItsLeaveOffer) {
    drawAndCheck("lobby.png", openLobby, "玩家一");
    drawAndCheck("lobby-entertainment.png", [] {
        game.switch_ = {{"slot", true}};
        openLobby();
        dynamic_cast<LayerHall&>(*game.curLayer).showEntertainmentView();
    }, "玩家一");
    drawAndCheck("lobby-leave.png", [] {
        openLobby();
        testsupport::pressBack();
    }, "提示");
}

}  // namespace
