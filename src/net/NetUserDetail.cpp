#include "net/NetUserDetail.h"

#include "net/Net.h"

void NetUserDetail::initUserDetailMsgFun() {}
