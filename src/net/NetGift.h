#pragma once
// Gifts and friend chat: requests, replies, notices and the chat line counting.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetGift {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initGiftMsgFun();
};
