#include "net/NetGift.h"

#include "net/Net.h"

void NetGift::initGiftMsgFun() {}
