#pragma once
// Hundred-player banker table: requests, and handlers that turn its messages into named events.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetBankerroom {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initBankerroomMsgFun();
};
