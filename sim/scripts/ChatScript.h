#pragma once
// Horn broadcasts and table chat as the game server plays them: the horn reply, the broadcast
// notice sent to every player and the table's chat notice, written field by field in the order
// the client reads them.
//
//   chat_script::installReplies(server, {.result = 1, .gold = 900, .echoUid = 7});
//   chat_script::pushBroadcast(server, {.type = 2, .nickname = "阿明", .msg = "hi", .uid = 9});
//   chat_script::pushChat(server, {.seat = 3, .text = "1&3*"});

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "libs/Bytes.h"
#include "sim/Ledger.h"

namespace test_support {

class TestGameServer;

namespace chat_script {

struct HornReply {  // 24593
    std::uint8_t result = 1;
    std::uint64_t gold = 0;  // sent only with result 1
};

struct Broadcast {  // 789
    std::uint8_t type = 0;
    std::string nickname;  // u8 byte count, then the bytes
    std::string msg;       // NUL-terminated
    std::int32_t uid = 0;
    std::optional<std::uint32_t> colorInt;
    Bytes trailing;        // bytes after the uid instead of a colour (fewer than 4: none read)
};

struct Chat {  // 786
    std::int32_t lead = 0;  // not read by the client
    std::uint8_t seat = 0;
    std::string text;       // NUL-terminated
};

Bytes body(const HornReply& reply);
Bytes body(const Broadcast& notice);
Bytes body(const Chat& notice);

// The text of a horn request body (17) or a chat request body (16): the bytes before the NUL.
std::string requestText(const Bytes& requestBody);

struct Replies {
    std::uint8_t result = 1;
    std::uint64_t gold = 0;
    // An accepted horn is announced to every other client: the broadcast notice (type 1,
    // echoNickname, the text sent, echoUid or else the sender's uid on the ledger). With
    // echoUid the sender gets the same notice after its reply.
    std::optional<std::int32_t> echoUid;
    std::string echoNickname;
    // With a ledger the horn costs hornCost of the sender's gold (refused with result 0 when
    // short) and the reply carries the gold left instead of `gold`.
    std::shared_ptr<Ledger> ledger;
    std::uint64_t hornCost = 0;
};
void installReplies(TestGameServer& server, const Replies& replies);

void pushBroadcast(TestGameServer& server, const Broadcast& notice);
void pushChat(TestGameServer& server, const Chat& notice);

}  // namespace chat_script
}  // namespace test_support
