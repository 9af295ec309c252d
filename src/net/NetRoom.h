#pragma once
// Player record and table entry: the own player record and the room list of the login reply,
// the requests that take the player to a card table (enter, follow into, change table), the
// table-entry reply with its table snapshot and what the snapshot leaves in `game`.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QXByteArray;

class NetRoom {
public:
    // --- readers (throw QXReadError when the body ends early; the dispatcher drops that frame) ---

    // The own player record as the login reply carries it: uid, gender, vipType, level, vm
    // (exact 64-bit), the item and gift counters, charm, statistics, totalPay, avatar (the name,
    // replacing the number read first) and nickname (line feeds removed); `gift` holds
    // [flower, aggs, car, villa, yacht].
    static nlohmann::json readUserInfo(QXByteArray& reader);
    // One room entry in login form: tableLevel, tableType, online, lowerLimit, upperLimit,
    // roomName, imageUrl, minRound, maxRound (stored plus 1), vmSteps (five stakes),
    // actionTime 20, cellVm (the first stake) and topCellVm (the fifth).
    static nlohmann::json readRoomInfo(QXByteArray& reader);
    // A u16 room count followed by that many room entries, in server order.
    static std::vector<nlohmann::json> readRoomList(QXByteArray& reader);

    // --- requests ---

    // Plain table entry (6) with follow flag 0 and no followed uid. Passes the private-table
    // gate first (level 4 only); keeps a retry of itself in enterTableCb and shows the
    // waiting overlay for at most 3 s.
    void enterTableHandle(int level = 1, std::int64_t sessionId = 0, std::int64_t tableId = 0,
                          const std::string& password = "");
    // Table entry following a player or a private-table record: the same gate and request with
    // the given follow flag and uid; no retry, no waiting overlay.
    void enterTraceTableHandle(int level = 1, std::int64_t sessionId = 0, std::int64_t tableId = 0,
                               int followFlag = 0, std::int64_t followedUid = 0,
                               const std::string& password = "");
    // Change table (9). Level absent: `tableLevel` of `game`, else 1.
    void changeTableHandle(std::optional<int> level = std::nullopt, std::int64_t sessionId = 0);
    // Leave room (7), empty body.
    void LeaveRoomHandle();

    // The private-table gate: true when the entry may go ahead; a refusal shows its toast.
    static bool passesPrivateTableGate(int level);

    // --- replies ---

    // 24582: EnterRoom, then the waiting overlay goes.
    void EnterRoomResp(QXByteArray& reader);
    // Reads the table snapshot and acts on it: the snapshot lands in `game` (rooms[level],
    // roomUsers, myRoomPos, myTableCards, gameState, tableId, tableLevel, lastTableLevel,
    // enterPlayingRoomSecond) and the card table is shown or rebuilt; a refusal shows its
    // error text. enterRoomCb runs with the result byte either way.
    void EnterRoom(QXByteArray& reader);
    // 24585: the running table scene rebuilds its main layer.
    void ChangeRoomResp(QXByteArray& reader);

    // --- slots ---

    // Retry of the last plain table entry; empty when none is pending. Cleared by every
    // table-entry reply; a login reply that reports no table takes it out and runs it. It may
    // also be run straight from the slot: it replaces itself there and reads nothing of itself
    // after that.
    std::function<void()> enterTableCb;
    // One-shot callback of the next table-entry reply, given its result byte.
    std::function<void(int result)> enterRoomCb;

    // Calls into modules built elsewhere; the defaults are what those modules do.
    struct RoomHooks {
        // `resetWaitTip` of utils: show (with no text, for at most `delay` seconds) or hide
        // the waiting overlay.
        std::function<void(bool show, std::optional<double> delay)> resetWaitTip;
        // The error text of a refused table entry, or nothing when the code has none.
        std::function<std::optional<std::string>(std::int64_t code)> errorText;
    } roomHooks;

    // Seconds after a refusal at the card table before the lobby comes back.
    static constexpr double kBackToHallDelay = 0.5;
    // Seconds the waiting overlay of a plain table entry stays at most.
    static constexpr double kEnterWaitTip = 3.0;

protected:
    NetRoom();
    // Empties the slots, puts back the default hooks (so a reset and create of `Net` starts
    // afresh) and adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initRoomMsgFun();

private:
    void sendEnterRoom(int level, std::int64_t sessionId, std::int64_t tableId, int followFlag,
                       std::int64_t followedUid, const std::string& password);
};
