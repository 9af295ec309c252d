/*
 * Checks how a player's gold, payments and VIP level lead to room levels, goods, pay windows,
 * prize updates and relief dialogs. The tests write json into the global game object, call the
 * utils functions, then read the result, the changed player record or the nodes added under the
 * three layers held in game. Requests for wealth or relief and the pay prompt pass through
 * replaceable hooks, which the tests fill with recorders. A derived fixture must call
 * ValuesTest::SetUp before its own steps, because that call resets the game, the configuration and
 * the hooks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Constants.h"
#include "LanguageConfig.h"
#include "MainLayer.h"
#include "Tag.h"
#include "config.h"
#include "game.h"
#include "pay/LayerPay.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"
#include "utils/PlayerValues.h"
#include "utils/PurchaseEntry.h"

using nlohmann::json;

namespace {

class ValuesTest : public testsupport::EngineTest {
protected:
    // The resets come before the layers are stored in game, so the layers are put into a fresh
    // state and not cleared again. The z orders place alerts above the tip layer and toasts above
    // both.
    void SetUp() override {
        resetGame();
        resetConfig();
        utils::resetValueHooks();
        utils::resetPurchaseEntrySteps();
        scene = engine::Scene::create();
        director.runWithScene(scene);
        game.tipLayer = engine::Layer::create();
        game.alertLayer = engine::Layer::create();
        game.toastLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 10);
        scene->addChild(game.alertLayer, 20);
        scene->addChild(game.toastLayer, 30);
    }
    // Hooks set by a test capture the fixture or a local counter by reference. They have to be
    // dropped here, or a later call would reach an object that no longer exists.
    void TearDown() override {
        utils::resetValueHooks();
        utils::resetPurchaseEntrySteps();
        resetConfig();
        resetGame();
    }

    // Replaces the whole set, so a room that is not passed in is really absent and does not linger
    // from an earlier case.
    static void setRooms(const std::vector<std::pair<int, json>>& rooms) {
        game.rooms.clear();
        for (const auto& [level, room] : rooms) game.rooms[level] = room;
    }
    // Without a value the field is erased, not set to 0, so the case of a record that has no gold
    // at all can be tested too.
    static void setGold(std::optional<std::int64_t> vm) {
        if (vm)
            game.player["vm"] = *vm;
        else
            game.player.erase("vm");
    }
    bool toastShows(const std::string& text) { return testsupport::showsText(*game.toastLayer, text); }

    std::shared_ptr<engine::Scene> scene;
};

// --- levels -------------------------------------------------------------------------------------

TEST_F(ValuesTest, EntryLevelsClimbByLowerLimitsAndStopAtAMissingRoom) {
    // The ranges overlap on purpose: 20000 to 49999 gold is enough for room 2 but still within
    // room 1, and there the two functions differ. Room 3's upperLimit of 0 moves nobody on; room 7
    // is reached through its own lowerLimit.
    const std::vector<std::pair<int, json>> allRooms = {
        {1, {{"lowerLimit", 1000}, {"upperLimit", 50000}}},
        {2, {{"lowerLimit", 20000}, {"upperLimit", 500000}}},
        {3, {{"lowerLimit", 100000}, {"upperLimit", 0}}},
        {7, {{"lowerLimit", 2000000}, {"upperLimit", 0}}},
    };
    struct Case {
        std::optional<std::int64_t> gold;
        std::vector<int> missingRooms;
        int canEntry;  // getCanEntryLevel: by lower limits
        int entry;     // getEntryLevel: by upper limits, then room 7's lower limit
    };
    // getCanEntryLevel climbs room by room and stops at the first gap, while getEntryLevel looks
    // at room 7 separately, so 5000000 gold without room 3 gives 2 and 7. Without room 2, 60000
    // gold still has an entry level of 2, because it has passed room 1's upperLimit of 50000.
    const std::vector<Case> cases = {
        {std::nullopt, {}, 0, 0},
        {999, {}, 0, 0},
        {1000, {}, 1, 1},          // equal to the lower limit is enough
        {19999, {}, 1, 1},
        {20000, {}, 2, 1},         // room 2's lower limit exactly: 2, not 1
        {49999, {}, 2, 1},
        {50000, {}, 2, 2},         // room 1's upper limit reached
        {100000, {}, 3, 2},
        {500000, {}, 3, 3},
        {2000000, {}, 7, 7},
        {5000000, {3}, 2, 7},      // no room 3: the lower-limit climb ends at 2
        {60000, {2}, 1, 2},        // no room 2
        {3000000, {7}, 3, 3},      // no room 7
        {5000, {1}, 0, 0},         // no room 1
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, json>> rooms;
        for (const auto& room : allRooms)
            if (std::find(c.missingRooms.begin(), c.missingRooms.end(), room.first) == c.missingRooms.end())
                rooms.push_back(room);
        setRooms(rooms);
        setGold(c.gold);
        const std::string label = "gold " + (c.gold ? std::to_string(*c.gold) : std::string("absent"));
        EXPECT_EQ(utils::getCanEntryLevel(), c.canEntry) << label;
        EXPECT_EQ(utils::getEntryLevel(), c.entry) << label;
    }
}

// A row applies from its threshold until the next one is reached: 19999 is level 1 and 20000 is
// level 2. Values below the first threshold, negative ones and a missing one fall back to the
// first row, and values beyond the last threshold stay on the last row.
TEST_F(ValuesTest, LevelTablesPickTheRowWhoseThresholdWasReached) {
    EXPECT_EQ(utils::getPlayerFortuneLevel(std::nullopt).level, 1);
    EXPECT_EQ(utils::getPlayerFortuneLevel(0).level, 1);
    EXPECT_EQ(utils::getPlayerFortuneLevel(-10).level, 1);
    EXPECT_EQ(utils::getPlayerFortuneLevel(19999).level, 1);
    EXPECT_EQ(utils::getPlayerFortuneLevel(20000).level, 2);
    // The threshold is read from the table, so the amounts may change without touching this check,
    // but the last row must remain level 20.
    EXPECT_EQ(utils::getPlayerFortuneLevel(PLAYER_FORTUNE_LEVEL.back().threshold).level, 20);
    EXPECT_EQ(utils::getPlayerFortuneLevel(PLAYER_FORTUNE_LEVEL.back().threshold * 10).level, 20);

    EXPECT_EQ(utils::getPlayerLevel(4).level, 1);  // below the first threshold (5)
    EXPECT_EQ(utils::getPlayerLevel(14).level, 1);
    EXPECT_EQ(utils::getPlayerLevel(15).level, 2);
    EXPECT_EQ(utils::getPlayerLevel(55200).level, 40);
    EXPECT_EQ(utils::getPlayerSkillLevel(9).level, 1);
    EXPECT_EQ(utils::getPlayerSkillLevel(10).level, 2);
    EXPECT_EQ(utils::getPlayerSkillLevel(1000000).level, 40);
}

// --- goods choice -------------------------------------------------------------------------------

json goods(int id, std::int64_t price, json extra = json::object()) {
    json g = {{"goodsId", id}, {"price", price}, {"goodsName2", "金币" + std::to_string(id)},
              {"remarkDesc", "desc"}, {"remark", "remark"}, {"describe", "product." + std::to_string(id)}};
    g.update(extra);
    return g;
}

TEST_F(ValuesTest, MallGoodsForARoomAndForThePayWindow) {
    // The rows that checkGoods2 leaves out each break one rule: goods 1 is a first purchase, goods
    // 2 costs less than 600 and goods 4 is not displayed. Only 3 and 5 remain.
    game.mallConfig = json::array({
        goods(1, 600, {{"roomid", 2}, {"bmalldisplay", 1}, {"isfirstpay", 1}}),
        goods(2, 500, {{"roomid", 1}, {"bmalldisplay", 1}, {"isfirstpay", 0}}),
        goods(3, 600, {{"roomid", 1}, {"bmalldisplay", 1}, {"isfirstpay", 0}}),
        goods(4, 3000, {{"roomid", 7}, {"bmalldisplay", 0}, {"isfirstpay", 0}}),
        goods(5, 5000, {{"roomid", 7}, {"bmalldisplay", 1}, {"isfirstpay", 0}}),
    });
    EXPECT_EQ(utils::roomPay(1)["goodsId"], 2);  // the first of the level
    // Goods 4 has bmalldisplay 0 and is still chosen: for a room, only the room id and the order
    // in the list count.
    EXPECT_EQ(utils::roomPay(7)["goodsId"], 4);
    EXPECT_TRUE(utils::roomPay(3).is_null());

    auto ids = [](const json& list) {
        std::vector<int> out;
        for (const auto& g : list) out.push_back(g["goodsId"].get<int>());
        return out;
    };
    EXPECT_EQ(ids(utils::checkGoods2()), (std::vector<int>{3, 5}));  // listed, not first-purchase, >= 600
    // Without the lower price limit goods 2 at 500 comes back in; the other two rules still apply.
    EXPECT_EQ(ids(utils::checkGoods()), (std::vector<int>{2, 3, 5}));

    const json list = utils::checkGoods2();
    // The match is by price and the position counts from one. Goods 9 is not in the list, but its
    // price of 5000 equals that of the second entry.
    EXPECT_EQ(utils::selectGoodsPos(list, goods(9, 5000)), 2);
    EXPECT_EQ(utils::selectGoodsPos(list, goods(9, 700)), 1);  // no such price: the first
}

TEST_F(ValuesTest, DiamondPriceAndNearestGoods) {
    const json list = json::array({goods(1, 600), goods(2, 1000)});
    EXPECT_EQ(utils::diamondsPay(list, 100), 1);   // under 600 counts as 600
    EXPECT_EQ(utils::diamondsPay(list, 600), 1);
    EXPECT_EQ(utils::diamondsPay(list, 700), 2);   // the first that is dear enough
    EXPECT_EQ(utils::diamondsPay(list, 1000), 2);
    // When even the dearest goods fall short there is no answer, unlike moneyMatching below, which
    // settles for the nearest goods.
    EXPECT_EQ(utils::diamondsPay(list, 2000), std::nullopt);
    EXPECT_EQ(utils::diamondsPay(json::array({goods(1, 2000), goods(2, 1000)}), 1000), 2);  // exact wins over dearer

    // moneyMatching compares distances: 3000 is 2000 away from both 1000 and 5000, so the earlier
    // goods win, while 3001 is only 1999 away from 5000 and moves to the second.
    game.tgoodsConfig = json::array({goods(1, 1000), goods(2, 5000), goods(3, 10000)});
    EXPECT_EQ(utils::moneyMatching(5000)["goodsId"], 2);
    EXPECT_EQ(utils::moneyMatching(3000)["goodsId"], 1);  // equally near: the earlier
    EXPECT_EQ(utils::moneyMatching(3001)["goodsId"], 2);
    EXPECT_EQ(utils::moneyMatching(1000000)["goodsId"], 3);
    game.tgoodsConfig = json::array();
    EXPECT_TRUE(utils::moneyMatching(3000).is_null());

    // The shortfall is the first argument minus the second. A gap of exactly 60000 still belongs
    // to the lower step, and a single unit more moves to the next.
    EXPECT_EQ(utils::luckdrawdifference(80000, 20000), 1);  // exactly 60000 short
    EXPECT_EQ(utils::luckdrawdifference(80001, 20000), 2);
}

TEST_F(ValuesTest, VipTargetPriceSteps) {
    // The missing amount is rounded up to the next price step, and an amount equal to a step stays
    // on it: 5000 gives 5000, 5001 gives 10000. A negative amount, meaning that nothing is
    // missing, gives the lowest step.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {-500, 1000}, {1, 1000},       {1000, 1000},   {1001, 3000},   {2500, 3000},  {3000, 3000},
        {5000, 5000}, {5001, 10000},   {30000, 30000}, {30001, 50000}, {50000, 50000}, {50001, 100000},
    };
    for (const auto& [missing, price] : cases) EXPECT_EQ(utils::vipTargetPrice(missing), price) << missing;
}

// Starts from a player who is 2500 short of VIP level 2. The gap rounds up to a price of 3000,
// which picks goods 12, the second entry of tgoodsConfig; the positions and orders expected by the
// tests follow from these numbers.
class VipPayTest : public ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        game.vip = json::array();
        // Levels 0 to 12 are pushed in ascending order, so a level's row can be found by its place
        // in the array as well as by viplevel.
        for (int level = 0; level <= 12; ++level) game.vip.push_back({{"viplevel", level}, {"paycount", level * 10000}});
        game.tgoodsConfig = json::array({goods(11, 1000), goods(12, 3000), goods(13, 5000)});
        game.player["vipType"] = 1;
        game.player["totalPay"] = 17500;  // 2500 short of level 2 (20000)
        game.uid = 4242;
        // The recorder keeps the target, the order and the flag and ignores the last two
        // arguments. The tests can then compare the finished order without a prompt being built.
        utils::purchaseEntrySteps().showPayPrompt = [this](engine::NodePtr target, json order, bool direct,
                                                           std::optional<int>, std::function<void()>) {
            prompts.push_back({std::move(target), std::move(order), direct});
        };
    }
    struct Prompt {
        engine::NodePtr target;
        json order;
        bool direct;
    };
    std::vector<Prompt> prompts;
};

TEST_F(VipPayTest, OpensTheDiamondWindowAtTheGoodsThatCoverTheGap) {
    // With this version, and with PayThird as the reset left it, vipPay takes the window route and
    // places no order itself. The next test changes one of the two at a time.
    VERSION_HOST = "2.2";
    utils::vipPay(nullptr, Constants::PAYSOURCE::SHOP_ADD_VIP);

    auto windows = testsupport::findAll<LayerPay>(*game.tipLayer);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->localZOrder(), 999);
    EXPECT_EQ(windows[0]->args().goodsList, game.tgoodsConfig);
    EXPECT_EQ(windows[0]->args().selectedPos, 2);  // the 3000 goods
    EXPECT_EQ(windows[0]->args().windowCode, 1);
    EXPECT_EQ(windows[0]->args().paySource, Constants::PAYSOURCE::SHOP_ADD_VIP);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(VipPayTest, PlacesADirectOrderWhenTheWindowsAreNotOffered) {
    auto parent = engine::Layer::create();
    struct Case {
        std::string version;
        std::string payThird;
    };
    // 1.0.10 is below 1.0.9 as text; a channel payment ("t") also goes direct.
    for (const Case& c : {Case{"1.0.10", "f"}, Case{"2.2", "t"}}) {
        // Without this the second case would find two prompts, and the prompt at index 0 would
        // still be the one from the first case.
        prompts.clear();
        // Each case changes one condition, so either the version or the channel payment alone has
        // to be enough to skip the window.
        VERSION_HOST = c.version;
        game.PayThird = c.payThird;
        GAME_CHANNEL_ID = 7;
        utils::vipPay(parent, Constants::PAYSOURCE::MYINFO_ADD_VIP);

        ASSERT_EQ(prompts.size(), 1u) << c.version;
        EXPECT_EQ(prompts[0].target, parent);
        // The flag belongs to the prompt: it stays false even though vipPay has gone past its own
        // window.
        EXPECT_FALSE(prompts[0].direct);
        // The goods record is partly renamed on its way into the order: goodsName2 becomes
        // tradeName and describe becomes desc. The channel and uid come from the globals set
        // above. Whole objects are compared, so an extra or a missing field fails as well.
        const json expected = {
            {"gameId", 102},        {"goodsId", 12},
            {"price", 3000},        {"uid", 4242},
            {"channel", 7},         {"userData", ""},
            {"tradeName", "金币12"}, {"remarkDesc", "desc"},
            {"remark", "remark"},   {"desc", "product.12"},
            {"source", std::string(Constants::PAYSOURCE::MYINFO_ADD_VIP)},
        };
        EXPECT_EQ(prompts[0].order, expected);
        EXPECT_TRUE(testsupport::findAll<LayerPay>(*game.tipLayer).empty());
    }
}

TEST_F(VipPayTest, WithoutMatchingGoodsOnlyAToast) {
    // The gap still asks for a price of 3000, but an empty list has no goods to match it, so the
    // player is only told so.
    game.tgoodsConfig = json::array();
    utils::vipPay(nullptr, Constants::PAYSOURCE::SHOP_ADD_VIP);
    EXPECT_TRUE(toastShows("无匹配的支付配置。"));

    // At the top VIP level the next row is missing: nothing to aim at either.
    game.tgoodsConfig = json::array({goods(11, 1000)});
    // Removing the last row leaves levels 0 to 11. A player at level 12 is then past the end of
    // the table, and vipPay has to stop without a window or a prompt although goods are on sale.
    game.vip.erase(game.vip.size() - 1);
    game.player["vipType"] = 12;
    utils::vipPay(nullptr, Constants::PAYSOURCE::SHOP_ADD_VIP);
    EXPECT_TRUE(testsupport::findAll<LayerPay>(*game.tipLayer).empty());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(VipPayTest, LevelsAboveTwelveAimAtTheirOwnNextLevel) {
    VERSION_HOST = "2.2";
    // Extends the table to level 18 without a gap, so that rows exist on both sides of the
    // player's level 14.
    for (int level = 13; level <= 18; ++level) game.vip.push_back({{"viplevel", level}, {"paycount", level * 10000}});
    game.tgoodsConfig = json::array({goods(11, 1000), goods(12, 3000), goods(13, 5000), goods(14, 10000)});
    game.player["vipType"] = 14;
    game.player["totalPay"] = 145000;  // 5000 short of level 15, far beyond level 13's 130000
    utils::vipPay(nullptr, Constants::PAYSOURCE::SHOP_ADD_VIP);
    auto windows = testsupport::findAll<LayerPay>(*game.tipLayer);
    ASSERT_EQ(windows.size(), 1u);
    // Level 15 needs 150000, so 5000 is missing and the third entry fits. Aiming at level 13 would
    // give 130000 - 145000 = -15000, which turns into the lowest price and position 1.
    EXPECT_EQ(windows[0]->args().selectedPos, 3);  // the 5000 goods, not the 10-yuan one
}

TEST_F(ValuesTest, SuperVipCardById) {
    game.svip = json::array({{{"id", 1}, {"names", "月卡"}, {"gold", 30}}, {{"id", 2}, {"names", "年卡"}, {"gold", 365}}});
    const auto card = utils::svipCard(2);
    // The card is an optional and is dereferenced below, so a missing one must end the test here.
    ASSERT_TRUE(card);
    EXPECT_EQ(card->names, "年卡");
    EXPECT_EQ(card->gold, 365);
    EXPECT_FALSE(utils::svipCard(3));
}

// --- prize results ------------------------------------------------------------------------------

TEST_F(ValuesTest, PrizeResultsUpdateTheRecordGiftsAndCharmThenAskForTheWealth) {
    int wealthRequests = 0;
    utils::valueHooks().updateUserGold = [&] { ++wealthRequests; };
    // Charm per gift, in the same order as the counts in the player's gift list: flower, aggs,
    // car, villa, yacht. The two lists are multiplied entry by entry, so reordering one of them
    // alone changes the charm.
    game.giftConfig = json::array({{{"charm", 1}}, {{"charm", -1}}, {{"charm", 10}}, {{"charm", 20}}, {{"charm", 50}}});
    // The starting charm agrees with the counts: 3*1 + 1*(-1) + 1*10 = 12.
    game.player.update({{"vm", 1000}, {"ticket", 2}, {"flower", 3}, {"aggs", 1}, {"car", 1}, {"villa", 0}, {"yacht", 0},
                        {"gift", {3, 1, 1, 0, 0}}, {"charm", 12}});

    // A wheel prize of gold only leaves the gifts and charm as they were.
    utils::updateUserInfo({{"car", 0}, {"yacht", 0}, {"gold", 500}, {"ticket", 1}});
    // updateUserInfo adds the prize to what the player has: 1000 + 500 gold and 2 + 1 tickets.
    EXPECT_EQ(game.player["vm"], 1500);
    EXPECT_EQ(game.player["ticket"], 3);
    EXPECT_EQ(game.player["charm"], 12);
    EXPECT_EQ(wealthRequests, 1);

    // A car: counters, gift list and charm rebuilt (3*1 + 1*(-1) + 2*10 = 22).
    utils::updateUserInfo({{"car", 1}, {"yacht", 0}, {"gold", 0}, {"ticket", 0}});
    EXPECT_EQ(game.player["car"], 2);
    EXPECT_EQ(game.player["gift"], json({3, 1, 2, 0, 0}));
    EXPECT_EQ(game.player["charm"], 22);
    // The wealth is asked for again even though this prize contained no gold.
    EXPECT_EQ(wealthRequests, 2);

    // The sign-in wheel sets the values it carries.
    utils::bullwellUpdateMyInfo({{"car", 0}, {"yacht", 2}, {"gold", 77}, {"diamond", 5}, {"ticket", 9}});
    // Values are replaced here, not added: 1500 gold becomes 77 and the two cars become 0. That
    // empties the car entry of the gift list, and the two yachts bring 2*50 = 100 charm.
    EXPECT_EQ(game.player["vm"], 77);
    EXPECT_EQ(game.player["rm"], 5);
    EXPECT_EQ(game.player["ticket"], 9);
    EXPECT_EQ(game.player["gift"], json({3, 1, 0, 0, 2}));
    EXPECT_EQ(game.player["charm"], 3 - 1 + 100);
    EXPECT_EQ(wealthRequests, 3);
}

// --- relief gold --------------------------------------------------------------------------------

class ReliefTest : public ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        setRooms({{1, {{"lowerLimit", 1000}, {"upperLimit", 50000}}}, {2, {{"lowerLimit", 20000}}}});
        utils::valueHooks().reqBroke = [this](utils::BrokeCallback cb) { pending.push_back(std::move(cb)); };
    }
    std::vector<utils::BrokeCallback> pending;
};

TEST_F(ReliefTest, NoRequestWhileThePlayerHasOtherMeans) {
    struct Case {
        std::int64_t gold;
        std::int64_t bank;
        std::int64_t diamonds;
        std::optional<int> tableLevel;
        const char* toastKey;  // nullptr: the request goes out
    };
    // Each refused row has a single reason, either gold in the bank, diamonds or a table above
    // level 1, so the toast shows which check stopped the request.
    const std::vector<Case> cases = {
        {0, 5000, 0, std::nullopt, "VM_IN_BANK"},
        {600, 401, 0, 1, "VM_IN_BANK"},          // together above the lower limit
        {600, 400, 0, 1, nullptr},               // together exactly at it: relief
        {0, 0, 1, std::nullopt, "HAVE_RM"},
        {0, 0, 0, 2, "BORKEN_IN_BEGINROOM"},
        {0, 0, 0, 7, "BORKEN_IN_BEGINROOM"},
        {0, 0, 0, std::nullopt, nullptr},        // the lobby
        {0, 0, 0, 1, nullptr},
    };
    for (const auto& c : cases) {
        pending.clear();
        // A toast left from the previous row would satisfy a row that expects the same text, and
        // would break a row that expects none.
        game.toastLayer->removeAllChildren();
        game.player.update({{"vm", c.gold}, {"depositGold", c.bank}, {"rm", c.diamonds}});
        utils::brokeReq(c.tableLevel);
        const std::string label = "gold " + std::to_string(c.gold) + " bank " + std::to_string(c.bank);
        if (c.toastKey) {
            EXPECT_TRUE(pending.empty()) << label;
            EXPECT_TRUE(toastShows(std::string(Language::get(c.toastKey)))) << label;
        } else {
            EXPECT_EQ(pending.size(), 1u) << label;
            EXPECT_TRUE(testsupport::labelTexts(*game.toastLayer).empty()) << label;
        }
    }
}

// Takes the place of the main layer and only counts the calls, so the test sees that the display
// was refreshed and the ready button pressed without running what the real layer does.
class RecordingLayer : public MainLayer {
public:
    void updateMyInfo(const json&, bool) override { ++refreshes; }
    void onReadyClick() override { ++readies; }
    int refreshes = 0;
    int readies = 0;
};

TEST_F(ReliefTest, GrantedReliefUpdatesTheGoldAndShowsTheGiftThenReadiesAtATable) {
    // Both scenes go through the same steps; the only difference allowed is the ready click, which
    // must not happen in the hall.
    for (int sceneState : {Constants::GAME_STATE::IN_HALL, Constants::GAME_STATE::IN_TABLE}) {
        SCOPED_TRACE(sceneState);
        auto layer = std::make_shared<RecordingLayer>();
        scene->addChild(layer);
        game.curLayer = layer;
        game.currentScene = sceneState;
        game.player.update({{"vm", 200}, {"depositGold", 0}, {"rm", 0}});
        pending.clear();
        utils::brokeReq(1);
        ASSERT_EQ(pending.size(), 1u);

        // The answer carries success, the new gold total, which relief of the day this is, and how
        // many a day allows. The dialog shows the gain and not the total: 3000 - 200 = 2800.
        pending[0](1, 3000, 2, 3);
        frame();
        EXPECT_EQ(game.player["vm"], 3000);
        EXPECT_EQ(layer->refreshes, 1);
        auto dialog = game.alertLayer->getChildByTag(TAG::BROKEN_TIP);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(testsupport::showsText(*dialog, "您的金币不足，系统第2次免费赠送您2800金币（每天3次）"));
        // Only a refused relief keeps its dialog in game.brokenTip; a granted one leaves the field
        // empty.
        EXPECT_FALSE(game.brokenTip);

        // The ready click comes with a delay of about a second: not yet after 0.9 s, but done
        // after 1.1 s.
        clock.advance(0.9);
        EXPECT_EQ(layer->readies, 0);
        clock.advance(0.2);
        EXPECT_EQ(layer->readies, sceneState == Constants::GAME_STATE::IN_TABLE ? 1 : 0);

        testsupport::tap(*testsupport::findLabel(*dialog, "确定", true));
        frame();
        EXPECT_FALSE(game.alertLayer->getChildByTag(TAG::BROKEN_TIP));
        // The scene is kept for the next pass, so the old layer has to go before a new one is
        // added.
        layer->removeFromParent();
    }
}

TEST_F(ReliefTest, RefusedReliefHoldsItsDialogUntilItLeadsToTheOffer) {
    game.currentScene = Constants::GAME_STATE::IN_TABLE;
    game.tableLevel = 1;
    game.player.update({{"vm", 0}, {"depositGold", 0}, {"rm", 0}});
    // Both ways of closing the dialog must end alike: the dialog is gone, brokenTip is cleared and
    // the offer is open.
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside ? "outside tap" : "button");
        // The first pass leaves its offer behind. If it were kept, the last checks of the second
        // pass would succeed without a new offer.
        game.lessToContinueLayer = nullptr;
        game.tipLayer->removeAllChildren();
        pending.clear();
        // Moves the clock on between the passes, so a brokenTime left over from the first one
        // would not equal the current time.
        clock.advance(5);
        utils::brokeReq(1);
        ASSERT_EQ(pending.size(), 1u);
        // A first argument of 0 is a refusal; the gold total of 0 that comes with it leaves the
        // player's gold at 0.
        pending[0](0, 0, 0, 0);
        frame();

        auto dialog = game.alertLayer->getChildByTag(TAG::BROKEN_TIP);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(game.brokenTip, dialog);
        EXPECT_DOUBLE_EQ(game.brokenTime, clock.now());
        EXPECT_TRUE(testsupport::showsText(*dialog, std::string(Language::get("HELP_VM_TIMEOUT"))));
        EXPECT_EQ(game.player["vm"], 0);

        if (outside)
            testsupport::tap(engine::Vec2{8, 8});
        else
            testsupport::tap(*testsupport::findLabel(*dialog, "确定", true));
        frame();
        EXPECT_FALSE(game.brokenTip);
        EXPECT_FALSE(game.alertLayer->getChildByTag(TAG::BROKEN_TIP));
        EXPECT_TRUE(game.lessToContinueLayer);  // the offer to buy gold and go on
        EXPECT_TRUE(testsupport::showsText(*game.tipLayer, std::string(Language::get("TOO_LESS_GOLD3"))));
    }
}

}  // namespace
