/*
 * Checks how the client enters, changes and leaves rooms, from parsing the reply bytes to the
 * scene that ends up running. The reader tests feed byte arrays straight to NetRoom. The
 * NetRoomTest cases send requests through Net to a test server and then compare the request
 * bodies, the global game state, the callback slots, the wait tip and the running scene. Net,
 * game, director and the scene registry are shared by the tests, so the fixture resets them or
 * sets them up for each one. Nothing arrives unless the clock and the server are pumped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Constants.h"
#include "Tag.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/SceneHall.h"
#include "hundredTable/SceneHundredTable.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/RoomScript.h"
#include "table/LayerTable.h"
#include "table/SceneTable.h"

namespace room = test_support::room_script;
using test_support::TestGameServer;

namespace {

constexpr int kEnterRoom = NET_CONFIG::MSG_REQ_ENTER_ROOM;
constexpr int kEnterRoomReply = NET_CONFIG::MSG_RESP_ENTER_ROOM;
constexpr int kChangeTable = NET_CONFIG::MSG_REQ_CHANGE_TABLE;
constexpr int kLeaveRoom = NET_CONFIG::MSG_REQ_LEAVE_ROOM;
// Above this value a double can no longer hold every integer: 2^53 + 1 would come back as 2^53.
// Gold amounts just past it therefore reveal a detour through a double.
constexpr std::uint64_t kTwoTo53 = 1ULL << 53;
constexpr std::uint32_t kOwnUid = 10001;

// Little-endian bytes of an integer, for spelling out expected request bodies.
template <typename T>
Bytes le(T value) {
    // Widening to 64 bits before the shift keeps the shift count below the width for integers of
    // up to eight bytes, and the cast then keeps the low byte. For a 32-bit 0x12345678 the result
    // is 78 56 34 12.
    Bytes out;
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    return out;
}
// Taking a list of Bytes lets a caller write a single byte as {0} or {2} between the wider fields
// from le().
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Readers

TEST(NetRoomReaders, PlayerRecordReadsEveryFieldInOrderWithExactGoldAndNoLineFeedsInTheNickname) {
    // The numeric fields hold values that differ from one another, so two fields read in the wrong
    // order cannot cancel out. The negative charm and max_win_gold show that these two are read as
    // signed.
    room::PlayerRecord p;
    p.uid = 4000000001u;  // above the i32 range
    p.gender = 2;
    p.vipType = 7;
    p.avatarId = 99;
    // As a signed 16-bit number this would come out as -1.
    p.level = 65535;
    p.vm = kTwoTo53 + 1;  // not representable as a double
    p.rm = 11;
    p.ticket = 12;
    p.change_card = 13;
    p.four_fold_card = 14;
    p.eight_fold_card = 15;
    p.ban_than = 16;
    p.flower = 17;
    p.aggs = 18;
    p.car = 19;
    p.villa = 20;
    p.yacht = 21;
    p.charm = -22;
    p.kick = 23;
    p.wonCount = 24;
    p.lostCount = 25;
    p.max_win_gold = -26;
    p.checkin = 1;
    p.total_win_counts = 27;
    p.total_primary_win_counts = 28;
    p.total_middle_win_counts = 29;
    p.total_high_win_counts = 30;
    p.today_game_counts = 31;
    p.today_win_counts = 32;
    p.totalPay = 3300;
    p.total_laba_counts = 34;
    p.avatar = "head_17.png";
    p.nickname = "\n张\n三\n";
    Bytes body = room::playerRecordBody(p);
    body.push_back(0xAB);  // what the login reply carries next stays unread

    QXByteArray reader(body);
    const nlohmann::json record = NetRoom::readUserInfo(reader);
    // Exactly one byte left, the 0xAB, means the reader stopped at the end of the record, neither
    // short of it nor past it.
    EXPECT_EQ(reader.getAvailable(), 1u);

    // The gift array repeats flower, aggs, car, villa and yacht in that order. avatarId has no
    // place in the record, and the nickname loses its line feeds wherever they stand.
    const nlohmann::json expected = {
        {"uid", 4000000001u}, {"gender", 2}, {"vipType", 7}, {"avatar", "head_17.png"}, {"level", 65535},
        {"vm", kTwoTo53 + 1}, {"rm", 11}, {"ticket", 12}, {"change_card", 13}, {"four_fold_card", 14},
        {"eight_fold_card", 15}, {"ban_than", 16}, {"flower", 17}, {"aggs", 18}, {"car", 19}, {"villa", 20},
        {"yacht", 21}, {"charm", -22}, {"kick", 23}, {"wonCount", 24}, {"lostCount", 25},
        {"max_win_gold", -26}, {"checkin", 1}, {"total_win_counts", 27}, {"total_primary_win_counts", 28},
        {"total_middle_win_counts", 29}, {"total_high_win_counts", 30}, {"today_game_counts", 31},
        {"today_win_counts", 32}, {"totalPay", 3300}, {"total_laba_counts", 34}, {"nickname", "张三"},
        {"gift", {17, 18, 19, 20, 21}}};
    EXPECT_EQ(record, expected);
    // The comparison above is not enough for this field. When one side is a floating-point number,
    // nlohmann::json compares both as doubles, and 2^53 + 1 then equals 2^53. Reading the value
    // back as an integer shows the difference.
    EXPECT_EQ(record["vm"].get<std::uint64_t>(), kTwoTo53 + 1);
}

TEST(NetRoomReaders, EveryTruncatedPlayerRecordFailsAsAReadError) {
    const Bytes whole = room::playerRecordBody(room::PlayerRecord{});
    // The loop covers every proper prefix, from the empty array to one byte short of the whole
    // record, so no field may fall back to a default when the bytes run out.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        QXByteArray reader(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_THROW(NetRoom::readUserInfo(reader), QXReadError) << "cut at " << length;
    }
}

TEST(NetRoomReaders, RoomListTakesTheStakesForTheCellsAndRaisesTheLastRound) {
    std::vector<room::Room> rooms = room::defaultRooms();
    // With 7 in the cell field the result must still be 50, the first entry of vmSteps. topCellVm
    // is likewise the last entry, 500.
    rooms[0].cellVm = 7;  // the first stake wins over the cell field
    rooms[1].roomName = "初级场";
    rooms[1].imageUrl = "http://img/2.png";
    QXByteArray reader(room::roomListBody({rooms[0], rooms[1]}));
    const std::vector<nlohmann::json> list = NetRoom::readRoomList(reader);
    EXPECT_EQ(reader.getAvailable(), 0u);
    ASSERT_EQ(list.size(), 2u);
    const nlohmann::json first = {{"tableLevel", 1}, {"tableType", 0}, {"online", 120}, {"lowerLimit", 1000},
                                  {"upperLimit", 500000}, {"cellVm", 50}, {"roomName", "初级场"}, {"imageUrl", ""},
                                  {"minRound", 2}, {"maxRound", 20}, {"vmSteps", {50, 100, 200, 300, 500}},
                                  {"actionTime", 20}, {"topCellVm", 500}};
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[1]["roomName"], "初级场");
    EXPECT_EQ(list[1]["imageUrl"], "http://img/2.png");
    EXPECT_EQ(list[1]["tableLevel"], 2);
    EXPECT_EQ(list[1]["topCellVm"], 5000);
}

// ---------------------------------------------------------------------------------------------
// Requests and replies over the wire

class NetRoomTest : public testsupport::EngineTest {
protected:
    // Net is reset before it is created again, so no slot or connection from an earlier test
    // carries over. The lobby is registered as a bare scene with just a name, which is enough for
    // the tests that ask where the client went. The host and port point the client at this
    // fixture's server, and must be set before connect().
    NetRoomTest() {
        resetGame();
        display::resetScenes();
        SceneTable::registerModule();
        SceneHundredTable::registerModule();
        display::registerScene(display::kSceneHall, [](const display::SceneParams&) {
            auto hall = engine::Scene::create();
            hall->setName("SceneHall");
            return hall;
        });
        Net.reset();
        Net.create();
        Net.hooks.login = [] {};
        // Records each call and passes it on to the real wait tip.
        Net.roomHooks.resetWaitTip = [this, real = Net.roomHooks.resetWaitTip](bool show, std::optional<double> delay) {
            // A missing delay is logged as -1, so it cannot be mistaken for a real one.
            // std::to_string prints six decimals, which is why a delay of 3 reads "show 3.000000".
            waitTip.push_back(show ? "show " + std::to_string(delay.value_or(-1)) : "hide");
            real(show, delay);
        };
        game.serverHosts.LOGIN_URL = server.host();
        PORT = server.port();
        game.uid = kOwnUid;
        game.player = {{"uid", kOwnUid}, {"wonCount", 0}, {"lostCount", 0}, {"vipType", 0}};
        freshScene();
    }
    // This body runs before the members are destroyed, so Net is reset while server and waitTip,
    // which the wait tip hook reaches through this, still exist. PORT is a global and has to be
    // put back for later tests.
    ~NetRoomTest() override {
        Net.reset();
        display::resetScenes();
        resetGame();
        PORT = 9001;
    }

    // A plain screen with the popup overlay the wait tip goes on.
    void freshScene() {
        // The scene gets no name, so runningSceneName() returns an empty string until the client
        // switches away. Running a new scene also drops the toasts shown on the previous one.
        auto scene = engine::Scene::create();
        game.tipLayer = engine::Node::create();
        scene->addChild(game.tipLayer, 3);
        director.runWithScene(scene);
        frame();
    }
    bool waitTipShown() const { return game.tipLayer && game.tipLayer->getChildByTag(TAG::WAITING) != nullptr; }

    // The server is polled as part of pumping, so the client and the server make progress in the
    // same loop.
    bool pumpUntil(const std::function<bool()>& done) {
        return test_support::pumpUntil(clock, done, [this] { server.poll(); });
    }
    void pumpFor(double seconds) { test_support::pumpFor(clock, seconds, [this] { server.poll(); }); }

    void connect() {
        Net.startNetConnect();
        // Both ends must agree: the client may report a connection before the server has taken it,
        // and a reply sent then would have no receiver. A failed ASSERT leaves this helper but not
        // the calling test.
        ASSERT_TRUE(pumpUntil([this] { return Net.isConnected() && server.hasClient(); }));
    }
    // Sends a reply to the client and waits until the client has handled it.
    void deliver(int id, const Bytes& body, const std::function<bool()>& handled) {
        // handled has to be false before the frame is sent. A condition that already holds would
        // end the wait at once, and the checks after it would look at the old state.
        server.send(static_cast<std::uint16_t>(id), body);
        ASSERT_TRUE(pumpUntil(handled));
    }
    std::string runningSceneName() const {
        auto scene = director.runningScene();
        return scene ? scene->name() : "";
    }
    bool sceneShows(const std::string& text) const {
        auto texts = testsupport::labelTexts(*director.runningScene());
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Goes to the card table as after an admitted entry.
    void sitAtCardTable() {
        // The level is set before the switch, and the helper waits for currentScene because the
        // requested scene is not taken as running straight away.
        game.tableLevel = 1;
        ASSERT_TRUE(display::switchScene(display::kSceneTable));
        ASSERT_TRUE(pumpUntil([] { return game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    }
    Bytes lastBody(int id) const {
        // The search runs from the newest request back, so a repeated id yields its latest body.
        // An id that was not received gives an empty body, the same as a request without fields,
        // so callers wait on server.count() first.
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
            if (it->id == id) return it->body;
        return {};
    }

    TestGameServer server;
    std::vector<std::string> waitTip;
};

TEST_F(NetRoomTest, EntryRequestsCarryTheirFieldsByteForByte) {
    connect();
    struct Case {
        const char* what;
        std::function<void()> send;
        int id;
        Bytes body;
    };
    // An entry request is three i32 values, one byte, another i32, and the password behind its u16
    // length. Plain entries send zero for the byte and the i32 after it, and follow entries fill
    // them. The length counts bytes, not characters: "密" is one character but three bytes in
    // UTF-8. The wide session id 0xF0000001 goes out as 01 00 00 F0.
    const std::vector<Case> cases = {
        {"plain entry", [] { Net.enterTableHandle(2, 0x12345678, 77, "pw"); }, kEnterRoom,
         cat({le<std::int32_t>(2), le<std::int32_t>(0x12345678), le<std::int32_t>(77), {0}, le<std::int32_t>(0),
              le<std::uint16_t>(2), bytesOf("pw")})},
        {"defaults: level 1, any table, no password", [] { Net.enterTableHandle(); }, kEnterRoom,
         cat({le<std::int32_t>(1), le<std::int32_t>(0), le<std::int32_t>(0), {0}, le<std::int32_t>(0),
              le<std::uint16_t>(0)})},
        {"session id past the i32 range goes out as its 32 bits", [] { Net.enterTableHandle(3, 0xF0000001LL, 0); },
         kEnterRoom,
         cat({le<std::int32_t>(3), le<std::uint32_t>(0xF0000001u), le<std::int32_t>(0), {0}, le<std::int32_t>(0),
              le<std::uint16_t>(0)})},
        {"follow entry", [] { Net.enterTraceTableHandle(3, 5, 0, 2, 20002, "密"); }, kEnterRoom,
         cat({le<std::int32_t>(3), le<std::int32_t>(5), le<std::int32_t>(0), {2}, le<std::int32_t>(20002),
              le<std::uint16_t>(3), bytesOf("密")})},
        {"change table", [] { Net.changeTableHandle(2, 9); }, kChangeTable,
         cat({le<std::int32_t>(2), le<std::int32_t>(9)})},
        {"change table at the current level", [] { game.tableLevel = 3; Net.changeTableHandle(); }, kChangeTable,
         cat({le<std::int32_t>(3), le<std::int32_t>(0)})},
        {"change table with no level known", [] { game.tableLevel.reset(); Net.changeTableHandle(); }, kChangeTable,
         cat({le<std::int32_t>(1), le<std::int32_t>(0)})},
        {"leave room", [] { Net.LeaveRoomHandle(); }, kLeaveRoom, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases share one id, so the wait needs a count above the earlier one. Waiting for
        // a fixed count would accept the request of a previous case.
        const std::size_t before = server.count(static_cast<std::uint16_t>(c.id));
        c.send();
        ASSERT_TRUE(pumpUntil([&] { return server.count(static_cast<std::uint16_t>(c.id)) > before; }));
        EXPECT_EQ(lastBody(c.id), c.body);
    }
}

TEST_F(NetRoomTest, PlainEntryKeepsARetryAndAWaitTipWhileAFollowEntryKeepsNeither) {
    // While the connection is down the request is dropped, but its retry stays pending.
    Net.enterTableHandle(2, 0, 55);
    EXPECT_EQ(waitTip, std::vector<std::string>{"show 3.000000"});
    ASSERT_TRUE(Net.enterTableCb);
    // Connecting does not run the pending retry by itself. The count stays at zero until
    // enterTableCb is called, which then repeats the first call's arguments 2, 0 and 55.
    connect();
    pumpFor(0.2);
    EXPECT_EQ(server.count(kEnterRoom), 0u);

    Net.enterTableCb();
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == 1; }));
    EXPECT_EQ(lastBody(kEnterRoom),
              cat({le<std::int32_t>(2), le<std::int32_t>(0), le<std::int32_t>(55), {0}, le<std::int32_t>(0),
                   le<std::uint16_t>(0)}));

    // The slot and the log are emptied first, so anything found in them afterwards must come from
    // the follow entry.
    Net.enterTableCb = nullptr;
    waitTip.clear();
    Net.enterTraceTableHandle(1, 0, 0, 1, 0);
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == 2; }));
    EXPECT_FALSE(Net.enterTableCb);
    EXPECT_TRUE(waitTip.empty());
}

TEST_F(NetRoomTest, PrivateTableGateNeedsFiftyHandsAndTheVipLevel) {
    connect();
    struct Case {
        const char* what;
        nlohmann::json player;
        nlohmann::json configBase;
        std::optional<std::string> toast;  // none: the request goes out
    };
    // Without configured limits the gate asks for 50 hands, won plus lost, and VIP level 1; a
    // missing VIP field counts as too low. The 24.6 case fits rounding each count to 25 before
    // adding, while the sum of 49.2 would round to 49. With limits of 10 and 3, the 5 + 5 hands
    // are enough and VIP 2 is refused.
    const std::vector<Case> cases = {
        {"49 hands", {{"wonCount", 30}, {"lostCount", 19}, {"vipType", 5}}, nlohmann::json::object(),
         "新手期不能进入私人房!"},
        {"24.6 and 24.6 hands round to 50", {{"wonCount", 24.6}, {"lostCount", 24.6}, {"vipType", 1}},
         nlohmann::json::object(), std::nullopt},
        {"50 hands, VIP 0", {{"wonCount", 25}, {"lostCount", 25}, {"vipType", 0}}, nlohmann::json::object(),
         "您的VIP等级不够，要求VIP等级1"},
        {"50 hands, no VIP field", {{"wonCount", 25}, {"lostCount", 25}}, nlohmann::json::object(),
         "您的VIP等级不够，要求VIP等级1"},
        {"limits of the configuration", {{"wonCount", 5}, {"lostCount", 5}, {"vipType", 2}},
         {{"private_play_limit", 10}, {"private_vip_limit", 3}}, "您的VIP等级不够，要求VIP等级3"},
        {"no limits", {{"wonCount", 0}, {"lostCount", 0}, {"vipType", 0}},
         {{"private_play_limit", 0}, {"private_vip_limit", 0}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene per case keeps a toast of the previous one from satisfying sceneShows().
        freshScene();
        game.player = c.player;
        game.configBase = c.configBase;
        Net.enterTableCb = nullptr;
        const std::size_t before = server.count(kEnterRoom);
        // Both ways in pass the same gate, so an admitted case adds two requests and a refused one
        // adds none.
        Net.enterTableHandle(Constants::ROOMID::PRIVATE, 0, 8, "code");
        Net.enterTraceTableHandle(Constants::ROOMID::PRIVATE, 0, 8, 1, 0, "code");
        // A refusal sends nothing that could be waited for, so a fixed time is pumped in both
        // outcomes.
        pumpFor(0.2);
        if (c.toast) {
            EXPECT_EQ(server.count(kEnterRoom), before);
            EXPECT_TRUE(sceneShows(*c.toast));
            EXPECT_FALSE(Net.enterTableCb) << "a refused entry keeps no retry";
        } else {
            EXPECT_EQ(server.count(kEnterRoom), before + 2);
        }
    }
    // Other levels pass whatever the record says.
    game.player = {{"wonCount", 0}, {"lostCount", 0}};
    // The empty configuration brings the default limits back. A player with no hands would be
    // refused at the private level, yet level 3 lets the entry through.
    game.configBase = nlohmann::json::object();
    const std::size_t before = server.count(kEnterRoom);
    Net.enterTableHandle(3);
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == before + 1; }));
}

TEST_F(NetRoomTest, AdmittedEntryWithARunningHandLeavesTheSnapshotInGameAndOpensTheCardTable) {
    connect();
    // The entry starts with a stale curRound and with fields the snapshot does not bring. The
    // first must be replaced and the others kept, which tells a merge from an overwrite.
    game.rooms[2] = {{"tableLevel", 2}, {"roomName", "初级场"}, {"vmSteps", {500, 1000, 2000, 3000, 5000}},
                     {"curRound", 9}};
    // Only fields already present in a friend's record are updated. nickname and vm change, online
    // stays, and gender and charm from the seat are not added.
    game.friendState = {{"20002", {{"uid", 20002}, {"nickname", "old"}, {"vm", 1}, {"online", 1}}}};
    game.inAnimal = true;
    game.inStarAnimal = true;
    int callbackResult = -1;
    Net.enterRoomCb = [&](int result) { callbackResult = result; };
    Net.enterTableHandle(2);
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == 1; }));
    ASSERT_TRUE(Net.enterTableCb);
    EXPECT_TRUE(waitTipShown());

    room::TableSnapshot s;
    s.result = 3;  // any value but 0 admits
    s.level = 2;
    s.tableId = 4242;
    // The own seat comes second in the list but has pos 3. myRoomPos must be 3, the seat's
    // position and not its index 1, found by comparing the uid.
    room::SeatUser me{.uid = kOwnUid, .vipType = 2, .level = 9, .vm = kTwoTo53 + 3, .pos = 3, .gameState = 5,
                      .gamingVm = 600, .avatar = "me.png", .nickname = "我", .address = "北京", .charm = 12};
    room::SeatUser other{.uid = 20002, .gender = 2, .vm = 777, .pos = 0, .gameState = 4, .nickname = "朋友",
                         .charm = -4};
    s.users = {other, me};
    // round counts from zero on the wire, so 2 is expected as curRound 3 in the room entry.
    s.hand = room::RunningHand{.round = 2, .totalVm = 1500, .bankerPos = 0, .actorPos = 3, .tableVm = 300,
                               .myCards = {0x11, 0x2D, 0x31}};
    deliver(kEnterRoomReply, room::tableSnapshotBody(s), [] { return Net.enterRoomCb == nullptr; });

    struct Field {
        const char* name;
        nlohmann::json actual;
        nlohmann::json expected;
    };
    const nlohmann::json& roomEntry = game.rooms[2];
    // The values are copied into the table right after the reply was handled. That matters for
    // enterPlayingRoomSecond, which starts at 2 and is lowered as further frames run.
    const std::vector<Field> fields = {
        {"gameState", game.gameState, 1},
        {"myRoomPos", game.myRoomPos.value_or(-1), 3},
        {"myTableCards", game.myTableCards, {0x11, 0x2D, 0x31}},
        {"enterPlayingRoomSecond", game.enterPlayingRoomSecond, 2.0},
        {"tableId", game.tableId, 4242},
        {"tableLevel", game.tableLevel.value_or(-1), 2},
        {"lastTableLevel", game.lastTableLevel.value_or(-1), 2},
        {"inAnimal", game.inAnimal, false},
        {"inStarAnimal", game.inStarAnimal, false},
        {"room gameState", roomEntry["gameState"], 1},
        {"room current_user_count", roomEntry["current_user_count"], 2},
        {"room curRound", roomEntry["curRound"], 3},
        {"room totalVm", roomEntry["totalVm"], 1500},
        {"room bankerPos", roomEntry["bankerPos"], 0},
        {"room actorPos", roomEntry["actorPos"], 3},
        {"room tableVm", roomEntry["tableVm"], 300},
        {"room myCards", roomEntry["myCards"], {0x11, 0x2D, 0x31}},
        {"room tableId", roomEntry["tableId"], 4242},
        {"room keeps its own fields", roomEntry["roomName"], "初级场"},
        {"room vmSteps untouched", roomEntry["vmSteps"], {500, 1000, 2000, 3000, 5000}},
        {"no private rules", roomEntry.contains("owner"), false},
        {"users in order", game.roomUsers.size(), 2},
        {"friend takes the fields it has", game.friendState["20002"],
         {{"uid", 20002}, {"nickname", "朋友"}, {"vm", 777}, {"online", 1}}},
    };
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;

    const nlohmann::json ownSeat = {{"uid", kOwnUid}, {"gender", 1}, {"vipType", 2}, {"avatar", "me.png"},
                                    {"level", 9}, {"vm", kTwoTo53 + 3}, {"pos", 3}, {"gameState", 5},
                                    {"gamingVm", 600}, {"nickname", "我"}, {"address", "北京"}, {"charm", 12}};
    EXPECT_EQ(game.roomUsers[1], ownSeat);
    EXPECT_EQ(game.roomUsers[0]["charm"], -4);
    // As with the player record, the integer is read back to rule out a rounded double.
    EXPECT_EQ(game.roomUsers[1]["vm"].get<std::uint64_t>(), kTwoTo53 + 3);

    EXPECT_EQ(callbackResult, 3);
    EXPECT_FALSE(Net.enterTableCb);
    EXPECT_EQ(waitTip.back(), "hide");
    EXPECT_FALSE(waitTipShown());
    // The state is complete as soon as the reply is handled, but the scene change needs more
    // frames.
    ASSERT_TRUE(pumpUntil([&] { return game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    EXPECT_EQ(runningSceneName(), SceneTable::kName);
    EXPECT_EQ(game.tableInfo["tableId"], 4242) << "the card table reads the merged room entry";
}

TEST_F(NetRoomTest, SnapshotsWithoutAHandOrAtAPrivateTableReadTheirOwnLayout) {
    connect();
    // These marks show what an idle snapshot touches. The cards and the timer in game are left
    // alone, while the hand fields of the room entry are set back to zero.
    game.myTableCards = {1, 2, 3};
    game.enterPlayingRoomSecond = -1;
    game.rooms[1] = {{"curRound", 4}, {"tableVm", 80}, {"myCards", {9, 9, 9}}, {"bankerPos", 2}};

    room::TableSnapshot idle;
    idle.level = 1;
    idle.tableId = 7;
    idle.users = {room::SeatUser{.uid = kOwnUid, .pos = 1, .charm = 5}, room::SeatUser{.uid = 3, .pos = 2, .charm = 6}};
    deliver(kEnterRoomReply, room::tableSnapshotBody(idle), [] { return game.tableId == 7; });
    EXPECT_EQ(game.gameState, 0);
    EXPECT_EQ(game.myTableCards, (std::vector<int>{1, 2, 3}));
    EXPECT_LT(game.enterPlayingRoomSecond, 0) << "not reopened (the queue tick keeps lowering it)";
    EXPECT_EQ(game.myRoomPos, 1);
    const nlohmann::json handFields = {{"curRound", 0}, {"totalVm", 0}, {"bankerPos", 0}, {"actorPos", 0},
                                       {"tableVm", 0}, {"myCards", nlohmann::json::array()}};
    // curRound must be 0 here. The step from round to curRound applies to a running hand, not to
    // an idle table.
    for (auto& [name, value] : handFields.items()) EXPECT_EQ(game.rooms[1][name], value) << name;
    EXPECT_EQ(game.roomUsers[1]["charm"], 6) << "charms follow the table id directly";

    // A private level has no room entry yet: the snapshot makes one.
    game.rooms.erase(Constants::ROOMID::PRIVATE);
    room::TableSnapshot priv;
    priv.level = Constants::ROOMID::PRIVATE;
    priv.tableId = 900;
    priv.users = {room::SeatUser{.uid = kOwnUid, .pos = 4, .charm = 77}};
    // The last round is raised by one as it is read: 19 on the wire becomes maxRound 20, while
    // minRound stays 3.
    priv.privateRules = {.owner = 30003, .expireTime = 1700000000, .cellVm = 100, .topCellVm = 2000,
                         .minRound = 3, .maxRound = 19, .vmSteps = {100, 200, 500, 1000, 2000}};
    deliver(kEnterRoomReply, room::tableSnapshotBody(priv), [] { return game.tableId == 900; });
    const nlohmann::json& entry = game.rooms[Constants::ROOMID::PRIVATE];
    const nlohmann::json rules = {{"owner", 30003}, {"expireTime", 1700000000}, {"cellVm", 100},
                                  {"topCellVm", 2000}, {"minRound", 3}, {"maxRound", 20},
                                  {"vmSteps", {100, 200, 500, 1000, 2000}}, {"tableId", 900}};
    for (auto& [name, value] : rules.items()) EXPECT_EQ(entry[name], value) << name;
    EXPECT_EQ(game.roomUsers[0]["charm"], 77);
    EXPECT_EQ(game.tableLevel, Constants::ROOMID::PRIVATE);
}

TEST_F(NetRoomTest, ATruncatedSnapshotChangesNothingAndTheNextReplyIsStillHandled) {
    connect();
    // The old values differ from those in the snapshot, so a field written before the read failed
    // would show.
    game.tableId = 5;
    game.gameState = 1;
    int callbacks = 0;
    Net.enterRoomCb = [&](int) { ++callbacks; };
    Net.enterTableCb = [] {};

    room::TableSnapshot s;
    s.level = 2;
    s.tableId = 31;
    s.users = {room::SeatUser{.uid = kOwnUid, .pos = 2}};
    const Bytes whole = room::tableSnapshotBody(s);
    // deliver() cannot be used, since a cut frame produces no change to wait for.
    server.send(kEnterRoomReply, Bytes(whole.begin(), whole.end() - 1));  // the last charm is one byte short
    pumpFor(0.3);
    EXPECT_EQ(game.tableId, 5);
    EXPECT_EQ(game.gameState, 1);
    EXPECT_FALSE(game.myRoomPos);
    EXPECT_FALSE(game.rooms.count(2));
    EXPECT_TRUE(Net.enterTableCb) << "the retry stays pending";
    EXPECT_EQ(callbacks, 0);
    // The empty name belongs to the plain scene of the fixture, so no switch has taken place.
    EXPECT_EQ(runningSceneName(), "");

    // The full frame arrives on the same connection, which shows that the failed one did not upset
    // the splitting of the stream into messages. The entry callback and the retry were left in
    // place and are used up now.
    deliver(kEnterRoomReply, whole, [] { return game.tableId == 31; });
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(game.gameState, 0);
    EXPECT_EQ(game.myRoomPos, 2);
    EXPECT_FALSE(Net.enterTableCb);
}

TEST_F(NetRoomTest, RefusedEntryShowsTheErrorTextAndLeavesTheCardTableHalfASecondLater) {
    connect();
    // Code 99 has no text of its own; ERR_FULL_ROOM has one.
    const std::string fullRoom = "进入房间失败, 请重试99";
    int results = 0;
    std::optional<int> lastResult;
    Net.enterRoomCb = [&](int result) {
        ++results;
        lastResult = result;
    };
    Net.enterTableHandle(1);
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == 1; }));
    deliver(kEnterRoomReply, room::enterRefusalBody(99), [&] { return results == 1; });
    // The callback is told 0 for a refusal. The code 99 appears only in the text on the screen.
    EXPECT_EQ(lastResult, 0);
    EXPECT_FALSE(Net.enterTableCb);
    EXPECT_FALSE(Net.enterRoomCb) << "the callback runs once";
    EXPECT_TRUE(sceneShows(fullRoom));
    // One second is longer than the half-second delay, so a planned return to the lobby would have
    // happened by now.
    pumpFor(1.0);
    EXPECT_NE(runningSceneName(), "SceneHall") << "away from the card table the client stays";

    sitAtCardTable();
    // The refusal must set this back to 0, which also serves as the sign that the reply was
    // handled.
    game.gameState = 1;
    deliver(kEnterRoomReply, room::enterRefusalBody(NET_CONFIG::ERR_FULL_ROOM), [] { return game.gameState == 0; });
    const std::string text = Net.roomHooks.errorText(NET_CONFIG::ERR_FULL_ROOM).value_or("");
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(sceneShows(text));
    EXPECT_EQ(results, 1) << "the callback was used up";
    // After 0.3 seconds the delay is still running and the table must be on screen; the wait below
    // then covers the rest.
    pumpFor(0.3);
    EXPECT_EQ(runningSceneName(), SceneTable::kName);
    ASSERT_TRUE(pumpUntil([&] { return runningSceneName() == "SceneHall"; }));
}

TEST_F(NetRoomTest, AtTheCardTableEntryAndChangeRepliesRebuildTheTableInsteadOfSwitchingScenes) {
    // From here the server answers by itself, and state records the change requests it received.
    auto state = room::installReplies(server);
    connect();
    sitAtCardTable();
    auto table = std::dynamic_pointer_cast<SceneTable>(director.runningScene());
    ASSERT_TRUE(table);
    // Holding the old layer keeps it alive, so a new layer cannot get the same address and pass
    // for the old one.
    auto firstLayer = table->layer();

    Net.changeTableHandle(1, 0);
    // The change reply rebuilds, then the server seats the player at a new table, which rebuilds again.
    ASSERT_TRUE(pumpUntil([&] { return game.tableId == 101; }));
    // The table id changes while the reply is being handled, so a little more time lets the second
    // rebuild finish before the layers are compared.
    pumpFor(0.1);
    EXPECT_EQ(director.runningScene(), table) << "no scene switch at the card table";
    EXPECT_NE(table->layer(), firstLayer);
    // game.curLayer has to follow the rebuild, or code that goes through it would still reach the
    // discarded layer.
    EXPECT_EQ(game.curLayer.get(), static_cast<MainLayer*>(table->layer().get()));
    ASSERT_EQ(state->changeRequests.size(), 1u);
    EXPECT_EQ(game.myRoomPos, 0);
    EXPECT_EQ(game.tableInfo["tableId"], game.tableId) << "the rebuilt layer read the new snapshot";
}

TEST_F(NetRoomTest, HundredPlayerSceneIsTheLobbyStateWithItsOwnMainLayer) {
    ASSERT_TRUE(display::switchScene(display::kSceneHundredTable));
    EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL) << "set by the constructor";
    // The state is checked before this frame because the constructor sets it; the new scene is
    // looked up as the running one only after the frame.
    frame();
    auto scene = std::dynamic_pointer_cast<SceneHundredTable>(director.runningScene());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->name(), "SceneHundredTable");
    ASSERT_TRUE(std::dynamic_pointer_cast<LayerHundredTable>(game.curLayer));

    scene->reload();
    EXPECT_TRUE(std::dynamic_pointer_cast<LayerHall>(game.curLayer)) << "a lobby layer takes over";
    // The global pointer, the scene's own layer and the child in the scene tree must be one object
    // after a reload, since they are set separately.
    EXPECT_EQ(game.curLayer, scene->layer());
    EXPECT_EQ(scene->layer()->parent(), scene.get());
}

}  // namespace
