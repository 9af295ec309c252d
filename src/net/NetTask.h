#pragma once
// Tasks and task progress: requests, replies and their callback slots.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetTask {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initTaskMsgFun();
};
