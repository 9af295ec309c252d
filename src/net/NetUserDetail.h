#pragma once
// User detail: the request of a player's card by uid, the user-detail record its reply
// carries, and the copy of fresh values into a known friend's record.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

#include "libs/QXByteArray.h"

class NetUserDetail {
public:
    // (result, list): the list holds one element, the user-detail record; it is empty after a
    // refusal.
    using UserDetailCallback = std::function<void(int result, const nlohmann::json& list)>;

    // uid: a number or the decimal text the player typed. One below 1, one that is not a
    // whole number, or one too large for its i32 field toasts ERROR_INPURT_FORMAT; then nothing
    // is sent and the callback is neither kept nor called. Otherwise the callback replaces any
    // still waiting and 102 goes out with the body i32 uid.
    void reqUserDetail(const nlohmann::json& uid, UserDetailCallback callback);
    void reqUserDetailResp(QXByteArray& reader);  // 24678

    // The record of a successful reply, read field by field.
    static nlohmann::json readUserDetail(QXByteArray& reader);
    // The uid as the request reads it: a whole number, 0 when it is not one.
    static std::int64_t uidOf(const nlohmann::json& uid);

    UserDetailCallback userDetailCallback;  // the waiting detail request

protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initUserDetailMsgFun();
};
