// The forgotten-password popup from the login form (SMS type 2, the checks of "下一步", the
// set-password popup it opens, closing) and the change-password popup (its checks in order,
// the change and its link).

#include <gtest/gtest.h>

#include <engine/Button.h>
#include <engine/Director.h>

#include "AccountFixture.h"
#include "dialog/LayerUnLoginSettingPwd.h"
#include "dialog/SafeBoxPwdForgot.h"
#include "game.h"
#include "login/LayerLogin.h"
#include "login/LayerPwdForgot.h"
#include "login/LayerPwdUpdate.h"
#include "net/NET_CONFIG.h"
#include "support/SceneQuery.h"
#include "utils/Account.h"

namespace {

using namespace accounttest;

// Reaches both password popups the way a player does and checks which toast, request or follow-up
// popup a press leads to. The links to the forgotten-password popups are tapped at offsets from
// the screen centre given here, so moving a link breaks these tests. The first fixture opens its
// popup through the login form and works with SMS codes; the second creates the change-password
// popup itself and watches the update packets at the server. In both, a helper fills or presses
// and returns one word for success or else the toast.
engine::Vec2 screenCentre() {
    const auto size = engine::Director::instance().visibleSize();
    return {size.width / 2, size.height / 2};
}

class LayerPwdForgotTest : public AccountFixture {
protected:
    // The account is stored before the form is created, since the form reads it then. If the tap
    // opens nothing, popup stays null, which is why the tests assert it first.
    LayerPwdForgotTest() {
        EXPECT_TRUE(utils::setAccount("alice1", "secret1"));
        form = LayerLogin::create();
        director.runningScene()->addChild(form, 1);
        frame();
        // The "忘记密码?" link of the form.
        testsupport::tap(screenCentre() + engine::Vec2{130, -45});
        frame();
        auto found = testsupport::findAll<LayerPwdForgot>(*form);
        if (!found.empty()) popup = found.front();
    }
    // Taps the code button; `post` when it is still locked from an earlier request.
    void requestCode(const std::string& phone) {
        type(*popup->phoneBox(), phone);
        const std::size_t before = smsRequests().size();
        // One popup serves several requests, and its button can still be counting down from the
        // last one. Calling post gets round the lock and passes type 2 itself.
        if (popup->verifyButton()->isEnabled())
            testsupport::tap(*popup->verifyButton());
        else
            popup->post("1", phone, "2");
        ASSERT_TRUE(smsAnswered(before + 1));
    }
    std::string next() {
        clearToast();
        // Set-password popups are counted, not just looked for, so one that was already open is
        // not taken for the result of this press.
        const std::size_t before = testsupport::findAll<LayerUnLoginSettingPwd>(*game.tipLayer).size();
        testsupport::tap(*popup->nextButton());
        frame();
        return testsupport::findAll<LayerUnLoginSettingPwd>(*game.tipLayer).size() > before ? "set password" : toast();
    }

    std::shared_ptr<LayerLogin> form;
    std::shared_ptr<LayerPwdForgot> popup;
};

TEST_F(LayerPwdForgotTest, TheLinkOpensItOverTheHiddenFormAndClosingGivesTheFormBackUnchanged) {
    ASSERT_TRUE(popup);
    EXPECT_FALSE(form->colorLayer()->isVisible());
    testsupport::tap(*popup->closeButton());
    frame();
    EXPECT_TRUE(popup->isClosed());
    EXPECT_TRUE(testsupport::findAll<LayerPwdForgot>(*form).empty());
    EXPECT_TRUE(form->colorLayer()->isVisible());
    EXPECT_EQ(form->accountBox()->text(), "alice1");
    // The dots must still stand here: the trip to the popup may not turn the remembered password
    // into text or lose it.
    EXPECT_EQ(form->passwordBox()->text(), LayerLogin::kStoredDots);
    EXPECT_TRUE(smsRequests().empty());
}

TEST_F(LayerPwdForgotTest, TheCodeRequestIsTypeTwoWithAnEmptyCode) {
    ASSERT_TRUE(popup);
    game.player.erase("uid");  // before any login there is no player uid
    requestCode("15900159000");
    const auto fields = smsRequests().at(0);
    // The whole set of fields is compared, so an extra or missing one fails too. Without a player
    // uid the request falls back to "1".
    EXPECT_EQ(fields, (test_support::sms_script::Fields{{"uid", "1"}, {"tel", "15900159000"}, {"code", ""}, {"type", "2"}}));
    EXPECT_EQ(popup->verifyButton()->titleText(), "重发60秒");
}

TEST_F(LayerPwdForgotTest, NextChecksInItsOrderAndOpensTheSetPasswordPopupForTheNumber) {
    ASSERT_TRUE(popup);
    struct Case {
        const char* what;
        bool requestFirst;
        std::string phone, code, result;
    };
    // The code's length is checked before the number is compared: with nothing requested, 123 gets
    // the length toast and 1234 the one about the number. The bind popup differs here and answers
    // a missing request with the wrong-code toast. The rows share one popup, so what an earlier
    // request left behind is still there, and those without a request must come first.
    const std::vector<Case> cases = {
        {"bad number", false, "1590015900", "1234", "请输入11位手机号码"},
        {"code of 3 before the number is compared", false, "15900159000", "123", "请输入4位验证码"},
        {"no code requested", false, "15900159000", "1234", "手机号码与获取验证码的号码不一致"},
        {"number changed after the request", true, "15900159001", "1234", "手机号码与获取验证码的号码不一致"},
        {"wrong code", true, "15900159000", "4321", "验证码不正确"},
        {"all good", true, "15900159000", "1234", "set password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.requestFirst) requestCode("15900159000");
        type(*popup->phoneBox(), c.phone);
        type(*popup->codeBox(), c.code);
        EXPECT_EQ(next(), c.result);
    }
    auto opened = testsupport::findAll<LayerUnLoginSettingPwd>(*game.tipLayer);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->kind(), 3);
    EXPECT_EQ(opened[0]->phone(), "15900159000");
    EXPECT_TRUE(testsupport::findLabel(*opened[0], "您当前的帐号是：15900159000"));
    // The code travels on with the popup that opened it, for the server to check.
    EXPECT_EQ(popup->typedCode(), "1234");
    EXPECT_FALSE(popup->isClosed());
}

class LayerPwdUpdateTest : public AccountFixture {
protected:
    LayerPwdUpdateTest() {
        connect();
        EXPECT_TRUE(utils::setAccount("alice1", "secret1"));
        // Ties the name to the uid that the update packet is expected to carry.
        login->uids["alice1"] = kUid;
        popup = LayerPwdUpdate::create();
        game.tipLayer->addChild(popup, 999);
        frame();
    }
    // Fills the boxes (an absent confirmation is never touched) and presses "确  定".
    std::string change(const std::string& old, const std::string& fresh, std::optional<std::string> again) {
        type(*popup->oldBox(), old);
        type(*popup->newBox(), fresh);
        // Typing an empty text would still begin and end editing in the box, which is not the same
        // as leaving it alone.
        if (again) type(*popup->confirmBox(), *again);
        clearToast();
        const std::size_t before = server.count(NET_CONFIG::MSG_REQ_UPDATE_USER);
        testsupport::tap(*popup->confirmButton());
        pumpFor(0.2);
        return server.count(NET_CONFIG::MSG_REQ_UPDATE_USER) > before ? "sent" : toast();
    }
    std::shared_ptr<LayerPwdUpdate> popup;
};

TEST_F(LayerPwdUpdateTest, TheChecksRefuseInTheirOrderAndSendNothing) {
    struct Case {
        const char* what;
        std::string old, fresh;
        std::optional<std::string> again;
        std::string toast;
    };
    // The format of the new password and its confirmation is checked first, then the old password,
    // then whether the new one differs from it, and last whether the two entries agree. The old
    // password is compared with the stored one on the client, so even a wrong one causes no
    // request.
    const std::vector<Case> cases = {
        {"new password too short", "secret1", "abc", "abc", "帐号和密码长度须为6~15位"},
        {"confirmation not letters and digits", "secret1", "newpass1", "newpass!", "只能输入字母和数字"},
        {"wrong old password", "secret2", "newpass1", "newpass1", "原密码不正确"},
        {"new equal to the stored one", "secret1", "secret1", "secret1", "新密码不能与原密码相同"},
        {"confirmation never touched", "secret1", "newpass1", std::nullopt, "两次输入的密码不一致"},
        {"confirmation differs", "secret1", "newpass1", "newpass2", "两次输入的密码不一致"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Besides clearing the texts, a new popup is what gives the row without a confirmation a
        // box that has really not been touched.
        popup->close();
        popup = LayerPwdUpdate::create();
        game.tipLayer->addChild(popup, 999);
        EXPECT_EQ(change(c.old, c.fresh, c.again), c.toast);
    }
    EXPECT_TRUE(account->updates.empty());
}

TEST_F(LayerPwdUpdateTest, AChangeSendsTheNewPasswordStoresItAndClosesThePopup) {
    EXPECT_EQ(change("secret1", "newpass1", "newpass1"), "sent");
    ASSERT_TRUE(pumpUntil([&] { return popup->isClosed(); }));
    ASSERT_EQ(account->updates.size(), 1u);
    EXPECT_EQ(account->updates[0].uid, kUid);
    EXPECT_EQ(account->updates[0].password, "newpass1");
    // The update carries the nickname along with the password, so a password change must send the
    // present one.
    EXPECT_EQ(account->updates[0].nickname, "小明");
    const auto stored = utils::getAccount();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "alice1");
    EXPECT_EQ(stored->pwd, "newpass1");
    // The server's copy has to change together with the stored one, or the next login with the
    // remembered password would be refused.
    EXPECT_EQ(login->script.accounts.at("alice1"), "newpass1");
}

TEST_F(LayerPwdUpdateTest, ARefusedChangeKeepsThePopupAndTheStoredPassword) {
    account->refuseUpdateWith = 9;
    EXPECT_EQ(change("secret1", "newpass1", "newpass1"), "sent");
    ASSERT_TRUE(pumpUntil([&] { return account->updates.size() == 1; }));
    // Time for the refusal to come back, so that a popup closing on it would be noticed.
    pumpFor(0.3);
    EXPECT_FALSE(popup->isClosed());
    EXPECT_EQ(utils::getAccount()->pwd, "secret1");
}

TEST_F(LayerPwdUpdateTest, TheForgottenPasswordLinkOpensThePhoneCheckInsteadOfThePopup) {
    // A point 120 right of the centre and 97 below it, where this popup has its link. The popup
    // closes itself and leaves one phone check on the tip layer, opened in mode 2.
    testsupport::tap(screenCentre() + engine::Vec2{120, -97});
    frame();
    EXPECT_TRUE(popup->isClosed());
    auto opened = testsupport::findAll<SafeBoxPwdForgot>(*game.tipLayer);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->mode(), 2);
}

}  // namespace
