#pragma once
// VIP points of a VIP card purchase reach `totalPay` from two sides: the purchase's own reply
// ("vippoint") and the game server's VIP notice (615) for that card (card type, points 0)
// that follows it. Either may come first. The two are told together by the card they carry,
// never by the amount: the side that comes first adds its points and the other side's notice
// or reply for the same card is matched off, so a card counts once. Every other notice (a
// money payment with its points, a card no purchase of this client is waiting for) is added
// as it is, whatever its amount.

#include <cstdint>
#include <optional>

namespace utils {

// A purchase of the card has been sent: a notice for that card from now on may be its own.
void openVipPurchase(std::int64_t cardId);
// The purchase's reply carried these points; the purchase is over.
void countPurchasePoints(std::int64_t points);
// The purchase ended without a reply that counts (failure, time-out, refusal).
void closeVipPurchase();
// A VIP notice added these points; `cardType` for a card's notice, absent for points paid.
void countNoticePoints(std::int64_t points, std::optional<std::int64_t> cardType = std::nullopt);
// Forgets every unmatched purchase (tests).
void resetVipPoints();

}  // namespace utils
