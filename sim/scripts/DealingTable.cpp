/*
 * Runs one card table for the guest and its bots, from seating and dealing to settling. Requests
 * come in through the handlers that install registers; time-driven steps such as bot moves, hand
 * starts and timeouts come from tick. Guest and bot moves are both checked by TR::broken against a
 * view of the table, then carried out by the same functions, which change the seats, pass the turn
 * on, sync the gold to the ledger and send the notice. When one seat is left, or an all-in is
 * answered, settle pays the pot and sets the timers for the next hand.
 */
#include "sim/scripts/DealingTable.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "Constants.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/ChatScript.h"
#include "sim/scripts/RoomScript.h"
#include "sim/scripts/TableRules.h"
#include "sim/scripts/TableScript.h"

namespace test_support::dealing_table {

namespace PS = Constants::PLAYER_GAME_STATE;
namespace ID = NET_CONFIG;
namespace TR = table_rules;
using Move = table_rules::Move;

namespace {

// A card keeps its value, 1 to 13, in the low four bits and its suit above them, as deal builds
// it: 0x21 is the ace of suit 2 and ranks 14.
int rankOf(std::uint8_t card) {
    const int v = card & 0x0F;
    return v == 1 ? 14 : v;  // ace high
}
int suitOf(std::uint8_t card) { return card >> 4; }

// Types rise with strength: 1 high card, 2 pair, 3 straight, 4 flush, 5 straight flush, 6 three of
// a kind.
struct Shape {
    int type;
    std::array<int, 3> ranks;  // high to low, the deciding order
};

Shape shapeOf(const Hand& hand) {
    std::array<int, 3> r{rankOf(hand[0]), rankOf(hand[1]), rankOf(hand[2])};
    std::sort(r.begin(), r.end(), std::greater<>());
    const bool flush = suitOf(hand[0]) == suitOf(hand[1]) && suitOf(hand[1]) == suitOf(hand[2]);
    bool straight = r[0] == r[1] + 1 && r[1] == r[2] + 1;
    // The ace sorts first as 14, so the run test above misses this hand. Rewriting the ranks to 3,
    // 2, 1 also puts it below 4-3-2; left at 14 it would beat K-Q-J.
    if (r == std::array<int, 3>{14, 3, 2}) {  // A-2-3, the lowest straight
        straight = true;
        r = {3, 2, 1};
    }
    // The ranks are sorted, so equal first and last means all three are equal. The tests run from
    // strongest to weakest and the first match wins.
    if (r[0] == r[2]) return {6, r};
    if (straight && flush) return {5, r};
    if (flush) return {4, r};
    if (straight) return {3, r};
    // The pair's rank goes first so that it decides before the odd card: 9-9-K sorts to 13, 9, 9
    // and is returned as 9, 9, 13.
    if (r[0] == r[1]) return {2, {r[0], r[0], r[2]}};
    if (r[1] == r[2]) return {2, {r[1], r[1], r[0]}};
    return {1, r};
}

bool inPlayState(int state) { return TR::inHandState(state); }

}  // namespace

int handType(const Hand& hand) { return shapeOf(hand).type; }

// Packs type and ranks as base-16 digits, so that comparing two numbers compares type first, then
// each rank. A pair of nines with a king gives 2, 9, 9, 13, which is 10653. Ranks stop at 14 and
// fit a digit. Suits don't count, so two hands can be equal.
std::int64_t handValue(const Hand& hand) {
    const Shape s = shapeOf(hand);
    return ((static_cast<std::int64_t>(s.type) * 16 + s.ranks[0]) * 16 + s.ranks[1]) * 16 + s.ranks[2];
}

// The members after config_ are initialised from config_, not from the moved-from parameter, so
// config_ has to be declared before them in the class. Chat has its own engine, so that chatter
// doesn't shift the cards and bot choices drawn from rng_.
Table::Table(TestGameServer& server, std::shared_ptr<Ledger> ledger, Config config, std::function<double()> now)
    : server_(server), ledger_(std::move(ledger)), config_(std::move(config)), now_(std::move(now)),
      rng_(config_.seed), tableId_(config_.tableId), chatRng_(config_.seed + 1) {}

// Does nothing while a guest sits here, so a hand never changes its rules midway. The new settings
// show at the next seatPlayers, where bots count as still on the way until botsAt.
void Table::reconfigure(Config config, double botsAt) {
    if (guestSeated()) return;
    config_ = std::move(config);
    tableId_ = config_.tableId;
    botsAt_ = botsAt;
}

// Every notice and reply of the table goes through here. With no guest it is dropped and not
// recorded in sent_ either, which lets a hand be settled silently.
void Table::send(std::uint16_t id, const std::vector<std::uint8_t>& body) {
    if (connection_ == 0) return;  // nobody sits here
    sent_.push_back(id);
    server_.send(id, body);
}

std::uint32_t Table::guestUid() const { return static_cast<std::uint32_t>(ledger_->uidOf(connection_)); }

void Table::sync() {
    // Each seat's change since the last sync goes to its account, so what the ledger was charged
    // meanwhile (gifts, expressions, the bank) stays charged.
    for (auto& seat : seats_) {
        if (!seat || seat->vm == seat->synced) continue;
        // Signed, as a seat may have lost gold. A seat at 900 last synced at 1000 takes 100 off
        // its account: an account at 950 after a gift of 50 ends at 850, not 900.
        const std::int64_t change = static_cast<std::int64_t>(seat->vm) - static_cast<std::int64_t>(seat->synced);
        seat->synced = seat->vm;
        ledger_->with(static_cast<std::int32_t>(seat->uid), [change](Account& a) {
            const std::int64_t gold = static_cast<std::int64_t>(a.gold) + change;
            // The account is unsigned, so a debt stops at 0 instead of wrapping to a huge balance.
            a.gold = gold < 0 ? 0 : static_cast<std::uint64_t>(gold);
        });
    }
}

Seat Table::newBot(const Bot& bot, std::uint32_t uid, std::string nickname) const {
    Seat s;
    s.uid = uid;
    s.nickname = std::move(nickname);
    // vm and synced start equal, so the first sync sees no change. The caller therefore has to set
    // the bot's account to this amount itself.
    s.vm = s.synced = bot.vm;
    s.bot = true;
    return s;
}

// Rebuilds the table from scratch: the guest with the gold on its account, then the configured
// bots. connection_ must already be set, because the guest's uid is looked up by it.
void Table::seatPlayers() {
    seats_ = {};
    running_ = false;
    allInSeat_.reset();
    newcomerAt_ = {};
    Seat guest;
    guest.uid = guestUid();
    guest.nickname = config_.guestNickname;
    guest.vm = guest.synced = ledger_->get(static_cast<std::int32_t>(guest.uid)).gold;
    // The guest is placed before the bots, so a bot configured for the same seat is skipped below.
    seats_[config_.guestSeat] = guest;
    arriving_ = {};
    const double now = now_();
    double arrival = botsAt_;
    for (const Bot& b : config_.bots) {
        // The first bot listed for a seat gets it; positions beyond the five seats are ignored.
        if (b.pos > 4 || seats_[b.pos]) continue;
        if (botsAt_ > now) {
            // Still on the way: they sit down a little apart, as newcomers do.
            newcomerAt_[b.pos] = arrival;
            arriving_[b.pos] = true;
            // With botsAt_ at 10 and three bots, they are due at 10, 11.5 and 13.
            // botsLeaveOrReturn seats them when their time comes.
            arrival += 1.5;
            continue;
        }
        Seat s = newBot(b, config_.botUidBase + b.pos,
                        b.nickname.empty() ? "机器人" + std::to_string(b.pos) : b.nickname);
        s.state = PS::READY;
        // Sets the account to the bot's chips, because later syncs add only differences to it.
        ledger_->with(static_cast<std::int32_t>(s.uid), [&](Account& a) { a.gold = s.vm; });
        seats_[b.pos] = s;
        if (config_.onBotSeated) config_.onBotSeated(s, b.pos);
    }
    readySince_.reset();
    botsReadyAt_.reset();
    int ready = 0;
    for (const auto& s : seats_) ready += s && s->state == PS::READY;
    // Two ready seats start the clock, whoever they are; tick opens the hand startDelay later.
    if (ready >= 2) readySince_ = now_();
}

void Table::sendSnapshot() {
    room_script::TableSnapshot snap;
    snap.level = config_.level;
    snap.tableId = tableId_;
    snap.privateRules = config_.privateRules;
    // the entering player first, as the table lists them
    for (int pass = 0; pass < 2; ++pass)
        for (int seat = 0; seat < 5; ++seat) {
            if (!seats_[seat] || (pass == 0) != (seat == config_.guestSeat)) continue;
            room_script::SeatUser u;
            u.uid = seats_[seat]->uid;
            u.pos = static_cast<std::uint8_t>(seat);
            u.vm = seats_[seat]->vm;
            u.gameState = static_cast<std::uint8_t>(seats_[seat]->state);
            u.nickname = seats_[seat]->nickname;
            u.gender = static_cast<std::uint8_t>(seat % 2);
            // The account's VIP level: the client takes the entering player's over as its own.
            u.vipType = ledger_->get(static_cast<std::int32_t>(u.uid)).vipLevel;
            snap.users.push_back(u);
        }
    send(ID::MSG_RESP_ENTER_ROOM, room_script::tableSnapshotBody(snap));
}

void Table::onEnter(int connection) {
    // Set first: seatPlayers finds the guest's account by it and send drops messages without it.
    connection_ = connection;
    seatPlayers();
    sendSnapshot();
}

void Table::onLeave(int connection) {
    // Leaving the chair and leaving the room both end up here, and so do leaves by players of
    // other tables. After the first leave connection_ is 0, so the second one returns.
    if (!guestSeated() || connection != connection_) return;
    const int guest = config_.guestSeat;
    if (running_ && inPlayState(seats_[guest]->state)) {
        // What the guest staked stays in the pot; the best hand left takes it, told to nobody.
        connection_ = 0;
        // Taken out of the hand before settling, so that settleByRank can't pick the guest's cards
        // as the winner.
        seats_[guest]->state = PS::GIVE_UP;
        settleByRank();
    }
    // Has to precede clearing the seats: sync works from them, and a change not yet passed on
    // would be lost.
    sync();
    seats_ = {};
    running_ = false;
    allInSeat_.reset();
    readySince_.reset();
    botsReadyAt_.reset();
    nextBotChat_.reset();
    newcomerAt_ = {};
    connection_ = 0;
}

// The empty reply goes out before the snapshot of the new table, which is this same object under
// the next tableId_ with everybody seated anew.
void Table::onChange(int connection) {
    connection_ = connection;
    send(ID::MSG_RESP_CHANGE_TABLE, {});
    ++tableId_;
    seatPlayers();
    sendSnapshot();
}

// Collects what TR::broken needs to judge a move, without changing anything. A seat that is empty
// or out of range leaves its fields at their defaults. askedStep is an index into vmSteps, with -1
// for none, and target is a seat number.
TR::View Table::view(int seat, Move move, int askedStep, int askedTimes, int target) const {
    TR::View v;
    v.handRunning = running_;
    v.allInMade = running_ && allInSeat_.has_value();
    v.inHand = running_ ? static_cast<int>(inPlay().size()) : 0;
    v.round = round_;
    v.minRound = config_.minRound;
    v.maxRound = config_.maxRound;
    v.stepIndex = stepIndex_;
    v.steps = static_cast<int>(config_.vmSteps.size());
    v.askedStep = askedStep;
    v.askedTimes = askedTimes;
    v.ante = config_.ante;
    if (seat >= 0 && seat < 5 && seats_[seat]) {
        const Seat& s = *seats_[seat];
        v.state = s.state;
        v.looked = s.looked;
        v.gold = s.vm;
        v.myTurn = running_ && actor_ == seat;
    }
    // A seat is no target for itself, and neither is a seat that gave up or lost.
    v.targetInHand = target >= 0 && target < 5 && target != seat && seats_[target] &&
                     inPlayState(seats_[target]->state);
    v.cost = costOf(seat, move, askedStep);
    // Only a kick depends on VIP levels and table ownership, so the ledger is not asked for other
    // moves.
    if (move == Move::Kick && seat >= 0 && seat < 5 && seats_[seat]) {
        v.targetSeated = target >= 0 && target < 5 && target != seat && seats_[target];
        if (v.targetSeated) {
            const std::uint32_t uid = seats_[target]->uid;
            v.targetOwner = config_.level == Constants::ROOMID::PRIVATE &&
                            static_cast<std::int64_t>(uid) == static_cast<std::int64_t>(config_.privateRules.owner);
            v.targetVip = ledger_->get(static_cast<std::int32_t>(uid)).vipLevel;
        }
        v.vip = ledger_->get(static_cast<std::int32_t>(seats_[seat]->uid)).vipLevel;
        v.kickVip = config_.kickVip;
    }
    return v;
}

// What the move takes from the seat. view shows it to the rules, and compare and allIn charge the
// same figure, so the check and the charge agree. Bets are the step times the factor timesOf gives
// for a looked or unlooked seat.
std::uint64_t Table::costOf(int seat, Move move, int askedStep) const {
    if (seat < 0 || seat > 4 || !seats_[seat]) return 0;
    const Seat& s = *seats_[seat];
    const std::uint64_t times = static_cast<std::uint64_t>(TR::timesOf(s.looked));
    switch (move) {
        // The ante is only checked on getting ready; startHand is where it is taken.
        case Move::Ready: return config_.ante;
        case Move::Follow: return config_.vmSteps[stepIndex_] * times;
        case Move::Raise:
            return askedStep >= 0 && askedStep < static_cast<int>(config_.vmSteps.size())
                       ? config_.vmSteps[static_cast<std::size_t>(askedStep)] * times
                       : 0;
        // Against a standing all-in a compare has to match the all-in amount, not the current
        // step.
        case Move::Compare: return allInSeat_ ? allInAmount_ : config_.vmSteps[stepIndex_] * times;
        case Move::AllIn: {
            if (allInSeat_) return allInAmount_;
            const auto left = inPlay();
            // An opening all-in has an amount only between two players.
            if (left.size() != 2) return 0;
            const int other = left[0] == seat ? left[1] : left[0];
            // Limited to what the poorer of the two holds, so that the other can match it: 500
            // against 300 makes an all-in of 300.
            return std::min(s.vm, seats_[other]->vm);
        }
        case Move::Kick: return config_.kickGold;
        default: return 0;
    }
}

void Table::onReady() {
    auto& guest = seats_[config_.guestSeat];
    if (!guest) return;
    // A refusal set by the script comes before the rules and leaves the seat as it was.
    if (refusals.ready) {
        send(ID::MSG_RESP_GAME_READY, table_script::readyReplyBody(*refusals.ready, refusals.readyText));
        return;
    }
    if (const TR::Rule* rule = TR::broken(Move::Ready, view(config_.guestSeat, Move::Ready))) {
        send(ID::MSG_RESP_GAME_READY, table_script::readyReplyBody(rule->code));
        return;
    }
    // Changes the state along with sending the notice. It is called once, before or after the
    // reply as config_ says, and must have run before the ready seats are counted.
    auto status = [&] {
        guest->state = PS::READY;
        send(ID::MSG_NOTIFY_STATUS_CHANGE, table_script::statusChangeBody(config_.guestSeat, PS::READY));
    };
    if (config_.statusBeforeReadyReply) status();
    send(ID::MSG_RESP_GAME_READY, table_script::readyReplyBody(0));
    if (!config_.statusBeforeReadyReply) status();
    int ready = 0;
    for (const auto& s : seats_) ready += s && s->state == PS::READY;
    // A clock already running is not restarted, so a late seat doesn't delay the others. During a
    // hand none is started; tick counts again when the bots get ready.
    if (ready >= 2 && !readySince_ && !running_) readySince_ = now_();
}

// Seats come in ascending order. Dealing and the tie in settleByRank depend on that.
std::vector<int> Table::inPlay() const {
    std::vector<int> seats;
    for (int s = 0; s < 5; ++s)
        if (seats_[s] && inPlayState(seats_[s]->state)) seats.push_back(s);
    return seats;
}

// Goes round the table from the seat after from, so 4 is followed by 0. The seat itself is tried
// last, and is also the answer when nobody is in play.
int Table::nextInPlay(int from) const {
    for (int i = 1; i <= 5; ++i) {
        const int s = (from + i) % 5;
        if (seats_[s] && inPlayState(seats_[s]->state)) return s;
    }
    return from;
}

// Opens a hand with the seats that are ready. The steps build on each other: states before the
// search for the first actor and the deal, which look at them, and antes before the sync.
void Table::startHand() {
    // Cleared even if the hand can't start, so that tick doesn't try again until a new count of
    // ready seats sets it.
    readySince_.reset();
    std::vector<std::uint8_t> chair;
    // A ready seat that can't pay the ante sits this hand out but stays ready.
    for (int s = 0; s < 5; ++s)
        if (seats_[s] && seats_[s]->state == PS::READY && seats_[s]->vm >= config_.ante) chair.push_back(s);
    if (chair.size() < 2) return;
    running_ = true;
    ++handsStarted_;
    pot_ = 0;
    stepIndex_ = 0;
    round_ = 0;
    allInSeat_.reset();
    for (std::uint8_t s : chair) {
        Seat& seat = *seats_[s];
        seat.state = PS::PLAYING;
        seat.looked = false;
        seat.vm -= config_.ante;
        seat.stake = config_.ante;
        pot_ += config_.ante;
    }
    // the banker moves on to the next seat of the hand
    int banker = chair.front();
    // chair is in ascending order, so the first seat above the last banker is the next one round.
    // With chairs 0, 2 and 3, banker 0 is followed by 2, and banker 3 by 0.
    for (std::uint8_t s : chair)
        if (static_cast<int>(s) > banker_) {  // else it wraps round to the first
            banker = s;
            break;
        }
    banker_ = banker;
    actor_ = firstActor_ = nextInPlay(banker_);
    deal();
    sync();
    table_script::GameStart n;
    n.tableVm = pot_;
    n.bankerPos = static_cast<std::uint8_t>(banker_);
    n.actorPos = static_cast<std::uint8_t>(actor_);
    n.sysBaseGolds = config_.ante;
    n.playerChair = chair;
    n.tableId = tableId_;
    send(ID::MSG_NOTIFY_GAME_START, table_script::body(n));
    // Lies in the future while the cards are dealt; until then tick lets nobody act and no timeout
    // runs.
    turnSince_ = now_() + config_.dealTime;
}

void Table::deal() {
    std::vector<std::uint8_t> deck;
    for (int suit = 0; suit < 4; ++suit)
        for (int value = 1; value <= 13; ++value) deck.push_back(static_cast<std::uint8_t>(suit << 4 | value));
    // chooseBotMove draws from the same engine, so the cards of a later hand depend on the bots'
    // earlier choices as well as on the seed.
    for (std::size_t i = deck.size() - 1; i > 0; --i)  // Fisher-Yates on the seeded engine
        std::swap(deck[i], deck[std::uniform_int_distribution<std::size_t>(0, i)(rng_)]);
    // Five seats take at most 15 of the 52 cards, so next stays within the deck.
    std::size_t next = 0;
    for (int s : inPlay())
        for (auto& card : seats_[s]->cards) card = deck[next++];
}

std::uint32_t Table::betUnit(int seat) const {
    return step() * static_cast<std::uint32_t>(TR::timesOf(seats_[seat]->looked));
}

void Table::advanceTurn() {
    const int next = nextInPlay(actor_);
    // A round is over when the turn comes to the first actor's seat again, or passes it when
    // that seat is out of the hand: the seat lies after the actor and no further than the next.
    auto ahead = [this](int seat) {
        // The actor's own seat is a full circle away, 5 and not 0; otherwise the first actor's own
        // move would already end the round.
        const int d = (seat - actor_ + 5) % 5;
        return d == 0 ? 5 : d;
    };
    // With the actor at 1, the first actor at 3 gone and 4 next, the distances are 2 and 3, so the
    // round ends. With the actor at 3 as first actor and 4 next, they are 5 and 1, and it goes on.
    if (ahead(firstActor_) <= ahead(next)) ++round_;
    // Only now, since ahead measures from the old actor.
    actor_ = next;
    turnSince_ = std::max(now_(), turnSince_);  // a move made while the cards fly starts no turn early
}

// Carries out both a follow and a raise. The move must have passed TR::broken, as the seat's gold
// isn't checked again here.
void Table::follow(int seat, int stepIndex, bool raise) {
    Seat& s = *seats_[seat];
    // Comes before betUnit, which prices the bet at the table's current step.
    stepIndex_ = stepIndex;
    const std::uint32_t amount = betUnit(seat);
    s.vm -= amount;
    s.stake += amount;
    pot_ += amount;
    // The turn moves before the notice is filled in, so actorPos and round tell who acts next and
    // in which round.
    advanceTurn();
    sync();
    table_script::AddScore n;
    n.actorPos = static_cast<std::uint8_t>(actor_);
    n.pos = static_cast<std::uint8_t>(seat);
    n.addGold = amount;
    n.totalGold = s.stake;
    n.round = static_cast<std::uint8_t>(round_);
    // The plain step, while addGold above includes the factor for having looked.
    n.curGold = step();
    n.isAdd = raise ? 1 : 0;
    n.vm = s.vm;
    n.tableAllVm = pot_;
    n.tableId = tableId_;
    send(ID::MSG_NOTIFY_ADD_SCORE, table_script::body(n));
}

// Looking costs nothing and keeps the turn, but the seat's later bets use the factor for looked
// cards.
void Table::look(int seat) {
    Seat& s = *seats_[seat];
    s.looked = true;
    if (s.state == PS::PLAYING) s.state = PS::LOOKCARD;  // an all-in seat stays all-in
    table_script::LookCard n;
    n.pos = static_cast<std::uint8_t>(seat);
    if (seat == config_.guestSeat)  // only the looker sees the cards
        n.cards = {s.cards[0], s.cards[1], s.cards[2], static_cast<std::uint8_t>(handType(s.cards))};
    n.tableId = tableId_;
    send(ID::MSG_NOTIFY_LOOK_CARD, table_script::body(n));
}

void Table::giveUp(int seat) {
    Seat& s = *seats_[seat];
    // A seat may give up when it isn't its turn; the turn then stays where it is.
    const bool wasActor = seat == actor_;
    s.state = PS::GIVE_UP;
    // With the all-in seat gone there is nothing left to answer, so moves are priced by the step
    // again.
    if (allInSeat_ == seat) allInSeat_.reset();
    const auto left = inPlay();
    if (wasActor && left.size() > 1) advanceTurn();
    table_script::GiveUp n;
    // When the hand is over there is no next actor; the notice then names the seat left, or this
    // one if none is.
    n.actorPos = static_cast<std::uint8_t>(left.size() > 1 ? actor_ : left.empty() ? seat : left.front());
    n.pos = static_cast<std::uint8_t>(seat);
    n.round = static_cast<std::uint8_t>(round_);
    n.tableId = tableId_;
    send(ID::MSG_NOTIFY_GIVE_UP, table_script::body(n));
    // After the give-up notice, so the client hears why the hand ended before it hears the result.
    if (left.size() == 1) settle(left.front());
}

// The challenger pays whether it wins or loses, and one of the two always drops out. seat and
// target must differ and both be in the hand, which TR::broken is given the facts to check.
void Table::compare(int seat, int target) {
    Seat& s = *seats_[seat];
    const auto amount = static_cast<std::uint32_t>(costOf(seat, Move::Compare));
    s.vm -= amount;
    s.stake += amount;
    pot_ += amount;
    // a tie goes against the challenger
    const int loser = handValue(s.cards) > handValue(seats_[target]->cards) ? target : seat;
    // Marked before inPlay is asked, so the loser counts neither for the next turn nor for the end
    // of the hand.
    seats_[loser]->state = PS::LOSE;
    const auto left = inPlay();
    if (left.size() > 1) advanceTurn();
    sync();
    table_script::CompareCard n;
    // The winner of the compare is still in, so left is not empty.
    n.actorPos = static_cast<std::uint8_t>(left.size() > 1 ? actor_ : left.front());
    n.pos = static_cast<std::uint8_t>(seat);
    n.targetPos = static_cast<std::uint8_t>(target);
    n.losePos = static_cast<std::uint8_t>(loser);
    n.round = static_cast<std::uint8_t>(round_);
    n.compareGold = amount;
    n.curGold = step();
    n.vm = s.vm;
    n.totalGold = s.stake;
    n.tableAllVm = pot_;
    n.tableId = tableId_;
    send(ID::MSG_NOTIFY_COMPARE_CARD, table_script::body(n));
    if (left.size() == 1) settle(left.front());
}

// The first all-in passes the turn and waits for an answer; a second one ends the hand by
// comparing the cards.
void Table::allIn(int seat) {
    Seat& s = *seats_[seat];
    const auto amount = static_cast<std::uint32_t>(costOf(seat, Move::AllIn));
    s.vm -= amount;
    s.stake += amount;
    pot_ += amount;
    s.state = PS::ALLIN;
    // Read before allInSeat_ is overwritten below, or every all-in would look like an answer.
    const bool answered = allInSeat_.has_value();
    allInSeat_ = seat;
    allInAmount_ = amount;
    advanceTurn();
    sync();
    table_script::AllIn n;
    n.actorPos = static_cast<std::uint8_t>(actor_);
    n.pos = static_cast<std::uint8_t>(seat);
    n.vm = amount;
    n.tableVm = pot_;
    n.round = static_cast<std::uint8_t>(round_);
    n.curVm = step();
    n.actorVm = s.vm;
    n.totalGold = s.stake;
    n.tableAllVm = pot_;
    n.tableId = tableId_;
    send(ID::MSG_NOTIFY_ALLIN, table_script::body(n));
    // After the notice, because settle empties the pot and the stakes that the notice reports.
    if (answered) settleByRank();
}

void Table::settleByRank() {
    const auto left = inPlay();
    if (left.empty()) return;
    int best = left.front();
    // Only a strictly better hand replaces the best so far, so equal hands leave the pot to the
    // lowest seat.
    for (int s : left)
        if (handValue(seats_[s]->cards) > handValue(seats_[best]->cards)) best = s;
    settle(best);
}

// Pays the whole pot to the winner, reports each seat's result and returns the table to waiting.
void Table::settle(int winner) {
    table_script::GameEnd n;
    n.tableId = tableId_;
    seats_[winner]->vm += pot_;
    for (int s = 0; s < 5; ++s) {
        if (!seats_[s]) continue;
        Seat& seat = *seats_[s];
        n.seats[s].vm = seat.vm;
        // The stake shows who took part, including those who gave up or lost, whose state no
        // longer does. It is cleared below for the next hand.
        const bool played = seat.stake > 0;
        if (played && s == config_.guestSeat)
            ledger_->with(static_cast<std::int32_t>(guestUid()), [won = s == winner](Account& a) {
                ++(won ? a.handsWon : a.handsLost);
            });
        if (played) {
            // Net of the seat's own stake: with stakes of 200, 200 and 100 the winner of the 500
            // shows 300, the others -200 and -100.
            n.seats[s].winVm = s == winner ? static_cast<std::int32_t>(pot_ - seat.stake)
                                           : -static_cast<std::int32_t>(seat.stake);
            n.seats[s].playerCards = {seat.cards[0], seat.cards[1], seat.cards[2],
                                      static_cast<std::uint8_t>(handType(seat.cards))};
        }
        seat.stake = 0;
        seat.looked = false;
        if (seat.state != PS::READY) seat.state = PS::WATCHING;  // a seat readied meanwhile stays ready
    }
    pot_ = 0;
    running_ = false;
    allInSeat_.reset();
    ++handsSettled_;
    sync();
    send(ID::MSG_NOTIFY_GAME_END, table_script::body(n));
    const double now = now_();
    botsReadyAt_ = now + config_.botReadyDelay;
    // A bot that cannot pay the next ante gets up; a newcomer takes the seat later.
    for (int s = 0; s < 5; ++s) {
        // This comes after the sync, so the bot's last loss has reached its account before the
        // seat is emptied.
        if (!seats_[s] || !seats_[s]->bot || seats_[s]->vm >= config_.ante) continue;
        send(ID::MSG_NOTIFY_STATUS_CHANGE, table_script::statusChangeBody(static_cast<std::uint8_t>(s), PS::LEFT));
        seats_[s].reset();
        newcomerAt_[s] = now + config_.newcomerDelay;
    }
}

// Fills the empty seats whose time has come, either with a configured bot still on its way or with
// a newcomer.
void Table::botsLeaveOrReturn(double now) {
    for (int s = 0; s < 5; ++s) {
        if (!newcomerAt_[s] || now < *newcomerAt_[s] || seats_[s]) continue;
        newcomerAt_[s].reset();
        Bot bot;
        // A newcomer takes over the chips configured for the seat's bot; without one the defaults
        // of Bot apply.
        for (const Bot& b : config_.bots)
            if (b.pos == s) bot = b;
        // A bot on its first arrival keeps its configured name and uid; only later replacements
        // get new ones.
        if (arriving_[s]) {
            arriving_[s] = false;
            Seat seat = newBot(bot, config_.botUidBase + s, bot.nickname.empty() ? "机器人" + std::to_string(s) : bot.nickname);
            seat.state = PS::WATCHING;
            announceNewcomer(seat, s, now);
            continue;
        }
        const std::string name = config_.newcomerNames.empty()
                                     ? "机器人" + std::to_string(s)
                                     : config_.newcomerNames[static_cast<std::size_t>(newcomers_) %
                                                             config_.newcomerNames.size()];
        ++newcomers_;
        // The first newcomer, at seat 2, gets the base plus 522. The offsets run from 510 to 994,
        // clear of the configured bots' 0 to 4, and the last digit keeps seats apart. The numbers
        // come round again after 49 newcomers.
        const auto uid = config_.botUidBase + 500 + 10 * static_cast<std::uint32_t>(newcomers_ % 49 + 1) +
                         static_cast<std::uint32_t>(s);
        Seat seat = newBot(bot, uid, name);
        seat.state = PS::WATCHING;
        announceNewcomer(seat, s, now);
    }
}

void Table::announceNewcomer(Seat seat, int s, double now) {
    // As in seatPlayers, the account must hold the bot's chips before the first sync adds a
    // difference.
    ledger_->with(static_cast<std::int32_t>(seat.uid), [&](Account& a) { a.gold = seat.vm; });
    seats_[s] = seat;
    if (config_.onBotSeated) config_.onBotSeated(seat, s);
    table_script::SiteDown n;
    n.uid = seat.uid;
    n.gender = static_cast<std::uint8_t>(s % 2);
    n.vm = seat.vm;
    n.pos = static_cast<std::uint8_t>(s);
    n.gameState = PS::WATCHING;
    n.avatar = "0";
    n.nickname = seat.nickname;
    send(ID::MSG_NOTIFY_SITEDOWN_CHAIR, table_script::body(n));
    // Between hands somebody has to set the timer that makes watching bots ready. During a hand
    // settle will do it, and a timer already set is kept.
    if (!running_ && !botsReadyAt_) botsReadyAt_ = now + config_.botReadyDelay;
}

bool Table::legal(int seat, const BotChoice& c) const {
    // A bot doesn't state its factor, so the one its seat is due is filled in for the rules.
    const int times = seats_[seat] ? TR::timesOf(seats_[seat]->looked) : 0;
    return TR::broken(c.move, view(seat, c.move, c.step, times, c.target)) == nullptr;
}

// Performs the move without checking it, so legal has to be asked first. Ready and Kick do nothing
// here.
void Table::apply(int seat, const BotChoice& c) {
    switch (c.move) {
        case Move::Follow: return follow(seat, stepIndex_, false);
        case Move::Raise: return follow(seat, c.step, true);
        case Move::Look: return look(seat);
        case Move::Compare: return compare(seat, c.target);
        case Move::AllIn: return allIn(seat);
        case Move::GiveUp: return giveUp(seat);
        case Move::Ready:
        case Move::Kick: return;
    }
}

// Picks a move by hand type and chance. It doesn't ask the rules; playBot does and has moves to
// fall back on.
BotChoice Table::chooseBotMove(int seat) {
    const Seat& s = *seats_[seat];
    std::uniform_real_distribution<double> roll(0, 1);
    const int type = handType(s.cards);
    std::vector<int> targets;
    for (int t : inPlay())
        if (t != seat) targets.push_back(t);
    auto compareSomeone = [&] {
        // Needs at least one other seat in play, as size() - 1 would wrap on an empty list. A hand
        // with one seat left has been settled by then.
        const int target = targets[std::uniform_int_distribution<std::size_t>(0, targets.size() - 1)(rng_)];
        return BotChoice{Move::Compare, -1, target};
    };
    if (allInSeat_) {
        // An all-in is answered by a compare, now and then by another all-in; weak hands give up.
        if (type >= 2 || roll(rng_) < 0.25) return roll(rng_) < 0.8 ? compareSomeone() : BotChoice{Move::AllIn};
        return {Move::GiveUp};
    }
    if (!s.looked && roll(rng_) < 0.35) return {Move::Look};
    if (round_ >= config_.maxRound) return compareSomeone();  // no more bets: the cards decide
    const double r = roll(rng_);
    // The chance grows with the hand: 3% for a high card, 15% for a straight flush.
    if (targets.size() == 1 && r < 0.03 * type) return {Move::AllIn};
    // One roll is cut into bands: compare below 0.3, give up to 0.4, raise to 0.6, else follow. A
    // band that doesn't apply falls through: a straight at 0.35 raises if a higher step exists.
    if (r < 0.3) return compareSomeone();
    if (r < 0.4 && type == 1 && s.looked) return {Move::GiveUp};
    const int last = static_cast<int>(config_.vmSteps.size()) - 1;
    // Below the last step the range is never empty: with four steps and the table at step 1 the
    // bot picks 2 or 3.
    if (r < 0.6 && stepIndex_ < last)  // any higher step, not only the next
        return {Move::Raise, std::uniform_int_distribution<int>(stepIndex_ + 1, last)(rng_)};
    return {Move::Follow, stepIndex_};
}

// Plays the policy's choice if it gives a legal one, else a move by chance.
void Table::playBot(int seat) {
    std::optional<BotChoice> chosen;
    if (config_.botPolicy) chosen = config_.botPolicy(*this, seat);
    if (!chosen || !legal(seat, *chosen)) chosen = chooseBotMove(seat);
    // The first legal one is played. If none is, nothing happens and the next tick tries again.
    for (const BotChoice& c : {*chosen, BotChoice{Move::Follow, stepIndex_}, BotChoice{Move::GiveUp}}) {
        if (!legal(seat, c)) continue;
        apply(seat, c);
        // A look keeps the turn, so the clock is set back: with a botThink of 2 the bot acts again
        // after 1.
        if (c.move == Move::Look) turnSince_ = now_() - config_.botThink / 2;  // acts again shortly
        return;
    }
}

// Moves the table on by the clock. Each call makes at most one game move, and times that haven't
// come yet are left for a later call.
void Table::tick() {
    const double now = now_();
    if (config_.botChatEvery > 0) {
        // The first tick only sets the timer, so the first phrase comes a full interval later.
        if (!nextBotChat_) nextBotChat_ = now + config_.botChatEvery;
        if (now >= *nextBotChat_) {
            nextBotChat_ = now + config_.botChatEvery;
            std::vector<int> bots;
            for (int s = 0; s < 5; ++s)
                if (seats_[s] && seats_[s]->bot) bots.push_back(s);
            if (!bots.empty()) {
                const int seat = bots[chatRng_() % bots.size()];
                const int phrase = static_cast<int>(chatRng_() % 10) + 1;
                send(ID::MSG_NOTIFY_CHAT, chat_script::body(chat_script::Chat{
                                              .lead = static_cast<std::int32_t>(seats_[seat]->uid),
                                              .seat = static_cast<std::uint8_t>(seat),
                                              .text = "1&" + std::to_string(phrase) + "*"}));
            }
        }
    }
    if (connection_ != 0) botsLeaveOrReturn(now);
    // Waits for the end of a running hand, so the pot is paid before the table closes.
    if (!running_ && config_.closesAt && now >= *config_.closesAt) {
        if (guestSeated()) {
            send(ID::MSG_NOTIFY_SYS_PLEASE_LEAVE, table_script::sysLeaveBody());
            // After the notice, since onLeave clears the connection and send would drop it.
            onLeave(connection_);
        }
        // Also when the guest left on its own first: the table closes once.
        config_.closesAt.reset();
        if (config_.onClosed) config_.onClosed();
        return;
    }
    if (!running_) {
        if (botsReadyAt_ && now >= *botsReadyAt_) {
            botsReadyAt_.reset();
            for (int s = 0; s < 5; ++s)
                if (seats_[s] && seats_[s]->bot && seats_[s]->state == PS::WATCHING) {
                    seats_[s]->state = PS::READY;
                    send(ID::MSG_NOTIFY_STATUS_CHANGE, table_script::statusChangeBody(static_cast<std::uint8_t>(s), PS::READY));
                }
            int ready = 0;
            for (const auto& s : seats_) ready += s && s->state == PS::READY;
            // The guest counts too if it got ready in the meantime, and a clock it already started
            // is kept.
            if (ready >= 2 && !readySince_) readySince_ = now;
        }
        if (readySince_ && now >= *readySince_ + config_.startDelay) startHand();
        return;
    }
    // Still dealing, or a move was made while the cards were on their way.
    if (now < turnSince_) return;
    Seat& actor = *seats_[actor_];
    if (actor.bot) {
        if (now >= turnSince_ + config_.botThink) playBot(actor_);
    } else if (now >= turnSince_ + config_.turnTime + config_.timeoutGrace) {
        // A guest who lets turnTime and the extra timeoutGrace pass gives up the hand.
        giveUp(actor_);
    }
}

void Table::onAddScore(std::uint32_t unit, int times, int isAdd) {
    const int seat = config_.guestSeat;
    auto refuse = [&](std::uint32_t code) {
        send(ID::MSG_RESP_ADD_SCORE, table_script::resultReplyBody(code));
    };
    if (refusals.addScore) return refuse(*refusals.addScore);
    // The client names the step by its gold, while the rules and follow want its index: with steps
    // of 100, 200 and 500, a unit of 200 is index 1. An unknown amount becomes -1.
    const auto step = std::find(config_.vmSteps.begin(), config_.vmSteps.end(), unit);
    const int asked = step == config_.vmSteps.end() ? -1 : static_cast<int>(step - config_.vmSteps.begin());
    const Move move = isAdd ? Move::Raise : Move::Follow;
    if (const TR::Rule* rule = TR::broken(move, view(seat, move, asked, times))) return refuse(rule->code);
    // The reply goes out before follow sends the notice of the bet.
    send(ID::MSG_RESP_ADD_SCORE, table_script::resultReplyBody(std::nullopt));
    follow(seat, asked, isAdd != 0);
}

void Table::onKick(std::uint32_t targetUid) {
    const int seat = config_.guestSeat;
    if (!seats_[seat]) return;
    // Stays -1 when no other seat has this uid; view then reports the target as not seated.
    int target = -1;
    for (int s = 0; s < 5; ++s)
        if (s != seat && seats_[s] && seats_[s]->uid == targetUid) target = s;
    if (const TR::Rule* rule = TR::broken(Move::Kick, view(seat, Move::Kick, -1, 0, target))) {
        send(ID::MSG_RSP_KICK_PLAYER, table_script::kickReplyBody(static_cast<std::uint8_t>(rule->code)));
        return;
    }
    send(ID::MSG_RSP_KICK_PLAYER, table_script::kickReplyBody(std::nullopt));
    seats_[seat]->vm -= config_.kickGold;
    // Settles the target's account as well, which has to happen before its seat is emptied below.
    sync();
    send(ID::MSG_NOTIFY_KICK, table_script::body(table_script::Kick{
                                  .uid = static_cast<std::int32_t>(seats_[seat]->uid),
                                  .targetUid = static_cast<std::int32_t>(targetUid),
                                  .bekickname = seats_[target]->nickname,
                                  .kickname = seats_[seat]->nickname,
                                  .pos = static_cast<std::uint8_t>(target)}));
    // Last, because the notice above still takes the name from the seat.
    seats_[target].reset();
    newcomerAt_[target] = now_() + config_.newcomerDelay;
}

void Table::onChat(const std::string& text) {
    const int seat = config_.guestSeat;
    if (!seats_[seat]) return;
    send(ID::MSG_NOTIFY_CHAT, chat_script::body(chat_script::Chat{
                                  .lead = static_cast<std::int32_t>(seats_[seat]->uid),
                                  .seat = static_cast<std::uint8_t>(seat),
                                  .text = text}));
}

void Table::onGiveUp() {
    const int seat = config_.guestSeat;
    // A refused give-up gets no answer; an accepted one is answered by the notice alone.
    if (!TR::broken(Move::GiveUp, view(seat, Move::GiveUp))) giveUp(seat);
}

void Table::onCompare(int target) {
    const int seat = config_.guestSeat;
    std::optional<std::uint32_t> refusal = refusals.compare;
    // The rules are asked only if the script has set no refusal, and either kind goes out in the
    // same reply.
    if (!refusal)
        if (const TR::Rule* rule = TR::broken(Move::Compare, view(seat, Move::Compare, -1, 0, target)))
            refusal = rule->code;
    send(ID::MSG_RESP_COMPARE_CARD, table_script::resultReplyBody(refusal));
    if (!refusal) compare(seat, target);
}

void Table::onLook() {
    const int seat = config_.guestSeat;
    const TR::Rule* rule = TR::broken(Move::Look, view(seat, Move::Look));
    send(ID::MSG_RESP_LOOK_CARD,
         table_script::resultReplyBody(rule ? std::optional<std::uint32_t>(rule->code) : std::nullopt));
    if (!rule) look(seat);
}

void Table::onAllIn() {
    const int seat = config_.guestSeat;
    const bool legal = !refusals.allIn && !TR::broken(Move::AllIn, view(seat, Move::AllIn));
    // This reply is a bare 1 or 0, so the client isn't told which rule refused the move.
    send(ID::MSG_RESP_ALLIN, BodyWriter().u8(legal ? 1 : 0).take());
    if (legal) allIn(seat);
}

// Hooks the table into the server. Handlers registered earlier are kept and passed what isn't
// meant for this table, so several tables can share a server.
std::shared_ptr<Table> install(TestGameServer& server, std::shared_ptr<Ledger> ledger, Config config,
                               std::function<double()> now) {
    auto table = std::make_shared<Table>(server, std::move(ledger), std::move(config), std::move(now));
    // The handlers hold only a weak pointer, so the caller has to keep the returned table alive.
    // Once it is gone they pass requests on or ignore them.
    std::weak_ptr<Table> weak = table;
    // Read once: enter and change requests go on being matched to this level, whatever reconfigure
    // sets later.
    const int level = table->config().level;
    // Fetched before onRequest below registers the new handler for the same id.
    auto otherEnter = server.responder(ID::MSG_REQ_ENTER_ROOM);
    auto otherChange = server.responder(ID::MSG_REQ_CHANGE_TABLE);
    server.onRequest(ID::MSG_REQ_ENTER_ROOM, [weak, level, otherEnter](TestGameServer& s, const TestGameServer::Request& r) {
        auto request = room_script::parseEnterRequest(r.body);
        auto t = weak.lock();
        if (t && request && request->level == level) return t->onEnter(r.connection);
        if (otherEnter) otherEnter(s, r);
    });
    server.onRequest(ID::MSG_REQ_CHANGE_TABLE, [weak, level, otherChange](TestGameServer& s, const TestGameServer::Request& r) {
        auto request = room_script::parseChangeRequest(r.body);
        auto t = weak.lock();
        if (t && request && request->level == level) return t->onChange(r.connection);
        if (otherChange) otherChange(s, r);
    });
    for (std::uint16_t id : {ID::MSG_REQ_LEAVE_CHAIR, ID::MSG_REQ_LEAVE_ROOM}) {
        auto other = server.responder(id);
        server.onRequest(id, [weak, other](TestGameServer& s, const TestGameServer::Request& r) {
            // Passed on in any case: each table ignores connections that aren't its own, and other
            // handlers may need to know of the leave too.
            if (auto t = weak.lock()) t->onLeave(r.connection);
            if (other) other(s, r);
        });
    }
    // With a table per room, a request goes to the table the sender sits at; the others pass
    // it on to what answered it before.
    auto on = [&server, weak](std::uint16_t id, std::function<void(Table&, const Bytes&)> f) {
        auto other = server.responder(id);
        server.onRequest(id, [weak, f, other](TestGameServer& s, const TestGameServer::Request& r) {
            auto t = weak.lock();
            // Without an earlier handler the table also takes requests from a connection that
            // doesn't sit here.
            if (t && (t->seatedConnection() == r.connection || !other)) return f(*t, r.body);
            if (other) other(s, r);
        });
    };
    on(ID::MSG_REQ_GAME_READY, [](Table& t, const Bytes&) { t.onReady(); });
    on(ID::MSG_REQ_GIVE_UP, [](Table& t, const Bytes&) { t.onGiveUp(); });
    on(ID::MSG_REQ_LOOK_CARD, [](Table& t, const Bytes&) { t.onLook(); });
    on(ID::MSG_REQ_ALLIN, [](Table& t, const Bytes&) { t.onAllIn(); });
    on(ID::MSG_REQ_CHAT, [](Table& t, const Bytes& b) { t.onChat(chat_script::requestText(b)); });
    on(ID::MSG_REQ_KICK_PLAYER, [](Table& t, const Bytes& b) {
        // A body that is cut short or too long is dropped without a reply.
        if (auto target = parseWhole(b, [](QXByteArray& r) { return r.readUInt(); })) t.onKick(*target);
    });
    on(ID::MSG_REQ_COMPARE_CARD, [](Table& t, const Bytes& b) {
        if (b.size() == 1) t.onCompare(b[0]);
    });
    on(ID::MSG_REQ_ADD_SCORE, [](Table& t, const Bytes& b) {
        auto req = parseWhole(b, [](QXByteArray& r) {
            // Separate statements keep the reads in the order of the fields on the wire.
            const std::uint32_t unit = r.readUInt();
            const int times = r.readByte();
            const int isAdd = r.readByte();
            return std::tuple<std::uint32_t, int, int>{unit, times, isAdd};
        });
        if (req) t.onAddScore(std::get<0>(*req), std::get<1>(*req), std::get<2>(*req));
    });
    return table;
}

}  // namespace test_support::dealing_table
