#include "net/NetHall.h"

#include "net/Net.h"

void NetHall::initHallServiceMsgFun() {}
