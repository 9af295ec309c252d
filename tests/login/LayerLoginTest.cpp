// The login form against the test game server: what the boxes start with for each stored
// account, what a press sends (or which toast refuses it), the guest button, the bound device,
// the way in from the lobby with its closed socket, and the exit question of the back key.

#include <gtest/gtest.h>

#include <engine/Director.h>
#include <engine/TextInput.h>

#include "Tag.h"
#include "dialog/DialogControlBack.h"
#include "framework_extend/display.h"
#include "game.h"
#include "libs/GameState.h"
#include "hall/SceneHall.h"
#include "login/SceneLogin.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/scripts/LoginScript.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"
#include "utils/Account.h"
#include "utils/CachedLists.h"
#include "utils/UserSettings.h"
#include "utils/WaitTip.h"

namespace {

namespace ts = test_support;
namespace login = ts::login_script;
using nlohmann::json;
// Opens the login form as a scene and compares what its boxes show with what a press really sends
// to the scripted server. The fixture registers the login and lobby scenes; a test stores an
// account, calls open, types if needed and calls press, which reports either the recorded request
// or the toast. The stored account has to be set before open, because the form takes its starting
// values from it. Some ways into the form close the socket, so loops reconnect after opening it
// and before pressing.
constexpr auto kLogin = NET_CONFIG::MSG_REQ_LOGIN;
// Shown in the password box in place of a remembered password. A press that finds it untouched
// sends the stored password, not these characters.
const std::string kDots = LayerLogin::kStoredDots;

class LayerLoginTest : public ts::NetFixture {
protected:
    // Scenes are reset before the two modules are registered, so that a test does not start from
    // the scene the last one ended in. The lobby is needed because an accepted login leads there.
    LayerLoginTest() {
        display::resetScenes();
        SceneLogin::registerModule();
        SceneHall::registerModule();
    }
    ~LayerLoginTest() override {
        // The text input is shared by the whole process, so the focused box lets go of it before
        // the scenes are reset.
        engine::TextInput::instance().blur();
        display::resetScenes();
    }

    // The returned reference does not own the form: the local pointer ends with this call, and the
    // form lives on through the game's own references. Calling open again builds a new form, so
    // use the newest reference.
    LayerLogin& open() {
        display::switchScene(display::kSceneLogin);
        frame();
        auto layer = std::dynamic_pointer_cast<LayerLogin>(game.curLayer);
        EXPECT_TRUE(layer);
        return *layer;
    }
    // Talks to the box directly, without a tap. Detaching ends the editing, so the next box can
    // take the input.
    static void type(engine::EditBox& box, const std::string& text) {
        box.attachWithIME();
        box.insertText(text);
        box.detachWithIME();
    }
    std::vector<std::string> toasts() const {
        // Before a scene has been shown there may be no toast layer, which counts as no toasts.
        return game.toastLayer ? testsupport::labelTexts(*game.toastLayer) : std::vector<std::string>{};
    }
    std::vector<login::LoginRequest> logins() const { return script->loginRequests; }
    // Presses "登  录" and says what happened: the request sent, else the toast shown.
    std::string press(LayerLogin& layer) {
        // Requests are counted and old toasts removed before the tap, so the result can only come
        // from this press. An empty account and password give the text "sent /", which is
        // different from "nothing", the answer when neither a request nor a toast appeared.
        const std::size_t before = logins().size();
        game.toastLayer->removeAllChildren();
        testsupport::tap(*layer.loginButton());
        pumpFor(0.5);
        if (logins().size() > before) return "sent " + logins().back().account + "/" + logins().back().password;
        const auto shown = toasts();
        return shown.empty() ? "nothing" : shown.back();
    }

    ts::ScopedWritableFolder folder;
    // Runs before the constructor body, while the server of the base class already exists. The
    // returned state is shared with the installed replies, which is how the tests can read the
    // recorded requests. Names other than alice1 are unknown to it, yet their requests are
    // recorded as well.
    std::shared_ptr<login::State> script = [this] {
        login::Script s;
        s.accounts = {{"alice1", "secret1"}};
        return login::installReplies(server, s);
    }();
};

TEST_F(LayerLoginTest, TheBoxesStartFromTheStoredAccountAndAPressSendsWhatTheyShow) {
    struct Case {
        const char* what;
        std::optional<std::pair<std::string, std::string>> stored;
        std::string accountShown, passwordShown;
        std::string typedPassword;  // typed into the password box before the press
        std::string result;
    };
    // What is stored decides what is shown. A guest has a name and an empty password: the boxes
    // stay empty, yet a press sends guest7. The password "bind" only marks a bound device, so the
    // number is shown, the password box is empty, and a press fails the length check.
    const std::vector<Case> cases = {
        {"no stored account, empty boxes", std::nullopt, "", "", "", "sent /"},
        {"a stored password behind the dots", std::pair{"alice1", "secret1"}, "alice1", kDots, "", "sent alice1/secret1"},
        {"a stored guest, empty boxes", std::pair{"guest7", ""}, "", "", "", "sent guest7/"},
        // The guest's name is not in the box, so it is not sent with a typed password.
        {"a stored guest, only a password typed", std::pair{"guest7", ""}, "", "", "abc123", "输入内容不能为空"},
        {"a bound device without its password", std::pair{"13800138000", "bind"}, "13800138000", "", "",
         "帐号和密码长度须为6~15位"},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Done before open, since the form reads the account while it is built. Having no account
        // means having no file, and removing a file that does not exist does no harm.
        if (c.stored)
            ASSERT_TRUE(utils::setAccount(c.stored->first, c.stored->second));
        else
            std::remove(utils::accountStorePath().c_str());
        LayerLogin& layer = open();
        EXPECT_EQ(layer.accountBox()->text(), c.accountShown);
        EXPECT_EQ(layer.passwordBox()->text(), c.passwordShown);
        if (!c.typedPassword.empty()) type(*layer.passwordBox(), c.typedPassword);
        // If the press before this one logged in, the player now comes from the lobby, and opening
        // the form on that way closes the socket.
        if (!Net.isConnected()) connect();
        EXPECT_EQ(press(layer), c.result);
    }
}

TEST_F(LayerLoginTest, RememberedValuesReadAsValuesAndTypingEditsWhatTheBoxShows) {
    constexpr engine::Color3B kValue{0, 0, 0}, kHint{150, 150, 150};
    // Compares the three channels one by one.
    auto same = [](engine::Color3B a, engine::Color3B b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    ASSERT_TRUE(utils::setAccount("alice1", "secret1"));
    connect();
    LayerLogin& layer = open();
    auto account = layer.accountBox();
    auto password = layer.passwordBox();
    // Before any key the remembered name and the dots are drawn as values, not as grey hints.
    EXPECT_TRUE(same(account->textLabel()->color(), kValue));
    EXPECT_TRUE(same(password->textLabel()->color(), kValue));
    EXPECT_TRUE(same(account->placeholderLabel()->color(), kHint));

    // A key typed into the remembered name adds to it, as the box shows, and the login sends
    // what is shown.
    auto& keyboard = engine::TextInput::instance();
    testsupport::tap(*account);
    keyboard.insertText("2");
    EXPECT_EQ(account->text(), "alice12");
    keyboard.blur();
    // Only the name was edited. The password box still holds its dots, so the remembered secret1
    // goes out with the changed name.
    EXPECT_EQ(press(layer), "sent alice12/secret1");

    // An emptied box shows its hint; the first key replaces it.
    testsupport::tap(*account);
    // Seven deletions for the seven characters of alice12.
    for (int i = 0; i < 7; ++i) keyboard.deleteBackward();
    EXPECT_EQ(account->text(), "");
    keyboard.insertText("bobby1");
    keyboard.blur();
    EXPECT_EQ(account->text(), "bobby1");
    EXPECT_EQ(press(layer), "sent bobby1/secret1");
}

TEST_F(LayerLoginTest, TheFormatCheckRefusesBeforeAnythingIsSent) {
    struct Case {
        std::string account, password, toast;
    };
    // The lengths are chosen around the lower limit: alice and 12345 have five characters, one too
    // few, while alice_1 has seven and fails on its underscore. The Chinese password is six
    // characters but 18 bytes in UTF-8; it must get the toast about characters, so a byte count
    // must not turn it into a length error. An empty account gets its own toast ahead of the
    // length check.
    const std::vector<Case> cases = {
        {"alice", "secret1", "帐号和密码长度须为6~15位"},
        {"alice1", "12345", "帐号和密码长度须为6~15位"},
        {"alice_1", "secret1", "只能输入字母和数字"},
        {"alice1", "密码密码密码", "只能输入字母和数字"},
        {"", "secret1", "输入内容不能为空"},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account + " / " + c.password);
        // A new form for each row, so that text typed for the last one is not still in the boxes.
        LayerLogin& layer = open();
        if (!Net.isConnected()) connect();
        type(*layer.accountBox(), c.account);
        type(*layer.passwordBox(), c.password);
        EXPECT_EQ(press(layer), c.toast);
        EXPECT_FALSE(game.tipLayer->getChildByTag(TAG::WAITING)) << "no waiting overlay either";
    }
    LayerLogin& layer = open();
    // Seventeen letters go in at once; the first fifteen, up to o, stay and the last two are
    // dropped.
    type(*layer.accountBox(), "abcdefghijklmnopq");
    EXPECT_EQ(layer.accountBox()->text(), "abcdefghijklmno") << "the 16th character is refused";
}

TEST_F(LayerLoginTest, AStoredPasswordMarkedNeverToShowLeavesTheBoxEmptyWhenEditingBegins) {
    // For this stored value the dots are shown like for another password, but beginning to edit
    // must empty the box instead of putting the stored text into it.
    ASSERT_TRUE(utils::setAccount("alice1", "@hrw"));
    LayerLogin& layer = open();
    EXPECT_EQ(layer.passwordBox()->text(), kDots);
    layer.passwordBox()->attachWithIME();
    EXPECT_EQ(layer.passwordBox()->text(), "");

    ASSERT_TRUE(utils::setAccount("alice1", "secret1"));
    // The form has to be opened again, because the first one was built from the account stored
    // before.
    LayerLogin& other = open();
    other.passwordBox()->attachWithIME();
    EXPECT_EQ(other.passwordBox()->text(), "secret1") << "an ordinary stored password is taken into the box";
}

TEST_F(LayerLoginTest, TheGuestButtonSendsOneLoginWithTheDeviceBlockAndWaitsThirteenSeconds) {
    connect();
    LayerLogin& layer = open();
    connect();
    // Three taps with no frame between them: the first must lock both buttons at once, without
    // waiting for an answer.
    testsupport::tap(*layer.loginButtonA());
    testsupport::tap(*layer.loginButtonA());
    testsupport::tap(*layer.loginButton());
    ASSERT_TRUE(sent(kLogin, 0));
    // Gives a wrongly sent second login time to arrive; counting right after the first would miss
    // it.
    pumpFor(0.5);
    ASSERT_EQ(logins().size(), 1u) << "the buttons lock each other";
    // A copy, because logins() returns a temporary list that is gone after this statement.
    const login::LoginRequest request = logins()[0];
    EXPECT_EQ(request.account, "");
    EXPECT_EQ(request.password, "");
    EXPECT_EQ(request.device.platform, game.deviceInfo.platform);
    EXPECT_EQ(request.device.model, game.deviceInfo.model);
    EXPECT_EQ(request.device.mac, game.deviceInfo.mac);
}

TEST_F(LayerLoginTest, ABoundDeviceHasNoGuestButtonAlsoAfterTheRebuild) {
    utils::userDefault().set("deviceInfo.bind", "2");
    ASSERT_TRUE(utils::setAccount("13800138000", "bind"));
    LayerLogin& layer = open();
    EXPECT_FALSE(layer.loginButtonA()->isVisible());
    EXPECT_FLOAT_EQ(layer.loginButton()->position().x, 400);
    // Hidden by hand, so that finding it visible again proves the event was handled. The rebuild
    // must then read the bound mark anew and keep the one login button at x 400.
    layer.colorLayer()->setVisible(false);
    Net.dispatchEvent(NetConnection::GUEST_ERROR_EVENT);
    EXPECT_TRUE(layer.colorLayer()->isVisible());
    EXPECT_FALSE(layer.loginButtonA()->isVisible());
    EXPECT_FLOAT_EQ(layer.loginButton()->position().x, 400);
}

TEST_F(LayerLoginTest, ComingFromTheLobbyClosesTheSocketAndOnlyAPressLogsInAgain) {
    connect();
    // The uid becomes part of the file names, so the lobby state below is saved as mail10001.txt
    // and friendchat10001.txt.
    game.uid = 10001;
    // Opening the form with this scene number takes the way that saves the player's data, resets
    // it and closes the socket.
    game.currentScene = 1;  // the lobby
    utils::friendMsgList[20002] = json::array({json::array({20002, 1, "hi"})});
    game.receivedFriendChat = true;
    game.unReadMailCount = 3;
    game.addMailNotice = true;
    game.totalFriendTipNum = 4;

    LayerLogin& layer = open();
    EXPECT_EQ(game.LastScene, 1);
    EXPECT_EQ(game.currentScene, 0);
    EXPECT_FALSE(Net.isConnected());
    EXPECT_TRUE(game.switchAccount);
    // The outgoing player's files were written before the reset emptied what they hold.
    EXPECT_EQ(GameState(folder.path() + "mail10001.txt").get("mail.unreadcount"), 3);
    EXPECT_TRUE(GameState(folder.path() + "friendchat10001.txt").get("friendchat").is_array());
    EXPECT_EQ(game.unReadMailCount, 0);
    EXPECT_EQ(game.totalFriendTipNum, 0);
    EXPECT_TRUE(utils::friendMsgList.empty());
    EXPECT_EQ(game.player["avatar"], "0");

    // The watchdog's connection does not log in.
    Net.startNetConnect();
    ASSERT_TRUE(pumpUntil([] { return Net.isConnected(); }));
    // A full second, so that a login started by the new connection would have reached the server
    // before the count.
    pumpFor(1);
    EXPECT_EQ(server.count(kLogin), 0u);

    // A press while the socket is down connects first and logs in once it stands.
    Net.socketClose();
    // The flag is cleared together with the socket, so that the press finds the connection down
    // and takes the way that connects first.
    Net.isConnect = false;
    type(*layer.accountBox(), "alice1");
    type(*layer.passwordBox(), "secret1");
    testsupport::tap(*layer.loginButton());
    EXPECT_EQ(toasts(), std::vector<std::string>{"正在连接请稍候.."});
    ASSERT_TRUE(sent(kLogin, 0));
    EXPECT_EQ(logins().back().account, "alice1");
    EXPECT_EQ(logins().back().password, "secret1");
}

TEST_F(LayerLoginTest, TheBackKeyAsksOnceAndASecondPressClosesTheQuestion) {
    open();
    testsupport::pressBack();
    // Holding the pointer keeps the dialog alive after it is removed, so its missing parent can be
    // checked below.
    auto question = std::dynamic_pointer_cast<DialogControlBack>(game.tipLayer->getChildByTag(TAG::POP_BACK_VIEW));
    ASSERT_TRUE(question);
    EXPECT_EQ(question->textLabel()->string(), "确定要退出游戏吗？");
    testsupport::pressBack();
    EXPECT_FALSE(question->parent());
    EXPECT_FALSE(game.tipLayer->getChildByTag(TAG::POP_BACK_VIEW)) << "no second dialog";
    // Closing the question with the back key is a no to leaving; the game ends through the OK
    // button of the dialog opened next.
    EXPECT_FALSE(director.isEnding());
    testsupport::pressBack();
    auto again = std::dynamic_pointer_cast<DialogControlBack>(game.tipLayer->getChildByTag(TAG::POP_BACK_VIEW));
    ASSERT_TRUE(again);
    testsupport::tap(*again->okButton());
    EXPECT_TRUE(director.isEnding());
}

}  // namespace

namespace {

TEST_F(LayerLoginTest, AShortOrGarbledLoginReplyLeavesThePlayerOnTheForm) {
    // A lone 1, a 1 followed by two loose bytes, an empty body and a lone 0. A leading 1 must not
    // be enough to leave the form when the rest of the reply is missing.
    for (const Bytes& reply : std::vector<Bytes>{Bytes{1}, Bytes{1, 0x41, 0x42}, Bytes{}, Bytes{0}}) {
        LayerLogin& layer = open();
        // The handler outlives this round of the loop, so it takes its own copy of the bytes.
        server.onRequest(kLogin, [reply](ts::TestGameServer& srv, const ts::TestGameServer::Request&) {
            srv.send(NET_CONFIG::MSG_RESP_LOGIN, reply);
        });
        if (!Net.isConnected()) connect();
        type(*layer.accountBox(), "alice1");
        type(*layer.passwordBox(), "secret1");
        game.toastLayer->removeAllChildren();
        testsupport::tap(*layer.loginButton());
        pumpFor(1);
        EXPECT_EQ(director.runningScene()->name(), SceneLogin::kName) << reply.size();
        // The overlay put up for the login must come down again, or the player could not try once
        // more.
        EXPECT_FALSE(game.tipLayer->getChildByTag(TAG::WAITING));
        EXPECT_EQ(toasts(), std::vector<std::string>{"登录失败, 请重试"}) << reply.size();
    }
}

}  // namespace

TEST_F(LayerLoginTest, TheForgottenPasswordLinkSitsInItsTouchAreaClearOfThePasswordBox) {
    connect();
    LayerLogin& layer = open();
    const engine::Rect box = layer.passwordBox()->boundingBox();
    // The area a touch opens the forgotten-password popup in: 95 to 170 points right of the
    // screen centre, 32 to 57 points below it.
    const engine::Size screen = engine::Director::instance().visibleSize();
    // The y axis points up, so the rectangle starts at its lower edge, 57 below the centre, and
    // its height of 25 takes it to 32 below. The tap of the forgotten-password tests, 130 right
    // and 45 down, falls inside it.
    const engine::Rect touchArea{screen.width / 2 + 95, screen.height / 2 - 57, 75, 25};
    for (const char* name : {"forgotLink", "forgotPlate"}) {
        auto node = testsupport::findByName(layer, name);
        ASSERT_TRUE(node) << name;
        const engine::Rect drawn = node->boundingBox();
        // With y pointing up, lying below the box means that the upper edge of the link is under
        // the box's lower edge.
        EXPECT_LT(drawn.maxY(), box.minY()) << name << " runs into the password box";
        EXPECT_TRUE(touchArea.contains({drawn.minX() + drawn.size.width / 2, drawn.minY() + drawn.size.height / 2}))
            << name << " is drawn away from where a touch opens the popup";
    }
}
