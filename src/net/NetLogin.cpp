#include "net/NetLogin.h"

#include "net/Net.h"

void NetLogin::initLoginMsgFun() {}
