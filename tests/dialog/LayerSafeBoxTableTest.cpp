/*
 * Runs the withdrawal form of the safe box against the test server of BankWorld. A press on
 * confirm is first checked in the form, where a refusal shows a toast and sends nothing. An
 * accepted entry becomes a withdrawal request, and the tests pump the loop until the reply has
 * changed the form, the account and the player data. Tests that need the password field call
 * loadPlayer(0, 1) before they open the form.
 */
#include <gtest/gtest.h>

#include <string>

#include "dialog/LayerSafeBoxTable.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "support/BankWorld.h"
#include "support/SceneQuery.h"

using test_support::BankWorld;

namespace {

class SafeBoxTable : public BankWorld {
protected:
    // Replaces the popup member but does not remove an earlier form from tipLayer; a test that
    // opens a second one removes the first itself.
    std::shared_ptr<LayerSafeBoxTable> openForm() {
        popup = LayerSafeBoxTable::create([this] { ++successes; });
        game.tipLayer->addChild(popup, LayerSafeBoxTable::kDepth);
        pumpFor(0.3);
        return popup;
    }
    // The last withdrawal the server received: gold and password.
    std::pair<std::int32_t, std::string> lastWithdrawal() const {
        // Walks from the newest request back, skipping other message ids. The fields must be read
        // in the order of the message body, gold before password.
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it) {
            if (it->id != NET_CONFIG::MSG_REQ_WITHDRAW) continue;
            QXByteArray r(it->body, QXByteArray::ENDIAN_LITTLE);
            const std::int32_t gold = r.readInt();
            return {gold, r.readStringUShort()};
        }
        // A gold of -1 stands for no withdrawal at all, which no real request in these tests
        // carries.
        return {-1, ""};
    }
    std::shared_ptr<LayerSafeBoxTable> popup;
    int successes = 0;
};

TEST_F(SafeBoxTable, TheUntouchedFormWithdrawsOneUnitWithTheRememberedPassword) {
    bank->password = "abc123";
    game.depositSafeBoxPwd = "abc123";
    loadPlayer(0, 1);
    openForm();
    EXPECT_TRUE(testsupport::showsText(*popup, "300000"));
    EXPECT_EQ(field("password")->text(), "abc123");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return successes == 1; }));
    // One unit is 10,000 gold: the request carries gold, not units, and the bank goes from 300,000
    // to 290,000.
    EXPECT_EQ(lastWithdrawal(), (std::pair<std::int32_t, std::string>{10'000, "abc123"}));
    EXPECT_FALSE(popup->parent());
    EXPECT_EQ(account().bank, 290'000u);
    EXPECT_EQ(game.player["depositGold"], account().bank);
    EXPECT_EQ(game.player["vm"], account().gold);
}

TEST_F(SafeBoxTable, ChecksInOrder) {
    // Exactly 200,000 units of 10,000. At 200,001 both the limit and the balance are exceeded, and
    // the expected toast shows that the limit is checked first. The bad amounts come with an empty
    // password, so the amount checks must also precede the password checks.
    ledger->with(kUid, [](test_support::Account& a) { a.bank = 2'000'000'000; });
    loadPlayer(0, 1);
    openForm();
    const struct {
        const char* amount;
        const char* password;
        const char* key;
    } cases[] = {
        {"", "", "SAFE_BOX_NOTICE2"},
        {"1e5", "", "SAFE_BOX_NUMBER"},
        {"-5", "", "SAFE_BOX_NUMBER"},
        {"１２", "", "SAFE_BOX_NUMBER"},
        {"200001", "", "SAFE_BOX_NOTICE3"},
        {"200000", "", "INPUT_PWD_NOT_EMPTY"},  // 200,000 units pass the limit and the balance
        {"1", "abc12", "WRONG_PWD_NUMBER_ERROR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        field("amount")->setText(c.amount);
        field("password")->setText(c.password);
        press("confirm");
        EXPECT_TRUE(toasted(toastOf(c.key)));
    }
    // One gold short of a single unit, so even the untouched form is refused. The form is reopened
    // to work with the reloaded balance.
    ledger->with(kUid, [](test_support::Account& a) { a.bank = 9'999; });
    loadPlayer(0, 1);
    popup->removeFromParent();
    openForm();
    press("confirm");
    EXPECT_TRUE(toasted(toastOf("SAFE_BOX_NOTICE5")));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_WITHDRAW), 0u);
}

TEST_F(SafeBoxTable, AWrongPasswordKeepsTheFormAndTheBankAsksNextTime) {
    bank->password = "abc123";
    loadPlayer(0, 1);
    openForm();
    EXPECT_EQ(field("password")->text(), "");
    // Six characters pass the length check that "abc12" fails, so this password reaches the server
    // and is refused there.
    field("password")->setText("zzz999");
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return toasted(toastOf("SAFE_BOX_NOTICE8")); }));
    EXPECT_TRUE(popup->parent());
    EXPECT_EQ(successes, 0);
    // The refused password is not remembered, so a later form has nothing to fill in.
    EXPECT_EQ(game.depositSafeBoxPwd, "");
    EXPECT_EQ(account().bank, 300'000u);
}

TEST_F(SafeBoxTable, WithoutABankPasswordThereIsNoPasswordFieldAndRepeatedTapsSendOnce) {
    openForm();
    EXPECT_FALSE(field("password"));
    // With no reply the first request stays pending, which is the state in which the second press
    // must be swallowed.
    server.setSilent(true);
    press("confirm");
    press("confirm");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_WITHDRAW, 1));
    // Leaves time for a wrongly sent second request to arrive; counting straight away could miss
    // it.
    pumpFor(1);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_WITHDRAW), 1u);
    EXPECT_EQ(lastWithdrawal().second, "");
    server.setSilent(false);
    // After this wait without a reply the form accepts a press again, and the total rises to two
    // requests.
    pumpFor(10);
    press("confirm");
    ASSERT_TRUE(pumpUntil([&] { return successes == 1; }));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_WITHDRAW), 2u);
}

}  // namespace
