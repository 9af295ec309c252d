#include "net/NetRoom.h"

#include "net/Net.h"

void NetRoom::initRoomMsgFun() {}
