#pragma once
// Online counts, relief gold, sign-in and rank: requests, replies and their callback slots.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

#include <cstdint>
#include <functional>
#include <optional>

#include "libs/QXByteArray.h"
#include "net/NetTable.h"
#include "utils/PlayerValues.h"

class NetHall {
public:
    static constexpr const char* ONLINE_FAILED_TEXT = "获取在线人数失败, 请重试";
    static constexpr const char* RANK_FAILED_TEXT = "请求排名失败, 请重试";
    static constexpr std::int64_t BROKE_LOW_GOLD = 3000;      // refusals below this are remembered
    static constexpr std::int64_t BROKE_QUIET_SECONDS = 3600; // no relief request for this long after

    using SignInCallback = std::function<void(int result, std::int64_t award)>;
    using RankCallback = std::function<void(int result)>;
    using SignDataCallback = std::function<void(int result)>;

    // 100; the callback waits in onLineCountCb (a slot of its own: the card table's online
    // reward waits in onLineCb) and receives the result only.
    void reqOnLine(NetTable::OnLineCallback callback);
    // 134; sends nothing within an hour of a refusal that came with own gold below 3000.
    void reqBroke(utils::BrokeCallback callback);
    void reqSignIn(SignInCallback callback);     // 265
    void reqRank(RankCallback callback);         // 52
    void reqSigndata(SignDataCallback callback); // 274; no reply is handled

    void reqOnLineResp(QXByteArray& reader);       // 24676
    void reqBrokeResp(QXByteArray& reader);        // 24694
    void reqLoginRewardResp(QXByteArray& reader);  // 24696
    void reqRankResp(QXByteArray& reader);         // 24628
    void sysPresentGold(QXByteArray& reader);      // 787

    // --- fields ---
    std::optional<std::int64_t> brokenTime;  // unix time of the last remembered relief refusal
    NetTable::OnLineCallback onLineCountCb;
    utils::BrokeCallback brokeCb;
    SignInCallback signInCb;
    RankCallback rankCb;
    SignDataCallback signDataCb;

protected:
    // Adds this feature's handlers to the tables of `Net`, clears the fields above and installs
    // the relief request as utils' hook; called by initMsgFun.
    void initHallServiceMsgFun();
};
