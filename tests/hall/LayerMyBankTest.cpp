#include <gtest/gtest.h>

#include <string>

#include "utils/UILoading.h"
#include "dialog/LayerSafeBoxDialog.h"
#include "engine/TextInput.h"
#include "dialog/SafeBoxWithdrawPwd.h"
#include "game.h"
#include "hall/LayerMyBank.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/BankScript.h"
#include "sim/scripts/LoginScript.h"
#include "net/Net.h"
#include "utils/Login.h"
#include "support/BankWorld.h"
#include "support/SceneQuery.h"

using nlohmann::json;
using test_support::BankWorld;
namespace bank_script = test_support::bank_script;

namespace {

class MyBank : public BankWorld {
protected:
    MyBank() {
        // Level 0 may keep 1,000,000 gold, level 1 5,000,000, level 2 has no cap.
        game.vip = json::array({{{"viplevel", 0}, {"maxsavegold", 1'000'000}},
                                {{"viplevel", 1}, {"maxsavegold", 5'000'000}},
                                {{"viplevel", 2}, {"maxsavegold", -1}}});
    }
    std::shared_ptr<LayerMyBank> openBank() {
        bankLayer = LayerMyBank::create();
        game.tipLayer->addChild(bankLayer, 999);
        pumpFor(0.3);
        return bankLayer;
    }
    std::string label(const std::string& name) const {
        auto node = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*bankLayer, name));
        return node ? node->string() : "<none>";
    }
    // The player record matches the ledger.
    void expectLedger() {
        const auto a = account();
        EXPECT_EQ(game.player["vm"], a.gold);
        EXPECT_EQ(game.player["depositGold"], a.bank);
    }
    // Taps the row's field, replaces what editing put there with the text and confirms it.
    void setCount(const std::string& row, const std::string& text) {
        auto box = field(row + "Field");
        ASSERT_TRUE(box) << row;
        testsupport::tap(*box);
        box->setText("");
        engine::TextInput::instance().insertText(text);
        engine::TextInput::instance().pressReturn();
    }
    void closeNotices() {
        for (auto& n : testsupport::findAll<LayerSafeBoxDialog>(*game.tipLayer)) n->removeFromParent();
    }
    std::shared_ptr<LayerMyBank> bankLayer;
};

TEST_F(MyBank, TabsFollowTheSwitchAndOnlyTheAccessTabShowsThePasswordButton) {
    openBank();
    EXPECT_TRUE(button("tab3"));
    EXPECT_TRUE(button("setPwdBtn"));
    press("tab2");
    EXPECT_FALSE(button("setPwdBtn"));
    EXPECT_FALSE(button("deposit"));
    press("tab1");
    EXPECT_TRUE(button("setPwdBtn"));
    bankLayer->removeFromParent();

    game.myBankswitch = false;
    openBank();
    EXPECT_FALSE(button("tab2"));
    EXPECT_FALSE(button("tab3"));
    EXPECT_TRUE(button("setPwdBtn"));
}

TEST_F(MyBank, TypedCountsAreCheckedAndThePlusButtonStopsAtTheLimit) {
    openBank();
    const struct {
        const char* typed;
        std::int64_t count;
        const char* toast;  // nullptr: none
    } steps[] = {
        {"0", 0, nullptr},  // at 0, typing 0 changes nothing
        {"200000", 200000, nullptr},
        {"200001", 200000, "SAFE_BOX_NOTICE3"},
        {"0", 200000, "SAFE_BOX_NOTICE2"},
        {"12", 12, nullptr},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        game.toastLayer->removeAllChildren();
        setCount("deposit", s.typed);
        EXPECT_EQ(label("depositCount"), std::to_string(s.count));
        if (s.toast)
            EXPECT_TRUE(toasted(toastOf(s.toast)));
        else
            EXPECT_TRUE(game.toastLayer->children().empty());
    }
    EXPECT_EQ(field("depositField")->text(), "");  // emptied at return
    setCount("withdraw", "199999");
    press("withdrawPlus");
    press("withdrawPlus");
    EXPECT_EQ(label("withdrawCount"), "200000");
    for (int i = 0; i < 3; ++i) press("depositMinus");
    EXPECT_EQ(label("depositCount"), "9");
}

TEST_F(MyBank, DepositChecksInOrderAndTheCapAtItsEdge) {
    // 500,000 carried, 300,000 in the bank; level 0 may keep 1,000,000.
    ledger->with(kUid, [](test_support::Account& a) { a.gold = 800'000; });
    loadPlayer();
    openBank();
    press("deposit");
    EXPECT_TRUE(toasted(toastOf("SAFE_BOX_NOTICE28")));
    setCount("deposit", "81");
    press("deposit");
    EXPECT_TRUE(toasted(toastOf("SAFE_BOX_NOTICE4")));
    setCount("deposit", "71");  // 300,000 + 710,000 is one unit past the cap
    press("deposit");
    EXPECT_TRUE(toasted("保险箱存款上限为100万"));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_DEPOSIT), 0u);

    setCount("deposit", "70");  // exactly the cap
    press("deposit");
    ASSERT_TRUE(pumpUntil([&] { return field("depositField") == nullptr; }));  // the notice hides the boxes
    expectLedger();
    EXPECT_EQ(account().bank, 1'000'000u);
    EXPECT_TRUE(testsupport::showsText(*game.tipLayer, "成功存入金币70万"));
    EXPECT_EQ(label("safeBoxDepositGold"), "存入金币:100万");
    press("ok");
    EXPECT_TRUE(field("depositField"));
    EXPECT_EQ(label("depositCount"), "70");  // kept, so "存入" sends the same amount again
}

TEST_F(MyBank, WithoutACapTheWholeCarriedGoldGoesIn) {
    loadPlayer(2);
    openBank();
    EXPECT_EQ(label("levelLine"), "VIP2保险箱上限：无上限");
    setCount("deposit", "50");
    press("deposit");
    ASSERT_TRUE(pumpUntil([&] { return account().gold == 0; }));
    settle();
    expectLedger();
}

TEST_F(MyBank, ALevelWithoutARowHasNoCapAndTheLimitsTextListsTheRows) {
    loadPlayer(7);
    openBank();
    EXPECT_EQ(label("levelLine"), "VIP7保险箱上限：无上限");
    EXPECT_EQ(label("limits"), "1、存取以万为单位,非VIP用户存款额度为100万\n2、存款容量上限:VIP1(500万)VIP2(无上限)");
    setCount("deposit", "10");
    press("deposit");
    EXPECT_TRUE(pumpUntil([&] { return account().bank == 400'000; }));
}

TEST_F(MyBank, WithdrawalsAskForThePasswordOnlyWhenNoneIsRemembered) {
    openBank();
    setCount("withdraw", "31");
    press("withdraw");
    EXPECT_TRUE(toasted(toastOf("SAFE_BOX_NOTICE5")));
    // No bank password: sent with an empty one, exactly the balance.
    setCount("withdraw", "30");
    press("withdraw");
    ASSERT_TRUE(pumpUntil([&] { return account().bank == 0; }));
    settle();
    expectLedger();
    QXByteArray sent(server.requests().back().body, QXByteArray::ENDIAN_LITTLE);
    EXPECT_EQ(sent.readInt(), 300'000);
    EXPECT_EQ(sent.readStringUShort(), "");
    closeNotices();
    bankLayer->removeFromParent();

    ledger->with(kUid, [](test_support::Account& a) { a.bank = 300'000; });
    bank->password = "abc123";
    game.depositSafeBoxPwd = "abc123";
    loadPlayer(0, 1);
    openBank();
    EXPECT_TRUE(button("forgetBtn"));
    setCount("withdraw", "1");
    press("withdraw");
    ASSERT_TRUE(pumpUntil([&] { return account().bank == 290'000; }));
    settle();
    EXPECT_TRUE(testsupport::findAll<SafeBoxWithdrawPwd>(*game.tipLayer).empty());
    closeNotices();

    // A wrong remembered password is forgotten; the next withdrawal asks.
    game.depositSafeBoxPwd = "zzz999";
    const auto before = requests(NET_CONFIG::MSG_REQ_WITHDRAW);
    press("withdraw");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_WITHDRAW, before + 1));
    ASSERT_TRUE(pumpUntil([&] { return toasted(toastOf("SAFE_BOX_NOTICE8")); }));
    EXPECT_EQ(game.depositSafeBoxPwd, "");
    press("withdraw");
    ASSERT_EQ(testsupport::findAll<SafeBoxWithdrawPwd>(*game.tipLayer).size(), 1u);
    EXPECT_FALSE(field("withdrawField"));
    type("password", "abc123");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return account().bank == 280'000; }));
    settle();
    EXPECT_TRUE(testsupport::showsText(*game.tipLayer, "成功取出10000金币"));
    expectLedger();
}

TEST_F(MyBank, SettingAPasswordSwapsTheButton) {
    openBank();
    press("setPwdBtn");
    EXPECT_FALSE(field("depositField"));
    type("password", "abc123");
    type("again", "abc123");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return button("forgetBtn") != nullptr; }));
    EXPECT_FALSE(button("setPwdBtn"));
    EXPECT_TRUE(field("depositField"));
}

TEST_F(MyBank, RefusalsToastByCodeAndChangeNothing) {
    openBank();
    setCount("deposit", "1");
    const struct {
        std::uint32_t code;
        const char* key;
    } cases[] = {{1, "SAFE_BOX_NOTICE10"}, {2, "SAFE_BOX_NOTICE7"}, {3, "SAFE_BOX_NOTICE11"},
                 {4, "SAFE_BOX_NOTICE6"}, {10, "SAFE_BOX_NOTICE9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        server.reply(NET_CONFIG::MSG_REQ_DEPOSIT, NET_CONFIG::MSG_RESP_DEPOSIT, bank_script::refusedBody(c.code));
        const auto before = requests(NET_CONFIG::MSG_REQ_DEPOSIT);
        press("deposit");  // the refusal released the previous request at once
        ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_DEPOSIT, before + 1));
        ASSERT_TRUE(pumpUntil([&] { return toasted(toastOf(c.key)); }));
        EXPECT_TRUE(testsupport::findAll<LayerSafeBoxDialog>(*game.tipLayer).empty());
        expectLedger();
    }
}

TEST_F(MyBank, ASilentServerKeepsTheDepositInFlightUntilTheWealthIsReadAgain) {
    openBank();
    setCount("deposit", "2");
    server.setSilent(true);
    press("deposit");
    press("deposit");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_DEPOSIT, 1));
    EXPECT_FALSE(testsupport::findAll<UILoading>(*bankLayer).empty());  // the bank says it is in flight
    pumpFor(10.3);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_UPDATE_WEALTH), 1u);  // asks for the wealth instead of guessing
    pumpFor(10);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_UPDATE_WEALTH), 2u);  // and again, while nothing answers
    press("deposit");
    pumpFor(0.3);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_DEPOSIT), 1u);  // its fate is not known: not sent again
    EXPECT_FALSE(testsupport::findAll<UILoading>(*bankLayer).empty());

    server.setSilent(false);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_UPDATE_WEALTH, 3));
    ASSERT_TRUE(pumpUntil([&] { return testsupport::findAll<UILoading>(*bankLayer).empty(); }));
    press("deposit");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_DEPOSIT, 2));
    ASSERT_TRUE(pumpUntil([&] { return account().bank == 320'000; }));
    settle();
    expectLedger();
}

}  // namespace

namespace {

class MyBankRestart : public MyBank {};

TEST_F(MyBankRestart, ADepositWhoseReplyIsLostShowsTheLoginValuesAfterARestart) {
    auto logins = test_support::login_script::installReplies(server, {}, ledger);
    logins->script.accounts[kPhone] = "oldpass1";
    logins->uids[kPhone] = kUid;
    logins->script.reply.daily = test_support::login_script::Daily{};
    // The server applies the deposit, then the connection drops before its reply.
    server.onRequest(NET_CONFIG::MSG_REQ_DEPOSIT, [this](test_support::TestGameServer& s, const auto&) {
        ledger->with(kUid, [](test_support::Account& a) { a.gold -= 100'000, a.bank += 100'000; });
        s.dropConnection();
    });
    game.depositSafeBoxPwd = "abc123";
    openBank();
    setCount("deposit", "10");
    press("deposit");
    ASSERT_TRUE(pumpUntil([&] { return !Net.isConnect; }));
    EXPECT_EQ(game.player["depositGold"], 300'000);  // the reply never came

    // A restart: a fresh run state, a new connection and the login.
    bankLayer->removeFromParent();
    resetGame();
    game.serverHosts.LOGIN_URL = server.host();
    game.tipLayer = engine::Layer::create();
    game.toastLayer = engine::Layer::create();
    scene->addChild(game.tipLayer, 3);
    scene->addChild(game.toastLayer, 4);
    connect();
    utils::login(std::string(kPhone), std::string("oldpass1"));
    ASSERT_TRUE(pumpUntil([&] { return game.player.contains("depositGold"); }));
    EXPECT_EQ(game.player["depositGold"], 400'000);
    EXPECT_EQ(game.player["vm"], 400'000);
    EXPECT_EQ(game.depositSafeBoxPwd, "");
    openBank();
    EXPECT_EQ(label("safeBoxDepositGold"), "存入金币:40万");
    EXPECT_EQ(label("safeBoxVm"), "携带金币:40万");
}

}  // namespace

namespace {

TEST_F(MyBank, AShortReplyChangesNoFigureAndReleasesTheButton) {
    openBank();
    setCount("deposit", "1");
    server.onRequest(NET_CONFIG::MSG_REQ_DEPOSIT, [](test_support::TestGameServer& s, const auto&) {
        s.send(NET_CONFIG::MSG_RESP_DEPOSIT, Bytes{1, 0, 0x10, 0x27});  // cut inside the carried gold
    });
    press("deposit");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_DEPOSIT, 1));
    settle();
    EXPECT_EQ(game.player["vm"], 500'000);
    EXPECT_EQ(game.player["depositGold"], 300'000);
    EXPECT_EQ(label("safeBoxDepositGold"), "存入金币:30万");
    EXPECT_TRUE(testsupport::findAll<LayerSafeBoxDialog>(*game.tipLayer).empty());
    press("deposit");
    EXPECT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_DEPOSIT, 2));
}

}  // namespace
