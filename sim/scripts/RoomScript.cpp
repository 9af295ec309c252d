/*
 * Builds the bodies for rooms, player records and table snapshots, and answers entry and
 * table-change requests with them. Both handlers parse the body, record the request in the shared
 * State and send what one answer function returns. The default answer seats the sender at a
 * matching bot table, or else alone at a fresh one, with gold read from the ledger. Bot tables and
 * solo tables both become a TableSnapshot first, so a single function fixes the wire order of a
 * table.
 */
#include "sim/scripts/RoomScript.h"

#include <string_view>
#include <utility>

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"

namespace test_support::room_script {
namespace {

using Writer = test_support::BodyWriter;

// The reads must stay in wire order, since each one starts where the last stopped.
EnterRequest readEnter(QXByteArray& r) {
    EnterRequest e;
    e.level = r.readInt();
    e.sessionId = r.readUInt();
    e.tableId = r.readInt();
    e.followFlag = r.readByte();
    e.followedUid = r.readUInt();
    e.password = r.readStringUShort();
    return e;
}

ChangeRequest readChange(QXByteArray& r) {
    ChangeRequest c;
    c.level = r.readInt();
    c.sessionId = r.readUInt();
    return c;
}

}  // namespace

// The body carries no field names or tags, so both the order and the integer types of the fields
// are the format: widening a field in PlayerRecord would shift everything behind it.
Bytes playerRecordBody(const PlayerRecord& p) {
    Writer w;
    w.num(p.uid).num(p.gender).num(p.vipType).num(p.avatarId).num(p.level).num(p.vm);
    w.num(p.rm).num(p.ticket).num(p.change_card).num(p.four_fold_card).num(p.eight_fold_card).num(p.ban_than);
    w.num(p.flower).num(p.aggs).num(p.car).num(p.villa).num(p.yacht);
    w.num(p.charm).num(p.kick).num(p.wonCount).num(p.lostCount).num(p.max_win_gold).num(p.checkin);
    w.num(p.total_win_counts).num(p.total_primary_win_counts).num(p.total_middle_win_counts);
    w.num(p.total_high_win_counts).num(p.today_game_counts).num(p.today_win_counts);
    w.num(p.totalPay).num(p.total_laba_counts);
    w.shortString(p.avatar).shortString(p.nickname);
    return w.take();
}

// The stakes follow the round limits without a count of their own.
Bytes roomBody(const Room& room) {
    Writer w;
    w.num(room.tableLevel).num(room.tableType).num(room.online).num(room.lowerLimit).num(room.upperLimit);
    w.num(room.cellVm).cString(room.roomName).cString(room.imageUrl).num(room.minRound).num(room.maxRound);
    for (std::uint32_t stake : room.vmSteps) w.num(stake);
    return w.take();
}

// The count is cast to 16 bits because `num` writes its argument at that argument's width.
Bytes roomListBody(const std::vector<Room>& rooms) {
    Writer w;
    w.num(static_cast<std::uint16_t>(rooms.size()));
    for (const Room& room : rooms) w.raw(roomBody(room));
    return w.take();
}

// The values are positional, so reordering the fields of Room would change their meaning here.
// Level 4, which the snapshot code treats as private, is not among the listed rooms.
std::vector<Room> defaultRooms() {
    return {
        {1, 0, 120, 1000, 500000, 0, "初级场", "", 2, 19, {50, 100, 200, 300, 500}},
        {2, 0, 80, 50000, 5000000, 0, "中级场", "", 2, 19, {500, 1000, 2000, 3000, 5000}},
        {3, 0, 40, 500000, 0, 0, "高级场", "", 2, 19, {5000, 10000, 20000, 30000, 50000}},
        {6, 3, 60, 10'000, 0, 0, "百人场", "", 0, 0, {}},
    };
}

// Two parts are optional: the running hand, announced by the flag byte after the user count, and
// the private rules, announced only by the level being 4.
Bytes tableSnapshotBody(const TableSnapshot& s) {
    Writer w;
    w.num(s.result).num(static_cast<std::uint16_t>(s.users.size())).num(static_cast<std::uint8_t>(s.hand ? 1 : 0));
    for (const SeatUser& u : s.users) {
        w.num(u.uid).num(u.gender).num(u.vipType).num(u.avatarId).num(u.level).num(u.vm);
        w.num(u.pos).num(u.gameState).num(u.gamingVm);
        w.shortString(u.avatar).shortString(u.nickname).shortString(u.address);
    }
    // Must agree with the flag written above; a reader that was told 0 would take these bytes for
    // the level and table id.
    if (s.hand) {
        const RunningHand& h = *s.hand;
        w.num(h.round).num(h.totalVm).num(h.bankerPos).num(h.actorPos).num(h.tableVm);
        for (std::uint8_t card : h.myCards) w.num(card);
    }
    w.num(s.level).num(s.tableId);
    // Rules set on a snapshot of another level are not sent.
    if (s.level == 4) {
        const PrivateRules& p = s.privateRules;
        w.num(p.owner).num(p.expireTime).num(p.cellVm).num(p.topCellVm).num(p.minRound).num(p.maxRound);
        for (std::int32_t stake : p.vmSteps) w.num(stake);
    }
    // The charms trail the whole body instead of sitting in the user blocks, in the same order as
    // the users: with two users, the last two values belong to the first and the second.
    for (const SeatUser& u : s.users) w.num(u.charm);
    return w.take();
}

// The leading 0 stands where a snapshot has its `result`, and the code follows as 32 bits.
Bytes enterRefusalBody(std::uint32_t code) { return Writer().num(std::uint8_t{0}).num(code).take(); }

std::optional<EnterRequest> parseEnterRequest(const Bytes& body) { return parseWhole(body, &readEnter); }
std::optional<ChangeRequest> parseChangeRequest(const Bytes& body) { return parseWhole(body, &readChange); }

// Seats just the sender, with no hand running. At level 4 the sender also becomes the owner, under
// fixed rules: base stake 100, top stake 1000, rounds 2 to 19.
TableSnapshot soloTable(const EnterRequest& request, std::uint32_t ownUid, std::int32_t tableId, std::uint64_t ownGold) {
    TableSnapshot s;
    s.level = request.level;
    s.tableId = tableId;
    SeatUser me;
    me.uid = ownUid;
    me.vm = ownGold;
    me.nickname = "player";
    s.users.push_back(me);
    if (request.level == 4)
        s.privateRules = {static_cast<std::int32_t>(ownUid), 3600, 100, 1000, 2, 19, {100, 200, 400, 600, 1000}};
    return s;
}

std::shared_ptr<State> installReplies(TestGameServer& server, EnterAnswer answer, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    state->ledger = ledger ? std::move(ledger) : std::make_shared<Ledger>();
    // The default answer seats whoever sent the entry being answered.
    auto entering = std::make_shared<int>(0);
    if (!answer) {
        std::weak_ptr<State> weak = state;
        // The request does not say which connection sent it, so the handlers store that in
        // `entering` just before they call the answer. Calling it earlier would seat the previous
        // sender.
        answer = [weak, entering](const EnterRequest& request) {
            auto s = weak.lock();
            if (!s) return enterRefusalBody(9);
            const std::int32_t uid = s->ledger->uidOf(*entering);
            // The id alone is not enough: a bot table asked for at another level falls through to
            // a solo table.
            if (auto held = s->botTables.find(request.tableId);
                held != s->botTables.end() && held->second.level == request.level) {
                // Works on a copy, so the stored table keeps its own values while the sender's uid
                // and current gold are filled in for this reply.
                BotTable t = held->second;
                t.ownUid = static_cast<std::uint32_t>(uid);
                t.ownVm = s->ledger->get(uid).gold;
                t.tableId = held->first;
                return tableSnapshotBody(botTable(t));
            }
            // The table id asked for is not used here; each solo entry takes the next number.
            return tableSnapshotBody(soloTable(request, static_cast<std::uint32_t>(uid), s->nextTableId++,
                                               s->ledger->get(uid).gold));
        };
    }
    server.onRequest(NET_CONFIG::MSG_REQ_ENTER_ROOM,
                     [state, answer, entering](TestGameServer& srv, const TestGameServer::Request& r) {
                         auto request = parseEnterRequest(r.body);
                         // A body that does not parse gets no reply and is not recorded.
                         if (!request) return;
                         state->enterRequests.push_back(*request);
                         *entering = r.connection;
                         srv.send(NET_CONFIG::MSG_RESP_ENTER_ROOM, answer(*request));
                     });
    server.onRequest(NET_CONFIG::MSG_REQ_CHANGE_TABLE,
                     [state, answer, entering](TestGameServer& srv, const TestGameServer::Request& r) {
                         auto request = parseChangeRequest(r.body);
                         if (!request) return;
                         state->changeRequests.push_back(*request);
                         // The change is acknowledged with an empty body first, and the new table
                         // then follows as an ordinary entry reply.
                         srv.send(NET_CONFIG::MSG_RESP_CHANGE_TABLE);
                         // Only level and session id carry over; table id and password keep their
                         // defaults. The move is recorded in `changeRequests`, not in
                         // `enterRequests`.
                         EnterRequest moved;
                         moved.level = request->level;
                         moved.sessionId = request->sessionId;
                         *entering = r.connection;
                         srv.send(NET_CONFIG::MSG_RESP_ENTER_ROOM, answer(moved));
                     });
    return state;
}

// The uid comes from the seat, so bots at one table differ as long as their positions do. An
// unnamed bot at position 3 is called "机器人3".
SeatUser botUser(const BotSeat& bot) {
    SeatUser u;
    u.uid = kBotUidBase + bot.pos;
    u.pos = bot.pos;
    u.gameState = bot.gameState;
    u.gamingVm = bot.gamingVm;
    u.vm = bot.vm;
    u.nickname = bot.nickname.empty() ? "机器人" + std::to_string(bot.pos) : bot.nickname;
    return u;
}

TableSnapshot botTable(const BotTable& table) {
    TableSnapshot s;
    s.level = table.level;
    s.tableId = table.tableId;
    s.hand = table.hand;
    SeatUser me;
    me.uid = table.ownUid;
    me.pos = table.ownSeat;
    me.gameState = table.ownState;
    me.vm = table.ownVm;
    me.gamingVm = table.ownStake;
    me.nickname = table.ownNickname;
    // The own player goes in first, ahead of the bots, whatever seat it has; `pos` carries the
    // seat.
    s.users.push_back(me);
    for (const BotSeat& bot : table.bots) s.users.push_back(botUser(bot));
    return s;
}

}  // namespace test_support::room_script
