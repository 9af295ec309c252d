#include "sim/scripts/BankerroomScript.h"

#include <algorithm>
#include <span>

#include "libs/QXByteArray.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::bankerroom_script {
namespace {

namespace ID = NET_BANKERROOM_CONFIG;

constexpr std::size_t NICKNAME = ID::NICKNAME_SIZE;
constexpr std::size_t AVATAR = ID::AVATAR_SIZE;

BodyWriter& text(BodyWriter& w, const std::string& value, std::size_t width) { return w.raw(fixedText(value, width)); }

// Area totals and chip counts: each an i32, in order.
BodyWriter& i32s(BodyWriter& w, std::span<const std::int32_t> values) {
    for (std::int32_t v : values) w.num(v);
    return w;
}

BodyWriter& queueEntry(BodyWriter& w, const QueueEntry& e) {
    w.num(e.uid).num(e.vm).num(e.vip);
    text(w, e.nickname, NICKNAME);
    return text(w, e.avatar, AVATAR);
}

Bytes queue(BodyWriter w, const std::vector<QueueEntry>& entries) {
    w.num(static_cast<std::int32_t>(entries.size()));
    for (const QueueEntry& e : entries) queueEntry(w, e);
    return w.take();
}

// Answers with the refusal when there is one; true when it did.
bool sentRefusal(TestGameServer& server, std::uint16_t replyId, std::optional<std::uint8_t> refusal) {
    if (refusal) server.send(replyId, refusedBody(*refusal));
    return refusal.has_value();
}

}  // namespace

Bytes fixedText(const std::string& value, std::size_t width) {
    Bytes field(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(std::min(value.size(), width)));
    field.resize(width, 0);
    return field;
}

Bytes enterRoomBody(const Banker& banker, const AreaTotals& areaTotals, std::uint64_t pool) {
    BodyWriter w;
    w.num(banker.uid).num(banker.vm);
    text(w, banker.nickname, NICKNAME);
    text(w, banker.avatar, AVATAR);
    w.num<std::int32_t>(0);
    i32s(w, areaTotals);
    return w.num(pool).take();
}

Bytes bettingStartsBody(std::uint8_t leftTime) { return BodyWriter().num(leftTime).take(); }

Bytes bettingEndsBody() { return BodyWriter().num<std::uint8_t>(0).take(); }

Bytes tableBetsBody(const std::array<ChipCounts, 4>& areas, const AreaTotals& areaTotals) {
    BodyWriter w;
    for (const ChipCounts& a : areas) i32s(w, a);
    return i32s(w, areaTotals).take();
}

Bytes betAcceptedBody(std::int32_t area, std::uint64_t ownGold, std::int32_t amount, const AreaTotals& ownBets,
                      const AreaTotals& areaTotals, std::int32_t chair) {
    BodyWriter w;
    w.num<std::uint8_t>(0).num(area).num(ownGold).num(amount);
    i32s(w, ownBets);
    i32s(w, areaTotals);
    return w.num(chair).take();
}

Bytes refusedBody(std::uint8_t result) { return BodyWriter().num(result).take(); }

Bytes acceptedBody() { return BodyWriter().num<std::uint8_t>(0).take(); }

Bytes settlementBody(std::int32_t changeVm, std::int32_t bankerChangeVm, const std::vector<Settlement>& entries) {
    BodyWriter w;
    w.num(changeVm).num(bankerChangeVm).num(static_cast<std::uint8_t>(entries.size()));
    for (const Settlement& e : entries) {
        w.num(e.changeVm);
        text(w, e.nickname, NICKNAME);
        w.num(e.uid);
    }
    return w.take();
}

Bytes queueJoinedBody(const std::vector<QueueEntry>& entries) {
    BodyWriter w;
    w.num<std::uint8_t>(0);
    return queue(std::move(w), entries);
}

Bytes bankListBody(const std::vector<QueueEntry>& entries) { return queue(BodyWriter(), entries); }

Bytes bankerBody(const Banker& banker) {
    BodyWriter w;
    w.num(banker.uid).num(banker.vm);
    text(w, banker.nickname, NICKNAME);
    text(w, banker.avatar, AVATAR);
    return w.num(banker.vip).take();
}

Bytes seatTakenBody(const SeatedPlayer& player) {
    BodyWriter w;
    w.num<std::uint8_t>(0).num(player.chair).num(player.vm);
    text(w, player.nickname, NICKNAME);
    text(w, player.avatar, AVATAR);
    return w.num(player.uid).take();
}

Bytes seatLeftBody(std::int32_t uid, std::int32_t chair) {
    return BodyWriter().num<std::uint8_t>(0).num(uid).num(chair).take();
}

Bytes guestListBody(const std::vector<SeatedPlayer>& players) {
    BodyWriter w;
    w.num(static_cast<std::uint8_t>(players.size()));
    for (const SeatedPlayer& p : players) {
        w.num(p.chair).num(p.vm);
        text(w, p.nickname, NICKNAME);
        text(w, p.avatar, AVATAR);
        w.num(p.uid).num(p.gender);
    }
    return w.take();
}

Bytes offSeatPlayersBody(std::uint8_t index, const std::vector<OffSeatPlayer>& players) {
    BodyWriter w;
    w.num(static_cast<std::uint8_t>(players.size())).num(index);
    for (const OffSeatPlayer& p : players) {
        w.num(p.gold);
        text(w, p.nickname, NICKNAME);
        text(w, p.headerpic, AVATAR);
    }
    return w.take();
}

Bytes guestBetBody(std::uint8_t area, std::uint64_t vm, std::int32_t curVm, const AreaTotals& areaTotals,
                   std::uint8_t chair) {
    BodyWriter w;
    w.num(area).num(vm).num(curVm);
    i32s(w, areaTotals);
    return w.num(chair).take();
}

Bytes statusBody(std::int32_t status, std::uint8_t time) { return BodyWriter().num(status).num(time).take(); }

Bytes cardsBody(const Hand& banker, const std::array<Hand, 4>& areas) {
    BodyWriter w;
    for (std::uint8_t card : banker) w.num(card);
    for (const Hand& hand : areas)
        for (std::uint8_t card : hand) w.num(card);
    return w.take();
}

Bytes chipValuesBody(const std::array<std::int32_t, 5>& values) {
    BodyWriter w;
    for (std::int32_t v : values) w.num(v);
    return w.take();
}

Bytes lotteryBody(const Lottery& win) {
    BodyWriter w;
    w.num(win.cbType).num(win.winVm).num(win.cardType).num(win.uid);
    text(w, win.nickname, NICKNAME);
    text(w, win.avatar, AVATAR);
    return w.num(win.totleLottery).take();
}

Bytes seatBetsBody(const std::array<std::array<ChipCounts, 4>, 4>& seats, const AreaTotals& areaTotals) {
    BodyWriter w;
    for (const auto& seat : seats)
        for (const ChipCounts& area : seat) i32s(w, area);
    return i32s(w, areaTotals).take();
}

Bytes seatBetBody(std::uint8_t area, std::uint8_t chip, const AreaTotals& areaTotals, std::int32_t chair) {
    BodyWriter w;
    w.num(area).num(chip);
    i32s(w, areaTotals);
    return w.num(chair).take();
}

Bytes offSeatCountBody(std::int32_t players) { return BodyWriter().num(players).take(); }

Bytes chartBody(const std::array<std::array<std::uint8_t, 4>, 10>& rows) {
    BodyWriter w;
    for (const auto& row : rows)
        for (std::uint8_t cell : row) w.num(cell);
    return w.take();
}

Bytes rewardPoolBody(std::uint64_t pool) { return BodyWriter().num(pool).take(); }

Bytes playerGoldBody(std::uint64_t gold, std::int32_t uid) { return BodyWriter().num(gold).num(uid).take(); }

Bytes chatLineBody(std::int32_t uid, std::uint8_t gender, const std::string& nickname, const std::string& avatar,
                   const std::string& line) {
    BodyWriter w;
    w.num(uid).num(gender);
    text(w, nickname, NICKNAME);
    text(w, avatar, AVATAR);
    return w.cString(line).take();
}

std::optional<BetRequest> parseBetRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) {
        BetRequest bet;
        bet.area = r.readUByte();
        bet.amount = r.readInt();
        bet.chip = r.readUByte();
        return bet;
    });
}

std::optional<std::int32_t> parseUidRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) { return r.readInt(); });
}

std::optional<SeatRequest> parseSeatRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) {
        SeatRequest seat;
        seat.uid = r.readInt();
        seat.chair = r.readInt();
        return seat;
    });
}

std::optional<ChatRequest> parseChatRequest(const Bytes& body) {
    // The text runs to the body's last byte, its NUL.
    if (body.size() <= sizeof(std::int32_t) || body.back() != 0) return std::nullopt;
    return parseWhole(body, [](QXByteArray& r) {
        ChatRequest chat;
        chat.uid = r.readInt();
        chat.text = r.readCString();
        return chat;
    });
}

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    state->ledger = ledger ? std::move(ledger) : std::make_shared<Ledger>(Account{.gold = 1'000'000});
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);

    replies.on(ID::MSG_REQ_XZ, [](TestGameServer& s, State& st, const Request& q) {
        auto bet = parseBetRequest(q.body);
        if (!bet || bet->area >= st.totals.size()) return;
        st.bets.push_back(*bet);
        std::optional<std::uint8_t> refusal = st.refuseBetWith;
        std::uint64_t left = 0;
        if (!refusal)
            refusal = st.ledger->with(st.ledger->uidOf(q.connection), [&](Account& a) -> std::optional<std::uint8_t> {
                if (bet->amount <= 0 || static_cast<std::uint64_t>(bet->amount) > a.gold) return 2;
                left = a.gold -= static_cast<std::uint64_t>(bet->amount);
                return std::nullopt;
            });
        if (sentRefusal(s, ID::MSG_RESP_XZ, refusal)) return;
        st.ownBets[bet->area] += bet->amount;
        st.totals[bet->area] += bet->amount;
        s.send(ID::MSG_RESP_XZ, betAcceptedBody(bet->area, left, bet->amount, st.ownBets, st.totals, st.ownChair));
    });
    replies.on(ID::MSG_REQ_GET_BANKER, [](TestGameServer& s, State& st, const Request& q) {
        auto uid = parseUidRequest(q.body);
        if (!uid) return;
        if (sentRefusal(s, ID::MSG_RESP_GET_BANKER, st.refuseBankerWith)) return;
        st.queue.push_back({*uid, st.ledger->get(*uid).gold, 0, st.nickname, st.avatar});
        s.send(ID::MSG_RESP_GET_BANKER, queueJoinedBody(st.queue));
    });
    replies.on(ID::MSG_REQ_CANCEL_BANKER, [](TestGameServer& s, State& st, const Request& q) {
        auto uid = parseUidRequest(q.body);
        if (!uid) return;
        if (sentRefusal(s, ID::MSG_RESP_CANCEL_BANKER, st.refuseBankerWith)) return;
        std::erase_if(st.queue, [&](const QueueEntry& e) { return e.uid == *uid; });
        s.send(ID::MSG_RESP_CANCEL_BANKER, acceptedBody());
    });
    replies.on(ID::MSG_REQ_APPLYSIT_UP, [](TestGameServer& s, State& st, const Request& q) {
        auto seat = parseSeatRequest(q.body);
        if (!seat) return;
        if (sentRefusal(s, ID::MSG_RESP_APPLYSIT_DOWN, st.refuseSeatWith)) return;
        st.ownChair = seat->chair;
        const std::uint64_t gold = st.ledger->get(st.ledger->uidOf(q.connection)).gold;
        s.send(ID::MSG_RESP_APPLYSIT_DOWN,
               seatTakenBody({seat->chair, gold, st.nickname, st.avatar, seat->uid, st.gender}));
    });
    replies.on(ID::MSG_REQ_APPLYUNSIT_UP, [](TestGameServer& s, State& st, const Request& q) {
        if (sentRefusal(s, ID::MSG_REQ_APPLYUNSIT_DOWN, st.refuseSeatWith)) return;
        const std::int32_t chair = st.ownChair;
        st.ownChair = -1;
        s.send(ID::MSG_REQ_APPLYUNSIT_DOWN, seatLeftBody(st.ledger->uidOf(q.connection), chair));
    });
    replies.on(ID::MSG_REQ_GAME_OFFSITPLAYER, [](TestGameServer& s, State& st, const Request&) {
        s.send(ID::MSG_RESP_GAME_OFFSITPLAYER, offSeatPlayersBody(0, st.offSeat));
    });
    replies.on(ID::MSG_RESP_GAME_CHATINFO_UP, [](TestGameServer& s, State& st, const Request& q) {
        auto chat = parseChatRequest(q.body);
        if (!chat) return;
        s.send(ID::MSG_RESP_GAME_CHATINFO_DOWN, chatLineBody(chat->uid, st.gender, st.nickname, st.avatar, chat->text));
    });
    replies.on(ID::MSG_NOTIFY_LEAVE_ROOM, [](TestGameServer& s, State& st, const Request& q) {
        if (sentRefusal(s, ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, st.refuseLeaveWith)) return;
        s.send(ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, seatLeftBody(st.ledger->uidOf(q.connection), st.ownChair));
    });
    return state;
}

}  // namespace test_support::bankerroom_script
