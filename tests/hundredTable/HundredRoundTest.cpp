// The cards and the end of a round at the hundred-player table: the deal, the reveal and its
// badges, the chip settlement in its two phases, the settlement popup's waits, the reward pool
// and its win notice. Whole rounds run against the round runner on the fake clock; the
// settlement cases run on a live table with chips laid by hand.

#include <gtest/gtest.h>

#include <engine/Audio.h>
#include <engine/Label.h>

#include <map>
#include <set>

#include "hundredTable/HundredRound.h"
#include "hundredTable/LayerHundredPanels.h"
#include "table/LayerTableView.h"
#include "utils/Format.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using testsupport::findByName;
using testsupport::tap;
using json = nlohmann::json;
namespace R = HundredRound;

engine::Audio& audio() { return engine::Audio::shared(); }

std::size_t chipSprites(LayerHundredTable& t) { return t.chipLayer->children().size(); }

// Hands are numbered 1 to 5: 1 to 4 are the betting areas and 5 is the banker. The badge is found
// by its node name, so it counts as soon as the node is attached to the table.
bool hasBadge(LayerHundredTable& t, int hand) { return t.getChildByName("bankerCardType" + std::to_string(hand)) != nullptr; }

class HundredRoundTest : public HundredFixture {
protected:
    // The cases time and count steps by the effects played, so the effect setting is switched on
    // before the table exists.
    HundredRoundTest() { game.setting["enableEffect"] = true; }
    // One result row serves all the rounds of a run: areas 1 and 3 win, 2 and 4 lose. The
    // whole-round cases rely on it, for instance when they bet on area 1 and expect a win.
    banker::RoundSettings settings() const override {
        banker::RoundSettings s;
        s.results = {{true, false, true, false}};
        return s;
    }
    // The scheduler's own time, which moves only as the tests play or pump, so differences between
    // two readings can be compared within hundredths of a second.
    double now() { return engine::Director::instance().scheduler().now(); }
    void status(std::int32_t state, std::uint8_t seconds) {
        deliverAndSettle(ID::MSG_RESP_GAME_STATUS_DOWN, banker::statusBody(state, seconds));
    }
    // Five hands of three cards, the type and the win flag; the banker's first on the wire.
    static banker::Hand hand(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t type, std::uint8_t win) {
        return {a, b, c, type, win};
    }
    // Sends the cards as the server's message would. Whether the table acts on them depends on the
    // state it was last given, so a case calls status() first.
    void reveal(const banker::Hand& bankerHand, const std::array<banker::Hand, 4>& areas) {
        deliverAndSettle(ID::MSG_RESP_GAME_SEECARD_DOWN, banker::cardsBody(bankerHand, areas));
    }
    // A failed ASSERT here returns from this helper alone and the calling case runs on, so callers
    // wait for the chip or the bet afterwards. The extra frame lets the tap take effect before the
    // next step.
    void tapArea(int area) {
        auto button = findByName(layer(), "bankerinfo" + std::to_string(area));
        ASSERT_TRUE(button);
        tap(*button);
        frame();
    }
    // A table with its hands placed and no chips, in the reveal state.
    void handsOnTable() {
        enterByRoom();
        status(3, 15);  // no deal ran: the hands are placed at once
        // The clear takes the hands away together with any chips, so the hands have to be laid
        // again after it. In the opposite order the table would be left without cards.
        layer().clearTable();
        layer().addBankerCards();
    }
};

// Follows one round from the deal to the final gold label. The steps build on each other: the deal
// places the hands, the two bets supply chips, the reveal is sampled frame by frame, and the last
// checks compare the client's gold with the ledger.
TEST_F(HundredRoundTest, AWholeRoundDealsRevealsSettlesAndShowsTheServersGold) {
    enterByRoom();
    playUntilState(1);
    // Cleared here so that the counts below cover this deal alone and take in nothing played on
    // the way to state 1.
    audio().clearPlayed();
    // 0x1011 comes just before state 2: the second deal stops the first.
    for (int i = 0; i < 200 && layer().gameStatus != 2; ++i) play(0.02, 0.02);
    ASSERT_EQ(layer().gameStatus, 2);
    play(1.0);
    // A look one second in, to prove that the deal takes time. Without it, hands placed at once
    // would also pass the card counts below.
    EXPECT_FALSE(layer().undispatchCards.empty()) << "the fan is still on the table mid-deal";
    play(1.4);
    // Five hands with three passes give 5 x 3 = 15 sounds. A first deal that ran on beside the
    // second would push the count above that.
    EXPECT_EQ(audio().effectCount(R::kDealSound), 15u) << "banker and areas 1 to 4, three passes";
    EXPECT_EQ(audio().effectCount(R::kDealEndSound), 1u);
    EXPECT_TRUE(layer().undispatchCards.empty()) << "the five cards left in the fan are gone";
    EXPECT_EQ(layer().cardLayer->children().size(), 15u);
    for (const auto& cards : layer().playerCardsSp) EXPECT_EQ(cards.size(), 3u);
    EXPECT_FALSE(layer().sendCardsaction);
    ASSERT_TRUE(layer().countdownRunning());

    playUntilState(3);
    const auto n0 = layer().leftTime.value_or(0);
    play(2.0);
    // Two seconds must take exactly 2 off the display. A second timer left running from an earlier
    // state would take 4. The max covers a countdown that had less than 2 left and stops at 0.
    EXPECT_EQ(layer().leftTime.value_or(0), std::max(0, n0 - 2)) << "exactly one timer counts down";

    // Changes the client's copy of the gold only; the ledger is not touched. The closing checks
    // demand that this copy equals the ledger again.
    game.player["vm"] = 1'000'000;
    tapArea(1);
    // Waits until the first chip is on the table before tapping the next area, so that each tap is
    // matched to its own chip: the count goes to 1, then to 2.
    ASSERT_TRUE(pumpUntil([&] { return layer().chipsFrom(LayerHundredTable::kOwnLocation) == 1; }));
    tapArea(2);
    ASSERT_TRUE(pumpUntil([&] { return layer().chipsFrom(LayerHundredTable::kOwnLocation) == 2; }));

    // The reveal: hands 5, 1, 2, 3, 4, each badge 0.3 s after its hand started, 0.5 s apart.
    for (int i = 0; i < 4000 && layer().showSeeCardCards.is_null(); ++i) play(0.02, 0.02);
    ASSERT_FALSE(layer().showSeeCardCards.is_null());
    // The moment the cards were stored. All the times below are measured from here and are
    // accurate to one 0.02 s step.
    const double notice = now();
    std::map<int, double> badgeAt, turnAt;  // a hand starts when its slot 3 starts turning
    // Stays at -1 until the first settlement sound is heard; the test for a negative value keeps
    // later sounds from overwriting that first time.
    double settleAt = -1;
    audio().clearPlayed();
    // 200 steps of 0.02 s sample 4 s, enough for the last hand to start at about 2.0 s, its badge
    // at 2.3 s and the settlement at 2.5 s.
    for (int i = 0; i < 200; ++i) {
        play(0.02, 0.02);
        for (int h = 1; h <= 5; ++h) {
            if (!badgeAt.count(h) && hasBadge(layer(), h)) badgeAt[h] = now() - notice;
            // Hand h is stored at index h - 1 and slot 3 at index 2, so the banker's third card is
            // playerCardsSp[4][2].
            const auto& slot3 = layer().playerCardsSp[static_cast<std::size_t>(h - 1)][2];
            // A turning card changes its horizontal scale, so the first sample that is off the
            // resting scale marks the start. The count() check keeps that first time, because the
            // scale goes on changing during the turn.
            if (!turnAt.count(h) && std::abs(slot3->scaleX() - R::kHandScale) > 1e-3) turnAt[h] = now() - notice;
        }
        if (settleAt < 0 && audio().effectCount(R::kSettleSound) > 0) settleAt = now() - notice;
    }
    ASSERT_EQ(badgeAt.size(), 5u);
    ASSERT_EQ(turnAt.size(), 5u);
    // The banker's hand opens the reveal, so its start is the zero point for the others. In order
    // 5, 1, 2, 3, 4 they start at 0, 0.5, 1.0, 1.5 and 2.0 s.
    const double first = turnAt[R::kBankerHand];
    for (std::size_t k = 0; k < R::kHandOrder.size(); ++k) {
        const int h = R::kHandOrder[k];
        // The tolerance of 0.03 s is just above the 0.02 s sampling step; coarser sampling would
        // need a wider one.
        EXPECT_NEAR(turnAt[h] - first, 0.5 * static_cast<double>(k), 0.03) << "hand " << h;
        EXPECT_NEAR(badgeAt[h] - turnAt[h], 0.3, 0.05) << "hand " << h;
    }
    EXPECT_EQ(audio().effectCount(R::kFlipSound), 15u);
    EXPECT_NEAR(settleAt - first, 2.5, 0.05) << "the chips move after the last badge";
    EXPECT_LT(first, 0.1);

    play(6.5);  // phase 2 is over; the next round has not begun
    ASSERT_EQ(layer().gameStatus, 5);
    EXPECT_EQ(chipSprites(layer()), 0u) << "every chip left the table";
    // The ledger is the server side's account, read only after the settlement is over. The
    // player's field and the label on the table are both compared with this one value.
    const std::int64_t gold = static_cast<std::int64_t>(table->ledger->with(kOwnUid, [](test_support::Account& a) { return a.gold; }));
    EXPECT_EQ(utils::wholeField(game.player, "vm").value_or(-1), gold);
    auto goldLb = std::dynamic_pointer_cast<engine::Label>(layer().getChildByName("myGoldLb"));
    ASSERT_TRUE(goldLb);
    EXPECT_EQ(goldLb->string(), utils::transNumber4(gold));
}

// Two ways a reveal must not reach the settlement. Four chips, one on each area, serve as the
// witness: they are still there after both attempts, since only a settlement or a clear would take
// them.
TEST_F(HundredRoundTest, ARevealOutsideItsStateOrWithAnEmptyCardStopsShort) {
    handsOnTable();
    for (int area = 1; area <= 4; ++area) layer().addChipVms(LayerHundredTable::kOwnLocation, 80'000, area);
    const auto good = hand(0x01, 0x12, 0x23, 0, 1);
    reveal(hand(0x05, 0x16, 0x27, 0, 0), {good, good, good, good});  // state 3: ignored
    // Six seconds is well past the 2.5 s a complete reveal needs before its chips move, so a
    // missing badge is not merely a late one.
    pumpFor(6);
    for (int h = 1; h <= 5; ++h) EXPECT_FALSE(hasBadge(layer(), h));
    EXPECT_EQ(chipSprites(layer()), 4u) << "the chips stay until the next clear";

    status(4, 8);
    audio().clearPlayed();
    // The second card of area 2 is 0x00, the empty card. The banker and area 1 come earlier in the
    // order and get their badges; the reveal ends at area 2, so areas 3 and 4 stay without one
    // although their cards are good.
    reveal(hand(0x05, 0x16, 0x27, 0, 0), {good, hand(0x03, 0x00, 0x24, 1, 1), good, good});
    pumpFor(6);
    EXPECT_TRUE(hasBadge(layer(), 5));
    EXPECT_TRUE(hasBadge(layer(), 1));
    for (int h : {2, 3, 4}) EXPECT_FALSE(hasBadge(layer(), h)) << "hand " << h;
    EXPECT_EQ(audio().effectCount(R::kSettleSound), 0u) << "no chip settlement";
    EXPECT_EQ(chipSprites(layer()), 4u);
}

// Checks the pure calculations behind the settlement without a table animation: who gets each
// chip, how a share is cut, which area goes first, and when each chip leaves.
TEST_F(HundredRoundTest, ChipsOfAWinningAreaGoByShareFromTheLastChip) {
    struct Case {
        const char* name;
        // Index i holds the share of location i + 1, so index 4 is the player's own and index 5
        // the crowd's.
        std::array<double, 6> shares;
        std::size_t n;
        std::vector<int> expected;  // walking from the last chip
    };
    // A location takes its share of n rounded down, in rising order of location, and the crowd
    // gets the rest. With 5 chips, a share of 0.5 gives 2.5, cut to 2 for location 1, and the
    // remaining 3 go to location 6. With shares summing above 1, the first takes all 3 and nothing
    // is left for the others.
    const Case cases[] = {
        {"seat 2 a quarter, own three quarters", {0, 0.25, 0, 0, 0.75, 0}, 8, {2, 2, 5, 5, 5, 5, 5, 5}},
        {"own alone", {0, 0, 0, 0, 1, 0}, 4, {5, 5, 5, 5}},
        {"what no share takes goes to the crowd", {0.5, 0, 0, 0, 0, 0.1}, 5, {1, 1, 6, 6, 6}},
        {"shares above 1 in sum are cut at n", {1, 1, 0, 0, 1, 0}, 3, {1, 1, 1}},
        {"no chips", {1, 0, 0, 0, 0, 0}, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(R::payoutLocations(c.n, c.shares), c.expected) << c.name;

    EXPECT_DOUBLE_EQ(R::share(20'000, 80'000), 0.25);
    // 200,000 of 80,000 would be 2.5, which is cut to 1 so that one bettor cannot claim more chips
    // than the area holds.
    EXPECT_DOUBLE_EQ(R::share(200'000, 80'000), 1.0);
    EXPECT_DOUBLE_EQ(R::share(0, 80'000), 0.0);
    EXPECT_DOUBLE_EQ(R::share(10, 0), 1.0) << "no division by a zero total";

    // Losing areas come first and winning areas after them, each group in rising order: with 1 and
    // 3 winning, the order is 2, 4, 1, 3.
    EXPECT_EQ(R::settlementOrder({true, false, true, false}), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(R::settlementOrder({true, true, true, true}), (std::vector<int>{1, 2, 3, 4}));

    // The sizes lie on both sides of 20, the limit for different delays. Large piles therefore
    // leave in groups: 1000 chips in at most 20 waves, and the last wave still starts within a
    // second.
    for (std::size_t n : {1u, 7u, 8u, 19u, 20u, 21u, 200u, 1000u}) {
        std::set<double> waves;
        for (std::size_t i = 1; i <= n; ++i) {
            const double d = R::waveDelay(i, n);
            EXPECT_GE(d, 0);
            EXPECT_LT(d, 1.0);
            waves.insert(d);
        }
        EXPECT_LE(waves.size(), 20u) << n << " chips";
        EXPECT_DOUBLE_EQ(R::waveDelay(n, n), 0) << "the last chip leaves first";
    }
}

// Follows real sprites to where they vanish. Seat 2 holds 200,000 of 800,000, a share of 0.25, and
// the player 600,000, a share of 0.75, so of 8 chips 2 must fly to the seat, 6 to the avatar and
// none to the crowd.
TEST_F(HundredRoundTest, PaidChipsLandOnTheSeatAndTheOwnAvatar) {
    handsOnTable();
    // Area 1: 2 chips of seat 2 and 6 own chips, the total the server reports.
    for (int i = 0; i < 2; ++i) layer().addChipVms(2, 100'000, 1);
    for (int i = 0; i < 6; ++i) layer().addChipVms(LayerHundredTable::kOwnLocation, 100'000, 1);
    layer().updateBetBankerInfo(1, {{"totalvm", 800'000}});
    pumpFor(1.1);  // the bets have landed
    // Holds its own pointers to the sprites, taken before the payout empties rectChip_, so they
    // can still be asked for their parent after the table has let go of them.
    std::vector<std::shared_ptr<engine::Node>> chips;
    for (const auto& c : layer().rectChip_[0]) chips.push_back(c.sp);
    R::payArea(layer(), 1);
    std::vector<engine::Vec2> last(chips.size());
    // 60 frames of 1/30 s are 2 s of flight. A chip's position is kept only while it has a parent,
    // so what remains is the last place it was seen before removal.
    for (int f = 0; f < 60; ++f) {
        for (std::size_t i = 0; i < chips.size(); ++i)
            if (chips[i]->parent()) last[i] = chips[i]->position();
        pumpFor(1.0 / 30);
    }
    const engine::Vec2 seat2 = game.BankerPlayerPositions.at(2);
    const engine::Vec2 own = layer().getChildByName("myAvatar")->position() + engine::Vec2{20, 0};
    EXPECT_EQ(layer().bettorPoint(LayerHundredTable::kOwnLocation), own);
    int toSeat = 0, toOwn = 0, toCrowd = 0;
    const engine::Vec2 crowd = layer().bettorPoint(LayerHundredTable::kOffSeatLocation);
    // The last sample can be up to a frame short of the target, hence a box of 40 units on either
    // side instead of an exact match.
    auto near = [](engine::Vec2 a, engine::Vec2 b) { return std::abs(a.x - b.x) < 40 && std::abs(a.y - b.y) < 40; };
    for (std::size_t i = 0; i < chips.size(); ++i) {
        EXPECT_FALSE(chips[i]->parent()) << "removed on arrival";
        toSeat += near(last[i], seat2);
        toOwn += near(last[i], own);
        toCrowd += near(last[i], crowd);
    }
    EXPECT_EQ(toSeat, 2);
    EXPECT_EQ(toOwn, 6);
    EXPECT_EQ(toCrowd, 0);
    EXPECT_TRUE(layer().rectChip_[0].empty());
}

// Each area starts with 3 chips. In phase 1 a losing area is emptied and a winning one is raised
// to 6 by the bank's chips; in phase 2 the winners' chips go out. With all four winning, 4 x 6 =
// 24 lie between the phases; with area 2 alone, 6.
TEST_F(HundredRoundTest, AllWinPaysInPhaseOneAndPaysOutInPhaseTwoAllLoseOnlyCollects) {
    struct Case {
        std::array<bool, 4> wins;
        std::size_t afterPhaseOne;  // chips on the table once phase 1 is done
    };
    const Case cases[] = {{{true, true, true, true}, 4 * 2 * 3}, {{false, false, false, false}, 0},
                          {{false, true, false, false}, 2 * 3}};
    handsOnTable();
    for (const Case& c : cases) {
        layer().clearTable();
        // Odd areas are filled from seat 1 and even ones from the crowd, so both kinds of bettor
        // are paid and collected in the same run.
        for (int area = 1; area <= 4; ++area)
            for (int i = 0; i < 3; ++i) layer().addChipVms(area % 2 ? 1 : LayerHundredTable::kOffSeatLocation, 80'000, area);
        pumpFor(1.1);
        audio().clearPlayed();
        R::settleChips(layer(), c.wins);
        // The fourth area begins at 3 s and is done by 4.6 s, while phase 2 starts at 5 s. The
        // check at 4.9 s fits between the two; changing either delay means moving it.
        pumpFor(4.9);  // phase 1: four areas 1 s apart, each done within 1.6 s
        EXPECT_EQ(chipSprites(layer()), c.afterPhaseOne);
        EXPECT_EQ(audio().effectCount(R::kSettleSound), 4u) << "once per area with chips";
        pumpFor(2.5);  // phase 2 starts 2 s after the fourth area began
        EXPECT_EQ(chipSprites(layer()), 0u);
        for (const auto& area : layer().rectChip_) EXPECT_TRUE(area.empty());
    }
}

TEST_F(HundredRoundTest, SettlementPopupWaitsFourSecondsStaysTwoAndNeverOpensAfterLeaving) {
    enterByRoom();
    // Looks the popup up in the shared tip layer, not through the table, so it would also be found
    // after the table has gone.
    auto popup = [] {
        for (const auto& child : game.tipLayer->children())
            if (auto js = std::dynamic_pointer_cast<LayerHundredJS>(child)) return js;
        return std::shared_ptr<LayerHundredJS>();
    };
    const Bytes js = banker::settlementBody(120'000, -120'000, {{5, "甲", 30101}});
    deliverAndSettle(ID::MSG_NOTIFY_PLAYER_JS, js);
    // 3.9 s and then 4.1 s close in on the 4 s wait from both sides. The same is done for the
    // stay: at 5.9 s the popup is still open, at 6.2 s it is gone.
    pumpFor(3.9);
    EXPECT_FALSE(popup());
    pumpFor(0.2);
    ASSERT_TRUE(popup());
    // The table's own reference must be the popup on show, and it must be dropped when the popup
    // closes, as checked below.
    EXPECT_EQ(layer().balance, popup());
    pumpFor(1.8);
    EXPECT_TRUE(popup());
    pumpFor(0.3);
    EXPECT_FALSE(popup());
    EXPECT_FALSE(layer().balance);

    // The next round's clear keeps an open popup.
    deliverAndSettle(ID::MSG_NOTIFY_PLAYER_JS, js);
    pumpFor(4.1);
    ASSERT_TRUE(popup());
    status(0, 5);
    EXPECT_TRUE(popup());
    pumpFor(2.1);
    EXPECT_FALSE(popup());

    // The own exit in between: no popup in the lobby.
    deliverAndSettle(ID::MSG_NOTIFY_PLAYER_JS, js);
    pumpFor(1);
    deliverAndSettle(ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, banker::seatLeftBody(kOwnUid, 0));
    // The pump ends about 5 s after the notice, past the 4 s wait but before a popup opened then
    // would have closed itself, so a wrongly opened one would still be seen.
    pumpFor(4);
    EXPECT_FALSE(popup());
}

// Over whole rounds of the server: a round watched without a bet shows the others' results
// and no own one; a round with a bet shows the own win, which the ledger paid once.
TEST_F(HundredRoundTest, TheSettlementShowsTheOwnResultOnlyAfterAnOwnBet) {
    enterByRoom();
    auto popup = [] {
        for (const auto& child : game.tipLayer->children())
            if (auto js = std::dynamic_pointer_cast<LayerHundredJS>(child)) return js;
        return std::shared_ptr<LayerHundredJS>();
    };
    const auto gold = [&] {
        return static_cast<std::int64_t>(table->ledger->with(kOwnUid, [](test_support::Account& a) { return a.gold; }));
    };
    const std::int64_t start = gold();
    playUntilState(5);
    // Looks every 0.1 s and stops at the first sight of the popup, because it stays for only two
    // seconds and one long pump could pass over it.
    for (int i = 0; i < 100 && !popup(); ++i) play(0.1);
    ASSERT_TRUE(popup());
    EXPECT_FALSE(testsupport::findLabel(*popup(), "你赢了"));
    EXPECT_FALSE(testsupport::findLabel(*popup(), "你输了"));
    EXPECT_FALSE(popup()->getChildByName("ownAmount"));
    // The lines of the other players must be there, so the missing own result comes from the
    // missing bet and not from an empty popup.
    EXPECT_FALSE(testsupport::findAllByName(*popup(), "jsLine").empty());
    EXPECT_EQ(gold(), start);

    playUntilState(3);
    layer().selectBankerChipIdx = 1;
    tapArea(1);  // area 1 wins every round here
    // Waits for the bet to be registered before the round is moved on; otherwise the betting could
    // end before the stake counts.
    ASSERT_TRUE(pumpUntil([&] { return !layer().lastTimesAddVms.empty(); }));
    playUntilState(5);
    for (int i = 0; i < 100 && !popup(); ++i) play(0.1);
    ASSERT_TRUE(popup());
    EXPECT_TRUE(testsupport::findLabel(*popup(), "你赢了"));
    EXPECT_TRUE(testsupport::findLabel(*popup(), "80000"));
    // The 80,000 is the net gain: the stake left the gold at the bet and came back with as much
    // again. A win paid twice would show here.
    EXPECT_EQ(gold(), start + 80'000);
    EXPECT_EQ(utils::wholeField(game.player, "vm").value_or(-1), gold());
}

// Both waits are on the global scheduler and hold the table weakly.
class HundredWaitsTest : public HundredRoundTest {
protected:
    // Starts both waits, 4 s for the settlement popup and 2 s for the pool, and removes the table
    // after about 0.5 s, while both are pending. A reload replaces the scene by one of its own
    // kind, a switch goes to the hall.
    void leaveBeforeTheWaitsEnd(bool reload) {
        enterByRoom();
        deliverAndSettle(ID::MSG_NOTIFY_PLAYER_JS, banker::settlementBody(1, -1, {}));
        deliverAndSettle(ID::MSG_RESP_GAME_LOTTERY_DOWN, banker::lotteryBody({2, 500, 5, 30101, "甲", "0", 900}));
        pumpFor(0.5);
        if (reload) runningHundredScene()->reload();
        else ASSERT_TRUE(display::switchScene(display::kSceneHall));
        pumpFor(7);
        // The tip layer must still exist after the change of scene, or the loop below would have
        // nothing to look through.
        ASSERT_TRUE(game.tipLayer);
        for (const auto& child : game.tipLayer->children()) {
            EXPECT_FALSE(std::dynamic_pointer_cast<LayerHundredJS>(child));
            EXPECT_FALSE(std::dynamic_pointer_cast<LayerHundredPool>(child));
        }
    }
};

TEST_F(HundredWaitsTest, ReloadBeforeTheWaitsEndOpensNothing) { leaveBeforeTheWaitsEnd(true); }
TEST_F(HundredWaitsTest, SceneSwitchBeforeTheWaitsEndOpensNothing) { leaveBeforeTheWaitsEnd(false); }

TEST_F(HundredRoundTest, PoolCounterPadsToElevenDigitsAndAWinOfKindTwoOpensThePool) {
    // Short numbers are filled with zeros on the left up to 11 digits; a number of 12 digits is
    // shown whole and not cut.
    EXPECT_EQ(LayerHundredTable::poolDigits(123456), "00000123456");
    EXPECT_EQ(LayerHundredTable::poolDigits(123456789012), "123456789012");
    enterByRoom();
    auto counter = std::dynamic_pointer_cast<engine::LabelAtlas>(findByName(layer(), "poolLb"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->string(), "00008888888") << "the snapshot's pool";
    deliverAndSettle(ID::MSG_RESP_GAME_REWARDPOOL_DOWN, banker::rewardPoolBody(123456));
    EXPECT_EQ(counter->string(), "00000123456");

    auto pool = [] {
        for (const auto& child : game.tipLayer->children())
            if (std::dynamic_pointer_cast<LayerHundredPool>(child)) return child;
        return engine::NodePtr();
    };
    // The first value is the kind, the second arrives as lastvm and the last as poolvm. Kind 1
    // updates poolData without opening anything, even after 3 s.
    deliverAndSettle(ID::MSG_RESP_GAME_LOTTERY_DOWN, banker::lotteryBody({1, 700, 5, 30101, "甲", "0", 9000}));
    pumpFor(3);
    EXPECT_FALSE(pool()) << "kind 1 only keeps the data";
    EXPECT_EQ(layer().poolData["lastvm"], 700);
    deliverAndSettle(ID::MSG_RESP_GAME_LOTTERY_DOWN, banker::lotteryBody({2, 800, 5, 30101, "甲", "0", 9100}));
    // 1.9 s and then 2.1 s enclose the 2 s wait between a win of kind 2 and the opening of the
    // pool.
    pumpFor(1.9);
    EXPECT_FALSE(pool());
    pumpFor(0.2);
    ASSERT_TRUE(pool());
    EXPECT_EQ(pool()->localZOrder(), LayerHundredTable::kPoolZ);
    EXPECT_EQ(layer().poolview, pool());
    EXPECT_EQ(layer().poolData["poolvm"], 9100);

    // The chart is opened before the rows arrive, so the message has to reach a chart that is
    // already on show.
    layer().openChart();
    auto chart = std::dynamic_pointer_cast<LayerTrendChart>(layer().chartview);
    ASSERT_TRUE(chart);
    std::array<std::array<std::uint8_t, 4>, 10> rows{};
    rows[0] = {1, 0, 1, 1};
    deliverAndSettle(ID::MSG_RESP_GAME_CHART_DOWN, banker::chartBody(rows));
    EXPECT_EQ(chart->data, layer().chartData) << "an open chart redraws with the new rows";
    // Checks a value from the wire as well, since two equal but outdated tables would pass the
    // comparison above. The third entry of the first row was sent as 1.
    EXPECT_EQ(chart->data[0][2], 1);
}

}  // namespace
