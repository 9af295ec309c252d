/*
 * Turns the server's friend, rival and invitation messages into changes of `game`, and sends the
 * requests that prompt them. A request checks its body, parks its callback or mark in a member
 * slot and sends; the matching reply handler later reads the wire fields in order, updates the
 * records and empties the slot. Record changes pass through friendState first and are then copied
 * into friendList by showInList, which remembers row positions in g_rows to avoid long searches.
 * Screens are told last, through events, so listeners find both containers updated.
 * initFriendMsgFun must run before any reply can reach its handler.
 */
#include "net/NetFriend.h"

#include <unordered_map>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "Constants.h"
#include "LanguageConfig.h"
#include "engine/Log.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/FeatureHelpers.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/NetGift.h"
#include "net/RequestBody.h"
#include "utils/CachedLists.h"
#include "utils/PlayerValues.h"
#include "utils/PopupHooks.h"
#include "utils/Toast.h"
#include "utils/UnixClock.h"
#include "utils/WaitTip.h"

using nlohmann::json;

namespace {

constexpr int RESULT_OK = 1;
constexpr int FRIEND_LIST_CHANGED = 1;
constexpr int FRIEND_STATE_CHANGED = 2;
constexpr int INVITATION_ENTRY_TYPE = 2;

std::string keyOf(std::int64_t uid) { return std::to_string(uid); }

// A map that is no object, a missing key and a value that is no number all count as 0, so callers
// can add the result without checks.
std::int64_t countAt(const json& map, const std::string& key) {
    if (!map.is_object()) return 0;
    auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

// A row whose uid is missing or unreadable compares as an empty optional, which equals no uid, so
// such rows never match.
bool hasUid(const json& record, std::int64_t uid) {
    return record.is_object() && utils::wholeField(record, "uid") == uid;
}

// Anything but an object is replaced by an empty one, because indexing another JSON type by a
// string key would throw.
json& friendMap() {
    if (!game.friendState.is_object()) game.friendState = json::object();
    return game.friendState;
}

json& friendRows() {
    if (!game.friendList.is_array()) game.friendList = json::array();
    return game.friendList;
}

// Where each uid's row was when the list was last searched whole (or its row last moved),
// and whether the list then named every uid once. A status notice names one friend of a long
// list: its row is taken from here, or from a few rows around it, when that holds the uid and
// the list has kept its length (the friends screen only moves rows, shifting those between
// by one); anything else searches the whole list again.
struct RowIndex {
    // Positions are hints only: showInList checks the uid in the row before it writes there.
    std::unordered_map<std::int64_t, std::size_t> at;
    const json* rows = nullptr;  // the list's storage then: a list made anew is searched again
    std::size_t size = 0;
    // False when two rows share a uid. The quick path updates a single row, so with duplicates the
    // whole list has to be walked to reach them all.
    bool unique = false;
} g_rows;
// How far from the remembered place a row is looked for, on either side; beyond that a full search
// also rebuilds the index.
constexpr std::size_t kRowsAround = 32;

// The record of friendState shown in friendList: every row of that uid takes it, and it is
// appended when there is none.
void showInList(std::int64_t uid, const json& record) {
    json& rows = friendRows();
    const json* storage = rows.get_ref<json::array_t&>().data();
    // The hints are tried only if the list has the same length and storage as at the last search.
    // A list assigned anew or grown elsewhere fails this test and is indexed again below.
    if (g_rows.unique && g_rows.size == rows.size() && g_rows.rows == storage)
        if (auto known = g_rows.at.find(uid); known != g_rows.at.end()) {
            const std::size_t hint = known->second;
            // Tests one place and, if the uid is there, writes the record and corrects the hint.
            // Places past the end are refused here, so the loop below need not check the upper
            // bound.
            const auto take = [&](std::size_t i) {
                if (i >= rows.size() || !hasUid(rows[i], uid)) return false;
                known->second = i;
                rows[i] = record;
                return true;
            };
            // Looks outwards from the hint: with hint 10 the order is 10, 11, 9, 12, 8 and so on.
            // The test d <= hint keeps the unsigned subtraction from wrapping, so hint 2 with d 3
            // tries row 5 only.
            for (std::size_t d = 0; d <= kRowsAround; ++d)
                if (take(hint + d) || (d > 0 && d <= hint && take(hint - d))) return;
        }
    // No usable hint: walk the whole list, building a new index on the way.
    bool shown = false;
    g_rows.at.clear();
    g_rows.unique = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        json& row = rows[i];
        // Rows that are no object or lack a uid are indexed under 0. Two of them clear `unique`,
        // which only costs the quick path.
        const std::int64_t rowUid = row.is_object() ? utils::wholeField(row, "uid").value_or(0) : 0;
        // emplace keeps the first place of a repeated uid and reports the repeat, which is how
        // duplicates are noticed.
        if (!g_rows.at.emplace(rowUid, i).second) g_rows.unique = false;
        // The walk goes on after a match, since further rows of the uid need the record too and
        // the index must cover every row.
        if (rowUid != uid || !row.is_object()) continue;
        row = record;
        shown = true;
    }
    if (!shown) {
        rows.push_back(record);
        // The key can already be taken when uid is 0 and a row that is no object was indexed under
        // 0; the quick path is then switched off.
        if (!g_rows.at.emplace(uid, rows.size() - 1).second) g_rows.unique = false;
    }
    g_rows.size = rows.size();
    // Taken after push_back, which may have moved the rows to new storage; an older pointer would
    // make the next call search in full.
    g_rows.rows = rows.get_ref<json::array_t&>().data();
}

// Each friend's badge is seeded once per badge map: an existing entry, even 0, stays.
void seedBadge(std::int64_t uid, std::int64_t msgCount) {
    const std::string key = keyOf(uid);
    // Lines waiting on the server and lines counted locally are added: msgCount 2 with a stored 3
    // gives a badge of 5 and raises the total by 5. With nothing waiting no entry is made, so a
    // later list can still seed it.
    const std::int64_t unread = msgCount + countAt(game.unReadFriendChatTipNum, key);
    if (unread <= 0) return;
    if (!game.FriendChatTipNum.is_object()) game.FriendChatTipNum = json::object();
    // A repeated friend list would otherwise add the same lines to the total again.
    if (game.FriendChatTipNum.contains(key)) return;
    game.FriendChatTipNum[key] = unread;
    game.totalFriendTipNum += static_cast<int>(unread);
}

// Lays the fields over the friend's record in friendState (creating a bare one), seeds its
// badge and shows it in friendList.
void mergeFriend(std::int64_t uid, const json& fields, std::int64_t msgCount) {
    const std::string key = keyOf(uid);
    json& record = friendMap()[key];
    // Indexing a new uid leaves null in the map, so a bare record is put there first; fields the
    // reply doesn't carry then still exist.
    if (!record.is_object()) record = {{"uid", uid}, {"avatar", ""}, {"descr", ""}, {"gender", 0}};
    // Only the fields given are overwritten. The short online list carries no avatar or descr, so
    // those keep what an earlier, fuller record brought.
    for (const auto& [field, value] : fields.items()) record[field] = value;
    // Read from the new fields, not from the stored record: a reply without `online` makes the
    // friend offline, and any positive value becomes 1.
    record["online"] = utils::wholeField(fields, "online").value_or(0) > 0 ? 1 : 0;
    record["msgCount"] = msgCount;
    record["lastChatTs"] = countAt(game.lastChatTs, key);
    if (!record.contains("avatar") || record["avatar"].is_null()) record["avatar"] = "";
    seedBadge(uid, msgCount);
    showInList(uid, record);
}

void toast(const std::string& text) { utils::showToast(text); }

void showWaitWhileFriendsScreenOpen() {
    if (game.curLayer && game.curLayer->layerFriend) utils::resetWaitTip(true, NetFriend::LIST_WAIT_TIME, "");
}

// Without the popup layer neither step ever runs, so a request is then left unanswered and an
// invitation unopened. A null dialog from the hook is simply not added.
void showConfirm(utils::PopupStep right, utils::PopupStep left, const char* rightText, const std::string& text) {
    if (!game.tipLayer) {
        ENGINE_LOG(Warn) << "friend dialog without a popup overlay: " << text;
        return;
    }
    if (auto dialog = utils::popupHooks().friendRequest(std::move(right), std::move(left), "拒绝", rightText, text))
        game.tipLayer->addChild(dialog, NetFriend::DIALOG_DEPTH);
}

// game.player must already be an object or null, as it is indexed by string keys;
// receivedAddFriend sees to that. An id outside the known gifts is logged and changes nothing.
void addOwnGift(std::int64_t giftId, std::int64_t count) {
    if (giftId < 1 || giftId > static_cast<std::int64_t>(utils::GIFT_FIELDS.size())) {
        ENGINE_LOG(Warn) << "friend request with unknown gift " << giftId;
        return;
    }
    json& player = game.player;
    // Gift ids start at 1 while the list and GIFT_FIELDS start at 0, so gift 3 is entry 2. A
    // shorter list is padded with zeros up to that entry.
    const std::size_t index = static_cast<std::size_t>(giftId - 1);
    if (!player["gift"].is_array()) player["gift"] = json::array();
    json& gifts = player["gift"];
    while (gifts.size() <= index) gifts.push_back(0);
    // The pack is added to what the player holds: 4 held and 2 received store 6. An entry that is
    // no number counts as 0.
    const std::int64_t now = (gifts[index].is_number() ? gifts[index].get<std::int64_t>() : 0) + count;
    gifts[index] = now;
    // The named counter is what the gift list is rebuilt from, so it keeps the new count too.
    player[utils::GIFT_FIELDS[index]] = now;
}

}  // namespace

// Table 20345 gives 2. The sign is dropped first, because otherwise the front character of a
// negative id would be the minus sign.
int NetFriend::roomIdOf(std::int64_t tableId) {
    const std::string digits = std::to_string(tableId < 0 ? -tableId : tableId);
    return digits.front() - '0';
}

// The order of the reads is the wire layout and must not change. The leading i32 is thrown away
// but has to be consumed, or every later field would be read from the wrong place.
json NetFriend::readFriendRecord(QXByteArray& reader, bool withCounters) {
    json r = json::object();
    if (withCounters) reader.readInt();
    r["uid"] = reader.readInt();
    r["addtime"] = reader.readString(8);
    r["nickname"] = reader.readStringUShort();
    r["avatar"] = reader.readStringUShort();
    r["gender"] = reader.readUByte();
    r["vm"] = reader.readInt64();
    r["online"] = reader.readUByte();
    r["tableId"] = reader.readInt();
    r["roomId"] = reader.readInt();
    r["descr"] = reader.readStringUShort();
    if (withCounters) r["msgCount"] = reader.readInt();
    return r;
}

// ---------------------------------------------------------------------------------------------
// Requests

void NetFriend::reqFriendList() {
    showWaitWhileFriendsScreenOpen();
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_GET_FRIEND_LIST_EX);
}

void NetFriend::reqEnemyList(EnemyListCallback callback) {
    showWaitWhileFriendsScreenOpen();
    // Stored before the request leaves, so the slot is filled by the time getEnemyListResp looks
    // for it.
    enemyListCallback = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_ENEMY_LIST);
}

void NetFriend::reqAddFriend(std::int64_t uid, int kind, std::int64_t giftId, int giftCount,
                             AddFriendCallback callback) {
    // Both refusals come before the slot is touched, so an earlier request still waiting keeps its
    // callback; the callback given here is dropped without being called.
    if (game.friendList.is_array()) {
        for (const json& row : game.friendList) {
            if (!hasUid(row, uid)) continue;
            toast(ALREADY_FRIENDS_TEXT);
            return;
        }
    }
    // While the player's own uid is not known this check is skipped and the request goes out.
    if (game.uid && *game.uid == uid) {
        toast(ADD_SELF_TEXT);
        return;
    }
    RequestBody body;
    body.u8(kind).i32(uid).i32(giftId).u8(giftCount);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_ADD_FRIEND, body)) return;
    addFriendCallback = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_ADD_FRIEND, body);
}

void NetFriend::reqAnswerFriend(std::int64_t uid, int agree) {
    RequestBody body;
    body.u8(agree).i32(uid);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND, body)) return;
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND, body);
}

void NetFriend::reqDeleteFriend(std::int64_t uid) {
    RequestBody body;
    body.i32(uid);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_DELETE_FRIEND, body)) return;
    // The reply handler reads only a result, so the uid has to be kept here. It is set after the
    // body check, so a refused request leaves the earlier mark alone.
    deletedId = uid;
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_DELETE_FRIEND, body);
}

void NetFriend::reqInviteFriend(std::int64_t uid, InviteCallback callback) {
    RequestBody body;
    body.i32(uid);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_INVITE_FRIEND_GAME, body)) return;
    inviteFriendCallback = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_INVITE_FRIEND_GAME, body);
}

// ---------------------------------------------------------------------------------------------
// The friend list and status changes

void NetFriend::getOnlineFriendListResp(QXByteArray& reader) {
    // The count is signed here, and zero or a negative value ends the handler without an event.
    const int count = reader.readShort();
    if (count < 1) return;
    // The whole list is read before anything changes, so a cut-off reply changes nothing.
    struct Entry {
        std::int64_t uid;
        json fields;
        std::int64_t msgCount;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.uid = reader.readInt();
        e.fields["nickname"] = reader.readStringByte();
        const std::int64_t tableId = reader.readInt();
        e.fields["tableId"] = tableId;
        // This short entry carries no room, so the room is worked out from the table;
        // readFriendRecord takes it from the wire instead.
        e.fields["roomId"] = roomIdOf(tableId);
        e.fields["online"] = reader.readUByte();
        e.msgCount = reader.readUByte();
        entries.push_back(std::move(e));
    }
    friendRows();
    // Friends missing from the reply keep their records and rows: this merges and doesn't replace
    // the list.
    for (const Entry& e : entries) mergeFriend(e.uid, e.fields, e.msgCount);
    ::Net.dispatchEvent(NetConnection::FRIENDEVENT, FRIEND_LIST_CHANGED);
    ::Net.dispatchEvent(NetConnection::FRIENDMSGEVENT);
}

void NetFriend::getFriendListResp(QXByteArray& reader) {
    const int count = reader.readUShort();
    // Records are gathered first here too, so a failure while reading leaves `game` as it was.
    std::vector<json> records;
    for (int i = 0; i < count; ++i) records.push_back(readFriendRecord(reader, true));
    friendRows();
    for (json& r : records) {
        const std::int64_t uid = r["uid"].get<std::int64_t>();
        const std::int64_t msgCount = r["msgCount"].get<std::int64_t>();
        // mergeFriend takes the count as an argument and writes it itself, so the record is handed
        // over without it.
        r.erase("msgCount");
        mergeFriend(uid, r, msgCount);
    }
    // The customer-service contact leads the list, once.
    json& rows = friendRows();
    // The contact has uid 1. A record already in friendState is preferred, and the built-in one
    // serves when there is none.
    json keFu = friendMap().contains("1") ? friendMap()["1"] : utils::keFuRecord();
    // Earlier rows of the contact go first, so repeated replies don't stack them up. Rows may
    // shift by one here, which showInList tolerates because it looks around each hint.
    for (auto it = rows.begin(); it != rows.end();) it = hasUid(*it, 1) ? rows.erase(it) : it + 1;
    rows.insert(rows.begin(), std::move(keFu));
    ::Net.dispatchEvent(NetConnection::FRIENDEVENT, FRIEND_LIST_CHANGED);
    utils::resetWaitTip();
    ::Net.dispatchEvent(NetConnection::FRIENDMSGEVENT);
}

void NetFriend::friendRowMoved(std::int64_t uid, std::size_t place) {
    // With another length the index is already out of date and the next showInList rebuilds it, so
    // there is nothing worth correcting.
    if (!game.friendList.is_array() || g_rows.size != game.friendList.size()) return;
    // Only the moved row gets its exact place. If row 5 goes to the top, the old rows 0 to 4 are
    // now 1 to 5, and showInList finds each of them one step from its hint.
    g_rows.at[uid] = place;
    // Moving a row may have changed the list's storage; without this the next status notice would
    // search the whole list.
    g_rows.rows = game.friendList.get_ref<json::array_t&>().data();
}

void NetFriend::notifyFriendStatus(QXByteArray& reader) {
    const std::int64_t uid = reader.readInt();
    const std::int64_t tableId = reader.readInt();
    const int online = reader.readUByte();
    // A notice about someone not in friendState is dropped without an event. No record is created,
    // as the notice has no name or avatar to show.
    if (!game.friendState.is_object()) return;
    auto known = game.friendState.find(keyOf(uid));
    if (known == game.friendState.end() || !known->is_object()) return;
    json& record = *known;
    record["tableId"] = tableId;
    record["roomId"] = roomIdOf(tableId);
    record["online"] = online;
    showInList(uid, record);
    struct Naming {  // the uid is named for this dispatch only, whatever a listener does
        std::optional<std::int64_t>& slot;
        ~Naming() { slot.reset(); }
    } naming{statusUid};
    // Set only after map and list hold the new state, so a listener that redraws this friend reads
    // current data from either.
    statusUid = uid;
    ::Net.dispatchEvent(NetConnection::FRIENDEVENT, FRIEND_STATE_CHANGED);
}

// ---------------------------------------------------------------------------------------------
// Rivals

void NetFriend::getEnemyListResp(QXByteArray& reader) {
    // At most MAX_ENEMIES records are read: a count of 14 reads 10 and leaves the rest of the
    // message unread.
    const std::size_t count = std::min<std::size_t>(reader.readUShort(), MAX_ENEMIES);
    json rivals = json::array();
    for (std::size_t i = 0; i < count; ++i) rivals.push_back(readFriendRecord(reader, false));

    // Taken out before it is called, so the callback can start a new request without its fresh
    // slot being lost. For an empty reply the callback is dropped uncalled and the old rival list
    // stays.
    EnemyListCallback callback = net::takeSlot(enemyListCallback);
    if (count > 0) {
        game.enemyList = std::move(rivals);
        if (callback) callback(game.enemyList);
        ::Net.dispatchEvent(NetConnection::FRIENDEVENT);
    }
    // Reached for an empty reply as well, since reqEnemyList may have put up the wait tip whatever
    // the answer is.
    utils::resetWaitTip();
}

// ---------------------------------------------------------------------------------------------
// Friend requests

void NetFriend::addFriendResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result != RESULT_OK) {
        // A failure drops the callback uncalled, so it can't be run by the reply to a later
        // request.
        addFriendCallback = nullptr;
        showErrorToast(ERROR_MSG, result, ADD_FAILED_TEXT);
        return;
    }
    // The gold is read first: a reply cut before it fails whole and keeps the slot.
    const std::uint64_t gold = reader.readInt64();
    // Runs before the gold is stored, so a callback that reads game.player still finds the old
    // amount.
    if (auto callback = net::takeSlot(addFriendCallback)) callback(result);
    if (!game.player.is_object()) game.player = json::object();
    game.player["vm"] = gold;
    utils::updateMyInfo();
}

// The gift id decides the kind of notice. Above 0 the gift pack is credited at once and no
// question is asked; with 0 the player gets a dialog and the answer goes back to the server.
void NetFriend::receivedAddFriend(QXByteArray& reader) {
    const std::int64_t uid = reader.readUInt();
    const std::int64_t giftId = reader.readUInt();
    const std::string nickname = reader.readStringUShort();
    const int giftCount = reader.readUByte();
    const std::int32_t charm = reader.readInt();

    if (giftId > 0) {
        if (!game.player.is_object()) game.player = json::object();
        addOwnGift(giftId, giftCount);
        // The charm received is the new value itself and replaces the old one, while the gift
        // count above is an amount to add.
        game.player["charm"] = charm;
        // A gift without a configured name gives an empty name in the toast, not an error.
        auto name = Constants::GIFT_CONFIG.find(static_cast<int>(giftId));
        toast(Language::format("SEND_GIFT_ADD_FRIEND", nickname, giftCount,
                               name != Constants::GIFT_CONFIG.end() ? name->second : std::string_view()));
        utils::updateMyInfo(game.uid ? json(*game.uid) : json(), true);
        return;
    }
    // The uid is captured by value because the buttons are pressed long after this handler has
    // returned.
    showConfirm([uid] { ::Net.reqAnswerFriend(uid, 1); }, [uid] { ::Net.reqAnswerFriend(uid, 0); }, "同意",
                "【" + nickname + "】请求添加您为好友？");
}

void NetFriend::answerFriendResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    const std::int64_t uid = reader.readUInt();
    const std::string nickname = reader.readStringUShort();
    // Acceptance only shows a toast; the new friend's record is entered by notifyFriendInfo when
    // that notice comes. Any other result counts as a refusal, and its time is kept under the uid.
    if (result == RESULT_OK) {
        toast("【" + nickname + "】同意添加你为好友");
        return;
    }
    toast("【" + nickname + "】拒绝添加你为好友");
    ::Net.refuseFriendList[uid] = utils::unixSeconds();  // on the scheduler, like the wait it starts
}

void NetFriend::notifyFriendInfo(QXByteArray& reader) {
    json r = json::object();
    r["uid"] = reader.readInt();
    r["nickname"] = reader.readStringUShort();
    r["avatar"] = reader.readStringUShort();
    r["gender"] = reader.readUByte();
    r["vm"] = reader.readInt64();
    r["online"] = reader.readUByte();
    const std::int64_t tableId = reader.readInt();
    r["tableId"] = tableId;
    r["descr"] = reader.readStringUShort();
    // The notice has no room field, so the room comes from the table id.
    r["roomId"] = roomIdOf(tableId);
    addToFrindList(std::move(r));
}

void NetFriend::addToFrindList(json record) {
    // A record without a readable uid is filed under "0".
    const std::int64_t uid = utils::wholeField(record, "uid").value_or(0);
    json& stored = friendMap()[keyOf(uid)];
    // The whole record is replaced, unlike in mergeFriend, so fields missing from the new one,
    // such as lastChatTs, are gone afterwards. From here `record` is moved from and only `stored`
    // may be used.
    stored = std::move(record);
    showInList(uid, stored);
    ::Net.dispatchEvent(NetConnection::FRIENDEVENT, FRIEND_LIST_CHANGED);
    // Saved after the dispatch, so changes a listener makes to friendState are saved with it.
    utils::setFriendList(game.friendState);
}

// ---------------------------------------------------------------------------------------------
// Removal

void NetFriend::deleteFriendResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    // Nothing is removed on failure: the friend stays in the list and the map.
    if (result != RESULT_OK) {
        showErrorToast(ERROR_MSG, result, DELETE_FAILED_TEXT);
        return;
    }
    toast(DELETE_OK_TEXT);
    if (deletedId) removeFromFrindList(*deletedId);
}

void NetFriend::notifyDeleteFriend(QXByteArray& reader) { removeFromFrindList(reader.readUInt()); }

// Used for the player's own deletion and for one by the other side. A uid that is not present is
// accepted: the erasures do nothing, but the events still go out and the unread count is still set
// to 0.
void NetFriend::removeFromFrindList(std::int64_t uid) {
    const std::string key = keyOf(uid);
    if (game.friendList.is_array()) {
        json& rows = game.friendList;
        for (auto it = rows.begin(); it != rows.end();) it = hasUid(*it, uid) ? rows.erase(it) : it + 1;
    }
    if (game.friendState.is_object()) game.friendState.erase(key);
    ::Net.dispatchEvent(NetConnection::FRIENDEVENT, FRIEND_LIST_CHANGED);
    utils::setFriendList(game.friendState);

    if (game.FriendChatTipNum.is_object() && game.FriendChatTipNum.contains(key)) {
        // The badge leaves the total before it is cleared: a total of 7 with a badge of 3 becomes
        // 4. In the other order 0 would be subtracted.
        game.totalFriendTipNum -= static_cast<int>(countAt(game.FriendChatTipNum, key));
        // Set to 0, not erased: seedBadge leaves an existing entry alone, so a friend added again
        // doesn't get the old badge back.
        game.FriendChatTipNum[key] = 0;
        game.receivedFriendChat = true;
    }
    if (!game.unReadFriendChatTipNum.is_object()) game.unReadFriendChatTipNum = json::object();
    game.unReadFriendChatTipNum[key] = 0;
    ::Net.dispatchEvent(NetConnection::FRIENDMSGEVENT, uid);
}

// ---------------------------------------------------------------------------------------------
// Invitations

void NetFriend::inviteFriendResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    // Stored before the callback runs, as the callback has no parameter and reads the result from
    // here.
    inviteResult = result;
    if (result == RESULT_OK)
        toast(INVITE_OK_TEXT);
    else
        showErrorToast(ERROR_MSG, result, INVITE_FAILED_TEXT);
    if (auto callback = net::takeSlot(inviteFriendCallback)) callback();
}

void NetFriend::notifyInviteFriendResp(QXByteArray& reader) {
    json entry = json::object();
    // The reads follow the wire order. The room is sent with this notice, so it isn't derived from
    // the table.
    entry["tableId"] = reader.readInt();
    entry["nickname"] = reader.readStringUShort();
    entry["roomId"] = reader.readInt();
    entry["minVm"] = reader.readInt();
    entry["topVm"] = reader.readInt();
    entry["uid"] = reader.readInt();
    entry["type"] = INVITATION_ENTRY_TYPE;
    const std::string text = "您的好友【" + entry["nickname"].get<std::string>() + "】邀请您请往私人场博弈!";
    // The entry is copied into the step because it is used only when the player accepts. There is
    // no step for declining, so no answer is sent to the inviter from here.
    showConfirm([entry] { ::Net.dispatchEvent(NetConnection::ENTRYEVENT, entry); }, nullptr, "前往", text);
}

// ---------------------------------------------------------------------------------------------

void NetFriend::initFriendMsgFun() {
    // Callbacks left from before this call are dropped, so a reply after it can't run one whose
    // owner may be gone.
    enemyListCallback = nullptr;
    addFriendCallback = nullptr;
    inviteFriendCallback = nullptr;
    inviteResult = 0;
    deletedId.reset();
    utils::listHooks.reqFriendList = [] { ::Net.reqFriendList(); };

    NetConnection& net = ::Net;
    const std::pair<int, void (NetFriend::*)(QXByteArray&)> handlers[] = {
        {NET_CONFIG::MSG_RESP_FRIEND_LIST, &NetFriend::getOnlineFriendListResp},
        {NET_CONFIG::MSG_NOTIFY_FRIEND_STATUS, &NetFriend::notifyFriendStatus},
        {NET_CONFIG::MSG_RESP_ENEMY_LIST_RESULT, &NetFriend::getEnemyListResp},
        {NET_CONFIG::MSG_RESP_ADD_FRIEND, &NetFriend::addFriendResp},
        {NET_CONFIG::MSG_NOTIFY_ADD_FRIEND, &NetFriend::receivedAddFriend},
        {NET_CONFIG::MSG_NOTIFY_ANSWER_ADD_FRIEND, &NetFriend::answerFriendResp},
        {NET_CONFIG::MSG_NOTIFY_SEND_ONE_FRIEND, &NetFriend::notifyFriendInfo},
        {NET_CONFIG::MSG_RESP_DELETE_FRIEND, &NetFriend::deleteFriendResp},
        {NET_CONFIG::MSG_NOTIFY_DELETE_FRIEND, &NetFriend::notifyDeleteFriend},
        {NET_CONFIG::MSG_RESP_INVITE_FRIEND_GAME, &NetFriend::inviteFriendResp},
        {NET_CONFIG::MSG_NOTIFY_INVITE_FRIEND_GAME, &NetFriend::notifyInviteFriendResp},
    };
    // The member pointer is copied into each lambda, since the table is local and ends with this
    // function. `this` is captured as it is, so the object must outlive the entries in the handler
    // tables.
    for (const auto& [id, handler] : handlers)
        net.addMsgFun(id, [this, handler = handler](QXByteArray& r) { (this->*handler)(r); });
}
