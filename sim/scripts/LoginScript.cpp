/*
 * Parses login and registration requests, writes their replies, and connects the two through
 * handlers that share one State. A login is parsed, recorded, checked against the scripted
 * accounts, given a uid, filled with the ledger's figures if there is a ledger, and answered. Both
 * kinds of registration add to the same scripted accounts, so a later login with the new name and
 * password succeeds. Requests that do not parse get no answer.
 */
#include "sim/scripts/LoginScript.h"


#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/NoticeScript.h"
#include "sim/scripts/BodyReader.h"
#include "sim/scripts/BodyWriter.h"

namespace test_support::login_script {
namespace {

constexpr std::uint32_t kUserNotFound = 1;
constexpr std::uint32_t kWrongPassword = 2;
constexpr std::uint32_t kAccountExists = 3;
// The one code whose refusal carries a further field, the bound account's name.
constexpr std::uint32_t kAccountBound = 47;

using Writer = test_support::BodyWriter;

// A NUL-terminated text that must have its NUL.
std::string readTerminated(QXByteArray& reader) {
    const Bytes& bytes = reader.bytes();
    std::size_t end = reader.getPos();
    while (end < bytes.size() && bytes[end] != 0) ++end;
    // Stops before readCString when the rest of the body has no NUL. With 3 bytes left, the error
    // reports 4 needed and 3 available.
    if (end == bytes.size()) throw QXReadError(end - reader.getPos() + 1, reader.getAvailable());
    return reader.readCString();
}

// Reads the four texts that both requests have in the same order. The login's two extra texts come
// after them, so its parser reads those itself.
DeviceBlock readDeviceTail(QXByteArray& r, DeviceBlock device) {
    device.hostVersion = r.readStringUShort();
    device.imsi = r.readStringUShort();
    device.imei = r.readStringUShort();
    device.model = r.readStringUShort();
    return device;
}

}  // namespace

std::optional<LoginRequest> parseLoginRequest(const Bytes& body) {
    // The reads must stay in wire order, as each one moves the reader on. Account and password are
    // NUL-terminated here, but length-prefixed in a registration.
    return parseWhole(body, [](QXByteArray& r) {
        LoginRequest request;
        request.account = readTerminated(r);
        request.password = readTerminated(r);
        DeviceBlock device;
        device.platform = r.readUByte();
        device.channel = r.readUShort();
        device = readDeviceTail(r, device);
        device.scriptVersion = r.readStringUShort();
        device.mac = r.readStringUShort();
        request.device = device;
        return request;
    });
}

std::optional<RegisterRequest> parseRegisterRequest(const Bytes& body) {
    return parseWhole(body, [](QXByteArray& r) {
        RegisterRequest request;
        request.account = r.readStringUShort();
        request.password = r.readStringUShort();
        DeviceBlock device;
        device.platform = r.readUByte();
        device.channel = r.readUShort();
        request.device = readDeviceTail(r, device);
        return request;
    });
}

// The order of the calls is the wire format. Room list and player record are written by
// room_script and inserted as they are.
Bytes loginReplyBody(const LoginReply& reply) {
    Writer w;
    w.num(std::uint8_t{1}).num(reply.sessionId).cString(reply.serverVersion).cString(reply.serverAddress);
    w.num(reply.timeout).num(reply.onlineCount).raw(room_script::roomListBody(reply.rooms));
    w.raw(room_script::playerRecordBody(reply.player)).num(reply.tableId).num(reply.roomId).num(reply.newMailCount);
    // Without daily data the body just ends after the mail count; no flag marks the absence.
    if (const auto& d = reply.daily) {
        // The bonus count is one byte, so at most 255 entries can be announced correctly.
        w.num(d->todayLoginTimes).num(d->days).num(static_cast<std::uint8_t>(d->dailyBonus.size()));
        for (std::uint32_t bonus : d->dailyBonus) w.num(bonus);
        w.cString(d->dailyMsg).num(d->firstGoods).num(d->finishTaskCount).num(d->finishTaskWinCount);
        w.num(d->bhavedepositpwd).num(d->depositGold).num(d->maxgoldNum).num(d->lastdaypaymoney);
        w.num(d->lastdaywingold).num(d->lotterydrownum);
    }
    return w.take();
}

Bytes loginRefusalBody(std::uint32_t code, const std::string& boundAccount) {
    Writer w;
    w.num(std::uint8_t{0}).num(code);
    if (code == kAccountBound) w.byteString(boundAccount);
    return w.take();
}

// No refusal gives the single byte 1; a refusal gives 0 and then its code.
Bytes registerReplyBody(std::optional<std::uint32_t> refusal) {
    Writer w;
    w.num(static_cast<std::uint8_t>(refusal ? 0 : 1));
    if (refusal) w.num(*refusal);
    return w.take();
}

Bytes fastRegisterReplyBody(const std::string& account, const std::string& password) {
    return Writer().num(std::uint8_t{1}).cString(account).cString(password).take();
}

Bytes fastRegisterRefusalBody(std::uint32_t code) { return Writer().num(std::uint8_t{0}).num(code).take(); }

Bytes reconnectReplyBody(std::uint8_t result) { return Writer().num(result).take(); }

std::vector<Room> lobbyRooms() {
    // A copy to edit: defaultLoginReply() uses the default rooms unchanged, so a script that wants
    // this lobby has to set it in its reply.
    std::vector<Room> rooms = room_script::defaultRooms();
    std::erase_if(rooms, [](const Room& r) { return r.tableType == 3; });  // it goes last here
    rooms.push_back({7, 0, 20, 5'000'000, 0, 0, "土豪场", "", 2, 19, {50'000, 100'000, 200'000, 300'000, 500'000}});
    rooms.push_back({4, 2, 10, 0, 0, 0, "私人房", "", 0, 0, {}});
    rooms.push_back({5, 1, 30, 0, 0, 0, "娱乐场", "", 0, 0, {}});
    // The hundred-player table's smallest chip (1,000) is within a fifth of 5万 gold, so the lobby
    // asks that much at its door: a new guest (10万) can still go in after losing a few hands.
    rooms.push_back({6, 3, 60, 50'000, 0, 0, "百人场", "", 0, 0, {}});
    return rooms;
}

// A starting point for scripts. When a ledger is in use, its account replaces the gold given here
// at login.
LoginReply defaultLoginReply() {
    LoginReply reply;
    reply.sessionId = 7001;
    reply.onlineCount = 1234;
    reply.rooms = room_script::defaultRooms();
    reply.player.uid = 10000;
    reply.player.vm = 50000;
    reply.player.nickname = "游客";
    reply.daily = Daily{};
    return reply;
}

// The caller must keep the returned state: the handlers hold it weakly and stop answering once it
// is gone. The ledger may be null; the login then reports the scripted figures.
std::shared_ptr<State> installReplies(TestGameServer& server, Script script, std::shared_ptr<Ledger> ledger) {
    auto state = std::make_shared<State>();
    state->script = std::move(script);
    std::weak_ptr<State> weak = state;

    // Gives an account its uid on first sight and the same one afterwards. If nextUid is 501, the
    // first account gets 501, the second 502, and the first still has 501 when it returns.
    auto uidOf = [](State& s, const std::string& account) {
        auto [it, added] = s.uids.emplace(account, s.nextUid);
        if (added) ++s.nextUid;
        return it->second;
    };

    server.onRequest(NET_CONFIG::MSG_REQ_LOGIN, [weak, uidOf, ledger](TestGameServer& srv,
                                                                     const TestGameServer::Request& req) {
        auto s = weak.lock();
        if (!s) return;
        std::optional<LoginRequest> login = parseLoginRequest(req.body);
        if (!login) return;  // not a login the server can read: no answer
        // Recorded before any check, so refused logins are listed here as well, while the logins
        // counter below rises on success alone.
        s->loginRequests.push_back(*login);
        const Script& script = s->script;
        auto refuse = [&](std::uint32_t code) {
            srv.send(NET_CONFIG::MSG_RESP_LOGIN, loginRefusalBody(code, script.boundAccount));
        };
        // Comes before the account checks, so it refuses guests and known accounts alike, with the
        // scripted code.
        if (script.refuseEvery) return refuse(*script.refuseEvery);
        // A copy, so that the uid, name and figures filled in for this player do not leak into the
        // script and the next login.
        LoginReply reply = script.reply;
        // An empty account means a guest, who keeps the scripted uid and nickname; the password is
        // not looked at. With a ledger, guests therefore share one account.
        if (login->account.empty()) {
            if (!script.guestsAllowed) return refuse(kUserNotFound);
        } else {
            auto known = script.accounts.find(login->account);
            if (known == script.accounts.end()) return refuse(kUserNotFound);
            if (known->second != login->password) return refuse(kWrongPassword);
            reply.player.uid = uidOf(*s, login->account);
            reply.player.nickname = login->account;
        }
        if (ledger) {
            const auto uid = static_cast<std::int32_t>(reply.player.uid);
            // Ties the connection to the uid, which is how the lobby handlers find the account of
            // a later request when they use the same ledger.
            ledger->signIn(req.connection, uid);
            const Account a = ledger->get(uid);
            reply.player.vm = a.gold;
            reply.player.rm = static_cast<std::uint32_t>(a.diamonds);
            reply.player.ticket = static_cast<std::uint32_t>(a.tickets);
            reply.player.vipType = a.vipLevel;
            // Hands are added to the scripted counts, whereas gold, diamonds and tickets replace
            // theirs. A scripted 10 and 3 hands won in the ledger show as 13, at this login and
            // the next.
            reply.player.wonCount += a.handsWon;
            reply.player.lostCount += a.handsLost;
            // Capped before the cast: 3,000,000,000 becomes 2,147,483,647 and not a negative
            // number.
            reply.player.totalPay = static_cast<std::int32_t>(std::min<std::uint64_t>(a.totalPaid, std::numeric_limits<std::int32_t>::max()));
            if (reply.daily) reply.daily->depositGold = a.bank;
        }
        ++s->logins;
        srv.send(NET_CONFIG::MSG_RESP_LOGIN, loginReplyBody(reply));
        // Follows the login reply as a separate message, and just when the script sets blocked
        // channels.
        if (script.slotBlockedChannels)
            srv.send(NET_CONFIG::MSG_NOTIFY_SLOT_CONFIG, notice_script::slotConfigBody(*script.slotBlockedChannels));
    });

    server.onRequest(NET_CONFIG::MSG_REQ_REGISTER, [weak](TestGameServer& srv, const TestGameServer::Request& req) {
        auto s = weak.lock();
        if (!s) return;
        std::optional<RegisterRequest> reg = parseRegisterRequest(req.body);
        if (!reg) return;
        // A name already taken keeps its password and is refused with code 3. No uid is given out
        // here; the first login does that.
        const bool taken = s->script.accounts.count(reg->account) > 0;
        if (!taken) s->script.accounts[reg->account] = reg->password;
        srv.send(NET_CONFIG::MSG_RESP_REGISTER, registerReplyBody(taken ? std::optional(kAccountExists) : std::nullopt));
    });

    server.onRequest(NET_CONFIG::MSG_REQ_FAST_REGISTER,
                     [weak, uidOf](TestGameServer& srv, const TestGameServer::Request& req) {
                         auto s = weak.lock();
                         // The body is parsed merely to check its form; the account and password
                         // in it are not used.
                         if (!s || !parseRegisterRequest(req.body)) return;
                         // Name and password are made before uidOf moves nextUid on. With nextUid
                         // at 501 the guest becomes guest501 with password pw501 and, as a new
                         // name, uid 501; the next guest then gets 502.
                         const std::string account = "guest" + std::to_string(s->nextUid);
                         const std::string password = "pw" + std::to_string(s->nextUid);
                         uidOf(*s, account);
                         s->script.accounts[account] = password;
                         srv.send(NET_CONFIG::MSG_RESP_FAST_REGISTER, fastRegisterReplyBody(account, password));
                     });

    server.onRequest(NET_CONFIG::MSG_REQ_RECONNECT_SERVER, [weak](TestGameServer& srv, const TestGameServer::Request&) {
        auto s = weak.lock();
        if (!s) return;
        // The result is read from the script at each request, so it can be changed between two
        // reconnects.
        srv.send(NET_CONFIG::MSG_REQP_RECONNECT_SERVER, reconnectReplyBody(s->script.reconnectResult));
    });
    return state;
}

void pushOffsiteLogin(TestGameServer& server) { server.send(NET_CONFIG::MSG_NOTIFY_OFFSITE_LOGIN); }

}  // namespace test_support::login_script
