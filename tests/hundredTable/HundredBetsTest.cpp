// Bets and chips at the hundred-player table over the wire: the checks before a bet is sent,
// the reply and its chip, the repeat bet across rounds, and the chips of the other players.

#include <gtest/gtest.h>

#include "hundredTable/HundredBets.h"
#include "pay/LayerQuickPay.h"
#include "utils/Sound.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using testsupport::findByName;
using testsupport::tap;
using json = nlohmann::json;

// Steers the table in two ways: by delivering a hand-built notice to the client, or by playing the
// server's round runner until both sides reach a state. The tests then tap buttons or call the
// layer, and read back the bet requests the server recorded, the layer's fields and the label
// texts. A test has to enter the room first, because layer() dereferences the running layer. Gold
// exists twice, in game.player on the client and in the ledger on the server, so overwriting the
// first steers only the client's checks. Areas and chips count from 1 on the layer, but from 0 on
// the wire and as indexes into rectChip_ and totalXzVm.
constexpr std::uint16_t kBet = ID::MSG_REQ_XZ;

class HundredBetsTest : public HundredFixture {
protected:
    // Tells the client alone; the round runner's own state does not move. A test can so put the
    // table into any state at once, even one the rounds never reach.
    void status(std::int32_t state, std::uint8_t seconds) {
        deliverAndSettle(ID::MSG_RESP_GAME_STATUS_DOWN, banker::statusBody(state, seconds));
    }
    // A failed ASSERT in here leaves only this helper; the calling test goes on with its next
    // line.
    void tapArea(int area) {
        auto button = findByName(layer(), "bankerinfo" + std::to_string(area));
        ASSERT_TRUE(button);
        tap(*button);
        frame();
    }
    // A missing button or label reads as "?", so the comparison in the test fails instead of a
    // null pointer being followed.
    std::string areaText(int area, const char* label) {
        auto button = findByName(layer(), "bankerinfo" + std::to_string(area));
        auto l = button ? std::dynamic_pointer_cast<engine::Label>(findByName(*button, label)) : nullptr;
        return l ? l->string() : "?";
    }
    // Looks for both the type and the z-order among the tip layer's children. The pointer is
    // borrowed from that layer and ends with the child, so it must not be kept past a
    // removeAllChildren().
    LayerQuickPay* quickPay() {
        for (const auto& child : game.tipLayer->children())
            if (auto* pay = dynamic_cast<LayerQuickPay*>(child.get()); pay && child->localZOrder() == 2999) return pay;
        return nullptr;
    }
    // `from` counts bet requests only: the && raises `seen` just for requests with the bet's id. A
    // value of server.count(kBet) taken earlier therefore skips exactly the bets sent before it.
    std::vector<banker::BetRequest> betsSince(std::size_t from) {
        std::vector<banker::BetRequest> out;
        std::size_t seen = 0;
        for (const auto& r : server.requests())
            if (r.id == kBet && seen++ >= from) out.push_back(*banker::parseBetRequest(r.body));
        return out;
    }
    // Bets one chip by hand, waits for the accepted reply.
    void betByHand(int area, int chipIndex) {
        layer().selectBankerChipIdx = chipIndex;
        // Counted before the tap, so the wait below ends on one more own coin even when earlier
        // ones still lie on the table. A refused bet draws no coin, which makes the new coin the
        // sign of acceptance.
        const std::size_t own = layer().chipsFrom(LayerHundredTable::kOwnLocation);
        tapArea(area);
        ASSERT_TRUE(pumpUntil([&] { return layer().chipsFrom(LayerHundredTable::kOwnLocation) > own; }));
    }
    // Cast to a signed type so the balance can be compared with, and reduced by, the signed
    // amounts the client holds.
    std::int64_t ledgerGold() const {
        return static_cast<std::int64_t>(table->ledger->with(kOwnUid, [](test_support::Account& a) { return a.gold; }));
    }
    // State 4 has to come first: called during betting, playUntilState(3) alone would return at
    // once in the same round.
    void nextBettingRound() {
        playUntilState(4);
        playUntilState(3);
    }
};

TEST_F(HundredBetsTest, ChecksBeforeSendingStopAtTheFirstThatFails) {
    enterByRoom();
    struct Case {
        int state;
        std::int64_t gold;
        std::string toast;  // empty: sent
        bool offer;
    };
    // The selected chip is 80000, and a bet must be less than a fifth of the gold: 400000 / 5 =
    // 80000 is refused, 400001 passes. Below 100000 the other text and the payment offer come
    // instead. The rows run in order on one table, so the last one also shows that betting opens
    // again after the unknown state.
    const Case cases[] = {
        {2, 50'000, HundredBets::kNotBettingText, false},  // the state is checked before the gold
        {3, 99'999, HundredBets::kTooPoorText, true},
        {3, 100'000, HundredBets::kOneFifthText, false},
        {3, 400'000, HundredBets::kOneFifthText, false},  // a chip of exactly a fifth
        {3, 400'001, "", false},
        {7, 400'001, HundredBets::kNotBettingText, false},  // a state the table does not know ends betting
        {3, 400'001, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("gold " + std::to_string(c.gold));
        status(c.state, 15);
        game.player["vm"] = c.gold;
        // Every row starts with both layers empty; an offer or toast left from the row before
        // would otherwise be taken for this row's.
        game.tipLayer->removeAllChildren();
        game.toastLayer->removeAllChildren();
        const std::size_t before = server.count(kBet);
        tapArea(1);
        if (c.toast.empty()) {
            ASSERT_TRUE(sent(kBet, before));
            // The amount is the four bytes after the area, low byte first: 80 38 01 00 is
            // 0x00013880, which is 80000.
            EXPECT_EQ(server.requests().back().body, (Bytes{0x00, 0x80, 0x38, 0x01, 0x00, 0x00}))
                << "area 1, 80000, chip 1, each less one";
        } else {
            pumpFor(0.6);  // the toast fades in
            EXPECT_EQ(server.count(kBet), before);
            // Checks all three texts, so the expected one must show and the other two must not:
            // only the first failing check may speak.
            for (const char* text : {HundredBets::kNotBettingText, HundredBets::kTooPoorText, HundredBets::kOneFifthText})
                EXPECT_EQ(shows(text), c.toast == text) << text;
        }
        EXPECT_EQ(quickPay() != nullptr, c.offer);
    }
}

TEST_F(HundredBetsTest, AnAcceptedBetFliesOneCoinFromTheOwnAvatarAndRewritesTheLabels) {
    enterByRoom();
    playUntilState(3);
    // Counts over the whole log of sound requests, which is why the test compares a count from
    // before the bet with one after it.
    const auto chipSounds = [] {
        std::size_t n = 0;
        for (const auto& s : utils::soundRequests()) n += s.file == LayerHundredTable::kChipSound;
        return n;
    };
    const std::size_t soundsBefore = chipSounds();
    betByHand(2, 3);
    EXPECT_EQ(layer().chipsFrom(LayerHundredTable::kOwnLocation), 1u);
    settle();
    EXPECT_EQ(areaText(2, "xz_status_lab"), "15万") << "up to two decimals";
    // The total covers everybody's bets on the area, so the own 150000 is only its lower bound.
    EXPECT_GE(layer().totalXzVm[1], 150'000);
    // 1000000 - 150000 = 850000, which the gold label writes with two fixed decimals while the
    // area label above drops them.
    EXPECT_EQ(game.player["vm"], 850'000);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Label>(findByName(layer(), "myGoldLb"))->string(), "85.00万");
    EXPECT_GT(chipSounds(), soundsBefore);
    ASSERT_EQ(layer().lastTimesAddVms.size(), 1u);
    EXPECT_EQ(layer().lastTimesAddVms[0].vm, 150'000);
    EXPECT_EQ(layer().lastTimesAddVms[0].selectBankerChipIdx, 3);
    EXPECT_EQ(layer().lastTimesAddVms[0].callbackIndex, 2);

    // The coin lands inside the 90 x 60 box over its area after its 1 s flight.
    const auto& chip = layer().rectChip_[1].back();
    // back() is the newest coin of the area, whoever threw it; this makes sure the own one is
    // measured.
    ASSERT_EQ(chip.location, LayerHundredTable::kOwnLocation);
    pumpFor(1.1);
    const engine::Vec2 centre = findByName(layer(), "bankerinfo2")->position();
    // 45 and 30 are half of the box's 90 and 60, the furthest a coin may lie to either side of the
    // centre.
    EXPECT_LE(std::abs(chip.sp->position().x - centre.x), 45);
    EXPECT_LE(std::abs(chip.sp->position().y - centre.y), 30);
}

// A press that slides off its area still bets on that area when the finger is lifted, once.
TEST_F(HundredBetsTest, APressThatSlidesOffAnAreaBetsOnItOnce) {
    enterByRoom();
    playUntilState(3);
    const std::int64_t goldBefore = ledgerGold();
    const std::size_t before = server.count(kBet);
    auto area = findByName(layer(), "bankerinfo2");
    ASSERT_TRUE(area);
    testsupport::drag(*area, {0, 200});
    frame();
    ASSERT_TRUE(sent(kBet, before));
    // The wait above ends at the first request; this extra time gives a second one the chance to
    // show up before the count.
    pumpFor(0.5);
    const auto bets = betsSince(before);
    ASSERT_EQ(bets.size(), 1u);
    EXPECT_EQ(bets[0].area, 1);  // 0-based on the wire
    ASSERT_EQ(layer().lastTimesAddVms.size(), 1u);
    // The amount is read from the repeat list, so the test does not depend on which chip was
    // selected. The server must have taken it exactly once, and the client's gold must agree.
    EXPECT_EQ(ledgerGold(), goldBefore - layer().lastTimesAddVms[0].vm);
    EXPECT_EQ(game.player["vm"], ledgerGold());
}

TEST_F(HundredBetsTest, ARefusedBetDrawsNothingAndKeepsTheRepeatList) {
    enterByRoom();
    playUntilState(3);
    // One accepted bet first, so that the checks after the refusal find one coin and one entry
    // kept, not merely nothing added to nothing.
    betByHand(1, 1);
    table->refuseBetWith = 3;
    game.toastLayer->removeAllChildren();
    tapArea(4);
    ASSERT_TRUE(pumpUntil([&] { return shows("不在下注状态"); }));
    EXPECT_EQ(layer().chipsFrom(LayerHundredTable::kOwnLocation), 1u);
    EXPECT_EQ(layer().lastTimesAddVms.size(), 1u);
}

// The repeat list grows across rounds: a bet by hand joins it, and so do the repeated bets. Only
// the first bet by hand after a repeat empties it and starts again with itself.
TEST_F(HundredBetsTest, RepeatSendsEveryBetSinceTheLastManualBetAfterARepeat) {
    enterByRoom();
    playUntilState(3);
    betByHand(1, 1);  // round 1: 80000 on area 1
    nextBettingRound();
    betByHand(3, 3);  // round 2: 150000 on area 3

    game.toastLayer->removeAllChildren();
    auto repeat = findByName(layer(), "repeatBtn");
    ASSERT_TRUE(repeat);
    // A bet by hand already stands in this round, so the press must bring the text and send
    // nothing.
    std::size_t before = server.count(kBet);
    tap(*repeat);
    pumpFor(0.6);
    EXPECT_TRUE(shows(HundredBets::kRepeatWhileBettingText));
    EXPECT_EQ(server.count(kBet), before);

    nextBettingRound();  // round 3: both earlier bets again
    before = server.count(kBet);
    tap(*repeat);
    frame();
    ASSERT_TRUE(pumpUntil([&] { return server.count(kBet) == before + 2; }));
    const auto sentBets = betsSince(before);
    // The bets go out in the order they were made. Area 3 and chip 3 of round 2 arrive as 2 and 2.
    EXPECT_EQ(sentBets[0].amount, 80'000);
    EXPECT_EQ(sentBets[0].area, 0);
    EXPECT_EQ(sentBets[1].amount, 150'000);
    EXPECT_EQ(sentBets[1].area, 2);
    EXPECT_EQ(sentBets[1].chip, 2);
    tap(*repeat);  // a second press in the round
    frame();
    pumpFor(0.3);
    EXPECT_EQ(server.count(kBet), before + 2);

    nextBettingRound();  // round 4: silent until a bet by hand
    before = server.count(kBet);
    tap(*repeat);
    frame();
    pumpFor(0.3);
    EXPECT_EQ(server.count(kBet), before);
    // Two bets by hand and their two repeats. The list is not empty, so the silence in this round
    // does not come from having nothing to repeat.
    EXPECT_EQ(layer().lastTimesAddVms.size(), 4u) << "the repeated bets joined the list";
    betByHand(2, 1);
    EXPECT_EQ(layer().lastTimesAddVms.size(), 1u) << "a bet by hand after a repeat starts the list afresh";
}

TEST_F(HundredBetsTest, RepeatStopsAtTheFirstEntryThatBreaksTheFifthRule) {
    enterByRoom();
    playUntilState(3);
    // Each entry is amount, chip, area. With 1000000 gold the sum of 560000 is covered and 80000
    // passes the fifth rule, but 400000 is over 200000 and stops the run. The third entry would
    // pass by itself and still must not be sent.
    layer().lastTimesAddVms = {{80'000, 1, 1}, {400'000, 4, 2}, {80'000, 1, 3}};
    game.player["vm"] = 1'000'000;
    game.toastLayer->removeAllChildren();
    const std::size_t before = server.count(kBet);
    tap(*findByName(layer(), "repeatBtn"));
    frame();
    ASSERT_TRUE(sent(kBet, before));
    pumpFor(0.6);
    EXPECT_EQ(server.count(kBet), before + 1);
    EXPECT_TRUE(shows(HundredBets::kOneFifthText));

    // More than the gold in the list: nothing sent.
    layer().clickRepeatXZ = false;
    // The sum of 1200000 exceeds the gold. Each entry would break the fifth rule too, so the text
    // checked below shows that the sum is tested first.
    layer().lastTimesAddVms = {{600'000, 1, 1}, {600'000, 1, 2}};
    game.toastLayer->removeAllChildren();
    tap(*findByName(layer(), "repeatBtn"));
    pumpFor(0.6);
    EXPECT_TRUE(shows(HundredBets::kRepeatShortText));
}

TEST_F(HundredBetsTest, TappingAChipSelectsItAndMovesTheRing) {
    enterByRoom();
    auto selector = findByName(layer(), "vmListView");
    ASSERT_TRUE(selector);
    auto chips = testsupport::findAll<engine::Button>(*selector);
    ASSERT_GE(chips.size(), 3u);  // the items in view
    // Whole on the screen: the chips are drawn 96 points wide at 0.6, so each middle stands at
    // least half of that above the bottom edge.
    for (const auto& chip : chips) {
        const engine::Size c = chip->contentSize();
        // 96 * 0.6 / 2 = 28.8 points, less one point of tolerance.
        EXPECT_GE(chip->convertToWorldSpace({c.width / 2, c.height / 2}).y, 96 * 0.6f / 2 - 1);
    }
    tap(*chips[2]);
    frame();
    EXPECT_EQ(layer().selectBankerChipIdx, 3);
    const auto rings = testsupport::findAllByName(*selector, "chooseRound");
    // Exactly one ring: choosing a chip has to move it, not add a second.
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]->parent(), chips[2]->parent()) << "the ring sits on the chosen item";
    EXPECT_EQ(layer().selectedChip(), 150'000);
}

TEST_F(HundredBetsTest, ChipValuesFromTheServerChangeTheAmountsButNotTheSelector) {
    enterByRoom();
    auto selector = findByName(layer(), "vmListView");
    ASSERT_TRUE(selector);
    deliverAndSettle(ID::MSG_RESP_GAME_CHIPS_DOWN, banker::chipValuesBody({10'000, 20'000, 30'000, 40'000, 50'000}));
    // Compares the node itself, so a selector rebuilt under the same name would fail.
    EXPECT_EQ(findByName(layer(), "vmListView"), selector) << "built once";
    EXPECT_EQ(HundredBets::chipsData()[0], 10'000);
    status(3, 15);
    // At this gold the former 80000 chip would be refused as exactly a fifth. That the bet goes
    // out shows the check uses the new 10000 as well.
    game.player["vm"] = 400'000;
    const std::size_t before = server.count(kBet);
    tapArea(1);
    ASSERT_TRUE(sent(kBet, before));
    EXPECT_EQ(banker::parseBetRequest(server.requests().back().body)->amount, 10'000);
}

TEST_F(HundredBetsTest, OtherPlayersChipsFlyFromTheirPlaces) {
    enterByRoom();
    // Coins of this place may already lie here from the entry, so only the growth is checked.
    const std::size_t offSeat = layer().chipsFrom(6);
    std::array<banker::ChipCounts, 4> areas{};
    // Counts per chip value: 2 * 80000 + 1 * 150000 gives the 310000 announced for area 1. With
    // the single coin on area 4 that makes four new coins.
    areas[0] = {2, 0, 1, 0, 0};
    areas[3] = {0, 0, 0, 0, 1};
    deliverAndSettle(ID::MSG_NOTIFY_TABLE_XZDATA, banker::tableBetsBody(areas, {310'000, 0, 0, 500'000}));
    EXPECT_EQ(layer().chipsFrom(6), offSeat + 4);
    EXPECT_EQ(layer().totalXzVm[3], 500'000);

    std::array<std::array<banker::ChipCounts, 4>, 4> seats{};
    seats[1][2] = {0, 3, 0, 0, 0};  // seat 2, area 3: three chips of index 2
    deliverAndSettle(ID::MSG_RESP_GAME_GUESTXZ_DOWN, banker::seatBetsBody(seats, {0, 0, 300'000, 0}));
    EXPECT_EQ(layer().chipsFrom(2), 3u);
    EXPECT_EQ(layer().rectChip_[2].back().vm, 100'000);

    // One bet of a seated player with a chip index that has no value: 30000, off its gold.
    deliverAndSettle(ID::MSG_RESP_GAME_GUESTLIST_DOWN,
                     banker::guestListBody({{0, 5'000'000, "甲", "1.png", 30101, 1}}));
    // Area 1 and chair 0 on the wire are area 2 and seat 1, hence rectChip_[1] and
    // guestDataInfo[0] below.
    deliverAndSettle(ID::MSG_RESP_GAME_GUESTXZ_DOWN_NEW, banker::seatBetBody(1, 9, {0, 30'000, 0, 0}, 0));
    EXPECT_EQ(layer().chipsFrom(1), 1u);
    EXPECT_EQ(layer().rectChip_[1].back().vm, 30'000);
    EXPECT_EQ(layer().guestDataInfo[0]["vm"], 5'000'000 - 30'000);
    EXPECT_EQ(layer().totalXzVm[1], 30'000);

    // While seated the own player sees no chip of seat bets, but the totals move.
    game.player["isGuest"] = true;
    deliverAndSettle(ID::MSG_RESP_GAME_GUESTXZ_DOWN_NEW, banker::seatBetBody(1, 0, {0, 110'000, 0, 0}, 0));
    EXPECT_EQ(layer().chipsFrom(1), 1u);
    EXPECT_EQ(layer().totalXzVm[1], 110'000);
    // The area's total rose from 30000 to 110000, so another 80000 comes off the seated player's
    // gold although no coin was drawn for it.
    EXPECT_EQ(layer().guestDataInfo[0]["vm"], 5'000'000 - 30'000 - 80'000);

    // A big chip counts as the cap.
    layer().addChipVms(5, 2'500'000, 1);
    // Searched by place, since the other places that have bet keep entries in the same list.
    const auto own = std::find_if(layer().xzVmByPlayers.begin(), layer().xzVmByPlayers.end(),
                                  [](const auto& p) { return p.pos == 5; });
    ASSERT_NE(own, layer().xzVmByPlayers.end());
    EXPECT_EQ(own->vmRects[0], 1'000'000);
}

TEST_F(HundredBetsTest, BadBetNoticesDrawNothingOrACappedAmount) {
    enterByRoom();
    struct ChipCase {
        std::array<std::int32_t, 5> values;
        std::int64_t firstAfter;
    };
    const ChipCase chipCases[] = {
        {{0, 1, 2, 3, 4}, 80'000},             // a zero value: ignored whole
        {{-5, 100, 200, 300, 400}, 80'000},    // negative
        {{2'147'483'647, 1, 2, 3, 4}, 2'147'483'647},  // huge but whole and positive: taken
    };
    for (const ChipCase& c : chipCases) {
        // Back to the defaults before each case, so that 80000 means this notice was ignored and
        // not that an earlier one is still in force.
        HundredBets::resetChipsData();
        deliverAndSettle(ID::MSG_RESP_GAME_CHIPS_DOWN, banker::chipValuesBody(c.values));
        EXPECT_EQ(HundredBets::chipsData()[0], c.firstAfter);
    }
    // The last case was accepted; its huge first value must not carry over into the bets below.
    HundredBets::resetChipsData();

    const std::size_t chips = layer().rectChip_[0].size() + layer().rectChip_[1].size() + layer().rectChip_[2].size() +
                              layer().rectChip_[3].size();
    struct SeatCase {
        std::uint8_t area, chip;
        std::int32_t chair;
    };
    // Areas on the wire run 0 to 3 and so do the seats' chairs. Each case breaks one of the two
    // and must leave the number of coins as it was.
    for (const SeatCase& c : {SeatCase{4, 0, 0}, SeatCase{200, 0, 0}, SeatCase{0, 0, 4}, SeatCase{0, 0, -2}})
        deliverAndSettle(ID::MSG_RESP_GAME_GUESTXZ_DOWN_NEW, banker::seatBetBody(c.area, c.chip, {1, 2, 3, 4}, c.chair));
    EXPECT_EQ(layer().rectChip_[0].size() + layer().rectChip_[1].size() + layer().rectChip_[2].size() +
                  layer().rectChip_[3].size(),
              chips);
    // An unknown place, area 0 (the layer counts from 1) and a negative amount each give back no
    // coin.
    EXPECT_FALSE(layer().addChipVms(7, 1000, 1));
    EXPECT_FALSE(layer().addChipVms(5, 1000, 0));
    EXPECT_FALSE(layer().addChipVms(5, -1, 2));

    // A count far beyond any table is drawn up to the cap.
    std::array<banker::ChipCounts, 4> areas{};
    areas[2] = {2'000'000'000, 0, 0, 0, 0};
    deliverAndSettle(ID::MSG_NOTIFY_TABLE_XZDATA, banker::tableBetsBody(areas, {0, 0, 1, 0}));
    // Compares the whole area and not its growth, so it relies on area 3 having been empty until
    // this notice.
    EXPECT_EQ(layer().rectChip_[2].size(), static_cast<std::size_t>(LayerHundredTable::kMaxChipsPerCount));
}

TEST_F(HundredBetsTest, ATableClearEmptiesTheAreasAndTheManualMark) {
    enterByRoom();
    playUntilState(3);
    betByHand(1, 1);
    // Seen set first, so the check after the clear proves a reset and not a mark that was never
    // there.
    EXPECT_TRUE(layer().onSelfXZClick);
    playUntilState(0);
    EXPECT_FALSE(layer().onSelfXZClick);
    EXPECT_TRUE(layer().xzVmByPlayers.empty());
    for (const auto& area : layer().rectChip_) EXPECT_TRUE(area.empty());
    EXPECT_EQ(areaText(1, "xz_status_lab"), "没有下注");
    EXPECT_EQ(areaText(1, "total_xz_lab"), "0");
    EXPECT_EQ(layer().lastTimesAddVms.size(), 1u) << "the repeat list outlives the round";
}

}  // namespace
