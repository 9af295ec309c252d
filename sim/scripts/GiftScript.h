#pragma once
// Gifts and friend chat as the game server plays them: the send-gift, sell-gift and
// clear-eggs replies, the gift and sell notices, a friend's chat line and the reply with the
// lines that waited for the own player, each written field by field in the order the client
// reads them; and a scripted desk that answers every gift, egg, sale and history request.
//
//   auto desk = gift_script::installReplies(server);
//   desk->waiting[42] = {{1700000100, "在吗"}, {1700000050, "你好"}};
//   server.send(NET_CONFIG::MSG_NOTIFY_FRIEND_RECV_MESSAGE, gift_script::friendMessageBody(42, 1700000200, "hi"));

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libs/Bytes.h"

namespace test_support {

class TestGameServer;

namespace gift_script {

// 24709: the result, and with result 1 the own gold after the gift.
Bytes sendGiftBody(std::uint8_t result, std::uint64_t gold = 0);

struct GiftNotice {  // 816
    std::int32_t uid = 0;  // sender
    std::int32_t targetUid = 0;
    std::int32_t giftId = 0;
    std::int32_t giftCount = 0;
    std::string nickname;   // sender's, u16 byte count
    std::uint64_t vm = 0;   // sender's gold after giving
    std::int32_t charm = 0; // target's charm
};
Bytes body(const GiftNotice& notice);

struct SellReply {  // 24711; the fields after the result only with result 1
    std::uint8_t result = 1;
    std::uint64_t gold = 0;
    std::array<std::uint32_t, 5> gifts{};
    std::uint32_t received = 0;
    std::int32_t charm = 0;
};
Bytes body(const SellReply& reply);

// 608: server seat, five gift counts, charm.
Bytes sellNoticeBody(std::uint8_t seat, const std::array<std::int32_t, 5>& gifts, std::int32_t charm);

struct ClearEggsReply {  // 24710; the fields after the result only with result 1
    std::uint8_t result = 1;
    std::uint64_t gold = 0;
    std::int32_t eggsLeft = 0;
    std::int32_t change = 0;
    std::int32_t charm = 0;
};
Bytes body(const ClearEggsReply& reply);

// 513: friend uid, unix time, NUL-terminated text.
Bytes friendMessageBody(std::int32_t uid, std::int32_t time, const std::string& text);

struct ChatLine {
    std::int32_t time = 0;
    std::string text;  // u8 byte count
};
// 518: friend uid, u8 count, the lines.
Bytes historyBody(std::int32_t uid, const std::vector<ChatLine>& lines);

struct Desk {
    std::uint8_t sendGiftResult = 1;
    std::uint64_t goldAfterGift = 0;
    SellReply sell;
    ClearEggsReply clearEggs;
    // Lines that wait for the own player, by friend uid. A history request hands them over
    // (at most 255 per reply) and forgets them.
    std::map<std::int32_t, std::vector<ChatLine>> waiting;
};

// 151 -> 24709, 153 -> 24711, 152 -> 24710, 517 -> 518, 512 -> 516 (empty).
std::shared_ptr<Desk> installReplies(TestGameServer& server);

}  // namespace gift_script
}  // namespace test_support
