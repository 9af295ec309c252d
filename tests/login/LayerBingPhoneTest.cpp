// Phone binding against the test game server and the SMS service: the number check, the code
// button's request and countdown, the order of the checks of "确  定", and what a bind changes.

#include <gtest/gtest.h>

#include <engine/Button.h>

#include "AccountFixture.h"
#include "dialog/LayerPopInfo.h"
#include "game.h"
#include "login/LayerBingPhone.h"
#include "login/LayerLogin.h"
#include "login/PhoneCode.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/SceneQuery.h"
#include "utils/Account.h"
#include "utils/UserSettings.h"

namespace {

using namespace accounttest;
using nlohmann::json;

// Plays the phone-binding popup through its own boxes and buttons, then reads back the toast, the
// SMS request, the bind packet and the client state that result. The fixture connects and hangs
// one popup on the tip layer. Most tests then go through requestCode, fill and confirm in that
// order, because the popup compares the typed number and code with what the last SMS answer left
// in it. Both presses are judged by how far a request count has grown, so earlier traffic in the
// same test does not count as a result.
class LayerBingPhoneTest : public AccountFixture {
protected:
    // The popup is registered as game.onPopup here because the bind test later expects a
    // successful bind to have set that pointer back to null.
    LayerBingPhoneTest() {
        connect();
        popup = LayerBingPhone::create(info);
        game.tipLayer->addChild(popup, 999);
        game.onPopup = popup;
        frame();
    }
    // The number may already be in its box from requestCode; typing it a second time has to leave
    // it once, or the eleven-digit check would refuse the form.
    void fill(const std::string& phone, const std::string& password, const std::string& code) {
        type(*popup->phoneBox(), phone);
        type(*popup->passwordBox(), password);
        type(*popup->codeBox(), code);
    }
    // Requests a code for the number and waits for the answer.
    void requestCode(const std::string& phone) {
        type(*popup->phoneBox(), phone);
        // The wait is for one more answer than there were before the tap, so the helper can be
        // used repeatedly in a test. A failed ASSERT inside it ends the helper, not the calling
        // test.
        const std::size_t before = smsRequests().size();
        testsupport::tap(*popup->verifyButton());
        ASSERT_TRUE(smsAnswered(before + 1));
    }
    // Presses "确  定": "sent" when a bind went out, else the toast.
    std::string confirm() {
        // Without the clearing, a toast left by an earlier press would be returned as the result
        // of this one.
        clearToast();
        const std::size_t before = server.count(NET_CONFIG::MSG_REQ_BIND_PHONE);
        testsupport::tap(*popup->confirmButton());
        pumpFor(0.3);
        return server.count(NET_CONFIG::MSG_REQ_BIND_PHONE) > before ? "sent" : toast();
    }

    std::shared_ptr<LayerBingPhone> popup;
};

TEST_F(LayerBingPhoneTest, ABadNumberGetsItsToastAndNoRequest) {
    // Each row trips a different check: eleven characters with a letter among them, eleven digits
    // starting with 12, ten digits, and nothing at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1380013800a", "手机号码只能是数字"},
        {"12800138000", "手机号码格式不正确"},
        {"1380013800", "请输入11位手机号码"},
        {"", "请输入手机号码"},
    };
    for (const auto& [phone, shown] : cases) {
        SCOPED_TRACE(phone);
        clearToast();
        // Calls post directly, so the number under test is the argument and not the content of the
        // phone box. The button must keep its first caption, which shows that a refusal comes
        // before the countdown starts.
        popup->post("10001", phone);
        pumpFor(0.3);
        EXPECT_EQ(toast(), shown);
        EXPECT_TRUE(popup->verifyButton()->isEnabled());
        EXPECT_EQ(popup->verifyButton()->titleText(), phone_code::kButtonTitle);
    }
    EXPECT_TRUE(smsRequests().empty());
}

TEST_F(LayerBingPhoneTest, TheCodeButtonAsksForTheNumberAndCountsDownSixtySeconds) {
    type(*popup->phoneBox(), "13800138000");
    // Taken before the tap, since waiting for the SMS answer uses up part of the countdown. The
    // later waits are worked out from this moment: 59.5 seconds after it the caption must read 1,
    // and one second more takes it past the sixty.
    const double start = clock.now();
    testsupport::tap(*popup->verifyButton());
    EXPECT_EQ(popup->verifyButton()->titleText(), "重发60秒");
    EXPECT_FALSE(popup->verifyButton()->isEnabled());
    ASSERT_TRUE(smsAnswered(1));
    const auto fields = smsRequests().at(0);
    EXPECT_EQ(fields.at("uid"), "10001");
    EXPECT_EQ(fields.at("tel"), "13800138000");
    // Binding asks with type 1; the forgotten-password popup sends type 2 through the same
    // service.
    EXPECT_EQ(fields.at("type"), "1");

    pumpFor(start + 1.05 - clock.now());
    EXPECT_EQ(popup->verifyButton()->titleText(), "重发59秒");
    EXPECT_FALSE(popup->verifyButton()->isEnabled());
    pumpFor(start + 59.5 - clock.now());
    EXPECT_EQ(popup->verifyButton()->titleText(), "重发1秒");
    EXPECT_FALSE(popup->verifyButton()->isEnabled());
    pumpFor(1);
    EXPECT_EQ(popup->verifyButton()->titleText(), "重发");
    EXPECT_TRUE(popup->verifyButton()->isEnabled());
    EXPECT_EQ(popup->verifyButton()->opacity(), 255);
}

TEST_F(LayerBingPhoneTest, ARefusedOrUnreadableAnswerFreesTheButtonAtOnce) {
    struct Case {
        const char* what;
        std::string body;
        std::string shown;
    };
    // An error text is shown to the player as it came. The three unreadable answers show no toast,
    // but they too must unlock the button, otherwise the next round of the loop could not tap it.
    const std::vector<Case> cases = {
        {"an error text", R"({"error":"x"})", "x"},
        {"not JSON", "<html>busy</html>", ""},
        {"empty", "", ""},
        {"msg neither text nor number", R"({"msg":[1],"tel":"13800138000"})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sms->with([&](test_support::sms_script::Config& config) { config.reply = c.body; });
        clearToast();
        requestCode("13800138000");
        EXPECT_EQ(toast(), c.shown);
        EXPECT_TRUE(popup->verifyButton()->isEnabled());
        // The button is checked before this wait and its caption after it: unlocking is immediate,
        // while the caption gets a little over one second to lose its number.
        pumpFor(1.05);
        EXPECT_EQ(popup->verifyButton()->titleText(), "重发");
        // No code was kept, so a well-formed form is refused for its code.
        fill("13800138000", "abc123", "1234");
        EXPECT_EQ(confirm(), "验证码不正确");
    }
}

TEST_F(LayerBingPhoneTest, ACodeSentAsANumberCountsAsItsText) {
    // Both values come as JSON numbers. They have to be turned into the texts 4321 and 13800138000
    // to match what the boxes hold.
    sms->with([](test_support::sms_script::Config& c) { c.reply = R"({"msg":4321,"tel":13800138000})"; });
    requestCode("13800138000");
    fill("13800138000", "abc123", "4321");
    EXPECT_EQ(confirm(), "sent");
}

TEST_F(LayerBingPhoneTest, ConfirmChecksInItsOrder) {
    struct Case {
        const char* what;
        bool requestFirst;
        std::string phone, password, code, result;
    };
    // Each refused row is valid up to the check it names, so the toast proves the order. For
    // example abc_123 has seven characters and passes the length check, leaving its underscore as
    // the fault. With no request made, the answer is the toast for a wrong code, not the one for a
    // changed number.
    const std::vector<Case> cases = {
        {"bad number before anything", true, "1380013800", "", "", "请输入11位手机号码"},
        {"number changed after the request", true, "13900139000", "abc123", "1234", "手机号码与获取验证码的号码不一致"},
        {"password too short", true, "13800138000", "abc", "1234", "帐号和密码长度须为6~15位"},
        {"password not letters and digits", true, "13800138000", "abc_123", "1234", "只能输入字母和数字"},
        {"code of 3 characters", true, "13800138000", "abc123", "123", "请输入4位验证码"},
        {"wrong code", true, "13800138000", "abc123", "9999", "验证码不正确"},
        {"no code requested", false, "13800138000", "abc123", "1234", "验证码不正确"},
        {"all good", true, "13800138000", "abc123", "1234", "sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new popup for each row drops the number and code kept by the row before; otherwise the
        // row without a request would still find 1234 and be sent. It also starts with an unlocked
        // code button.
        popup->close();
        popup = LayerBingPhone::create(info);
        game.tipLayer->addChild(popup, 999);
        if (c.requestFirst) requestCode("13800138000");
        fill(c.phone, c.password, c.code);
        EXPECT_EQ(confirm(), c.result);
    }
}

TEST_F(LayerBingPhoneTest, ABindStoresTheAccountMarksTheDeviceAndTellsTheTasks) {
    std::vector<json> taskEvents;
    const auto listener = Net.addEventListener(NetConnection::TASKEVENT, [&](const json& e) { taskEvents.push_back(e); });
    requestCode("13800138000");
    fill("13800138000", "abc123", "1234");
    const Bytes body = requestBody([&] { testsupport::tap(*popup->confirmButton()); }, NET_CONFIG::MSG_REQ_BIND_PHONE);
    // The password comes first, then the number, each closed by a zero byte: 7 + 12 = 19 bytes.
    // The length is given because the string would otherwise end at the first zero, and the
    // literal is split because \0 followed by 13 would be read as one octal escape.
    const std::string expected("abc123\0" "13800138000\0", 19);
    EXPECT_EQ(std::string(body.begin(), body.end()), expected);
    ASSERT_TRUE(pumpUntil([&] { return popup->isClosed(); }));
    // The listener writes to a local vector by reference, so it must be gone before the test
    // returns.
    Net.removeEventListener(listener);

    const auto stored = utils::getAccount();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "13800138000");
    EXPECT_EQ(stored->pwd, "abc123");
    // This is the same mark that makes the login form hide its guest button, as checked at the
    // end.
    EXPECT_EQ(utils::userDefault().get("deviceInfo.bind"), "2");
    ASSERT_EQ(taskEvents.size(), 1u);
    EXPECT_EQ(taskEvents[0], json({{"taskType", 3}}));
    EXPECT_EQ(info->accountButtons, 1);
    EXPECT_EQ(game.onPopup, nullptr);
    auto shown = testsupport::findAll<LayerPopInfo>(*game.tipLayer);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->lines()[0]->string(), "绑定成功，已获赠2000金币！");
    EXPECT_EQ(shown[0]->lines()[1]->string(), "手机号:13800138000");
    EXPECT_EQ(shown[0]->lines()[2]->string(), "密 码:●●●●●●●");
    EXPECT_EQ(login->script.accounts.at("13800138000"), "abc123");

    // The next login form offers no guest login and starts from the number.
    auto form = LayerLogin::create();
    EXPECT_FALSE(form->loginButtonA()->isVisible());
    EXPECT_EQ(form->accountBox()->text(), "13800138000");
}

TEST_F(LayerBingPhoneTest, ARefusedBindKeepsThePopupAndItsValues) {
    account->refuseBindWith = 7;
    requestCode("13800138000");
    fill("13800138000", "abc123", "1234");
    // The form itself passes the popup's checks; the refusal comes from the server, after the
    // packet has gone out.
    EXPECT_EQ(confirm(), "sent");
    ASSERT_TRUE(pumpUntil([&] { return account->binds.size() == 1; }));
    // The server has recorded the bind by now, but its refusal still has to travel back. Checking
    // at once would pass even if the refusal closed the popup.
    pumpFor(0.5);
    EXPECT_FALSE(popup->isClosed());
    EXPECT_EQ(popup->phoneBox()->text(), "13800138000");
    EXPECT_EQ(popup->passwordBox()->text(), "abc123");
    EXPECT_FALSE(utils::getAccount());
    EXPECT_EQ(utils::userDefault().get("deviceInfo.bind"), nullptr);
    EXPECT_EQ(info->accountButtons, 0);
    // Sending again works from the same values.
    account->refuseBindWith.reset();
    // No new code is requested: the number and code kept from the first SMS answer must outlive a
    // refused bind.
    EXPECT_EQ(confirm(), "sent");
    EXPECT_TRUE(pumpUntil([&] { return popup->isClosed(); }));
}

}  // namespace
