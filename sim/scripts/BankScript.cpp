/*
 * Plays the bank of the game server: deposits, withdrawals, changes of the bank password and
 * profile updates. Gold lives in the Ledger, under the uid that belongs to the request's
 * connection, while the bank password and the profiles live in the State that all handlers share.
 * Each handler parses the whole body first, refuses what is malformed or not allowed, and changes
 * something only after these checks. The body builders at the top write the replies, and the width
 * of each field follows from the type passed to num().
 */
#include "sim/scripts/BankScript.h"

#include <optional>

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/StateReplies.h"

namespace test_support::bank_script {
namespace {

constexpr std::uint32_t SHORT_OF_GOLD = 3;
constexpr std::uint32_t WRONG_PASSWORD = 5;
constexpr std::uint32_t MALFORMED = 2;

struct Move {
    std::int32_t amount = 0;
    std::string password;
};

// A deposit or a withdrawal: `amount` (more than 0) leaves the account's `from` side for its
// `to` side, or the reply refuses it when `from` holds less.
Bytes moveGold(Ledger& ledger, std::int32_t uid, std::int32_t amount, std::uint64_t Account::*from,
               std::uint64_t Account::*to) {
    // Callers have already refused amounts of 0 and less; a negative one would turn into a huge
    // unsigned number here.
    const auto gold = static_cast<std::uint64_t>(amount);
    // The check and both halves of the move share one call of with(), so they work on the same
    // account state. Depositing 10000 from 30000 on hand and an empty bank leaves 20000 and 10000;
    // the sum stays the same.
    return ledger.with(uid, [&](Account& a) {
        // Moving exactly what the side holds is allowed and leaves it at 0. A refusal leaves both
        // sides untouched.
        if (gold > a.*from) return refusedBody(SHORT_OF_GOLD);
        a.*from -= gold;
        a.*to += gold;
        return bankBody(a.gold, a.bank);
    });
}

}  // namespace

Bytes bankBody(std::uint64_t ownGold, std::uint64_t bankGold) {
    // 18 bytes: the result 1, a 0 byte, then the two u64 balances, gold on hand first whichever
    // way the gold moved.
    return BodyWriter().num<std::uint8_t>(1).num<std::uint8_t>(0).num(ownGold).num(bankGold).take();
}

Bytes refusedBody(std::uint32_t code) { return BodyWriter().num<std::uint8_t>(0).num(code).take(); }

Bytes resultBody(std::uint8_t result) { return BodyWriter().num(result).take(); }

Bytes bindAcceptedBody(std::int32_t reward, std::uint64_t ownGold) {
    return BodyWriter().num<std::uint8_t>(1).num(reward).num(ownGold).take();
}

Bytes bindRefusedBody(std::uint8_t result, std::uint8_t code) { return BodyWriter().num(result).num(code).take(); }

Bytes exchangeAcceptedBody(std::uint64_t gold, std::uint32_t diamonds) {
    return BodyWriter().num<std::uint8_t>(1).num(gold).num(diamonds).take();
}

std::shared_ptr<State> installReplies(TestGameServer& server, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    // The fallback ledger belongs to this state alone, so its gold is not shared with other
    // scripts.
    state->ledger = ledger ? std::move(ledger) : std::make_shared<Ledger>(Account{.gold = 30'000});
    using Request = TestGameServer::Request;
    const StateReplies replies(server, state);
    replies.on(NET_CONFIG::MSG_REQ_DEPOSIT, [](TestGameServer& s, State& st, const Request& q) {
        auto amount = parseWhole(q.body, [](QXByteArray& r) { return r.readInt(); });
        if (!amount || *amount <= 0) return s.send(NET_CONFIG::MSG_RESP_DEPOSIT, refusedBody(MALFORMED));
        s.send(NET_CONFIG::MSG_RESP_DEPOSIT,
               moveGold(*st.ledger, st.ledger->uidOf(q.connection), *amount, &Account::gold, &Account::bank));
    });
    replies.on(NET_CONFIG::MSG_REQ_WITHDRAW, [](TestGameServer& s, State& st, const Request& q) {
        auto move = parseWhole(q.body, [](QXByteArray& r) {
            Move m;
            m.amount = r.readInt();
            m.password = r.readStringUShort();
            return m;
        });
        if (!move || move->amount <= 0) return s.send(NET_CONFIG::MSG_RESP_WITHDRAW, refusedBody(MALFORMED));
        // Checked before the balance, so a wrong password is answered with code 5 even when the
        // bank is short as well.
        if (move->password != st.password) return s.send(NET_CONFIG::MSG_RESP_WITHDRAW, refusedBody(WRONG_PASSWORD));
        s.send(NET_CONFIG::MSG_RESP_WITHDRAW,
               moveGold(*st.ledger, st.ledger->uidOf(q.connection), move->amount, &Account::bank, &Account::gold));
    });
    replies.on(NET_CONFIG::MSG_REQ_WITHDRAW_PASSWD, [](TestGameServer& s, State& st, const Request& q) {
        struct Change {
            std::string oldPassword, newPassword;
            std::uint8_t flag = 0;
        };
        auto change = parseWhole(q.body, [](QXByteArray& r) {
            Change c;
            c.oldPassword = r.readStringUShort();
            c.newPassword = r.readStringUShort();
            // The flag comes after both texts, so what the first text means is known only once the
            // whole body is read.
            c.flag = r.readUByte();
            return c;
        });
        if (!change) return s.send(NET_CONFIG::MSG_RESP_WITHDRAW_PASSWD, refusedBody(MALFORMED));
        // Flag 1 carries an SMS code in the old field.
        const bool allowed = change->flag == 0 ? change->oldPassword == st.password
                                               : !st.checkCode || st.checkCode(st.ledger->uidOf(q.connection),
                                                                               change->oldPassword);
        // Code 1 stands for a wrong old password as well as for a failed SMS code, and the stored
        // password stays as it was.
        if (!allowed) return s.send(NET_CONFIG::MSG_RESP_WITHDRAW_PASSWD, refusedBody(1));
        st.password = change->newPassword;
        s.send(NET_CONFIG::MSG_RESP_WITHDRAW_PASSWD, resultBody(1));
    });
    replies.on(NET_CONFIG::MSG_REQ_UPDATE_USER, [](TestGameServer& s, State& st, const Request& q) {
        struct Update {
            std::int32_t uid = 0;
            Profile profile;
            std::optional<std::string> code;
        };
        auto update = parseWhole(q.body, [](QXByteArray& r) {
            Update u;
            u.uid = r.readInt();
            u.profile.gender = r.readUByte();
            // These pointers follow the order of the texts in the body; descr is the second of
            // them.
            for (std::string* text : {&u.profile.nickname, &u.profile.descr, &u.profile.password,
                                      &u.profile.contact, &u.profile.address})
                *text = r.readCString();
            if (r.getAvailable() != 0) u.code = r.readCString();
            return u;
        });
        if (!update) return s.send(NET_CONFIG::MSG_RESP_UPDATE_USER, refusedBody(MALFORMED));
        // The account is the one of the connection. The uid in the body is read to get past its
        // bytes and does not choose the profile.
        const std::int32_t uid = st.ledger->uidOf(q.connection);
        // A code is checked only if the request carries one and the test has set checkCode. A
        // failed check returns before the profile is stored.
        if (update->code && st.checkCode && !st.checkCode(uid, *update->code))
            return s.send(NET_CONFIG::MSG_RESP_UPDATE_USER, refusedBody(1));
        // Replaces the whole profile, so an empty text in the request empties that field. The
        // account password is the exception: an empty one is not passed on to onAccountPassword.
        st.profiles[uid] = update->profile;
        if (!update->profile.password.empty() && st.onAccountPassword)
            st.onAccountPassword(uid, update->profile.password);
        s.send(NET_CONFIG::MSG_RESP_UPDATE_USER, resultBody(1));
    });
    return state;
}

}  // namespace test_support::bank_script
