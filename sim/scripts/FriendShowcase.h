#pragma once
// The friends of the development server: nineteen players besides the customer-service
// contact (so the friends screen lists twenty), online, offline and sitting at the level-1
// dealing table, six rivals, and one stranger to find by uid. The game server gives their
// online state (592), the rival list (24722) and their detail records (24678); the operator's
// friend pages give their full records.
//
//   friend_showcase::install(*scripts.friends, *scripts.players);
//   operatorSite->with([](auto& p) { p.friends = friend_showcase::pageRecords(); });

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/scripts/FriendScript.h"
#include "sim/scripts/UserDetailScript.h"

namespace test_support::friend_showcase {

// A player not among the friends, found by the search.
inline constexpr std::int32_t kStranger = 20000100;
// The table the friends at a table sit at (level 1, the dealing table).
inline constexpr std::int32_t kTableId = 1001;

std::vector<friend_script::FullFriend> friends();
std::vector<friend_script::FullFriend> rivals();
// The friends as the friend-list reply gives them (a few with lines waiting).
std::vector<friend_script::OnlineFriend> onlineEntries();
// The friend page records {uid, nickname, avatar, gender, descr, vm}.
nlohmann::json pageRecords();

// The friend-list and rival replies, and a detail record for every friend, rival and the
// stranger.
void install(friend_script::State& friendState, user_detail_script::Players& players);

}  // namespace test_support::friend_showcase
