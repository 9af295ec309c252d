#pragma once
// Friends, rivals and invitations: requests, replies, notices and their callback slots.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetFriend {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initFriendMsgFun();
};
