#pragma once
// Card-table play: ready, look, follow, raise, compare, all-in, give up, kick, paid expressions, hand notices.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetTable {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initTableMsgFun();
};
