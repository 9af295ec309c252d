/*
 * Builds the mail bodies and answers list requests from a state shared with the caller. The
 * handler reads that state at the moment of each request, so a mail added or a refusal code set
 * between requests shows in the next reply.
 */
#include "sim/scripts/MailScript.h"

#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::mail_script {

Bytes mailListBody(const std::vector<Mail>& mails) {
    BodyWriter w;
    // The cast fixes the count at 16 bits; size() alone would hand num a wider type and shift the
    // fields behind it.
    w.num<std::uint8_t>(1).num(static_cast<std::uint16_t>(mails.size()));
    for (const Mail& m : mails)
        w.num(m.id).num(m.state).num(m.type).shortString(m.recvTime).shortString(m.content);
    return w.take();
}

Bytes mailListRefusedBody(std::uint32_t code, std::uint8_t result) {
    return BodyWriter().num(result).num(code).take();
}

Bytes newMailBody(std::uint8_t type, const std::string& content) {
    return BodyWriter().num(type).shortString(content).take();
}

std::shared_ptr<State> installReplies(TestGameServer& server) {
    auto state = std::make_shared<State>();
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);
    replies.on(NET_CONFIG::MSG_REQ_EMAIL_LIST, [](TestGameServer& server, State& s, const Request&) {
        // Refused requests are counted too.
        ++s.requests;
        server.send(NET_CONFIG::MSG_RESP_EMAIL_LIST,
                    s.refuseWith ? mailListRefusedBody(*s.refuseWith) : mailListBody(s.mails));
    });
    return state;
}

}  // namespace test_support::mail_script
