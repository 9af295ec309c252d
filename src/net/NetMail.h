#pragma once
// Mail: requests, replies and their callback slots.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetMail {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initMailMsgFun();
};
