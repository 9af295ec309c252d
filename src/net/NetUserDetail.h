#pragma once
// User detail: requests, replies and their callback slots.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetUserDetail {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initUserDetailMsgFun();
};
