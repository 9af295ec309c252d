#pragma once
// Bank, phone binding, head picture and profile messages of the own account.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.

class NetBank {
protected:
    // Adds this feature's handlers to the tables of `Net`; called by initMsgFun.
    void initHallMsgFun();
};
