// Replies cut short: a bind, profile or nickname reply without its fields leaves the popup
// open and the account and player record as they were; the frames after it are still read.
// Also the SMS service's password reset as the development server links it to the logins.

#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "game.h"
#include "login/LayerAccountUpdate.h"
#include "login/LayerBingPhone.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Account.h"

namespace {

using namespace accounttest;
namespace ts = test_support;

class AccountBadRepliesTest : public AccountFixture {
protected:
    AccountBadRepliesTest() { connect(); }
};

// The cut replies are delivered by hand to a popup that has got through its code step, so a bind
// could go through if the reply were whole.
TEST_F(AccountBadRepliesTest, ACutShortBindReplyBindsNothing) {
    auto popup = LayerBingPhone::create(info);
    game.tipLayer->addChild(popup, 999);
    type(*popup->phoneBox(), "13800138000");
    popup->post("10001", "13800138000");
    // The code request runs over HTTP and has to be finished before the password and code are
    // typed.
    ASSERT_TRUE(smsAnswered(1));
    type(*popup->passwordBox(), "abc123");
    type(*popup->codeBox(), "1234");
    // From here the game server's script stays quiet, so the bind reply that reaches the popup is
    // the cut one delivered below.
    server.setSilent(true);
    // The bodies are 0, 1, 5 and 1 bytes long. The trace prints the length, so the bodies {1} and
    // {0} both show as 1. One popup serves all four rounds, which works because each round must
    // leave it open.
    for (const Bytes& body : {Bytes{}, Bytes{1}, Bytes{1, 0xd0, 0x07, 0, 0}, Bytes{0}}) {
        SCOPED_TRACE(body.size());
        popup->confirm();
        deliverAndSettle(NET_CONFIG::MSG_RESP_BIND_PHONE, body);
        EXPECT_FALSE(popup->isClosed());
        EXPECT_FALSE(utils::getAccount());
        EXPECT_EQ(info->accountButtons, 0);
        // 500 is the amount the fixture put in the record.
        EXPECT_EQ(game.player["vm"], 500);
    }
}

TEST_F(AccountBadRepliesTest, ACutShortProfileOrNicknameReplyAppliesNothing) {
    struct Case {
        const char* what;
        int replyId;
        Bytes body;
    };
    const std::vector<Case> cases = {
        {"empty profile reply", NET_CONFIG::MSG_RESP_UPDATE_USER, {}},
        {"profile refusal without its code", NET_CONFIG::MSG_RESP_UPDATE_USER, {0}},
        {"empty nickname reply", NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, {}},
        {"nickname refusal without its code", NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, {0, 1}},
    };
    server.setSilent(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is put back for each case, so a text applied in one round can't pass for the
        // starting state of the next.
        game.player["nickname"] = "小明";
        game.player["descr"] = "";
        auto popup = LayerAccountUpdate::create(info);
        game.tipLayer->addChild(popup, 999);
        // Nickname and signature both differ from the record, so whichever reply is cut short,
        // there is a change it could wrongly apply.
        LayerAccountUpdate::Texts texts = {"新名字啊", "changed", "", ""};
        popup->updateAccount(texts, LayerAccountUpdate::kMale);
        deliverAndSettle(c.replyId, c.body);
        EXPECT_FALSE(popup->isClosed());
        EXPECT_EQ(game.player["nickname"], "小明");
        EXPECT_EQ(game.player["descr"], "");
        // Without an answer the submit button comes back.
        pumpFor(LayerAccountUpdate::kReplyWait + 0.1);
        EXPECT_TRUE(popup->submitButton()->isEnabled());
        // Closed before the next round, so one popup at a time is there to hear the delivered
        // reply.
        popup->close();
    }
}

TEST_F(AccountBadRepliesTest, APasswordSetThroughTheSmsServiceIsTheOneTheNextLoginNeeds) {
    // Without this link the reset would stay inside the SMS service and the login below would
    // still be measured against oldpass1.
    ts::account_script::followSmsPasswords(server, login, sms);
    login->script.accounts["13800138000"] = "oldpass1";
    bool answered = false;
    // The new password travels in the "code" field, and the service answers with the phone number
    // alone.
    tq::HTTP::post(http.url(ts::sms_script::kPath),
                   tq::HTTP::Params{{"uid", "0"}, {"tel", "13800138000"}, {"code", "newpass1"}, {"type", "5"}},
                   [&](const std::string& body) {
                       answered = true;
                       EXPECT_EQ(body, R"({"tel":"13800138000"})");
                   });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    // Taken after the reset and before the login, so the check below counts just the login made
    // with the new password.
    const std::size_t accepted = static_cast<std::size_t>(login->logins);
    Net.loginHandle("13800138000", "newpass1");
    ASSERT_TRUE(pumpUntil([&] { return login->loginRequests.size() == 1; }));
    settle();
    EXPECT_EQ(static_cast<std::size_t>(login->logins), accepted + 1);
    EXPECT_EQ(login->script.accounts.at("13800138000"), "newpass1");
}

}  // namespace
