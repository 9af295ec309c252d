#pragma once
// VIP points of a VIP card purchase reach `totalPay` from two sides: the purchase's own reply
// ("vippoint") and the game server's VIP notice (615) that follows it. Either may come first.
// Each amount is added by whichever side brings it first and matched off when the other side
// brings the same amount, so a card counts once. A notice that matches no purchase (a money
// payment, a gift of the operator) is added as it is.

#include <cstdint>

namespace utils {

// A card purchase has been sent: notices from now on may be the ones of that purchase.
void openVipPurchase();
// The purchase's reply carried these points; the purchase is over.
void countPurchasePoints(std::int64_t points);
// The purchase ended without a reply that counts (failure, time-out, refusal).
void closeVipPurchase();
// The VIP notice added these points.
void countNoticePoints(std::int64_t points);
// Forgets every unmatched amount (tests).
void resetVipPoints();

}  // namespace utils
