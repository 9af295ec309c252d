#include "net/NetNotice.h"

#include "net/Net.h"

void NetNotice::initNoticeMsgFun() {}
