#pragma once
// User detail as the game server plays it: the reply body of a found player (fields in the
// order the client reads them) or of a refusal, the reader of the request, and scripted
// replies from a table of known players.
//
//   auto players = user_detail_script::installReplies(server);
//   (*players)[20002] = detail;   // 102 for uid 20002 -> 24678 with that record; others refused

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "libs/Bytes.h"

namespace test_support {

class TestGameServer;

namespace user_detail_script {

struct UserDetail {
    std::uint32_t uid = 0;
    std::uint8_t gender = 0;
    std::uint8_t vipType = 0;
    std::uint32_t avatarNumber = 0;
    std::uint16_t level = 0;
    std::uint64_t vm = 0;
    std::uint32_t rm = 0;
    std::uint32_t ticket = 0;
    std::uint32_t flower = 0;
    std::uint32_t aggs = 0;
    std::uint32_t car = 0;
    std::uint32_t villa = 0;
    std::uint32_t yacht = 0;
    std::int32_t charm = 0;
    std::int32_t wonCount = 0;
    std::int32_t lostCount = 0;
    std::int32_t highcards = 0;  // three card bytes, two decimal digits each, first card lowest
    std::string avatar;
    std::string nickname;
    std::string address;
    std::string contact;
    std::string descr;
};

Bytes userDetailBody(const UserDetail& detail);  // 24678, result 1
Bytes refusedBody(std::uint8_t result = 0);      // 24678, the result only

// The uid of a request body; absent when the body is not one whole i32.
std::optional<std::int32_t> parseUserDetailRequest(const Bytes& body);

using Players = std::map<std::int32_t, UserDetail>;

// 102 -> 24678: the record of the uid asked for, or a refusal for a uid not in the table.
std::shared_ptr<Players> installReplies(TestGameServer& server);

}  // namespace user_detail_script
}  // namespace test_support
