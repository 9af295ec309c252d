#pragma once
// Friends as the game server plays them: the bodies of the friend-list reply, the status,
// request, answer, new-friend, removal and invitation notices, the rival list and the results
// of add, delete and invite, each in the order the client reads its fields; and scripted
// replies that answer the friend requests from a state.
//
//   auto friends = friend_script::installReplies(server);
//   friends->online.push_back({20002, "小明", 305, 1, 2});   // 594 -> 592 with this entry
//   friends->addResult = 1; friends->goldAfterAdd = 9000;    // 146 -> 24706

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/Bytes.h"

namespace test_support {

class TestGameServer;

namespace friend_script {

// One entry of the friend-list reply.
struct OnlineFriend {
    std::int32_t uid = 0;
    std::string nickname;  // u8-length text
    std::int32_t tableId = 0;
    std::uint8_t online = 0;
    std::uint8_t msgCount = 0;
};

// A full friend record (rivals, the older full list, and the new-friend notice's fields).
struct FullFriend {
    std::int32_t uid = 0;
    std::string addtime = "20261227";  // exactly 8 bytes on the wire
    std::string nickname;
    std::string avatar;
    std::uint8_t gender = 0;
    std::uint64_t vm = 0;
    std::uint8_t online = 0;
    std::int32_t tableId = 0;
    std::int32_t roomId = 0;
    std::string descr;
    std::int32_t msgCount = 0;  // only in the form with counters
};

Bytes friendListBody(const std::vector<OnlineFriend>& friends);  // 592
Bytes friendStatusBody(std::int32_t uid, std::int32_t tableId, std::uint8_t online);  // 593
// 24722: the announced count (default: the number of rivals) and the records without counters.
Bytes enemyListBody(const std::vector<FullFriend>& rivals, std::optional<std::uint16_t> announced = std::nullopt);
Bytes fullFriendListBody(const std::vector<FullFriend>& friends);  // 24708, records with counters
Bytes addFriendResultBody(std::uint8_t result, std::optional<std::uint64_t> gold = std::nullopt);  // 24706
Bytes friendRequestBody(std::uint32_t uid, std::uint32_t giftId, const std::string& nickname, std::uint8_t giftCount,
                        std::int32_t charm);  // 805
Bytes answerBody(std::uint8_t result, std::uint32_t uid, const std::string& nickname);  // 808
Bytes newFriendBody(const FullFriend& f);  // 809: uid, nickname, avatar, gender, vm, online, tableId, descr
Bytes resultBody(std::uint8_t result);     // 24707, 24723
Bytes deletedByBody(std::uint32_t uid);    // 806
Bytes invitationBody(std::int32_t tableId, const std::string& nickname, std::int32_t roomId, std::int32_t minVm,
                     std::int32_t topVm, std::int32_t uid);  // 817

struct State {
    std::vector<OnlineFriend> online;   // 594 -> 592
    std::vector<FullFriend> rivals;     // 260 -> 24722
    std::uint8_t addResult = 1;         // 146 -> 24706 (with goldAfterAdd on success)
    std::uint64_t goldAfterAdd = 0;
    std::uint8_t deleteResult = 1;      // 147 -> 24707
    std::uint8_t inviteResult = 1;      // 261 -> 24723
};

std::shared_ptr<State> installReplies(TestGameServer& server);

}  // namespace friend_script
}  // namespace test_support
