#pragma once
// Player record and table entry: the player record reader, table entry requests, the table snapshot.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetRoom {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initRoomMsgFun();
};
