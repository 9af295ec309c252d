/*
 * Plays private tables: listing, search, creation, deletion and entry, over one list of tables in
 * the shared state. Creation charges the owner through the ledger and puts a table in front of
 * that list; the other handlers read the list or remove from it. Each handler drops expired tables
 * before it looks at the list, so time passes only when a request comes in. The stored expireTime
 * stays the full lifetime, and the seconds left are worked out from the opening time when a reply
 * needs them. Entry is guarded separately, by a wrapper around the responder already installed.
 */
#include "sim/scripts/PrivateScript.h"

#include <algorithm>
#include <cmath>

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/RoomScript.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::private_script {
namespace {

// The codes belong to the reply they are sent in: 2 and 3 mean one thing when a creation is
// refused and another when a deletion is.
constexpr std::uint32_t VIP_SHORT = 2;
constexpr std::uint32_t ROOM_WRONG = 3;
constexpr std::uint32_t GOLD_SHORT = 4;
constexpr std::uint32_t NAME_TAKEN = 5;
constexpr std::uint32_t BAD_RULES = 8;
constexpr std::uint32_t OWN_TABLE_EXISTS = 9;
constexpr std::uint32_t DIAMONDS_SHORT = 7;
constexpr std::uint32_t NO_OWN_TABLE = 2;
constexpr std::uint32_t PLAYERS_INSIDE = 3;
constexpr std::int32_t kPrivateLevel = 4;
constexpr std::uint16_t kMostHours = 48;

// The tables as the list sends them: with the seconds each has left.
std::vector<Entry> asListed(State& st, std::vector<Entry> entries) {
    // The entries are a copy, so this does not touch the lifetime kept in the state. Writing the
    // rest back there would make secondsLeft subtract the elapsed time twice.
    for (Entry& e : entries) e.expireTime = secondsLeft(st, e);
    return entries;
}

// The stake cap and the round limits of an entry are not sent in lists.
void writeEntries(BodyWriter& w, const std::vector<Entry>& entries) {
    for (const Entry& e : entries)
        w.num(e.owner).num(e.tableId).num(e.playerCount).num(e.cellVm).num(e.needpwd).num(e.expireTime).num(e.minVm)
            .shortString(e.tableName).shortString(e.password);
}

}  // namespace

// total covers the tables of all pages, while the count after it covers just the entries in this
// body.
Bytes listBody(std::uint16_t total, const std::vector<Entry>& entries, std::uint8_t perPage) {
    BodyWriter w;
    w.num<std::uint8_t>(1).num(total).num(static_cast<std::uint16_t>(entries.size())).num(perPage);
    writeEntries(w, entries);
    return w.take();
}

// Same layout as the list body, with the total and the page size set to 0.
Bytes searchBody(const std::vector<Entry>& entries) {
    BodyWriter w;
    w.num<std::uint8_t>(1).num<std::uint16_t>(0).num(static_cast<std::uint16_t>(entries.size())).num<std::uint8_t>(0);
    writeEntries(w, entries);
    return w.take();
}

// The name goes out through cString here, not shortString as in the list entries, so the two
// writers cannot share code for it.
Bytes createdBody(const Created& c) {
    return BodyWriter()
        .num<std::uint8_t>(1)
        .num(c.owner)
        .num(c.tableId)
        .num(c.playerCount)
        .num(c.baseAnte)
        .num(c.needpwd)
        .num(c.ownGold)
        .num(c.ownDiamonds)
        .cString(c.name)
        .take();
}

Bytes resultBody(std::uint8_t result) { return BodyWriter().num(result).take(); }

Bytes refusedBody(std::uint32_t code) { return BodyWriter().num<std::uint8_t>(0).num(code).take(); }

std::optional<CreateRequest> parseCreateRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) {
        CreateRequest c;
        c.roomid = r.readInt();
        c.name = r.readStringUShort();
        c.pwd = r.readStringUShort();
        // The order of the initializer is the wire order of the six 32-bit values; moving a name
        // in it changes which field a value lands in.
        for (std::int32_t* field : {&c.dizhu, &c.dingzhu, &c.kebilunshu, &c.zuidaluanshu, &c.zuixiaoxiedai, &c.waittime})
            *field = r.readInt();
        c.payType = r.readUByte();
        c.payHour = r.readUShort();
        return c;
    });
}

// Without a clock the lifetime is returned unchanged. With one, a table seen for the first time is
// noted as opened now, so a table a test puts straight into the list starts its countdown at the
// first look.
std::int32_t secondsLeft(State& st, const Entry& table) {
    if (!st.now) return table.expireTime;
    const double now = st.now();
    // The 1e-9 absorbs floating-point error: a rest of 0.0000000001 that should be zero would
    // otherwise round up to 1 and keep the table open. With 3600 seconds and 100.5 elapsed, 3499.5
    // becomes 3500.
    const double opened = st.openedAt.try_emplace(table.tableId, now).first->second;
    // Whole seconds, rounded up: a table has none left only once its hours are up.
    return static_cast<std::int32_t>(std::max(0.0, std::ceil(table.expireTime - (now - opened) - 1e-9)));
}

void closeExpired(State& st) {
    if (!st.now) return;
    std::erase_if(st.tables, [&](const Entry& e) { return secondsLeft(st, e) <= 0; });
}

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    state->ledger = ledger ? std::move(ledger) : std::make_shared<Ledger>(Account{.gold = 100'000, .diamonds = 50});
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);
    replies.on(NET_CONFIG::MSG_REQ_ROOM_LIST, [](TestGameServer& s, State& st, const Request& q) {
        QXByteArray r{Bytes(q.body), QXByteArray::ENDIAN_LITTLE};
        // The body is exactly five bytes: a one-byte page and a four-byte roomid.
        if (r.getLen() != 5) return s.send(NET_CONFIG::MSG_RESP_ROOM_LIST, refusedBody(2));
        const int page = r.readUByte();
        const std::int32_t roomid = r.readInt();
        closeExpired(st);
        // A nonzero roomid turns the list request into a search by table id, and the answer goes
        // out under the search message instead.
        if (roomid != 0) {
            std::vector<Entry> found;
            std::copy_if(st.tables.begin(), st.tables.end(), std::back_inserter(found),
                         [&](const Entry& e) { return e.tableId == roomid; });
            return s.send(NET_CONFIG::MSG_RESP_SEARCH_PRI_TABLE,
                          found.empty() ? resultBody(0) : searchBody(asListed(st, found)));
        }
        // Pages count from 1: with 6 tables per page, page 2 starts at index 6. Page 0 starts at
        // the end of the list and so gives an empty page, as does a page past the last.
        const std::size_t first = page >= 1 ? static_cast<std::size_t>(page - 1) * st.perPage : st.tables.size();
        std::vector<Entry> entries;
        for (std::size_t i = first; i < st.tables.size() && entries.size() < st.perPage; ++i)
            entries.push_back(st.tables[i]);
        s.send(NET_CONFIG::MSG_RESP_ROOM_LIST,
               listBody(static_cast<std::uint16_t>(st.tables.size()), asListed(st, entries), st.perPage));
    });
    replies.on(NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, [](TestGameServer& s, State& st, const Request& q) {
        auto c = parseCreateRequest(q.body);
        if (!c) return s.send(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, refusedBody(2));
        const std::int32_t uid = st.ledger->uidOf(q.connection);
        // Expired tables go before the checks, so an old table blocks neither its owner nor its
        // name.
        closeExpired(st);
        // The checks that cost nothing go first: one table per owner, names unique, the private
        // level, rules the creation dialog can pick (a base stake, a cap not below it, a way of
        // paying and 1 to 48 hours), the VIP level.
        if (std::any_of(st.tables.begin(), st.tables.end(), [&](const Entry& e) { return e.owner == uid; }))
            return s.send(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, refusedBody(OWN_TABLE_EXISTS));
        if (std::any_of(st.tables.begin(), st.tables.end(), [&](const Entry& e) { return e.tableName == c->name; }))
            return s.send(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, refusedBody(NAME_TAKEN));
        // In this request roomid is the room level, not a table id as in the list request.
        if (c->roomid != kPrivateLevel) return s.send(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, refusedBody(ROOM_WRONG));
        // A cap of 0 is ten times the base stake.
        if (c->dizhu <= 0 || (c->dingzhu != 0 && c->dingzhu < c->dizhu) || c->payHour == 0 || c->payHour > kMostHours ||
            (c->payType != 1 && c->payType != 2))
            return s.send(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, refusedBody(BAD_RULES));
        if (st.ledger->get(uid).vipLevel < st.creationVip)
            return s.send(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, refusedBody(VIP_SHORT));
        // Check and debit share one ledger call and come after all other checks, so a refused
        // creation leaves the account as it was. At 2 diamonds an hour, 3 hours take 6 diamonds,
        // and a balance of 5 is refused unchanged.
        const auto refusal = st.ledger->with(uid, [&](Account& a) -> std::optional<std::uint32_t> {
            if (c->payType == 1) {
                const std::int64_t price = std::int64_t{st.diamondsPerHour} * c->payHour;
                if (price > a.diamonds) return DIAMONDS_SHORT;
                a.diamonds -= price;
            } else {
                const auto price = static_cast<std::uint64_t>(st.goldPerHour) * c->payHour;
                if (price > a.gold) return GOLD_SHORT;
                a.gold -= price;
            }
            return std::nullopt;
        });
        if (refusal) return s.send(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, refusedBody(*refusal));
        // Read after the debit, so the reply carries the balance that is left.
        const Account paid = st.ledger->get(uid);
        Entry e;
        e.owner = uid;
        e.tableId = st.nextTableId++;
        e.playerCount = 1;
        e.cellVm = c->dizhu;
        e.needpwd = c->pwd.empty() ? 0 : 1;
        // Hours become seconds: 2 gives 7200, and the 48 allowed at most gives 172800.
        e.expireTime = c->payHour * 3600;
        e.minVm = c->zuixiaoxiedai;
        // A cap of 0 is stored as it came; stakesOf turns it into ten times the base when stakes
        // are needed.
        e.topCellVm = c->dingzhu;
        e.minRound = c->kebilunshu;
        e.maxRound = c->zuidaluanshu;
        e.tableName = c->name;
        e.password = c->pwd;
        st.tables.insert(st.tables.begin(), e);  // the newest first, on the first page
        // Plain assignment, so a start time already noted under this id is replaced.
        if (st.now) st.openedAt[e.tableId] = st.now();
        s.send(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE,
               createdBody({e.owner, e.tableId, e.playerCount, e.cellVm, e.needpwd, paid.gold,
                            static_cast<std::int32_t>(paid.diamonds),
                            e.tableName}));
    });
    replies.on(NET_CONFIG::MSG_REQ_DELETE_PRI_TABLE, [](TestGameServer& s, State& st, const Request& q) {
        // The body is not read: the owner is whoever the connection is signed in as.
        const std::int32_t uid = st.ledger->uidOf(q.connection);
        closeExpired(st);
        // The occupied hook is optional; without it a table is deleted whoever sits there.
        if (st.occupied && std::any_of(st.tables.begin(), st.tables.end(),
                                       [&](const Entry& e) { return e.owner == uid && st.occupied(e); }))
            return s.send(NET_CONFIG::MSG_RESP_DELETE_PRI_TABLE, refusedBody(PLAYERS_INSIDE));
        const auto removed = std::erase_if(st.tables, [&](const Entry& e) { return e.owner == uid; });
        s.send(NET_CONFIG::MSG_RESP_DELETE_PRI_TABLE, removed ? resultBody(1) : refusedBody(NO_OWN_TABLE));
    });
    return state;
}

// Call this after the ordinary entry responder is installed: it is fetched once, here, and called
// for other levels and for bodies that do not parse. If there was none, those requests get no
// reply. The handler owns a share of the state and keeps it alive.
void guardEntries(TestGameServer& server, std::shared_ptr<State> state) {
    auto next = server.responder(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    server.onRequest(NET_CONFIG::MSG_REQ_ENTER_ROOM, [state, next](TestGameServer& s, const TestGameServer::Request& q) {
        const auto request = room_script::parseEnterRequest(q.body);
        if (request && request->level == kPrivateLevel) {
            const std::int32_t uid = state->ledger->uidOf(q.connection);
            closeExpired(*state);
            const auto table = std::find_if(state->tables.begin(), state->tables.end(),
                                            [&](const Entry& e) { return e.tableId == request->tableId; });
            if (table == state->tables.end())
                return s.send(NET_CONFIG::MSG_RESP_ENTER_ROOM, room_script::enterRefusalBody(TABLE_NOT_FOUND));
            const bool own = table->owner == uid;
            std::optional<std::uint32_t> refusal;
            // The owner passes the password and the five-player limit but still needs the minimum
            // gold. The first failing test decides the code, so a wrong password at a full table
            // reports the password. Raising minVm to at least 0 keeps a negative one from turning
            // into a huge unsigned number.
            if (table->needpwd != 0 && !own && table->password != request->password) refusal = WRONG_PASSWORD;
            else if (!own && table->playerCount >= 5) refusal = TABLE_FULL;
            else if (state->ledger->get(uid).gold < static_cast<std::uint64_t>(std::max(table->minVm, 0)))
                refusal = GOLD_BELOW_TABLE;
            if (refusal) return s.send(NET_CONFIG::MSG_RESP_ENTER_ROOM, room_script::enterRefusalBody(*refusal));
            // With a seat hook the reply is left to it. It gets a copy whose expireTime is the
            // seconds left, so the stored lifetime stays intact.
            if (state->seat) {
                Entry listed = *table;
                listed.expireTime = secondsLeft(*state, listed);
                return state->seat(listed, q.connection, s);
            }
            room_script::TableSnapshot snap = room_script::soloTable(
                *request, static_cast<std::uint32_t>(uid), table->tableId, state->ledger->get(uid).gold);
            // Index 4 of the stakes is the top one, with a cap of 0 already resolved.
            snap.privateRules = {table->owner, secondsLeft(*state, *table), table->cellVm, stakesOf(*table)[4],
                                 table->minRound,  table->maxRound,  stakesOf(*table)};
            return s.send(NET_CONFIG::MSG_RESP_ENTER_ROOM, room_script::tableSnapshotBody(snap));
        }
        if (next) next(s, q);
    });
}

std::array<std::int32_t, 5> stakesOf(const Entry& t) {
    // A base of at least 1 keeps the division below from dividing by zero.
    const std::int32_t base = std::max(t.cellVm, 1);
    // A cap below the base is raised to it, so the steps cannot fall.
    const std::int32_t top = std::max(t.topCellVm > 0 ? t.topCellVm : base * 10, base);
    // base, then evenly up to the top, each a whole multiple of the base
    std::array<std::int32_t, 5> stakes{};
    // Base 100 and cap 0 give a top of 1000 and raw steps 100, 325, 550, 775, 1000, which round
    // down to 100, 300, 500, 700, 1000.
    for (int i = 0; i < 5; ++i) {
        const std::int64_t v = base + (std::int64_t{top} - base) * i / 4;
        stakes[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::max<std::int64_t>(base, v / base * base));
    }
    // The top is set exactly, even when it is no multiple of the base: base 100 and cap 250 give
    // 100, 100, 100, 200, 250.
    stakes[4] = top;
    return stakes;
}

// Builds 25 fixed tables with ids 5001 to 5025, varied by remainders so that each run gives the
// same list, then overwrites three of them for special cases.
std::vector<Entry> showcaseTables(std::int32_t ownUid) {
    static const char* const names[] = {"好友局", "周末局", "欢乐场", "高手过招", "夜猫子"};
    std::vector<Entry> tables;
    for (std::int32_t i = 0; i < 25; ++i) {
        Entry e;
        e.owner = 20100 + i;
        e.tableId = 5001 + i;
        e.playerCount = static_cast<std::uint8_t>(1 + i % 4);
        e.cellVm = 100 * (1 + i % 5);
        e.minVm = 1000 * (1 + i % 3);
        e.expireTime = 3600 * (1 + i % 6);
        e.tableName = std::string(names[i % 5]) + std::to_string(i + 1);
        if (i % 3 == 1) {
            e.needpwd = 1;
            e.password = "abc123";
        }
        tables.push_back(e);
    }
    // These go by index, so they need the loop to have made at least eight tables. Table 5005 is
    // full at five players, 5008 has 50 seconds left, and 5003 belongs to the given uid.
    tables[4].playerCount = 5;
    tables[7].expireTime = 50;
    tables[7].tableName = "快到期";
    tables[2].owner = ownUid;
    tables[2].needpwd = 1;
    tables[2].password = "own777";
    tables[2].tableName = "我的房间";
    return tables;
}

}  // namespace test_support::private_script
