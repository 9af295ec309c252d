#pragma once
// The development server's horn bots: three players who send a horn in turn every kEvery
// seconds, each with a player card, so their rows in the horn dialog open a card.
//
//   chat_script::pushBroadcast(server, horn_bots::horn(count++));
//   horn_bots::addCards(*players);

#include "sim/scripts/ChatScript.h"
#include "sim/scripts/UserDetailScript.h"

namespace test_support::horn_bots {

inline constexpr double kEvery = 20;
inline constexpr std::int32_t kFirstUid = 90001;
inline constexpr int kCount = 3;

// The count-th horn (0 first): bot count % kCount with its own text and colour class.
chat_script::Broadcast horn(int count);
// The bots' detail records, added to the players the user-detail script answers for.
void addCards(user_detail_script::Players& players);

}  // namespace test_support::horn_bots
