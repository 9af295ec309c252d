/*
 * Runs a three-card slot machine on one shared State. Begin takes the stake from the sender's
 * ledger account and deals three cards, swap charges a falling price to replace one card, and end
 * pays out the win. The `playing` flag enforces that order, and a request out of turn is answered
 * with a lone refusal code. Cards leave the front of the deck, which refills itself only when a
 * shuffle seed is set.
 */
#include "sim/scripts/PullbaScript.h"

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include <algorithm>

#include "sim/scripts/BodyReader.h"
#include "sim/scripts/DealingTable.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::pullba_script {
namespace {

constexpr std::uint8_t NOT_ALLOWED = 60;  // no text in the general table: the client's fallback
constexpr std::uint8_t SHORT_OF_GOLD = 8;

// Display types of the server's hand types 1..6, as the client's table has them.
constexpr int kDisplayType[] = {0, 0, 3, 5, 4, 7, 8};

// Does nothing without a seed, so a deck set by a test runs out exactly where the test ends it.
// The limit of 3 is what a begin needs.
void refill(State& st) {
    if (!st.shuffleSeed || st.deck.size() >= 3) return;
    // Seeded once only: reseeding at each refill would shuffle the same sorted cards into the same
    // order again.
    if (!st.seeded) {
        st.shuffler.seed(*st.shuffleSeed);
        st.seeded = true;
    }
    std::vector<std::uint8_t> cards;
    for (int colour = 0; colour < 4; ++colour)
        for (int value = 1; value <= 13; ++value) cards.push_back(static_cast<std::uint8_t>(colour * 16 + value));
    std::shuffle(cards.begin(), cards.end(), st.shuffler);
    // New cards go behind the leftovers, so with 2 left the deck grows to 54 and can hold a card
    // twice.
    st.deck.insert(st.deck.end(), cards.begin(), cards.end());
}

// The hand type and win of the hand as it stands.
void score(State& st) {
    // Without a seed, `type` and `winVm` stay as the test set them.
    if (!st.shuffleSeed || st.hand.size() != 3) return;
    const int type = dealing_table::handType({st.hand[0], st.hand[1], st.hand[2]});
    st.type = static_cast<std::uint8_t>(type);
    // With a stake of 100, type 5 pays 7 x 100 = 700 and type 1 pays 0. The range check keeps the
    // index inside the table.
    st.winVm = static_cast<std::int32_t>(st.stake * (type >= 1 && type <= 6 ? kDisplayType[type] : 0));
}

}  // namespace

// Multiplies before halving: a stake of 5 with 3 swaps left costs 15 / 2 = 7, where halving first
// would give 6.
std::int64_t swapCost(std::int64_t stake, int swapsLeft) { return stake * swapsLeft / 2; }

// The cards are written without a count, so the caller has to pass exactly three.
Bytes beginBody(const std::vector<std::uint8_t>& cards, std::uint8_t luckyColour, std::uint8_t type,
                std::int32_t winVm) {
    BodyWriter w;
    w.num<std::uint8_t>(1);
    for (std::uint8_t card : cards) w.num(card);
    return w.num(luckyColour).num(type).num(winVm).take();
}

Bytes swapBody(std::uint8_t card, std::uint8_t index, std::uint8_t type, std::int32_t winVm) {
    return BodyWriter().num<std::uint8_t>(1).num(card).num(index).num(type).num(winVm).take();
}

Bytes endBody(std::uint8_t type, std::int32_t winVm, std::uint64_t ownGold) {
    return BodyWriter().num<std::uint8_t>(1).num(type).num(winVm).num(ownGold).take();
}

Bytes resultBody(std::uint8_t result) { return BodyWriter().num(result).take(); }

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    state->ledger = ledger ? std::move(ledger) : std::make_shared<Ledger>(Account{.gold = 100'000});
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);
    replies.on(NET_CONFIG::MSG_REQ_LOTTERY_BEGIN, [](TestGameServer& s, State& st, const Request& q) {
        const auto stake = parseWhole(q.body, [](QXByteArray& r) { return r.readInt(); });
        // Comes before the size check, or a seeded machine with an empty deck would refuse its
        // first game.
        refill(st);
        if (!stake || st.playing || st.deck.size() < 3)
            return s.send(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, resultBody(NOT_ALLOWED));
        const bool staked = st.ledger->with(st.ledger->uidOf(q.connection), [&](Account& a) {
            // A zero or negative stake is also turned down here, and so answered with 8.
            if (*stake <= 0 || static_cast<std::uint64_t>(*stake) > a.gold) return false;
            a.gold -= static_cast<std::uint64_t>(*stake);
            return true;
        });
        if (!staked) return s.send(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, resultBody(SHORT_OF_GOLD));
        st.playing = true;
        st.stake = *stake;
        st.swapsLeft = 3;
        st.hand.clear();
        for (int i = 0; i < 3; ++i) {
            st.hand.push_back(st.deck.front());
            st.deck.pop_front();
        }
        score(st);
        s.send(NET_CONFIG::MSG_RESP_LOTTERY_BEGIN, beginBody(st.hand, st.luckyColour, st.type, st.winVm));
    });
    replies.on(NET_CONFIG::MSG_REQ_LOTTERY_SWAP, [](TestGameServer& s, State& st, const Request& q) {
        // A body of any other length becomes index 0, which the range check below refuses.
        const int index = q.body.size() == 1 ? q.body[0] : 0;
        refill(st);
        if (!st.playing || index < 1 || index > 3 || st.swapsLeft <= 0 || st.deck.empty())
            return s.send(NET_CONFIG::MSG_RESP_LOTTERY_SWAP, resultBody(NOT_ALLOWED));
        // Priced before the count drops: a stake of 100 pays 150, 100, then 50. Counting down
        // first would charge 100, 50 and 0.
        const auto cost = static_cast<std::uint64_t>(swapCost(st.stake, st.swapsLeft));
        const bool paid = st.ledger->with(st.ledger->uidOf(q.connection), [&](Account& a) {
            if (a.gold < cost) return false;
            a.gold -= cost;
            return true;
        });
        if (!paid) return s.send(NET_CONFIG::MSG_RESP_LOTTERY_SWAP, resultBody(SHORT_OF_GOLD));
        --st.swapsLeft;
        const std::uint8_t card = st.deck.front();
        st.deck.pop_front();
        st.hand[static_cast<std::size_t>(index - 1)] = card;
        score(st);
        s.send(NET_CONFIG::MSG_RESP_LOTTERY_SWAP,
               swapBody(card, static_cast<std::uint8_t>(index), st.type, st.winVm));
    });
    replies.on(NET_CONFIG::MSG_REQ_LOTTERY_END, [](TestGameServer& s, State& st, const Request& q) {
        if (!st.playing || !q.body.empty()) return s.send(NET_CONFIG::MSG_RESP_LOTTERY_END, resultBody(NOT_ALLOWED));
        st.playing = false;
        const std::uint64_t gold = st.ledger->with(st.ledger->uidOf(q.connection), [&](Account& a) {
            // The assignment yields the new balance, which the reply reports.
            return a.gold += static_cast<std::uint64_t>(st.winVm);
        });
        s.send(NET_CONFIG::MSG_RESP_LOTTERY_END, endBody(st.type, st.winVm, gold));
    });
    return state;
}

}  // namespace test_support::pullba_script
