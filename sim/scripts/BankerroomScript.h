#pragma once
// The hundred-player banker table as the game server plays it: bodies of every message it
// sends, in the order the client reads them; readers of the requests the client sends; and
// scripted replies that keep one table with the own player on it.
//
//   auto table = bankerroom_script::installReplies(server);  // bets, seats, queue, chat answered
//   table->refuseBetWith = 3;                                 // the next bets are refused
//
// Texts of fixed width (nickname 32 bytes, avatar and picture 48) are padded with NULs; a
// longer text is written whole-width, cut at the width.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/Bytes.h"
#include "sim/Ledger.h"
#include "sim/scripts/HundredRules.h"

namespace test_support {

class TestGameServer;

namespace bankerroom_script {

using AreaTotals = std::array<std::int32_t, 4>;
using ChipCounts = std::array<std::int32_t, 5>;  // chips of chip value 1..5 on one area
using Hand = std::array<std::uint8_t, 5>;

struct QueueEntry {
    std::int32_t uid = 0;
    std::uint64_t vm = 0;
    std::int32_t vip = 0;
    std::string nickname;
    std::string avatar;
};

struct Banker {
    std::int32_t uid = 0;
    std::uint64_t vm = 0;
    std::string nickname;
    std::string avatar;
    std::int32_t vip = 0;
};

struct SeatedPlayer {
    std::int32_t chair = 0;  // 0-based
    std::uint64_t vm = 0;
    std::string nickname;
    std::string avatar;
    std::int32_t uid = 0;
    std::uint8_t gender = 0;
};

struct Settlement {
    std::int32_t changeVm = 0;
    std::string nickname;
    std::int32_t uid = 0;
};

struct OffSeatPlayer {
    std::uint64_t gold = 0;
    std::string nickname;
    std::string headerpic;
};

struct Lottery {
    std::uint8_t cbType = 0;
    std::uint64_t winVm = 0;
    std::uint8_t cardType = 0;
    std::int32_t uid = 0;
    std::string nickname;
    std::string avatar;
    std::int32_t totleLottery = 0;
};

// The text in a field of `width` bytes.
Bytes fixedText(const std::string& text, std::size_t width);

// 0x1015: the banker without vip, an unused i32, area totals, reward pool.
Bytes enterRoomBody(const Banker& banker, const AreaTotals& totals, std::uint64_t pool);
Bytes bettingStartsBody(std::uint8_t leftTime);  // 0x1011
Bytes bettingEndsBody();                          // 0x1012
// 0x1027: the chips of the players without a seat on areas 1..4, area totals.
Bytes tableBetsBody(const std::array<ChipCounts, 4>& areas, const AreaTotals& totals);
// 0x1025 accepted: area (0-based), own gold, amount, own bets, area totals, chair.
Bytes betAcceptedBody(std::int32_t area, std::uint64_t ownGold, std::int32_t amount, const AreaTotals& ownBets,
                      const AreaTotals& totals, std::int32_t chair);
// Any reply that opens with a result byte, refused: the result alone.
Bytes refusedBody(std::uint8_t result);
// 0x1023 accepted: the result 0 alone.
Bytes acceptedBody();
// 0x1029: own result, banker's result, the settlement entries.
Bytes settlementBody(std::int32_t changeVm, std::int32_t bankerChangeVm, const std::vector<Settlement>& entries);
Bytes queueJoinedBody(const std::vector<QueueEntry>& queue);  // 0x1021 accepted
Bytes bankListBody(const std::vector<QueueEntry>& queue);     // 0x1037
Bytes bankerBody(const Banker& banker);                       // 0x1026
// 0x1031 accepted: chair (0-based), gold, nickname, avatar, uid.
Bytes seatTakenBody(const SeatedPlayer& player);
// 0x1032 and 0x1060 accepted: uid, chair (0-based).
Bytes seatLeftBody(std::int32_t uid, std::int32_t chair);
Bytes guestListBody(const std::vector<SeatedPlayer>& players);  // 0x1039
// 0x1064: page index and the players of the page.
Bytes offSeatPlayersBody(std::uint8_t index, const std::vector<OffSeatPlayer>& players);
// 0x1033: area and chair as the server numbers them.
Bytes guestBetBody(std::uint8_t area, std::uint64_t vm, std::int32_t curVm, const AreaTotals& totals,
                   std::uint8_t chair);
Bytes statusBody(std::int32_t status, std::uint8_t time);  // 0x1034
// 0x1035: the banker's hand first, then the areas' hands.
Bytes cardsBody(const Hand& banker, const std::array<Hand, 4>& areas);
Bytes chipValuesBody(const std::array<std::int32_t, 5>& values);  // 0x1036
Bytes lotteryBody(const Lottery& win);                            // 0x1038
// 0x1051: for each seat, the chip counts of areas 1..4; then area totals.
Bytes seatBetsBody(const std::array<std::array<ChipCounts, 4>, 4>& seats, const AreaTotals& totals);
// 0x1061: area and chip index (0-based), area totals, chair (0-based).
Bytes seatBetBody(std::uint8_t area, std::uint8_t chip, const AreaTotals& totals, std::int32_t chair);
Bytes offSeatCountBody(std::int32_t players);                       // 0x1062
Bytes chartBody(const std::array<std::array<std::uint8_t, 4>, 10>& rows);  // 0x1053
Bytes rewardPoolBody(std::uint64_t pool);                           // 0x1054
Bytes playerGoldBody(std::uint64_t gold, std::int32_t uid);         // 0x1052
// 0x1059.
Bytes chatLineBody(std::int32_t uid, std::uint8_t gender, const std::string& nickname, const std::string& avatar,
                   const std::string& text);

// What the client sends; absent when the body is not one whole request of that kind.
struct BetRequest {
    std::uint8_t area = 0;  // 0-based
    std::int32_t amount = 0;
    std::uint8_t chip = 0;  // 0-based
};
struct SeatRequest {
    std::int32_t uid = 0;
    std::int32_t chair = 0;
};
struct ChatRequest {
    std::int32_t uid = 0;
    std::string text;
};
std::optional<BetRequest> parseBetRequest(const Bytes& body);
std::optional<std::int32_t> parseUidRequest(const Bytes& body);  // 0x1120 and 0x1122
std::optional<SeatRequest> parseSeatRequest(const Bytes& body);
std::optional<ChatRequest> parseChatRequest(const Bytes& body);

struct State {
    std::shared_ptr<Ledger> ledger;  // stakes leave the gold on hand
    std::string nickname = "me";
    std::string avatar = "1.png";
    std::uint8_t gender = 1;
    std::int32_t ownChair = -1;  // -1: no seat
    AreaTotals ownBets{};
    AreaTotals totals{};
    std::vector<QueueEntry> queue;  // with rounds running, the first entry is the banker
    std::vector<OffSeatPlayer> offSeat;
    // What the rules read besides the ledger; the round runner keeps them, and without one
    // the table is always betting, the player at it and the banker off the ledger.
    int roundState = hundred_rules::kBetting;
    bool atTable = true;
    std::vector<SeatedPlayer> seatedBots;  // the chairs bots hold
    std::int32_t bankerUid = 0;            // 0: a banker who covers any stake
    // Refusals a test forces, before the rules are asked.
    std::optional<std::uint8_t> refuseBetWith;
    std::optional<std::uint8_t> refuseBankerWith;  // join and leave of the queue
    std::optional<std::uint8_t> refuseSeatWith;    // sit down and stand up
    std::optional<std::uint8_t> refuseLeaveWith;   // leaving the table
    std::vector<BetRequest> bets;
};

// The table as the player of `connection` finds it for a request (the bet, chair and uid of
// the request filled in by the caller).
hundred_rules::View viewOf(State& state, int connection);

// Every request is judged by the rules of sim/scripts/HundredRules: an illegal one is
// answered with its rule's code and changes nothing; a legal one:
// 0x1124 -> 0x1025 (the amount leaves the own gold), 0x1120 -> 0x1021 with the queue the own
// entry joined, 0x1122 -> 0x1023 (the own entry leaves the queue), 0x1130 -> 0x1031 and
// 18 -> 0x1032 for the own seat, 0x1163 -> 0x1064 with offSeat as page 0, 0x1119 -> 0x1059
// with the own line, 7 -> 0x1060 with the own uid and chair (the seat and the queue place
// are given up).
// Without a ledger the script keeps one of its own, opening with 1000000 gold.
std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger = nullptr);

// --- rounds ------------------------------------------------------------------------------------
//
// The server's side of a round, driven by the caller's clock (a FakeClock in tests, real time
// in the development server):
//
//   auto rounds = bankerroom_script::installRounds(server, table);  // after installReplies
//   rounds->advance(dt);                                             // each frame
//
// States 0 banker change, 1 banker confirm, 2 deal, 3 bet, 4 reveal, 5 settle, each sent as
// 0x1034 with its whole seconds; the deal's start (0x1011) goes just before state 2. A table entry (6) at level 6 is answered with the banker
// (0x1015), the chip values (0x1036), the seats (0x1039), the count of players without a seat
// (0x1062), the banker queue (0x1037), the trend (0x1053) and the running state with its
// seconds left; any other level goes to the entry answer installed before.
//
// Hands are dealt from a seeded deck. Hand types, lowest first (handType; the type byte of
// 0x1035 is one more, the card table's numbering 1..6): 0 high card, 1 pair, 2 straight,
// 3 flush, 4 straight flush, 5 three of a kind; within a
// type the higher cards win, ace high (A-2-3 is the lowest straight); a tie goes to the
// banker. A card byte is the suit 0..3 in its high four bits and the face 1..13 below.

using Card3 = std::array<std::uint8_t, 3>;
int handType(const Card3& cards);
// Above 0 when `a` beats `b`, below 0 when `b` beats it, 0 for an exact tie.
int compareHands(const Card3& a, const Card3& b);

struct RoundSettings {
    std::array<double, 6> durations{2, 1, 4, 15, 8, 5};
    std::uint32_t seed = 1;
    std::array<std::int32_t, 5> chipValues{80000, 100000, 150000, 400000, 500000};
    std::vector<SeatedPlayer> bots;  // seated bots; empty: three made up at chairs 0, 1, 3
    std::int32_t offSeatPlayers = 36;
    std::uint64_t pool = 8'888'888;
    Banker banker{.uid = 30001, .vm = 900'000'000, .nickname = "庄家小王", .avatar = "2.png", .vip = 3};
    // Forced win flags of areas 1..4, one entry a round in turn; empty: as the cards fall.
    // The hands are then dealt to fit (the best hands to the winning areas).
    std::vector<std::array<bool, 4>> results;
    // Every that many settled rounds a pool win (0x1038), kinds 1 and 2 in turn; 0: none.
    int poolWinEvery = 0;
    // Every that many settled rounds the next bot of bankerBots becomes banker at state 0 and
    // the queue follows; 0 or no bots: the banker stays.
    int bankerEvery = 0;
    std::vector<Banker> bankerBots;
    // Bots queued behind the banker from the start.
    std::vector<QueueEntry> queueBots;
    // The players without a seat bet from one account of the ledger.
    std::int32_t crowdUid = 30100;
    std::uint64_t crowdGold = 2'000'000'000;
};

class RoundRunner {
public:
    RoundRunner(TestGameServer& server, std::shared_ptr<State> table, RoundSettings settings);

    // Moves the round on by `seconds`; sends what each state change and the bots' bets send.
    void advance(double seconds);
    // The level-6 entry answer, sent now to the current client (the connection that entered).
    void sendEntry(int connection = 1);

    // The own player left the table: nothing more is sent until the next entry.
    void leave() { table_->atTable = false; }

    int state() const { return state_; }
    int secondsLeft() const;
    int rounds() const { return rounds_; }  // rounds settled
    bool entered() const { return table_->atTable; }
    const std::array<Card3, 5>& hands() const { return hands_; }  // areas 1..4, then the banker
    const RoundSettings& settings() const { return settings_; }

private:
    void enter(int state);
    void deal();
    void reveal();
    void settle();
    void botsBet();
    std::uint32_t random();

    TestGameServer& server_;
    std::shared_ptr<State> table_;
    RoundSettings settings_;
    int state_ = 0;
    double elapsed_ = 0;
    double betClock_ = 0;
    int rounds_ = 0;
    int connection_ = 1;
    std::uint32_t rng_;
    std::array<Card3, 5> hands_{};
    std::array<bool, 4> areaWins_{};
    std::array<std::array<std::uint8_t, 4>, 10> chart_{};
    std::uint64_t pool_;
    std::size_t nextBanker_ = 0;

    // Stakes of this round by uid (the bots' and the crowd's; the own ones are the table's).
    std::map<std::int32_t, AreaTotals> stakes_;
    Banker house_;  // the banker of the settings: takes the seat when nobody else can

    void shuffle();
    void forceResult();
    void sendPoolWin();
    // Hands the banker's seat on: to the next in the queue when the banker stepped down, left,
    // fell below the gold a banker keeps or (turn) had its rounds; a bot banker queues again.
    // True when the banker changed.
    bool nextBanker(bool turn);
    void sendBanker();
    // A bot's or the crowd's bet of one chip, when the rules allow it.
    bool botBet(std::int32_t uid, std::size_t area, std::size_t chip);
    std::vector<SeatedPlayer> seats() const;  // the bots' and the own, with the ledger's gold
    std::uint64_t goldOf(std::int32_t uid) const { return table_->ledger->get(uid).gold; }
};

// Installs the runner over a table of installReplies: the level-6 entry and the rounds'
// states for the rules. Money stays on the ledger: the seated bots, the crowd and every banker
// have accounts there; each stake leaves its bettor's gold when it is taken, and the
// settlement pays a winning area's stakes back twice from the banker and gives the banker the
// stakes of the losing ones, so the gold of all the accounts together never changes. The
// reward pool is shown only and moves no gold.
std::shared_ptr<RoundRunner> installRounds(TestGameServer& server, std::shared_ptr<State> table,
                                           RoundSettings settings = {});

}  // namespace bankerroom_script
}  // namespace test_support
