/*
 * Sends the lobby's requests for the online count, relief gold, sign-in, ranks and sign data, and
 * applies the replies to `game`. A request puts its callback in a slot of its own before the
 * message goes out. The matching reply handler reads a result byte, then either the data or an
 * error code, updates `game` and runs the waiting callback last, so the callback sees the new
 * values. Relief refusals also feed back into later requests through `brokenTime`.
 * initHallServiceMsgFun has to run first, because it ties the reply numbers to the handlers.
 */
#include "net/NetHall.h"

#include <array>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "LanguageConfig.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/FeatureHelpers.h"
#include "net/Net.h"
#include "utils/WaitTip.h"

using nlohmann::json;

namespace {

constexpr int RANK_KINDS = 3;

// A player record that is not there yet, or a "vm" that is missing or no number, counts as 0 gold,
// so a relief refusal in that state is remembered as a low-gold one.
std::int64_t ownGold() {
    if (!game.player.is_object()) return 0;
    auto it = game.player.find("vm");
    return it != game.player.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

}  // namespace

// --- requests ---------------------------------------------------------------------------------

void NetHall::reqOnLine(NetTable::OnLineCallback callback) {
    onLineCountCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_QUERY_ONLINE);
}

void NetHall::reqBroke(utils::BrokeCallback callback) {
    // With a refusal remembered at time T, a request at T+3599 returns here and one at T+3600 goes
    // out. In the quiet time the callback is neither stored nor run, so a caller must not wait for
    // it.
    if (brokenTime && ::Net.noticeHooks.unixNow() - *brokenTime < BROKE_QUIET_SECONDS) return;
    brokeCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_GET_HELP_GOLD);
}

void NetHall::reqSignIn(SignInCallback callback) {
    signInCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_SIGN_IN);
}

void NetHall::reqRank(RankCallback callback) {
    rankCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_SORT);
}

void NetHall::reqSigndata(SignDataCallback callback) {
    signDataCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_SIGN_DATA);
}

// --- replies ----------------------------------------------------------------------------------

void NetHall::reqOnLineResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result == 1) {
        const std::int64_t total = reader.readUInt();
        const int rooms = reader.readUShort();
        // The per-room pairs have to be read to get through the body, but only the total is kept.
        // It is stored after the loop, so a reply that ends early leaves the old count.
        for (int i = 0; i < rooms; ++i) {
            reader.readUInt();  // room level
            reader.readUInt();  // players in it
        }
        game.onLiner = total;
    } else {
        showErrorToast(ERROR_MSG, reader.readUInt(), ONLINE_FAILED_TEXT);
    }
    if (auto callback = net::takeSlot(onLineCountCb)) callback(result, 0, 0, 0);
}

void NetHall::reqBrokeResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    std::int64_t gold = 0;
    int times = 0;
    int timesPerDay = 0;
    if (result == 1) {
        gold = static_cast<std::int64_t>(reader.readInt64());
        times = reader.readInt();
        timesPerDay = reader.readInt();
    } else {
        reader.readUInt();  // code; the caller shows its own refusal
        // Reads the same clock hook as the test in reqBroke; the two times are comparable only
        // while both use it.
        if (ownGold() < BROKE_LOW_GOLD) brokenTime = ::Net.noticeHooks.unixNow();
    }
    if (auto callback = net::takeSlot(brokeCb)) callback(result, gold, times, timesPerDay);
}

void NetHall::reqLoginRewardResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    std::int64_t award = 0;
    if (result == 1) {
        // The award is read before the player record is touched, so a cut-off reply does not mark
        // the day as signed in.
        award = reader.readInt();
        if (!game.player.is_object()) game.player = json::object();
        game.player["checkin"] = 1;
    } else {
        showErrorToast(ERROR_MSG, reader.readUInt(), Language::get("ERR_REPEAT_OTAIN_AWARD"));
    }
    if (auto callback = net::takeSlot(signInCb)) callback(result, award);
}

void NetHall::reqRankResp(QXByteArray& reader) {
    // The lists are read whole before anything changes, so a cut-off reply leaves the old ones.
    const int result = reader.readUByte();
    json rank = json::object();
    // One place per rank kind, with kind 1 at index 0. A 0 means the own uid is not in that list,
    // since places start at 1.
    std::array<int, 3> mine{0, 0, 0};
    if (result != 1) {
        // The code is read before the old lists go. A readable refusal therefore empties the
        // ranks, while an unreadable one keeps them.
        const std::uint32_t code = reader.readUInt();
        game.rank = std::move(rank);
        game.myRankIdx = mine;
        showErrorToast(ERROR_MSG, code, RANK_FAILED_TEXT);
    } else {
        const int count = reader.readUShort();
        int previousKind = -1;
        int place = 0;
        for (int i = 0; i < count; ++i) {
            json entry;
            const std::int32_t uid = reader.readInt();
            entry["uid"] = uid;
            entry["nickname"] = reader.readCString();
            entry["gender"] = reader.readUByte();
            entry["avatar"] = reader.readCString();
            entry["total"] = reader.readInt64();
            const int kind = reader.readUByte() + 1;
            // Places count up while the kind stays the same and restart at 1 when it changes. Wire
            // kinds 0, 0, 1 become kinds 1, 1, 2 with places 1, 2, 1, so entries of a kind must
            // arrive together and in rank order.
            place = kind == previousKind ? place + 1 : 1;
            previousKind = kind;
            entry["type"] = kind;
            entry["place"] = place;
            // The range test guards the three-element array: a kind above 3 still gets its list in
            // `rank` but no own place.
            if (uid == game.uid && kind >= 1 && kind <= RANK_KINDS) mine[kind - 1] = place;
            json& list = rank[std::to_string(kind)];
            if (!list.is_array()) list = json::array();
            list.push_back(std::move(entry));
        }
        game.rank = std::move(rank);
        game.myRankIdx = mine;
    }
    if (auto callback = net::takeSlot(rankCb)) callback(result);
    utils::resetWaitTip();
}

void NetHall::sysPresentGold(QXByteArray& reader) {
    reader.readUShort();   // uid
    reader.readUByte();    // seat
    reader.readUShort();   // gold
    reader.readInt();      // current count
    reader.readInt();      // total count
    reader.readCString();  // description
}

// ---------------------------------------------------------------------------------------------

void NetHall::initHallServiceMsgFun() {
    brokenTime.reset();
    onLineCountCb = nullptr;
    brokeCb = nullptr;
    signInCb = nullptr;
    rankCb = nullptr;
    signDataCb = nullptr;
    // utils reaches relief and the gold update through these hooks, which look up the global `Net`
    // at call time and hold no pointer to this object.
    utils::valueHooks().reqBroke = [](utils::BrokeCallback callback) { ::Net.reqBroke(std::move(callback)); };
    utils::valueHooks().updateUserGold = [] { ::Net.updateUserGold(); };

    NetConnection& net = ::Net;
    net.addMsgFun(NET_CONFIG::MSG_RESP_QUERY_ONLINE, [this](QXByteArray& r) { reqOnLineResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_GET_HELP_GOLD, [this](QXByteArray& r) { reqBrokeResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_LOGIN_REWARD_BOX, [this](QXByteArray& r) { reqLoginRewardResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_SORT, [this](QXByteArray& r) { reqRankResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_NOTIFY_SYS_PRESENT_GOLD, [this](QXByteArray& r) { sysPresentGold(r); });
}
