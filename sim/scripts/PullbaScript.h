#pragma once
// The card slot machine as the game server plays it: reply bodies in the order the client
// reads them, and a scripted machine that deals what the test puts in its deck.
//
//   auto machine = pullba_script::installReplies(server);
//   machine->deck = {0x01, 0x11, 0x21, 0x0D};  // the first three are dealt, then swaps draw

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "libs/Bytes.h"
#include "sim/Ledger.h"

namespace test_support {

class TestGameServer;

namespace pullba_script {

// 24712 accepted: three card bytes, lucky colour, hand type, win.
Bytes beginBody(const std::vector<std::uint8_t>& cards, std::uint8_t luckyColour, std::uint8_t type,
                std::int32_t winVm);
// 24713 accepted: the new card, the index it took, hand type, win.
Bytes swapBody(std::uint8_t card, std::uint8_t index, std::uint8_t type, std::int32_t winVm);
// 24720 accepted: hand type, win, own gold.
Bytes endBody(std::uint8_t type, std::int32_t winVm, std::uint64_t ownGold);
// A refusal: the result alone is the code.
Bytes resultBody(std::uint8_t result);

struct State {
    std::deque<std::uint8_t> deck;  // cards dealt in this order
    std::uint8_t luckyColour = 1;
    std::uint8_t type = 1;          // hand type every reply reports
    std::int32_t winVm = 0;         // paid at the end
    std::shared_ptr<Ledger> ledger;  // stakes leave and wins reach the gold on hand
    bool playing = false;
    std::vector<std::uint8_t> hand;
    std::int64_t stake = 0;  // of the open game
    int swapsLeft = 0;       // 3 at each begin
    // Dealt from a shuffled 52-card deck once `deck` runs short, the hand type ranked and the
    // win `stake` x (the client's display type of that hand) -- the development server's machine.
    std::optional<std::uint32_t> shuffleSeed;
    std::mt19937 shuffler;
    bool seeded = false;
};

// The swap cost of a game at `stake` with `swapsLeft` swaps: 1.5, 1 and 0.5 stakes.
std::int64_t swapCost(std::int64_t stake, int swapsLeft);

// 256 -> 24712 (stake taken; refused with 8 when short of gold, 60 when a game is running or
// the deck is short), 257 -> 24713 (the card at the index from the deck, the swap cost taken;
// refused with 8 when short of gold, 60 outside a game, after three swaps or for an index
// outside 1..3), 258 -> 24720 (win paid; refused with 60 outside a game). A game left open
// when the client goes stays open, its stake taken. Without a ledger the script keeps one of its own, opening
// with 100000 gold on hand.
std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger = nullptr);

}  // namespace pullba_script
}  // namespace test_support
