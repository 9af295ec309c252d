#include "net/NetChat.h"

#include "net/Net.h"

void NetChat::initChatMsgFun() {}
