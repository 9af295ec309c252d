// The invite page of the task screen, the share sheet and the invite-code popup against the
// operator's invite endpoint.

#include <gtest/gtest.h>

#include <engine/Sprite.h>

#include "JavaUtils.h"
#include "Tag.h"
#include "config.h"
#include "dialog/LayerShare.h"
#include "dialog/LayerShareDialog.h"
#include "hall/InvitePage.h"
#include "hall/LayerTask.h"
#include "hall/LobbyHttpFixture.h"
#include "utils/UserSettings.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using dialog::LayerShare;
using dialog::LayerShareDialog;

// Drives the invite screens by taps and checks three places: the requests the operator's endpoint
// received, the `game` record, and the calls made to the host platform.
class InviteTest : public LobbyHttpFixture {
protected:
    InviteTest() {
        // The channel and the zero `isFillIncode` below are both needed for the invite-code button
        // to exist, and most tests start from that button.
        GAME_CHANNEL_ID = InvitePage::kMainChannel;
        VERSION_HOST = "2.2";
        game.isFillIncode = 0;
        // The one code the operator knows. Its 30000 gold takes the player from 60000 to 90000.
        lobby->with([](test_support::lobby_http::Published& p) { p.codes["12345678"] = 30000; });
    }
    // Call `enterLobby` first: the screen is hung on `game.tipLayer` and also recorded in the
    // lobby layer's `taskLayer`. The frame at the end lets it run once before a test taps on it.
    std::shared_ptr<LayerTask> openTask() {
        auto screen = LayerTask::create(3);
        game.tipLayer->addChild(screen, 999);
        game.curLayer->taskLayer = screen;
        frame();
        return screen;
    }
    static std::shared_ptr<InvitePage> page(LayerTask& screen) {
        auto all = testsupport::findAll<InvitePage>(screen);
        return all.empty() ? nullptr : all[0];
    }
    // Works only while the page has its code button, because the button pointer is dereferenced
    // unchecked. Returns null if no popup came up.
    std::shared_ptr<LayerShareDialog> openCodePopup(LayerTask& screen) {
        testsupport::tap(*page(screen)->codeButton());
        pumpFor(0.5);  // the panel pops up
        auto popups = testsupport::findAll<LayerShareDialog>(screen);
        return popups.empty() ? nullptr : popups[0];
    }
    void type(LayerShareDialog& popup, const std::string& text) {
        // Emptied first, since the insertion would otherwise join the text left by the previous
        // case.
        popup.field()->setText("");
        popup.field()->insertText(text);
    }
    // Waits for the reply of the n-th invite request and a frame after it.
    bool answered(std::size_t requests, LayerShareDialog& popup) {
        // `requests` is the total since the test began, not the number of new ones, so callers in
        // a loop count upwards. The request reaching the operator comes before its reply reaches
        // the client, hence the second wait for the overlay to go.
        const bool got = pumpUntil([&] { return lobby->invites().size() >= requests; });
        return got && pumpUntil([&] { return !popup.getChildByTag(TAG::WAITING); });
    }
    // Cases that expect the same text need this: a toast left from the previous case would satisfy
    // the next check by itself.
    static void dropToast() {
        if (game.toastLayer)
            if (auto toast = game.toastLayer->getChildByTag(TAG::TOAST)) toast->removeFromParent();
    }
    std::vector<engine::NativeCall> shareCalls() const { return host.callsTo(utils::kShareClass, "share"); }
};

// The cases cover an empty field, seven digits, a letter in the eighth place and a space in the
// middle. Each must be turned down by the client alone, with a toast and no waiting overlay.
TEST_F(InviteTest, ACodeIsCheckedBeforeAnyRequest) {
    enterLobby();
    auto screen = openTask();
    auto popup = openCodePopup(*screen);
    ASSERT_TRUE(popup);
    const struct {
        const char* typed;
        const char* toast;
    } cases[] = {
        {"", "输入的邀请码不能为空"},
        {"1234567", "输入的邀请码不合法"},
        {"1234567a", "输入的邀请码不合法"},
        {"1234 678", "输入的邀请码不合法"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dropToast();
        type(*popup, c.typed);
        testsupport::tap(*popup->claimButton());
        frame();
        EXPECT_TRUE(shows(c.toast));
        EXPECT_FALSE(popup->getChildByTag(TAG::WAITING));
    }
    // Gives a request that was sent by mistake time to arrive before the list is checked for being
    // empty.
    pumpFor(0.5);
    EXPECT_TRUE(lobby->invites().empty());
    // The field takes no ninth character.
    type(*popup, "123456789");
    EXPECT_EQ(popup->typed(), "12345678");
}

TEST_F(InviteTest, ARewardedCodeCreditsTheGoldStoresTheMarkAndClosesThePopup) {
    enterLobby();
    connect();
    auto screen = openTask();
    auto popup = openCodePopup(*screen);
    ASSERT_TRUE(popup);
    // Counted before the claim, so that only a wealth request sent after this point satisfies the
    // check below.
    const std::size_t wealthBefore = server.count(341);
    type(*popup, "12345678");
    testsupport::tap(*popup->claimButton());
    frame();
    EXPECT_TRUE(popup->getChildByTag(TAG::WAITING)) << "the waiting overlay while the code is checked";
    // Success shows as the popup leaving its parent. The local pointer keeps the object alive, so
    // it can still be asked.
    ASSERT_TRUE(pumpUntil([&] { return !popup->parent(); }));

    const json request = lobby->invites().at(0);
    EXPECT_EQ(request["user_id"], kOwnUid);
    EXPECT_EQ(request["code"], "12345678");
    EXPECT_EQ(game.player["vm"], 60000 + 30000);
    EXPECT_EQ(game.isFillIncode, 1);
    EXPECT_EQ(utils::userDefault().get("game.excode", 0), 1);
    EXPECT_TRUE(sent(341, wealthBefore)) << "the wealth is asked of the game server";
    EXPECT_TRUE(shows("答谢好友成功,系统赠送您50000金币")) << "the fixed text, whatever gold was credited";
    // The page that is already open hides its button, whereas a page built after the mark is set
    // has none at all, which is why the next check is for null.
    EXPECT_FALSE(page(*screen)->codeButton()->isVisible());

    // A new task screen has no invite-code button any more.
    screen->closeScreen();
    EXPECT_FALSE(page(*openTask())->codeButton());
}

// Each round must leave the gold and the mark untouched and the same popup usable, as the next
// round types into it again.
TEST_F(InviteTest, RefusalsFailuresAndUnreadableRepliesKeepThePopupOpen) {
    enterLobby();
    connect();
    auto screen = openTask();
    auto popup = openCodePopup(*screen);
    ASSERT_TRUE(popup);
    struct Case {
        const char* what;
        std::optional<std::string> body;
        bool broken;
        const char* toast;
    };
    // The first case scripts no body, so the operator answers by itself; 87654321 is not among its
    // codes. A null toast means that the case makes no check on the toast.
    const Case cases[] = {
        {"unknown code", std::nullopt, false, "邀请码不存在"},
        {"connection broken", std::nullopt, true, nullptr},
        {"not JSON", std::string("<html>oops"), false, nullptr},
        {"unknown status", std::string(R"({"status":3,"gold":100})"), false, nullptr},
    };
    std::size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both fields are set on every round, which also clears what the previous case had
        // scripted.
        lobby->with([&](test_support::lobby_http::Published& p) {
            p.inviteBody = c.body;
            p.breakInvite = c.broken;
        });
        dropToast();
        type(*popup, "87654321");
        testsupport::tap(*popup->claimButton());
        ASSERT_TRUE(answered(++requests, *popup));
        // Leaves time for a popup that closes late to be noticed.
        pumpFor(0.2);
        EXPECT_TRUE(popup->parent()) << "the player may try again";
        if (c.toast) { EXPECT_TRUE(shows(c.toast)); }
        EXPECT_EQ(game.player["vm"], 60000);
        EXPECT_EQ(game.isFillIncode, 0);
    }
}

// The gold arrives as the text "30000" instead of a number. Status 1 still closes the popup and
// sets the mark, but the local 60000 stays until the game server answers.
TEST_F(InviteTest, AGoldThatIsNoNumberCreditsNothingLocallyAndAsksTheServer) {
    enterLobby();
    connect();
    auto screen = openTask();
    auto popup = openCodePopup(*screen);
    lobby->with([](test_support::lobby_http::Published& p) { p.inviteBody = R"({"status":1,"gold":"30000"})"; });
    const std::size_t wealthBefore = server.count(341);
    type(*popup, "12345678");
    testsupport::tap(*popup->claimButton());
    ASSERT_TRUE(pumpUntil([&] { return !popup->parent(); }));
    EXPECT_EQ(game.player["vm"], 60000);
    EXPECT_EQ(game.isFillIncode, 1);
    EXPECT_TRUE(sent(341, wealthBefore)) << "the server's figure replaces the guess";
}

TEST_F(InviteTest, AnAnswerAfterThePopupClosedStillCredits) {
    enterLobby();
    connect();
    auto screen = openTask();
    auto popup = openCodePopup(*screen);
    type(*popup, "12345678");
    testsupport::tap(*popup->claimButton());
    // Popup and task screen are both closed right after the claim, so the wait below watches the
    // `game` record instead of a widget.
    testsupport::tap(*popup->cancelButton());
    screen->closeScreen();
    EXPECT_FALSE(popup->parent());
    ASSERT_TRUE(pumpUntil([] { return game.isFillIncode == 1; }));
    EXPECT_EQ(game.player["vm"], 90000);
}

// Each condition fails once on its own: channel 10000 with a code already filled in, then channel
// 4 without one.
TEST_F(InviteTest, TheCodeButtonOnlyOnTheMainChannelBeforeACode) {
    enterLobby();
    const struct {
        int channel;
        int filled;
        bool button;
    } cases[] = {{10000, 0, true}, {10000, 1, false}, {4, 0, false}};
    for (const auto& c : cases) {
        GAME_CHANNEL_ID = c.channel;
        game.isFillIncode = c.filled;
        auto screen = openTask();
        EXPECT_EQ(page(*screen)->codeButton() != nullptr, c.button) << c.channel << " " << c.filled;
        screen->closeScreen();
    }
}

// The expected scale is the width over 800, but no more than 1: 640 / 800 gives 0.8, while 960
// stays at 1.0 and not 1.2.
TEST_F(InviteTest, OnANarrowScreenTheTitleRowShrinksAndEveryButtonDimsWhilePressed) {
    struct Case {
        float frameWidth;
        float scale;
    };
    for (const Case& c : {Case{800, 1.0f}, Case{640, 0.8f}, Case{960, 1.0f}}) {
        SCOPED_TRACE(c.frameWidth);
        // A 4:3 screen is 640 design points wide at the fixed height; start-up reads that width.
        director.setFrameSize({c.frameWidth, 480});
        // Has to follow the new frame size and precede the building of the screens, which are made
        // afresh for each width.
        CONFIG_SCREEN_WIDTH = director.visibleSize().width;
        enterLobby();
        auto screen = openTask();
        auto invite = page(*screen);
        ASSERT_TRUE(invite && invite->codeButton());
        EXPECT_FLOAT_EQ(invite->codeButton()->scaleX(), c.scale);
        // Relies on the title being the first child added to the page.
        auto title = std::dynamic_pointer_cast<engine::Sprite>(invite->children().at(0));
        ASSERT_TRUE(title);
        EXPECT_FLOAT_EQ(title->scaleX(), c.scale);
        screen->closeScreen();
    }
    // Back to the usual width, so the button checks below run on an unscaled page.
    director.setFrameSize({800, 480});
    CONFIG_SCREEN_WIDTH = 800;

    enterLobby();
    auto screen = openTask();
    auto invite = page(*screen);
    for (const auto& button : {invite->codeButton(), invite->copyButton(), invite->shareButton()}) {
        const engine::Vec2 at = testsupport::centreOf(*button);
        testsupport::touchAt(engine::TouchEvent::Phase::Began, at);
        EXPECT_EQ(button->opacity(), 180) << button->name();
        // Cancelled instead of ended, so the test sees the opacity return from 180 to 255 without
        // completing a tap.
        testsupport::touchAt(engine::TouchEvent::Phase::Cancelled, at);
        EXPECT_EQ(button->opacity(), 255) << button->name();
    }
}

TEST_F(InviteTest, CopyPutsTheInvitationOnTheClipboard) {
    enterLobby();
    auto screen = openTask();
    testsupport::tap(*page(*screen)->copyButton());
    frame();
    EXPECT_TRUE(shows("复制成功，您可以粘贴发送给好友~"));
    const auto calls = host.callsTo("common/Bridge", "copy");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], "快来云舟777一起玩三张牌吧！我的ID是10001");
}

// The limit lies between 1.0.8, which is refused with a toast, and 1.0.9, which opens one sheet.
// The same page serves both taps, so the version must be read at the tap and not when the page is
// built.
TEST_F(InviteTest, AnOlderPackageNeverOpensTheShareSheet) {
    enterLobby();
    auto screen = openTask();
    VERSION_HOST = "1.0.8";
    testsupport::tap(*page(*screen)->shareButton());
    frame();
    EXPECT_TRUE(shows("请升级到新版本使用此功能"));
    EXPECT_TRUE(testsupport::findAll<LayerShare>(*screen).empty());
    VERSION_HOST = "1.0.9";
    testsupport::tap(*page(*screen)->shareButton());
    frame();
    EXPECT_EQ(testsupport::findAll<LayerShare>(*screen).size(), 1u);
}

// The sheet's own order counts, not that of the switches, and with no switch on there is still a
// cancel button.
TEST_F(InviteTest, TheSheetShowsTheAllowedPlatformsInOrder) {
    enterLobby();
    const struct {
        std::vector<std::string> on;
        std::vector<std::string> buttons;
    } cases[] = {
        {{}, {}},
        {{"SHARE_QQ"}, {"share1"}},
        {{"SHARE_SMS", "SHARE_WEIBO", "SHARE_WECHAT"}, {"share3", "share4", "share6"}},
    };
    for (const auto& c : cases) {
        switches(c.on);
        auto sheet = LayerShare::create();
        std::vector<std::string> names;
        for (const auto& b : sheet->buttons()) names.push_back(b->name());
        EXPECT_EQ(names, c.buttons);
        EXPECT_TRUE(sheet->cancelButton());
        if (!sheet->buttons().empty()) {
            // Two and a half steps left of 400, the middle of the 800-wide screen. The first
            // button takes this place however many others are allowed.
            EXPECT_FLOAT_EQ(sheet->buttons()[0]->position().x, 400 - LayerShare::kSlotStep * 2.5f) << "the first slot";
        }
    }
}

TEST_F(InviteTest, APlatformSharesOnceAfterTheSlideAndCancelSharesNothing) {
    enterLobby();
    switches({"SHARE_QQ", "SHARE_WECHAT"});
    auto sheet = LayerShare::create();
    game.tipLayer->addChild(sheet, 999);
    // Lets the sheet finish sliding in before it is tapped.
    pumpFor(0.4);
    testsupport::tap(*sheet->cancelButton());
    pumpFor(0.5);
    EXPECT_FALSE(sheet->parent());
    EXPECT_TRUE(shareCalls().empty());

    // The cancelled sheet has left the scene, so the second half needs a new one.
    sheet = LayerShare::create();
    game.tipLayer->addChild(sheet, 999);
    pumpFor(0.4);
    testsupport::tap(*sheet->buttons()[1]);  // QQ, after WeChat
    testsupport::tap(*sheet->buttons()[0]);  // a second tap while it slides out adds nothing
    pumpFor(0.2);
    EXPECT_TRUE(shareCalls().empty()) << "not before the slide-out";
    // With the 0.2 above this makes half a second, by which time the slide-out is over and the
    // share has gone out.
    pumpFor(0.3);
    const auto calls = shareCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The argument is itself a string holding JSON, so it is taken out as text and then parsed.
    const json record = json::parse(calls[0].args[0].get<std::string>());
    EXPECT_EQ(record["platformCode"], 1);
    EXPECT_EQ(record["url"], std::string(LayerShare::kShareHost) + "/fx.php?uid=10001");
    EXPECT_EQ(record["comment"], "云舟777特别好玩，大家一块来玩呀。");
    EXPECT_FALSE(sheet->parent());
}

}  // namespace
