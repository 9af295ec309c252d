/*
 * Plays a table where four areas bet against a banker, in three layers. The body builders and
 * parsers translate between structs and wire bytes; installReplies answers the player's requests
 * by checking them against hundred_rules; RoundRunner moves the table through six timed states,
 * deals, lets bots bet and settles. The request handlers and the runner share one State (queue,
 * chair, bets, totals) and one Ledger, which holds the gold of the player, the bots and the
 * banker. Gold leaves an account when a bet is accepted and comes back at settlement.
 * installRounds ties the runner to the table and to the enter-room request, and needs a table
 * whose ledger is set.
 */
#include "sim/scripts/BankerroomScript.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <span>

#include "libs/QXByteArray.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/RoomScript.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::bankerroom_script {
namespace {

namespace ID = NET_BANKERROOM_CONFIG;

constexpr std::size_t NICKNAME = ID::NICKNAME_SIZE;
constexpr std::size_t AVATAR = ID::AVATAR_SIZE;

// Writes a text as a field of fixed width without a length, so what follows it sits at a fixed
// offset.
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

// Takes the writer by value, so a caller can hand over one that already holds a prefix;
// queueJoinedBody uses this for its result byte. The i32 count comes before the entries.
Bytes queue(BodyWriter w, const std::vector<QueueEntry>& entries) {
    w.num(static_cast<std::int32_t>(entries.size()));
    for (const QueueEntry& e : entries) queueEntry(w, e);
    return w.take();
}

// Answers with the refusal when there is one; true when it did.
bool sentRefusal(TestGameServer& server, std::uint16_t replyId, std::optional<std::uint8_t> refusal) {
    // The return value tells the handler to stop: each caller returns at once on true and has
    // changed neither gold, seat nor queue by then.
    if (refusal) server.send(replyId, refusedBody(*refusal));
    return refusal.has_value();
}

}  // namespace

// Cuts or pads with zero bytes to exactly width bytes. With width 4, "ab" becomes a, b, 0, 0 and
// "abcdef" becomes a, b, c, d, so a text that fills the field has no terminating zero. The cut
// counts bytes and can split a multi-byte character.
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
    // The leading 0 is the result that means accepted. A refusal is its nonzero code alone, with
    // none of the fields that follow here.
    w.num<std::uint8_t>(0).num(area).num(ownGold).num(amount);
    i32s(w, ownBets);
    i32s(w, areaTotals);
    return w.num(chair).take();
}

Bytes refusedBody(std::uint8_t result) { return BodyWriter().num(result).take(); }

Bytes acceptedBody() { return BodyWriter().num<std::uint8_t>(0).take(); }

Bytes settlementBody(std::int32_t changeVm, std::int32_t bankerChangeVm, const std::vector<Settlement>& entries) {
    BodyWriter w;
    // The count is a single byte, so entries may hold at most 255; the guest and off-seat lists
    // have the same limit.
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
    // Starts with a result byte and leaves out the gender, unlike an entry of guestListBody, so
    // the two layouts cannot share a writer.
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
    // The banker's hand goes first, although RoundRunner keeps it last, at index 4; reveal() does
    // the reordering.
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
    // The order is seat, then area, then chip, and the nesting of the loops is what fixes it.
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
    // A zero byte inside the text ends readCString early and leaves bytes over, so such a body
    // does not count as one whole request.
    return parseWhole(body, [](QXByteArray& r) {
        ChatRequest chat;
        chat.uid = r.readInt();
        chat.text = r.readCString();
        return chat;
    });
}

// Takes a snapshot of the table as the rules see it for one connection. What belongs to a single
// request (area, chip, amount, sameUid, askedChair, chairTaken) is left at its default, and the
// handler fills it in before asking the rules.
hundred_rules::View viewOf(State& st, int connection) {
    hundred_rules::View v;
    const std::int32_t uid = st.ledger->uidOf(connection);
    v.state = st.roundState;
    v.entered = st.atTable;
    // A bankerUid of 0 means that nobody banks, so an account with uid 0 is not taken for the
    // banker.
    v.isBanker = st.bankerUid != 0 && st.bankerUid == uid;
    v.queued = std::any_of(st.queue.begin(), st.queue.end(), [&](const QueueEntry& e) { return e.uid == uid; });
    v.chair = st.ownChair;
    v.hasBet = std::any_of(st.ownBets.begin(), st.ownBets.end(), [](std::int32_t b) { return b > 0; });
    v.gold = st.ledger->get(uid).gold;
    // Without a banker there is no gold to cover the stakes, and the largest value stands for no
    // limit.
    v.bankerGold = st.bankerUid != 0 ? st.ledger->get(st.bankerUid).gold : UINT64_MAX;
    // The stakes of everyone on all four areas, the player's included. Negative totals count as 0,
    // because the cast would turn them into huge numbers.
    for (std::int32_t t : st.totals) v.staked += static_cast<std::uint64_t>(std::max(t, 0));
    return v;
}

namespace {

using Move = hundred_rules::Move;

// The code of the refusal a test forces, else of the first rule the request breaks.
std::optional<std::uint8_t> refusalOf(std::optional<std::uint8_t> forced, Move move, const hundred_rules::View& v) {
    // A forced code wins even when the request also breaks a rule, so a test gets the code it
    // asked for.
    if (forced) return forced;
    if (const hundred_rules::Rule* rule = hundred_rules::broken(move, v)) return rule->code;
    return std::nullopt;
}

}  // namespace

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    state->ledger = ledger ? std::move(ledger) : std::make_shared<Ledger>(Account{.gold = 1'000'000});
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);

    replies.on(ID::MSG_REQ_XZ, [](TestGameServer& s, State& st, const Request& q) {
        auto bet = parseBetRequest(q.body);
        if (!bet) return;
        // Recorded before the rules are asked, so bets also lists the refused ones.
        st.bets.push_back(*bet);
        hundred_rules::View v = viewOf(st, q.connection);
        v.area = bet->area;
        v.chip = bet->chip;
        v.amount = bet->amount;
        // Nothing below checks the request again: the unsigned subtraction and the array index
        // both rely on the bet having passed the rules.
        if (sentRefusal(s, ID::MSG_RESP_XZ, refusalOf(st.refuseBetWith, Move::Bet, v))) return;
        // The stake leaves the account now, not at settlement. With 5000 on hand a bet of 1000
        // reports 4000; settle() later adds 2000 if the area wins and nothing if it loses.
        const std::uint64_t left = st.ledger->with(st.ledger->uidOf(q.connection), [&](Account& a) {
            return a.gold -= static_cast<std::uint64_t>(bet->amount);
        });
        // Both sums have to grow together: settle() pays from ownBets, while the rules and the
        // clients look at totals.
        st.ownBets[bet->area] += bet->amount;
        st.totals[bet->area] += bet->amount;
        s.send(ID::MSG_RESP_XZ, betAcceptedBody(bet->area, left, bet->amount, st.ownBets, st.totals, st.ownChair));
    });
    replies.on(ID::MSG_REQ_GET_BANKER, [](TestGameServer& s, State& st, const Request& q) {
        auto uid = parseUidRequest(q.body);
        if (!uid) return;
        hundred_rules::View v = viewOf(st, q.connection);
        // Lets the rules compare the uid named in the body with the one of the connection.
        v.sameUid = *uid == st.ledger->uidOf(q.connection);
        if (sentRefusal(s, ID::MSG_RESP_GET_BANKER, refusalOf(st.refuseBankerWith, Move::JoinQueue, v))) return;
        // The gold in the entry is a copy of this moment. The runner refreshes it from the ledger
        // before it sends the queue.
        st.queue.push_back({*uid, v.gold, st.ledger->get(*uid).vipLevel, st.nickname, st.avatar});
        s.send(ID::MSG_RESP_GET_BANKER, queueJoinedBody(st.queue));
    });
    replies.on(ID::MSG_REQ_CANCEL_BANKER, [](TestGameServer& s, State& st, const Request& q) {
        auto uid = parseUidRequest(q.body);
        if (!uid) return;
        hundred_rules::View v = viewOf(st, q.connection);
        v.sameUid = *uid == st.ledger->uidOf(q.connection);
        if (sentRefusal(s, ID::MSG_RESP_CANCEL_BANKER, refusalOf(st.refuseBankerWith, Move::LeaveQueue, v))) return;
        // A banker stepping down between rounds hands the seat on at the runner's next step.
        std::erase_if(st.queue, [&](const QueueEntry& e) { return e.uid == *uid; });
        s.send(ID::MSG_RESP_CANCEL_BANKER, acceptedBody());
    });
    replies.on(ID::MSG_REQ_APPLYSIT_UP, [](TestGameServer& s, State& st, const Request& q) {
        auto seat = parseSeatRequest(q.body);
        if (!seat) return;
        hundred_rules::View v = viewOf(st, q.connection);
        v.sameUid = seat->uid == st.ledger->uidOf(q.connection);
        v.askedChair = seat->chair;
        // Only the bots' chairs are looked up here; the player's own chair is already in the view.
        v.chairTaken = std::any_of(st.seatedBots.begin(), st.seatedBots.end(),
                                   [&](const SeatedPlayer& p) { return p.chair == seat->chair; });
        if (sentRefusal(s, ID::MSG_RESP_APPLYSIT_DOWN, refusalOf(st.refuseSeatWith, Move::SitDown, v))) return;
        st.ownChair = seat->chair;
        s.send(ID::MSG_RESP_APPLYSIT_DOWN,
               seatTakenBody({seat->chair, v.gold, st.nickname, st.avatar, seat->uid, st.gender}));
    });
    replies.on(ID::MSG_REQ_APPLYUNSIT_UP, [](TestGameServer& s, State& st, const Request& q) {
        const hundred_rules::View v = viewOf(st, q.connection);
        if (sentRefusal(s, ID::MSG_REQ_APPLYUNSIT_DOWN, refusalOf(st.refuseSeatWith, Move::StandUp, v))) return;
        // Kept aside because the reply names the chair that was left, and ownChair is cleared
        // before the reply is built.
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
        const hundred_rules::View v = viewOf(st, q.connection);
        if (sentRefusal(s, ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, refusalOf(st.refuseLeaveWith, Move::LeaveTable, v))) return;
        const std::int32_t uid = st.ledger->uidOf(q.connection);
        // Sent before ownChair is reset, since the reply carries the chair; it is -1 if the player
        // was not seated.
        s.send(ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, seatLeftBody(uid, st.ownChair));
        // Whoever leaves gives up the seat and the place in the queue, the banker's included.
        st.ownChair = -1;
        // From here on the runner keeps stepping through its states but sends nothing and places
        // no bot bets until sendEntry() sets this again.
        st.atTable = false;
        std::erase_if(st.queue, [&](const QueueEntry& e) { return e.uid == uid; });
    });
    return state;
}

}  // namespace test_support::bankerroom_script

// ---------------------------------------------------------------------------------------------
// Rounds

namespace test_support::bankerroom_script {
namespace {

// Indexes into the six states that advance() walks in a circle. State 2 deals and announces the
// betting, bots bet in state 3, the cards are shown in 4 and paid out in 5.
constexpr int kBetState = 3;
constexpr int kRevealState = 4;
constexpr int kSettleState = 5;
constexpr std::int32_t kHundredLevel = 6;

// A card byte holds the suit in its high four bits and the face, 1 to 13, in its low four: 0x2D is
// suit 2, face 13.
int face(std::uint8_t card) { return card & 0x0F; }
int suit(std::uint8_t card) { return card >> 4; }
// Ace high for ranking.
int rank(std::uint8_t card) { return face(card) == 1 ? 14 : face(card); }

// The ranks high to low, and whether they run (A-2-3 runs, its ace counting low).
std::array<int, 3> ranksDown(const Card3& c, bool* runs) {
    std::array<int, 3> r{rank(c[0]), rank(c[1]), rank(c[2])};
    // Sorted high to low, so a run shows as steps of one and equal ranks stand next to each other;
    // handType() relies on both.
    std::sort(r.begin(), r.end(), std::greater<>());
    bool straight = r[0] == r[1] + 1 && r[1] == r[2] + 1;
    // An ace counts 14, so A-2-3 sorts to 14, 3, 2 and fails the test above. Rewriting it to 3, 2,
    // 1 makes it the lowest run, below 4-3-2.
    if (r == std::array<int, 3>{14, 3, 2}) {
        straight = true;
        r = {3, 2, 1};
    }
    if (runs) *runs = straight;
    return r;
}

// A pair ranks by its pair first, then the odd card.
std::array<int, 3> rankingKey(const Card3& c) {
    std::array<int, 3> r = ranksDown(c, nullptr);
    // A pair below the odd card sorts as 9, 5, 5. Swapping the ends gives 5, 5, 9, so the pair is
    // compared before the odd card; 9, 9, 5 is already in that order.
    if (handType(c) == 1 && r[1] == r[2]) std::swap(r[0], r[2]);
    return r;
}

}  // namespace

// Returns the category, higher beating lower: 5 three of a kind, 4 a run in one suit, 3 one suit,
// 2 a run, 1 a pair, 0 none of these. The tests go from high to low because a hand can meet
// several: a run in one suit would otherwise be reported as 3 or 2.
int handType(const Card3& c) {
    bool runs = false;
    const std::array<int, 3> r = ranksDown(c, &runs);
    const bool flush = suit(c[0]) == suit(c[1]) && suit(c[1]) == suit(c[2]);
    if (r[0] == r[1] && r[1] == r[2]) return 5;
    if (runs && flush) return 4;
    if (flush) return 3;
    if (runs) return 2;
    if (r[0] == r[1] || r[1] == r[2]) return 1;
    return 0;
}

// Positive when a is better, negative when b is, 0 for a tie; the suits do not break ties. Two
// pairs of fives with a 9 and a 7 beside them compare as 5, 5, 9 against 5, 5, 7 and give 2.
int compareHands(const Card3& a, const Card3& b) {
    if (const int d = handType(a) - handType(b); d != 0) return d;
    const auto ka = rankingKey(a), kb = rankingKey(b);
    for (std::size_t i = 0; i < ka.size(); ++i)
        if (ka[i] != kb[i]) return ka[i] - kb[i];
    return 0;
}

// The generator and the pool are initialised from settings_, which therefore has to be declared
// before them. Setting the lowest bit of the seed keeps the generator away from 0, a state
// xorshift cannot leave; as a result seeds 2 and 3 play the same rounds.
RoundRunner::RoundRunner(TestGameServer& server, std::shared_ptr<State> table, RoundSettings settings)
    : server_(server), table_(std::move(table)), settings_(std::move(settings)), rng_(settings_.seed | 1),
      pool_(settings_.pool) {
    // The list of bots must not be empty: botsBet(), settle() and sendPoolWin() pick from it with
    // a remainder by its size.
    if (settings_.bots.empty()) {
        settings_.bots = {{0, 50'000'000, "机器人甲", "0", 30101, 1},
                          {1, 80'000'000, "机器人乙", "0", 30102, 0},
                          {3, 45'000'000, "机器人丙", "0", 30103, 1}};
    }
    // Everyone but the own player bets and banks from an account of the ledger.
    Ledger& ledger = *table_->ledger;
    // Sets the gold rather than adding to it, so an account that the ledger already has under one
    // of these uids starts from the settings.
    auto open = [&ledger](std::int32_t uid, std::uint64_t gold) { ledger.with(uid, [gold](Account& a) { a.gold = gold; }); };
    for (const SeatedPlayer& bot : settings_.bots) open(bot.uid, bot.vm);
    open(settings_.banker.uid, settings_.banker.vm);
    for (const Banker& b : settings_.bankerBots) open(b.uid, b.vm);
    for (const QueueEntry& q : settings_.queueBots) open(q.uid, q.vm);
    open(settings_.crowdUid, settings_.crowdGold);
    // nextBanker() overwrites settings_.banker with whoever banks now, so the opening banker is
    // kept apart as the one to fall back on.
    house_ = settings_.banker;
    table_->seatedBots = settings_.bots;
    table_->atTable = false;
    table_->roundState = state_;
    // Gives hands_ and areaWins_ matching contents from the start; without it a reveal before the
    // first state 2 would have no dealt cards to show.
    deal();
}

// Shuffles, bets, the pool and the chat lines all draw from this one sequence. An added or dropped
// call anywhere changes every later draw for the same seed.
std::uint32_t RoundRunner::random() {
    // xorshift32: the same seed deals the same rounds.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

int RoundRunner::secondsLeft() const {
    const double left = settings_.durations[static_cast<std::size_t>(state_)] - elapsed_;
    // Rounds up, so 4.2 seconds left show as 5 and the count reaches 0 only at the end. The small
    // subtraction keeps a rounding error such as 5.0000000001 from showing as 6.
    return std::max(0, static_cast<int>(std::ceil(left - 1e-9)));
}

// The only clock of the runner: the caller reports how much time has passed, and the bot bets and
// state changes that fall due happen within the call.
void RoundRunner::advance(double seconds) {
    if (seconds <= 0) return;
    // A banker who stepped down or left between rounds hands the seat on at once.
    if (table_->queue.empty() || table_->queue.front().uid != table_->bankerUid)
        if (nextBanker(false) && table_->atTable) sendBanker();
    elapsed_ += seconds;
    if (state_ == kBetState) {
        // Collects time until whole seconds are full: a call with 2.5 seconds makes two rounds of
        // bets and keeps 0.5 for the next call. enter() resets it, so no remainder passes from one
        // state to another.
        betClock_ += seconds;
        while (betClock_ >= 1.0 && state_ == kBetState) {
            betClock_ -= 1.0;
            if (table_->atTable) botsBet();
        }
    }
    // A zero duration still passes through its state, one step per call.
    for (int steps = 0; steps < 12; ++steps) {
        // The limit of 12 steps is two full turns through the six states. With all durations at 0
        // the loop would have no other end.
        const double duration = settings_.durations[static_cast<std::size_t>(state_)];
        if (elapsed_ < duration) break;
        // Time beyond the duration counts for the next state: 4.5 seconds spent in a 3-second
        // state start the next one with 1.5 already gone.
        elapsed_ -= duration;
        enter((state_ + 1) % 6);
    }
}

// The first half changes the table whether or not the player is there; everything after the
// atTable check sends messages. Settlement belongs to the second half, so rounds without the
// player at the table are not counted in rounds_.
void RoundRunner::enter(int state) {
    state_ = state;
    table_->roundState = state;
    betClock_ = 0;
    if (state == 2) {
        // The hands are fixed before any bet of the round is taken, so bets cannot influence them.
        // Last round's stakes are cleared in the same step.
        deal();
        table_->ownBets = {};
        table_->totals = {};
        stakes_.clear();
    }
    // Before the first settlement the opening banker stays. With bankerEvery 3 a turn falls due
    // after rounds 3, 6 and so on; with 0 the turn does not pass by count, but a banker who is
    // short of gold or has left is still replaced.
    if (state == 0 && rounds_ > 0) nextBanker(settings_.bankerEvery > 0 && rounds_ % settings_.bankerEvery == 0);
    if (!table_->atTable) return;
    if (state == 2) server_.send(ID::MSG_NOTIFY_BRC_START, bettingStartsBody(static_cast<std::uint8_t>(secondsLeft())));
    server_.send(ID::MSG_RESP_GAME_STATUS_DOWN, statusBody(state, static_cast<std::uint8_t>(secondsLeft())));
    if (state == 0) sendBanker();
    if (state == kRevealState) reveal();
    if (state == kSettleState) settle();
}

void RoundRunner::sendBanker() {
    // The vm fields are copies of the ledger's gold and go stale with each bet and settlement, so
    // they are refreshed right before sending.
    settings_.banker.vm = goldOf(settings_.banker.uid);
    for (QueueEntry& e : table_->queue) e.vm = goldOf(e.uid);
    server_.send(ID::MSG_NOTIFY_BANKER_DATA, bankerBody(settings_.banker));
    server_.send(ID::MSG_RESP_GAME_BANKLIST_DOWN, bankListBody(table_->queue));
}

// Chooses who banks from the queue, whose front entry is the banker, and returns whether that is
// someone new. With turn set the banker's time is up; without it the banker is replaced only when
// gone from the front or short of gold.
bool RoundRunner::nextBanker(bool turn) {
    auto& queue = table_->queue;
    const std::int32_t me = table_->ledger->uidOf(connection_);
    const bool stays = !queue.empty() && queue.front().uid == table_->bankerUid;
    const bool poor = stays && goldOf(queue.front().uid) < hundred_rules::kBankerKeepGold;
    // A turn that is due still leaves the banker in place when nobody else could take over: no one
    // waits behind and there are no spare bankers.
    if (stays && !poor && !(turn && (queue.size() > 1 || !settings_.bankerBots.empty()))) return false;
    if (stays) {
        const QueueEntry old = queue.front();
        queue.erase(queue.begin());
        // A bot whose turn is over goes to the back of the queue, so [A, B] becomes [B, A]. The
        // player, or a banker short of gold, leaves the queue and has to apply again.
        if (old.uid != me && !poor) queue.push_back(old);
    }
    // Whoever waits with less gold than a banker keeps is passed over and leaves the queue.
    std::erase_if(queue, [&](const QueueEntry& e) { return goldOf(e.uid) < hundred_rules::kBankerKeepGold; });
    if (queue.empty() && !settings_.bankerBots.empty()) {
        // The counter goes on between calls, so the spare bankers take turns instead of the first
        // one being chosen each time.
        const Banker& b = settings_.bankerBots[nextBanker_++ % settings_.bankerBots.size()];
        queue.push_back({b.uid, goldOf(b.uid), b.vip, b.nickname, b.avatar});
    }
    if (queue.empty()) {
        const Banker& b = house_;  // nobody else: the house banks
        queue.push_back({b.uid, goldOf(b.uid), b.vip, b.nickname, b.avatar});
    }
    const QueueEntry& head = queue.front();
    // Compared before bankerUid is overwritten on the next line; afterwards the answer would be
    // false in every case.
    const bool changed = head.uid != table_->bankerUid;
    table_->bankerUid = head.uid;
    settings_.banker = {head.uid, goldOf(head.uid), head.nickname, head.avatar, head.vip};
    return changed;
}

// Decides the round once: reveal() and settle() both read areaWins_, so the cards shown and the
// gold paid agree. It has to be worked out after the hands are final, which is why forceResult()
// computes it anew.
void RoundRunner::deal() {
    shuffle();
    // An area wins only with a strictly better hand; a tie goes to the banker.
    for (std::size_t a = 0; a < 4; ++a) areaWins_[a] = compareHands(hands_[a], hands_[4]) > 0;
    if (!settings_.results.empty()) forceResult();
}

void RoundRunner::shuffle() {
    std::array<std::uint8_t, 52> deck{};
    // Builds 52 different cards: number 27 gives suit 2 and face 2, the byte 0x22.
    for (int i = 0; i < 52; ++i) deck[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i / 13) << 4 | (i % 13 + 1));
    // Fisher-Yates from the end: each place swaps with a random one at or below it, itself
    // included.
    for (std::size_t i = deck.size() - 1; i > 0; --i) std::swap(deck[i], deck[random() % (i + 1)]);
    // Hands take the first 15 cards, three each: 0 to 3 are the areas and hand 4, cards 12 to 14,
    // is the banker's.
    for (std::size_t h = 0; h < hands_.size(); ++h)
        for (std::size_t c = 0; c < 3; ++c) hands_[h][c] = deck[h * 3 + c];
}

void RoundRunner::forceResult() {
    // rounds_ counts settled rounds, so the wishes are used in order and start over: with three of
    // them the fourth round takes the first again.
    const std::array<bool, 4>& wish = settings_.results[static_cast<std::size_t>(rounds_) % settings_.results.size()];
    for (int tries = 0; tries < 50; ++tries) {
        // The best hands go to the winning areas, the next one to the banker, the rest to the losers.
        std::array<Card3, 5> sorted = hands_;
        std::sort(sorted.begin(), sorted.end(), [](const Card3& a, const Card3& b) { return compareHands(a, b) > 0; });
        // next walks down the sorted hands. If areas 0 and 3 shall win, they get hands 0 and 1,
        // the banker hand 2, and areas 1 and 2 the hands 3 and 4.
        std::size_t next = 0;
        for (std::size_t a = 0; a < 4; ++a)
            if (wish[a]) hands_[a] = sorted[next++];
        hands_[4] = sorted[next++];
        for (std::size_t a = 0; a < 4; ++a)
            if (!wish[a]) hands_[a] = sorted[next++];
        bool fits = true;
        // Only a winning area that ties with the banker can fail here, since a losing area that
        // ties still counts as lost.
        for (std::size_t a = 0; a < 4; ++a) fits = fits && (compareHands(hands_[a], hands_[4]) > 0) == wish[a];
        if (fits) break;
        shuffle();  // a tie next to the banker's hand: deal again
    }
    // Computed from the actual hands, not copied from the wish, so it matches the cards even if 50
    // deals brought no fit.
    for (std::size_t a = 0; a < 4; ++a) areaWins_[a] = compareHands(hands_[a], hands_[4]) > 0;
}

void RoundRunner::sendPoolWin() {
    const SeatedPlayer& winner = settings_.bots[random() % settings_.bots.size()];
    // The two kinds alternate: with poolWinEvery 5, round 5 gives kind 2 and round 10 kind 1.
    // settle() calls this only when poolWinEvery is above 0, which keeps the division valid.
    const std::uint8_t kind = static_cast<std::uint8_t>((rounds_ / settings_.poolWinEvery) % 2 == 1 ? 2 : 1);
    // The message reports what is left in the pool, so the win, a tenth rounded down, is taken off
    // first.
    const std::uint64_t win = pool_ / 10;
    pool_ -= win;
    server_.send(ID::MSG_RESP_GAME_LOTTERY_DOWN,
                 lotteryBody({kind, win, 5, winner.uid, winner.nickname, winner.avatar, static_cast<std::int32_t>(pool_)}));
}

void RoundRunner::reveal() {
    auto wire = [this](std::size_t h) {
        const Card3& c = hands_[h];
        // The wire counts hand types from 1, one above handType(): a pair is sent as 2. The test h
        // < 4 comes first because areaWins_ covers the four areas only, and the banker's own flag
        // is 0.
        return Hand{c[0], c[1], c[2], static_cast<std::uint8_t>(handType(c) + 1),
                    static_cast<std::uint8_t>(h < 4 && areaWins_[h] ? 1 : 0)};
    };
    server_.send(ID::MSG_RESP_GAME_SEECARD_DOWN, cardsBody(wire(4), {wire(0), wire(1), wire(2), wire(3)}));
}

void RoundRunner::settle() {
    // Counted before anything else, so the banker turns and pool wins that depend on rounds_ see
    // this round as played.
    ++rounds_;
    // Every stake left its bettor's gold when it was taken: a winning area pays it back twice
    // from the banker, a losing one goes to the banker.
    const std::int32_t me = table_->ledger->uidOf(connection_);
    // The player's bets are kept in the table and the bots' in stakes_. Merging them in a copy
    // lets one loop settle everybody.
    std::map<std::int32_t, AreaTotals> stakes = stakes_;
    for (std::size_t a = 0; a < 4; ++a) stakes[me][a] += table_->ownBets[a];
    std::int64_t banker = 0;
    std::map<std::int32_t, std::int64_t> results;
    for (const auto& [uid, areas] : stakes) {
        for (std::size_t a = 0; a < 4; ++a) {
            const std::int64_t bet = areas[a];
            if (bet <= 0) continue;
            // results holds the net change, not the payment. A winning bet of 1000 shows +1000
            // while the account gets 2000, as its stake was taken earlier; a losing one shows
            // -1000 and moves no gold now. The banker's sum changes by the opposite amount.
            results[uid] += areaWins_[a] ? bet : -bet;
            banker += areaWins_[a] ? -bet : bet;
            if (areaWins_[a])
                table_->ledger->with(uid, [bet](Account& acc) { acc.gold += 2 * static_cast<std::uint64_t>(bet); });
        }
    }
    // The stakes the banker covered never pass its gold, so it cannot go below 0.
    table_->ledger->with(table_->bankerUid, [banker](Account& acc) {
        // The banker's wins and losses are booked as one sum after the loop, in signed arithmetic,
        // so a result below 0 is noticed instead of wrapping round.
        const std::int64_t gold = static_cast<std::int64_t>(acc.gold) + banker;
        acc.gold = gold < 0 ? 0 : static_cast<std::uint64_t>(gold);
    });
    // A banking player's result is the banker's sum; otherwise it is the net of the bets, which is
    // 0 for a player who placed none.
    const std::int64_t own = me == table_->bankerUid ? banker : results[me];
    // Read after the payouts and the banker's booking, so it is the final gold of the round in
    // either role.
    const std::uint64_t gold = goldOf(me);
    std::vector<Settlement> entries;
    for (const SeatedPlayer& bot : settings_.bots)
        entries.push_back({static_cast<std::int32_t>(results[bot.uid]), bot.nickname, bot.uid});
    server_.send(ID::MSG_NOTIFY_PLAYER_JS,
                 settlementBody(static_cast<std::int32_t>(own), static_cast<std::int32_t>(banker), entries));
    server_.send(ID::MSG_RESP_GAME_PLAYERVM_DOWN, playerGoldBody(gold, me));
    // Moves the last row to the front and the others down by one. The next line overwrites that
    // front row, which drops the oldest round.
    std::rotate(chart_.rbegin(), chart_.rbegin() + 1, chart_.rend());  // the newest row first
    for (std::size_t a = 0; a < 4; ++a) chart_[0][a] = areaWins_[a] ? 1 : 0;
    server_.send(ID::MSG_RESP_GAME_CHART_DOWN, chartBody(chart_));
    // Adds 10,000 to 99,999 a round. This comes before the pool win, so a win takes its tenth from
    // the grown pool, and the pool message below reports what remains after it.
    pool_ += 10'000 + random() % 90'000;
    if (settings_.poolWinEvery > 0 && rounds_ % settings_.poolWinEvery == 0) sendPoolWin();
    server_.send(ID::MSG_RESP_GAME_REWARDPOOL_DOWN, rewardPoolBody(pool_));
    server_.send(ID::MSG_RESP_GAME_SANJIANUM,
                 offSeatCountBody(settings_.offSeatPlayers + static_cast<std::int32_t>(random() % 5)));
    const SeatedPlayer& talker = settings_.bots[random() % settings_.bots.size()];
    static constexpr const char* kLines[] = {"这把天门稳了", "庄家好运", "再来一把", "跟我押地门"};
    server_.send(ID::MSG_RESP_GAME_CHATINFO_DOWN,
                 chatLineBody(talker.uid, talker.gender, talker.nickname, talker.avatar, kLines[random() % 4]));
    // Clears what has been paid so it cannot be settled twice. The area totals stay until state 2
    // starts the next round.
    table_->ownBets = {};
    stakes_.clear();
}

// Places one chip for a bot under the same rules as the player's bets. On false nothing has
// changed, so callers can try a chip without checking first.
bool RoundRunner::botBet(std::int32_t uid, std::size_t area, std::size_t chip) {
    hundred_rules::View v;
    v.state = state_;
    v.isBanker = uid == table_->bankerUid;
    v.gold = goldOf(uid);
    v.area = static_cast<int>(area);
    v.chip = static_cast<int>(chip);
    v.amount = settings_.chipValues[chip];
    v.bankerGold = goldOf(table_->bankerUid);
    // Counted anew for each chip, so every bet sees the stakes of those accepted before it.
    for (std::int32_t t : table_->totals) v.staked += static_cast<std::uint64_t>(std::max(t, 0));
    if (hundred_rules::broken(hundred_rules::Move::Bet, v)) return false;
    // The account, stakes_ and totals must change together: settle() pays out of stakes_ what was
    // taken from the account here.
    table_->ledger->with(uid, [&](Account& a) { a.gold -= static_cast<std::uint64_t>(v.amount); });
    stakes_[uid][area] += static_cast<std::int32_t>(v.amount);
    table_->totals[area] += static_cast<std::int32_t>(v.amount);
    return true;
}

void RoundRunner::botsBet() {
    // Players without a seat: a few chips on a random area.
    std::array<ChipCounts, 4> areas{};
    const std::size_t area = random() % 4, chip = random() % 2;
    const int chips = 1 + static_cast<int>(random() % 3);
    // Stops at the first refused chip: if three are wanted and the third breaks a rule, the
    // message reports two. If none was accepted, no message goes out.
    for (int i = 0; i < chips && botBet(settings_.crowdUid, area, chip); ++i) ++areas[area][chip];
    if (areas[area][chip] > 0) server_.send(ID::MSG_NOTIFY_TABLE_XZDATA, tableBetsBody(areas, table_->totals));
    // One seated bot: one chip.
    const SeatedPlayer& bot = settings_.bots[random() % settings_.bots.size()];
    const std::uint8_t seatArea = static_cast<std::uint8_t>(random() % 4), seatChip = static_cast<std::uint8_t>(random() % 3);
    // The message carries the chip's index, not its value; the client got the values from
    // chipValuesBody on entry.
    if (botBet(bot.uid, seatArea, seatChip))
        server_.send(ID::MSG_RESP_GAME_GUESTXZ_DOWN_NEW, seatBetBody(seatArea, seatChip, table_->totals, bot.chair));
}

std::vector<SeatedPlayer> RoundRunner::seats() const {
    std::vector<SeatedPlayer> seated;
    // Iterates over copies, so the current gold goes into the list without changing the settings.
    for (SeatedPlayer bot : settings_.bots) {
        bot.vm = goldOf(bot.uid);
        seated.push_back(bot);
    }
    // A chair of -1 means that the player is not seated; otherwise the player is listed after the
    // bots.
    if (table_->ownChair >= 0) {
        const std::int32_t me = table_->ledger->uidOf(connection_);
        seated.push_back({table_->ownChair, goldOf(me), table_->nickname, table_->avatar, me, table_->gender});
    }
    return seated;
}

void RoundRunner::sendEntry(int connection) {
    // Set before anything is sent: connection_ decides whose gold and uid seats() reads, and
    // atTable lets the following state changes send their messages.
    table_->atTable = true;
    connection_ = connection;
    // A test may have filled the queue itself, in which case the settings still name another
    // banker. The front entry takes its place, and the gold is then read from the ledger.
    if (!table_->queue.empty() && table_->queue.front().uid == table_->bankerUid) {
        const QueueEntry& head = table_->queue.front();
        settings_.banker = {head.uid, head.vm, head.nickname, head.avatar, head.vip};
    }
    settings_.banker.vm = goldOf(settings_.banker.uid);
    for (QueueEntry& e : table_->queue) e.vm = goldOf(e.uid);
    server_.send(ID::MSG_NOTIFY_ENTER_ROOM, enterRoomBody(settings_.banker, table_->totals, pool_));
    server_.send(ID::MSG_RESP_GAME_CHIPS_DOWN, chipValuesBody(settings_.chipValues));
    server_.send(ID::MSG_RESP_GAME_GUESTLIST_DOWN, guestListBody(seats()));
    server_.send(ID::MSG_RESP_GAME_SANJIANUM, offSeatCountBody(settings_.offSeatPlayers));
    server_.send(ID::MSG_RESP_GAME_BANKLIST_DOWN, bankListBody(table_->queue));
    server_.send(ID::MSG_RESP_GAME_CHART_DOWN, chartBody(chart_));
    // Carries the remaining time, so a player who enters in the middle of a state sees the rest of
    // its countdown and not the full duration.
    server_.send(ID::MSG_RESP_GAME_STATUS_DOWN, statusBody(state_, static_cast<std::uint8_t>(secondsLeft())));
}

std::shared_ptr<RoundRunner> installRounds(TestGameServer& server, std::shared_ptr<State> table, RoundSettings settings) {
    auto runner = std::make_shared<RoundRunner>(server, table, std::move(settings));
    // A queue the test has prepared is kept; otherwise the opening banker goes to the front with
    // the waiting bots behind. Either way the queue is not empty when its front is read below.
    if (table->queue.empty()) {
        const Banker& b = runner->settings().banker;
        table->queue.push_back({b.uid, b.vm, b.vip, b.nickname, b.avatar});
        for (const QueueEntry& bot : runner->settings().queueBots) table->queue.push_back(bot);
    }
    table->bankerUid = table->queue.front().uid;
    // Default off-seat players hold 200,000 to 800,000 gold in steps of 150,000; a list set by the
    // test stays.
    if (table->offSeat.empty())
        for (int i = 0; i < 5; ++i)
            table->offSeat.push_back({static_cast<std::uint64_t>(200'000 + 150'000 * i), "路人" + std::to_string(i + 1),
                                      "0"});
    // The handler holds the runner weakly. Once the caller lets go of it, all enter requests go to
    // the earlier responder again.
    std::weak_ptr<RoundRunner> weak = runner;
    using Request = TestGameServer::Request;

    // Fetched before the registration below replaces it, so that requests for other levels still
    // reach the handler that was there first.
    const TestGameServer::Responder enterBefore = server.responder(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    server.onRequest(NET_CONFIG::MSG_REQ_ENTER_ROOM, [weak, enterBefore](TestGameServer& s, const Request& q) {
        auto r = weak.lock();
        const auto request = room_script::parseEnterRequest(q.body);
        // Takes over level 6 alone. Other levels and bodies that do not parse are passed on
        // unchanged.
        if (r && request && request->level == kHundredLevel) {
            r->sendEntry(q.connection);
            return;
        }
        if (enterBefore) enterBefore(s, q);
    });
    return runner;
}

}  // namespace test_support::bankerroom_script
