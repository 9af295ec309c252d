/*
 * Checks the gold rules that decide whether a player may sit down or stay at a card table,
 * together with the entry requests and seat arithmetic around them. A test sets gold, bank, scene
 * and level on the global game object, calls one TableGlobalFun function, and then reads the
 * returned flag, the texts on the tip layer and what the fixture's recorders collected. Tests that
 * look at network traffic call connect() first and compare raw request bodies taken from
 * arrived(). Since the state is global, SetUp and TearDown both reset it, and the table-driven
 * loops clear what one case leaves for the next. A frame() comes between opening a dialog and
 * tapping it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Constants.h"
#include "LanguageConfig.h"
#include "MainLayer.h"
#include "TableGlobalFun.h"
#include "Tag.h"
#include "config.h"
#include "config_extend.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "utils/PlayerValues.h"
#include "utils/PopupHooks.h"
#include "utils/PurchaseEntry.h"

using nlohmann::json;
using test_support::TestGameServer;
namespace SOURCE = Constants::PAYSOURCE;

namespace {

constexpr int kHall = Constants::GAME_STATE::IN_HALL;
constexpr int kTable = Constants::GAME_STATE::IN_TABLE;
constexpr int kEnterRoom = NET_CONFIG::MSG_REQ_ENTER_ROOM;
constexpr int kChangeTable = NET_CONFIG::MSG_REQ_CHANGE_TABLE;
// Stored as game.sessionId in SetUp and written as the second number of both expected bodies, so a
// request that took its session from anywhere else fails the byte comparison.
constexpr std::int64_t kSession = 31337;

// Counts the returns to the lobby instead of performing them: the override does not call the base
// class, so the scene stays in place and the test can go on with the same layer.
class TableLayer : public MainLayer {
public:
    void onBackToHall() override { ++backToHall; }
    int backToHall = 0;
};

// The gold checks with the rooms of a typical configuration, a card-table layer as the parent,
// the purchase entry and the relief request recorded, and the connection up to a test server
// so that entry requests can be seen as they arrive.
class GoldCheckTest : public testsupport::EngineTest {
protected:
    // The resets come first because everything after them writes into the same globals; run later
    // they would wipe the rooms, the layers and the recorders again.
    void SetUp() override {
        resetGame();
        resetConfig();
        resetConfigExtend();
        utils::resetValueHooks();
        utils::resetPurchaseEntrySteps();
        TableGlobalFun::resetHooks();
        Net.reset();

        scene = engine::Scene::create();
        director.runWithScene(scene);
        layer = std::make_shared<TableLayer>();
        scene->addChild(layer);
        game.curLayer = layer;
        // The popup layers are separate children with rising depth, tips at 10, alerts at 20 and
        // toasts at 30, so texts can be looked up on the tip layer alone.
        game.tipLayer = engine::Layer::create();
        game.alertLayer = engine::Layer::create();
        game.toastLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 10);
        scene->addChild(game.alertLayer, 20);
        scene->addChild(game.toastLayer, 30);
        frame();

        // The limits are spaced so that neighbouring rules give different answers. Room 2 asks
        // 20000 gold but has a base stake of 1000, so three stakes are just 3000. Room 3 has an
        // upper limit that the check must ignore. Rooms 4 and 7 have the upper limit 0, which
        // means none. Levels 5 and 6 have no room here.
        game.rooms[1] = {{"lowerLimit", 1000}, {"upperLimit", 50000}, {"cellVm", 10}};
        game.rooms[2] = {{"lowerLimit", 20000}, {"upperLimit", 500000}, {"cellVm", 1000}};
        game.rooms[3] = {{"lowerLimit", 100000}, {"upperLimit", 200000}, {"cellVm", 5000}};
        game.rooms[4] = {{"lowerLimit", 20000}, {"upperLimit", 0}, {"cellVm", 100}};
        game.rooms[7] = {{"lowerLimit", 2000000}, {"upperLimit", 0}, {"cellVm", 50000}};
        game.sessionId = kSession;
        game.currentScene = kHall;
        // A harmless starting point: 5000 lies between room 1's limits of 1000 and 50000, so level
        // 1 passes until a test sets other gold.
        setGold(5000, 0);

        // The three recorders capture the fixture by pointer, so TearDown has to reset these hooks
        // before the fixture is destroyed. They keep the request and do nothing else: no payment
        // window opens and no relief gold arrives unless the test runs the stored step itself.
        utils::purchaseEntrySteps().pay2 = [this](const utils::PayRequest& r) { payRequests.push_back(r); };
        utils::valueHooks().reqBroke = [this](utils::BrokeCallback cb) { reliefRequests.push_back(std::move(cb)); };
        TableGlobalFun::hooks().clearAsyncInQue = [this] { ++queueClears; };
    }
    void TearDown() override {
        Net.reset();
        TableGlobalFun::resetHooks();
        utils::resetPurchaseEntrySteps();
        utils::resetValueHooks();
        resetConfigExtend();
        resetConfig();
        resetGame();
        // connect() puts the test server's port into this global; a fixed value here keeps the
        // next test from inheriting the port of a server that no longer exists.
        PORT = 9001;
    }

    // Sets the two amounts that the checks read: "vm" is the gold carried and "depositGold" the
    // gold in the bank. Both are written each time, so a bank balance from an earlier case cannot
    // linger.
    static void setGold(std::int64_t vm, std::int64_t bank) {
        game.player["vm"] = vm;
        game.player["depositGold"] = bank;
    }

    // Brings the connection up without a login: the login hook is replaced by an empty step, so
    // the server's record is not mixed with login traffic. Host and port have to be set before
    // startNetConnect().
    void connect() {
        Net.create();
        Net.hooks.login = [] {};
        game.serverHosts.LOGIN_URL = server.host();
        PORT = server.port();
        Net.startNetConnect();
        // The wait polls the server along with the client so that the connection can be accepted.
        // A failure here leaves just this helper, not the calling test, which then goes on and
        // reports its missing requests too.
        ASSERT_TRUE(test_support::pumpUntil(clock, [] { return Net.isConnected(); }, [this] { server.poll(); }));
    }
    // The bodies of the requests with this id that reached the server.
    std::vector<Bytes> arrived(int id) {
        // Waits a fixed 0.3 seconds instead of stopping at the first match, so that an empty
        // result also shows that nothing was sent. The server's record is not cleared by this; a
        // loop that calls it repeatedly has to call clearRequests() itself.
        test_support::pumpFor(clock, 0.3, [this] { server.poll(); });
        std::vector<Bytes> out;
        for (const auto& r : server.requests())
            if (r.id == id) out.push_back(r.body);
        return out;
    }
    // Builds the expected entry request field by field: level, session, table id, one byte for the
    // follow flag, a zero and the password. Order and widths matter because tests compare whole
    // bodies. An absent table is 0 and an absent password an empty string; neither field is left
    // out.
    static Bytes entryBody(int level, std::int64_t tableId, int follow, const std::string& password) {
        return RequestBody().i32(level).i32(kSession).i32(tableId).u8(follow).i32(0).stringUShort(password).bytes();
    }
    // A table change names just the level and the session. There is no table id in it, so the
    // request cannot ask for a particular table.
    static Bytes changeBody(int level) { return RequestBody().i32(level).i32(kSession).bytes(); }

    // Texts shown on the popup overlay.
    std::vector<std::string> tipTexts() { return testsupport::visibleLabelTexts(*game.tipLayer); }
    bool tipShows(const char* key) { return testsupport::showsText(*game.tipLayer, std::string(Language::get(key))); }
    // Taps the button of an open dialog by its label.
    void tapButton(const std::string& label) {
        // Searches the whole scene, not just the tip layer. When the label is missing, the
        // assertion ends this helper before the null node is used, and the test continues.
        auto node = testsupport::findLabel(*scene, label, true);
        ASSERT_TRUE(node) << "no button " << label;
        testsupport::tap(*node);
        frame();
    }
    void tapOutside() {
        // A point close to the corner of the screen, which the dialogs do not cover, so the tap
        // counts as one beside the dialog.
        testsupport::tap(engine::Vec2{8, 8});
        frame();
    }

    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<TableLayer> layer;
    TestGameServer server;
    // Whole requests are kept, with their closeStep and failStep, so that a test can later play
    // the payment window and run either step.
    std::vector<utils::PayRequest> payRequests;
    std::vector<utils::BrokeCallback> reliefRequests;
    int queueClears = 0;
};

// --- checkVmEnough --------------------------------------------------------------------------------

TEST_F(GoldCheckTest, GoldAgainstTheLimitsOfTheLevel) {
    // What the player gets to see. A case names one outcome, and the checks below also require the
    // texts of the others to be absent.
    enum class Opens { Nothing, TooMuchGold, BuyQuestion, PayWindow, Relief };
    struct Case {
        const char* what;
        int scene;
        std::optional<int> level;
        std::int64_t gold;
        std::int64_t bank;
        bool refused;
        Opens opens;
        // The level in the purchase, which can differ from the level checked: a shortage at level
        // 4 is bought by level 7. Without a value no purchase may be requested.
        std::optional<int> goodsLevel = std::nullopt;  // of the single-goods purchase
        std::string_view source = {};
    };
    // Level 1 needs 1000 in both scenes. With 999 gold and 1 in the bank the sum reaches 1000, so
    // the source changes from TABLE_BROKEN to HALL_LESS_ENTRY, yet entry is still refused because
    // the bank does not count as carried gold. Higher levels ask the lower limit in the lobby but
    // three base stakes at a table: level 2 passes with 3 x 1000 = 3000 and fails with 2999, level
    // 4 fails with 299 against 3 x 100, level 7 with 149999 against 3 x 50000. The upper limit is
    // exclusive: 49999 passes, 50000 does not.
    const std::vector<Case> cases = {
        {"lobby, equal to the lower limit", kHall, 1, 1000, 0, false, Opens::Nothing},
        {"lobby, under it, bank cannot help", kHall, 1, 999, 0, true, Opens::BuyQuestion, 1, SOURCE::TABLE_BROKEN},
        {"lobby, under it, bank lifts it to the bound", kHall, 1, 999, 1, true, Opens::BuyQuestion, 1,
         SOURCE::HALL_LESS_ENTRY},
        {"table, under it, bank cannot help", kTable, 1, 999, 0, true, Opens::PayWindow, 1, SOURCE::TABLE_BROKEN},
        {"table, under it, bank lifts it", kTable, 1, 500, 600, true, Opens::PayWindow, 1, SOURCE::TABLE_LESS},
        {"level 0 counts as 1", kHall, 0, 999, 0, true, Opens::BuyQuestion, 1, SOURCE::TABLE_BROKEN},
        {"negative level counts as 1", kHall, -3, 999, 0, true, Opens::BuyQuestion, 1, SOURCE::TABLE_BROKEN},
        {"no level counts as 1", kTable, std::nullopt, 999, 0, true, Opens::PayWindow, 1, SOURCE::TABLE_BROKEN},
        {"level 1, just under the upper limit", kHall, 1, 49999, 0, false, Opens::Nothing},
        {"level 1, at the upper limit", kHall, 1, 50000, 0, true, Opens::TooMuchGold},
        {"level 2, at the upper limit", kTable, 2, 500000, 0, true, Opens::TooMuchGold},
        {"level 3 never has too much", kHall, 3, 5000000, 0, false, Opens::Nothing},
        {"upper limit 0 is none", kHall, 4, 5000000, 0, false, Opens::Nothing},
        {"lobby, level 2 asks its lower limit", kHall, 2, 3000, 0, true, Opens::BuyQuestion, 2, SOURCE::HALL_LESS_ENTRY},
        {"table, level 2 asks three base stakes", kTable, 2, 3000, 0, false, Opens::Nothing},
        {"table, level 2 under three base stakes", kTable, 2, 2999, 0, true, Opens::PayWindow, 2, SOURCE::TABLE_LESS},
        {"table, level 4 buys by level 7", kTable, 4, 299, 0, true, Opens::PayWindow, 7, SOURCE::TABLE_LESS},
        {"table, level 7 buys by level 7", kTable, 7, 149999, 0, true, Opens::PayWindow, 7, SOURCE::TABLE_LESS},
        {"lobby, level 4 buys by level 7", kHall, 4, 19999, 0, true, Opens::BuyQuestion, 7, SOURCE::HALL_LESS_ENTRY},
    };
    // The cases share one fixture, so dialogs and recorded requests of the previous case are
    // removed first; otherwise the size checks below would count them again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.tipLayer->removeAllChildren();
        payRequests.clear();
        reliefRequests.clear();
        game.currentScene = c.scene;
        setGold(c.gold, c.bank);

        // Despite the name, true means refused, be it for too little or for too much gold; false
        // lets the player go on.
        EXPECT_EQ(TableGlobalFun::checkVmEnough(layer, c.level), c.refused);
        frame();
        EXPECT_EQ(tipShows("TOO_MUCH_GOLD"), c.opens == Opens::TooMuchGold);
        // In the lobby a shortage first asks a question, and the purchase is requested after the
        // button is tapped. At a table the request goes out at once, without a question.
        const bool question = c.opens == Opens::BuyQuestion;
        EXPECT_EQ(tipShows("TOO_LESS_GOLD4"), question);  // the lobby's text
        if (question) {
            EXPECT_TRUE(payRequests.empty());
            tapButton(std::string(Language::get("NOW_TO_PAY")));
            EXPECT_TRUE(tipTexts().empty());  // the question closed
        }
        if (c.goodsLevel) {
            ASSERT_EQ(payRequests.size(), 1u);
            EXPECT_EQ(payRequests[0].level, c.goodsLevel);
            EXPECT_EQ(payRequests[0].source, c.source);
            EXPECT_EQ(payRequests[0].displayKind, 2);
            EXPECT_TRUE(payRequests[0].goods.is_null());
            EXPECT_EQ(payRequests[0].parent, layer);
            // Just the presence of the two steps is checked here. What they do is run in the tests
            // of the refused offer and of the gold warning.
            EXPECT_TRUE(payRequests[0].closeStep);
            EXPECT_TRUE(payRequests[0].failStep);
        } else {
            EXPECT_TRUE(payRequests.empty());
        }
        EXPECT_TRUE(reliefRequests.empty());
    }
}

// An offer that is already open must not be stacked with another one. While one of the slots is
// taken, the check answers true even for 5000 gold, which would pass otherwise, and creates
// neither a dialog nor a purchase.
TEST_F(GoldCheckTest, AnOpenOfferRefusesAtOnceAndOpensNothing) {
    const auto node = engine::Layer::create();
    struct Case {
        const char* what;
        std::function<void()> set;
        bool refused;
    };
    // payOther can hold three kinds of value: nothing, the node of an open window, or a flag for
    // an order placed without a window. The flag blocks while it is true; false counts as no offer
    // at all.
    const std::vector<Case> cases = {
        {"less-to-continue dialog", [&] { game.lessToContinueLayer = node; }, true},
        {"relief refusal dialog", [&] { game.brokenTip = node; }, true},
        {"payment window", [&] { game.payOther = node; }, true},
        {"direct order waiting", [] { game.payOther = true; }, true},
        {"order answered", [] { game.payOther = false; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.lessToContinueLayer = nullptr;
        game.brokenTip = nullptr;
        game.payOther = std::monostate{};
        c.set();
        for (std::int64_t gold : {10, 5000, 90000}) {  // too little, enough, too much
            setGold(gold, 0);
            // When nothing blocks, the normal limits of level 1 apply again: 10 is under 1000 and
            // 90000 is over 50000, so both are refused, and 5000 passes.
            EXPECT_EQ(TableGlobalFun::checkVmEnough(layer, 1), c.refused || gold != 5000) << gold;
            if (c.refused) {
                EXPECT_TRUE(game.tipLayer->children().empty()) << gold;
                EXPECT_TRUE(payRequests.empty()) << gold;
            }
        }
        game.tipLayer->removeAllChildren();
        payRequests.clear();
    }
}

// With brokeType 1 a player without any gold is still refused, but the way out is a relief request
// in place of the payment window that the same shortage opens at a table otherwise.
TEST_F(GoldCheckTest, ReliefModeOtherThanPaymentFirstAsksForReliefGold) {
    game.brokeType = 1;
    game.currentScene = kTable;
    setGold(0, 0);
    EXPECT_TRUE(TableGlobalFun::checkVmEnough(layer, 1));
    EXPECT_EQ(reliefRequests.size(), 1u);
    EXPECT_TRUE(payRequests.empty());
    EXPECT_TRUE(game.tipLayer->children().empty());
}

// In the lobby the player has to agree to the move: a tap beside the dialog closes it and sends
// nothing. The button picks the level by gold: 60000 reaches room 2's 20000 but not room 3's
// 100000, so level 2 is stored and requested.
TEST_F(GoldCheckTest, TooMuchGoldMovesUpFromTheLobbyOnlyByTheButton) {
    connect();
    setGold(60000, 0);  // room 2 by its lower limit
    EXPECT_TRUE(TableGlobalFun::checkVmEnough(layer, 1));
    frame();
    tapOutside();
    EXPECT_FALSE(tipShows("TOO_MUCH_GOLD"));
    EXPECT_TRUE(arrived(kEnterRoom).empty());

    EXPECT_TRUE(TableGlobalFun::checkVmEnough(layer, 1));
    frame();
    tapButton("现在过去");
    EXPECT_EQ(game.tableLevel, 2);
    EXPECT_EQ(arrived(kEnterRoom), std::vector<Bytes>{entryBody(2, 0, 1, "")});  // follow flag 1, any table
}

TEST_F(GoldCheckTest, WithoutTheScreensTheChecksStillDecideButOpenNothing) {
    // The answers must not depend on a dialog being made: 60000 still exceeds room 1's upper limit
    // and 10 still falls short of room 2's lower one.
    utils::resetPopupHooks();  // no dialogs: each hook makes nothing
    setGold(60000, 0);
    EXPECT_TRUE(TableGlobalFun::checkVmEnough(layer, 1));  // too much gold refuses
    setGold(10, 0);
    EXPECT_TRUE(TableGlobalFun::checkVmEnough(layer, 2));  // too little, with the lobby's question
    game.currentScene = kTable;
    TableGlobalFun::showLessToContinue();
    frame();
    EXPECT_TRUE(game.tipLayer->children().empty());
    // A slot filled with a missing dialog would do lasting harm, because an occupied slot makes
    // checkVmEnough refuse whatever the gold is.
    EXPECT_FALSE(game.lessToContinueLayer) << "no offer slot held for a dialog that was never made";
}

// At a table the outside tap does the same as agreeing, unlike in the lobby. 600000 is over room
// 2's limit of 500000, and the move goes to level 3 although room 3's own upper limit is 200000,
// in line with level 3 never counting as too much.
TEST_F(GoldCheckTest, TooMuchGoldAtATableChangesTablesEvenOnAnOutsideTap) {
    connect();
    game.currentScene = kTable;
    game.tableLevel = 1;
    game.tableInfo = {{"tableId", 5}};
    setGold(600000, 0);  // outgrew room 2 as well: getEntryLevel gives 3
    EXPECT_TRUE(TableGlobalFun::checkVmEnough(layer, 2));
    frame();
    tapOutside();
    EXPECT_EQ(arrived(kChangeTable), std::vector<Bytes>{changeBody(3)});
    EXPECT_EQ(game.tableLevel, 3);
    // The move also drops the data of the old table and clears the queue exactly once, so nothing
    // kept for table 5 is carried over to the new one.
    EXPECT_TRUE(game.tableInfo.is_null());
    EXPECT_EQ(queueClears, 1);
}

// --- the refused offer ------------------------------------------------------------------------------

TEST_F(GoldCheckTest, RefusingTheOfferLeadsToReliefOrLessToContinue) {
    // After a declined purchase the remaining gold decides what comes next, unless the player is
    // still in a hand.
    struct Case {
        const char* what;
        std::optional<int> level;
        std::int64_t gold;
        std::optional<int> seatState;  // own seat of the card-table layer
        bool relief;
        bool lessToContinue;
    };
    namespace PS = Constants::PLAYER_GAME_STATE;
    // Under room 1's 1000 the player gets relief. With 1000 at level 2 the gold is enough for room
    // 1 but not for room 2's 20000, so the less-to-continue dialog opens. With 20000 nothing is
    // missing and nothing follows. While the own seat is playing, has looked at its cards or is
    // all in, neither follows, even with 999.
    const std::vector<Case> cases = {
        {"level 1 without room 1's gold", 1, 999, std::nullopt, true, false},
        {"no level without room 1's gold", std::nullopt, 999, PS::READY, true, false},
        {"level 2 with room 1's gold", 2, 1000, std::nullopt, false, true},
        {"level 2 with room 2's gold", 2, 20000, std::nullopt, false, false},
        {"own seat playing", 1, 999, PS::PLAYING, false, false},
        {"own seat looked at its cards", 2, 1000, PS::LOOKCARD, false, false},
        {"own seat all in", 1, 999, PS::ALLIN, false, false},
    };
    game.currentScene = kTable;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.tipLayer->removeAllChildren();
        game.lessToContinueLayer = nullptr;
        payRequests.clear();
        reliefRequests.clear();
        game.tableLevel = c.level;
        // The players are keyed by their place on screen, and the own seat has place 5 there, as
        // the seat mapping test below shows. Without a seat state the list is null, which must
        // count as not playing.
        layer->players = c.seatState ? json{{"5", {{"gameState", *c.seatState}}}} : json();
        setGold(c.gold, 0);

        TableGlobalFun::showVmNotEnough(layer, c.level, nullptr, SOURCE::TABLE_LESS_TO_FOLLOWVM);
        ASSERT_EQ(payRequests.size(), 1u);
        EXPECT_EQ(payRequests[0].source, SOURCE::TABLE_LESS_TO_FOLLOWVM);
        // Plays the payment window being closed. The follow-up is decided inside this step, so
        // gold and seat state have to be set before it runs.
        payRequests[0].closeStep();  // the window closed without a purchase
        frame();
        EXPECT_EQ(reliefRequests.size(), c.relief ? 1u : 0u);
        EXPECT_EQ(game.lessToContinueLayer != nullptr, c.lessToContinue);
    }
}

// Both ways of declining end in the same cancel step, which asks for relief here because 999 is
// under room 1's limit. Exactly one request shows that closing the dialog does not run the step a
// second time.
TEST_F(GoldCheckTest, LobbyQuestionLaterButtonAndOutsideTapRunTheCancelStepOnce) {
    setGold(999, 0);
    for (bool outside : {false, true}) {
        SCOPED_TRACE(outside ? "outside tap" : "later button");
        reliefRequests.clear();
        TableGlobalFun::showVmNotEnough(layer, 1, nullptr, "");
        frame();
        auto dialog = game.tipLayer->getChildByTag(TAG::POP_VIEW);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->localZOrder(), TableGlobalFun::kOfferDepth);
        EXPECT_TRUE(tipShows("TOO_LESS_GOLD4"));
        if (outside)
            tapOutside();
        else
            tapButton(std::string(Language::get("LATER_TO_PAY")));
        EXPECT_EQ(reliefRequests.size(), 1u);
        EXPECT_TRUE(payRequests.empty());
        EXPECT_FALSE(game.tipLayer->getChildByTag(TAG::POP_VIEW));
    }
    // Bought from the question: an empty source is the table's default.
    TableGlobalFun::showVmNotEnough(layer, 2, nullptr, "");
    frame();
    tapButton(std::string(Language::get("NOW_TO_PAY")));
    ASSERT_EQ(payRequests.size(), 1u);
    EXPECT_EQ(payRequests[0].source, SOURCE::TABLE_LESS);
}

// --- less to continue -------------------------------------------------------------------------------

TEST_F(GoldCheckTest, LessToContinueTextAndWayOut) {
    connect();
    game.currentScene = kTable;

    // An empty list of changes means that no table change may be sent; in those cases the player
    // goes back to the lobby instead.
    struct Case {
        const char* what;
        std::optional<int> tableLevel;
        std::int64_t gold;
        const char* textKey;
        bool tapButton;
        int backToHall;
        std::vector<Bytes> changes;
    };
    // With 999 gold no room fits, so the button and the outside tap both leave the table. With
    // 25000 at level 3 the gold fits room 2 but not room 3, so the button asks for a change to
    // level 2, while an outside tap leaves. At level 1 the button asks for another table of the
    // same level.
    const std::vector<Case> cases = {
        {"broke: button leaves the table", 2, 999, "TOO_LESS_GOLD3", true, 1, {}},
        {"broke: outside tap leaves the table", 2, 999, "TOO_LESS_GOLD3", false, 1, {}},
        {"level 1", 1, 5000, "TOO_LESS_GOLD3", true, 0, {changeBody(1)}},
        {"no level counts as 1", std::nullopt, 5000, "TOO_LESS_GOLD3", true, 0, {changeBody(1)}},
        {"higher level: button moves down", 3, 25000, "TOO_LESS_GOLD2", true, 0, {changeBody(2)}},
        {"higher level: outside tap leaves", 3, 25000, "TOO_LESS_GOLD2", false, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // arrived() returns the whole record, so the change request of the previous case would
        // otherwise show up in this one.
        server.clearRequests();
        layer->backToHall = 0;
        game.tableLevel = c.tableLevel;
        setGold(c.gold, 0);

        TableGlobalFun::showLessToContinue();
        frame();
        ASSERT_TRUE(game.lessToContinueLayer);
        EXPECT_TRUE(tipShows(c.textKey));
        TableGlobalFun::showLessToContinue();  // a second one while it is open: nothing
        frame();
        EXPECT_EQ(game.tipLayer->childCount(), 1u);

        if (c.tapButton)
            tapButton("现在过去");
        else
            tapOutside();
        // Closing has to empty the slot; if it stayed filled, the next case's showLessToContinue()
        // would open nothing.
        EXPECT_FALSE(game.lessToContinueLayer);
        EXPECT_EQ(layer->backToHall, c.backToHall);
        EXPECT_EQ(arrived(kChangeTable), c.changes);
        EXPECT_EQ(game.tipLayer->childCount(), 0u);
    }
}

// SetUp leaves the scene in the lobby, and that alone keeps the dialog away: 10 gold would be
// little enough for it at a table.
TEST_F(GoldCheckTest, LessToContinueNeverOpensInTheLobby) {
    setGold(10, 0);
    TableGlobalFun::showLessToContinue();
    EXPECT_FALSE(game.lessToContinueLayer);
    EXPECT_TRUE(game.tipLayer->children().empty());
}

// --- gold warning -----------------------------------------------------------------------------------

TEST_F(GoldCheckTest, GoldWarningBandAndItsButtons) {
    // A band includes its lower bound and excludes its upper one: for level 1 the amounts 1000 and
    // 1499 warn, 999 and 1500 do not. A level without an entry never warns.
    TABLE_VM_WARNING[1] = {1000, 1500};
    TABLE_VM_WARNING[4] = {300, 15000};
    game.currentScene = kTable;
    int continued = 0;
    auto continueStep = [&] { ++continued; };

    struct Case {
        int level;
        std::int64_t gold;
        bool warns;
    };
    for (const Case& c : {Case{1, 999, false}, Case{1, 1000, true}, Case{1, 1499, true}, Case{1, 1500, false},
                          Case{2, 1200, false} /* no band */}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " gold " + std::to_string(c.gold));
        setGold(c.gold, 0);
        EXPECT_EQ(TableGlobalFun::checkVmWarn(layer, c.level, continueStep), c.warns);
        frame();
        EXPECT_EQ(layer->warningTips != nullptr, c.warns);
        if (c.warns) {
            EXPECT_TRUE(testsupport::showsText(*game.tipLayer, Language::format("TOO_LESS_TO_PLAY", 1500)));
            EXPECT_TRUE(testsupport::showsText(*game.tipLayer, "您携带的金币低于1500,有无法比牌的风险,仍要继续准备吗?"));
            tapButton(std::string(Language::get("CONTINUE_READY")));
            // Emptied by hand so that the next case compares warningTips from a null start and
            // does not see this case's dialog.
            layer->warningTips = nullptr;
        }
    }
    // Two of the cases lie inside the band, and the continue button was tapped once in each.
    EXPECT_EQ(continued, 2);

    // Open warning: the check answers true again without a second dialog, also outside the band.
    setGold(10000, 0);
    EXPECT_TRUE(TableGlobalFun::checkVmWarn(layer, 4, continueStep));
    frame();
    // 100 is below level 4's band of 300 to 15000, so the true answer comes from the open dialog
    // and not from the gold.
    setGold(100, 0);
    EXPECT_TRUE(TableGlobalFun::checkVmWarn(layer, 4, continueStep));
    EXPECT_EQ(game.tipLayer->childCount(), 1u);

    tapButton(std::string(Language::get("PAY_VM")));
    ASSERT_EQ(payRequests.size(), 1u);
    EXPECT_EQ(payRequests[0].level, 4);  // not counted as 7 here
    EXPECT_EQ(payRequests[0].source, SOURCE::TABLE_LESS);
    // Choosing to pay does not continue by itself. The count moves when the purchase ends: the
    // failed and the closed step each run the continue step once, which takes it from 2 to 4.
    EXPECT_EQ(continued, 2);
    payRequests[0].failStep();
    payRequests[0].closeStep();
    EXPECT_EQ(continued, 4);

    // Closed: the next check opens a new warning; its outside tap continues.
    setGold(10000, 0);
    EXPECT_TRUE(TableGlobalFun::checkVmWarn(layer, 4, continueStep));
    frame();
    tapOutside();
    EXPECT_EQ(continued, 5);
    EXPECT_EQ(game.tipLayer->childCount(), 0u);
}

// --- quick entry and entry requests -------------------------------------------------------------------

TEST_F(GoldCheckTest, QuickEntryWithoutAFittingLevel) {
    // 500 is under the lower limit of each room, so no level fits. What follows depends on the
    // current level: at level 1 relief is asked for, at level 2 the player returns to the lobby.
    setGold(500, 0);
    game.tableLevel = 1;
    TableGlobalFun::quickEntryTable(layer);
    EXPECT_EQ(reliefRequests.size(), 1u);
    EXPECT_EQ(layer->backToHall, 0);

    reliefRequests.clear();
    game.tableLevel = 2;
    TableGlobalFun::quickEntryTable(layer);
    EXPECT_TRUE(reliefRequests.empty());
    EXPECT_EQ(layer->backToHall, 1);
}

TEST_F(GoldCheckTest, EntryRequestsCarryTheirLevelTableAndPassword) {
    connect();
    game.tableId = 8802;
    game.tableLevel = 3;
    // The body carries 2 as the level and 77 as the table; the 1 before them does not appear in
    // it. The call without values falls back to level 1, table 0 and an empty password, although
    // game holds level 3 and table 8802.
    TableGlobalFun::requestEntryTable(layer, 1, 2, 77, std::string("pw"));
    TableGlobalFun::requestEntryTable(layer, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // Goes back to the stored table 8802, but with level 1 and not the stored level 3. The entry
    // by code below does use the stored level.
    TableGlobalFun::reEntry(layer);
    TableGlobalFun::requestEntryCodeTable(layer, 4401, "秘密");
    EXPECT_EQ(arrived(kEnterRoom), (std::vector<Bytes>{entryBody(2, 77, 0, "pw"), entryBody(1, 0, 0, ""),
                                                       entryBody(1, 8802, 0, ""), entryBody(3, 4401, 0, "秘密")}));
}

TEST_F(GoldCheckTest, EntryByTableIdChecksTheGoldOfItsLevelForCardTables) {
    connect();
    setGold(3000, 0);  // enough for level 1, not for level 2
    // The first digit of the id gives the table type and the second the level. 12345 is therefore
    // level 2, which asks 20000 in the lobby, and 3000 is refused; 11345 is level 1 and passes.
    TableGlobalFun::requestEntryTableByTableId(layer, 12345);  // card table, level 2: refused
    frame();
    EXPECT_TRUE(tipShows("TOO_LESS_GOLD4"));
    game.tipLayer->removeAllChildren();
    TableGlobalFun::requestEntryTableByTableId(layer, 11345);  // card table, level 1
    TableGlobalFun::requestEntryTableByTableId(layer, 32345);  // another type: no check
    TableGlobalFun::requestEntryTableByTableId(layer, 1);      // one digit: level 1
    // The refused id 12345 is missing from the list. The three requests that went out carry level
    // 1, also the one for 32345, whose second digit is 2.
    EXPECT_EQ(arrived(kEnterRoom),
              (std::vector<Bytes>{entryBody(1, 11345, 0, ""), entryBody(1, 32345, 0, ""), entryBody(1, 1, 0, "")}));
}

TEST_F(GoldCheckTest, LimitsOfARecordsRoom) {
    // The room is looked up by the record's roomId, and true again means refused. 600000 is over
    // room 2's 500000; 50000 is under room 3's 100000 but fits room 2. An unknown room or a record
    // without an id refuses nothing.
    setGold(600000, 0);
    EXPECT_TRUE(TableGlobalFun::checkVmLimit({{"roomId", 2}}));
    frame();
    EXPECT_TRUE(tipShows("TOO_MUCH_GOLD"));
    game.tipLayer->removeAllChildren();

    setGold(50000, 0);
    EXPECT_TRUE(TableGlobalFun::checkVmLimit({{"roomId", 3}}));  // under its lower limit
    frame();
    EXPECT_TRUE(tipShows("TOO_LESS_GOLD4"));
    game.tipLayer->removeAllChildren();

    EXPECT_FALSE(TableGlobalFun::checkVmLimit({{"roomId", 2}}));
    EXPECT_FALSE(TableGlobalFun::checkVmLimit({{"roomId", 9}}));  // no such room
    EXPECT_FALSE(TableGlobalFun::checkVmLimit(json::object()));
}

// --- seats ------------------------------------------------------------------------------------------

TEST(SeatMappingTest, EverySeatFromEveryOwnSeat) {
    resetGame();
    // Places count onward from the own seat, which is always 5. It is the difference of seat and
    // own seat modulo 5, with 0 written as 5: own seat 3 and seat 1 give -2, so place 3.
    const int expected[5][5] = {
        // seat 0 1 2 3 4
        {5, 1, 2, 3, 4},  // own seat 0
        {4, 5, 1, 2, 3},  // own seat 1
        {3, 4, 5, 1, 2},  // own seat 2
        {2, 3, 4, 5, 1},  // own seat 3
        {1, 2, 3, 4, 5},  // own seat 4
    };
    for (int own = 0; own < 5; ++own) {
        game.myRoomPos = own;
        for (int seat = 0; seat < 5; ++seat) {
            EXPECT_EQ(TableGlobalFun::posToLocation(seat), expected[own][seat]) << own << "," << seat;
            EXPECT_EQ(TableGlobalFun::posToLocation(json(seat)), expected[own][seat]) << own << "," << seat;
        }
        // The range is checked on the value as given, before rounding: -0.2 would round to 0, yet
        // it is refused. NaN is refused as well.
        for (double bad : {-1.0, 5.0, 5.5, -0.2, 100.0, std::numeric_limits<double>::quiet_NaN()})
            EXPECT_EQ(TableGlobalFun::posToLocation(bad), -1) << own << "," << bad;
        // Just JSON numbers count as seats; the text "2" and the value true are not converted.
        for (const json& bad : {json(), json("2"), json(true), json::array({1})})
            EXPECT_EQ(TableGlobalFun::posToLocation(bad), -1) << own << "," << bad;
    }
    // Without an own seat the mapping works as if it were seat 0, so seat 0 lands on place 5 and
    // seat 1 on place 1.
    game.myRoomPos.reset();
    EXPECT_EQ(TableGlobalFun::posToLocation(0), 5);
    EXPECT_EQ(TableGlobalFun::posToLocation(1), 1);
    EXPECT_EQ(TableGlobalFun::posToLocation(json(2.2)), 2);  // rounded
    resetGame();
}

TEST(SeatMappingTest, FloorRemainder) {
    struct Case {
        std::int64_t x, a, result;
    };
    // The result takes the sign of the divisor, so -1 by 5 is 4 and 7 by -5 is -3. A multiple
    // other than zero gives the divisor itself, as 10 by 5 gives 5, while 0 stays 0. A divisor of
    // 0 gives 0.
    for (const Case& c : {Case{7, 5, 2}, Case{5, 5, 5}, Case{10, 5, 5}, Case{-1, 5, 4}, Case{-5, 5, 5}, Case{0, 5, 0},
                          Case{7, -5, -3}, Case{-7, -5, -2}, Case{3, 0, 0}})
        EXPECT_EQ(TableGlobalFun::mod(c.x, c.a), c.result) << c.x << " mod " << c.a;
}

}  // namespace
