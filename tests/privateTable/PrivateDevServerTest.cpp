// The private tables of the development server over a real socket: an entry is refused with
// the code the client has a text for (a closed or unknown table, a wrong password, a full
// table, too little gold) and seats nobody; a created table keeps its stakes, rounds and
// hours, gets bots a few seconds after its creation and plays whole hands; creation and
// deletion refuse what the rules do not allow, and no refusal moves money; a table whose hours
// run out closes under its player.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "sim/DevServerScripts.h"
#include "support/NetFixture.h"

namespace {

namespace ts = test_support;
namespace priv = test_support::private_script;
namespace ID = NET_CONFIG;

// The player's uid. The ledger account, the owner of the player's own showcase table and the
// filters that erase that table all use this one value, so they have to agree.
constexpr std::int32_t kMe = ts::Ledger::kUnsignedUid;

// One server message as it reached the client. The body is a copy of the reader's bytes, so a test
// can parse it long after the handler has returned, and more than once.
struct Frame {
    int id;
    Bytes body;
    double at = 0;  // the clock when it arrived
};

class PrivateDevServerTest : public ts::NetFixture {
protected:
    PrivateDevServerTest() {
        // The card table moves only when it is ticked: the arrival of bots, the hands and the
        // closing at the end of the hours all wait for the clock's steps. The lambda holds this,
        // so the destructor has to detach it.
        stepper_ = clock.attach([this] {
            scripts.privateCardTable->tick();
        });
        // For these ids the client's own handlers are taken out and a recorder put in their place.
        // The client therefore does not react to them by itself, and a test makes the next move
        // explicitly, for example with Net.readyHandle().
        for (int id : {ID::MSG_RESP_ENTER_ROOM, ID::MSG_NOTIFY_SITEDOWN_CHAIR, ID::MSG_RESP_APPLY_PWD_TABLE,
                       ID::MSG_RESP_DELETE_PRI_TABLE, ID::MSG_RESP_ROOM_LIST, ID::MSG_RESP_SEARCH_PRI_TABLE, ID::MSG_NOTIFY_GAME_START,
                       ID::MSG_NOTIFY_GAME_END}) {
            Net.MsgRoomFun.erase(id);
            Net.MsgFun[id] = [this, id](QXByteArray& r) {
                frames.push_back({id, Bytes(r.bytes().begin(), r.bytes().end()), clock.now()});
            };
        }
        // The system's leave notice is seen and then handled by the client as usual.
        auto sysLeave = Net.MsgFun[ID::MSG_NOTIFY_SYS_PLEASE_LEAVE];
        // The old handler is copied before its slot is overwritten and may be empty, hence the
        // check before the call. It has to run after the recording because a closing test looks
        // for the toast it shows.
        Net.MsgFun[ID::MSG_NOTIFY_SYS_PLEASE_LEAVE] = [this, sysLeave](QXByteArray& r) {
            frames.push_back({ID::MSG_NOTIFY_SYS_PLEASE_LEAVE, Bytes(r.bytes().begin(), r.bytes().end()), clock.now()});
            if (sysLeave) sysLeave(r);
        };
        // Connecting comes last so that the recorders are in place before the first message can
        // arrive.
        connect();
    }
    // The stepper uses scripts, a member that is destroyed right after this body, so it has to be
    // off the clock by then.
    ~PrivateDevServerTest() override { clock.detach(stepper_); }

    // Writes the entry request field by field for level 4, the level of the private tables here.
    // None of the list screen's checks on gold, time or password run first, so a refusal comes
    // from the server. The password goes last, and an empty string means that none was given.
    void enter(std::int32_t tableId, const std::string& password = "") {
        RequestBody body;
        body.i32(4).u32(0).i32(tableId).u8(0).u32(0).stringUShort(password);
        Net.SocketSendLuaData(ID::MSG_REQ_ENTER_ROOM, body);
    }
    // Counts from the start of the test and not from this call. A reply that is already recorded
    // satisfies it at once, so waiting for a second reply of the same id needs count 2.
    bool arrives(int id, std::size_t count = 1) {
        return pumpUntil([&] { return this->count(id) >= count; });
    }
    std::size_t count(int id) const {
        std::size_t n = 0;
        for (const Frame& f : frames) n += f.id == id;
        return n;
    }
    // Searches from the newest frame back. The reference points into frames and holds only until
    // the next message is recorded. With no such frame it is an empty body, on which at(0) throws
    // instead of reading past the end.
    const Bytes& last(int id) const {
        static const Bytes none;
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->id == id) return it->body;
        return none;
    }
    // The u32 code of a refusal that opens with result 0.
    static std::uint32_t refusalCode(const Bytes& body) {
        // The code follows the result byte in little-endian order: a body of 0, 3, 0, 0, 0 gives
        // 3. A result other than 0 fails the test, but the code is still read and returned.
        QXByteArray r(body, QXByteArray::ENDIAN_LITTLE);
        EXPECT_EQ(r.readUByte(), 0) << "a refusal";
        return r.readUInt();
    }
    // Built anew from kMe at each call and not read from the server's state, so the id of a table
    // can still be looked up after the server has dropped it.
    priv::Entry showcase(std::size_t i) const { return priv::showcaseTables(kMe)[i]; }

    priv::CreateRequest defaults() const {
        // The creation dialog's defaults: ante 300, cap 3000, 3 rounds before a compare, 30 at
        // most, 50000 gold to carry, paid in diamonds for 5 hours.
        return {.roomid = 4, .name = "周末", .dizhu = 300, .dingzhu = 3000, .kebilunshu = 3, .zuidaluanshu = 30,
                .zuixiaoxiedai = 50'000, .waittime = 15, .payType = 1, .payHour = 5};
    }
    // Copies the server script's request into the client's settings, so the bytes sent are the
    // client's own encoding. A field added to one struct has to be copied here too, or the server
    // never sees the test's value.
    void create(const priv::CreateRequest& c) {
        NetPrivate::PrivateRoomSettings s;
        s.roomid = c.roomid;
        s.name = c.name;
        s.pwd = c.pwd;
        s.dizhu = c.dizhu;
        s.dingzhu = c.dingzhu;
        s.kebilunshu = c.kebilunshu;
        s.zuidaluanshu = c.zuidaluanshu;
        s.zuixiaoxiedai = c.zuixiaoxiedai;
        s.waittime = c.waittime;
        s.payType = c.payType;
        s.payHour = c.payHour;
        Net.onCreatePrivateRoom({}, s);
    }

    // The ledger and config have to stand before scripts, since members are initialized in the
    // order of declaration and install() takes both.
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 1'000'000, .diamonds = 50});
    nlohmann::json config = {{"base", {{"m", 1}}}};  // creation from VIP 1
    // The server reads the fixture's clock through this function, so hours and delays pass with
    // pumping and not with real time.
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, config, [this] { return clock.now(); });
    std::vector<Frame> frames;

private:
    // The handle that attach() returned, needed to detach.
    int stepper_ = 0;
};

// One entry that has to be refused. The gold is put on the ledger first, then the wait passes,
// then the entry is sent.
struct EntryCase {
    const char* name;
    std::size_t table;   // of the showcase; past its end: an id no table has
    const char* password;
    std::uint64_t gold;  // the own gold
    double wait;         // seconds passed before the entry
    std::uint32_t code;
};

// HoursRunOut waits 60 seconds for a table with 50 left. It also gives no password although that
// table has one, so the row shows that a closed table is reported before a wrong password.
// WrongPassword differs from the right one in its last character only.
const EntryCase kEntryCases[] = {
    {"NoSuchTable", 99, "", 1'000'000, 0, priv::TABLE_NOT_FOUND},
    {"HoursRunOut", 7, "", 1'000'000, 60, priv::TABLE_NOT_FOUND},
    {"WrongPassword", 1, "abc124", 1'000'000, 0, priv::WRONG_PASSWORD},
    {"NoPassword", 1, "", 1'000'000, 0, priv::WRONG_PASSWORD},
    {"Full", 4, "abc123", 1'000'000, 0, priv::TABLE_FULL},
    {"LessGoldThanTheTableAsks", 0, "", 999, 0, priv::GOLD_BELOW_TABLE},
};

class PrivateEntryRefusals : public PrivateDevServerTest, public testing::WithParamInterface<EntryCase> {};

TEST_P(PrivateEntryRefusals, AreAnsweredWithTheirCodeAndSeatNobody) {
    const EntryCase& c = GetParam();
    // Gold and waiting come before the snapshot, so the comparison at the end sees only what the
    // refused entry did.
    ledger->with(kMe, [&](ts::Account& a) { a.gold = c.gold; });
    pumpFor(c.wait);
    const auto before = ledger->accounts();
    // The showcase holds 25 tables, indexes 0 to 24. Index 99 would read past its end, so it is
    // turned into the id 77777, which no table has.
    enter(c.table < 25 ? showcase(c.table).tableId : 77'777, c.password);
    ASSERT_TRUE(arrives(ID::MSG_RESP_ENTER_ROOM));
    EXPECT_EQ(refusalCode(last(ID::MSG_RESP_ENTER_ROOM)), c.code);
    EXPECT_FALSE(scripts.privateCardTable->guestSeated());
    const auto after = ledger->accounts();
    ASSERT_EQ(after.size(), before.size());
    // Every account is compared, not just the player's. With equal sizes and at() throwing on a
    // missing uid, both snapshots hold the same accounts.
    for (const auto& [uid, a] : before) EXPECT_EQ(after.at(uid).gold, a.gold) << uid;
}

// The case names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(EveryRefusal, PrivateEntryRefusals, testing::ValuesIn(kEntryCases),
                         [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// The second entry is sent without leaving the first table, so the test also shows that an
// accepted entry moves the player from one table to the other.
TEST_F(PrivateDevServerTest, TheRightPasswordAndTheOwnTableLetIn) {
    enter(showcase(1).tableId, "abc123");
    ASSERT_TRUE(arrives(ID::MSG_RESP_ENTER_ROOM));
    EXPECT_EQ(last(ID::MSG_RESP_ENTER_ROOM).at(0), 1);
    EXPECT_EQ(scripts.privateCardTable->tableId(), showcase(1).tableId);
    enter(showcase(2).tableId);  // the own table asks no password
    ASSERT_TRUE(arrives(ID::MSG_RESP_ENTER_ROOM, 2));
    EXPECT_EQ(last(ID::MSG_RESP_ENTER_ROOM).at(0), 1);
    EXPECT_EQ(scripts.privateCardTable->tableId(), showcase(2).tableId);
}

TEST_F(PrivateDevServerTest, ACreatedTableKeepsItsRulesGetsBotsAndPlaysHands) {
    // Without this the player would already own a table and the creation would be refused.
    std::erase_if(scripts.privateTables->tables, [](const priv::Entry& e) { return e.owner == kMe; });
    create(defaults());
    ASSERT_TRUE(arrives(ID::MSG_RESP_APPLY_PWD_TABLE));
    QXByteArray created(last(ID::MSG_RESP_APPLY_PWD_TABLE), QXByteArray::ENDIAN_LITTLE);
    ASSERT_EQ(created.readUByte(), 1);
    // Skips the int that stands before the table id.
    created.readInt();
    const std::int32_t tableId = created.readInt();
    // The expected charge uses the server's own hourly rate: 5 hours at that rate, off the 50
    // diamonds the account starts with.
    EXPECT_EQ(ledger->get(kMe).diamonds, 50 - 5 * scripts.privateTables->diamondsPerHour);

    enter(tableId);
    ASSERT_TRUE(arrives(ID::MSG_RESP_ENTER_ROOM));
    ASSERT_EQ(last(ID::MSG_RESP_ENTER_ROOM).at(0), 1);
    const auto& table = *scripts.privateCardTable;
    EXPECT_EQ(table.config().level, 4);
    EXPECT_EQ(table.config().ante, 300u);
    EXPECT_EQ(table.config().vmSteps.front(), 300u);
    EXPECT_EQ(table.config().vmSteps.back(), 3000u);
    EXPECT_EQ(table.config().minRound, 3);
    EXPECT_EQ(table.config().maxRound, 30);
    // A little clock time passes between creation and entry, so the value may lie just under 18000
    // seconds: above 17995 and at most 18000.
    EXPECT_LE(table.config().privateRules.expireTime, 5 * 3600);
    EXPECT_GT(table.config().privateRules.expireTime, 5 * 3600 - 5) << "the hours bought, from the creation on";
    int bots = 0;
    // An empty seat is a null entry, so it is tested before its bot flag is read. This count has
    // to come before any further pumping, which would let the bots arrive.
    for (const auto& seat : table.seats()) bots += seat && seat->bot;
    EXPECT_EQ(bots, 0) << "a new table's bots are still on their way";

    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_SITEDOWN_CHAIR, 3));
    EXPECT_GE(clock.now(), ts::dev_server::kPrivateBotsAfter);
    for (const auto& seat : table.seats()) {
        if (seat && seat->bot) {
            EXPECT_GE(seat->vm, 50'000u) << "a bot carries what the table asks for";
        }
    }
    // The hand waits for the player's ready. After giving up the player has no more moves to make,
    // and the bots carry the hand to its end while the clock is pumped.
    Net.readyHandle();
    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_GAME_START));
    EXPECT_TRUE(table.handRunning());
    Net.giveupHandle();
    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_GAME_END));

    // The hours run from the creation, as the list shows them.
    const double since = clock.now();
    // The time was taken just before this request so that the time left can be checked against it.
    // If since is 40.6, it is cut to 40 and the list has to show 17959 or 17960 seconds.
    Net.requestPrivateRoomList({}, 1);
    ASSERT_TRUE(arrives(ID::MSG_RESP_ROOM_LIST));
    QXByteArray list(last(ID::MSG_RESP_ROOM_LIST), QXByteArray::ENDIAN_LITTLE);
    ASSERT_EQ(list.readUByte(), 1);
    // The reads without a check step over fields this test does not need. Their widths have to
    // match the server's layout, or owner, id and time left would be taken from the wrong bytes.
    list.readUShort();
    list.readUShort();
    list.readUByte();
    EXPECT_EQ(list.readInt(), kMe);
    EXPECT_EQ(list.readInt(), tableId) << "the newest table heads the list";
    list.readUByte();
    list.readInt();
    list.readUByte();
    const std::int32_t left = list.readInt();
    EXPECT_LE(left, 5 * 3600 - static_cast<std::int32_t>(since));
    EXPECT_GT(left, 5 * 3600 - static_cast<std::int32_t>(since) - 2);
}

// One creation that has to be refused: change turns the accepted defaults into the request, and
// vip is the player's level. A plain function pointer is enough because the lambdas capture
// nothing.
struct CreateCase {
    const char* name;
    priv::CreateRequest (*change)(priv::CreateRequest);
    std::uint8_t vip;
    std::uint32_t code;
};

// Most rows break a single rule. 49 hours is one above the limit, while 30 hours is within it but
// costs more than 50 diamonds; a cap of 100 lies below the ante of 300. The name in use belongs to
// a table that is still there once the player's own is erased.
const CreateCase kCreateCases[] = {
    {"AnotherLevel", [](priv::CreateRequest c) { c.roomid = 3; return c; }, 1, 3},
    {"MoreThanFortyEightHours", [](priv::CreateRequest c) { c.payHour = 49; return c; }, 1, 8},
    {"NoHours", [](priv::CreateRequest c) { c.payHour = 0; return c; }, 1, 8},
    {"AnUnknownWayOfPaying", [](priv::CreateRequest c) { c.payType = 3; return c; }, 1, 8},
    {"ACapBelowTheAnte", [](priv::CreateRequest c) { c.dingzhu = 100; return c; }, 1, 8},
    {"BelowTheVipLevel", [](priv::CreateRequest c) { return c; }, 0, 2},
    {"ANameInUse", [](priv::CreateRequest c) { c.name = "好友局1"; return c; }, 1, 5},
    {"TooFewDiamonds", [](priv::CreateRequest c) { c.payHour = 30; return c; }, 1, 7},
    {"TooLittleGold", [](priv::CreateRequest c) { c.payType = 2; c.payHour = 48; return c; }, 1, 4},
};

class PrivateCreateRefusals : public PrivateDevServerTest, public testing::WithParamInterface<CreateCase> {};

TEST_P(PrivateCreateRefusals, AreAnsweredWithTheirCodeAndChargeNothing) {
    const CreateCase& c = GetParam();
    // The showcase's own table would refuse every creation with 9: this player has none.
    std::erase_if(scripts.privateTables->tables, [](const priv::Entry& e) { return e.owner == kMe; });
    // 400000 gold is less than 48 hours cost when paid in gold, which the TooLittleGold row relies
    // on. It has to be set before the snapshot below, or the change itself would look like a
    // charge.
    ledger->with(kMe, [&](ts::Account& a) {
        a.vipLevel = c.vip;
        a.gold = 400'000;
    });
    const std::size_t tables = scripts.privateTables->tables.size();
    const ts::Account before = ledger->get(kMe);
    create(c.change(defaults()));
    ASSERT_TRUE(arrives(ID::MSG_RESP_APPLY_PWD_TABLE));
    EXPECT_EQ(refusalCode(last(ID::MSG_RESP_APPLY_PWD_TABLE)), c.code);
    EXPECT_EQ(scripts.privateTables->tables.size(), tables);
    EXPECT_EQ(ledger->get(kMe).gold, before.gold);
    EXPECT_EQ(ledger->get(kMe).diamonds, before.diamonds);
}

INSTANTIATE_TEST_SUITE_P(EveryRefusal, PrivateCreateRefusals, testing::ValuesIn(kCreateCases),
                         [](const testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

// Tries the same deletion twice, seated and then after leaving. The first has to leave all 25
// tables, the second to remove exactly one.
TEST_F(PrivateDevServerTest, TheOwnTableIsNotDeletedWhileThePlayerSitsAtIt) {
    enter(showcase(2).tableId);
    ASSERT_TRUE(arrives(ID::MSG_RESP_ENTER_ROOM));
    ASSERT_TRUE(scripts.privateCardTable->guestSeated());
    Net.deletedPrivateRoom({});
    ASSERT_TRUE(arrives(ID::MSG_RESP_DELETE_PRI_TABLE));
    EXPECT_EQ(refusalCode(last(ID::MSG_RESP_DELETE_PRI_TABLE)), 3u);
    EXPECT_EQ(scripts.privateTables->tables.size(), 25u);

    Net.SocketSendLuaData(ID::MSG_REQ_LEAVE_ROOM);
    // Waits on the server's own state, so the second deletion cannot overtake the leaving.
    ASSERT_TRUE(pumpUntil([&] { return !scripts.privateCardTable->guestSeated(); }));
    Net.deletedPrivateRoom({});
    ASSERT_TRUE(arrives(ID::MSG_RESP_DELETE_PRI_TABLE, 2));
    EXPECT_EQ(last(ID::MSG_RESP_DELETE_PRI_TABLE), Bytes{1});
    EXPECT_EQ(scripts.privateTables->tables.size(), 24u);
}

// A table whose hours run out closes under its players: the seated player gets the system's
// leave notice once no hand runs (the one running then is played out first), is taken off with
// the gold of the table on the ledger, and the table is gone from the list and refuses entry.
class PrivateTableClosing : public PrivateDevServerTest {
protected:
    static constexpr std::size_t kShortTable = 7;  // 50 seconds left, password "abc123"

    // The sum over all accounts stays the same when gold passes from one player to another, so it
    // can be compared across a whole hand whoever wins.
    std::uint64_t goldOnLedger() const {
        std::uint64_t sum = 0;
        for (const auto& [uid, a] : ledger->accounts()) sum += a.gold;
        return sum;
    }
    // Seated at the short table with its bots; returns the ledger's gold then.
    std::uint64_t seatAtTheShortTable() {
        // The checks here are EXPECT because gtest's ASSERT returns without a value and this
        // method returns one. The sum is taken only after the third sit-down notice, so whatever
        // seating the bots did to the ledger is already in it.
        enter(showcase(kShortTable).tableId, "abc123");
        EXPECT_TRUE(arrives(ID::MSG_RESP_ENTER_ROOM));
        EXPECT_EQ(last(ID::MSG_RESP_ENTER_ROOM).at(0), 1);
        EXPECT_TRUE(arrives(ID::MSG_NOTIFY_SITEDOWN_CHAIR, 3));
        return goldOnLedger();
    }
    // The time of the first such frame. The -1 for none fails any check that it came at 50 seconds
    // or later.
    double arrivalOf(int id) const {
        for (const Frame& f : frames)
            if (f.id == id) return f.at;
        return -1;
    }
    void expectTheTableGone() {
        const std::int32_t id = showcase(kShortTable).tableId;
        EXPECT_TRUE(std::none_of(scripts.privateTables->tables.begin(), scripts.privateTables->tables.end(),
                                 [&](const priv::Entry& e) { return e.tableId == id; }));
        Net.requestPrivateRoomList({}, 1, id);
        ASSERT_TRUE(arrives(ID::MSG_RESP_SEARCH_PRI_TABLE));
        EXPECT_EQ(last(ID::MSG_RESP_SEARCH_PRI_TABLE), Bytes{0}) << "a search finds nothing";
        // Earlier entries are already recorded, so the wait has to be for one more than their
        // number; otherwise the accepted entry would be taken for the answer. The right password
        // is sent so that only the missing table can be the reason for the refusal.
        const std::size_t entries = count(ID::MSG_RESP_ENTER_ROOM);
        enter(id, "abc123");
        ASSERT_TRUE(arrives(ID::MSG_RESP_ENTER_ROOM, entries + 1));
        EXPECT_EQ(refusalCode(last(ID::MSG_RESP_ENTER_ROOM)), priv::TABLE_NOT_FOUND);
        EXPECT_FALSE(scripts.privateCardTable->guestSeated());
    }
};

// The player never says ready, so no hand holds the closing up and the notice may come as soon as
// the 50 seconds are over.
TEST_F(PrivateTableClosing, TakesTheSeatedPlayerOffWhenTheHoursRunOut) {
    const std::uint64_t gold = seatAtTheShortTable();
    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_SYS_PLEASE_LEAVE));
    EXPECT_GE(arrivalOf(ID::MSG_NOTIFY_SYS_PLEASE_LEAVE), 50.0) << "not before the hours are up";
    EXPECT_FALSE(scripts.privateCardTable->guestSeated());
    EXPECT_FALSE(scripts.privateCardTable->handRunning());
    EXPECT_EQ(goldOnLedger(), gold) << "no gold made or lost at the closing";
    const auto shown = toasts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "系统踢掉"), shown.end()) << "the client took the notice";
    expectTheTableGone();

    // Nothing more comes from the closed table.
    const std::size_t seen = frames.size();
    // The count was taken after expectTheTableGone, whose own search and entry add frames. From
    // then on 30 seconds have to pass without one of the recorded messages.
    pumpFor(30);
    EXPECT_EQ(frames.size(), seen);
}

TEST_F(PrivateTableClosing, PlaysOutTheHandRunningWhenTheHoursRunOut) {
    const std::uint64_t gold = seatAtTheShortTable();
    // Ready is held back until second 44 so that the hand starts before the hours end at 50 and is
    // still running then.
    ASSERT_TRUE(pumpUntil([&] { return clock.now() >= 44; }));
    Net.readyHandle();
    ASSERT_TRUE(pumpUntil([&] { return scripts.privateCardTable->handRunning() && clock.now() >= 50; }))
        << "a hand runs over the end of the hours";
    EXPECT_TRUE(scripts.privateCardTable->guestSeated()) << "the running hand is played out";
    // Counted while the last hand is already running, so any later start would be a new hand after
    // the hours.
    const std::size_t starts = count(ID::MSG_NOTIFY_GAME_START);

    ASSERT_TRUE(arrives(ID::MSG_NOTIFY_SYS_PLEASE_LEAVE));
    EXPECT_EQ(count(ID::MSG_NOTIFY_GAME_START), starts) << "no hand starts after the hours";
    EXPECT_EQ(frames.back().id, ID::MSG_NOTIFY_SYS_PLEASE_LEAVE);
    // Keeps the last end, since the loop overwrites earlier ones. The order to prove is: hours
    // over at 50, hand settled, then the leave notice.
    double lastEnd = -1;
    for (const Frame& f : frames)
        if (f.id == ID::MSG_NOTIFY_GAME_END) lastEnd = f.at;
    EXPECT_GE(lastEnd, 50.0) << "the hand was settled after the hours";
    EXPECT_LE(lastEnd, arrivalOf(ID::MSG_NOTIFY_SYS_PLEASE_LEAVE));
    EXPECT_FALSE(scripts.privateCardTable->guestSeated());
    EXPECT_EQ(goldOnLedger(), gold) << "the pot went to the seats and the seats to the ledger";
    expectTheTableGone();
}

}  // namespace
