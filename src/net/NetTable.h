#pragma once
// Card-table play: ready, look, follow, raise, compare, all-in, give up, leave the chair, kick,
// the online reward and paid expressions; their replies; and the notices that drive a hand
// and the seats. Part of the connection object: NetConnection derives from this class, so
// these are members of `Net`.
//
// Every notice is parsed whole into a record (a JSON object with the field names the round
// controller reads) before anything acts on it, so a body that ends early changes nothing.
// The records then go to the round controller `TableControl` together with the running main
// layer (`curLayer` of `game`), through the slots of `tableHooks`.
//
// Hand notices (769 start, 770 end, 771 bet, 773 give-up, 774 compare, 775 look, 801 all-in,
// and 610 bet steps) sit in the held-back table MsgRoomFun; the rest run at once. The seven
// that end with a table id are dropped (after an error-log post) when that id is not the
// table the client is at; while the client knows no table (tableId of `game` 0) they are
// posted and still handled.
//
// Record fields (seats are server seats 0..4; a hand is [card, card, card, hand type];
// curRound is the server's round byte plus 1; 64-bit golds are exact):
//   start      tableVm bankerPos actorPos sys_base_golds plays_count player_chair[] tableId
//   end        winner_tax players[5]{pos vm winVm tickets playerCards} winPos? winVm? tableId
//   bet        actorPos pos addGold totalGold curRound curGold isAdd vm tableAllVm tableId
//   compare    actorPos pos targetPos losePos curRound compareGold curGold vm totalGold
//              tableAllVm tableId
//   give-up    actorPos pos curRound tableId
//   look       pos cards tableId
//   all-in     actorPos pos vm tableVm curRound curVm actorVm totalGold tableAllVm tableId
//   bet steps  roomid curGold vmSteps[5]
//   seat       uid gender vipType avatar level vm pos gameState gamingVm nickname addr charm
//   kick       bekickname kickname pos
//   gold       uid vm vipType
//   expression pos (sender uid) targetPos (target uid) index count

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class MainLayer;
class QXByteArray;

class NetTable {
public:
    using Record = nlohmann::json;
    // Completion of the online reward: (result, gold, seconds until the next reward,
    // isfinish). The online-count request shares the slot and passes its result only.
    using OnLineCallback = std::function<void(int result, std::int64_t gold, std::int64_t seconds, int isfinish)>;
    using ReadyCallback = std::function<void(std::int64_t code)>;

    // --- readers (throw QXReadError when the body ends early) ---
    static Record readGameStart(QXByteArray& reader);    // 769
    static Record readGameEnd(QXByteArray& reader);      // 770
    static Record readAddScore(QXByteArray& reader);     // 771
    static Record readGiveUp(QXByteArray& reader);       // 773
    static Record readCompareCard(QXByteArray& reader);  // 774
    static Record readLookCard(QXByteArray& reader);     // 775
    static Record readAllIn(QXByteArray& reader);        // 801
    static Record readTableChips(QXByteArray& reader);   // 610
    static Record readSiteDown(QXByteArray& reader);     // 784, the seat record
    // 804: the gold record plus the own-player fields rm (diamonds) and depositGold.
    static Record readUpdateGold(QXByteArray& reader);
    // 803: the kick record; nothing when the result byte is not 1 (no names are read then).
    static std::optional<Record> readKick(QXByteArray& reader);
    static Record readPayExpression(QXByteArray& reader);  // 273

    // --- requests ---
    // Ready (8, empty). The callback gets the code of the reply; it stays in readyCb.
    void readyHandle(ReadyCallback callback = nullptr);
    void lookHandle();                 // 4, empty
    void compareHandle(int pos);       // 3, u8 server seat of the opponent
    // 1: u32 unit stake of the chosen step, u8 times (1 before looking, 2 after), u8 isAdd
    // (0 follow, 1 raise). A value that does not fit its field is refused, nothing is sent.
    void addVmHandle(std::int64_t addvm, int times, int isAdd);
    void giveupHandle();               // 2, empty
    void allInHandle();                // 118, empty
    void leaveTableHandle();           // 18, empty
    void toKickReq(std::int64_t targetUid);  // 131, u32 target uid
    // 119, u8 getReward (0 ask for the state, 1 claim); the callback waits in onLineCb.
    void reqOnlineReward(int getReward, OnLineCallback callback = nullptr);
    // 272: i32 own uid, i32 target uid, u8 expression 1..5, u8 count (1: ten in a row).
    void sendPayExpressionRet(std::int64_t uid, std::int64_t targetUid, int index, int count);

    // --- replies ---
    void readyHandleResp(QXByteArray& reader);      // 24584
    void lookcardresp(QXByteArray& reader);         // 24580
    void onCompareCardResp(QXByteArray& reader);    // 24579
    void addVmResp(QXByteArray& reader);            // 24577
    void onAllInCardResp(QXByteArray& reader);      // 24727
    void LeaveResp(QXByteArray& reader);            // 24594, 24583
    void toKickResp(QXByteArray& reader);           // 276
    void reqOnlineRewardResp(QXByteArray& reader);  // 24697

    // --- notices ---
    void gameStart(QXByteArray& reader);             // 769
    void onGameEnd(QXByteArray& reader);             // 770
    void notifyAddVm(QXByteArray& reader);           // 771
    void onGiveup(QXByteArray& reader);              // 773
    void onCompareCard(QXByteArray& reader);         // 774
    void onLookCard(QXByteArray& reader);            // 775
    void onAllInCard(QXByteArray& reader);           // 801
    void notifyChips(QXByteArray& reader);           // 610
    void playerStatusChange(QXByteArray& reader);    // 776
    void onPlayerSiteDown(QXByteArray& reader);      // 784
    void updatePlayerGold(QXByteArray& reader);      // 804
    void SysLeaveResp(QXByteArray& reader);          // 788
    void notifyKick(QXByteArray& reader);            // 803
    void respPayExpressionRet(QXByteArray& reader);  // 273

    // --- the table's card-type lottery (NetLottery.cpp): no screen opens its panel, and the
    // reply is registered in no handler table; the panel's tests call it.
    using LotteryBetCallback = std::function<void(int result)>;
    void betLotteryReq(int type, LotteryBetCallback callback = nullptr);  // 323, u8 card type
    // 324: u8 result; 1: the own gold (64-bit) follows, mybet rises by 1; otherwise a u32 code
    // and its toast. The callback hears either result once, so the panel can free its button.
    void betLotteryResp(QXByteArray& reader);
    LotteryBetCallback lotteryBetCb;

    // --- slots ---
    ReadyCallback readyCb;     // set by every ready request, never cleared
    OnLineCallback onLineCb;   // cleared by the reply that runs it

    // Calls into the round controller and other modules; the defaults are what those
    // modules do (the card table's through tableScreenHooks). Tests put recorders here.
    struct TableHooks {
        using Entry = std::function<void(MainLayer& layer, const Record& record)>;
        // Round controller (TableControl).
        Entry onGameStart, onGameEnd, onFollowVm, onAddVm, onGiveUp, onCompareCard, onSeeCard, onAllIn,
            notifyChips, onReady, onEntry, onKick, onUpdatePlayer, onSendExpression;
        std::function<void(MainLayer& layer, const Record& record, bool beKick)> onLeave;
        std::function<void(MainLayer& layer)> reverseOperate;
        // `updatePlayerNetState` of TableUtils: the off-line mark at a screen location.
        std::function<void(MainLayer& layer, int location, bool add)> updatePlayerNetState;
        // `posToLocation` of TableGlobalFun: server seat -> screen location 1..5, -1 for none.
        std::function<int(int seat)> posToLocation;
        // `updateMyInfo` of utils with a uid whose gold changed.
        std::function<void(std::int64_t uid, bool refresh)> updateMyInfo;
        // `postError` of the log posts.
        std::function<void(const std::string& text)> postError;
        // The rebuild of the running card table's scene (through the scene registry).
        std::function<void()> reloadScene;
        // `changeTableHandle` of Net at the level and session.
        std::function<void(std::optional<int> level, std::int64_t sessionId)> changeTable;
        // The maintenance notice of a refused ready: the text on tipLayer, one button that
        // leads to the lobby.
        std::function<void(const std::string& text)> showMaintenanceNotice;
    } tableHooks;

    // Seconds before a game start that met no seat list looks again.
    static constexpr double kStartRetryDelay = 0.2;

protected:
    NetTable();
    // Empties the slots, puts back the default hooks and adds this feature's handlers to the
    // tables of `Net`; called by initMsgFun.
    void initTableMsgFun();

private:
    // The table-id check of a hand notice: true when the notice may be handled.
    bool acceptsTable(const char* handler, const Record& record);
};
