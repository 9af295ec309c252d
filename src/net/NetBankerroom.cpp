#include "net/NetBankerroom.h"

#include "net/Net.h"

void NetBankerroom::initBankerroomMsgFun() {}
