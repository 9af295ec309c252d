/*
 * Turns the banker table's wire messages into named JSON events and the client's actions into
 * request frames. initBankerroomMsgFun ties message ids to handlers; a handler takes its fields
 * off the reader through the small helpers, builds JSON and hands it to dispatch. Requests build a
 * RequestBody and leave through send. What is shared with the rest of the client sits in `game`:
 * the own uid, which is only read here, and the own gold, which setOwnGold writes. Each read takes
 * the next bytes, so the order of the read calls is the message layout, and swapping two of them
 * shifts the later fields.
 */
#include "net/NetBankerroom.h"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/WaitTip.h"

using nlohmann::json;
namespace ID = NET_BANKERROOM_CONFIG;

namespace {

// These counts belong to the wire layout, not just to the loops: the messages carry no count for
// areas, seats, chip values, hand cards or chart rows, so a changed value misplaces whatever is
// read afterwards.
constexpr int AREAS = 4;
constexpr int SEATS = 4;
constexpr int CHIPS = 5;
constexpr int HAND_SIZE = 5;
constexpr int CHART_ROWS = 10;

void dispatch(const char* event, json payload) { ::Net.dispatchEvent(event, payload); }

// Amounts of this kind take 64 bits on the wire. The cast to a signed type keeps an amount below
// zero negative in the JSON number.
std::int64_t gold(QXByteArray& r) { return static_cast<std::int64_t>(r.readInt64()); }

// The whole field, trailing NULs included.
std::string nickname(QXByteArray& r) { return r.readString(ID::NICKNAME_SIZE); }

// Cuts at the first NUL; a text without one comes back whole, and one that starts with NUL becomes
// empty. Callers read the full fixed-size field first and cut afterwards, so the reader still
// stands at the next field.
std::string beforeNul(std::string text) {
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

std::string avatar(QXByteArray& r) { return beforeNul(r.readString(ID::AVATAR_SIZE)); }

// Starting from json::array() matters: with a count of 0 the result is an empty array rather than
// null.
json int32s(QXByteArray& r, int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(r.readInt());
    return list;
}

// Each byte becomes a number from 0 to 255, not a character: the bytes 1, 2, 3 give the array
// [1,2,3].
json bytes(QXByteArray& r, int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(r.readUByte());
    return list;
}

json areaTotals(QXByteArray& r) { return int32s(r, AREAS); }

// The client counts chairs and areas from 1, the server from 0. Widened before the step, so
// even the largest figure a 32-bit field can hold counts up instead of overflowing.
std::int64_t fromOne(std::int32_t serverIndex) { return std::int64_t{serverIndex} + 1; }

// How many chips of each chip value lie on one area.
json areaBetsByChip(QXByteArray& r) {
    // Keys follow the wire order, so the five numbers 3, 0, 0, 1, 0 give type1 = 3 and type4 = 1,
    // with the zero entries kept.
    json bets = json::object();
    for (int chip = 1; chip <= CHIPS; ++chip) bets["type" + std::to_string(chip)] = r.readInt();
    return bets;
}

// Here vip stands between the gold and the nickname. applyBankerInfoResp has the same five fields
// with vip last, so the two layouts cannot share this reader.
json bankerQueueEntry(QXByteArray& r) {
    json e;
    e["uid"] = r.readInt();
    e["vm"] = gold(r);
    e["vip"] = r.readInt();
    e["nickname"] = nickname(r);
    e["avatar"] = avatar(r);
    return e;
}

json bankerQueue(QXByteArray& r) {
    // The queue length is a signed 32-bit number, unlike the one-byte counts of the other lists.
    // Zero or a negative count reads no entry and gives an empty array.
    const std::int32_t count = r.readInt();
    json list = json::array();
    for (std::int32_t i = 0; i < count; ++i) list.push_back(bankerQueueEntry(r));
    return list;
}

// One occupied seat of the guest list. The chair goes from 0-based to 1-based, so wire chair 0
// becomes chairid 1; the trailing gender byte has to be read even if a screen ignores it, or the
// next entry starts one byte early.
json seatedPlayer(QXByteArray& r) {
    json e;
    e["chairid"] = fromOne(r.readInt());
    e["vm"] = gold(r);
    e["nickname"] = nickname(r);
    e["avatar"] = avatar(r);
    e["uid"] = r.readInt();
    e["gender"] = r.readUByte();
    return e;
}

// The change is a signed 32-bit number, so a loss arrives as a negative value; it is not a 64-bit
// balance like the ones gold reads.
json settlementEntry(QXByteArray& r) {
    json e;
    e["changeVm"] = r.readInt();
    e["nickname"] = nickname(r);
    e["uid"] = r.readInt();
    return e;
}

// Uses the keys gold and headerpic where the other player records use vm and avatar. The picture
// name also keeps its whole fixed-size field, since it does not pass through beforeNul.
json offSeatPlayer(QXByteArray& r) {
    json e;
    e["gold"] = gold(r);
    e["nickname"] = nickname(r);
    e["headerpic"] = r.readString(ID::AVATAR_SIZE);
    return e;
}

// Reads the result byte; a refusal shows its text and ends the handling.
bool accepted(QXByteArray& r, const ErrorText::CodeTable& table, std::string_view fallback) {
    // Has to be the first read of a reply, because the result byte leads the body. A caller must
    // return on false: the fields it would read next are meant for the accepted case.
    const int result = r.readUByte();
    if (result == 0) return true;
    showErrorToast(table, result, fallback);
    return false;
}

void setOwnGold(std::int64_t value) {
    // Indexing by key works on a JSON object or null but throws on other JSON types, so anything
    // that is not an object is replaced first. An existing record keeps its other keys.
    if (!game.player.is_object()) game.player = json::object();
    game.player["vm"] = value;
}

void send(int id, const RequestBody& body = RequestBody()) { ::Net.SocketSendLuaData(id, body); }

}  // namespace

// --- requests ---------------------------------------------------------------------------------

void NetBankerroom::toLeaveBankerroom() { send(ID::MSG_NOTIFY_LEAVE_ROOM); }

void NetBankerroom::notifyLeaveBankerroom() { send(ID::MSG_NOTIFY_LEAVE_ROOM); }

// Callers pass the 1-based numbers the screens use. Area 2, amount 500, chip index 3 is sent as 1,
// 500, 2; an area or chip index of 0 would become -1, which does not fit the unsigned byte.
void NetBankerroom::XZBanker(std::int64_t amount, std::int64_t area, std::int64_t chipIndex) {
    send(ID::MSG_REQ_XZ, RequestBody().u8(area - 1).i32(amount).u8(chipIndex - 1));
}

void NetBankerroom::applyBankerReq(std::int64_t uid) { send(ID::MSG_REQ_GET_BANKER, RequestBody().i32(uid)); }

void NetBankerroom::applyBankerDownReq(std::int64_t uid) {
    send(ID::MSG_REQ_CANCEL_BANKER, RequestBody().i32(uid));
}

// The chair is sent as given, without the step of 1 that the bet request makes. A caller starting
// from a chairid of an event must subtract 1 first: chairid 1 is chair 0 here.
void NetBankerroom::applySitDownReq(std::int64_t uid, std::int64_t chair) {
    send(ID::MSG_REQ_APPLYSIT_UP, RequestBody().i32(uid).i32(chair));
}

void NetBankerroom::applySitUpReq() { send(ID::MSG_REQ_APPLYUNSIT_UP); }

void NetBankerroom::applyOffsitPlayerReq() { send(ID::MSG_REQ_GAME_OFFSITPLAYER); }

void NetBankerroom::gameChatInfoReq(std::string_view text) {
    // The uid is optional, and dereferencing it below is valid only once it is set.
    if (!game.uid) {
        ENGINE_LOG(Warn) << "Net: hundred-table chat line not sent: no own uid yet";
        return;
    }
    send(ID::MSG_RESP_GAME_CHATINFO_UP, RequestBody().i32(*game.uid).cString(text));
}

// --- handlers ---------------------------------------------------------------------------------

void NetBankerroom::notifyEnterBankerroom(QXByteArray& r) {
    json banker;
    banker["uid"] = r.readInt();
    banker["vm"] = gold(r);
    banker["nickname"] = nickname(r);
    banker["avatar"] = avatar(r);
    r.readInt();  // not used by the client
    banker["tableVm"] = areaTotals(r);
    // On entry this list is empty, not four zeros; xzBankerResp later sends four totals under the
    // same key, so a screen must cope with both lengths.
    banker["xzVmTb"] = json::array();
    const std::int64_t pool = gold(r);
    banker["syslottery"] = pool;

    // Comes after the last read, so the wait tip is reset only for a complete body, and before the
    // events that bring the table data to the screens.
    utils::resetWaitTip();
    dispatch(ID::BANKERINFOEVENT, banker);
    dispatch(ID::GAME_REWARDPOOL_EVENT, {{"vm", pool}});
}

void NetBankerroom::notifyBankerStart(QXByteArray& r) {
    const int leftTime = r.readUByte();
    dispatch(ID::BANKER_XZ_STAR, {{"leftTime", leftTime}});
}

// Takes the single byte of the body and raises no event.
void NetBankerroom::brcBankerEnd(QXByteArray& r) { r.readUByte(); }

void NetBankerroom::notifyXzData(QXByteArray& r) {
    json bets = json::array();
    // The body is 4 areas of 5 chip counts followed by the 4 area totals, 24 numbers in all. The
    // array index is the 0-based area, while the keys inside count chips from 1.
    for (int area = 0; area < AREAS; ++area) bets.push_back(areaBetsByChip(r));
    json tableVm = areaTotals(r);
    dispatch(ID::BANKER_XZ_STATUS, {{"sanjiaXZ", std::move(bets)}, {"tableVm", std::move(tableVm)}});
}

void NetBankerroom::xzBankerResp(QXByteArray& r) {
    if (!accepted(r, BANKER_ERROR, BET_FAILED_TEXT)) return;
    const std::int32_t area = r.readInt();
    const std::int64_t ownGold = gold(r);
    const std::int32_t amount = r.readInt();
    json ownBets = areaTotals(r);
    json tableVm = areaTotals(r);
    const std::int32_t chair = r.readInt();

    // The balance is stored before the events go out, so a listener that looks up game.player
    // during the event finds the new amount. The two later events share one payload.
    setOwnGold(ownGold);
    dispatch(ID::XZ_EVNET, {{"pos", chair}, {"idx", fromOne(area)}, {"xzvm", amount}});
    const json bets = {{"xzVmTb", std::move(ownBets)}, {"tableVm", std::move(tableVm)}};
    dispatch(ID::GAME_UPDATA_VM_EVENT, bets);
    dispatch(ID::UPDATE_XZ_INFO, bets);
}

void NetBankerroom::notifyBankerJs(QXByteArray& r) {
    const std::int32_t changeVm = r.readInt();
    const std::int32_t bankerChangeVm = r.readInt();
    // A one-byte count, so a settlement lists at most 255 players; 0 gives an empty playJSList and
    // the event is still raised.
    const int count = r.readUByte();
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(settlementEntry(r));
    dispatch(ID::JS_EVNET, {{"changeVm", changeVm}, {"bankerChangeVm", bankerChangeVm}, {"playJSList", std::move(list)}});
}

void NetBankerroom::applyBankerResp(QXByteArray& r) {
    if (!accepted(r, APPLYBANKER_ERROR, JOIN_QUEUE_FAILED_TEXT)) return;
    json list = bankerQueue(r);
    // The same event as in gameBankListResp, which sends it without a result key. Listeners must
    // therefore treat result as optional.
    dispatch(ID::SZ_BANKER_EVENT, {{"result", 0}, {"bankList", std::move(list)}});
}

void NetBankerroom::applyBankerDownResp(QXByteArray& r) {
    if (!accepted(r, APPLYBANKER_ERROR, LEAVE_QUEUE_FAILED_TEXT)) return;
    // The reply holds nothing beyond the result byte, so the event brings no new queue; the list
    // itself comes through SZ_BANKER_EVENT.
    dispatch(ID::XZ_BANKER_EVENT, {{"result", 0}});
}

void NetBankerroom::gameBankListResp(QXByteArray& r) {
    json list = bankerQueue(r);
    dispatch(ID::SZ_BANKER_EVENT, {{"bankList", std::move(list)}});
}

void NetBankerroom::applyBankerInfoResp(QXByteArray& r) {
    json banker;
    banker["uid"] = r.readInt();
    banker["vm"] = gold(r);
    banker["nickname"] = nickname(r);
    banker["avatar"] = avatar(r);
    banker["vip"] = r.readInt();
    dispatch(ID::NOTIFY_BANKER_EVENT, banker);
}

void NetBankerroom::applySitDownResp(QXByteArray& r) {
    if (!accepted(r, APPLY_ERROR, SIT_DOWN_FAILED_TEXT)) return;
    json seat;
    // Like seatedPlayer but without a gender byte at the end, which is why that helper is not
    // used: it would read one byte more than this layout has.
    seat["chairid"] = fromOne(r.readInt());
    seat["vm"] = gold(r);
    seat["nickname"] = nickname(r);
    seat["avatar"] = avatar(r);
    seat["uid"] = r.readInt();
    dispatch(ID::APPLY_SITDOWN_EVENT, seat);
}

void NetBankerroom::gameUnSitResp(QXByteArray& r) {
    if (!accepted(r, APPLY_ERROR, STAND_UP_FAILED_TEXT)) return;
    const std::int32_t uid = r.readInt();
    const std::int32_t chair = r.readInt();
    dispatch(ID::APPLY_UNSITDOWN_EVENT, {{"uid", uid}, {"chairid", fromOne(chair)}});
}

void NetBankerroom::gameGuestListResp(QXByteArray& r) {
    const int count = r.readUByte();
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(seatedPlayer(r));
    dispatch(ID::GAME_GUESTLIST_EVENT, list);
}

void NetBankerroom::applyOffsitPlayerResq(QXByteArray& r) {
    const int count = r.readUByte();
    const int index = r.readUByte();
    json players = json::array();
    // Both header bytes have to be read before the entries. The count also goes into the event
    // beside the list, and the index is passed on unchanged.
    for (int i = 0; i < count; ++i) players.push_back(offSeatPlayer(r));
    dispatch(ID::OFFSITPLAYER, {{"count", count}, {"index", index}, {"playerDatas", std::move(players)}});
}

void NetBankerroom::guestXZResp(QXByteArray& r) {
    json bet;
    bet["idx"] = r.readUByte();
    bet["vm"] = gold(r);
    bet["curVm"] = r.readInt();
    bet["tableVm"] = areaTotals(r);
    bet["chairid"] = r.readUByte();
    dispatch(ID::BROADCAST_XZ_EVENT, bet);
}

void NetBankerroom::gameStatusResp(QXByteArray& r) {
    const std::int32_t status = r.readInt();
    const int time = r.readUByte();
    dispatch(ID::GAME_STATUS_EVENT, {{"status", status}, {"time", time}});
}

void NetBankerroom::gameSeeCardResp(QXByteArray& r) {
    json banker = bytes(r, HAND_SIZE);
    json cards = json::array();
    for (int area = 0; area < AREAS; ++area) cards.push_back(bytes(r, HAND_SIZE));
    // The banker's hand comes first on the wire but goes last into the event: cards[0] to cards[3]
    // are the areas and cards[4] is the banker.
    cards.push_back(std::move(banker));
    dispatch(ID::GAME_SEECARD_EVENT, {{"cards", std::move(cards)}});
}

// The payload is the bare array of five numbers, with no key around it.
void NetBankerroom::gameChipResp(QXByteArray& r) { dispatch(ID::GAME_CHIP_EVENT, int32s(r, CHIPS)); }

void NetBankerroom::gameLotteryResp(QXByteArray& r) {
    json win;
    win["cbType"] = r.readUByte();
    win["winVm"] = gold(r);
    win["cardType"] = r.readUByte();
    win["uid"] = r.readInt();
    win["nickname"] = nickname(r);
    win["avatar"] = avatar(r);
    // This total is 32 bits wide, while the pool in gameRewardPoolResp and on entry takes 64 bits.
    win["totleLottery"] = r.readInt();
    dispatch(ID::GAME_LOTTERY_EVENT, win);
}

void NetBankerroom::gameGuestXZResp(QXByteArray& r) {
    json guest = json::array();
    for (int seat = 0; seat < SEATS; ++seat) {
        json areas = json::array();
        for (int area = 0; area < AREAS; ++area) areas.push_back(int32s(r, CHIPS));
        // The explicit json::array adds one more level around the areas, so a number is found at
        // guest[seat][0][area][chip], all indexes from 0. Dropping it changes the path for every
        // listener.
        guest.push_back(json::array({std::move(areas)}));
    }
    json tableVm = areaTotals(r);
    dispatch(ID::GAME_GUESTXZ_EVENT, {{"guest", std::move(guest)}, {"tableVm", std::move(tableVm)}});
}

void NetBankerroom::gameGuestXZRespNew(QXByteArray& r) {
    const int area = r.readUByte();
    const int chip = r.readUByte();
    json tableVm = areaTotals(r);
    const std::int32_t chair = r.readInt();
    // xzvm holds the 1-based chip index here, whereas XZ_EVNET carries the bet amount under that
    // key. Wire values area 0, chip 2, chair 1 become idx 1, xzvm 3, pos 2, and the nested banker
    // object repeats the area and chair.
    dispatch(ID::GAME_GUESTXZ_NEW_EVENT,
             {{"pos", fromOne(chair)},
              {"idx", area + 1},
              {"xzvm", chip + 1},
              {"banker", {{"tableVm", std::move(tableVm)}, {"idx", area + 1}, {"chairId", fromOne(chair)}}}});
}

void NetBankerroom::gameSanjiaResp(QXByteArray& r) {
    const std::int32_t players = r.readInt();
    dispatch(ID::GAME_SANJIA_NUMUPDATE_EVENT, {{"playerNum", players}});
}

void NetBankerroom::gameChartResp(QXByteArray& r) {
    json rows = json::array();
    // Ten rows of four bytes, one byte for each area, kept in the order received.
    for (int row = 0; row < CHART_ROWS; ++row) rows.push_back(bytes(r, AREAS));
    dispatch(ID::GAME_CHART_EVENT, rows);
}

void NetBankerroom::gameRewardPoolResp(QXByteArray& r) {
    const std::int64_t pool = gold(r);
    dispatch(ID::GAME_REWARDPOOL_EVENT, {{"vm", pool}});
}

void NetBankerroom::gamePlayerVmResp(QXByteArray& r) {
    const std::int64_t value = gold(r);
    const std::int32_t uid = r.readInt();
    // Balances of other players are dropped, and so is any balance that arrives before the own uid
    // is known.
    if (!game.uid || *game.uid != uid) return;
    setOwnGold(value);
    // The empty payload only signals that the balance changed. xzBankerResp raises the same event
    // with xzVmTb and tableVm, so listeners must check for those keys.
    dispatch(ID::GAME_UPDATA_VM_EVENT, json::object());
}

void NetBankerroom::gamePlayerExitRoomResp(QXByteArray& r) {
    // Refusal codes come from a table of their own, but the fallback text is the one gameUnSitResp
    // uses.
    if (!accepted(r, EXITROOM_ERROR, STAND_UP_FAILED_TEXT)) return;
    const std::int32_t uid = r.readInt();
    const std::int32_t chair = r.readInt();
    dispatch(ID::GAME_EXIT_ROOM_EVENT, {{"uid", uid}, {"chairid", fromOne(chair)}});
}

void NetBankerroom::gameChatInfoResp(QXByteArray& r) {
    json line;
    line["uid"] = r.readInt();
    line["gender"] = r.readUByte();
    // The cut is needed because the name is joined to the text below: without it the NUL padding
    // would stand between name and colon. "Ann" and "hi" give the content "Ann:hi".
    const std::string name = beforeNul(nickname(r));
    line["nickname"] = name;
    line["avatar"] = avatar(r);
    line["content"] = name + ":" + r.readCString();
    dispatch(ID::GAME_CHAT_INFO_EVENT, line);
}

// ---------------------------------------------------------------------------------------------

void NetBankerroom::initBankerroomMsgFun() {
    using Handler = void (NetBankerroom::*)(QXByteArray&);
    // The table handlers share one signature, so a single loop can register them all through a
    // member pointer.
    struct Entry {
        int id;
        Handler handler;
    };
    static constexpr Entry kHandlers[] = {
        {ID::MSG_NOTIFY_ENTER_ROOM, &NetBankerroom::notifyEnterBankerroom},
        {ID::MSG_NOTIFY_BRC_START, &NetBankerroom::notifyBankerStart},
        {ID::MSG_NOTIFY_BRC_JS, &NetBankerroom::brcBankerEnd},
        {ID::MSG_NOTIFY_TABLE_XZDATA, &NetBankerroom::notifyXzData},
        {ID::MSG_RESP_XZ, &NetBankerroom::xzBankerResp},
        {ID::MSG_NOTIFY_PLAYER_JS, &NetBankerroom::notifyBankerJs},
        {ID::MSG_RESP_GET_BANKER, &NetBankerroom::applyBankerResp},
        {ID::MSG_RESP_CANCEL_BANKER, &NetBankerroom::applyBankerDownResp},
        {ID::MSG_RESP_GAME_BANKLIST_DOWN, &NetBankerroom::gameBankListResp},
        {ID::MSG_NOTIFY_BANKER_DATA, &NetBankerroom::applyBankerInfoResp},
        {ID::MSG_RESP_APPLYSIT_DOWN, &NetBankerroom::applySitDownResp},
        {ID::MSG_REQ_APPLYUNSIT_DOWN, &NetBankerroom::gameUnSitResp},
        {ID::MSG_RESP_GAME_GUESTLIST_DOWN, &NetBankerroom::gameGuestListResp},
        {ID::MSG_RESP_GAME_OFFSITPLAYER, &NetBankerroom::applyOffsitPlayerResq},
        {ID::MSG_RESP_GUEST_XZ_DOWN, &NetBankerroom::guestXZResp},
        {ID::MSG_RESP_GAME_STATUS_DOWN, &NetBankerroom::gameStatusResp},
        {ID::MSG_RESP_GAME_SEECARD_DOWN, &NetBankerroom::gameSeeCardResp},
        {ID::MSG_RESP_GAME_CHIPS_DOWN, &NetBankerroom::gameChipResp},
        {ID::MSG_RESP_GAME_LOTTERY_DOWN, &NetBankerroom::gameLotteryResp},
        {ID::MSG_RESP_GAME_GUESTXZ_DOWN, &NetBankerroom::gameGuestXZResp},
        {ID::MSG_RESP_GAME_GUESTXZ_DOWN_NEW, &NetBankerroom::gameGuestXZRespNew},
        {ID::MSG_RESP_GAME_SANJIANUM, &NetBankerroom::gameSanjiaResp},
        {ID::MSG_RESP_GAME_CHART_DOWN, &NetBankerroom::gameChartResp},
        {ID::MSG_RESP_GAME_REWARDPOOL_DOWN, &NetBankerroom::gameRewardPoolResp},
        {ID::MSG_RESP_GAME_PLAYERVM_DOWN, &NetBankerroom::gamePlayerVmResp},
        {ID::MSG_NOTIFY_LEAVE_ROOM_DOWN, &NetBankerroom::gamePlayerExitRoomResp},
        {ID::MSG_RESP_GAME_CHATINFO_DOWN, &NetBankerroom::gameChatInfoResp},
    };
    NetConnection& net = ::Net;
    for (const Entry& e : kHandlers) {
        const Handler handler = e.handler;
        // The handler pointer is captured by value, but `this` is a plain pointer, so this object
        // must outlive the registered functions.
        net.addMsgFun(e.id, [this, handler](QXByteArray& r) { (this->*handler)(r); });
    }
    // Registered apart from the table because this answer reads nothing from the body and its
    // method takes no reader.
    net.addMsgFun(ID::MSG_NOTIFY_LEAVE_ROOM, [this](QXByteArray&) { notifyLeaveBankerroom(); });
    // The server's stand-up echo is answered as the stand-up request; its reply frees the seat.
    net.addMsgFun(ID::MSG_REQ_APPLYUNSIT_UP, [this](QXByteArray&) { applySitUpReq(); });
}
