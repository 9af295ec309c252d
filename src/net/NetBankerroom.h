#pragma once
// Hundred-player banker table: requests, and handlers that turn its messages into named events.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// Every handler reads its whole body first and only then acts, so a body cut short changes
// nothing. The events (names in NET_BANKERROOM_CONFIG) carry areas, seats and chip indexes
// 1-based; the screens keep the table, the handlers keep nothing. A result byte 0 means
// accepted; any other is shown as a toast of its text in the reply's table (or the reply's
// fallback) and nothing more is read.
//
// Requests whose values do not fit their wire fields are refused before sending (logged,
// nothing sent).

#include <cstdint>
#include <string_view>

#include "libs/QXByteArray.h"

class NetBankerroom {
public:
    static constexpr const char* BET_FAILED_TEXT = "下注失败";
    static constexpr const char* JOIN_QUEUE_FAILED_TEXT = "上庄失败";
    static constexpr const char* LEAVE_QUEUE_FAILED_TEXT = "下庄失败";
    static constexpr const char* SIT_DOWN_FAILED_TEXT = "上桌失败";
    static constexpr const char* STAND_UP_FAILED_TEXT = "下桌失败";

    // --- requests ---
    void toLeaveBankerroom();      // 7, empty
    // 7, empty: the same frame; also the answer to an incoming 7.
    void notifyLeaveBankerroom();
    // 0x1124: u8 area - 1, i32 amount, u8 chip index - 1 (area 1..4, chip index 1..5).
    void XZBanker(std::int64_t amount, std::int64_t area, std::int64_t chipIndex);
    void applyBankerReq(std::int64_t uid);                     // 0x1120: join the banker queue
    void applyBankerDownReq(std::int64_t uid);                 // 0x1122: leave it, or stop being banker
    void applySitDownReq(std::int64_t uid, std::int64_t chair); // 0x1130: chair 0..3
    void applySitUpReq();                                      // 18: leave the seat
    void applyOffsitPlayerReq();                               // 0x1163: the players without a seat
    // 0x1119: own uid, the text and one NUL. Refused without an own uid.
    void gameChatInfoReq(std::string_view text);

    // --- handlers ---
    void notifyEnterBankerroom(QXByteArray& reader);   // 0x1015
    void notifyBankerStart(QXByteArray& reader);       // 0x1011
    void brcBankerEnd(QXByteArray& reader);            // 0x1012
    void notifyXzData(QXByteArray& reader);            // 0x1027
    void xzBankerResp(QXByteArray& reader);            // 0x1025
    void notifyBankerJs(QXByteArray& reader);          // 0x1029
    void applyBankerResp(QXByteArray& reader);         // 0x1021
    void applyBankerDownResp(QXByteArray& reader);     // 0x1023
    void gameBankListResp(QXByteArray& reader);        // 0x1037
    void applyBankerInfoResp(QXByteArray& reader);     // 0x1026
    void applySitDownResp(QXByteArray& reader);        // 0x1031
    void gameUnSitResp(QXByteArray& reader);           // 0x1032
    void gameGuestListResp(QXByteArray& reader);       // 0x1039
    void applyOffsitPlayerResq(QXByteArray& reader);   // 0x1064
    void guestXZResp(QXByteArray& reader);             // 0x1033
    void gameStatusResp(QXByteArray& reader);          // 0x1034
    void gameSeeCardResp(QXByteArray& reader);         // 0x1035
    void gameChipResp(QXByteArray& reader);            // 0x1036
    void gameLotteryResp(QXByteArray& reader);         // 0x1038
    void gameGuestXZResp(QXByteArray& reader);         // 0x1051
    void gameGuestXZRespNew(QXByteArray& reader);      // 0x1061
    void gameSanjiaResp(QXByteArray& reader);          // 0x1062
    void gameChartResp(QXByteArray& reader);           // 0x1053
    void gameRewardPoolResp(QXByteArray& reader);      // 0x1054
    void gamePlayerVmResp(QXByteArray& reader);        // 0x1052
    void gamePlayerExitRoomResp(QXByteArray& reader);  // 0x1060
    void gameChatInfoResp(QXByteArray& reader);        // 0x1059

protected:
    // Adds this feature's handlers to the immediate table of `Net`; called by initMsgFun.
    void initBankerroomMsgFun();
};
