/*
 * Takes the player into a table or on to another one, and reads the user and room records of the
 * wire. An entry first passes the private-table gate and is then sent; the plain entry also keeps
 * a retry in enterTableCb and raises the wait tip. The reply is read whole into a Snapshot, then
 * copied into `game`, and only then is the scene rebuilt or switched, so the scene finds the new
 * state. Toasts, error texts and the wait tip go through hooks that can be replaced.
 */
#include "net/NetRoom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Constants.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "framework_extend/display.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/PlayerValues.h"
#include "utils/WaitTip.h"

namespace {

// These two limits apply when game.configBase has no usable number for them.
constexpr int kDefaultPrivatePlayLimit = 50;
constexpr int kDefaultPrivateVipLimit = 1;
constexpr int kStakeSteps = 5;
// Not part of the wire record: readRoomInfo writes the same value into each room.
constexpr int kActionTime = 20;

// Ids and uids arrive as u32 but go out in i32 fields: the same four bytes are sent, so a
// value above 2^31 - 1 is written as its u32 pattern rather than refused.
RequestBody& put32(RequestBody& body, std::int64_t value) {
    // 3000000000 is above 2147483647 and goes out as u32. Negative values and those beyond
    // 0xFFFFFFFF fall through to i32, which cannot hold the latter.
    if (value > std::numeric_limits<std::int32_t>::max() && value <= 0xFFFFFFFFLL) return body.u32(value);
    return body.i32(value);
}

// A whole number from a record field (rounded), or the fallback when the field is not a number.
std::int64_t wholeOr(const nlohmann::json& record, const char* field, std::int64_t fallback) {
    if (!record.is_object()) return fallback;
    auto it = record.find(field);
    if (it == record.end() || !it->is_number()) return fallback;
    // A float is rounded to the nearest whole number, halves away from zero: 49.5 becomes 50. The
    // fallback also covers a float that yields no whole number.
    if (it->is_number_float()) return engine::wholePart(std::round(it->get<double>())).value_or(fallback);
    return engine::wholeNumber(*it).value_or(fallback);
}

std::string withoutLineFeeds(std::string text) {
    // std::remove only moves the kept characters forward; erase then cuts off the leftover tail.
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// The same four bytes are read either way; signed and unsigned differ only above 2147483647. The
// order is kept, since readRoomInfo takes the first and last step as the room's limits.
nlohmann::json readStakes(QXByteArray& reader, bool asSigned) {
    nlohmann::json steps = nlohmann::json::array();
    for (int i = 0; i < kStakeSteps; ++i) {
        if (asSigned)
            steps.push_back(reader.readInt());
        else
            steps.push_back(reader.readUInt());
    }
    return steps;
}

NetRoom::RoomHooks defaultRoomHooks() {
    NetRoom::RoomHooks hooks;
    hooks.resetWaitTip = [](bool show, std::optional<double> delay) {
        if (show)
            utils::resetWaitTip(true, delay, std::string());
        else
            utils::resetWaitTip(false);
    };
    // An unknown code gives no text, which lets EnterRoom fall back to its own message with the
    // code in it.
    hooks.errorText = [](std::int64_t code) -> std::optional<std::string> {
        if (auto text = ERROR_MSG.find(code)) return std::string(*text);
        return std::nullopt;
    };
    return hooks;
}

// The table snapshot of an admitted entry, read whole before anything in `game` changes, so
// that a body that ends early leaves the state as it was.
struct Snapshot {
    int tableStatus = 0;
    nlohmann::json users = nlohmann::json::array();
    nlohmann::json record = nlohmann::json::object();  // merged into the room entry
    std::vector<int> myCards;
    int level = 0;
    std::int64_t tableId = 0;
};

nlohmann::json readSeatUser(QXByteArray& reader) {
    nlohmann::json user = nlohmann::json::object();
    user["uid"] = reader.readUInt();
    user["gender"] = reader.readByte();
    user["vipType"] = reader.readByte();
    // This number only has to be read past: the string read further down replaces it under the
    // same key.
    user["avatar"] = reader.readUInt();
    user["level"] = reader.readUShort();
    user["vm"] = reader.readInt64();
    user["pos"] = reader.readByte();
    user["gameState"] = reader.readByte();
    user["gamingVm"] = reader.readUInt();
    user["avatar"] = reader.readStringUShort();
    user["nickname"] = reader.readStringUShort();
    user["address"] = reader.readStringUShort();
    return user;
}

Snapshot readSnapshot(QXByteArray& reader) {
    Snapshot s;
    const int count = reader.readUShort();
    s.tableStatus = reader.readByte();
    for (int i = 0; i < count; ++i) s.users.push_back(readSeatUser(reader));

    nlohmann::json& r = s.record;
    r["gameState"] = s.tableStatus;
    r["current_user_count"] = count;
    // The round fields get zeros first because the record is merged into the room entry: at a
    // table that is not playing, they overwrite what an earlier round left there.
    r["curRound"] = 0;
    r["totalVm"] = 0;
    r["bankerPos"] = 0;
    r["actorPos"] = 0;
    r["tableVm"] = 0;
    r["myCards"] = nlohmann::json::array();
    if (s.tableStatus == Constants::TABLE_STATE::PLAYING) {
        // The wire counts rounds from 0, the client from 1: a 0 is stored as 1.
        r["curRound"] = reader.readByte() + 1;
        r["totalVm"] = reader.readUInt();
        r["bankerPos"] = reader.readByte();
        r["actorPos"] = reader.readByte();
        r["tableVm"] = reader.readUInt();
        for (int i = 0; i < 3; ++i) s.myCards.push_back(reader.readByte());
        r["myCards"] = s.myCards;
    }

    // Level and table id come behind the block that only a playing table sends, so they can be
    // read only after the status has been dealt with.
    s.level = reader.readInt();
    s.tableId = reader.readInt();
    r["tableId"] = s.tableId;
    if (s.level == Constants::ROOMID::PRIVATE) {
        r["owner"] = reader.readInt();
        r["expireTime"] = reader.readInt();
        r["cellVm"] = reader.readInt();
        r["topCellVm"] = reader.readInt();
        r["minRound"] = reader.readInt();
        // Widened before the 1 is added, so that even 2147483647 does not overflow.
        r["maxRound"] = static_cast<std::int64_t>(reader.readInt()) + 1;
        r["vmSteps"] = readStakes(reader, true);
    }
    // The charm values follow at the very end, one for each user in seat order, and not inside the
    // seat records. That is why a second pass over the users is needed.
    for (auto& user : s.users) user["charm"] = reader.readInt();
    return s;
}

// Fields the friend's record already has take the seat record's values.
void refreshFriend(const nlohmann::json& user) {
    if (!game.friendState.is_object()) return;
    // Friends are keyed by the uid as decimal text, so uid 42 is looked up as "42". A user who is
    // no friend is skipped.
    auto it = game.friendState.find(std::to_string(user["uid"].get<std::int64_t>()));
    if (it == game.friendState.end() || !it->is_object()) return;
    // Walks the friend's own keys and not the seat's, so a record with only nickname and vm gets
    // those two refreshed and gains no pos or gamingVm. A null in the seat record leaves the old
    // value.
    for (auto& [key, value] : it->items()) {
        auto fresh = user.find(key);
        if (fresh != user.end() && !fresh->is_null()) value = *fresh;
    }
}

// The running scene rebuilds its main layer; a scene without a rebuild is left as it is.
void reloadRunningScene() {
    if (!engine::Director::instance().runningScene()) return;
    if (display::rebuildRunningScene()) return;
    ENGINE_LOG(Warn) << "Net: the running scene has no main layer to rebuild";
}

bool atCardTable() { return game.currentScene == Constants::GAME_STATE::IN_TABLE; }

bool atHundredTable() {
    return display::runningSceneModule() == display::kSceneHundredTable;
}

}  // namespace

// The hooks are set here as well, so they can be called before initRoomMsgFun has run.
NetRoom::NetRoom() : roomHooks(defaultRoomHooks()) {}

void NetRoom::initRoomMsgFun() {
    enterTableCb = nullptr;
    enterRoomCb = nullptr;
    // Puts the defaults back, so a replacement hook has to be installed after this call or it is
    // lost.
    roomHooks = defaultRoomHooks();
    ::Net.addMsgFun(NET_CONFIG::MSG_RESP_ENTER_ROOM, [this](QXByteArray& r) { EnterRoomResp(r); });
    ::Net.addMsgFun(NET_CONFIG::MSG_RESP_CHANGE_TABLE, [this](QXByteArray& r) { ChangeRoomResp(r); });
}

// ---------------------------------------------------------------------------------------------
// Readers

nlohmann::json NetRoom::readUserInfo(QXByteArray& reader) {
    nlohmann::json p = nlohmann::json::object();
    p["uid"] = reader.readUInt();
    p["gender"] = reader.readByte();
    p["vipType"] = reader.readByte();
    p["avatar"] = reader.readUInt();
    p["level"] = reader.readUShort();
    p["vm"] = reader.readInt64();
    // The names stand in wire order and each takes one u32. Moving, adding or removing one shifts
    // everything read after it.
    static constexpr const char* kCounters[] = {"rm",   "ticket", "change_card", "four_fold_card",
                                                "eight_fold_card", "ban_than", "flower", "aggs",
                                                "car",  "villa",  "yacht"};
    for (const char* field : kCounters) p[field] = reader.readUInt();
    p["charm"] = reader.readInt();
    p["kick"] = reader.readUInt();
    p["wonCount"] = reader.readInt();
    p["lostCount"] = reader.readInt();
    p["max_win_gold"] = reader.readInt();
    p["checkin"] = reader.readByte();
    // Wire order again, but as signed values.
    static constexpr const char* kStatistics[] = {
        "total_win_counts",  "total_primary_win_counts", "total_middle_win_counts",
        "total_high_win_counts", "today_game_counts",    "today_win_counts",
        "totalPay",          "total_laba_counts"};
    for (const char* field : kStatistics) p[field] = reader.readInt();
    p["avatar"] = reader.readStringUShort();
    p["nickname"] = withoutLineFeeds(reader.readStringUShort());
    // Copies in a fixed order, so code that indexes gift depends on it: 0 is flower, 4 is yacht. A
    // later change to p["car"] does not reach the array.
    p["gift"] = {p["flower"], p["aggs"], p["car"], p["villa"], p["yacht"]};
    return p;
}

nlohmann::json NetRoom::readRoomInfo(QXByteArray& reader) {
    nlohmann::json room = nlohmann::json::object();
    room["tableLevel"] = reader.readUInt();
    room["tableType"] = reader.readByte();
    room["online"] = reader.readUInt();
    room["lowerLimit"] = reader.readUInt();
    room["upperLimit"] = reader.readUInt();
    room["cellVm"] = reader.readUInt();
    room["roomName"] = reader.readCString();
    room["imageUrl"] = reader.readCString();
    room["minRound"] = reader.readUShort();
    // The same shift by one as in readSnapshot, so both sources give maxRound on the same scale.
    // The sum is an int, so 65535 becomes 65536 without wrapping.
    room["maxRound"] = reader.readUShort() + 1;
    room["vmSteps"] = readStakes(reader, false);
    room["actionTime"] = kActionTime;
    // The first and last stake step set the limits, replacing the cellVm read above: steps 10, 20,
    // 50, 100, 200 give cellVm 10 and topCellVm 200.
    room["cellVm"] = room["vmSteps"][0];
    room["topCellVm"] = room["vmSteps"][kStakeSteps - 1];
    return room;
}

std::vector<nlohmann::json> NetRoom::readRoomList(QXByteArray& reader) {
    const int count = reader.readUShort();
    std::vector<nlohmann::json> rooms;
    // The count is 16 bits wide, so this reserves room for at most 65535 records.
    rooms.reserve(count);
    for (int i = 0; i < count; ++i) rooms.push_back(readRoomInfo(reader));
    return rooms;
}

// ---------------------------------------------------------------------------------------------
// Requests

bool NetRoom::passesPrivateTableGate(int level) {
    if (level != Constants::ROOMID::PRIVATE) return true;
    // Games played are wins plus losses; a missing count is taken as 0.
    const std::int64_t played = wholeOr(game.player, "wonCount", 0) + wholeOr(game.player, "lostCount", 0);
    // The limit itself passes: with the default of 50, a player with 49 games is turned away and
    // one with 50 goes on to the VIP check.
    if (played < wholeOr(game.configBase, "private_play_limit", kDefaultPrivatePlayLimit)) {
        ::Net.hooks.showToast("新手期不能进入私人房!");
        return false;
    }
    const std::int64_t vipLimit = wholeOr(game.configBase, "private_vip_limit", kDefaultPrivateVipLimit);
    if (wholeOr(game.player, "vipType", 0) < vipLimit) {
        ::Net.hooks.showToast("您的VIP等级不够，要求VIP等级" + std::to_string(vipLimit));
        return false;
    }
    return true;
}

// Both kinds of entry share this body. A plain entry sends 0 for the follow flag and the followed
// uid, which keeps their places so that the password is found where it belongs.
void NetRoom::sendEnterRoom(int level, std::int64_t sessionId, std::int64_t tableId, int followFlag,
                            std::int64_t followedUid, const std::string& password) {
    RequestBody body;
    body.i32(level);
    put32(body, sessionId);
    put32(body, tableId);
    body.u8(followFlag);
    put32(body, followedUid);
    body.stringUShort(password);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_ENTER_ROOM, body);
}

void NetRoom::enterTableHandle(int level, std::int64_t sessionId, std::int64_t tableId,
                               const std::string& password) {
    // Comes before any change, so an entry stopped here keeps the earlier retry, sends nothing and
    // shows no wait tip.
    if (!passesPrivateTableGate(level)) return;
    // Running the retry sends the entry again, which puts a new retry in the slot and so ends
    // the running one: what it sends is held outside it, and it reads nothing of itself after.
    struct Entry {
        int level;
        std::int64_t sessionId, tableId;
        std::string password;
    };
    auto entry = std::make_shared<const Entry>(Entry{level, sessionId, tableId, password});
    enterTableCb = [this, entry] {
        NetRoom* const self = this;
        const std::shared_ptr<const Entry> held = entry;
        self->enterTableHandle(held->level, held->sessionId, held->tableId, held->password);
    };
    sendEnterRoom(level, sessionId, tableId, 0, 0, password);
    // EnterRoomResp takes the tip down again, whether the entry was admitted or refused.
    roomHooks.resetWaitTip(true, kEnterWaitTip);
}

// Leaves enterTableCb as it is and raises no wait tip, so an entry made this way cannot be
// repeated through the retry.
void NetRoom::enterTraceTableHandle(int level, std::int64_t sessionId, std::int64_t tableId, int followFlag,
                                    std::int64_t followedUid, const std::string& password) {
    if (!passesPrivateTableGate(level)) return;
    sendEnterRoom(level, sessionId, tableId, followFlag, followedUid, password);
}

void NetRoom::changeTableHandle(std::optional<int> level, std::int64_t sessionId) {
    RequestBody body;
    // The caller's level comes first, then that of the current table, then 1.
    body.i32(level.value_or(game.tableLevel.value_or(1)));
    put32(body, sessionId);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_CHANGE_TABLE, body);
}

void NetRoom::LeaveRoomHandle() { ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_LEAVE_ROOM); }

// ---------------------------------------------------------------------------------------------
// Replies

void NetRoom::EnterRoomResp(QXByteArray& reader) {
    EnterRoom(reader);
    roomHooks.resetWaitTip(false, std::nullopt);
}

void NetRoom::EnterRoom(QXByteArray& reader) {
    // Any value but 0 means admitted, unlike the private-table replies, where only 1 does.
    const int result = reader.readByte();
    if (result != 0) {
        Snapshot s = readSnapshot(reader);
        // Dropped only after the snapshot has been read, so a body that ends early leaves the
        // retry in place.
        enterTableCb = nullptr;
        game.gameState = s.tableStatus;
        const std::optional<std::int64_t> me = utils::ownUid();
        for (const auto& user : s.users) {
            // The own seat is found by uid. If the own uid is not known or not among the users,
            // myRoomPos keeps its value.
            if (me && user["uid"].get<std::int64_t>() == *me) game.myRoomPos = user["pos"].get<int>();
            refreshFriend(user);
        }
        if (s.tableStatus == Constants::TABLE_STATE::PLAYING) {
            game.myTableCards = s.myCards;
            game.enterPlayingRoomSecond = 2;
        }
        game.lastTableLevel = s.level;
        game.tableLevel = s.level;
        game.tableId = s.tableId;
        // A level missing from the room list gets an entry of its own, so the card table
        // still finds the snapshot where it looks.
        nlohmann::json& room = game.rooms[s.level];
        if (!room.is_object()) room = nlohmann::json::object();
        // Replaces the keys the snapshot has and leaves the rest, such as roomName and imageUrl
        // from the room list.
        room.update(s.record);
        game.tableInfo = nlohmann::json::object();
        game.inAnimal = false;
        game.inStarAnimal = false;
        // Moves the users out of the snapshot, so it has to stay behind the loop above that reads
        // them.
        game.roomUsers = std::move(s.users);
        // At a card table already, the scene is rebuilt in place; from anywhere else it is
        // switched to.
        if (atCardTable())
            reloadRunningScene();
        else
            display::switchScene(display::kSceneTable);
    } else {
        const std::int64_t code = reader.readUInt();
        enterTableCb = nullptr;
        game.gameState = 0;
        // A known code shows its text alone; only the fallback message has the number appended.
        const std::optional<std::string> text = roomHooks.errorText(code);
        ::Net.hooks.showToast(text ? *text : "进入房间失败, 请重试" + std::to_string(code));
        // The hundred-player scene is switched to before its entry is answered; a refused
        // entry would leave it empty with no table to leave.
        if (atCardTable() || atHundredTable())
            engine::Director::instance().scheduler().scheduleOnce(
                [] { display::switchScene(display::kSceneHall); }, kBackToHallDelay);
    }
    // Runs after both outcomes with the raw result byte. The slot is cleared before the call, so
    // the callback can set a new one; the explicit null is needed because a moved-from
    // std::function has no specified content.
    if (enterRoomCb) {
        auto callback = std::move(enterRoomCb);
        enterRoomCb = nullptr;
        callback(result);
    }
}

// Nothing of the body is read: the reply only makes the running scene rebuild itself from the
// state already in `game`.
void NetRoom::ChangeRoomResp(QXByteArray&) { reloadRunningScene(); }
