#include "net/NetFriend.h"

#include "net/Net.h"

void NetFriend::initFriendMsgFun() {}
