#pragma once
// A card table that plays whole hands: it seats the entering player with bots, starts a hand
// once two seats are ready (a rotating banker, the ante from every player), deals seeded real
// decks, ranks the hands itself, answers the player's follow, raise, look, compare, all-in,
// give up, ready and change of table with the notices a real table sends, plays the bots by a
// seeded policy, gives up a seat whose turn ran out, and settles with the game-end notice.
// Every move, the player's and the bots', is judged by the rules of sim/scripts/TableRules:
// a legal one is answered as accepted and followed by its notice, an illegal one refused with
// the rule's code, and nothing moves.
//
//   dealing_table::Config config;
//   config.bots = {{.pos = 1}, {.pos = 3}};
//   auto table = dealing_table::install(server, ledger, config, [&] { return clock.now(); });
//   ... each loop step: server.poll(); table->tick();
//
// The table keeps no clock of its own: `now` (seconds) is its owner's (a FakeClock in tests,
// a steady clock in the development server). Only the last client that entered is served.
// Money is consistent: every seat's gold and stake, the pot and the seats' ledger accounts
// (the guest's and each bot's) move together, and the game-end notice carries every seat's
// final gold. A bot left without the ante gets up, and a newcomer takes its seat a little later.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sim/Ledger.h"
#include "sim/scripts/RoomScript.h"
#include "sim/scripts/TableRules.h"

namespace test_support {

class TestGameServer;

namespace dealing_table {

using Hand = std::array<std::uint8_t, 3>;

// The hand type the client shows: 1 single .. 6 three of a kind (the fourth card byte).
int handType(const Hand& hand);
// Orders hands: the higher value wins; equal values are equal hands.
std::int64_t handValue(const Hand& hand);

struct Bot {
    std::uint8_t pos = 0;
    std::string nickname;  // "机器人<seat>" when empty
    std::uint64_t vm = 500'000;
};

class Table;
struct Seat;

// A move of a bot: the step index of a raise, the seat of a compare's target.
struct BotChoice {
    table_rules::Move move = table_rules::Move::Follow;
    int step = -1;
    int target = -1;
};

struct Config {
    std::int32_t level = 1;
    std::int32_t tableId = 1001;
    std::uint8_t guestSeat = 0;
    std::string guestNickname = "player";
    std::vector<Bot> bots;
    // A bot's uid is this plus its seat; newcomers count on from this plus 500.
    std::uint32_t botUidBase = 20000;
    std::uint32_t ante = 100;  // the room's guo_di
    std::array<std::uint32_t, 5> vmSteps{50, 100, 200, 300, 500};
    int minRound = 2;   // rounds before a compare is allowed
    int maxRound = 19;  // the hand is settled by ranking after this round
    std::uint32_t seed = 1;
    double turnTime = 20;        // the client's own turn time
    double timeoutGrace = 2;     // a turn older than turnTime + grace is given up by the table
    double botThink = 1.5;       // a bot acts this long after its turn starts
    double startDelay = 3;       // from the second ready seat to the deal
    double botReadyDelay = 1.0;  // bots ready this long after a settlement
    double dealTime = 2.0;       // the client's dealing animation; no turn runs before its end
    // The ready notice 776 of the guest goes before the ready reply 24584 (else after it).
    bool statusBeforeReadyReply = false;
    // A bot says a quick phrase (786) this often, in seconds; 0: bots keep quiet.
    double botChatEvery = 0;
    // A kick costs this much gold and needs this VIP level (the published kickplayergold and
    // kickplayerviplieve).
    std::uint64_t kickGold = 0;
    int kickVip = 0;
    // The rules the snapshot carries at level 4 (a private table).
    room_script::PrivateRules privateRules;
    // A bot that cannot pay the ante leaves after the settlement; this long after, a newcomer
    // with the bot's opening gold sits down in its place, named from `newcomerNames` in turn.
    double newcomerDelay = 6;
    std::vector<std::string> newcomerNames{"小七", "阿杰", "大海", "晓雪", "老刘", "阿梅"};
    // Chooses the bots' moves instead of the seeded policy (tests); an illegal choice, or
    // none, falls back to the seeded policy.
    std::function<std::optional<BotChoice>(const Table&, int seat)> botPolicy;
    // Told of every bot that takes a seat (at the entry and each newcomer).
    std::function<void(const Seat&, int pos)> onBotSeated;
    // The table closes at this time (the table's clock): no hand starts from then on, and once
    // none runs (at once, or when the running one is settled) the seated guest gets the
    // system's leave notice (788) and is taken off as by a leave, its gold on the ledger; then
    // `onClosed` is told (also when the guest had left before).
    std::optional<double> closesAt;
    std::function<void()> onClosed;
};

// Refusals the table answers on demand (a test sets them between actions).
struct Refusals {
    std::optional<std::uint32_t> addScore;  // 61..67
    std::optional<std::uint32_t> compare;
    bool allIn = false;
    std::optional<std::uint32_t> ready;  // 1..3, 6
    std::string readyText;               // with code 6
};

struct Seat {
    std::uint32_t uid = 0;
    std::string nickname;
    std::uint64_t vm = 0;      // gold on hand
    std::uint64_t synced = 0;  // the gold at the last write to the ledger
    std::uint32_t stake = 0;   // in this hand
    int state = 0;             // PLAYER_GAME_STATE
    bool looked = false;
    bool bot = false;
    Hand cards{};
};

class Table {
public:
    Table(TestGameServer& server, std::shared_ptr<Ledger> ledger, Config config, std::function<double()> now);

    // Starts hands, plays bots and gives up timed-out seats; call after each server poll.
    void tick();

    const Config& config() const { return config_; }
    // Sets the table up for its next entry with other rules (a private table's id, stakes,
    // rounds and bots); the bots of the config sit down one by one from `botsAt` on (the
    // table's clock), or at the entry when that has passed. Only while nobody sits here.
    void reconfigure(Config config, double botsAt = 0);
    Refusals refusals;
    const std::array<std::optional<Seat>, 5>& seats() const { return seats_; }
    bool handRunning() const { return running_; }
    std::optional<int> actor() const { return running_ ? std::optional<int>(actor_) : std::nullopt; }
    int round() const { return round_; }
    std::uint32_t pot() const { return pot_; }
    std::uint32_t step() const { return config_.vmSteps[stepIndex_]; }
    int stepIndex() const { return stepIndex_; }
    // The amount of this hand's all-in; none before one.
    std::optional<std::uint32_t> allInAmount() const {
        return allInSeat_ ? std::optional<std::uint32_t>(allInAmount_) : std::nullopt;
    }
    // The table as a seat finds it for a move (the asked step, multiplier and target as given).
    table_rules::View view(int seat, table_rules::Move move, int askedStep = -1, int askedTimes = 0,
                           int target = -1) const;
    // What the move would put into the pot.
    std::uint64_t costOf(int seat, table_rules::Move move, int askedStep = -1) const;
    std::int32_t tableId() const { return tableId_; }
    int handsStarted() const { return handsStarted_; }
    int handsSettled() const { return handsSettled_; }
    // Ids of every notice and reply sent, in order.
    const std::vector<std::uint16_t>& sent() const { return sent_; }

    // The request handlers (installed by install()).
    void onEnter(int connection);
    void onChange(int connection);
    void onReady();
    void onAddScore(std::uint32_t unit, int times, int isAdd);
    void onGiveUp();
    void onCompare(int target);
    void onLook();
    void onAllIn();
    // Kick 131 of a seated player: refused by the rules with its code (276), else the kick's
    // price leaves the guest's gold, the kick notice (803) goes out, the seat is freed and a
    // newcomer takes it later.
    void onKick(std::uint32_t targetUid);
    // Chat 16: the text goes back to the table as 786 from the guest's seat.
    void onChat(const std::string& text);
    // The guest left its chair or the room (18, 7): its gold goes to the ledger and the table
    // stops, sending nothing more, until the next entry.
    void onLeave(int connection);
    bool guestSeated() const { return connection_ != 0 && seats_[config_.guestSeat].has_value(); }
    // The connection of the seated guest; 0 when nobody sits here.
    int seatedConnection() const { return guestSeated() ? connection_ : 0; }

private:
    void send(std::uint16_t id, const std::vector<std::uint8_t>& body);
    void seatPlayers();
    void sendSnapshot();
    void startHand();
    void deal();
    std::vector<int> inPlay() const;
    int nextInPlay(int from) const;
    void advanceTurn();
    std::uint32_t betUnit(int seat) const;  // the follow amount of a seat
    // Moves already found legal by the rules; each sends its notice.
    void follow(int seat, int stepIndex, bool raise);
    void look(int seat);
    void giveUp(int seat);
    void compare(int seat, int target);
    void allIn(int seat);
    void settle(int winner);
    void settleByRank();
    bool legal(int seat, const BotChoice& choice) const;
    void apply(int seat, const BotChoice& choice);
    BotChoice chooseBotMove(int seat);
    void playBot(int seat);
    void botsLeaveOrReturn(double now);
    void announceNewcomer(Seat seat, int pos, double now);  // seats it and tells the table
    Seat newBot(const Bot& bot, std::uint32_t uid, std::string nickname) const;
    void sync();  // every seat's change of gold to its ledger account
    std::uint32_t guestUid() const;

    TestGameServer& server_;
    std::shared_ptr<Ledger> ledger_;
    Config config_;
    std::function<double()> now_;
    std::mt19937 rng_;
    int connection_ = 0;
    std::int32_t tableId_;
    std::array<std::optional<Seat>, 5> seats_;
    bool running_ = false;
    int banker_ = -1;
    int actor_ = 0;
    int firstActor_ = 0;
    int round_ = 0;
    int stepIndex_ = 0;
    std::uint32_t pot_ = 0;
    std::optional<int> allInSeat_;
    std::uint32_t allInAmount_ = 0;
    double turnSince_ = 0;
    std::optional<double> readySince_;
    std::optional<double> botsReadyAt_;
    int handsStarted_ = 0;
    int handsSettled_ = 0;
    std::vector<std::uint16_t> sent_;
    // Seats a bot left, and when its newcomer sits down.
    std::array<std::optional<double>, 5> newcomerAt_{};
    std::array<bool, 5> arriving_{};  // the seat's coming bot is the config's own, not a newcomer
    double botsAt_ = 0;
    int newcomers_ = 0;
    std::mt19937 chatRng_;  // apart from the game's, so chat leaves the seeded hands alone
    std::optional<double> nextBotChat_;
};

// A table with its request handlers on the server (6, 9, 8, 1, 2, 3, 4, 16, 118; 18 and 7 are
// passed on to what answered them before).
std::shared_ptr<Table> install(TestGameServer& server, std::shared_ptr<Ledger> ledger, Config config,
                               std::function<double()> now);

}  // namespace dealing_table
}  // namespace test_support
