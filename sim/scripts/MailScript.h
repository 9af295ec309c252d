#pragma once
// Mail as the game server plays them: the mail-list reply (accepted with its mails in the order
// given, or refused with a code) and the new-mail notice, in the order the client reads them;
// and a scripted reply that answers every list request with the mailbox of a state.
//
//   auto box = mail_script::installReplies(server);
//   box->mails.push_back({120, 0, 2, "2026-12-27 10:00:00", "充值成功"});

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/Bytes.h"

namespace test_support {

class TestGameServer;

namespace mail_script {

struct Mail {
    std::int32_t id = 0;
    std::uint8_t state = 0;
    std::uint8_t type = 0;
    std::string recvTime;
    std::string content;
};

Bytes mailListBody(const std::vector<Mail>& mails);  // 24598 with result 1
Bytes mailListRefusedBody(std::uint32_t code, std::uint8_t result = 0);
Bytes newMailBody(std::uint8_t type, const std::string& content);  // 818

struct State {
    std::vector<Mail> mails;               // sent in this order
    std::optional<std::uint32_t> refuseWith;  // error code of refused lists
    int requests = 0;
};

// 22 -> 24598 with the mailbox (or the refusal).
std::shared_ptr<State> installReplies(TestGameServer& server);

}  // namespace mail_script
}  // namespace test_support
