#pragma once
// Account notices, gold transfer and the system-broadcast poll: the server messages that
// change the own player's wealth or rank outside a table (payment result, shop purchase,
// wealth refresh, VIP change, gold transfers and their records, a kick out of the game, the
// slot-machine switch), the lucky-draw request, and the HTTP poll of system broadcasts that
// feeds the broadcast queue.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Scheduler.h"
#include "libs/QXByteArray.h"

class NetNotice {
public:
    static constexpr double BROADCAST_POLL_INTERVAL = 300;  // seconds between polls
    static constexpr double BROADCAST_CHECK_INTERVAL = 1;   // seconds between checks of the list
    static constexpr int BROADCAST_URGENT = 1;              // type queued at the front
    static constexpr int BROADCAST_FAIL_RETRIES_BELOW = 2;
    static constexpr const char* BROADCAST_STORE_FILE = "broadcast.txt";  // kept by utils::setBroadcast
    static constexpr const char* TRANSFER_FAILED_TEXT = "转账失败";
    static constexpr const char* LOTTERY_FAILED_TEXT = "本次抽奖失败";
    static constexpr const char* KICKED_TEXT = "您已经被系统踢出游戏";

    using TransferCallback = std::function<void()>;
    // Records {touserid, fromuserid, transfergold, time} in the order received.
    using TransferRecordCallback = std::function<void(const nlohmann::json& records)>;
    using LotteryCallback =
        std::function<void(std::uint32_t drawId, std::int64_t gold, std::uint32_t value, int multiple)>;

    // 328: gold i32, receiving uid i32. An amount outside the i32 range is refused unsent.
    void reqTransferGold(TransferCallback callback, std::int64_t gold, std::int64_t receivingUid);
    void rsqTransferGoldRecord(TransferRecordCallback callback);  // 337
    void lotterydraw(int freeFlag, int times, int version, LotteryCallback callback);  // 339
    void updateUserGold();  // 341

    void payFinishResultResp(QXByteArray& reader);  // 24721
    void slotConfig(QXByteArray& reader);           // 820
    void rspTransferGold(QXByteArray& reader);      // 329
    void rspTransferGoldRecord(QXByteArray& reader);  // 338
    void notifyTransferGold(QXByteArray& reader);   // 336
    void rspLotterydraw(QXByteArray& reader);       // 340
    void updateWealthUser(QXByteArray& reader);     // 342
    void rspSellGoodsBuy(QXByteArray& reader);      // 519
    void rspKickOutGame(QXByteArray& reader);       // 520
    void notifyUpdateVip(QXByteArray& reader);      // 615

    // --- system broadcasts ---
    // The poll chain: the first call polls at once and every 300 s after; later calls do
    // nothing. Installed as the login road's first-broadcast hook.
    void startBroadcastPoll();
    // One poll: reloads the stored list, then asks BROADCAST_URL for what is new.
    void getBroadcastResponse();
    // Replaces broadcastList by records built from the list (null: nothing happens), checks
    // once; the first load also starts the 1 s check timer.
    void initBroadcast(const nlohmann::json& list);
    // Queues the broadcasts that are due.
    void checkBroadcast();

    // --- fields ---
    TransferCallback reqTrans;
    TransferRecordCallback reqTransferGoldRecord;
    LotteryCallback _Lotterydraw;
    nlohmann::json broadcastList = nlohmann::json::array();
    nlohmann::json brocastTs;  // null until the first reply with a time stamp
    std::optional<int> broadcastfailTime;

    // Calls into modules built elsewhere; the defaults do what can be done without them.
    struct NoticeHooks {
        // The broadcast queue: a record at the front (urgent) or at the back.
        std::function<void(const nlohmann::json& record, bool front)> onBroadcast;
        // Redraws the own player's information on the running main layer.
        std::function<void(bool refresh)> updateMyInfo;
        // Opens the VIP notice dialog with the text on tipLayer of `game`.
        std::function<void(const std::string& text)> showVipDialog;
        // Gold shortened for display.
        std::function<std::string(std::int64_t gold)> transNumber;
        // Unix seconds; the default follows the scheduler's clock from the wall time of the
        // first call.
        std::function<std::int64_t()> unixNow;
    } noticeHooks;

    // A broadcast record as the loader builds it from a reply entry.
    static nlohmann::json broadcastRecord(const nlohmann::json& entry);

protected:
    // Adds this feature's handlers to the tables of `Net`, clears the fields above and points
    // the login road's first-broadcast hook here; called by initMsgFun after the login road.
    void initNoticeMsgFun();

private:
    void onBroadcastReply(const std::string& body);
    void storeBroadcast() const;
    std::int64_t nowSeconds() const;

    bool broadcastChainStarted_ = false;
    bool broadcastCheckStarted_ = false;
};
