/*
 * Takes the bank and account password popups from typed input to the stored result, against a
 * scripted game server and an SMS endpoint. A test opens a popup on the tip layer, fills its
 * fields, presses buttons by name and pumps until a toast, a request or a callback result appears.
 * Resets take two steps: the phone step obtains a code, then a password popup sends that code with
 * the new password. Refusals matter as much as successes: the popup has to stay open, and the
 * stored passwords have to stay as they were. The logged-out tests send the reset over HTTP and
 * then follow the login.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Http_url_config.h"
#include "dialog/BankInput.h"
#include "dialog/LayerSettingPwd.h"
#include "dialog/LayerUnLoginSettingPwd.h"
#include "dialog/SafeBoxPwdBing.h"
#include "dialog/SafeBoxPwdForgot.h"
#include "dialog/SafeBoxPwdUpdate.h"
#include "dialog/SafeBoxWithdrawPwd.h"
#include "engine/Log.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "sim/scripts/LoginScript.h"
#include "support/BankWorld.h"
#include "support/SceneQuery.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Account.h"

using test_support::BankWorld;
using testsupport::showsText;

namespace {

using Results = std::vector<std::optional<int>>;

// The comparison of the two entries comes before the length check, so "abc" and "abd" are reported
// as different and not as short. The length is counted in bytes and has to be exactly 6: five are
// too short, seven too long, and two Chinese characters of three bytes each fit.
TEST(BankInput, NewPasswordChecksInOrder) {
    const struct {
        const char* first;
        const char* second;
        // Key of the message to show; no value means that the password is accepted.
        std::optional<std::string_view> fault;
    } cases[] = {
        {"abc", "abd", "WRONG_SCECOND_PWD"},  // differ, though both are short
        {"abcde", "abcde", "WRONG_PWD_NUMBER_LEN"},
        {"", "", "WRONG_PWD_NUMBER_LEN"},
        {"密码", "密码", std::nullopt},  // two characters of three bytes
        {"abc123", "abc123", std::nullopt},
        {"abc1234", "abc1234", "WRONG_PWD_NUMBER_LEN_MAX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(bank::newBankPasswordFault(c.first, c.second), c.fault);
    }
}

TEST(BankInput, PhoneNumbersAndWholeNumbers) {
    EXPECT_TRUE(bank::isPhoneNumber("13800138000"));
    // Exactly eleven digits are needed: twelve fail, and so do eleven characters that include a
    // letter.
    for (const char* name : {"", "12345", "1380013800a", "138001380001", "guest10001"}) EXPECT_FALSE(bank::isPhoneNumber(name)) << name;
    EXPECT_EQ(bank::wholeNumber("200000"), 200000);
    EXPECT_EQ(bank::wholeNumber("0"), 0);
    // Just plain ASCII digits are read, so full-width digits, signs, exponents and decimals give
    // no value. The last text has 19 digits and is refused for its length, although the number
    // would fit into 64 bits.
    for (const char* text : {"", "abc", "１２", "-5", "1e5", "+3", "3.0", "1234567890123456789"})
        EXPECT_EQ(bank::wholeNumber(text), std::nullopt) << text;
}

class BankPassword : public BankWorld {
protected:
    template <class P>
    std::shared_ptr<P> open(std::shared_ptr<P> popup, int depth = 999) {
        // The popup goes on the tip layer, where the field and text lookups search, and gets 0.3
        // seconds to finish opening before the test touches it.
        game.tipLayer->addChild(popup, depth);
        pumpFor(0.3);
        return popup;
    }
    // Stores each callback in results, also one without a value. A popup that was closed can thus
    // be told apart from one that never called back.
    auto recorder() {
        return [this](std::optional<int> r) { results.push_back(r); };
    }
    // Asks for an SMS code in the open phone step and returns the one the endpoint sent.
    std::string askCode() {
        // Uses EXPECT because the fatal assertions of GoogleTest cannot be used in a function that
        // returns a value. If no code arrives, an empty string is returned and the steps that
        // follow fail on it.
        EXPECT_TRUE(press("resend"));
        EXPECT_TRUE(pumpUntil([&] { return sms->codeOf(kPhone).has_value(); }));
        return sms->codeOf(kPhone).value_or("");
    }
    void closeResets() {
        // Removes the password popups that "next" opened, so that a test can open its own with a
        // code of its choice and field("password") finds that one.
        for (auto& p : testsupport::findAll<LayerSettingPwd>(*game.tipLayer)) p->removeFromParent();
    }
    Results results;
};

TEST_F(BankPassword, SettingThePasswordStoresItAndMarksThePlayer) {
    auto popup = open(SafeBoxPwdBing::create(recorder()));
    type("password", "abc123");
    // The repeat differs in its last character. This is caught in the popup: the toast appears and
    // the server has received no password request.
    type("again", "abc124");
    press("confirm");
    EXPECT_TRUE(toasted(toastOf("WRONG_SCECOND_PWD")));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_WITHDRAW_PASSWD), 0u);

    field("again")->setText("abc123");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
    // A successful setting reports 1. The new password is then known in three places: on the
    // server, in game.depositSafeBoxPwd, and as the mark on the player that a bank password
    // exists.
    EXPECT_EQ(results, Results{1});
    EXPECT_EQ(bank->password, "abc123");
    EXPECT_EQ(game.depositSafeBoxPwd, "abc123");
    EXPECT_EQ(game.player["bhavedepositpwd"], 1);
    EXPECT_FALSE(popup->parent());
    EXPECT_TRUE(toasted("恭喜您，设置银行密码成功！"));
}

TEST_F(BankPassword, AWrongOldPasswordIsRefusedAndThePopupStays) {
    bank->password = "abc123";
    auto popup = open(SafeBoxPwdUpdate::create(recorder()));
    type("old", "zzz999");
    type("password", "new456");
    type("again", "new456");
    press("confirm");
    // Here the server refuses, not the popup. No callback may run on a refusal, since the caller
    // would take it for the end of the dialog.
    ASSERT_TRUE(pumpUntil([&] { return toasted(toastOf("SAFE_BOX_NOTICE8")); }));
    EXPECT_EQ(bank->password, "abc123");
    EXPECT_TRUE(popup->parent());
    EXPECT_TRUE(results.empty());

    // Just the old password is corrected; the two new entries must have kept their text, or this
    // second attempt could not store "new456".
    field("old")->setText("abc123");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(bank->password, "new456");
    EXPECT_EQ(game.depositSafeBoxPwd, "new456");
}

TEST_F(BankPassword, WithdrawalPasswordIsSentAsTypedAndAWrongOneIsForgotten) {
    bank->password = "abc123";
    auto popup = open(SafeBoxWithdrawPwd::create(20'000, recorder()));
    press("confirm");
    EXPECT_TRUE(toasted(toastOf("EMPTY_PWD")));

    // An empty password is stopped in the popup, but one of a single character goes to the server.
    type("password", "x");  // no length check: the server decides
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return toasted(toastOf("SAFE_BOX_NOTICE8")); }));
    // After a refusal the remembered password has to be empty, so that a wrong one is not used
    // again. The balance shows that no gold moved.
    EXPECT_EQ(game.depositSafeBoxPwd, "");
    EXPECT_TRUE(popup->parent());
    EXPECT_EQ(account().bank, 300'000u);

    field("password")->setText("abc123");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, Results{1});
    // The 20000 leave the bank once: 300000 - 20000 = 280000, on the server and in the client's
    // player data alike.
    EXPECT_EQ(account().bank, 280'000u);
    EXPECT_EQ(game.player["depositGold"], 280'000);
    EXPECT_EQ(game.depositSafeBoxPwd, "abc123");
    EXPECT_FALSE(popup->parent());
}

TEST_F(BankPassword, PhoneStepNeedsAnElevenDigitAccountName) {
    const struct {
        std::optional<std::string> name;
        // True when the code form is expected; otherwise the popup shows the service text with a
        // confirm button instead.
        bool form;
    } cases[] = {{"13800138000", true}, {"12345", false}, {"1380013800a", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("no account"));
        if (c.name)
            utils::setAccount(*c.name, "pw1234");
        else
            std::remove(utils::accountStorePath().c_str());
        auto popup = open(SafeBoxPwdForgot::create(1, recorder()));
        EXPECT_EQ(static_cast<bool>(field("code")), c.form);
        EXPECT_EQ(showsText(*game.tipLayer, SafeBoxPwdForgot::kServiceText), !c.form);
        press(c.form ? "close" : "confirm");
        EXPECT_FALSE(popup->parent());
    }
    // Closing the form and confirming the service text both report no value, one entry for each of
    // the four cases.
    EXPECT_EQ(results, (Results{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    // Opened from the sign-in screens there is no callback; closing just removes it.
    auto bare = open(SafeBoxPwdForgot::create(2));
    press("close");
    EXPECT_FALSE(bare->parent());
}

TEST_F(BankPassword, ResendCountsDownAndOnlyOnePostGoesOut) {
    open(SafeBoxPwdForgot::create(1, recorder()));
    auto resend = button("resend");
    askCode();
    EXPECT_FALSE(resend->isEnabled());
    EXPECT_EQ(resend->titleText(), "重发60秒");
    // The title shows the full seconds left. After 1.05 seconds it reads 59; with the next 30 and
    // 28.5 seconds about 59.55 have passed, so it reads 1 and the button is still disabled. One
    // more second ends the countdown. The presses in between fall on a disabled button and must
    // not post again.
    pumpFor(1.05);
    EXPECT_EQ(resend->titleText(), "重发59秒");
    press("resend");
    pumpFor(30);
    press("resend");
    pumpFor(28.5);
    EXPECT_EQ(resend->titleText(), "重发1秒");
    EXPECT_FALSE(resend->isEnabled());
    pumpFor(1);
    EXPECT_EQ(resend->titleText(), "重发");
    EXPECT_TRUE(resend->isEnabled());
    // Only SMS posts count: the services port answers other requests of the client too.
    std::vector<test_support::RecordedRequest> posts;
    for (const auto& r : services.requests())
        if (r.path == test_support::sms_endpoint::kPath) posts.push_back(r);
    ASSERT_EQ(posts.size(), 1u);
    const auto sent = posts.front().formFields();
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                        {"tel", kPhone}, {"type", "3"}, {"uid", std::to_string(kUid)}}));
}

// After a failed request the player must not wait out the 60 seconds. An error text in the reply
// is shown as it came; a reply that is not JSON gets a fixed message.
TEST_F(BankPassword, ARefusedOrUnreadableSmsReplyEnablesResendAtOnce) {
    const struct {
        const char* body;
        std::string toast;
    } cases[] = {{R"({"error":"发送太频繁"})", "发送太频繁"}, {"<html>busy</html>", SafeBoxPwdForgot::kUnreadableReply}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        sms->answerWith(c.body);
        auto popup = open(SafeBoxPwdForgot::create(1));
        auto resend = button("resend");
        press("resend");
        ASSERT_TRUE(pumpUntil([&] { return resend->isEnabled(); }));
        EXPECT_EQ(resend->titleText(), "重发");
        EXPECT_TRUE(toasted(c.toast));
        // Without this the next case could find the resend button of the old popup.
        popup->removeFromParent();
    }
}

TEST_F(BankPassword, BankPasswordResetCarriesTheCodeAndAWrongCodeChangesNothing) {
    bank->password = "abc123";
    open(SafeBoxPwdForgot::create(1, recorder()));
    const std::string code = askCode();
    press("next");
    EXPECT_TRUE(toasted(toastOf("INPUT_CANT_NOT_EMPTY")));
    // Picks a code that is sure to be wrong, whichever one the endpoint has sent.
    type("code", code == "000000" ? "111111" : "000000");
    press("next");
    // The phone step does not verify the code: "next" opens the password step even with a wrong
    // one, and the server judges it when the new password arrives.
    ASSERT_TRUE(field("password"));
    type("password", "new456");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return toasted(toastOf("SAFE_BOX_NOTICE8")); }));
    EXPECT_EQ(bank->password, "abc123");
    EXPECT_TRUE(results.empty());

    // The same popup with the right code: the remembered password and the mark follow.
    closeResets();
    auto reset = open(LayerSettingPwd::create(1, recorder(), code), 1999);
    field("password")->setText("new456");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
    // A reset reports 2, whereas setting a password or withdrawing reports 1.
    EXPECT_EQ(results, Results{2});
    EXPECT_EQ(bank->password, "new456");
    EXPECT_EQ(game.depositSafeBoxPwd, "new456");
    // The code is the first string in the body of the reset request, read here in little-endian
    // order.
    QXByteArray sent(server.requests().back().body, QXByteArray::ENDIAN_LITTLE);
    EXPECT_EQ(sent.readStringUShort(), code);
}

TEST_F(BankPassword, AccountPasswordResetKeepsTheOwnProfileAndTakesAnySixBytes) {
    std::string accountPassword;
    bank->onAccountPassword = [&](std::int32_t, const std::string& pw) { accountPassword = pw; };
    (*details)[20002] = test_support::user_detail_script::UserDetail{
        .uid = 20002, .nickname = "别人", .address = "上海市", .contact = "QQ 999", .descr = "不是我"};
    open(SafeBoxPwdForgot::create(2, recorder()));
    const std::string code = askCode();
    type("code", code);
    press("next");
    closeResets();
    auto wrong = open(LayerSettingPwd::create(2, nullptr, "999999"), 1999);
    field("password")->setText("wrong1");
    press("confirm");
    // The update does go out with the wrong code, but the server does not apply it. The stored
    // account therefore has to keep its old password and the popup has to stay open.
    ASSERT_TRUE(pumpUntil([&] { return requests(NET_CONFIG::MSG_REQ_UPDATE_USER) == 1; }));
    settle();
    EXPECT_TRUE(accountPassword.empty());
    EXPECT_EQ(utils::getAccount()->pwd, "oldpass1");
    EXPECT_TRUE(wrong->parent());
    closeResets();

    // Another screen's detail request is answered first, into the slot the reset now holds:
    // that player's profile is not taken for the own one and nothing is sent.
    auto reset = open(LayerSettingPwd::create(2, recorder(), code), 1999);
    field("password")->setText("ab cd!");  // six bytes; the sign-in rule is not this popup's
    pumpFor(0.5);  // the popup has grown
    Net.reqUserDetail(20002, [](int, const nlohmann::json&) {});
    testsupport::tap(*button("confirm"));  // at once, before that reply is in
    // The three detail requests are the one from the wrong-code attempt, the one made just above
    // for player 20002, and the one from this popup.
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_USER_DETAIL, 3));
    EXPECT_TRUE(pumpUntil([&] { return toasted(NetBank::UPDATE_FAILED_TEXT); }));
    settle();
    // Still the single update from the first attempt: the reset gave up when the detail it
    // received belonged to another player.
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_UPDATE_USER), 1u);
    EXPECT_EQ(game.player.value("descr", ""), "天天开心");  // from the own detail of the first try
    EXPECT_TRUE(reset->parent());

    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, Results{2});
    EXPECT_EQ(accountPassword, "ab cd!");
    EXPECT_EQ(utils::getAccount()->pwd, "ab cd!");
    // The update carries the profile along with the password, so the player's own values have to
    // come back unchanged, and no profile may be written for player 20002.
    const auto& profile = bank->profiles.at(kUid);
    EXPECT_EQ(profile.nickname, "小明");
    EXPECT_EQ(profile.descr, "天天开心");
    EXPECT_EQ(profile.contact, "QQ 12345");
    EXPECT_EQ(profile.address, "北京市");
    EXPECT_FALSE(bank->profiles.count(20002));
    // The profile was asked for before each update.
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_USER_DETAIL), 4u);
}

// The reset as it runs from the login scene. The popup gets two further nodes to handle on
// success: the login form, hidden here so that showing it can be seen, and the phone step, which
// it removes.
class LoggedOutReset : public BankPassword {
protected:
    LoggedOutReset() {
        logins = test_support::login_script::installReplies(server, {}, ledger);
        form = engine::Layer::create();
        form->setVisible(false);
        phoneStep = engine::Layer::create();
        game.tipLayer->addChild(form);
        game.tipLayer->addChild(phoneStep);
    }
    std::shared_ptr<LayerUnLoginSettingPwd> openReset(const std::string& code) {
        return open(LayerUnLoginSettingPwd::create(3, phoneStep, form, kPhone, code), 1999);
    }
    // The login scene's phone step has asked for it.
    std::string sentCode() { return sms->sendCode(kPhone); }
    std::shared_ptr<test_support::login_script::State> logins;
    engine::NodePtr form, phoneStep;
};

TEST_F(LoggedOutReset, InputChecksAndAWrongCode) {
    const std::string code = sentCode();
    // The extra digit makes the code wrong, which matters just for the last part; the input checks
    // before it must send nothing, as the request count of 0 confirms.
    auto popup = openReset(code + "9");
    // This popup is stricter than the logged-in reset: "abc de" has six bytes but is refused for
    // its space, while the other one accepts "ab cd!".
    const struct {
        const char* text;
        const char* key;
    } cases[] = {{"", "INPUT_CANT_NOT_EMPTY"}, {"abcde", "WRONG_PWD_NUMBER_LEN"}, {"abc de", "WORNG_INPUT_TYPE"},
                 {"abc+de", "WORNG_INPUT_TYPE"}};
    for (const auto& c : cases) {
        field("password")->setText(c.text);
        EXPECT_TRUE(press("confirm"));
        EXPECT_TRUE(toasted(toastOf(c.key))) << c.text;
    }
    EXPECT_EQ(services.requestCount(), 0u);
    field("password")->setText("");
    type("password", std::string(20, 'a'));
    // The field stops at 15 characters, so 5 of the 20 typed are dropped.
    EXPECT_EQ(field("password")->text(), std::string(15, 'a'));

    field("password")->setText("newpass9");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return toasted("验证码错误"); }));
    EXPECT_EQ(sms->passwordOf(kPhone), std::nullopt);
    EXPECT_EQ(utils::getAccount()->pwd, "oldpass1");
    EXPECT_TRUE(popup->parent());
    // The code has to be posted just as it was handed to the popup, with the added digit; the
    // refusal then comes from the endpoint.
    const auto fields = services.requests().back().formFields();
    EXPECT_NE(std::find(fields.begin(), fields.end(), std::pair<std::string, std::string>{SMS_CODE_FIELD, code + "9"}),
              fields.end());
}

TEST_F(LoggedOutReset, ConnectsFirstWhenDisconnectedAndStoresTheAccountBeforeTheLoginReply) {
    // The login script knows the account with the new password, so a login that still used the old
    // one would not match.
    logins->script.accounts[kPhone] = "newpass9";
    const std::string code = sentCode();
    std::optional<std::string> storedAtLogin;
    auto login = server.responder(NET_CONFIG::MSG_REQ_LOGIN);
    // Wraps the installed login reply: it first notes which password is stored at the moment the
    // login request arrives, then lets the original reply run. The original is copied into the
    // lambda because this call replaces it on the server.
    server.onRequest(NET_CONFIG::MSG_REQ_LOGIN, [&, login](test_support::TestGameServer& s, const auto& q) {
        if (auto stored = utils::getAccount()) storedAtLogin = stored->pwd;
        login(s, q);
    });
    server.dropConnection();
    ASSERT_TRUE(pumpUntil([&] { return !Net.isConnect; }));
    std::string log;
    // The capture covers connecting, posting the reset and logging in; neither the new password
    // nor the code may appear in that log.
    engine::log::setCapture(&log);
    auto popup = openReset(code);
    field("password")->setText("newpass9");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return !popup->parent(); }));
    EXPECT_TRUE(toasted("正在连接请稍候.."));
    EXPECT_EQ(sms->passwordOf(kPhone), "newpass9");
    EXPECT_EQ(utils::getAccount()->name, kPhone);
    EXPECT_EQ(utils::getAccount()->pwd, "newpass9");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(phoneStep->parent());
    EXPECT_FALSE(game.switchAccount);
    ASSERT_TRUE(pumpUntil([&] { return logins->logins == 1; }));
    EXPECT_EQ(logins->loginRequests.back().account, kPhone);
    // The new password was already stored when the login request came in, so the stored account
    // does not depend on the login reply.
    EXPECT_EQ(storedAtLogin, "newpass9");
    engine::log::setCapture(nullptr);
    EXPECT_EQ(log.find("newpass9"), std::string::npos) << log;
    EXPECT_EQ(log.find(code), std::string::npos);
}

}  // namespace
