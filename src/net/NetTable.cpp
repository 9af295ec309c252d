/*
 * Turns the server's card-table messages into calls on the running table layer and sends the
 * player's table requests. A message body is read field by field into a JSON record. Hand notices
 * that carry a table number are then checked against `game.tableId`, and the record goes to a slot
 * of `tableHooks`, whose defaults mostly forward to the card table's own hooks. Refused requests
 * show a toast and give the controls back. `game` is the shared state: handlers look up the
 * current layer, room and player there when a message comes. initTableMsgFun must run before
 * messages can reach the handlers.
 */
#include "net/NetTable.h"

#include <algorithm>

#include "Constants.h"
#include "LanguageConfig.h"
#include "MainLayer.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "framework_extend/display.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/AppHooks.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "net/TableHooks.h"
#include "utils/LogPost.h"
#include "utils/PlayerValues.h"
#include "utils/PopupHooks.h"

namespace {

using Record = NetTable::Record;
namespace ID = NET_CONFIG;

// Number of seat blocks readGameEnd takes from the body. It has to equal what the server sends, or
// the table number after the blocks is read from the wrong bytes.
constexpr int kSeats = NET_CONFIG::GAME_PLAYER;
// Stakes in a chips notice; together they replace the whole `vmSteps` list of the room.
constexpr int kStepCount = 5;
constexpr int kKeepOpen = 1;       // close rule of a notice that neither its button nor a tap closes
constexpr int kNoticeDepth = 1999;

// --- field readers ---------------------------------------------------------------------------

std::int64_t u8(QXByteArray& r) { return r.readUByte(); }
std::int64_t i16(QXByteArray& r) { return r.readShort(); }
// The small readers widen to a signed 64-bit value, so the largest unsigned count, 4294967295,
// stays positive in a record.
std::int64_t u32(QXByteArray& r) { return r.readUInt(); }
std::int64_t i32(QXByteArray& r) { return r.readInt(); }
// Golds are signed counts; the reader's exact 64-bit read keeps every bit.
std::int64_t i64(QXByteArray& r) { return static_cast<std::int64_t>(r.readInt64()); }
// The bet counter of a notice: the server's round byte plus 1.
std::int64_t round(QXByteArray& r) { return u8(r) + 1; }

// Three card bytes and the hand type.
Record hand(QXByteArray& r) {
    // Cards land at indexes 0 to 2 and the hand type at index 3.
    Record cards = Record::array();
    for (int i = 0; i < 4; ++i) cards.push_back(u8(r));
    return cards;
}

std::string withoutLineFeeds(std::string text) {
    // std::remove only moves the kept characters forward, and erase cuts off the leftover tail:
    // "a\nb\n" becomes "ab". Other white space stays.
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// A notice read as a list of fields in wire order; a field without a name is read and dropped.
using FieldReader = Record (*)(QXByteArray&);
// The reader is a template argument rather than a captured value, so each instance is a plain
// function and fits the FieldReader pointer type.
template <std::int64_t (*Read)(QXByteArray&)>
Record number(QXByteArray& r) {
    return Read(r);
}
// ROUND gives 1 for a wire byte of 0 and 256 for 255, because the addition is done in 64 bits and
// does not wrap.
constexpr FieldReader U8 = number<u8>, I16 = number<i16>, U32 = number<u32>, I32 = number<i32>, I64 = number<i64>,
                      ROUND = number<round>, HAND = hand;
Record text(QXByteArray& r) { return r.readStringUShort(); }
Record nickname(QXByteArray& r) { return withoutLineFeeds(r.readStringUShort()); }

struct Field {
    const char* name;
    FieldReader read;
};

// Runs the readers strictly in list order, since the body holds no field names. Moving, adding or
// removing one entry shifts every field after it, so a list may change only together with the
// message layout.
Record readFields(QXByteArray& r, std::initializer_list<Field> fields) {
    Record rec = Record::object();
    for (const Field& f : fields) {
        // The read comes before the name check: a dropped field must still move the reader past
        // its bytes.
        Record value = f.read(r);
        if (f.name) rec[f.name] = std::move(value);
    }
    return rec;
}

// --- the running layer -----------------------------------------------------------------------

MainLayer* runningLayer() { return game.curLayer.get(); }

// A running main layer with seats: the card-table handlers act only on such a layer.
MainLayer* layerWithSeats() {
    // Two cases give null: no main layer is running, or it runs but its `players` is still null.
    // Callers therefore need just one test.
    MainLayer* layer = runningLayer();
    return layer && !layer->players.is_null() ? layer : nullptr;
}


// Gives the entry of `game.rooms` for the current table level, or null when no level is set or the
// level has no entry. Using find keeps a lookup from creating an empty room.
nlohmann::json* currentRoom() {
    if (!game.tableLevel) return nullptr;
    auto it = game.rooms.find(*game.tableLevel);
    return it == game.rooms.end() ? nullptr : &it->second;
}

void toast(const std::string& text) { Net.hooks.showToast(text); }

void send(int id, const RequestBody& body = RequestBody()) { Net.SocketSendLuaData(id, body); }

// The maintenance notice: empty first and second lines, the text third; its one button leads to
// the lobby and nothing closes it.
void showMaintenanceNotice(const std::string& text) {
    // The lobby switch is the action of the notice's button; kKeepOpen rules out the other ways of
    // closing it.
    auto notice = utils::popupHooks().notice([] { display::switchScene(display::kSceneHall); }, "", kKeepOpen,
                                             std::nullopt, nullptr, std::nullopt, "", text);
    // The tip layer is preferred as parent and the running scene is the fallback. With neither,
    // the notice is not attached to anything.
    engine::NodePtr parent = game.tipLayer ? game.tipLayer : engine::Director::instance().runningScene();
    if (parent && notice) parent->addChild(notice, kNoticeDepth);
}

// Builds the default slots. Each one looks up its target when it is called, not here, so hooks
// installed later on the table screen still take effect.
NetTable::TableHooks defaultTableHooks() {
    using H = NetTable::TableHooks;
    using S = TableScreenHooks;
    H h;
    // Each round-controller slot calls the card table's, as it is when the notice comes.
    const std::pair<H::Entry H::*, S::Entry S::*> entries[] = {
        {&H::onGameStart, &S::onGameStart}, {&H::onGameEnd, &S::onGameEnd},   {&H::onFollowVm, &S::onFollowVm},
        {&H::onAddVm, &S::onAddVm},         {&H::onGiveUp, &S::onGiveUp},     {&H::onCompareCard, &S::onCompareCard},
        {&H::onSeeCard, &S::onSeeCard},     {&H::onAllIn, &S::onAllIn},       {&H::notifyChips, &S::notifyChips},
        {&H::onReady, &S::onReady},         {&H::onEntry, &S::onEntry},       {&H::onKick, &S::onKick},
        {&H::onUpdatePlayer, &S::onUpdatePlayer}, {&H::onSendExpression, &S::onSendExpression}};
    for (const auto& entry : entries) {
        // The member pointer is copied into a local and captured by value, because `entries` is
        // gone once this function returns.
        S::Entry S::*screen = entry.second;
        h.*(entry.first) = [screen](MainLayer& layer, const Record& record) {
            (tableScreenHooks().*screen)(layer, record);
        };
    }
    // Set by hand because its extra `beKick` argument does not fit the common layer-and-record
    // signature of the table above.
    h.onLeave = [](MainLayer& layer, const Record& record, bool beKick) {
        tableScreenHooks().onLeave(layer, record, beKick);
    };
    h.reverseOperate = [](MainLayer& layer) { tableScreenHooks().reverseOperate(layer); };
    h.updatePlayerNetState = [](MainLayer& layer, int location, bool add) {
        tableScreenHooks().updatePlayerNetState(layer, location, add);
    };
    h.posToLocation = [](int seat) { return appHooks().posToLocation(seat); };
    h.updateMyInfo = [](std::int64_t uid, bool refresh) { utils::updateMyInfo(uid, refresh); };
    h.postError = [](const std::string& text) {
        ENGINE_LOG(Error) << text;
        ::postError(text);
    };
    // Does nothing unless the table scene is the one running, so a late notice cannot rebuild the
    // lobby or another scene.
    h.reloadScene = [] {
        if (display::runningSceneModule() == display::kSceneTable) display::rebuildRunningScene();
    };
    h.changeTable = [](std::optional<int> level, std::int64_t sessionId) { Net.changeTableHandle(level, sessionId); };
    h.showMaintenanceNotice = showMaintenanceNotice;
    return h;
}

}  // namespace

// Fills the slots at construction; initTableMsgFun later puts the same defaults back.
NetTable::NetTable() : tableHooks(defaultTableHooks()) {}

// ---------------------------------------------------------------------------------------------
// Readers

NetTable::Record NetTable::readGameStart(QXByteArray& r) {
    // Starts as JSON null and becomes an object with the first named assignment. The statements
    // below follow the wire order and must not be rearranged.
    Record rec;
    rec["tableVm"] = u32(r);
    rec["bankerPos"] = u8(r);
    rec["actorPos"] = u8(r);
    rec["sys_base_golds"] = u32(r);
    const std::int64_t count = u8(r);
    rec["plays_count"] = count;
    // Created as an array explicitly, so a count of 0 gives an empty list rather than null. With a
    // count of 3, the next three bytes become the chairs.
    Record chairs = Record::array();
    for (std::int64_t i = 0; i < count; ++i) chairs.push_back(u8(r));
    rec["player_chair"] = std::move(chairs);
    rec["tableId"] = i32(r);
    return rec;
}

NetTable::Record NetTable::readGameEnd(QXByteArray& r) {
    Record rec;
    rec["winner_tax"] = u32(r);
    Record players = Record::array();
    std::optional<std::int64_t> winPos, winVm;
    // Every seat has a block in the body, and the seat number is not sent: it is the loop index.
    for (int pos = 0; pos < kSeats; ++pos) {
        Record seat;
        seat["pos"] = pos;
        seat["vm"] = i64(r);
        // Signed, because a loss is negative. With results of -200, 500 and -300 in seats 0 to 2
        // and no gain after them, `winPos` is 1 and `winVm` is 500.
        const std::int64_t win = i32(r);
        seat["winVm"] = win;
        seat["tickets"] = u32(r);
        seat["playerCards"] = hand(r);
        players.push_back(std::move(seat));
        if (win > 0) {  // a later seat replaces an earlier one
            winPos = pos;
            winVm = win;
        }
    }
    rec["players"] = std::move(players);
    // Without a positive result both keys are missing, not null. Handlers get a const record,
    // where operator[] must not be used on a missing key, so they have to test with contains
    // first.
    if (winPos) {
        rec["winPos"] = *winPos;
        rec["winVm"] = *winVm;
    }
    rec["tableId"] = i32(r);
    return rec;
}

// `isAdd` is what notifyAddVm branches on: 0 is a follow, anything else a raise.
NetTable::Record NetTable::readAddScore(QXByteArray& r) {
    return readFields(r, {
        {"actorPos", U8},
        {"pos", U8},
        {"addGold", U32},
        {"totalGold", U32},
        {"curRound", ROUND},
        {"curGold", U32},
        {"isAdd", U8},
        {"vm", I64},
        {"tableAllVm", U32},
        {"tableId", I32}});
}

NetTable::Record NetTable::readGiveUp(QXByteArray& r) {
    return readFields(r, {
        {"actorPos", U8},
        {"pos", U8},
        {"curRound", ROUND},
        {"tableId", I32}});
}

NetTable::Record NetTable::readCompareCard(QXByteArray& r) {
    return readFields(r, {
        {"actorPos", U8},
        {"pos", U8},
        {"targetPos", U8},
        {"losePos", U8},
        {"curRound", ROUND},
        {"compareGold", U32},
        {"curGold", U32},
        {"vm", I64},
        {"totalGold", U32},
        {"tableAllVm", U32},
        {"tableId", I32}});
}

NetTable::Record NetTable::readLookCard(QXByteArray& r) {
    return readFields(r, {
        {"pos", U8},
        {"cards", HAND},
        {"tableId", I32}});
}

// `vm` is a 32-bit field here, unlike the 64-bit `vm` of the raise and compare records; the 64-bit
// value of this message is `actorVm`.
NetTable::Record NetTable::readAllIn(QXByteArray& r) {
    return readFields(r, {
        {"actorPos", U8},
        {"pos", U8},
        {"vm", U32},
        {"tableVm", U32},
        {"curRound", ROUND},
        {"curVm", U32},
        {"actorVm", I64},
        {"totalGold", U32},
        {"tableAllVm", U32},
        {"tableId", I32}});
}

// `roomid` is the key into `game.rooms`. The record has no `tableId`, so it cannot go through
// acceptsTable.
NetTable::Record NetTable::readTableChips(QXByteArray& r) {
    Record rec;
    rec["roomid"] = i32(r);
    rec["curGold"] = i32(r);
    Record steps = Record::array();
    for (int i = 0; i < kStepCount; ++i) steps.push_back(i32(r));
    rec["vmSteps"] = std::move(steps);
    return rec;
}

NetTable::Record NetTable::readSiteDown(QXByteArray& r) {
    return readFields(r, {
        {"uid", U32},
        {"gender", U8},
        {"vipType", U8},
        {nullptr, U32},  // avatar number: the avatar text below replaces it
        {"level", I16},
        {"vm", I64},
        {"pos", U8},
        {"gameState", U8},
        {"gamingVm", U32},
        {"avatar", text},
        {"nickname", nickname},
        {"addr", text},
        {"charm", I32}});
}

NetTable::Record NetTable::readUpdateGold(QXByteArray& r) {
    return readFields(r, {
        {"uid", I32},
        {"vm", I64},
        {"vipType", U8},
        {nullptr, I32},  // VIP expiry: not used
        {"rm", I32},
        {"depositGold", I64}});
}

// Gives a record only for result 1. For any other result it stops after the two uids and leaves
// the names and the seat unread.
std::optional<NetTable::Record> NetTable::readKick(QXByteArray& r) {
    const std::int64_t result = u8(r);
    i32(r);  // uid of the kicker and of the kicked player: the names below are used instead
    i32(r);
    if (result != 1) return std::nullopt;
    Record rec;
    rec["bekickname"] = r.readStringByte();
    rec["kickname"] = r.readStringByte();
    rec["pos"] = u8(r);
    return rec;
}

NetTable::Record NetTable::readPayExpression(QXByteArray& r) {
    return readFields(r, {
        {"pos", I32},
        {"targetPos", I32},
        {"index", U8},
        {"count", U8},
        {nullptr, I32}});  // gold after the expression: not used
}

// ---------------------------------------------------------------------------------------------
// Requests

void NetTable::readyHandle(ReadyCallback callback) {
    // Stored before the request goes out, so the reply finds it. It replaces an earlier callback,
    // and an empty one switches the call off.
    readyCb = std::move(callback);
    send(ID::MSG_REQ_GAME_READY);
}

void NetTable::lookHandle() { send(ID::MSG_REQ_LOOK_CARD); }

void NetTable::compareHandle(int pos) { send(ID::MSG_REQ_COMPARE_CARD, RequestBody().u8(pos)); }

void NetTable::addVmHandle(std::int64_t addvm, int times, int isAdd) {
    // Body order is the amount in 32 bits, then `times` and `isAdd` in one byte each.
    send(ID::MSG_REQ_ADD_SCORE, RequestBody().u32(addvm).u8(times).u8(isAdd));
}

void NetTable::giveupHandle() { send(ID::MSG_REQ_GIVE_UP); }

void NetTable::allInHandle() { send(ID::MSG_REQ_ALLIN); }

void NetTable::leaveTableHandle() { send(ID::MSG_REQ_LEAVE_CHAIR); }

void NetTable::toKickReq(std::int64_t targetUid) { send(ID::MSG_REQ_KICK_PLAYER, RequestBody().u32(targetUid)); }

void NetTable::reqOnlineReward(int getReward, OnLineCallback callback) {
    // There is one slot, so a second request sent before the first reply replaces the first
    // callback, and whichever reply comes first uses it up.
    onLineCb = std::move(callback);
    send(ID::MSG_REQ_REWARD_COIN, RequestBody().u8(getReward));
}

void NetTable::sendPayExpressionRet(std::int64_t uid, std::int64_t targetUid, int index, int count) {
    // Both uids go out as signed 32-bit values, while `index` and `count` have one byte each.
    send(ID::MSG_REQ_PAY_EXPRESSION, RequestBody().i32(uid).i32(targetUid).u8(index).u8(count));
}

// ---------------------------------------------------------------------------------------------
// Replies

void NetTable::readyHandleResp(QXByteArray& r) {
    // Read only to reach the code behind it.
    u8(r);  // result: the code tells
    const std::int64_t code = u32(r);
    if (code == ERROR_DEFIND::ERR_SYSTEM_REPAIR) {
        // The text is read only in the maintenance case. An empty one is replaced by the TING_MSG
        // entry of the language table, so the notice always gets that entry or the server's words.
        std::string text = r.readCString();
        if (text.empty()) text = std::string(Language::get("TING_MSG"));
        tableHooks.showMaintenanceNotice(text);
        game.respData = nullptr;
        Net.socketClose();
        // Leaves before the callback: on maintenance `readyCb` is not told anything, the notice
        // and the closed connection stand in for it.
        return;
    }
    if (readyCb) {
        // Works on a copy because the callback may call readyHandle again, which overwrites
        // `readyCb` while the old function is still running. Unlike `onLineCb`, it is kept for
        // further replies.
        ReadyCallback cb = readyCb;  // stays in place
        cb(code);
    }
}

void NetTable::lookcardresp(QXByteArray& r) {
    // Here 1 means accepted and every other value is a failure, whereas the compare, raise and
    // all-in replies treat only 0 as a failure.
    if (u8(r) == 1) return;
    u32(r);  // the code is not shown
    toast("看牌失败, 请重试");
}

// Acts only on a refusal: the error text is shown and the other action buttons come back, so the
// player can choose again. The outcome of an accepted compare arrives separately and is handled by
// onCompareCard.
void NetTable::onCompareCardResp(QXByteArray& r) {
    if (u8(r) != 0) return;
    const std::int64_t code = u32(r);
    toast(errorText(ERROR_MSG, code, "比牌失败, 请重试"));
    if (MainLayer* layer = runningLayer()) layer->setOtherOperateBtnState(true);
}

// A refused raise or follow is undone in steps: toast, error event for listeners, then the table's
// controls and its stake step. The last two need a card table and are skipped without one.
void NetTable::addVmResp(QXByteArray& r) {
    if (u8(r) != 0) return;
    const std::int64_t code = u32(r);
    toast(errorText(ERROR_ADDVM, code, "加注或跟注失败, 请重试"));
    Net.dispatchEvent(NetConnection::TABLE_ERROR_EVENT);
    if (MainLayer* table = tableScreenHooks().cardTable()) {
        tableHooks.reverseOperate(*table);
        tableScreenHooks().restoreStakeStep(*table);
    }
}

// Like addVmResp, but the text is fixed and no code is read. It also re-enables the other action
// buttons, and no stake step has to be restored.
void NetTable::onAllInCardResp(QXByteArray& r) {
    if (u8(r) != 0) return;
    toast("全压失败, 请重试");
    if (MainLayer* layer = runningLayer()) layer->setOtherOperateBtnState(true);
    Net.dispatchEvent(NetConnection::TABLE_ERROR_EVENT);
    if (MainLayer* table = tableScreenHooks().cardTable()) tableHooks.reverseOperate(*table);
}

// Registered for both the leave-chair and the leave-room reply; neither changes anything here.
void NetTable::LeaveResp(QXByteArray&) {}

void NetTable::toKickResp(QXByteArray& r) {
    if (u8(r) == 1) return;
    // The code is a single byte in this reply, not 32 bits as in the others. A code without an
    // entry in ERROR_KICK shows no toast.
    const std::int64_t code = u8(r);
    if (auto text = ERROR_KICK.find(code)) toast(std::string(*text));
}

void NetTable::reqOnlineRewardResp(QXByteArray& r) {
    const int result = static_cast<int>(u8(r));
    const std::int64_t gold = i32(r);
    const std::int64_t seconds = i32(r);
    const int isfinish = static_cast<int>(u8(r));
    // The slot is emptied before the call, so the callback may start another reqOnlineReward
    // without its new callback being wiped afterwards.
    OnLineCallback cb = std::move(onLineCb);
    onLineCb = nullptr;
    if (cb) cb(result, gold, seconds, isfinish);
}

// ---------------------------------------------------------------------------------------------
// Hand notices

bool NetTable::acceptsTable(const char* handler, const Record& record) {
    // A matching number passes silently. Otherwise the mismatch is posted, and the result depends
    // on the own table: a notice for table 7 is dropped while `game.tableId` is 9, but goes
    // through while it is 0 or less, when no table is known yet. The record must contain
    // `tableId`.
    const std::int64_t noticeTable = record["tableId"].get<std::int64_t>();
    if (noticeTable == game.tableId) return true;
    tableHooks.postError(std::string(handler) + " is this tableid: " + std::to_string(noticeTable) + " /  " +
                         std::to_string(game.tableId));
    return game.tableId <= 0;
}

void NetTable::gameStart(QXByteArray& r) {
    const Record rec = readGameStart(r);
    if (!acceptsTable("gameStart", rec)) return;
    if (MainLayer* layer = layerWithSeats()) {
        tableHooks.onGameStart(*layer, rec);
    } else {
        // The table scene builds its layer a frame after the switch: look once more.
        engine::Director::instance().scheduler().scheduleOnce(
            [this, rec] {
                if (MainLayer* later = layerWithSeats())
                    tableHooks.onGameStart(*later, rec);
                else
                    tableHooks.changeTable(game.tableLevel, game.sessionId);
            },
            kStartRetryDelay);
    }
    // Runs at once even when the layer is still awaited, so on the retry path the room is already
    // marked as playing and the old cards are gone before onGameStart sees the record.
    if (nlohmann::json* room = currentRoom()) (*room)["gameState"] = 1;
    game.myTableCards.clear();
}

void NetTable::onGameEnd(QXByteArray& r) {
    const Record rec = readGameEnd(r);
    if (!acceptsTable("onGameEnd", rec)) return;
    // Without seats to show the result on, the table scene is rebuilt instead.
    if (MainLayer* layer = layerWithSeats())
        tableHooks.onGameEnd(*layer, rec);
    else
        tableHooks.reloadScene();
    // Back to 0 whether or not a layer could show the end; gameStart sets the 1.
    if (nlohmann::json* room = currentRoom()) (*room)["gameState"] = 0;
}

void NetTable::notifyAddVm(QXByteArray& r) {
    const Record rec = readAddScore(r);
    if (!acceptsTable("notifyAddVm", rec)) return;
    MainLayer* layer = layerWithSeats();
    if (!layer) return;
    // Exactly one of the two slots runs for each notice, chosen by the flag byte.
    if (rec["isAdd"] == 0)
        tableHooks.onFollowVm(*layer, rec);
    else
        tableHooks.onAddVm(*layer, rec);
}

void NetTable::onGiveup(QXByteArray& r) {
    const Record rec = readGiveUp(r);
    if (!acceptsTable("onGiveup", rec)) return;
    if (MainLayer* layer = layerWithSeats()) tableHooks.onGiveUp(*layer, rec);
}

void NetTable::onCompareCard(QXByteArray& r) {
    const Record rec = readCompareCard(r);
    if (!acceptsTable("onCompareCard", rec)) return;
    if (MainLayer* layer = layerWithSeats()) tableHooks.onCompareCard(*layer, rec);
}

void NetTable::onLookCard(QXByteArray& r) {
    const Record rec = readLookCard(r);
    if (!acceptsTable("onLookCard", rec)) return;
    if (MainLayer* layer = layerWithSeats()) tableHooks.onSeeCard(*layer, rec);
}

void NetTable::onAllInCard(QXByteArray& r) {
    const Record rec = readAllIn(r);
    if (!acceptsTable("onAllInCard", rec)) return;
    // When no layer with seats is running, the card table is still asked to take back its pending
    // operation, if there is one.
    if (MainLayer* layer = layerWithSeats())
        tableHooks.onAllIn(*layer, rec);
    else if (MainLayer* table = tableScreenHooks().cardTable())
        tableHooks.reverseOperate(*table);
}

void NetTable::notifyChips(QXByteArray& r) {
    const Record rec = readTableChips(r);
    auto room = game.rooms.find(rec["roomid"].get<int>());
    // Stakes for a level that is not in the room list are ignored, both in the data and on the
    // screen.
    if (room == game.rooms.end()) return;
    room->second["vmSteps"] = rec["vmSteps"];
    // The room is updated before the layer hears of it, and a layer without seats is enough here,
    // unlike for the hand notices.
    if (MainLayer* layer = runningLayer()) tableHooks.notifyChips(*layer, rec);
}

// ---------------------------------------------------------------------------------------------
// Seat notices

void NetTable::playerStatusChange(QXByteArray& r) {
    const std::int64_t pos = u8(r);
    const std::int64_t status = u8(r);
    // Both bytes are already read; without seats there is nothing to mark and the status is not
    // kept.
    MainLayer* layer = layerWithSeats();
    if (!layer) return;
    const Record rec = {{"pos", pos}};
    switch (status) {
        case STATUS_READY:
            tableHooks.onReady(*layer, rec);
            // A ready player is evidently connected, so the offline mark goes too. The mark is
            // addressed by screen location, hence the conversion from the server's seat number.
            tableHooks.updatePlayerNetState(*layer, tableHooks.posToLocation(static_cast<int>(pos)), false);
            break;
        case STATUS_LEAVE_CHAIR:
            tableHooks.onLeave(*layer, rec, false);
            break;
        case STATUS_OFFLINE:
            tableHooks.updatePlayerNetState(*layer, tableHooks.posToLocation(static_cast<int>(pos)), true);
            break;
        default:
            break;
    }
}

void NetTable::onPlayerSiteDown(QXByteArray& r) {
    const Record rec = readSiteDown(r);
    if (MainLayer* layer = layerWithSeats()) tableHooks.onEntry(*layer, rec);
    // A seated friend: the friend record takes the fields the seat record also has.
    const std::string uid = std::to_string(rec["uid"].get<std::int64_t>());
    // The contains test comes first because operator[] below would otherwise add an empty record
    // for a player who is no friend.
    if (!game.friendState.is_object() || !game.friendState.contains(uid)) return;
    nlohmann::json& friendRecord = game.friendState[uid];
    if (!friendRecord.is_object()) return;
    // Only keys the friend record already has are overwritten. With `vm` and a key unknown to the
    // seat record, `vm` takes the new value and the other key stays as it was; `pos` is not added.
    for (auto& [key, value] : friendRecord.items())
        if (rec.contains(key)) value = rec[key];
}

void NetTable::updatePlayerGold(QXByteArray& r) {
    const Record gold = readUpdateGold(r);
    const std::int64_t uid = gold["uid"].get<std::int64_t>();
    if (MainLayer* layer = layerWithSeats())
        tableHooks.onUpdatePlayer(*layer, {{"uid", uid}, {"vm", gold["vm"]}, {"vipType", gold["vipType"]}});
    bool refresh = false;
    if (game.uid && *game.uid == uid) {
        // value() throws on anything but an object, so a missing player record is replaced by an
        // empty one first.
        if (!game.player.is_object()) game.player = nlohmann::json::object();
        // Has to be compared before the loop below stores the new value. A record without
        // `vipType` yields null, which differs from a number, so the first update also asks for a
        // refresh.
        refresh = game.player.value("vipType", nlohmann::json()) != gold["vipType"];
        for (const char* field : {"vm", "rm", "depositGold", "vipType"}) game.player[field] = gold[field];
    }
    // Called for every uid, but `refresh` can be true only for the own player.
    tableHooks.updateMyInfo(uid, refresh);
}

void NetTable::SysLeaveResp(QXByteArray& r) {
    u8(r);
    toast("系统踢掉");
    // The toast is shown in any scene; the seat is cleared only at a table.
    if (game.currentScene != Constants::GAME_STATE::IN_TABLE) return;
    MainLayer* layer = layerWithSeats();
    if (!layer) return;
    // Stays null when the own record is missing or has no seat, so onLeave must be ready for a
    // null `pos`.
    const nlohmann::json ownSeat = game.player.is_object() ? game.player.value("pos", nlohmann::json()) : nullptr;
    tableHooks.onLeave(*layer, {{"pos", ownSeat}}, true);
}

void NetTable::notifyKick(QXByteArray& r) {
    const std::optional<Record> rec = readKick(r);
    // A failed kick gives no record and is ignored, as is one that arrives away from the table.
    if (!rec || game.currentScene != Constants::GAME_STATE::IN_TABLE) return;
    if (MainLayer* layer = layerWithSeats()) tableHooks.onKick(*layer, *rec);
}

void NetTable::respPayExpressionRet(QXByteArray& r) {
    const Record rec = readPayExpression(r);
    if (MainLayer* layer = runningLayer()) tableHooks.onSendExpression(*layer, rec);
}

// ---------------------------------------------------------------------------------------------
// Registration

void NetTable::initTableMsgFun() {
    // Drops callbacks left from earlier requests, so a reply after the reset cannot call into a
    // screen that has gone.
    readyCb = nullptr;
    onLineCb = nullptr;
    // Any slot replaced before this call is lost; replacements have to be made afterwards.
    tableHooks = defaultTableHooks();

    using Member = void (NetTable::*)(QXByteArray&);
    // Wraps a member function as a handler bound to this object, which must therefore outlive its
    // registration.
    auto bind = [this](Member m) { return [this, m](QXByteArray& r) { (this->*m)(r); }; };

    // The list an id stands in decides how it is registered: these go through addMsgRoomFun, those
    // of the second list through addMsgFun. Except for the chips, every handler here checks the
    // table number.
    const std::pair<int, Member> held[] = {
        {ID::MSG_NOTIFY_GAME_START, &NetTable::gameStart},
        {ID::MSG_NOTIFY_GAME_END, &NetTable::onGameEnd},
        {ID::MSG_NOTIFY_ADD_SCORE, &NetTable::notifyAddVm},
        {ID::MSG_NOTIFY_GIVE_UP, &NetTable::onGiveup},
        {ID::MSG_NOTIFY_COMPARE_CARD, &NetTable::onCompareCard},
        {ID::MSG_NOTIFY_LOOK_CARD, &NetTable::onLookCard},
        {ID::MSG_NOTIFY_ALLIN, &NetTable::onAllInCard},
        {ID::MSG_NOTIFY_TABLE_CHIPS, &NetTable::notifyChips},
    };
    // Replies to the player's own requests and seat notices. LeaveResp stands here twice, once for
    // each leave reply.
    const std::pair<int, Member> immediate[] = {
        {ID::MSG_RESP_LEAVE_CHAIR, &NetTable::LeaveResp},
        {ID::MSG_RESP_LEAVE_ROOM, &NetTable::LeaveResp},
        {ID::MSG_NOTIFY_STATUS_CHANGE, &NetTable::playerStatusChange},
        {ID::MSG_RESP_ALLIN, &NetTable::onAllInCardResp},
        {ID::MSG_NOTIFY_SITEDOWN_CHAIR, &NetTable::onPlayerSiteDown},
        {ID::MSG_RESP_ADD_SCORE, &NetTable::addVmResp},
        {ID::MSG_RESP_COMPARE_CARD, &NetTable::onCompareCardResp},
        {ID::MSG_RESP_LOOK_CARD, &NetTable::lookcardresp},
        {ID::MSG_RESP_GAME_READY, &NetTable::readyHandleResp},
        {ID::MSG_NOTIFY_SYS_PLEASE_LEAVE, &NetTable::SysLeaveResp},
        {ID::MSG_NOTIFY_KICK, &NetTable::notifyKick},
        {ID::MSG_RSP_KICK_PLAYER, &NetTable::toKickResp},
        {ID::MSG_NOTIFY_UPDATE_GOLD, &NetTable::updatePlayerGold},
        {ID::MSG_RESP_REWARD_COIN, &NetTable::reqOnlineRewardResp},
        {ID::MSG_RESP_PAY_EXPRESSION_RET, &NetTable::respPayExpressionRet},
    };
    for (const auto& [id, member] : held) Net.addMsgRoomFun(id, bind(member));
    for (const auto& [id, member] : immediate) Net.addMsgFun(id, bind(member));
}
