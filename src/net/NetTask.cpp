#include "net/NetTask.h"

#include "net/Net.h"

void NetTask::initTaskMsgFun() {}
