#pragma once
// Card slot machine: begin, swap and end requests and their replies.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// Records handed to the callbacks (json):
//   begin  cards [3 card bytes], cardvaule [[rank, suit] x 3], color and slotLuckColor (the
//          lucky colour), type (server hand type), cardtype (its client hand type, null for a
//          type outside 1..13), winVm
//   swap   card, value [rank, suit], index (the swapped card as the server names it, 1..3),
//          type, cardtype, winVm
//   end    cardType (server hand type), winVm, vm (own gold after collecting)
// Each request sets its slot and each reply clears it. A refused begin or swap still reaches
// its callback (with an empty record); a refused end reaches none. Every refusal toasts
// the text of its result code, else the reply's fallback.

#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

#include "libs/QXByteArray.h"

class NetPullba {
public:
    static constexpr const char* BEGIN_FAILED_TEXT = "老虎机开始失败, 请重试";
    static constexpr const char* SWAP_FAILED_TEXT = "老虎机换牌失败, 请重试";
    static constexpr const char* END_FAILED_TEXT = "老虎机结束失败, 请重试";

    using PullbaCallback = std::function<void(int result, const nlohmann::json& record)>;

    // 256, i32 stake in gold; false (nothing sent, the slot kept) when it does not fit.
    bool reqPullbaBegin(PullbaCallback callback, std::int64_t stake);
    // 257, u8 index of the card to swap; false when it does not fit a byte.
    bool reqPullbaSwap(PullbaCallback callback, std::int64_t index);
    // 258, empty.
    void reqPullbaEnd(PullbaCallback callback);

    void respPullbaBegin(QXByteArray& reader);  // 24712
    void respPullbaSwap(QXByteArray& reader);   // 24713
    void respPullbaEnd(QXByteArray& reader);    // 24720

    // --- fields ---
    PullbaCallback pullbaBeginCb;
    PullbaCallback pullbaSwapCb;
    PullbaCallback pullbaEndCb;

protected:
    // Adds this feature's handlers to the tables of `Net` and clears the slots; called by
    // initMsgFun.
    void initPullbaMsgFun();
};
