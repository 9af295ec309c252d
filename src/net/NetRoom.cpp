#include "net/NetRoom.h"

#include "net/Net.h"

NetRoom::NetRoom() {}
void NetRoom::initRoomMsgFun() {}
