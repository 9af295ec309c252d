#include "net/NetPullba.h"

#include "net/Net.h"

void NetPullba::initPullbaMsgFun() {}
