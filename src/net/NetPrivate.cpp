/*
 * Sends the private-table requests and turns their replies into changes of `game`, toasts and a
 * callback. A request with a body is built, then checked, and only then takes the callback slot
 * and goes out. Replies arrive through the handlers that initPrivateMsgFun registers, and each
 * body must be read in exact wire order. The page list and the search leave under the same message
 * id but are answered under two; both answers go to privateRoomCb, which the page list empties and
 * the search leaves set.
 */
#include "net/NetPrivate.h"

#include <utility>
#include <vector>

#include "engine/CheckedMath.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/Frame.h"
#include "net/NET_CONFIG.h"
#include "net/FeatureHelpers.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

// Entries hold strings and so differ in length: each read must end exactly where the next entry
// begins. A count of 0 gives an empty array, not null.
json readEntries(QXByteArray& reader, int count) {
    json entries = json::array();
    for (int i = 0; i < count; ++i) entries.push_back(NetPrivate::readPrivateEntry(reader));
    return entries;
}

}  // namespace

json NetPrivate::readPrivateEntry(QXByteArray& reader) {
    json e = json::object();
    e["owner"] = reader.readInt();
    e["tableId"] = reader.readInt();
    e["playerCount"] = reader.readUByte();
    e["cellVm"] = reader.readInt();
    e["needpwd"] = reader.readUByte();
    const std::int32_t expireTime = reader.readInt();
    e["expireTime"] = expireTime;
    // Turns the seconds left into a fixed moment, so the entry stays right however long it sits in
    // the list: read at 1000 with 600 left, it ends at 1600.
    e["endTime"] = ::Net.noticeHooks.unixNow() + expireTime;
    e["minVm"] = reader.readInt();
    e["tableName"] = reader.readStringUShort();
    // It must still be read, since the next entry starts right behind it.
    reader.readStringUShort();  // the table's password: not kept
    return e;
}

// --- requests ---------------------------------------------------------------------------------

bool NetPrivate::requestPrivateRoomList(PrivateRoomCallback callback, std::optional<std::int64_t> page,
                                        std::optional<std::int64_t> roomid) {
    RequestBody body;
    // A room id wins over a page: page 3 with room id 77 goes out as 0 and 77.
    if (roomid)
        body.u8(0).i32(*roomid);
    else
        body.u8(page.value_or(FIRST_PAGE)).i32(0);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_ROOM_LIST, body)) return false;
    // Set only once the body has passed. A second request sent before the first is answered
    // replaces the first one's callback.
    privateRoomCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_ROOM_LIST, body);
    return true;
}

bool NetPrivate::onCreatePrivateRoom(CreateCallback callback, const PrivateRoomSettings& room) {
    RequestBody body;
    body.i32(room.roomid).stringUShort(room.name).stringUShort(room.pwd);
    // The fields carry no names on the wire, so their order here is all that tells them apart.
    for (std::int64_t value : {room.dizhu, room.dingzhu, room.kebilunshu, room.zuidaluanshu, room.zuixiaoxiedai,
                               room.waittime})
        body.i32(value);
    body.u8(room.payType).u16(room.payHour);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, body)) return false;
    createPrivateCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_APPLY_PWD_TABLE, body);
    return true;
}

void NetPrivate::deletedPrivateRoom(DeleteCallback callback) {
    deletedRoomCb = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_DELETE_PRI_TABLE);
}

// Takes no callback: the result goes to whatever privateRoomCb holds when the search reply comes
// in.
bool NetPrivate::onPrivateRoomSearch(std::string_view name) {
    RequestBody body;
    body.raw(name);
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_ROOM_LIST, body)) return false;
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_ROOM_LIST, body);
    return true;
}

// --- replies ----------------------------------------------------------------------------------

void NetPrivate::onPrivateRoomListResp(QXByteArray& reader) {
    PrivateRoomAnswer answer;
    answer.result = reader.readUByte();
    if (answer.result == 1) {
        const int total = reader.readUShort();
        const int count = reader.readUShort();
        const int perPage = reader.readUByte();
        // The page is read whole before anything changes, so a cut-off reply changes nothing.
        json entries = readEntries(reader, count);
        game.privateTotalroom = total;
        game.privatePageroomCount = perPage;
        if (count == 0) return;
        if (!game.privateList.is_array()) game.privateList = json::array();
        // Pages add up in privateList. Nothing here clears it or drops duplicates, so a caller
        // that starts again from the first page has to empty it first.
        for (json& e : entries) game.privateList.push_back(std::move(e));
        answer.count = count;
    } else {
        showErrorToast(ERROR_MSG, reader.readUInt(), "");
    }
    // The slot is emptied before the call, so a callback may ask for the next page and its new
    // slot survives.
    if (auto callback = net::takeSlot(privateRoomCb)) callback(answer);
}

void NetPrivate::onSearchPrivateRoomResp(QXByteArray& reader) {
    PrivateRoomAnswer answer;
    answer.result = reader.readUByte();
    // A refused search is silent: no toast, and the callback is not run.
    if (answer.result != 1) return;
    reader.readUShort();
    const int count = reader.readUShort();
    reader.readUByte();
    answer.list = readEntries(reader, count);
    // A copy is called and the slot stays set, so later search replies reach the same callback;
    // the copy also keeps it alive if it replaces the slot while running.
    if (auto callback = privateRoomCb) callback(answer);
}

void NetPrivate::onCreatePrivateRoomResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    json room = json::object();
    if (result == 1) {
        room["owner"] = reader.readInt();
        room["tableId"] = reader.readInt();
        room["playerCount"] = reader.readUByte();
        room["baseAnte"] = reader.readInt();
        room["needpwd"] = reader.readUByte();
        const auto gold = static_cast<std::int64_t>(reader.readInt64());
        const std::int64_t diamonds = reader.readInt();
        room["name"] = reader.readCString();
        if (!game.player.is_object()) game.player = json::object();
        const std::int64_t oldDiamonds = utils::wholeField(game.player, "rm").value_or(0);
        // The server's new figures are kept as they are; the charge shown is their
        // difference, left out of the toast when it does not fit 64 bits.
        const auto charged = [](const char* text, std::optional<std::int64_t> amount) {
            utils::showToast(amount ? text + std::to_string(*amount) : std::string(text));
        };
        // A changed diamond balance means the table was paid in diamonds, otherwise in gold. With
        // 30 diamonds before and 25 now, the toast shows 5 and only rm is stored; with 30 both
        // times, 10000 gold falling to 8000 shows 2000 and only vm is stored.
        if (diamonds != oldDiamonds) {
            charged(CREATED_DIAMONDS_TEXT, engine::checkedSub(oldDiamonds, diamonds));
            game.player["rm"] = diamonds;
        } else {
            charged(CREATED_GOLD_TEXT, engine::checkedSub(utils::ownGold().value_or(0), gold));
            game.player["vm"] = gold;
        }
        // Comes after the new balance is stored, so that the redraw can show it.
        utils::updateMyInfo();
    } else {
        showErrorToast(ERROR_CREATE_PRIVATE, reader.readUInt(), CREATE_FAILED_TEXT);
    }
    if (auto callback = net::takeSlot(createPrivateCb)) callback(result, room);
}

void NetPrivate::deletedPrivateRoomResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    if (result == 1)
        utils::showToast(DELETED_TEXT);
    else
        showErrorToast(DELETED_CREATE_PRIVATE, reader.readUInt(), DELETE_FAILED_TEXT);
    if (auto callback = net::takeSlot(deletedRoomCb)) callback(result);
}

// ---------------------------------------------------------------------------------------------

void NetPrivate::initPrivateMsgFun() {
    // Callbacks still waiting from before are dropped without being run.
    privateRoomCb = nullptr;
    createPrivateCb = nullptr;
    deletedRoomCb = nullptr;

    NetConnection& net = ::Net;
    net.addMsgFun(NET_CONFIG::MSG_RESP_ROOM_LIST, [this](QXByteArray& r) { onPrivateRoomListResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_SEARCH_PRI_TABLE, [this](QXByteArray& r) { onSearchPrivateRoomResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_APPLY_PWD_TABLE, [this](QXByteArray& r) { onCreatePrivateRoomResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_DELETE_PRI_TABLE, [this](QXByteArray& r) { deletedPrivateRoomResp(r); });
}
