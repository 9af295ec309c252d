#pragma once
// The card table's round controller: the protocol client hands it every parsed table
// notice together with the card-table layer (`curLayer` of `game`), and it carries a hand
// from its start to its settlement on that layer. It keeps no state of its own; a layer that
// is not a card table is left alone. The hand flow is in TableControl.cpp, the seats, chat,
// gifts and tasks in TableControlSeats.cpp.

#include <nlohmann/json.hpp>

class MainLayer;

namespace TableControl {

using Record = nlohmann::json;

void onGameStart(MainLayer& layer, const Record& start);
void gameStart(MainLayer& layer, const Record& start);
// Keeps `playerCards` of the record as every seat's hand to show when the dealing ends.
void onSendCards(MainLayer& layer, const Record& record);
void onGameEnd(MainLayer& layer, const Record& end);
void onFollowVm(MainLayer& layer, const Record& bet);
void onAddVm(MainLayer& layer, const Record& bet);
void onGiveUp(MainLayer& layer, const Record& giveUp);
void onCompareCard(MainLayer& layer, const Record& compare);
void onSeeCard(MainLayer& layer, const Record& look);
void onAllIn(MainLayer& layer, const Record& allIn);
void notifyChips(MainLayer& layer, const Record& steps);
void onReady(MainLayer& layer, const Record& ready);
void onLeave(MainLayer& layer, const Record& leave, bool beKick = false);
void onEntry(MainLayer& layer, const Record& seat);
void onKick(MainLayer& layer, const Record& kick);
void onUpdatePlayer(MainLayer& layer, const Record& player);
void onSendChat(MainLayer& layer, const Record& chat);
void onSendExpression(MainLayer& layer, const Record& expression);
// Undoes the own follow, raise or all-in that the server refused.
void reverseOperate(MainLayer& layer);
// Listeners of GIFTEVENT and TASKEVENT of Net at the card table.
void notifySendGift(MainLayer& layer, const Record& gift);
void onTaskEvent_(MainLayer& layer, const Record& task);

}  // namespace TableControl
