/*
 * Plays a player's gold transfers in the bank against a scripted game server, checking three
 * things that must agree: the server's ledger, the client's `game.player` and what the bank shows.
 * Each test opens the bank on its transfer tab, types into the amount and uid boxes, presses
 * buttons and pumps time until the replies have arrived. Amounts are typed in units of 10,000
 * gold, so "50" means 500,000, and the fee is taken on top of the amount. Request counts show that
 * repeated presses don't pay twice. The last tests cover the record list and the notice of gold
 * received.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Tag.h"
#include "utils/UILoading.h"
#include "dialog/LayerSafeBoxDialog.h"
#include "engine/ScrollView.h"
#include "engine/TextInput.h"
#include "game.h"
#include "hall/LayerMyBank.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/NoticeScript.h"
#include "support/BankWorld.h"
#include "support/SceneQuery.h"

using nlohmann::json;
using test_support::BankWorld;

namespace {

constexpr std::int32_t kFriend = 20002;

class BankTransfer : public BankWorld {
protected:
    // The level has to be in the ledger before `loadPlayer`, and the table in `game.vip` is
    // indexed by level, so its entries are pushed in order from 0.
    BankTransfer() {
        // Levels 0 to 2 may not transfer; level 3 pays 5 %, level 4 2 %; level 3 sends at most 500,000.
        game.vip = json::array();
        for (int level = 0; level <= 4; ++level)
            game.vip.push_back({{"maxsavegold", -1},
                                {"transfergoldrate", level < 3 ? 0 : level == 3 ? 5 : 2},
                                {"maxtransfergold", level == 3 ? 500'000 : 10'000'000}});
        // The same rates as in `game.vip` for levels 3 and 4. The expected balances need both
        // sides to agree: 500,000 at 5 % takes 525,000 from the sender.
        notices->feeRates = {{3, 5}, {4, 2}};
        ledger->with(kUid, [](test_support::Account& a) { a.vipLevel = 3; });
        loadPlayer(3);
    }
    // Puts a new layer in `bankLayer` without detaching the one before, so a test that opens the
    // bank twice calls `removeFromParent` first.
    void openTransfer() {
        bankLayer = LayerMyBank::create();
        game.tipLayer->addChild(bankLayer, 999);
        pumpFor(0.3);
        press("tab2");
    }
    std::string label(const std::string& name) const {
        auto node = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*bankLayer, name));
        return node ? node->string() : "<none>";
    }
    // Types as a player would: tap the box, clear it, insert the text and confirm with return. A
    // missing box ends only this helper, not the test that called it.
    void setValue(const std::string& name, const std::string& text) {
        auto box = field(name + "Field");
        ASSERT_TRUE(box) << name;
        testsupport::tap(*box);
        box->setText("");
        engine::TextInput::instance().insertText(text);
        engine::TextInput::instance().pressReturn();
    }
    // Sets the ledger and the client together. With only one of them changed, the client's own
    // check and the server's booking would start from different balances.
    void setCarried(std::uint64_t gold) {
        ledger->with(kUid, [&](test_support::Account& a) { a.gold = gold; });
        game.player["vm"] = gold;
    }
    std::shared_ptr<LayerMyBank> bankLayer;
};

TEST_F(BankTransfer, HintAndFeeTextStartAtTheLowestLevel) {
    openTransfer();
    EXPECT_EQ(label("lowestHint"), "提示：转账最低需要VIP3");
    EXPECT_EQ(label("feeText"),
              "1、转账需手动输入金额及对方ID,且只能转出携带金额，存入的不能转出\n"
              "2、转账收取最高5%手续费,按次收取,从携带中扣除,手续费不足无法转账\n"
              "3、VIP越高转账手续费越低:VIP3(5%),VIP4(2%),VIP5(0%),VIP6(0%),\nVIP7(0%),VIP8(0%),VIP9(0%),VIP10(0%),"
              "VIP11(0%),VIP12及以上(0%)");
    // With nothing typed yet, the level alone decides the notice: level 2 is turned away for its
    // level, while level 3 gets past that check to a different notice.
    game.player["vipType"] = 2;
    press("transfer");
    EXPECT_TRUE(toasted(toastOf("SAFE_BOX_NOTICE20")));
    game.player["vipType"] = 3;
    press("transfer");
    EXPECT_TRUE(toasted(toastOf("SAFE_BOX_NOTICE24")));
}

// A refused uid must leave the last accepted one in place, so every case expects the first value
// again. The largest i32, 2147483647, is still accepted.
TEST_F(BankTransfer, UidChecks) {
    openTransfer();
    setValue("uid", "1234567890");
    EXPECT_EQ(label("uidValue"), "1234567890");
    const struct {
        const char* typed;
        const char* key;
    } cases[] = {{"12345678901", "SAFE_BOX_NOTICE17"},  // an 11th digit
                 {"2147483648", "SAFE_BOX_NOTICE17"},   // past the i32 the wire carries
                 {"5001", "SAFE_BOX_NOTICE32"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        setValue("uid", c.typed);
        EXPECT_TRUE(toasted(toastOf(c.key)));
        EXPECT_EQ(label("uidValue"), "1234567890");
    }
    setValue("uid", "2147483647");
    EXPECT_EQ(label("uidValue"), "2147483647");
}

TEST_F(BankTransfer, TheFeeAndTheLevelCapAtTheirEdges) {
    openTransfer();
    setValue("amount", "10");
    setValue("uid", std::to_string(kFriend));
    // 100,000 plus the 5 % fee of 5,000 needs 105,000, so this is one gold short and no request
    // may go out.
    setCarried(104'999);
    press("transfer");
    EXPECT_TRUE(toasted(toastOf("SAFE_BOX_NOTICE21")));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD), 0u);

    setCarried(1'000'000);
    setValue("amount", "51");  // one unit past the level's 500,000
    press("transfer");
    EXPECT_TRUE(toasted("VIP3单次最多转账50万金币"));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD), 0u);

    setValue("amount", "50");
    press("transfer");
    press("transfer");  // held until the reply
    ASSERT_TRUE(pumpUntil([&] { return ledger->get(kFriend).gold == 1'000'000; }));
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD), 1u);
    // 500,000 sent plus a fee of 25,000 leaves 475,000, which the label shows as 47.5万.
    EXPECT_EQ(account().gold, 1'000'000u - 525'000u);
    EXPECT_EQ(game.player["vm"], account().gold);
    EXPECT_EQ(label("carryLabel"), "携带金币:47.5万");
    EXPECT_EQ(label("amountValue"), "0");
    EXPECT_EQ(label("uidValue"), "0");
    EXPECT_TRUE(testsupport::showsText(*game.tipLayer, "已向玩家20002转账50万金币"));
    EXPECT_FALSE(field("amountField"));  // hidden under the notice
    press("ok");
    EXPECT_TRUE(field("amountField"));
}

// A transfer of 1,000,000 at level 4 (2 % fee) from 2,000,000 carried, to kFriend.
class PaidTransfer : public BankTransfer {
protected:
    // Runs after the base constructor has loaded level 3, so level 4 is stored and loaded again
    // before the bank opens. The transfer costs 1,000,000 plus 20,000 and leaves 980,000.
    PaidTransfer() {
        ledger->with(kUid, [](test_support::Account& a) { a.vipLevel = 4; });
        loadPlayer(4);
        setCarried(2'000'000);
        openTransfer();
        setValue("amount", "100");
        setValue("uid", std::to_string(kFriend));
    }
    bool inFlightShown() const { return !testsupport::findAll<UILoading>(*bankLayer).empty(); }
    // Read before the constructor body runs, and so before any transfer; the base class has
    // already set up the ledger.
    const std::uint64_t friendOpening = ledger->get(kFriend).gold;
};

TEST_F(PaidTransfer, ASlowServerMovesTheGoldOnceAndTheBankWaitsForIt) {
    // The server works through the connection's requests in order and takes 15 s for this one.
    using test_support::TestGameServer;
    std::vector<TestGameServer::Request> queue;
    std::map<std::uint16_t, TestGameServer::Responder> real;
    for (std::uint16_t id : {std::uint16_t(NET_CONFIG::MSG_REQ_TRANSFER_GOLD), std::uint16_t(NET_CONFIG::MSG_REQ_UPDATE_WEALTH)}) {
        // The real responder is fetched before `onRequest` replaces it, so that the queued
        // requests can be answered later.
        real[id] = server.responder(id);
        server.onRequest(id, [&queue](TestGameServer&, const TestGameServer::Request& r) { queue.push_back(r); });
    }
    for (double at : {0.0, 5.0, 6.0, 4.0}) {  // taps at 0, 5, 11 and 15 s
        pumpFor(at);
        press("transfer");
        EXPECT_TRUE(inFlightShown()) << "after " << at;
    }
    pumpFor(0.5);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD), 1u);
    EXPECT_EQ(label("carryLabel"), "携带金币:200万");

    // Answers in the order of arrival, as a slow server would. Only now does the gold move.
    for (const auto& r : queue) real.at(r.id)(server, r);
    ASSERT_TRUE(pumpUntil([&] { return !inFlightShown(); }));
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD), 1u);
    EXPECT_EQ(ledger->get(kFriend).gold, friendOpening + 1'000'000);
    EXPECT_EQ(account().gold, 980'000u);
    EXPECT_EQ(game.player["vm"], account().gold);
    EXPECT_EQ(label("carryLabel"), "携带金币:98万");
}

TEST_F(PaidTransfer, AReplyThatNeverComesIsSettledByTheServersWealth) {
    // The server moves the gold, but its reply is lost; it still answers the re-read.
    server.onRequest(NET_CONFIG::MSG_REQ_TRANSFER_GOLD, [this](test_support::TestGameServer&, const auto&) {
        // Books both sides, fee included, but sends no reply, so the client can learn of the new
        // balance only by asking again.
        ledger->with(kUid, [](test_support::Account& a) { a.gold -= 1'020'000; });
        ledger->with(kFriend, [](test_support::Account& a) { a.gold += 1'000'000; });
    });
    press("transfer");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD, 1));
    pumpFor(9.5);
    // The bank closed and opened again says so too, and sends nothing.
    bankLayer->removeFromParent();
    // The new layer must still show the transfer in flight, so that state has to outlive the layer
    // that started it.
    openTransfer();
    EXPECT_TRUE(inFlightShown());
    setValue("amount", "100");
    setValue("uid", std::to_string(kFriend));
    press("transfer");
    ASSERT_TRUE(pumpUntil([&] { return !inFlightShown(); }));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_UPDATE_WEALTH), 1u);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD), 1u);
    EXPECT_EQ(ledger->get(kFriend).gold, friendOpening + 1'000'000);
    EXPECT_EQ(game.player["vm"], 980'000);
    EXPECT_EQ(label("carryLabel"), "携带金币:98万");  // the server's figure, not the one before
    // Settled: the next transfer goes (a smaller one: the first went through).
    setValue("amount", "10");
    press("transfer");
    EXPECT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD, 2));
}

TEST_F(BankTransfer, RecordsShowBothKindsOrTheEmptyText) {
    openTransfer();
    press("tab3");
    ASSERT_TRUE(pumpUntil([&] { return testsupport::findByName(*bankLayer, "noRecords") != nullptr; }));
    EXPECT_FALSE(bankLayer->getChildByTag(TAG::WAITING));
    bankLayer->removeFromParent();

    // The receiver comes first, then the sender: the first record is gold sent by the player, the
    // second gold received.
    notices->records = {{kFriend, kUid, 300'000, 1'700'000'000}, {kUid, 30003, 20'000, -1}};
    openTransfer();
    press("tab3");
    ASSERT_TRUE(pumpUntil([&] { return testsupport::findByName(*bankLayer, "recordList") != nullptr; }));
    std::vector<std::string> texts;
    for (auto& n : testsupport::findAllByName(*bankLayer, "recordText"))
        texts.push_back(std::dynamic_pointer_cast<engine::Label>(n)->string());
    ASSERT_EQ(texts.size(), 2u);
    // `rfind` with position 0 tests only for a prefix; what follows in the row is not compared.
    EXPECT_EQ(texts[0].rfind("转出30万金币给玩家20002 ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("30003向您转账20000金币 ", 0), 0u) << texts[1];
    // Shown once per opening.
    press("tab1");
    press("tab3");
    pumpFor(0.5);
    // One request for each of the two openings; going back to the tab adds none.
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_TRANSFER_GOLD_RECORD), 2u);
}

TEST_F(BankTransfer, AFullRecordListScrolls) {
    for (int i = 0; i < 300; ++i) notices->records.push_back({kUid, 30000 + i, 10'000, 1'700'000'000 + i});
    openTransfer();
    press("tab3");
    ASSERT_TRUE(pumpUntil([&] { return testsupport::findByName(*bankLayer, "recordList") != nullptr; }));
    // Of the 300 stored records 255 become rows, and at 33 each the scrolled content is 8,415
    // high.
    EXPECT_EQ(testsupport::findAllByName(*bankLayer, "recordRow").size(), 255u);
    auto list = std::dynamic_pointer_cast<engine::ScrollView>(testsupport::findByName(*bankLayer, "recordList"));
    EXPECT_EQ(list->innerContainerSize().height, 255 * 33.0f);
}

TEST_F(BankTransfer, AnIncomingTransferToasts) {
    // The body carries the sender, the amount and the new balance; `vm` must end at that balance,
    // 550,000.
    server.send(NET_CONFIG::MSG_NOTIFY_TRANSFER_GOLD, test_support::notice_script::transferReceivedBody(30003, 50'000, 550'000));
    ASSERT_TRUE(pumpUntil([&] { return game.player["vm"] == 550'000; }));
    EXPECT_TRUE(pumpUntil([&] { return toasted("玩家30003向您转账50000金币"); }));
}

}  // namespace
