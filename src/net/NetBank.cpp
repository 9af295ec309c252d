#include "net/NetBank.h"

#include "net/Net.h"

void NetBank::initHallMsgFun() {}
