#pragma once
// One paid request of each kind in flight (bank moves, transfers): a request is held from its
// sending until it is settled, and only then may one of its kind go again. It is settled by
// its reply (accepted, refused or unreadable), or, when no reply came within
// kPaidRequestTimeout seconds on the scheduler's clock, by the game server's answer to a
// re-read of the wealth (341): the server handles a connection's requests in order, so its
// answer tells what became of the request. The re-read is asked again every
// kPaidRequestTimeout seconds while connected until an answer comes: a request whose fate is
// not known is never sent a second time. A kind is named by the id of its reply, so requests
// that share a reply slot (both withdraw forms) share the hold.

#include <functional>

namespace utils {

inline constexpr double kPaidRequestTimeout = 10;

// Runs `send` unless a request of that kind is held; false when it was held (nothing ran).
// `send` answers whether the request was built; a request that was not built, or made while
// the connection is down (it is dropped with the network toast), holds nothing.
// `settled` (may be empty) runs once, on the frame loop, when a hold that this call made ends
// (not when nothing was held); by then the player record holds the server's figures.
bool sendPaidRequest(int replyId, const std::function<bool()>& send, std::function<void()> settled = {});
bool paidRequestHeld(int replyId);
// Adds a step to run when the held request of that kind is settled (a screen opened while it
// is in flight); false, and nothing kept, when none is held.
bool whenPaidRequestSettled(int replyId, std::function<void()> settled);
// Forgets every hold without settling it (tests, and a fresh connection object).
void resetPaidRequests();

}  // namespace utils
