#include "net/NetMail.h"

#include "net/Net.h"

void NetMail::initMailMsgFun() {}
