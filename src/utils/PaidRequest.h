#pragma once
// One paid request of each kind in flight (bank moves, transfers): a request is held from its
// sending until its reply has been handled (accepted, refused or unreadable) or until
// kPaidRequestTimeout seconds have passed on the scheduler's clock. A time-out asks the game
// server for the wealth again (341) instead of guessing what happened. A kind is named by the
// id of its reply, so requests that share a reply slot (both withdraw forms) share the hold.

#include <functional>

namespace utils {

inline constexpr double kPaidRequestTimeout = 10;

// Runs `send` unless a request of that kind is held; false when it was held (nothing ran).
// `send` answers whether the request was built; a request that was not built, or made while
// the connection is down (it is dropped with the network toast), holds nothing.
bool sendPaidRequest(int replyId, const std::function<bool()>& send);
bool paidRequestHeld(int replyId);
// Forgets every hold (tests, and a fresh connection object).
void resetPaidRequests();

}  // namespace utils
