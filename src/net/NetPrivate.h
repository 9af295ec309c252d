#pragma once
// Private tables: create, list, search and delete, and the private-table entry records.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetPrivate {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initPrivateMsgFun();
};
