#include "table/TableControl.h"

namespace TableControl {

void onGameStart(MainLayer&, const Record&) {}
void onGameEnd(MainLayer&, const Record&) {}
void onFollowVm(MainLayer&, const Record&) {}
void onAddVm(MainLayer&, const Record&) {}
void onGiveUp(MainLayer&, const Record&) {}
void onCompareCard(MainLayer&, const Record&) {}
void onSeeCard(MainLayer&, const Record&) {}
void onAllIn(MainLayer&, const Record&) {}
void notifyChips(MainLayer&, const Record&) {}
void onReady(MainLayer&, const Record&) {}
void onLeave(MainLayer&, const Record&, bool) {}
void onEntry(MainLayer&, const Record&) {}
void onKick(MainLayer&, const Record&) {}
void onUpdatePlayer(MainLayer&, const Record&) {}
void onSendChat(MainLayer&, const Record&) {}
void onSendExpression(MainLayer&, const Record&) {}
void reverseOperate(MainLayer&) {}
void notifySendGift(MainLayer&, const Record&) {}
void onTaskEvent_(MainLayer&, const Record&) {}

}  // namespace TableControl
