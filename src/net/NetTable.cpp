#include "net/NetTable.h"

#include "net/Net.h"

void NetTable::initTableMsgFun() {}
