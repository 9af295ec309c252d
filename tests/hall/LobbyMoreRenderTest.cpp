// The invite page, share sheet and code popup, the rank tabs, settings, the help pages, mail,
// activity and new-version popups drawn off screen by the SDL2 backend with the drawn art set;
// the PNGs stay under build/test-output/lobby-more/ for people to look at. Each is checked for
// being drawn at all and for Chinese text inside the box of one of its labels.

#include <gtest/gtest.h>

#include <ctime>

#include "Http_url_config.h"
#include "engine/Actions.h"
#include "config.h"
#include "dialog/LayerShare.h"
#include "dialog/LayerShareDialog.h"
#include "hall/HallFixture.h"
#include "hall/LobbyShot.h"
#include "hall/LayerActivity.h"
#include "hall/LayerHelp.h"
#include "hall/LayerHost.h"
#include "hall/LayerMail.h"
#include "hall/LayerRank.h"
#include "hall/LayerSetting.h"
#include "hall/LayerTask.h"
#include "sim/operator/LobbyHttp.h"
#include "support/ArtStage.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// The local day of the month as two digits, so the 5th gives "05"; the buffer holds those two
// digits and the terminator. rankLists() stores it beside each cached list.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[3];
    std::snprintf(day, sizeof day, "%02d", local.tm_mday);
    return day;
}

class LobbyMoreRender : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is drawn
        // without the art set.
        ASSERT_FALSE(test_support::artSetFolder().empty());
        out = test_support::testOutputDir("lobby-more");
    }

    // Draws one picture from a clean start: a new stage and game, a player and rooms, the hall
    // scene, then whatever `build` adds. `build` has to set up its own game data, since FreshLobby
    // resets the game after the caller has entered this method.
    void drawAndCheck(const std::string& name, const std::function<void()>& build, const std::string& label,
                      double seconds = 0.6) {
        test_support::ArtStage stage;
        auto& env = stage.env;
        ASSERT_TRUE(stage.screen.ready());
        FreshLobby lobby;
        // Taken before the first change and put back at the end. The channel switches need no copy
        // here because FreshLobby restores them.
        const HttpUrlSet savedUrls = HTTP_URL_CONFIG;
        const int savedChannel = GAME_CHANNEL_ID;
        // Nothing asks a server: the lists come from memory.
        for (const char* key : {"RAND_URL", "USER_CONFIG_URL", "YAOQINTMA_URL"}) HTTP_URL_CONFIG.erase(key);
        CHANNEL_CONFIGS = json::object();
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"vm", 1'234'567}, {"rm", 88}, {"nickname", "玩家一"}, {"vipType", 2},
                       {"checkin", 1}, {"charm", 320}};
        setUpRooms();
        display::switchScene(display::kSceneHall);
        env.director.frame();
        // Entering the hall may have put something on the tip layer; clearing it leaves the popup
        // from `build` alone there.
        game.tipLayer->removeAllChildren();
        build();
        env.director.frame();
        // Moves the clock past the popup's opening and past the delayed tab change of the help
        // pages.
        env.clock.advance(seconds);
        env.director.frame();
        // A failed assertion in this helper returns from the helper alone, so the two restoring
        // lines below still run.
        expectDrawnWithLabel(stage, out + "/" + name, label);
        HTTP_URL_CONFIG = savedUrls;
        GAME_CHANNEL_ID = savedChannel;
    }

    // Fills the rank cache for kinds 1, 2 and 4. Kind 1, for example, gets its rows under "1", a
    // time one hour ahead under "ts1", today's day under "day1" and the player's own place under
    // "rank1".
    static void rankLists() {
        const std::int64_t later = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
        game.rank = json::object();
        for (int kind : {1, 2, 4}) {
            const std::string k = std::to_string(kind);
            game.rank[k] = test_support::lobby_http::sampleRows(kind, 12);
            game.rank["ts" + k] = later;
            game.rank["day" + k] = today();
            // Place 3 in kind 1 produces the wealth tab's "排第3名" line, while 0 reads as "未上榜" on
            // the diamonds tab.
            game.rank["rank" + k] = kind == 1 ? 3 : 0;
        }
    }

    std::string out;
};

TEST_F(LobbyMoreRender, TheInvitePageTheShareSheetAndTheCodePopup) {
    drawAndCheck("invite.png", [] {
        GAME_CHANNEL_ID = 10000;
        game.tipLayer->addChild(LayerTask::create(3), 999);
    }, "复制邀请地址给你的好友");
    drawAndCheck("share-sheet.png", [] {
        // The six share targets are switched on here; the label checked below is the WeChat
        // moments one.
        CHANNEL_CONFIGS = {{"SHARE_WEIBO", true}, {"SHARE_QZONE", true}, {"SHARE_WECHATMOMENTS", true},
                           {"SHARE_WECHAT", true}, {"SHARE_QQ", true}, {"SHARE_SMS", true}};
        game.tipLayer->addChild(LayerTask::create(3), 999);
        // Order 1000 puts the sheet above the invite page, which was added at 999.
        game.tipLayer->addChild(dialog::LayerShare::create(), 1000);
    }, "微信朋友圈");
    drawAndCheck("invite-code.png", [] {
        game.tipLayer->addChild(dialog::LayerShareDialog::create(nullptr), 999);
    }, "领取奖励");
}

TEST_F(LobbyMoreRender, TheThreeRankTabs) {
    const struct {
        const char* file;
        int tab;
        const char* label;
    } tabs[] = {{"rank-charm.png", 1, "魅力榜"}, {"rank-wealth.png", 2, "您在财富榜排第3名，土豪就是您！"},
                {"rank-diamonds.png", 3, "您的排名：未上榜"}};
    for (const auto& t : tabs) {
        drawAndCheck(t.file, [&] {
            // Has to run before the screen is created, inside the build step, because the game was
            // reset just before.
            rankLists();
            auto screen = LayerRank::create();
            game.tipLayer->addChild(screen, 99);
            // The table counts tabs from 1 and the control from 0, so tab 3 selects index 2.
            screen->tabs()->setSelectedIndex(t.tab - 1);
        }, t.label);
    }
}

TEST_F(LobbyMoreRender, SettingsAndTheHelpPages) {
    drawAndCheck("settings.png", [] { game.tipLayer->addChild(LayerSetting::create(), 999); }, "背景音乐");
    const struct {
        const char* file;
        int tab;
        const char* label;
    } pages[] = {{"help-rules.png", 1, "投入底分"}, {"help-questions.png", 2, "金币输光了怎么办？"},
                 {"help-gold.png", 3, "如何获取金币"}};
    for (const auto& p : pages) {
        drawAndCheck(p.file, [&] {
            auto screen = LayerHelp::create();
            game.tipLayer->addChild(screen, 999);
            // The page is chosen 0.05 s after the screen opens, well within the 0.6 s
            // drawAndCheck() lets pass, so the saved frame shows the chosen page.
            screen->runAction(engine::Sequence::create({engine::DelayTime::create(0.05), engine::CallFunc::create([screen, p] {
                                                            screen->tabs()->setSelectedIndex(p.tab - 1);
                                                        })}));
        }, p.label);
    }
}

TEST_F(LobbyMoreRender, MailActivityAndNewVersion) {
    drawAndCheck("mail.png", [] {
        game.mailInfo = json::array({{{"type", 2}, {"recvTime", "01-02 10:20"}, {"content", "充值送好礼活动开始了，快来参加吧！"},
                                      {"color", "FFD050"}},
                                     {{"type", 4}, {"recvTime", "01-03 09:00"}, {"content", "钱包到账"}},
                                     {{"type", 1}, {"recvTime", "01-04 18:30"}, {"content", "系统维护通知"}}});
        auto mail = LayerMail::create();
        game.tipLayer->addChild(mail, 999);
        // Opens the first mail, since its text is in the list just while the mail is open, and
        // that text is the label looked for.
        mail->toggle(0);
    }, "充值送好礼活动开始了，快来参加吧！");
    drawAndCheck("activity.png", [] { game.tipLayer->addChild(LayerActivity::create(), 999); }, "首次双倍");
    drawAndCheck("new-version.png", [] {
        game.newHost = "2.3";
        game.VerType = "n";
        game.tipLayer->addChild(LayerHost::create(nullptr, nullptr), 999);
    }, "发现新版本信息,建议更新游戏");
}

}  // namespace
