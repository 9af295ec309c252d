/*
 * Drives the banker-room calls of the global Net client against a scripted test server, in both
 * directions: the bytes a request puts on the wire, and the events, own gold and toasts that an
 * incoming frame causes. The fixture records the configured events in one vector, in order of
 * arrival. Tests connect first, deliver a body made by the script's builders, then mostly compare
 * the whole vector, so an extra event fails just as a missing one does. Where a test loops over
 * cases it clears the vector before each frame, or leaves it to show that nothing was ever sent.
 */
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tag.h"
#include "config.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BankerroomScript.h"
#include "sim/scripts/BodyWriter.h"
#include "utils/WaitTip.h"

namespace br = test_support::bankerroom_script;
namespace ID = NET_BANKERROOM_CONFIG;
using nlohmann::json;
using test_support::BodyWriter;
using test_support::TestGameServer;

namespace {

// 10001 is 0x2711, which is why the expected request bodies below carry the bytes 11 27 00 00, low
// byte first.
constexpr std::int32_t OWN_UID = 10001;

// One recorded notification. The defaulted comparison covers the name and the complete JSON, so a
// missing or additional key makes two events differ. JSON integers compare by value, whether they
// were stored signed or unsigned.
struct Event {
    std::string name;
    json data;
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this overload by argument lookup and uses it in failure messages. By default
// dump throws on text that is not valid UTF-8, which a field cut in the middle of a character
// would be, so bad bytes are replaced and the failure can still be printed.
void PrintTo(const Event& e, std::ostream* os) { *os << e.name << " " << e.data.dump(-1, ' ', false, json::error_handler_t::replace); }

// A text as its fixed-width field carries it: padded with NULs.
std::string padded(const std::string& text, std::size_t width) {
    // The width counts bytes, not characters: "张三" takes 6 bytes, so a 32-byte field adds 26 NULs.
    // A longer text is cut at the width, and one of exactly that width gets no NUL at all.
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    return field;
}
// Most events pass the nickname on with its padding, while avatars are mostly cut at the first
// NUL. Expected nicknames therefore go through this helper and expected avatars are usually plain
// text.
std::string nick(const std::string& text) { return padded(text, ID::NICKNAME_SIZE); }

// Takes ints so that byte values can be written as plain literals without a cast at each one.
// Values have to lie in 0 to 255, since the cast keeps only the low eight bits.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes the body by value, so the caller's copy stays whole. drop must not exceed the body's size:
// the subtraction is unsigned and would wrap to a huge length.
Bytes cut(Bytes body, std::size_t drop) {
    body.resize(body.size() - drop);
    return body;
}

// Adds the event record, a logged-in player and a layer for tips to the general network fixture.
// Its members are built anew for each test, so recorded events do not carry over.
class NetBankerroomTest : public test_support::NetFixture {
protected:
    NetBankerroomTest() {
        for (const ID::Event& e : ID::events()) {
            const std::string name(e.name);
            // The name is captured by copy because the loop's string ends with each round. All
            // listeners append to the same vector, which keeps the order between events of
            // different names.
            Net.addEventListener(name, [this, name](const json& data) { events.push_back({name, data}); });
        }
        game.uid = OWN_UID;
        // 5000 is the starting gold that later tests compare with to show that a frame left it
        // alone.
        game.player = {{"uid", OWN_UID}, {"vm", 5000}};
        // The wait tip is looked up among this layer's children by its tag, so the layer has to
        // exist before a test puts the tip up.
        game.tipLayer = engine::Node::create();
        director.runningScene()->addChild(game.tipLayer, 3);
    }

    // Sends a frame and waits until the client has handled it.
    void deliver(int id, const Bytes& body) { deliverAndSettle(id, body); }
    // Sends a request through the client and waits until the server has it.
    TestGameServer::Request sentBy(const std::function<void()>& request) {
        // Waiting for the list to grow past its earlier length keeps requests of previous cases
        // from being taken for the new one.
        const std::size_t before = server.requests().size();
        request();
        EXPECT_TRUE(pumpUntil([&] { return server.requests().size() > before; }));
        // After a timeout the list may still be empty, and back() on an empty vector is undefined.
        // The failure is already recorded by then, so a default request is returned and the test
        // can go on.
        return server.requests().empty() ? TestGameServer::Request{} : server.requests().back();
    }
    // Leaves heartbeats out, so that one sent in the meantime does not upset an exact comparison
    // of the ids.
    std::vector<std::uint16_t> requestIdsAfterHeartbeats() const {
        std::vector<std::uint16_t> ids;
        for (const auto& r : server.requests())
            if (r.id != NET_CONFIG::MSG_REQ_HEARTBEAT) ids.push_back(r.id);
        return ids;
    }
    // Falls back to -1 when the player has no "vm", a figure no test expects, so lost gold shows
    // up as a failure.
    std::int64_t ownGold() const { return game.player.value("vm", std::int64_t{-1}); }

    std::vector<Event> events;
};

// ---------------------------------------------------------------------------------------------

TEST_F(NetBankerroomTest, RequestsAreFramedByteForByte) {
    connect();
    // Chip and area go out one lower than the caller gives them. XZBanker(1000, 1, 1) becomes chip
    // byte 0, then 1000 = 0x3E8 as E8 03 00 00, then area byte 0. The second bet uses 0x01020304,
    // whose four bytes all differ, so a wrong byte order cannot pass. The chair of a sit-down
    // request is sent unchanged, 3 as 3, in four bytes.
    struct Case {
        const char* what;
        std::function<void()> send;
        int id;
        // A chat body is the own uid, the UTF-8 text and a closing NUL, so even an empty line is
        // five bytes long.
        Bytes body;
    } cases[] = {
        {"leave the table", [] { Net.toLeaveBankerroom(); }, 7, {}},
        {"leave from the help panel", [] { Net.notifyLeaveBankerroom(); }, 7, {}},
        {"bet 1000 on area 1 with chip 1", [] { Net.XZBanker(1000, 1, 1); }, 0x1124, bytesOf({0, 0xE8, 0x03, 0, 0, 0})},
        {"bet on area 4 with chip 5", [] { Net.XZBanker(0x01020304, 4, 5); }, 0x1124,
         bytesOf({3, 0x04, 0x03, 0x02, 0x01, 4})},
        {"join the banker queue", [] { Net.applyBankerReq(OWN_UID); }, 0x1120, bytesOf({0x11, 0x27, 0, 0})},
        {"leave the banker queue", [] { Net.applyBankerDownReq(0x7FFFFFFF); }, 0x1122, bytesOf({0xFF, 0xFF, 0xFF, 0x7F})},
        {"sit down on chair 3", [] { Net.applySitDownReq(OWN_UID, 3); }, 0x1130,
         bytesOf({0x11, 0x27, 0, 0, 3, 0, 0, 0})},
        {"stand up", [] { Net.applySitUpReq(); }, 18, {}},
        {"list the players without a seat", [] { Net.applyOffsitPlayerReq(); }, 0x1163, {}},
        {"chat line", [] { Net.gameChatInfoReq("你好"); }, 0x1119,
         bytesOf({0x11, 0x27, 0, 0, 0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD, 0})},
        {"empty chat line", [] { Net.gameChatInfoReq(""); }, 0x1119, bytesOf({0x11, 0x27, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TestGameServer::Request request = sentBy(c.send);
        EXPECT_EQ(request.id, c.id);
        EXPECT_EQ(request.body, c.body);
    }
}

TEST_F(NetBankerroomTest, ValuesThatDoNotFitTheirFieldsAreRefusedUnsent) {
    connect();
    // Widened to 64 bits before the addition, which would overflow in 32. The results, 2147483648
    // and -2147483649, are the nearest values that an i32 field cannot hold.
    const std::int64_t tooBig = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    const std::int64_t tooSmall = std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1;
    // The area is lowered by one and sent in a single byte, so 0 and 257 turn into -1 and 256,
    // each one step outside what a byte can hold. The text with a NUL is built with an explicit
    // length, as the constructor would otherwise stop at the NUL and send a plain "a".
    struct Case {
        const char* what;
        std::function<void()> send;
    } cases[] = {
        {"area 0 (wire -1)", [] { Net.XZBanker(100, 0, 1); }},
        {"area 257 (wire 256)", [] { Net.XZBanker(100, 257, 1); }},
        {"chip index 0", [] { Net.XZBanker(100, 1, 0); }},
        {"bet over the i32 range", [=] { Net.XZBanker(tooBig, 1, 1); }},
        {"queue uid over the i32 range", [=] { Net.applyBankerReq(tooBig); }},
        {"queue leave uid below the i32 range", [=] { Net.applyBankerDownReq(tooSmall); }},
        {"chair over the i32 range", [=] { Net.applySitDownReq(OWN_UID, tooBig); }},
        {"chat text with a NUL inside", [] { Net.gameChatInfoReq(std::string("a\0b", 3)); }},
        {"chat without an own uid", [] {
             // A chat body begins with the own uid, so there is nothing to build it from once the
             // uid is gone. It is put back at once to leave the player as the other cases expect.
             game.uid.reset();
             Net.gameChatInfoReq("hi");
             game.uid = OWN_UID;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing is waited for here, since an absence gives no signal. The stand-up request after
        // the loop serves as the marker: anything sent by these cases would be in the server's
        // list along with it.
        c.send();
    }
    // A request behind them goes out and is the only one that arrived.
    sentBy([] { Net.applySitUpReq(); });
    EXPECT_EQ(requestIdsAfterHeartbeats(), std::vector<std::uint16_t>{18});
}

TEST_F(NetBankerroomTest, NoticesReachTheScreensAsTheirNamedEvents) {
    connect();
    // A nickname that fills its field, an avatar without a NUL, both carried whole.
    const std::string fullName(32, 'N');
    // 48 bytes fill the avatar field to its end, so a reader that relied on a closing NUL would
    // run on into the next field.
    const std::string fullAvatar(48, 'a');
    const br::AreaTotals totals{100, 200, 300, 400};
    const json totalsJson = {100, 200, 300, 400};

    // Amounts such as 6,000,000,000 lie above 4,294,967,295, so a reader that kept only 32 bits
    // would give a different figure.
    br::Banker banker{20002, 6'000'000'000ULL, "庄家", "b.png", 3};
    br::QueueEntry first{20002, 9'000'000'000ULL, 5, "张三", "z.png"};
    br::QueueEntry second{OWN_UID, 70000, 0, fullName, fullAvatar};
    // Shared by the two queue cases, whose events differ only in the "result" key. json::array is
    // spelled out because nlohmann may read a bare braced list as an object when its elements look
    // like key and value pairs.
    const json queueJson = json::array({
        {{"uid", 20002}, {"vm", 9'000'000'000LL}, {"vip", 5}, {"nickname", nick("张三")}, {"avatar", "z.png"}},
        {{"uid", OWN_UID}, {"vm", 70000}, {"vip", 0}, {"nickname", fullName}, {"avatar", fullAvatar}},
    });

    // Watch which indexes are raised by one. A seat taken at wire chair 2 is reported as chair 3,
    // and seatBetBody(3, 4, totals, 0) becomes idx 4, xzvm 5 and pos 1, but the guest's bet keeps
    // its idx 2 and chairid 3 as received.
    struct Case {
        const char* what;
        int id;
        Bytes body;
        // The events in their order of arrival. An empty list, as for the end of betting, means
        // that the frame must be handled without telling the screens.
        std::vector<Event> expected;
    } cases[] = {
        {"banker data", 0x1026, br::bankerBody(banker),
         {{"NOTIFY_BANKER_EVENT",
           {{"uid", 20002}, {"vm", 6'000'000'000LL}, {"nickname", nick("庄家")}, {"avatar", "b.png"}, {"vip", 3}}}}},
        {"betting starts", 0x1011, br::bettingStartsBody(15), {{"BANKER_XZ_STAR", {{"leftTime", 15}}}}},
        {"betting ends", 0x1012, br::bettingEndsBody(), {}},
        {"table bets by chip",
         0x1027,
         br::tableBetsBody({{{1, 2, 3, 4, 5}, {0, 0, 0, 0, 1}, {6, 0, 0, 0, 0}, {0, 7, 0, 8, 0}}}, totals),
         {{"BANKER_XZ_STATUS",
           {{"sanjiaXZ",
             json::array({{{"type1", 1}, {"type2", 2}, {"type3", 3}, {"type4", 4}, {"type5", 5}},
                          {{"type1", 0}, {"type2", 0}, {"type3", 0}, {"type4", 0}, {"type5", 1}},
                          {{"type1", 6}, {"type2", 0}, {"type3", 0}, {"type4", 0}, {"type5", 0}},
                          {{"type1", 0}, {"type2", 7}, {"type3", 0}, {"type4", 8}, {"type5", 0}}})},
            {"tableVm", totalsJson}}}}},
        {"settlement",
         0x1029,
         br::settlementBody(-500, 1500, {{-500, "我", OWN_UID}, {-1000, fullName, 30003}}),
         {{"JS_EVNET",
           {{"changeVm", -500},
            {"bankerChangeVm", 1500},
            {"playJSList", json::array({{{"changeVm", -500}, {"nickname", nick("我")}, {"uid", OWN_UID}},
                                        {{"changeVm", -1000}, {"nickname", fullName}, {"uid", 30003}}})}}}}},
        {"settlement without entries", 0x1029, br::settlementBody(0, 0, {}),
         {{"JS_EVNET", {{"changeVm", 0}, {"bankerChangeVm", 0}, {"playJSList", json::array()}}}}},
        {"queue joined", 0x1021, br::queueJoinedBody({first, second}),
         {{"SZ_BANKER_EVENT", {{"result", 0}, {"bankList", queueJson}}}}},
        {"banker list: the same event without a result", 0x1037, br::bankListBody({first, second}),
         {{"SZ_BANKER_EVENT", {{"bankList", queueJson}}}}},
        {"empty banker list", 0x1037, br::bankListBody({}), {{"SZ_BANKER_EVENT", {{"bankList", json::array()}}}}},
        {"queue left", 0x1023, br::acceptedBody(), {{"XZ_BANKER_EVENT", {{"result", 0}}}}},
        {"seat taken", 0x1031, br::seatTakenBody({2, 8000, "李四", "l.png", 30003, 0}),
         {{"APPLY_SITDOWN_EVENT",
           {{"chairid", 3}, {"vm", 8000}, {"nickname", nick("李四")}, {"avatar", "l.png"}, {"uid", 30003}}}}},
        {"seat left", 0x1032, br::seatLeftBody(30003, 0), {{"APPLY_UNSITDOWN_EVENT", {{"uid", 30003}, {"chairid", 1}}}}},
        {"seated players",
         0x1039,
         br::guestListBody({{0, 100, "甲", "1.png", 1, 1}, {3, 200, "乙", fullAvatar, 2, 2}}),
         {{"GAME_GUESTLIST_EVENT",
           json::array({{{"chairid", 1}, {"vm", 100}, {"nickname", nick("甲")}, {"avatar", "1.png"}, {"uid", 1}, {"gender", 1}},
                        {{"chairid", 4}, {"vm", 200}, {"nickname", nick("乙")}, {"avatar", fullAvatar}, {"uid", 2}, {"gender", 2}}})}}},
        {"players without a seat, picture carried whole",
         0x1064,
         br::offSeatPlayersBody(2, {{123, "丙", "p.png"}}),
         {{"OFFSITPLAYER",
           {{"count", 1},
            {"index", 2},
            {"playerDatas", json::array({{{"gold", 123}, {"nickname", nick("丙")}, {"headerpic", padded("p.png", 48)}}})}}}}},
        {"a guest's bet, area and chair as received", 0x1033, br::guestBetBody(2, 7777, 500, totals, 3),
         {{"BROADCAST_XZ_EVENT", {{"idx", 2}, {"vm", 7777}, {"curVm", 500}, {"tableVm", totalsJson}, {"chairid", 3}}}}},
        {"phase", 0x1034, br::statusBody(3, 20), {{"GAME_STATUS_EVENT", {{"status", 3}, {"time", 20}}}}},
        {"cards: areas first, the banker's hand last",
         0x1035,
         br::cardsBody({50, 51, 52, 53, 54}, {{{1, 2, 3, 4, 5}, {11, 12, 13, 14, 15}, {21, 22, 23, 24, 25}, {31, 32, 33, 34, 35}}}),
         {{"GAME_SEECARD_EVENT",
           {{"cards", json::array({{1, 2, 3, 4, 5}, {11, 12, 13, 14, 15}, {21, 22, 23, 24, 25}, {31, 32, 33, 34, 35},
                                   {50, 51, 52, 53, 54}})}}}}},
        {"chip values", 0x1036, br::chipValuesBody({100, 1000, 10000, 100000, 1000000}),
         {{"GAME_CHIP_EVENT", json::array({100, 1000, 10000, 100000, 1000000})}}},
        {"reward-pool win",
         0x1038,
         br::lotteryBody({2, 5'000'000'000ULL, 6, 30003, "丁", "d.png", 123456}),
         {{"GAME_LOTTERY_EVENT",
           {{"cbType", 2}, {"winVm", 5'000'000'000LL}, {"cardType", 6}, {"uid", 30003}, {"nickname", nick("丁")},
            {"avatar", "d.png"}, {"totleLottery", 123456}}}}},
        {"a seated player's bet, made 1-based", 0x1061, br::seatBetBody(3, 4, totals, 0),
         {{"GAME_GUESTXZ_NEW_EVENT",
           {{"pos", 1}, {"idx", 4}, {"xzvm", 5}, {"banker", {{"tableVm", totalsJson}, {"idx", 4}, {"chairId", 1}}}}}}},
        {"players without a seat", 0x1062, br::offSeatCountBody(57), {{"GAME_SANJIA_NUMUPDATE_EVENT", {{"playerNum", 57}}}}},
        {"reward pool", 0x1054, br::rewardPoolBody(8'000'000'000ULL), {{"GAME_REWARDPOOL", {{"vm", 8'000'000'000LL}}}}},
        {"a seat leaves the table", 0x1060, br::seatLeftBody(OWN_UID, 2),
         {{"GAME_EXIT_ROOM_EVENT", {{"uid", OWN_UID}, {"chairid", 3}}}}},
        {"chat line with a nickname that fills its field",
         0x1059,
         br::chatLineBody(30003, 2, fullName, "c.png", "大家好"),
         {{"GAME_CHAT_INFO_EVENT",
           {{"uid", 30003}, {"gender", 2}, {"nickname", fullName}, {"avatar", "c.png"}, {"content", fullName + ":大家好"}}}}},
        {"chat line: the nickname cut at its NUL", 0x1059, br::chatLineBody(30003, 1, "王五", "", "hi"),
         {{"GAME_CHAT_INFO_EVENT",
           {{"uid", 30003}, {"gender", 1}, {"nickname", "王五"}, {"avatar", ""}, {"content", "王五:hi"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before the frame, so the comparison below sees this case's events alone.
        events.clear();
        deliver(c.id, c.body);
        EXPECT_EQ(events, c.expected);
    }
    EXPECT_EQ(ownGold(), 5000);  // none of them touches the own gold
}

// Chairs and areas arrive 0-based in 32-bit fields and are counted up by one: the largest
// figure a field can hold must count up exactly, not overflow (undefined, and negative).
TEST_F(NetBankerroomTest, TheLargestChairsAndAreasCountUpWithoutOverflow) {
    connect();
    constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
    // Computed in 64 bits, giving 2147483648. A 32-bit addition in the client could not produce
    // it.
    constexpr std::int64_t kAbove = std::int64_t{kTop} + 1;
    const br::AreaTotals totals{1, 2, 3, 4};
    struct Case {
        const char* what;
        int id;
        Bytes body;
        const char* event;
        // Steps from the event's data down to the field. The guest list needs two, "0" for the
        // first entry and then "chairid".
        std::vector<std::string> path;  // the field that counts up, inside the event's data
    } cases[] = {
        {"seat taken", 0x1031, br::seatTakenBody({kTop, 1, "a", "b", 7, 0}), "APPLY_SITDOWN_EVENT", {"chairid"}},
        {"seat left", 0x1032, br::seatLeftBody(7, kTop), "APPLY_UNSITDOWN_EVENT", {"chairid"}},
        {"seated players", 0x1039, br::guestListBody({{kTop, 1, "a", "b", 7, 0}}), "GAME_GUESTLIST_EVENT",
         {"0", "chairid"}},
        {"a seated player's bet: its chair", 0x1061, br::seatBetBody(0, 0, totals, kTop), "GAME_GUESTXZ_NEW_EVENT",
         {"pos"}},
        {"a seated player's bet: the banker's chair", 0x1061, br::seatBetBody(0, 0, totals, kTop),
         "GAME_GUESTXZ_NEW_EVENT", {"banker", "chairId"}},
        {"a seat leaves the table", 0x1060, br::seatLeftBody(7, kTop), "GAME_EXIT_ROOM_EVENT", {"chairid"}},
        {"own bet accepted: its area", 0x1025, br::betAcceptedBody(kTop, 5000, 1, {}, {}, 0), "XZ_EVNET", {"idx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        deliver(c.id, c.body);
        // Stops the test before events[0] would be read from an empty vector. Only the first event
        // is looked at, because an accepted bet sends three.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].name, c.event);
        json field = events[0].data;
        // An array takes a numeric index and an object a key, so "0" is converted for the guest
        // list and "chairid" is used as it is. Working on a copy matters, since the non-const
        // operator[] inserts a null for a missing key. That null then fails the comparison and the
        // recorded event stays unchanged.
        for (const std::string& step : c.path) field = field.is_array() ? field[std::stoul(step)] : field[step];
        EXPECT_EQ(field, kAbove);
    }
}

TEST_F(NetBankerroomTest, SeatBetsCarryEachSeatsAreaChipCounts) {
    connect();
    // Each of the 80 counts gets its own value, seat * 100 + area * 10 + chip with 0-based
    // indexes, so that swapped dimensions show. 213, for example, is seat index 2, area index 1,
    // chip index 3.
    std::array<std::array<br::ChipCounts, 4>, 4> seats{};
    for (int seat = 0; seat < 4; ++seat)
        for (int area = 0; area < 4; ++area)
            for (int chip = 0; chip < 5; ++chip) seats[seat][area][chip] = seat * 100 + area * 10 + chip;
    deliver(0x1051, br::seatBetsBody(seats, {1, 2, 3, 4}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "GAME_GUESTXZ_EVENT");
    const json& data = events[0].data;
    EXPECT_EQ(data["tableVm"], json({1, 2, 3, 4}));
    ASSERT_EQ(data["guest"].size(), 4u);
    // Seat 3 (wire index 2): one element, the four areas' five counts.
    EXPECT_EQ(data["guest"][2], json::array({json::array({{200, 201, 202, 203, 204},
                                                          {210, 211, 212, 213, 214},
                                                          {220, 221, 222, 223, 224},
                                                          {230, 231, 232, 233, 234}})}));
    // The middle [0] steps through the single element that wraps each seat's areas. Seat index 0
    // and area index 3 then give 30 to 34.
    EXPECT_EQ(data["guest"][0][0][3], json({30, 31, 32, 33, 34}));
}

TEST_F(NetBankerroomTest, TrendChartIsTenRowsOfFourAreas) {
    connect();
    std::array<std::array<std::uint8_t, 4>, 10> rows{};
    // Numbers the cells 0 to 39 row by row, so a transposed or shifted chart cannot match. Row 9
    // starts at 9 * 4 = 36.
    for (int row = 0; row < 10; ++row)
        for (int area = 0; area < 4; ++area) rows[row][area] = static_cast<std::uint8_t>(row * 4 + area);
    deliver(0x1053, br::chartBody(rows));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "GAME_CHART_EVENT");
    ASSERT_EQ(events[0].data.size(), 10u);
    EXPECT_EQ(events[0].data[0], json({0, 1, 2, 3}));
    EXPECT_EQ(events[0].data[9], json({36, 37, 38, 39}));
}

TEST_F(NetBankerroomTest, EnteringClearsTheWaitTipThenAnnouncesBankerAndPool) {
    connect();
    utils::resetWaitTip(true);
    ASSERT_TRUE(game.tipLayer->getChildByTag(TAG::WAITING));
    // Taken inside the listener, because looking after the frame could not tell whether the tip
    // went before the event or after it.
    bool tipGoneAtEvent = false;
    Net.addEventListener(ID::BANKERINFOEVENT,
                         [&](const json&) { tipGoneAtEvent = !game.tipLayer->getChildByTag(TAG::WAITING); });
    const std::string avatarWithoutNul(48, 'x');
    // The pool figure 999 is expected twice: as "syslottery" in the entry event and again in a
    // reward-pool event of its own, which has to come second. The own bets start as an empty
    // array, not as a null or four zeros.
    deliver(0x1015, br::enterRoomBody({20002, 123456789012LL, "庄家", avatarWithoutNul, 0}, {1, 2, 3, 4}, 999));
    EXPECT_TRUE(tipGoneAtEvent);
    const std::vector<Event> expected = {
        {"BANKERINFOEVENT",
         {{"uid", 20002},
          {"vm", 123456789012LL},
          {"nickname", nick("庄家")},
          {"avatar", avatarWithoutNul},
          {"tableVm", {1, 2, 3, 4}},
          {"xzVmTb", json::array()},
          {"syslottery", 999}}},
        {"GAME_REWARDPOOL", {{"vm", 999}}},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(NetBankerroomTest, AcceptedBetSetsTheOwnGoldThenSendsItsThreeEvents) {
    connect();
    // Starts at -1 so that a listener that never ran cannot pass for one that saw the gold. The
    // gold must be stored before the first event goes out, or listeners reading it there would get
    // the old 5000.
    std::int64_t goldAtFirstEvent = -1;
    Net.addEventListener(ID::XZ_EVNET, [&](const json&) { goldAtFirstEvent = ownGold(); });
    // Wire area 2 is reported as idx 3, 4000 becomes the own gold and 1000 the stake.
    deliver(0x1025, br::betAcceptedBody(2, 4000, 1000, {0, 0, 1000, 0}, {10, 20, 1030, 40}, 1));
    EXPECT_EQ(ownGold(), 4000);
    EXPECT_EQ(goldAtFirstEvent, 4000);
    // The second and third events carry the same data, the player's own stakes by area and the
    // table's totals.
    const json bets = {{"xzVmTb", {0, 0, 1000, 0}}, {"tableVm", {10, 20, 1030, 40}}};
    const std::vector<Event> expected = {
        {"XZ_EVNET", {{"pos", 1}, {"idx", 3}, {"xzvm", 1000}}},  // pos is the chair as received
        {"GAME_UPDATA_VM_EVENT", bets},
        {"UPDATE_XZ_INFO", bets},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(NetBankerroomTest, GoldNoticeChangesOnlyTheOwnGold) {
    connect();
    // Another player's uid: the notice has to pass without a change to the own gold and without an
    // event.
    deliver(0x1052, br::playerGoldBody(777, 30003));
    EXPECT_EQ(ownGold(), 5000);
    EXPECT_TRUE(events.empty());

    deliver(0x1052, br::playerGoldBody(9'000'000'000ULL, OWN_UID));
    EXPECT_EQ(ownGold(), 9'000'000'000LL);
    // The event's data is an empty object, so a listener has to read the new figure from the
    // player's record.
    EXPECT_EQ(events, (std::vector<Event>{{"GAME_UPDATA_VM_EVENT", json::object()}}));
}

TEST_F(NetBankerroomTest, RefusalsToastTheirTextOrTheFallbackAndGoNoFurther) {
    connect();
    // Consecutive cases show different texts, so each toast is seen to replace the last.
    struct Case {
        int id;
        // A code past the end of its table gives the request's own fallback. For 0x1031, code 8 is
        // still the last entry of its table, while 9 shows "上桌失败".
        int result;
        const char* toast;
    } cases[] = {
        {0x1025, 2, "金币不够"},
        {0x1025, 7, "下注失败"},
        {0x1025, 6, "庄家金币不足"},
        {0x1021, 2, "庄列表已经存在"},
        {0x1021, 7, "上庄失败"},
        {0x1023, 5, "游戏开始状态不能下庄"},
        {0x1023, 255, "下庄失败"},
        {0x1031, 8, "您未在贵宾座上"},
        {0x1031, 9, "上桌失败"},
        {0x1032, 7, "用户已经在位置上"},
        {0x1032, 9, "下桌失败"},
        {0x1060, 2, "已经下注的玩家不能离开"},
        {0x1060, 3, "下桌失败"},
        {0x1060, 1, "牌局开始庄家不能离开"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " result " + std::to_string(c.result));
        // The accepted fields follow the result byte: none of them may be read.
        deliver(c.id, concat({br::refusedBody(static_cast<std::uint8_t>(c.result)),
                              br::betAcceptedBody(1, 1, 1, {}, {}, 1)}));
        EXPECT_TRUE(shows(c.toast));
    }
    // The vector is not cleared inside the loop, so this one check speaks for all the cases. The
    // appended accepted body holds a gold figure of 1, and a handler that read on past the refusal
    // would have replaced the 5000 checked next.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ownGold(), 5000);
}

TEST_F(NetBankerroomTest, AnIncomingLeaveIsAnsweredWithAnEmptyLeave) {
    connect();
    // Empties the server's list so that the count of 7 below can only come from the answer.
    server.clearRequests();
    // The three bytes are there to show that the answer does not echo the body it received.
    server.send(7, bytesOf({1, 2, 3}));
    ASSERT_TRUE(pumpUntil([&] { return server.count(7) == 1; }));
    EXPECT_TRUE(server.requests().back().body.empty());
}

TEST_F(NetBankerroomTest, ABodyCutShortFailsThatFrameOnly) {
    connect();
    utils::resetWaitTip(true);
    struct Case {
        const char* what;
        int id;
        // The plain byte bodies are sized from the layouts: 20 bytes are four hands of five cards
        // where five hands belong, 36 are nine chart rows of four, and 4 * 20 * 4 are twenty
        // four-byte counts for each of four seats, with no totals behind them.
        Bytes body;
    } cases[] = {
        {"bet accepted without its chair", 0x1025, cut(br::betAcceptedBody(0, 1, 1, {}, {}, 0), 1)},
        {"entering without the whole pool", 0x1015, cut(br::enterRoomBody({1, 1, "a", "b", 0}, {}, 5), 3)},
        {"settlement with one entry of two", 0x1029, cut(br::settlementBody(1, 2, {{1, "a", 1}, {2, "b", 2}}), 40)},
        {"banker queue with an entry short", 0x1037, cut(br::bankListBody({{1, 1, 1, "a", "b"}}), 1)},
        {"seat taken without the uid", 0x1031, cut(br::seatTakenBody({0, 1, "a", "b", 1, 0}), 4)},
        {"gold notice without the uid", 0x1052, cut(br::playerGoldBody(1, OWN_UID), 1)},
        {"cards without the last area", 0x1035, Bytes(20, 1)},
        {"chart of nine rows", 0x1053, Bytes(36, 0)},
        {"seat bets without the totals", 0x1051, Bytes(4 * 20 * 4, 0)},
        {"chat line short of its avatar", 0x1059, cut(br::chatLineBody(1, 1, "a", "b", ""), 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        server.send(static_cast<std::uint16_t>(c.id), c.body);
        // A complete frame sent behind the short one. Finding its event alone in the vector shows
        // two things: the short body announced nothing, not even in part, and the connection still
        // handles what follows.
        deliver(0x1034, br::statusBody(4, 9));
        EXPECT_EQ(events, (std::vector<Event>{{"GAME_STATUS_EVENT", {{"status", 4}, {"time", 9}}}}));
    }
    // The short bet and the short gold notice both hold a gold figure of 1 ahead of the missing
    // bytes, so a handler must read its whole body before it stores anything.
    EXPECT_EQ(ownGold(), 5000);
    EXPECT_TRUE(game.tipLayer->getChildByTag(TAG::WAITING));  // the cut-off entry did not clear it
}

TEST_F(NetBankerroomTest, HandlersAreImmediateAndShareNoIdWithTheCardProtocol) {
    // Net.create() registered every feature: a second handler for an id would have thrown.
    for (const ID::Message& m : ID::messages()) {
        SCOPED_TRACE(std::string(m.name));
        EXPECT_FALSE(Net.MsgRoomFun.count(m.id));
        // Messages that only the client sends have no handler, and MSG_NOTIFY_PLAYER_XZDATA is the
        // one other message without one. A message newly added to the header with any other
        // direction fails here until it gets a handler.
        const bool handled = m.direction != ID::Direction::Client && m.id != ID::MSG_NOTIFY_PLAYER_XZDATA;
        EXPECT_EQ(Net.MsgFun.count(m.id), handled ? 1u : 0u);
        // Only the two shared ids of the card table appear in its id table.
        const bool shared = m.id == ID::MSG_NOTIFY_LEAVE_ROOM || m.id == ID::MSG_REQ_APPLYUNSIT_UP;
        EXPECT_EQ(NET_CONFIG::nameOf(m.id).empty(), !shared);
    }
}

TEST_F(NetBankerroomTest, ScriptedTableAnswersEveryRequest) {
    // The returned table is the state the scripted answers are built from. The test sets it up
    // before connecting and reads the results from it at the end.
    auto table = br::installReplies(server);
    table->offSeat = {{50, "丙", "p.png"}};
    // Gold enough for the banker queue (50,000,000) and a seat (30,000,000).
    table->ledger->set(test_support::Ledger::kUnsignedUid, {.gold = 60'000'000});
    connect();
    // The order counts, since the cases run against one table and build on each other: the queue
    // is joined before it is left, the chair taken before it is given up, and leaving comes last.
    struct Case {
        const char* what;
        std::function<void()> send;
        const char* event;
    } cases[] = {
        {"bet", [] { Net.XZBanker(1200, 2, 3); }, "XZ_EVNET"},
        {"join the queue", [] { Net.applyBankerReq(OWN_UID); }, "SZ_BANKER_EVENT"},
        {"leave the queue", [] { Net.applyBankerDownReq(OWN_UID); }, "XZ_BANKER_EVENT"},
        {"sit down", [] { Net.applySitDownReq(OWN_UID, 2); }, "APPLY_SITDOWN_EVENT"},
        {"stand up", [] { Net.applySitUpReq(); }, "APPLY_UNSITDOWN_EVENT"},
        {"players without a seat", [] { Net.applyOffsitPlayerReq(); }, "OFFSITPLAYER"},
        {"chat", [] { Net.gameChatInfoReq("hello"); }, "GAME_CHAT_INFO_EVENT"},
        {"leave the table", [] { Net.toLeaveBankerroom(); }, "GAME_EXIT_ROOM_EVENT"},
    };
    // A std::string, so that the comparison with c.what in the loop is by text and not by address.
    const std::string leaving = "leave the table";
    br::AreaTotals stakes{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        // A stake holds the player at the table until its round is settled; no rounds run
        // here, so the test settles it before leaving.
        if (c.what == leaving) stakes = std::exchange(table->ownBets, {});
        c.send();
        // Stops the test if no answer comes, as front() below needs at least one event. A bet
        // causes several, of which the first is checked.
        ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
        EXPECT_EQ(events.front().name, c.event);
    }
    // Area 2 is index 1 on the wire, so the 1200 stands in the second place. Moving the player's
    // own stakes out of the table leaves its totals as they were, which is why both hold the same
    // figures.
    EXPECT_EQ(stakes, (br::AreaTotals{0, 1200, 0, 0}));
    // 59,998,800: the stake is taken once and leaving pays nothing back.
    EXPECT_EQ(ownGold(), 60'000'000 - 1200);
    EXPECT_EQ(table->totals, (br::AreaTotals{0, 1200, 0, 0}));
    ASSERT_EQ(table->bets.size(), 1u);
    // The bet was placed with chip 3 and reaches the server counted from 0.
    EXPECT_EQ(table->bets[0].chip, 2);

    // The refused bet comes back as its toast.
    table->refuseBetWith = 3;
    Net.XZBanker(100, 1, 1);
    EXPECT_TRUE(pumpUntil([&] { return shows("不在下注状态"); }));
}

}  // namespace
