#pragma once
// Card slot machine: begin, swap and end requests and their replies.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetPullba {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initPullbaMsgFun();
};
