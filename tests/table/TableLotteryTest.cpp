// The table's card-type lottery as components: the panel's stakes against the game server,
// its result views and return to betting, the celebration, the entry button's countdown, and
// period records that are incomplete or out of range.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/scripts/BodyWriter.h"
#include "support/SceneQuery.h"
#include "table/LayerLottery.h"
#include "table/LayerLotteryAnim.h"
#include "table/TableFixture.h"
#include "table/TableLottery.h"
#include "utils/PurchaseEntry.h"

namespace {

using nlohmann::json;
using namespace table_test;
using test_support::BodyWriter;
// Tests the lottery at the table by writing the period and the own stakes straight into `game` and
// reading what the panel, the celebration and the entry button make of them. Stakes go out over
// the wire and are counted at the server, while their answers are handed directly to
// Net.betLotteryResp. The panel and the entry follow `game` on a tick of about a second, so waits
// of 1.05 s let one tick pass. Each test first calls sit, which replaces both records.
constexpr std::uint16_t kBet = NET_CONFIG::MSG_REQ_LOTTERY_BET;

// An accepted answer is a byte 1 followed by the gold left after the stake, which the client takes
// over as the player's.
Bytes betAccepted(std::uint64_t gold) {
    BodyWriter w;
    w.u8(1).u64(gold);
    return w.take();
}
// A refusal is a byte 0 followed by a code that selects the text shown.
Bytes betRefused(std::uint32_t code) {
    BodyWriter w;
    w.u8(0).u32(code);
    return w.take();
}

class TableLotteryTest : public TableWireFixture {
protected:
    // The pay step is replaced by one that stores the request in this fixture; it captures this,
    // so the destructor must put the steps back.
    TableLotteryTest() {
        utils::purchaseEntrySteps().pay = [this](const utils::PayRequest& r) { pays.push_back(r); };
    }
    ~TableLotteryTest() override { utils::resetPurchaseEntrySteps(); }
    void sit(json info) {
        sitAt(room::BotTable{.ownVm = 200000});
        game.lotteryInfo = std::move(info);
        game.lottery = {{"mybet", 0}, {"mybets", json::array({0, 0, 0, 0, 0, 0, 0})}};
    }
    std::shared_ptr<LayerLottery> open() {
        auto panel = LayerLottery::create();
        game.tipLayer->addChild(panel);
        return panel;
    }
    void answerBet(const Bytes& body) {
        QXByteArray reader(body);
        Net.betLotteryResp(reader);
        frame();
    }
    std::vector<utils::PayRequest> pays;
};

// Open betting with 3 stakes placed; the pot of 60,000 expected later comes to 20,000 for each.
const json kOpen = {{"status", 1}, {"deltaTime", 300}, {"betsTotal", 3}, {"cardtype", 0}, {"cards", {0, 0, 0}}};

TEST_F(TableLotteryTest, AStakeNeedsOpenBettingAndTheGoldForIt) {
    sit({{"status", 0}, {"deltaTime", 30}});
    game.player["vm"] = 1'000'000;
    auto panel = open();
    const std::size_t before = server.count(kBet);
    testsupport::tap(*panel->typeButton(2));
    frame();
    EXPECT_TRUE(shows(LayerLottery::kClosedText));

    // Below the floor: the toast, then the purchase entry 1.5 s later.
    game.lotteryInfo = kOpen;
    // One short of the 40,000 with which a first stake goes out in the next test.
    game.player["vm"] = 39'999;
    panel->setBtnState(2);
    EXPECT_TRUE(shows(LayerLottery::kNoGoldText));
    // 1.4 s finds nothing yet, and 0.2 s more passes the 1.5 s mark.
    pumpFor(1.4);
    EXPECT_TRUE(pays.empty());
    pumpFor(0.2);
    ASSERT_EQ(pays.size(), 1u);
    EXPECT_EQ(pays[0].source, "时时彩金币不足");
    EXPECT_EQ(pays[0].parent, panel);
    EXPECT_EQ(pays[0].displayKind, 3);
    EXPECT_EQ(pays[0].level, game.tableLevel);

    // A panel closed before then leads nowhere.
    panel->setBtnState(2);
    panel->close();
    pumpFor(2.0);
    EXPECT_EQ(pays.size(), 1u);
    EXPECT_EQ(server.count(kBet), before);
}

TEST_F(TableLotteryTest, AnAcceptedStakeCountsAndWithOneTypeAPeriodLocksTheOthers) {
    sit(kOpen);
    game.player["vm"] = 40'000;
    auto panel = open();
    EXPECT_EQ(panel->pot(), "60,000");
    EXPECT_EQ(panel->stakes(), "3");
    const std::size_t before = server.count(kBet);
    testsupport::tap(*panel->typeButton(2));
    ASSERT_TRUE(sent(kBet, before));
    EXPECT_EQ(server.requests().back().body, Bytes{2});
    EXPECT_EQ(game.lottery["Pressure"], true);
    // Type 3 is picked before the answer for type 2 has come and is dropped, so the count rises by
    // just one.
    panel->setBtnState(3);
    settle();
    EXPECT_EQ(server.count(kBet), before + 1) << "one stake in flight at a time";

    // 40,000 less one stake of 20,000. The answer sets the gold, the stakes go from 3 to 4 and the
    // pot to 4 x 20,000 = 80,000.
    answerBet(betAccepted(20'000));
    EXPECT_EQ(game.player["vm"], 20'000);
    EXPECT_EQ(game.lottery["mybet"], 1);
    EXPECT_EQ(panel->stakes(), "4");
    EXPECT_EQ(panel->pot(), "80,000");
    EXPECT_EQ(panel->explanation(), "您已押注，可重复押注，目前您已押注金币：20000");
    for (int type = 1; type <= 6; ++type)
        EXPECT_EQ(panel->typeButton(type)->isEnabled(), type == 2) << type;
    EXPECT_TRUE(testsupport::findByName(*panel->typeButton(2), "betTimes"));

    // With several types allowed nothing locks.
    game.multiplebet = 1;
    // A new panel with the stake on type 2 still counted, so what unlocks the types is multiplebet
    // alone.
    auto second = open();
    for (int type = 1; type <= 6; ++type) EXPECT_TRUE(second->typeButton(type)->isEnabled()) << type;
    game.multiplebet = 0;
}

TEST_F(TableLotteryTest, TheGoldCheckCountsTheStakesAlreadyPlaced) {
    struct Case {
        std::int64_t mybet, gold;
        bool sends;
    };
    // The second placed stake raises the need by 20,000: with one placed 40,000 is enough, with
    // two 60,000, and one coin less is refused.
    const Case cases[] = {{1, 40'000, true}, {1, 39'999, false}, {2, 59'999, false}, {2, 60'000, true}};
    sit(kOpen);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mybet) + " stakes, gold " + std::to_string(c.gold));
        game.lottery["mybet"] = c.mybet;
        game.player["vm"] = c.gold;
        auto panel = open();
        const std::size_t before = server.count(kBet);
        panel->setBtnState(1);
        settle();
        EXPECT_EQ(server.count(kBet), before + (c.sends ? 1 : 0));
        // The refusal ends the stake in flight without changing mybet; left open, it would make
        // the next case's stake drop.
        if (c.sends) answerBet(betRefused(2));
        panel->close();
    }
}

TEST_F(TableLotteryTest, ARefusedStakeShowsTheCodesTextAndCountsNothing) {
    sit(kOpen);
    game.player["vm"] = 100'000;
    auto panel = open();
    panel->setBtnState(4);
    answerBet(betRefused(8));
    EXPECT_TRUE(shows("禁止押注多个牌型"));
    EXPECT_EQ(panel->stakes(), "3");
    EXPECT_EQ(game.lottery["mybet"], 0);
    // No longer in flight, so the second try below can go out; its code 99 has no text of its own
    // and gets the general one.
    EXPECT_FALSE(panel->betInFlight());
    panel->setBtnState(4);
    answerBet(betRefused(99));
    EXPECT_TRUE(shows("下注失败, 请重试"));
}

TEST_F(TableLotteryTest, TheResultShowsTheDrawnCardsAndAWinIsCelebrated) {
    json drawn = kOpen;
    drawn["status"] = 0;
    drawn["cardtype"] = 2;
    // A card byte's high digit plus one gives the first number of the picture name and its low
    // digit the second: 0x3D is 3 and 13, so card_4_13.
    drawn["cards"] = {0x11, 0x21, 0x3D};
    sit(drawn);
    game.lottery["prizeSum"] = 4;
    game.lottery["lotteryOnwinGot"] = 0;
    auto panel = open();
    EXPECT_EQ(panel->typeShown(), "对子");
    EXPECT_TRUE(panel->highlighted());
    EXPECT_TRUE(panel->resultShown());
    EXPECT_EQ(panel->cardFrames(), (std::array<std::string, 3>{"card_2_1.png", "card_3_1.png", "card_4_13.png"}));
    EXPECT_EQ(panel->explanation(), LayerLottery::kLostText);
    EXPECT_TRUE(testsupport::findAll<LayerLotteryAnim>(*panel).empty());

    // The next period opens: back to betting.
    game.lotteryInfo["status"] = 1;
    game.lotteryInfo["cardtype"] = 0;
    pumpFor(1.05);
    EXPECT_FALSE(panel->highlighted());
    EXPECT_EQ(panel->typeShown(), "未开奖");
    EXPECT_EQ(panel->countdownCaption(), "押注倒计时：");
    EXPECT_EQ(panel->explanation(), LayerLottery::kBackExplain);
    EXPECT_EQ(panel->cardFrames()[0], "card_back.png");

    // A drawn type seen by the tick with a win: the celebration, for 5 s at most.
    game.lottery["lotteryOnwinGot"] = 5000;
    game.lotteryInfo["status"] = 0;
    game.lotteryInfo["cardtype"] = 6;
    pumpFor(1.05);
    EXPECT_EQ(panel->explanation(), "恭喜你！你已经获得5000金币");
    // Taken back to 0 once shown, so a later tick does not celebrate the same win again.
    EXPECT_EQ(game.lottery["lotteryOnwinGot"], 0);
    auto party = testsupport::findAll<LayerLotteryAnim>(*panel);
    ASSERT_EQ(party.size(), 1u);
    EXPECT_TRUE(testsupport::findByName(*party[0], "lotteryWinAmount"));
    pumpFor(3.0);
    EXPECT_GT(party[0]->bursts(), 2) << "one burst after another";
    // 5.1 s in all since the celebration was found; the vector still owns the node, so its missing
    // parent can be read.
    pumpFor(2.1);
    EXPECT_FALSE(party[0]->parent());
}

TEST_F(TableLotteryTest, ATouchEndsTheCelebration) {
    sit(kOpen);
    auto party = LayerLotteryAnim::create(800);
    game.tipLayer->addChild(party);
    frame();
    testsupport::tap(engine::Vec2{30, 30});
    frame();
    EXPECT_FALSE(party->parent());
}

TEST_F(TableLotteryTest, TheEntryCountdownFirstShowsAtMostTwoMinutes) {
    sit(kOpen);
    game.lottery["mybet"] = 2;
    auto entry = TableLottery::initLotteryBtn(table());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->parent(), game.lotteryLayer.get());
    // 300 s are left, but the first display is held at two minutes. The tick then shows the full
    // 05:00 while deltaTime has gone to 299.
    EXPECT_EQ(entry->countdown->string(), "02:00");
    EXPECT_TRUE(entry->countdown->isVisible());
    pumpFor(1.05);
    EXPECT_EQ(entry->countdown->string(), "05:00");
    EXPECT_EQ(game.lotteryInfo["deltaTime"], 299);
    EXPECT_TRUE(entry->badge->isVisible());
    EXPECT_EQ(entry->badgeLabel->string(), "2");

    game.lotteryInfo["status"] = 0;
    pumpFor(1.0);
    EXPECT_FALSE(entry->countdown->isVisible());
    testsupport::tap(*entry->button);
    frame();
    EXPECT_TRUE(entry->lottery.lock());
}

TEST_F(TableLotteryTest, IncompleteOrOddPeriodRecordsDrawNothingWrong) {
    struct Case {
        const char* name;
        json info;
        std::string type;
        std::string card0;
    };
    // A type outside the known ones still gets a text while its cards stay face down, and fields
    // of the wrong kind count as absent.
    const Case cases[] = {
        {"no record", nullptr, "未开奖", "card_back.png"},
        {"no fields", json::object(), "未开奖", "card_back.png"},
        {"type 9", {{"status", 0}, {"deltaTime", 5}, {"cardtype", 9}, {"cards", {0x11, 0x12, 0x13}}}, "正在派奖",
         "card_back.png"},
        {"card bytes 0", {{"status", 0}, {"deltaTime", 5}, {"cardtype", 3}, {"cards", {0, 0, 0}}}, "顺子",
         "card_back.png"},
        {"cards not a list", {{"status", 0}, {"deltaTime", 5}, {"cardtype", 1}, {"cards", "x"}}, "单牌",
         "card_back.png"},
        {"wrong kinds", {{"status", "open"}, {"deltaTime", "soon"}, {"betsTotal", -4}, {"cardtype", json::array()}}, "未开奖",
         "card_back.png"},
    };
    sit(kOpen);
    // Gold is ample, so a stake that is not sent is due to the record.
    game.player["vm"] = 100'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.lotteryInfo = c.info;
        auto panel = open();
        pumpFor(1.05);
        EXPECT_EQ(panel->typeShown(), c.type);
        EXPECT_EQ(panel->cardFrames()[0], c.card0);
        EXPECT_EQ(panel->pot(), "0");
        const std::size_t before = server.count(kBet);
        panel->setBtnState(1);
        settle();
        EXPECT_EQ(server.count(kBet), before) << "betting is closed while the period is not known";
        auto entry = TableLottery::initLotteryBtn(table());
        pumpFor(1.05);
        EXPECT_FALSE(entry->countdown->isVisible());
        panel->close();
    }
}

}  // namespace
