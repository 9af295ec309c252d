// The lucky wheel end to end: the operator's wheel on the shared ledger (draws, winners,
// records) over real HTTP, the game server's wealth and user detail, all on the fake clock.

#include <gtest/gtest.h>

#include <cmath>

#include <engine/Label.h>

#include "Constants.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "config.h"
#include "const.h"
#include "framework_extend/StringHelpers.h"
#include "entertainment/FlashLight.h"
#include "entertainment/LayerLuckdraw.h"
#include "entertainment/LayerLuckdrawHelp.h"
#include "entertainment/LayerLuckdrawRecord.h"
#include "entertainment/LayerRunner.h"
#include "hall/HallFixture.h"
#include "net/NET_CONFIG.h"
#include "pay/LayerPay.h"
#include "pay/LayerQuickPay.h"
#include "pay/LayerThirdDiamond.h"
#include "sim/Ledger.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/OperatorHttp.h"
#include "sim/operator/WheelHttp.h"
#include "sim/scripts/NoticeScript.h"
#include "sim/scripts/UserDetailScript.h"
#include "tq_framework/net/HTTP.h"
#include "user/LayerUserInfo.h"
#include "utils/AwardView.h"
#include "utils/Login.h"
#include "utils/PurchaseEntry.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;
namespace wheel_http = test_support::wheel_http;

// The same uid signs in on the ledger, so client and operator work on one account.
constexpr std::int32_t kUid = static_cast<std::int32_t>(kOwnUid);

// Ids 13..24 on the face: gold of id x 100, except 15 (3 tickets) and 17 (phone credit).
json prizeTable() {
    json prizes = json::object();
    // Ids 1 to 12 get records as well, so a reply naming 12 has to be rejected for being off this
    // face and not for lack of a record. The keys are the ids as text, as the tests that erase a
    // prize rely on.
    for (int id = 1; id <= 24; ++id)
        prizes[std::to_string(id)] = {{"id", id}, {"type", 1}, {"value", id * 100}, {"name", "p" + std::to_string(id)}, {"version", 2}};
    prizes["15"]["type"] = 5;
    prizes["15"]["value"] = 3;
    prizes["17"]["type"] = 2;
    prizes["17"]["value"] = 10;
    return prizes;
}

json vipRows(int freeDraws) {
    json rows = json::array();
    // The row index is the level, from 0 to 12, and each level adds one draw: vipRows(1) gives 1
    // at level 0 and 13 at level 12.
    for (int level = 0; level <= 12; ++level) rows.push_back({{"raffleticketnum", freeDraws + level}});
    return rows;
}

// Puts the wheel layer between two simulated sides that share one ledger: the operator's HTTP
// site, which charges and pays the draws, and the game server, which reports the wealth. A test
// queues prize ids or faulty replies in wheel, opens the layer with open(), presses its buttons
// and moves the fake clock by pumping. It then compares game.player, the client's view, with the
// ledger. The random step and the purchase window are replaced by hooks into this fixture.
class LayerLuckdrawTest : public HallFixture {
protected:
    LayerLuckdrawTest() {
        site = test_support::operator_http::install({pictures, services, content}, ledger);
        wealth = test_support::notice_script::installReplies(server, ledger);
        players = test_support::user_detail_script::installReplies(server);
        // Client and operator get the same prize table and allowance, so a prize id means the same
        // on both sides unless a test changes one of them.
        game.drawConfig = prizeTable();
        game.drawVersion = 2;
        game.vip = vipRows(1);
        game.mallConfig = json::array({{{"goodsId", "g1"}, {"roomid", 1}, {"price", 600}},
                                       {{"goodsId", "g2"}, {"roomid", 2}, {"price", 3000}}});
        // Null means that no winners list is cached. The destructor clears it again because game
        // outlives the fixture.
        game.luckdrawResponse = nullptr;
        wheel = wheel_http::installOnLedger(*site, content, SIGN_KEY(), {prizeTable(), vipRows(1), 7});
        // The client reads its addresses from this table, so the wheel's four requests go to the
        // local content server.
        for (const char* key : {"BULLWHEEL_URL", "DIAMON_LUCKBULL_URL", "LUCKDRAW_URL", "BULLWHEEL_RECORD_URL"})
            HTTP_URL_CONFIG[key] = content.url(path(key));
        savedStep = LayerLuckdraw::randomStep();
        // The hook reads r at the time of the call, so a test can set a new value before each
        // draw.
        LayerLuckdraw::randomStep() = [this] { return r; };
        // Offers are recorded here instead of opening a purchase window, which lets a test check
        // what would have been offered and when.
        utils::purchaseEntrySteps().pay2 = [this](const utils::PayRequest& request) { offers.push_back(request); };
    }
    ~LayerLuckdrawTest() override {
        // Both hooks capture this fixture and outlive it, so they must be put back before it goes;
        // otherwise a later test would call into a destroyed object.
        LayerLuckdraw::randomStep() = savedStep;
        utils::resetPurchaseEntrySteps();
        game.luckdrawResponse = nullptr;
        tq::HTTP::reset();
        pictures.release();
        services.release();
        content.release();
    }
    static std::string path(const std::string& key) {
        static const std::map<std::string, std::string> paths = {
            {"BULLWHEEL_URL", "/index.php?m=Bullwheel"},
            {"DIAMON_LUCKBULL_URL", "/index.php?m=Bullwheel&a=zuan"},
            {"LUCKDRAW_URL", "/index.php?m=Show&a=choujiang"},
            {"BULLWHEEL_RECORD_URL", "/index.php?m=Show&a=lottery"}};
        // at() throws for a key that is not in the table, so a mistyped key shows up at once
        // instead of giving an empty path.
        return paths.at(key);
    }

    // Logs in with these balances on both sides and opens the wheel as the lobby does.
    std::shared_ptr<LayerLuckdraw> open(std::int64_t gold, std::int64_t diamonds = 0, std::int64_t freeDraws = 0) {
        if (!Net.isConnected()) connect();
        // The sign-in ties the uid to the newest connection by its number, so it has to come after
        // connect().
        ledger->signIn(server.connectionsAccepted(), kUid);
        // The balances are written to the ledger and to game.player alike. A later difference
        // between them therefore comes from the draw under test. Tickets start at 0 on both sides.
        ledger->with(kUid, [&](test_support::Account& a) {
            a.gold = static_cast<std::uint64_t>(gold);
            a.diamonds = diamonds;
            a.tickets = 0;
        });
        game.player["vm"] = gold;
        game.player["rm"] = diamonds;
        game.player["ticket"] = 0;
        game.player["lotterydrownum"] = freeDraws;
        // The lobby is entered just once, so a test may call open() again for a fresh wheel with
        // new balances.
        if (!game.curLayer) enterLobby();
        // Removes the previous wheel and the windows over it, so searches below tipLayer do not
        // find leftovers.
        game.tipLayer->removeAllChildren();
        auto layer = LayerLuckdraw::create();
        layer->setTag(1011);
        game.tipLayer->addChild(layer, 99);
        frame();
        return layer;
    }
    // Waits for the pending draw's reply.
    void awaitReply(const LayerLuckdraw& layer) { ASSERT_TRUE(pumpUntil([&] { return !layer.httpOk(); })); }
    // Waits until the game server has answered every wealth request so far.
    void settleWealth() {
        settle();
        pumpFor(0.2);
    }
    bool ledgerMatchesClient() {
        const auto a = ledger->get(kUid);
        // A balance missing from game.player reads as null, which differs from every number, so it
        // counts as a mismatch instead of passing as 0.
        return game.player.value("vm", json()) == json(static_cast<std::int64_t>(a.gold)) &&
               game.player.value("rm", json()) == json(a.diamonds) && game.player.value("ticket", json()) == json(a.tickets);
    }
    static double slotAngle(const LayerLuckdraw& layer, int slot) {
        // Gives the slot's place relative to the pointer, brought into the range above -180 up to
        // 180. A sum of 350 becomes -10, so a slot just left of the pointer is not reported as
        // nearly a full turn away.
        double a = std::fmod(layer.wheel()->rotation() + utils::wheelSlotRotation(slot), 360.0);
        if (a > 180) a -= 360;
        if (a <= -180) a += 360;
        return a;
    }
    template <class T>
    std::shared_ptr<T> popup(LayerLuckdraw& layer) const {
        // Returns the first match below the wheel, or null. With two windows of one type the newer
        // could be missed, so tests that draw repeatedly close each prize first.
        auto all = testsupport::findAll<T>(layer);
        return all.empty() ? nullptr : all.front();
    }
    // The fixture's own clearing empties the whole scene; this empties the toasts only.
    static void clearOwnToasts() {
        if (game.toastLayer) game.toastLayer->removeAllChildren();
    }
    static std::vector<std::string> ownToasts() {
        return game.toastLayer ? testsupport::labelTexts(*game.toastLayer) : std::vector<std::string>{};
    }
    bool toasted(const std::string& text) const {
        auto t = ownToasts();
        // The whole text must match, not a part of it.
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    static std::string key(const char* k) { return std::string(Language::get(k)); }

    test_support::TestHttpServer pictures, services, content;
    std::shared_ptr<test_support::Ledger> ledger = std::make_shared<test_support::Ledger>();
    std::shared_ptr<test_support::operator_http::State> site;
    std::shared_ptr<wheel_http::State> wheel;
    std::shared_ptr<test_support::notice_script::State> wealth;
    std::shared_ptr<test_support::user_detail_script::Players> players;
    // Filled by the purchase hook; a test clears it before the press it wants to look at.
    std::vector<utils::PayRequest> offers;
    std::function<int()> savedStep;
    // The step the wheel gets in place of a random one. The tests use 1 to 10, where 5 puts the
    // middle of the slot exactly under the pointer.
    int r = 5;
};

TEST_F(LayerLuckdrawTest, TheLastFreeDrawTurnsToItsPrizeThenTheGoldButtonShows) {
    // The operator hands out the queued ids in order. Id 13 is slot 1, since the face starts after
    // id 12, and pays 1,300 gold.
    wheel->with([](wheel_http::Replies& w) { w.nextIds = {13}; });
    auto layer = open(50'000, 0, 1);
    EXPECT_TRUE(layer->freeButton()->isVisible());
    EXPECT_FALSE(layer->goldButton()->isVisible());
    EXPECT_TRUE(layer->pickerCover()->isVisible());
    EXPECT_EQ(layer->goldLabel()->string(), "50,000");

    // Counted before the press, so that sent() can tell the new request from earlier ones.
    const std::size_t asked = server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH);
    testsupport::tap(*layer->freeButton());
    awaitReply(*layer);
    EXPECT_TRUE(sent(NET_CONFIG::MSG_REQ_UPDATE_WEALTH, asked)) << "the prize is followed by the wealth";
    ASSERT_EQ(wheel->draws().size(), 1u);
    // Type 1 is the free draw; the gold button sends type 2.
    EXPECT_EQ(wheel->draws()[0]["drawtype"], 1);
    EXPECT_EQ(wheel->draws()[0]["drawtimes"], 1);
    EXPECT_TRUE(layer->inRolling());
    EXPECT_TRUE(layer->glowRing()->isVisible());
    EXPECT_FALSE(layer->rimLight());
    // The record takes the reply at once, while buttons and picker wait for the wheel to stop.
    EXPECT_EQ(game.player["lotterydrownum"], 0);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*layer, "freeCount"))->string(), "0");
    EXPECT_TRUE(layer->freeButton()->isVisible()) << "the mode turns when the wheel stops";

    // Slot 1 turns for 8.3 s, so 8.2 s must still be short of the end and another 0.15 s past it.
    pumpFor(8.2);
    EXPECT_TRUE(layer->inRolling());
    EXPECT_LT(layer->wheel()->rotation(), 2140 + r);
    pumpFor(0.15);
    EXPECT_NEAR(layer->wheel()->rotation(), 2140 + r, 0.01);
    EXPECT_NEAR(slotAngle(*layer, 1), r - 5, 0.01) << "slot 1 under the pointer";
    EXPECT_FALSE(layer->glowRing()->isVisible());
    EXPECT_TRUE(layer->rimLight());
    EXPECT_FALSE(layer->freeButton()->isVisible());
    EXPECT_FALSE(layer->pickerCover()->isVisible());
    EXPECT_TRUE(layer->goldButton()->isVisible());
    EXPECT_EQ(testsupport::findLabel(*layer, LayerLuckdraw::goldCaption(1))->name(), "goldCaption");
    EXPECT_EQ(LayerLuckdraw::goldCaption(1), "消耗金币10000(1倍)");
    EXPECT_FALSE(popup<SpriteFlashLight>(*layer)) << "the popup waits 0.5 s";
    EXPECT_TRUE(layer->inRolling());

    pumpFor(0.5);
    EXPECT_FALSE(layer->inRolling());
    auto prize = popup<SpriteFlashLight>(*layer);
    ASSERT_TRUE(prize);
    EXPECT_EQ(prize->prize()["id"], 13);
    EXPECT_EQ(prize->multiple(), 1);
    EXPECT_EQ(prize->localZOrder(), LayerLuckdraw::kPopupZ);
    settleWealth();
    // A free draw costs nothing: 50,000 + 1,300.
    EXPECT_EQ(game.player["vm"], 51'300);
    EXPECT_TRUE(ledgerMatchesClient());
    EXPECT_EQ(layer->goldLabel()->string(), "51,300");
}

TEST_F(LayerLuckdrawTest, EachPrizeStopsUnderThePointerAfterItsTurn) {
    struct Case {
        int id, r;
        double degrees, seconds;
    };
    // A turn covers 1780 + 30 x (13 - slot) + r degrees in 6.5 + 0.15 x (13 - slot) seconds. Id 13
    // is slot 1, so with r = 5 it gets 1780 + 360 + 5 = 2145 degrees and 6.5 + 1.8 = 8.3 s. Id 24
    // is slot 12 and has the shortest turn, 6.65 s.
    const Case cases[] = {{13, 5, 2145, 8.3}, {24, 7, 1817, 6.65}, {18, 1, 1781 + 30 * 7, 6.5 + 0.15 * 7}, {24, 10, 1820, 6.65}};
    game.vip = vipRows(10);
    // Four free draws go beyond the fixture's allowance of one, so the operator needs the larger
    // table as well as the client; otherwise it would refuse the later draws.
    wheel->useLedger(ledger, {prizeTable(), vipRows(10), 7});
    auto layer = open(50'000, 0, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        r = c.r;
        wheel->with([&](wheel_http::Replies& w) { w.nextIds = {c.id}; });
        EXPECT_DOUBLE_EQ(LayerLuckdraw::turnDegrees(c.id - 12, c.r), c.degrees);
        EXPECT_NEAR(LayerLuckdraw::turnSeconds(c.id - 12), c.seconds, 1e-9);
        testsupport::tap(*layer->freeButton());
        awaitReply(*layer);
        const double start = clock.now();
        // The glow ring goes out when the wheel stops, before the prize window, so it marks the
        // end of the turn itself.
        ASSERT_TRUE(pumpUntil([&] { return !layer->glowRing()->isVisible(); }));
        EXPECT_NEAR(clock.now() - start, c.seconds, 0.1);
        // The same wheel makes all four draws, yet the expected angle is the plain turn from zero.
        // A turn therefore must not add to where the last one ended.
        EXPECT_NEAR(layer->wheel()->rotation(), c.degrees, 0.01);
        const double angle = slotAngle(*layer, c.id - 12);
        EXPECT_NEAR(angle, c.r - 5, 0.01);
        // With r from 1 to 10 the offset runs from -4 to 5 degrees. A slot is 360 / 12 = 30
        // degrees wide, so the pointer stays well inside it.
        EXPECT_GE(angle, -4);
        EXPECT_LE(angle, 5);
        pumpFor(0.6);
        auto prize = popup<SpriteFlashLight>(*layer);
        ASSERT_TRUE(prize);
        // Closed so that popup() finds the next draw's prize and not this one.
        prize->closeScreen();
    }
}

TEST_F(LayerLuckdrawTest, GoldDrawsNeedTwentyThousandAndTenThousandLeftAfterTheCost) {
    struct Case {
        std::int64_t gold;
        int option;  // 1..4: x1, x2, x5, x10
        const char* toastKey;  // nullptr: the draw goes out
        int tier;
    };
    // The amounts sit at the limits. 30,000 at x2 leaves exactly 10,000 and passes, while 29,999
    // leaves 9,999 and fails. 15,000 at x1 falls below the 20,000 needed to draw at all, which has
    // its own toast.
    const Case cases[] = {
        {20'000, 1, nullptr, 0},
        {29'999, 2, "LUCKDRAW_NOENOUGH_VM_TIPS", 1},
        {15'000, 1, "LUCKDRAW_VM_TIPS", 1},
        {30'000, 2, nullptr, 0},
        {109'999, 4, "LUCKDRAW_NOENOUGH_VM_TIPS", 1},
        {60'000, 3, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        wheel->with([](wheel_http::Replies& w) { w.nextIds = {20}; });
        auto layer = open(c.gold);
        layer->selectMultiple(c.option);
        offers.clear();
        clearOwnToasts();
        const std::size_t before = wheel->draws().size();
        testsupport::tap(*layer->goldButton());
        if (!c.toastKey) {
            awaitReply(*layer);
            ASSERT_EQ(wheel->draws().size(), before + 1);
            EXPECT_EQ(wheel->draws().back()["drawtype"], 2);
            EXPECT_EQ(wheel->draws().back()["drawtimes"], layer->multipleNum());
            // Id 20 pays 2,000 gold, and the multiple applies to cost and prize alike: 60,000 at
            // x5 becomes 60,000 - 50,000 + 10,000 = 20,000.
            const std::int64_t expected = c.gold - layer->multipleNum() * 10'000 + 2'000 * layer->multipleNum();
            // Checked before the wealth reply is awaited, because the draw's own reply already
            // carries the new balance.
            EXPECT_EQ(game.player["vm"], expected);
            settleWealth();
            EXPECT_TRUE(ledgerMatchesClient());
            // The longest turn takes 8.3 s and the prize window 0.5 s more, so 9 s is enough for
            // any slot.
            pumpFor(9);
            continue;
        }
        EXPECT_TRUE(toasted(key(c.toastKey)));
        pumpFor(0.9);
        EXPECT_TRUE(offers.empty()) << "the offer waits 1 s";
        pumpFor(0.2);
        ASSERT_EQ(offers.size(), 1u);
        // The offer comes from mallConfig; in both refused cases it has to be the entry with
        // roomid 1, not the dearer one.
        EXPECT_EQ(offers[0].goods["roomid"], c.tier);
        EXPECT_EQ(offers[0].parent.get(), layer.get());
        EXPECT_EQ(offers[0].displayKind, 3);
        EXPECT_EQ(offers[0].source, Constants::PAYSOURCE::LUCK_DRAW_LESS);
        EXPECT_EQ(wheel->draws().size(), before) << "nothing posted";
    }
}

TEST_F(LayerLuckdrawTest, NineDiamondsOpenTheDiamondGoodsOneSecondLater) {
    // The flag decides which window sells the diamonds: "f" opens LayerPay, "t" opens
    // LayerThirdDiamond.
    for (const char* payThird : {"f", "t"}) {
        SCOPED_TRACE(payThird);
        game.PayThird = payThird;
        game.tgoodsConfig = json::array({{{"goodsId", "d1"}, {"price", 600}}, {{"goodsId", "d2"}, {"price", 3000}}});
        // A diamond draw costs 10, so 9 is the highest balance that must be turned away.
        auto layer = open(50'000, 9);
        clearOwnToasts();
        testsupport::tap(*layer->diamondButton());
        EXPECT_TRUE(toasted(key("LUCKDRAW_RM_TIPS")));
        pumpFor(0.9);
        EXPECT_TRUE(testsupport::findAll<LayerPay>(*game.tipLayer).empty());
        EXPECT_TRUE(testsupport::findAll<LayerThirdDiamond>(*game.tipLayer).empty());
        pumpFor(0.2);
        if (std::string(payThird) == "f") {
            auto windows = testsupport::findAll<LayerPay>(*game.tipLayer);
            ASSERT_EQ(windows.size(), 1u);
            EXPECT_EQ(windows[0]->localZOrder(), LayerLuckdraw::kDiamondPayZ);
        } else {
            EXPECT_EQ(testsupport::findAll<LayerThirdDiamond>(*game.tipLayer).size(), 1u);
        }
        EXPECT_TRUE(wheel->draws().empty());
    }
    game.PayThird = "t";
}

TEST_F(LayerLuckdrawTest, TheDiamondDrawListsTheTenPrizesInReplyOrderAndStopsOnTheFirst) {
    // Some ids come twice on purpose: the list has to keep duplicates and order, which a set or a
    // sorted list would lose.
    const std::vector<int> ids = {21, 15, 15, 13, 24, 17, 20, 20, 14, 16};
    wheel->with([&](wheel_http::Replies& w) { w.nextIds.assign(ids.begin(), ids.end()); });
    auto layer = open(50'000, 25);
    testsupport::tap(*layer->diamondButton());
    awaitReply(*layer);
    EXPECT_TRUE(layer->inRolling());
    settleWealth();
    EXPECT_EQ(game.player["rm"], 15);
    // Id 15 is drawn twice at 3 tickets each. The 10 diamonds are charged once for the whole set
    // of ten prizes.
    EXPECT_EQ(game.player["ticket"], 6);
    EXPECT_TRUE(ledgerMatchesClient());
    // Id 21 is slot 9, so the turn takes 6.5 + 0.15 x 4 = 7.1 s. The extra 0.05 s gets past the
    // stop but not past the 0.5 s wait before the panel.
    pumpFor(LayerLuckdraw::turnSeconds(21 - 12) + 0.05);
    EXPECT_NEAR(slotAngle(*layer, 21 - 12), r - 5, 0.01);
    EXPECT_FALSE(popup<LayerRunner>(*layer));
    pumpFor(0.5);
    auto panel = popup<LayerRunner>(*layer);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->prizeIds(), ids);
    EXPECT_FALSE(popup<SpriteFlashLight>(*layer));
    EXPECT_EQ(layer->diamondLabel()->string(), "15");
}

TEST_F(LayerLuckdrawTest, OneDrawInFlightAndTheWheelCannotBeLeftWhileItTurns) {
    wheel->with([](wheel_http::Replies& w) { w.nextIds = {22}; });
    // Gold and diamonds would pay for either kind of draw, so the later presses are held back by
    // the pending request and not by a balance.
    auto layer = open(100'000, 20);
    testsupport::tap(*layer->goldButton());
    testsupport::tap(*layer->goldButton());
    testsupport::tap(*layer->diamondButton());
    // httpOk() is true while a draw waits for its reply and turns false when the reply, an error
    // or the time limit ends the wait.
    EXPECT_TRUE(layer->httpOk());
    awaitReply(*layer);
    EXPECT_EQ(wheel->draws().size(), 1u) << "presses while a draw is pending send nothing";

    clearOwnToasts();
    testsupport::tap(*layer->goldButton());
    EXPECT_TRUE(toasted(key("LUCKDRAW_RUN")));
    clearOwnToasts();
    // A turning wheel holds the player back, and the back key gets the same toast as another
    // press. A draw that is still waiting for its reply does not hold the player.
    testsupport::pressBack();
    EXPECT_TRUE(toasted(key("LUCKDRAW_RUN")));
    EXPECT_TRUE(layer->parent());
    EXPECT_FALSE(layer->picker()->checkBoxAt(1)->isEnabled()) << "the picker is off while the wheel turns";
    EXPECT_EQ(wheel->draws().size(), 1u);

    // Id 22 is slot 10: 6.95 s of turning and 0.5 s until the prize leave about a second to spare.
    pumpFor(8.5);
    EXPECT_TRUE(layer->picker()->checkBoxAt(1)->isEnabled());
    testsupport::pressBack();
    EXPECT_FALSE(layer->parent()) << "the back key closes the idle wheel, its popup with it";
}

TEST_F(LayerLuckdrawTest, ARefusalToastsItsTextAndChangesNothing) {
    // The canned refusal takes the place of the operator's own answer, so the client has to keep
    // gold and free draws as they were.
    wheel->with([](wheel_http::Replies& w) { w.free = wheel_http::refusal("今日次数已用完"); });
    auto layer = open(50'000, 0, 1);
    testsupport::tap(*layer->freeButton());
    awaitReply(*layer);
    EXPECT_TRUE(toasted("今日次数已用完"));
    EXPECT_FALSE(layer->inRolling());
    EXPECT_EQ(game.player["vm"], 50'000);
    EXPECT_EQ(game.player["lotterydrownum"], 1);
    EXPECT_EQ(layer->freeDraws(), 1);
}

TEST_F(LayerLuckdrawTest, ALostDrawReplyToastsTheConnectionErrorAndTakesTheLedgersBalances) {
    wheel->with([](wheel_http::Replies& w) {
        w.nextIds = {20};
        // The switch also hits gold draws. The operator books the draw first and then breaks off
        // the reply, so the ledger moves while the client hears nothing.
        w.breakFree = true;
    });
    auto layer = open(80'000);
    const std::size_t asked = server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH);
    testsupport::tap(*layer->goldButton());
    awaitReply(*layer);
    EXPECT_TRUE(toasted(key("HTTP_CONNECT_ERROR_NOTICE")));
    EXPECT_FALSE(layer->inRolling());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_UPDATE_WEALTH, asked));
    settleWealth();
    // 80,000 - 10,000 for the draw + 2,000 for id 20. The client can learn this just from the
    // wealth request it sends after the error.
    EXPECT_EQ(game.player["vm"], 72'000) << "the operator charged and paid the draw whose reply was lost";
    EXPECT_TRUE(ledgerMatchesClient());

    // The player may press again.
    wheel->with([](wheel_http::Replies& w) {
        w.breakFree = false;
        w.nextIds = {20};
    });
    testsupport::tap(*layer->goldButton());
    awaitReply(*layer);
    EXPECT_TRUE(layer->inRolling());
}

TEST_F(LayerLuckdrawTest, ADrawThatTimesOutIsReleasedAndAsksForTheWealth) {
    wheel->with([](wheel_http::Replies& w) {
        w.nextIds = {20};
        w.delay = 10;  // real time; the client gives up after 6 s of its own clock first
    });
    auto layer = open(80'000);
    const std::size_t asked = server.count(NET_CONFIG::MSG_REQ_UPDATE_WEALTH);
    testsupport::tap(*layer->goldButton());
    // Waits until the operator has recorded the draw, so the time-out below strikes one that is
    // already charged.
    ASSERT_TRUE(pumpUntil([&] { return wheel->draws().size() == 1; }));
    // The limit is 6 s on the fake clock: 5.5 s stays below it, and one second more goes past it.
    pumpFor(5.5);
    EXPECT_TRUE(layer->httpOk()) << "still waiting within the 6 s";
    testsupport::tap(*layer->goldButton());
    pumpFor(1);
    EXPECT_FALSE(layer->httpOk());
    EXPECT_TRUE(toasted(key("HTTP_CONNECT_ERROR_NOTICE")));
    EXPECT_FALSE(layer->inRolling());
    EXPECT_EQ(wheel->draws().size(), 1u) << "the press while waiting sent nothing";
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_UPDATE_WEALTH, asked));
    settleWealth();
    EXPECT_TRUE(ledgerMatchesClient());
    EXPECT_EQ(game.player["vm"], 72'000);
}

TEST_F(LayerLuckdrawTest, AReplyAfterTheWheelClosedOnlyUpdatesTheRecord) {
    wheel->with([](wheel_http::Replies& w) { w.nextIds = {19}; });
    auto layer = open(80'000);
    testsupport::tap(*layer->goldButton());
    // Closes the wheel while the reply is still outstanding, unlike the back key during a turn,
    // which is refused.
    layer->closeScreen();
    EXPECT_FALSE(layer->parent()) << "a pending draw does not keep the player";
    std::weak_ptr<LayerLuckdraw> weak = layer;
    layer.reset();
    // Nothing but the test held the layer after it closed, so the pending request must not own it.
    // Its reply has to cope with a layer that is gone.
    EXPECT_TRUE(weak.expired());
    clearOwnToasts();
    ASSERT_TRUE(pumpUntil([&] { return game.player["vm"] != 80'000; }));
    // Id 19 pays 1,900 gold, so the record ends at 71,900 although no wheel is there to show it.
    EXPECT_EQ(game.player["vm"], 80'000 - 10'000 + 1'900);
    settleWealth();
    EXPECT_TRUE(ledgerMatchesClient());
    // Long enough for a whole turn and its prize window, had the reply started one.
    pumpFor(9);
    EXPECT_TRUE(testsupport::findAll<SpriteFlashLight>(*game.tipLayer).empty());
    EXPECT_TRUE(ownToasts().empty());
}

TEST_F(LayerLuckdrawTest, ABadPrizeIdTurnsNothingButTheBalancesAreApplied) {
    // Taken from the client's table alone, so 20 is an id on the face for which the client has no
    // prize record.
    game.drawConfig.erase("20");
    struct Case {
        const char* what;
        bool diamond;
        json goodsid;
        bool turns;
    };
    // A free draw turns when its id, a number or the same number as text, lies on the face and has
    // a record. A diamond draw needs a list of ten ids, and a single text with commas does not
    // count as one. Null here means that the field is left out of the reply.
    const Case cases[] = {
        {"an id as a text", false, "14", true},
        {"a text that is no number", false, "x14", false},
        {"missing", false, nullptr, false},
        {"a list", false, json::array({13}), false},
        {"off the wheel", false, 99, false},
        {"the last id of the other face", false, 12, false},
        {"on the wheel without a record", false, 20, false},
        {"nine ids", true, json::array({13, 14, 15, 16, 17, 18, 19, 21, 22}), false},
        {"ten ids as a text", true, "13,14,15,16,17,18,19,21,22,23", false},
        {"missing", true, nullptr, false},
        {"ten ids, the first without a record", true, json::array({20, 14, 15, 16, 17, 18, 19, 21, 22, 23}), false},
        {"ten ids, one a text", true, json::array({13, "14", 15, 16, 17, 18, 19, 21, 22, 23}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.diamond ? " (diamond)" : ""));
        // The free reply carries a gain, 600 on top of 50,000, while the diamond reply carries the
        // final balances, 70,000 gold and 30 diamonds.
        json reply = c.diamond ? wheel_http::diamondPrizes({}, 70'000, 30) : wheel_http::freePrize(0, 600);
        if (c.goodsid.is_null()) reply.erase("goodsid");
        else reply["goodsid"] = c.goodsid;
        wheel->with([&](wheel_http::Replies& w) { (c.diamond ? w.diamond : w.free) = reply; });
        auto layer = open(50'000, 40, 1);
        testsupport::tap(c.diamond ? *layer->diamondButton() : *layer->freeButton());
        awaitReply(*layer);
        EXPECT_EQ(layer->inRolling(), c.turns);
        // Checked for the bad ids too: the operator has already booked the draw, so the balances
        // count even when the prize cannot be shown.
        EXPECT_EQ(game.player["vm"], c.diamond ? 70'000 : 50'600);
        if (c.diamond) { EXPECT_EQ(layer->diamondLabel()->string(), "30"); }
        if (!c.diamond && !c.turns) {
            EXPECT_EQ(layer->goldLabel()->string(), "50,600") << "shown at once when nothing turns";
            EXPECT_TRUE(layer->goldButton()->isVisible()) << "the last free draw is used even without a turn";
        }
        pumpFor(9);
        // The prize window belongs to a finished turn, so it has to appear exactly in the cases
        // that turn.
        EXPECT_EQ(!testsupport::findAll<SpriteFlashLight>(*layer).empty() || !testsupport::findAll<LayerRunner>(*layer).empty(),
                  c.turns);
    }
}

TEST_F(LayerLuckdrawTest, TheMultiplePickerSetsTheGoldCaptionAndIsCoveredWhileFreeDrawsAreLeft) {
    auto layer = open(200'000, 0, 1);
    clearOwnToasts();
    // The cover lies over the picker and takes the tap, which answers with a toast and leaves the
    // multiple at 1.
    testsupport::tap(*layer->pickerCover());
    EXPECT_TRUE(toasted(LayerLuckdraw::kPickerLockedText));
    EXPECT_EQ(layer->multipleNum(), 1);

    layer = open(200'000);
    EXPECT_FALSE(layer->pickerCover()->isVisible());
    // Options count from 1 and check boxes from 0, hence the - 1 below. The order starts away from
    // option 1 and ends on it, so each tap really changes the choice.
    const std::pair<int, int> options[] = {{3, 5}, {4, 10}, {2, 2}, {1, 1}};
    for (const auto& [option, multiple] : options) {
        testsupport::tap(*layer->picker()->checkBoxAt(static_cast<std::size_t>(option - 1)));
        EXPECT_EQ(layer->multipleNum(), multiple);
        EXPECT_TRUE(testsupport::findLabel(*layer, LayerLuckdraw::goldCaption(multiple), true)) << multiple;
    }
    EXPECT_EQ(LayerLuckdraw::goldCaption(10), "消耗金币100000(10倍)");
}

// ---- winners ----------------------------------------------------------------------------------

TEST_F(LayerLuckdrawTest, TheWinnersListIsFetchedAtMostThreeTimesAndTheCacheShowsAtOnce) {
    TestHttpReply broken;
    broken.breakAfterHeaders = true;
    // Four broken replies are queued although three are expected, so a fourth attempt would meet
    // the same failure and show up in the request count.
    wheel->with([&](wheel_http::Replies& w) { w.winnersReplies = {broken, broken, broken, broken}; });
    auto layer = open(50'000);
    EXPECT_TRUE(testsupport::findLabel(*layer->winners(), LayerLuckdraw::kLoadingText));
    pumpFor(3);
    EXPECT_EQ(wheel->winnerRequests().size(), 3u);
    // The counter stops at 2 after three requests, so it is not the number of requests sent.
    EXPECT_EQ(layer->failTime(), 2);
    EXPECT_TRUE(testsupport::findLabel(*layer->winners(), LayerLuckdraw::kLoadingText)) << "the panel does not change";

    // A later opening shows the cached list at once; "-1" keeps it.
    game.luckdrawResponse = json::array({{{"user_id", 20002}, {"headerpic", "0"}, {"nickname", "幸运儿"}, {"wingold", 1234567}}});
    wheel->with([&](wheel_http::Replies& w) { w.winnersReplies = {TestHttpReply{200, {}, "text/plain", "-1"}}; });
    layer = open(50'000);
    // open() has run a single frame, so this row must come from the cache and not from the new
    // request.
    ASSERT_TRUE(testsupport::findByName(*layer->winners(), "winner1"));
    const std::size_t asked = wheel->winnerRequests().size();
    ASSERT_TRUE(pumpUntil([&] { return wheel->winnerRequests().size() > asked; }));
    pumpFor(0.3);
    EXPECT_TRUE(testsupport::findLabel(*layer->winners(), "1,234,567"));
    EXPECT_EQ(game.luckdrawResponse.size(), 1u);

    // A body that is no JSON clears the cache and leaves the panel.
    wheel->with([&](wheel_http::Replies& w) { w.winnersReplies = {TestHttpReply{200, {}, "text/plain", "<html>"}}; });
    layer = open(50'000);
    pumpFor(0.5);
    EXPECT_TRUE(game.luckdrawResponse.is_null());
    // The rows on screen stay although the cache behind them is now empty.
    EXPECT_TRUE(testsupport::findLabel(*layer->winners(), "1,234,567"));

    // A list that arrives after the wheel has closed goes to the cache only.
    TestHttpReply late{200, {}, "application/json", R"([{"user_id":5,"nickname":"迟到","wingold":7}])"};
    wheel->with([&](wheel_http::Replies& w) { w.winnersReplies = {late}; });
    layer = open(50'000);
    layer->closeScreen();
    std::weak_ptr<LayerLuckdraw> gone = layer;
    layer.reset();
    ASSERT_TRUE(gone.expired());
    // The bad body above left the cache null, so an array here can only be the late list.
    ASSERT_TRUE(pumpUntil([&] { return game.luckdrawResponse.is_array(); }));
    EXPECT_EQ(game.luckdrawResponse[0]["nickname"], "迟到");
}

TEST_F(LayerLuckdrawTest, WinnerRowsShowWhatTheyHaveAndTheAvatarOpensThePlayerCard) {
    test_support::user_detail_script::UserDetail detail;
    // Just this uid gets a detail on the game server; a request for another player in the list is
    // refused.
    detail.uid = 20002;
    detail.nickname = "幸运儿";
    detail.vm = 900;
    (*players)[20002] = detail;
    // The entries cover a full record, one without uid or gold, one that is no object, and one
    // with its numbers as text. The fifth is valid but comes after three usable ones, so it finds
    // no row.
    json list = json::array({
        {{"user_id", 20002}, {"headerpic", "../../etc/x"}, {"nickname", "一个很长很长的名字"}, {"wingold", 500000}},
        {{"nickname", "无名"}},
        "not an entry",
        {{"user_id", "30003"}, {"wingold", "1200"}},
        {{"user_id", 40004}, {"wingold", 1}},
    });
    TestHttpReply reply{200, {}, "application/json", list.dump()};
    wheel->with([&](wheel_http::Replies& w) { w.winnersReplies = {reply}; });
    auto layer = open(50'000);
    ASSERT_TRUE(pumpUntil([&] { return testsupport::findByName(*layer->winners(), "winner1") != nullptr; }));
    auto rowText = [&](int row, const char* name) {
        auto line = testsupport::findByName(*layer->winners(), "winner" + std::to_string(row));
        auto l = line ? std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*line, name)) : nullptr;
        return l ? l->string() : "<none>";
    };
    EXPECT_EQ(rowText(1, "nickname"), stringex::getShortName(std::string("一个很长很长的名字"), 7, 7));
    EXPECT_EQ(rowText(1, "wingold"), "500,000");
    EXPECT_EQ(rowText(2, "nickname"), "无名");
    EXPECT_EQ(rowText(2, "wingold"), "0");
    EXPECT_EQ(rowText(3, "nickname"), "") << "the entry that is no record is left out";
    EXPECT_EQ(rowText(3, "wingold"), "1,200");
    EXPECT_FALSE(testsupport::findByName(*layer->winners(), "winner4")) << "three rows";
    // Dividers stand between rows, so the last row has none.
    EXPECT_TRUE(testsupport::findByName(*testsupport::findByName(*layer->winners(), "winner2"), "divider"));
    EXPECT_FALSE(testsupport::findByName(*testsupport::findByName(*layer->winners(), "winner3"), "divider"));
    EXPECT_TRUE(pictures.requests().empty()) << "a picture name with a path is not fetched";

    // A row without a uid has no card; the first opens the card with code 10.
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_USER_DETAIL);
    testsupport::tap(*testsupport::findByName(*testsupport::findByName(*layer->winners(), "winner2"), "avatar"));
    pumpFor(0.3);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_USER_DETAIL), before);
    testsupport::tap(*testsupport::findByName(*testsupport::findByName(*layer->winners(), "winner1"), "avatar"));
    ASSERT_TRUE(pumpUntil([&] { return !testsupport::findAll<LayerUserInfo>(*game.tipLayer).empty(); }));
    auto card = testsupport::findAll<LayerUserInfo>(*game.tipLayer).front();
    EXPECT_EQ(card->code(), LayerLuckdraw::kPlayerCardCode);
    EXPECT_EQ(card->shownUid(), 20002);
    EXPECT_FALSE(card->isSelf);
    EXPECT_EQ(card->localZOrder(), LayerLuckdraw::kCardZ);

    // A refused detail opens nothing.
    card->removeFromParent();
    testsupport::tap(*testsupport::findByName(*testsupport::findByName(*layer->winners(), "winner3"), "avatar"));
    // The first row's card already added one request to the count, so this one has to go beyond
    // before + 1.
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_USER_DETAIL, before + 1));
    settle();
    pumpFor(0.3);
    EXPECT_TRUE(testsupport::findAll<LayerUserInfo>(*game.tipLayer).empty());
}

TEST_F(LayerLuckdrawTest, TheOperatorsRecordsAndWinnersFollowTheDraws) {
    // The free draw takes 23, worth 2,300 gold. The gold draw at x2 takes 15, which turns 3
    // tickets into the 6 that the record shows.
    wheel->with([](wheel_http::Replies& w) { w.nextIds = {23, 15}; });
    game.vip = vipRows(1);
    auto layer = open(500'000, 0, 1);
    testsupport::tap(*layer->freeButton());
    awaitReply(*layer);
    pumpFor(9);
    popup<SpriteFlashLight>(*layer)->closeScreen();
    layer->selectMultiple(2);
    testsupport::tap(*layer->goldButton());
    awaitReply(*layer);
    pumpFor(9);
    popup<SpriteFlashLight>(*layer)->closeScreen();
    // The operator keeps its own count of free draws, separate from the client's lotterydrownum.
    EXPECT_EQ(wheel->freeLeft(kUid), 0);

    testsupport::tap(*testsupport::findByName(*layer, "records"));
    auto records = popup<LayerLuckdrawRecord>(*layer);
    ASSERT_TRUE(records);
    ASSERT_TRUE(pumpUntil([&] { return testsupport::findLabel(*records, "使用金币抽奖获得6张奖券") != nullptr; }));
    EXPECT_TRUE(testsupport::findLabel(*records, "使用免费抽奖获得2300金币"));
    EXPECT_EQ(records->localZOrder(), LayerLuckdraw::kDialogZ);

    // A free draw beyond the day's allowance is refused by the operator.
    wheel->with([](wheel_http::Replies& w) { w.nextIds = {13}; });
    game.player["lotterydrownum"] = 1;
    // The client is told that it has a free draw left, so it shows the button and posts. The
    // refusal then comes from the operator's count, which is used up.
    layer = open(500'000, 0, 1);
    testsupport::tap(*layer->freeButton());
    awaitReply(*layer);
    EXPECT_TRUE(toasted("今日免费抽奖次数已用完"));
    EXPECT_FALSE(layer->inRolling());

    // The big winners list the free draw's gold.
    ASSERT_TRUE(pumpUntil([&] { return testsupport::findByName(*layer->winners(), "winner1") != nullptr; }));
    EXPECT_TRUE(testsupport::findLabel(*layer->winners(), "2,300"));
}

TEST_F(LayerLuckdrawTest, TopUpHelpAndRecordsOpenOverTheWheel) {
    auto layer = open(50'000);
    testsupport::tap(*testsupport::findByName(*layer, "topUp"));
    // The top-up window hangs on tipLayer beside the wheel, while help is a child of the wheel,
    // hence the two ways of searching.
    auto quick = testsupport::findAll<LayerQuickPay>(*game.tipLayer);
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_EQ(quick[0]->localZOrder(), LayerLuckdraw::kTopUpZ);
    quick[0]->removeFromParent();
    testsupport::tap(*testsupport::findByName(*layer, "help"));
    auto help = popup<LayerLuckdrawHelp>(*layer);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->localZOrder(), LayerLuckdraw::kDialogZ);
}

// ---- restart ----------------------------------------------------------------------------------

TEST_F(LayerLuckdrawTest, ADrawWhoseReplyIsLostShowsTheLedgersBalancesAfterTheNextLogin) {
    auto logins = test_support::login_script::installReplies(server, {}, ledger);
    logins->script.accounts["acc1"] = "pass1";
    // Maps the login name to the uid already used on the ledger, so the later login finds the
    // balances that the lost draw left behind.
    logins->uids["acc1"] = kUid;
    logins->script.reply.daily = test_support::login_script::Daily{};
    // The diamond draw moves gold, diamonds and tickets at once: 10 diamonds for 3 tickets and
    // 1,300 + 1,400 + 1,600 + 1,800 + 1,900 + 2,100 + 2,200 + 2,300 + 2,400 gold.
    wheel->with([](wheel_http::Replies& w) {
        w.nextIds = {15, 13, 14, 16, 18, 19, 21, 22, 23, 24};
        w.delay = 30;  // real time: held until the test ends, so the client never sees it
    });
    auto layer = open(50'000, 25);
    testsupport::tap(*layer->diamondButton());
    // The draw has to be booked before the restart; without this wait the old balances could still
    // be the right ones.
    ASSERT_TRUE(pumpUntil([&] { return wheel->draws().size() == 1; }));
    const auto charged = ledger->get(kUid);
    ASSERT_EQ(charged.diamonds, 15) << "the operator applied the draw";
    ASSERT_EQ(charged.gold, 50'000u + 17'000u);
    ASSERT_EQ(charged.tickets, 3);
    // The state a restart interrupts: the ledger has moved on, while the client still waits and
    // shows its old balances.
    EXPECT_TRUE(layer->httpOk());
    EXPECT_EQ(game.player["rm"], 25);
    EXPECT_EQ(game.player["vm"], 50'000);

    // A restart: a fresh run state, a new connection and the login on the same ledger.
    layer->removeFromParent();
    layer.reset();
    // Drops the request that is still open, so its reply cannot reach the new run and update the
    // balances in place of the login.
    tq::HTTP::reset();
    // Clears the run state, the layers and the server address included, so these are set up again
    // before connecting. Toasts get the higher order and lie above the popups.
    resetGame();
    game.serverHosts.LOGIN_URL = server.host();
    game.tipLayer = engine::Layer::create();
    game.toastLayer = engine::Layer::create();
    director.runningScene()->addChild(game.tipLayer, 3);
    director.runningScene()->addChild(game.toastLayer, 4);
    connect();
    utils::login(std::string("acc1"), std::string("pass1"));
    // The balances were wiped by the reset, so their return shows that the login has filled them
    // in.
    ASSERT_TRUE(pumpUntil([&] { return game.player.contains("rm") && game.player.contains("vm"); }));
    settleWealth();
    EXPECT_EQ(game.player["rm"], 15);
    // 50,000 + 17,000 from the nine gold prizes; diamonds fall from 25 to 15, and id 15 brings the
    // 3 tickets.
    EXPECT_EQ(game.player["vm"], 67'000);
    EXPECT_EQ(game.player["ticket"], 3);
    EXPECT_TRUE(ledgerMatchesClient());
}

}  // namespace
