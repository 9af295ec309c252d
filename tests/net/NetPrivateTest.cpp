/*
 * Checks the private-table code from both ends: the bytes a request puts on the wire, and what a
 * reply does to game, the toasts and the waiting callbacks. NetPrivateTest fixes the time, the
 * starting balances and the current layer, and captures the log. Requests keep their callback in a
 * slot on Net, and the tests follow which replies empty it and which leave it waiting. Some tests
 * run against the scripted server's own tables; others push reply bodies built by hand, including
 * refused, empty and cut ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MainLayer.h"
#include "config.h"
#include "engine/Log.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/PrivateScript.h"

namespace priv = test_support::private_script;
using nlohmann::json;
using test_support::BodyWriter;
using test_support::TestGameServer;
using Answer = NetPrivate::PrivateRoomAnswer;

namespace {

// Searched for in the room list and the captured log, so it has to be a text that nothing else in
// them contains.
constexpr const char* kTablePassword = "Tbl*8812";
constexpr std::int64_t kNow = 1'700'000'000;

class RecordingLayer : public MainLayer {
public:
    void updateMyInfo(const json&, bool) override { ++refreshes; }
    int refreshes = 0;
};

// The owner follows from the table, so 501 belongs to 20501. needpwd is worked out before the
// password is moved into the entry, because the argument's content cannot be relied on afterwards.
priv::Entry entry(std::int32_t tableId, std::string name, std::string password = "") {
    priv::Entry e;
    e.owner = 20000 + tableId;
    e.tableId = tableId;
    e.playerCount = 3;
    e.cellVm = 500;
    e.needpwd = password.empty() ? 0 : 1;
    e.expireTime = 1800;
    e.minVm = 20000;
    e.tableName = std::move(name);
    e.password = std::move(password);
    return e;
}

// What the client is expected to keep of a listed table. The remaining time becomes an end time,
// 1,700,000,000 + 1800 = 1,700,001,800, and there is no password key, so a record that kept the
// password fails the comparison.
json record(const priv::Entry& e) {
    return {{"owner", e.owner},        {"tableId", e.tableId},       {"playerCount", e.playerCount},
            {"cellVm", e.cellVm},      {"needpwd", e.needpwd},       {"expireTime", e.expireTime},
            {"endTime", kNow + e.expireTime}, {"minVm", e.minVm},    {"tableName", e.tableName}};
}

class NetPrivateTest : public test_support::NetFixture {
protected:
    NetPrivateTest() {
        // The log keeps a pointer to a member of this fixture, so the destructor takes it back
        // before that member is destroyed.
        engine::log::setCapture(&log);
        Net.noticeHooks.unixNow = [] { return kNow; };
        game.player = {{"uid", 10001}, {"vm", 100000}, {"rm", 50}};
        layer = std::make_shared<RecordingLayer>();
        game.curLayer = layer;
    }
    ~NetPrivateTest() override { engine::log::setCapture(nullptr); }

    NetPrivate::PrivateRoomCallback recorder() {
        return [this](const Answer& a) { answers.push_back(a); };
    }

    std::string log;
    std::shared_ptr<RecordingLayer> layer;
    std::vector<Answer> answers;
};

// ---------------------------------------------------------------------------------------------
// Requests

TEST_F(NetPrivateTest, RequestsSendTheirFieldsByteForByte) {
    connect();
    NetPrivate::PrivateRoomSettings room;
    room.name = "好友局";
    room.pwd = "12";
    room.dizhu = 100;
    room.dingzhu = 2000;
    room.kebilunshu = 3;
    room.zuidaluanshu = 20;
    room.zuixiaoxiedai = 50000;
    room.waittime = 15;
    room.payType = 2;
    room.payHour = 48;
    NetPrivate::PrivateRoomSettings open = room;
    open.pwd.clear();
    // Spells out the expected layout apart from the client's own writer. The numbers are literals
    // equal to those in room, so it fits room and open, which differ in the password alone.
    auto createBody = [](const NetPrivate::PrivateRoomSettings& r) {
        return BodyWriter()
            .num<std::int32_t>(4)
            .shortString(r.name)
            .shortString(r.pwd)
            .num<std::int32_t>(100)
            .num<std::int32_t>(2000)
            .num<std::int32_t>(3)
            .num<std::int32_t>(20)
            .num<std::int32_t>(50000)
            .num<std::int32_t>(15)
            .num<std::uint8_t>(2)
            .num<std::uint16_t>(48)
            .take();
    };
    // A list request is one page byte and an i32 room id, low byte first: 123456 is 0x0001E240 and
    // travels as 40 E2 01 00. A room id forces the page to 0 even when page 7 is passed. The
    // search by name shares the message id but sends the text alone, with no length or terminator.
    struct Case {
        const char* what;
        std::function<bool()> send;
        int id;
        Bytes body;
    } cases[] = {
        {"list page 3: room id 0", [] { return Net.requestPrivateRoomList(nullptr, 3); }, NET_CONFIG::MSG_REQ_ROOM_LIST,
         {3, 0, 0, 0, 0}},
        {"search: page 0 and the room id", [] { return Net.requestPrivateRoomList(nullptr, 7, 123456); },
         NET_CONFIG::MSG_REQ_ROOM_LIST, {0, 0x40, 0xE2, 0x01, 0}},
        {"neither page nor room: the first page", [] { return Net.requestPrivateRoomList(nullptr); },
         NET_CONFIG::MSG_REQ_ROOM_LIST, {1, 0, 0, 0, 0}},
        {"create with a password", [&] { return Net.onCreatePrivateRoom(nullptr, room); },
         NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, createBody(room)},
        {"create without a password: length 0", [&] { return Net.onCreatePrivateRoom(nullptr, open); },
         NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, createBody(open)},
        {"delete: empty", [] { Net.deletedPrivateRoom(nullptr); return true; }, NET_CONFIG::MSG_REQ_DELETE_PRI_TABLE,
         {}},
        {"search by name: the raw bytes", [] { return Net.onPrivateRoomSearch("abc"); }, NET_CONFIG::MSG_REQ_ROOM_LIST,
         {'a', 'b', 'c'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(requestBody([&] { EXPECT_TRUE(c.send()); }, c.id), c.body);
    }
    // 4 for the leading number, 2 + 9 for the name (three characters of three UTF-8 bytes), 2 + 2
    // for the password, 24 for six i32 fields, then 1 and 2 for the pay type and hours: 46 bytes.
    EXPECT_EQ(createBody(room).size(), 4u + 2 + 9 + 2 + 2 + 24 + 1 + 2);
}

TEST_F(NetPrivateTest, ValuesThatDoNotFitAreRefusedUnsentAndKeepTheWaitingCallback) {
    connect();
    int kept = 0;
    // The slots are filled directly, and the refused calls below that take a callback pass
    // nullptr. A call that stored its callback before checking the values would overwrite these,
    // and kept could not reach 2.
    Net.privateRoomCb = [&](const Answer&) { ++kept; };
    Net.createPrivateCb = [&](int, const json&) { ++kept; };
    NetPrivate::PrivateRoomSettings base;
    base.name = "x";
    auto with = [&](auto change) {
        NetPrivate::PrivateRoomSettings r = base;
        change(r);
        return r;
    };
    using R = NetPrivate::PrivateRoomSettings;
    // Several rows stand one step past a field's range: a page byte ends at 255, an i32 at
    // 2,147,483,647 (1LL << 31 is one more) and a u16 at 65,535.
    struct Case {
        const char* what;
        std::function<bool()> send;
    } cases[] = {
        {"page 256", [] { return Net.requestPrivateRoomList(nullptr, 256); }},
        {"page -1", [] { return Net.requestPrivateRoomList(nullptr, -1); }},
        {"room id past i32", [] { return Net.requestPrivateRoomList(nullptr, std::nullopt, 1LL << 31); }},
        {"base ante past i32", [&] { return Net.onCreatePrivateRoom(nullptr, with([](R& r) { r.dizhu = 3'000'000'000LL; })); }},
        {"least gold past i32",
         [&] { return Net.onCreatePrivateRoom(nullptr, with([](R& r) { r.zuixiaoxiedai = 1LL << 40; })); }},
        {"pay type 256", [&] { return Net.onCreatePrivateRoom(nullptr, with([](R& r) { r.payType = 256; })); }},
        {"pay hours 65536", [&] { return Net.onCreatePrivateRoom(nullptr, with([](R& r) { r.payHour = 65536; })); }},
        {"password past u16",
         [&] { return Net.onCreatePrivateRoom(nullptr, with([](R& r) { r.pwd = std::string(65536, 'p'); })); }},
        {"name past the frame", [] { return Net.onPrivateRoomSearch(std::string(70000, 'n')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.send());
    }
    Net.privateRoomCb({});
    Net.createPrivateCb(1, json());
    EXPECT_EQ(kept, 2);
    // A refused call leaves nothing to wait for, so a valid delete goes out last. Once it has
    // arrived, a frame sent earlier would have arrived too, and a total of one request means there
    // was none.
    Net.deletedPrivateRoom(nullptr);
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_DELETE_PRI_TABLE, 0));
    EXPECT_EQ(server.requests().size(), 1u);  // nothing else reached the server
}

// ---------------------------------------------------------------------------------------------
// List and search

TEST_F(NetPrivateTest, ListPagesAppendInArrivalOrderAndDropTheTablePasswords) {
    auto state = priv::installReplies(server);
    // Three tables at two a page: page 1 reports 2 and page 2 reports 1, while the total is 3.
    state->perPage = 2;
    state->tables = {entry(501, "甲", kTablePassword), entry(502, "乙"), entry(503, "丙")};
    connect();
    game.privateList = json();  // absent: the first page creates it

    ASSERT_TRUE(Net.requestPrivateRoomList(recorder(), 1));
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0].result, 1);
    EXPECT_EQ(answers[0].count, 2);
    EXPECT_FALSE(Net.privateRoomCb);
    EXPECT_EQ(game.privateTotalroom, 3);
    EXPECT_EQ(game.privatePageroomCount, 2);

    ASSERT_TRUE(Net.requestPrivateRoomList(recorder(), 2));
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1].count, 1);
    // Page 2 is added behind page 1 and does not replace it. Searching the dump as well would find
    // the password under whatever key it had been stored.
    EXPECT_EQ(game.privateList, json::array({record(state->tables[0]), record(state->tables[1]),
                                             record(state->tables[2])}));
    EXPECT_EQ(game.privateList.dump().find(kTablePassword), std::string::npos);
}

TEST_F(NetPrivateTest, AnEmptyPageUpdatesTheCountsButAppendsAndCallsNothing) {
    connect();
    game.privateList = json::array({"kept"});
    Net.requestPrivateRoomList(recorder(), 4);
    // 31 is the total and 8 the page size, and both are taken over although the reply brings no
    // tables.
    deliverAndSettle(NET_CONFIG::MSG_RESP_ROOM_LIST, priv::listBody(31, {}, 8));
    EXPECT_EQ(game.privateTotalroom, 31);
    EXPECT_EQ(game.privatePageroomCount, 8);
    EXPECT_EQ(game.privateList, json::array({"kept"}));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(Net.privateRoomCb);  // still waiting for a page with tables
}

TEST_F(NetPrivateTest, ARefusedListToastsItsTextOrAnEmptyToastAndClearsTheSlot) {
    connect();
    struct Case {
        std::uint32_t code;
        std::string toast;
    } cases[] = {{16, std::string(*ERROR_MSG.find(16))}, {999, ""}};
    // 16 has an entry in ERROR_MSG and 999 has none. The expected list for 999 holds one empty
    // string, so an unknown code still raises a toast, just without text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        clearToasts();
        answers.clear();
        Net.requestPrivateRoomList(recorder(), 1);
        deliver(NET_CONFIG::MSG_RESP_ROOM_LIST, priv::refusedBody(c.code), [&] { return answers.size() == 1; });
        EXPECT_EQ(answers[0].result, 0);
        EXPECT_FALSE(answers[0].count);
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        EXPECT_FALSE(Net.privateRoomCb);
    }
}

TEST_F(NetPrivateTest, SearchHandsOverItsOwnListAndKeepsTheSlot) {
    auto state = priv::installReplies(server);
    state->tables = {entry(501, "甲"), entry(777, "好友局", kTablePassword)};
    connect();
    game.privateList = json::array();

    ASSERT_TRUE(Net.requestPrivateRoomList(recorder(), std::nullopt, 777));
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
    // A search answers through the list in the callback's own argument and leaves game.privateList
    // alone, so pages already loaded survive it. Unlike a list page with tables, it does not empty
    // the slot.
    EXPECT_EQ(answers[0].list, json::array({record(state->tables[1])}));
    EXPECT_TRUE(game.privateList.empty());
    EXPECT_TRUE(Net.privateRoomCb);

    // A search that finds nothing is refused silently: no toast, no call, the slot stays.
    clearToasts();
    ASSERT_TRUE(Net.requestPrivateRoomList(recorder(), std::nullopt, 4242));
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ROOM_LIST, 1));
    deliverAndSettle(NET_CONFIG::MSG_RESP_SEARCH_PRI_TABLE, priv::resultBody(0));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(Net.privateRoomCb);
}

// ---------------------------------------------------------------------------------------------
// Create and delete

TEST_F(NetPrivateTest, CreationChargesGoldOrDiamondsAndTheToastSaysWhich) {
    connect();
    struct Case {
        const char* what;
        std::uint64_t gold;
        std::int32_t diamonds;
        std::string toast;
        std::int64_t vm, rm;
    } cases[] = {
        // Paid in diamonds: only the diamonds change, even though the gold differs.
        {"diamonds", 90000, 44, std::string(NetPrivate::CREATED_DIAMONDS_TEXT) + "6", 100000, 44},
        {"gold", 70000, 44, std::string(NetPrivate::CREATED_GOLD_TEXT) + "30000", 70000, 44},
    };
    // The reply carries new balances and no price, and a change in diamonds decides what was
    // charged. In the first row 50 - 44 = 6 diamonds are shown and the new gold is ignored. In the
    // second the diamonds are still 44 from the first, so 100000 - 70000 = 30000 gold is shown;
    // the rows must run in this order.
    int refreshes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        std::vector<std::pair<int, json>> created;
        Net.onCreatePrivateRoom([&](int r, const json& room) { created.emplace_back(r, room); }, {});
        priv::Created reply{10001, 901, 1, 100, 1, c.gold, c.diamonds, "我的桌"};
        deliver(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, priv::createdBody(reply), [&] { return created.size() == 1; });
        EXPECT_EQ(created[0].first, 1);
        // The record given to the callback uses baseAnte and name where a listed table has cellVm
        // and tableName, so one cannot stand in for the other.
        EXPECT_EQ(created[0].second, (json{{"owner", 10001}, {"tableId", 901}, {"playerCount", 1}, {"baseAnte", 100},
                                           {"needpwd", 1}, {"name", "我的桌"}}));
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        EXPECT_EQ(game.player["vm"], c.vm);
        EXPECT_EQ(game.player["rm"], c.rm);
        EXPECT_EQ(layer->refreshes, ++refreshes);
        EXPECT_FALSE(Net.createPrivateCb);
    }
}

// The charge shown is the old figure less the new one; both may be any 64-bit value, so the
// difference may not fit. Then the toast leaves the amount out and the new figures are still
// taken as the server sent them.
TEST_F(NetPrivateTest, AChargeThatDoesNotFit64BitsIsLeftOutOfTheToast) {
    connect();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const std::string gold = NetPrivate::CREATED_GOLD_TEXT, diamonds = NetPrivate::CREATED_DIAMONDS_TEXT;
    // -2 less the largest i64 is one below the lowest, and the largest less the lowest is 2^64 -
    // 1, so neither fits; the largest less 0 does and is printed. Equal diamonds before and after
    // select the gold text in the first three rows. The last row changes the diamonds, and the
    // lowest i64 less 5 does not fit either.
    struct Case {
        const char* what;
        std::int64_t vmBefore, rmBefore;
        std::uint64_t gold;  // as the 64-bit field carries it
        std::int32_t diamonds;
        std::string toast;
        std::int64_t vm, rm;
    } cases[] = {
        {"gold below zero before, the largest after", -2, 7, static_cast<std::uint64_t>(kMax), 7, gold, kMax, 7},
        {"the largest gold before, the lowest after", kMax, 7, static_cast<std::uint64_t>(kMin), 7, gold, kMin, 7},
        {"the whole range still fits", kMax, 7, 0, 7, gold + std::to_string(kMax), 0, 7},
        {"diamonds from the lowest record", 100, kMin, 100, 5, diamonds, 100, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both balances are set for each row, so no row here depends on the one before it.
        game.player["vm"] = c.vmBefore;
        game.player["rm"] = c.rmBefore;
        clearToasts();
        int results = 0;
        Net.onCreatePrivateRoom([&](int, const json&) { ++results; }, {});
        // The 64-bit field holds a negative figure as its two's complement pattern, and the client
        // reads it back as signed, which is how the lowest value arrives.
        priv::Created reply{10001, 901, 1, 100, 1, c.gold, c.diamonds, "t"};
        deliver(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, priv::createdBody(reply), [&] { return results == 1; });
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
        EXPECT_EQ(game.player["vm"], c.vm);
        EXPECT_EQ(game.player["rm"], c.rm);
    }
}

TEST_F(NetPrivateTest, ScriptedServerCreatesListsAndDeletesTheOwnTable) {
    // Lowering the level to Debug lets more lines into the capture, so the password search at the
    // end covers them too.
    engine::log::setLevel(engine::log::Level::Debug);
    auto state = priv::installReplies(server);
    state->ledger->set(test_support::Ledger::kUnsignedUid, {.gold = 100000, .diamonds = 50});
    connect();
    std::vector<std::pair<int, json>> created;
    NetPrivate::PrivateRoomSettings room;
    room.name = "周末局";
    room.pwd = kTablePassword;
    room.dizhu = 200;
    room.zuixiaoxiedai = 8000;
    room.payType = 1;
    room.payHour = 5;
    // Short of diamonds: the table's refusal text, an empty record.
    clearToasts();
    // 48 hours cost more than the 50 diamonds on the ledger. The callback still runs after the
    // refusal, with 0 and an empty object, so a caller must check the result before reading the
    // record.
    room.payHour = 48;
    ASSERT_TRUE(Net.onCreatePrivateRoom([&](int r, const json& t) { created.emplace_back(r, t); }, room));
    ASSERT_TRUE(pumpUntil([&] { return created.size() == 1; }));
    EXPECT_EQ(created[0], std::make_pair(0, json::object()));
    EXPECT_EQ(toasts(), std::vector<std::string>{std::string(*ERROR_CREATE_PRIVATE.find(7))});

    room.payHour = 5;
    Net.onCreatePrivateRoom([&](int r, const json& t) { created.emplace_back(r, t); }, room);
    ASSERT_TRUE(pumpUntil([&] { return created.size() == 2; }));
    EXPECT_EQ(created[1].second["tableId"], 900);
    // Five hours took 10 of the 50 diamonds.
    EXPECT_EQ(game.player["rm"], 40);
    // The password did reach the server, so its absence from the log below is not due to its never
    // having been sent.
    EXPECT_EQ(state->tables.at(0).password, kTablePassword);

    Net.requestPrivateRoomList(recorder(), 1);
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
    ASSERT_EQ(game.privateList.size(), 1u);
    EXPECT_EQ(game.privateList[0]["needpwd"], 1);
    // The five paid hours come back as 18,000 remaining seconds, added to the fixed time.
    EXPECT_EQ(game.privateList[0]["endTime"], kNow + 5 * 3600);

    std::vector<int> deleted;
    Net.deletedPrivateRoom([&](int r) { deleted.push_back(r); });
    ASSERT_TRUE(pumpUntil([&] { return deleted.size() == 1; }));
    EXPECT_EQ(deleted[0], 1);
    EXPECT_EQ(toasts(), std::vector<std::string>{NetPrivate::DELETED_TEXT});
    // The table is gone by now, so the second delete is refused: the callback gets 0, the toast
    // comes from DELETED_CREATE_PRIVATE, and the slot is emptied just as after a success.
    Net.deletedPrivateRoom([&](int r) { deleted.push_back(r); });
    ASSERT_TRUE(pumpUntil([&] { return deleted.size() == 2; }));
    EXPECT_EQ(deleted[1], 0);
    EXPECT_EQ(toasts(), std::vector<std::string>{std::string(*DELETED_CREATE_PRIVATE.find(2))});
    EXPECT_FALSE(Net.deletedRoomCb);
    engine::log::setLevel(engine::log::Level::Info);
    EXPECT_EQ(log.find(kTablePassword), std::string::npos);
}

TEST_F(NetPrivateTest, RefusalsWithoutATableTextShowTheFallbacks) {
    connect();
    std::vector<int> results;
    // The slots are filled by hand and the replies pushed without a request, since the handling of
    // the answer is all that is tested. Codes 99 and 0 find no text in their tables, so the fixed
    // failure texts appear.
    Net.createPrivateCb = [&](int r, const json&) { results.push_back(r); };
    deliver(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, priv::refusedBody(99), [&] { return results.size() == 1; });
    EXPECT_EQ(toasts(), std::vector<std::string>{NetPrivate::CREATE_FAILED_TEXT});
    Net.deletedRoomCb = [&](int r) { results.push_back(r); };
    deliver(NET_CONFIG::MSG_RESP_DELETE_PRI_TABLE, priv::refusedBody(0), [&] { return results.size() == 2; });
    EXPECT_EQ(toasts(), std::vector<std::string>{NetPrivate::DELETE_FAILED_TEXT});
    EXPECT_EQ(game.player["vm"], 100000);
    EXPECT_EQ(layer->refreshes, 0);
}

TEST_F(NetPrivateTest, TruncatedRepliesFailOnlyTheirOwnFrame) {
    connect();
    game.privateList = json::array();
    int calls = 0;
    // Each body is whole until its last cutBy bytes are removed. In the create reply the name and
    // its NUL take 2 bytes, so a cut of 3 also takes one from the diamonds and leaves that number
    // incomplete.
    struct Case {
        const char* what;
        int id;
        Bytes whole;
        std::size_t cutBy = 1;
    } cases[] = {
        {"list", NET_CONFIG::MSG_RESP_ROOM_LIST, priv::listBody(5, {entry(1, "a"), entry(2, "b")})},
        {"list refusal", NET_CONFIG::MSG_RESP_ROOM_LIST, priv::refusedBody(16)},
        {"search", NET_CONFIG::MSG_RESP_SEARCH_PRI_TABLE, priv::searchBody({entry(3, "c")})},
        // The name is a C text, which reads as empty without its NUL: cut into the diamonds.
        {"create", NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, priv::createdBody({1, 2, 3, 4, 0, 5, 6, "n"}), 3},
        {"delete refusal", NET_CONFIG::MSG_RESP_DELETE_PRI_TABLE, priv::refusedBody(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        // All three slots are set in each row, so a callback run by a cut frame is counted
        // whichever reply it belongs to.
        Net.privateRoomCb = [&](const Answer&) { ++calls; };
        Net.createPrivateCb = [&](int, const json&) { ++calls; };
        Net.deletedRoomCb = [&](int) { ++calls; };
        Bytes cut(c.whole.begin(), c.whole.end() - static_cast<std::ptrdiff_t>(c.cutBy));
        deliverAndSettle(c.id, cut);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(toasts().empty());
    }
    // The list reply holds two tables and loses a single byte, yet not even the first table is
    // kept: a page is applied whole or not at all.
    EXPECT_TRUE(game.privateList.empty());
    EXPECT_EQ(game.privateTotalroom, 0);  // the cut list changed no count
    EXPECT_EQ(game.player["vm"], 100000);
    EXPECT_EQ(game.player["rm"], 50);
}

}  // namespace
