/*
 * Plays the server's side of four account requests: phone binding, profile update, nickname and
 * avatar name. Each handler parses the body, drops the request without a reply if it does not
 * parse (an avatar name is taken as it comes), records it in the shared State, and then answers
 * from that State's refusal fields. Accepted binds and password changes are written into the login
 * script's account book, which is how they reach later logins. followSmsPasswords wraps the login
 * responder that is in place when it is called, so the order of installation matters.
 */
#include "sim/scripts/AccountScript.h"

#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"

namespace test_support::account_script {

std::optional<BindRequest> parseBindRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) {
        BindRequest request;
        request.password = r.readCString();
        request.phone = r.readCString();
        return request;
    });
}

std::optional<UpdateRequest> parseUpdateRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) {
        UpdateRequest request;
        request.uid = r.readInt();
        request.gender = r.readUByte();
        // The list order is the order of the texts in the body, so a new field has to be put where
        // the sender writes it.
        for (std::string* text : {&request.nickname, &request.signature, &request.password, &request.contact,
                                  &request.address})
            *text = r.readCString();
        // The sixth text is optional. Reading it only when bytes remain leaves code absent for a
        // request of five texts, rather than set to an empty string.
        if (r.getAvailable() > 0) request.code = r.readCString();
        return request;
    });
}

std::optional<std::string> parseNicknameRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) { return r.readStringUShort(); });
}

Bytes bindReplyBody(std::int32_t reward, std::uint64_t gold) {
    return BodyWriter().u8(1).i32(reward).u64(gold).take();
}

Bytes bindRefusalBody(std::uint8_t error) { return BodyWriter().u8(0).u8(error).take(); }

// The code follows the 0 as a u32, while bindRefusalBody sends its code as a single byte; the two
// refusals are not interchangeable.
Bytes resultBody(std::optional<std::uint32_t> refusal) {
    if (refusal) return BodyWriter().u8(0).u32(*refusal).take();
    return BodyWriter().u8(1).take();
}

Bytes headIconBody(std::uint8_t result) { return BodyWriter().u8(result).take(); }

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<login_script::State> login) {
    auto state = std::make_shared<State>();
    state->login = std::move(login);
    // The handlers hold the state weakly, so the caller's pointer decides its lifetime. A shared
    // pointer captured here would keep it alive for as long as the server keeps the handlers.
    std::weak_ptr<State> weak = state;

    server.onRequest(NET_CONFIG::MSG_REQ_BIND_PHONE, [weak](TestGameServer& s, const TestGameServer::Request& req) {
        auto st = weak.lock();
        if (!st) return;
        auto bind = parseBindRequest(req.body);
        if (!bind) return;
        // Recorded before the decision, so binds also lists the refused ones.
        st->binds.push_back(*bind);
        auto& book = st->login->script.accounts;
        // A forced refusal applies to any phone and sends its own code; a phone already in the
        // book falls back to code 1.
        if (st->refuseBindWith || book.count(bind->phone)) {
            s.send(NET_CONFIG::MSG_RESP_BIND_PHONE, bindRefusalBody(st->refuseBindWith.value_or(1)));
            return;
        }
        book[bind->phone] = bind->password;
        // The total grows with each accepted bind: 10000 becomes 12000 after the first and 14000
        // after the second, with the default reward of 2000.
        st->gold += static_cast<std::uint64_t>(st->bindReward);
        s.send(NET_CONFIG::MSG_RESP_BIND_PHONE, bindReplyBody(st->bindReward, st->gold));
    });

    server.onRequest(NET_CONFIG::MSG_REQ_UPDATE_USER, [weak](TestGameServer& s, const TestGameServer::Request& req) {
        auto st = weak.lock();
        if (!st) return;
        auto update = parseUpdateRequest(req.body);
        if (!update) return;
        st->updates.push_back(*update);
        // An empty password means that the password stays as it is. The book is keyed by login
        // name, so the uid is looked up by scanning uids, and every name with that uid gets the
        // new password.
        if (!st->refuseUpdateWith && !update->password.empty()) {
            for (const auto& [name, uid] : st->login->uids)
                if (static_cast<std::int32_t>(uid) == update->uid) st->login->script.accounts[name] = update->password;
        }
        s.send(NET_CONFIG::MSG_RESP_UPDATE_USER, resultBody(st->refuseUpdateWith));
    });

    server.onRequest(NET_CONFIG::MSG_REQ_UPDATE_NICKNAME,
                     [weak](TestGameServer& s, const TestGameServer::Request& req) {
                         auto st = weak.lock();
                         if (!st) return;
                         auto nickname = parseNicknameRequest(req.body);
                         if (!nickname) return;
                         st->nicknames.push_back(*nickname);
                         s.send(NET_CONFIG::MSG_RESP_UPDATE_NICKNAME, resultBody(st->refuseNicknameWith));
                     });

    server.onRequest(NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE,
                     [weak](TestGameServer& s, const TestGameServer::Request& req) {
                         auto st = weak.lock();
                         if (!st) return;
                         st->headIcons.emplace_back(req.body.begin(), req.body.end());
                         s.send(NET_CONFIG::MSG_RESP_CHANGE_HEAD_PICTURE, headIconBody(st->refuseHeadIconWith.value_or(1)));
                     });
    return state;
}

void followSmsPasswords(TestGameServer& server, std::shared_ptr<login_script::State> login,
                        std::shared_ptr<sms_script::State> sms) {
    // Fetched before the registration below, so that it holds the earlier login handler and not
    // this wrapper.
    auto original = server.responder(NET_CONFIG::MSG_REQ_LOGIN);
    std::weak_ptr<login_script::State> weakLogin = login;
    std::weak_ptr<sms_script::State> weakSms = sms;
    server.onRequest(NET_CONFIG::MSG_REQ_LOGIN, [original, weakLogin, weakSms](TestGameServer& s,
                                                                              const TestGameServer::Request& req) {
        auto book = weakLogin.lock();
        auto service = weakSms.lock();
        if (book && service) {
            // The lambda returns the passwords by value, so the loop works on a copy and no longer
            // touches the service's config.
            const auto set = service->with([](sms_script::Config& c) { return c.passwords; });
            for (const auto& [tel, password] : set) book->script.accounts[tel] = password;
        }
        // Runs after the book is updated, since this handler is the one that answers the login. It
        // also runs when either script is gone, so logins go on without the SMS passwords.
        if (original) original(s, req);
    });
}

}  // namespace test_support::account_script
