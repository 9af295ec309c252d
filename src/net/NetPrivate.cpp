#include "net/NetPrivate.h"

#include "net/Net.h"

void NetPrivate::initPrivateMsgFun() {}
