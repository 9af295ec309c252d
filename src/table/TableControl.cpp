/*
 * Applies the notices of a card table, from hand start through bets, compares and give-ups to the
 * hand's end, to the table layer and its seat records. A handler does nothing unless the layer it
 * gets is a LayerTable; it turns seat numbers into locations, changes the state and then has the
 * layer draw it. The handlers share the layer's actorLocation, isEndAction and comparePosList, and
 * the global game. A compare raises game.inAnimal, and a game end puts itself off while that flag
 * stands. Delayed steps hold the layer weakly, so they lapse once it is gone.
 */
#include "table/TableControl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <engine/Actions.h>
#include <engine/CheckedMath.h>
#include <engine/Director.h>
#include <engine/Log.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "TableGlobalFun.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerComparePlay.h"
#include "table/LayerPayAnim.h"
#include "table/LayerTable.h"
#include "table/LayerTableView.h"
#include "table/TableOperate.h"
#include "table/TableUtils.h"
#include "utils/PlayRecord.h"
#include "utils/PlayerValues.h"
#include "utils/Sound.h"

namespace TableControl {

namespace {

namespace PS = Constants::PLAYER_GAME_STATE;
using json = nlohmann::json;

constexpr double kEndRetry = 3.3;       // a game end waits this long while a compare animation runs
constexpr double kNextTurnDelay = 3.0;  // after a compare that leaves the hand running
constexpr double kAutoReady = 3.5;      // after the game end
constexpr std::int64_t kSplitAnte = 1000;  // this ante goes in as two chips of half

// Null for a layer that is not a card table, so callers must test the result before use.
LayerTable* tableOf(MainLayer& layer) { return dynamic_cast<LayerTable*>(&layer); }

std::optional<std::int64_t> num(const Record& r, const char* field) { return utils::wholeField(r, field); }

// A missing field gives INVALID. The result may still be no seat, so callers pass it through
// seatAt before using it.
int locationOf(const Record& r, const char* field) {
    const auto it = r.find(field);
    return it == r.end() ? LayerTable::INVALID : TableGlobalFun::posToLocation(*it);
}

// Null when the location is not a seat. Otherwise the pointer is to the table's own record, and
// writes through it change the table.
json* seatAt(LayerTable& t, int location) { return TableUtils::isSeatLocation(location) ? t.seat(location) : nullptr; }

// A state that is missing or not a whole number counts as WATCHING, so such a seat is never taken
// for a playing one.
int stateOf(const json& seat) { return static_cast<int>(utils::wholeField(seat, "gameState").value_or(PS::WATCHING)); }

void taskEvent(const json& data) { Net.dispatchEvent(NetConnection::TASKEVENT, data); }

// The next actor of a notice: its location when that seat holds a player, else none.
std::optional<int> nextActor(LayerTable& t, const Record& r) {
    const int location = locationOf(r, "actorPos");
    if (!seatAt(t, location)) return std::nullopt;
    return location;
}

// actorLocation must follow every change of turn: onGiveUp compares against it, and the delayed
// turn after a compare reads it.
void turnTo(LayerTable& t, int location) {
    t.actorLocation = location;
    t.onPlayerTurn(location);
}

void playChipSound(const LayerTable& t) { utils::playSound("audio/g_addchip" + t.maxChip + ".mp3"); }

// The follow-all flag off; the action bar's setter also unticks its box.
void followAllOff(LayerTable& t) { t.setFollowVmAll(false); }

// The result text with the whole amount in place of its "%d" (the amount is 64-bit).
std::string resultText(const char* key, std::int64_t amount) {
    // Only the first "%d" is replaced, and a text without one comes back unchanged. A loss keeps
    // its sign: -500 puts "-500" into the text.
    std::string text(Language::get(key));
    if (const auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(amount));
    return text;
}

// Adds up to two entries, told apart by their first number: 3 holds all players' results, 4 the
// own result as text and amount. No results means no 3, and an own result that is absent or 0
// means no 4; setPlayRecord runs in either case.
void appendPlayRecord(const json& results, std::optional<std::int64_t> ownResult) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    if (!results.empty()) utils::addPlayRecord(json::array({3, now, results}));
    if (ownResult && *ownResult != 0) {
        const char* key = *ownResult > 0 ? "WIN_IN_PRIVATE_ROOM" : "LOSE_IN_PRIVATE_ROOM";
        utils::addPlayRecord(json::array({4, now, resultText(key, *ownResult), *ownResult}));
    }
    utils::setPlayRecord();
}

// Runs from the timer onGameEnd sets. If a new hand has begun meanwhile, inGameStar is true again
// and the table must not be reset. Otherwise operateTime decides: 0 or less sends no ready
// request, 1 to 99 goes through checkVmWarn first, and 100 or more skips that check and drops back
// to 1.
void autoReady(LayerTable& t) {
    if (t.inGameStar) {
        t.showReadyToNextGame(true);
        return;
    }
    t.resetTable();
    if (t.operateTime <= 0) return;
    const bool handRuns = utils::wholeField(t.tableInfo(), "gameState").value_or(0) == 1;
    if (t.operateTime < 100) {
        // The callback can come after the table is gone, hence the weak pointer. If a hand is
        // running by then it sets operateTime to 100, so a later autoReady that still finds 100
        // skips the warning.
        std::weak_ptr<engine::Node> weak = t.weak_from_this();
        const bool warning = TableGlobalFun::checkVmWarn(t.shared_from_this(), game.tableLevel, [weak] {
            auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock());
            if (!self) return;
            if (utils::wholeField(self->tableInfo(), "gameState").value_or(0) == 1)
                self->operateTime = 100;
            else if (self->operateTime > 0)
                self->readyReq();
        });
        // When checkVmWarn reports a warning, the ready request is left to the callback above;
        // sending it here as well would ask twice.
        if (!warning && !handRuns) t.readyReq();
        return;
    }
    if (!handRuns) t.readyReq();
    t.operateTime = 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start

void onGameStart(MainLayer& layer, const Record& start) { gameStart(layer, start); }

void gameStart(MainLayer& layer, const Record& start) {
    LayerTable* tp = tableOf(layer);
    if (!tp) return;
    LayerTable& t = *tp;
    // These flags change before the check for table data, so a start that arrives without any
    // still marks the hand as running and stops the countdown.
    t.inGameStar = true;
    game.gameState = 1;
    t.currentTurner.reset();
    t.stopStartCountdown();
    if (game.tableInfo.is_null() || t.tableInfo().empty()) return;
    if (t.gameEnd) t.cleanTable();
    t.lastVmIndex.reset();
    t.isEndAction = false;
    game.lessTwo = false;

    // The clearing comes before the seat loop, which sets up the new hand's player states and
    // antes.
    t.resetTable();
    t.cleanAllPlayerReady();
    t.cleanTable();
    // The badge's motion follows the gold against the hand's first bet step.
    if (auto badge = std::dynamic_pointer_cast<LayerPayAnim>(game.payAnim))
        badge->animPlay(utils::wholeField(game.player, "vm"), t.getVm(t.curVmIndex));

    t.lastWinLocationPos.reset();
    t.hadOperate = 0;
    t.allInLocal.reset();
    t.allInCount = 0;
    t.gameEnd = false;
    game.inStarAnimal = true;
    t.setGiveUpBtnEnabled(false);
    t.setSeeCardBtnEnabled(false);
    t.updateOperateBtns();
    t.removeWinBorder();

    // The first actor is only noted here; this function does not call onPlayerTurn itself.
    t.actorLocation = locationOf(start, "actorPos");
    t.bankerLocation = locationOf(start, "bankerPos");

    std::vector<int> chair;
    bool ownPlays = false;
    // Chairs without a seat record are skipped and get no ante and no cards. The others are
    // collected in chair for the dealing order.
    for (const json& seatNo : start.value("player_chair", json::array())) {
        const int location = TableGlobalFun::posToLocation(seatNo);
        json* record = seatAt(t, location);
        if (!record) continue;
        chair.push_back(location);
        t.cleanPlayerReady(location);
        t.removePlayerCard(location);
        (*record)["isBlind"] = true;
        (*record)["gameState"] = PS::PLAYING;
        // Each dealt-in seat puts in the ante, with one sound per seat. An ante of 1000 goes in as
        // 500 + 500, any other as a single chip; without cellVm there is neither chip nor sound.
        if (t.cellVm) {
            if (*t.cellVm == kSplitAnte) {
                t.addChips(location, kSplitAnte / 2);
                t.addChips(location, kSplitAnte / 2);
            } else {
                t.addChips(location, *t.cellVm);
            }
            playChipSound(t);
        }
        if (location == LayerTable::kOwnLocation) {
            ownPlays = true;
            game.firstEntryTable = false;
            game.myInplaying = true;
            taskEvent({{"taskType", 7}});
        }
    }
    // Runs after the loop above has marked the dealt-in seats PLAYING, so that seats sitting out
    // are the ones drawn half transparent. Locations count from 1.
    for (int location = 1; location <= LayerTable::kSeats; ++location) {
        t.updatePlayerVmLabel(location);
        if (json* record = seatAt(t, location))
            TableUtils::setPlayerBtnState(t, location,
                                          stateOf(*record) == PS::PLAYING ? Constants::OPACITY::NOTRANSPARENT
                                                                          : Constants::OPACITY::HALFTRANSPARENT);
    }
    if (!ownPlays) t.showTableChangeBtn(true);
    t.curRound = 0;
    t.updateGameInfoBoard();
    t.updateTableVmLabel(0);

    std::vector<int> order = chair;
    order = TableUtils::pointSort(order, t.bankerLocation);
    // The order holds locations, while the second argument is the banker's seat number as the
    // notice gives it, or 0 when missing.
    t.sendCards(order, utils::wholeField(start, "bankerPos").value_or(0));
    t.showReadyToNextGame(true);
}

// ---------------------------------------------------------------------------------------------
// Bets

namespace {

// Shared by follow and raise. Only a raise moves the current bet step, and only a follow counts in
// betTimes. A notice for an empty seat is dropped whole, its next actor included.
void bet(LayerTable& t, const Record& r, bool raise) {
    const int location = locationOf(r, "pos");
    json* record = seatAt(t, location);
    if (!record) return;
    // The balance is held at 0 or above; a notice without one leaves the old value.
    if (auto vm = num(r, "vm")) (*record)["vm"] = std::max<std::int64_t>(0, *vm);
    if (raise) t.curVmIndex = TableUtils::getVmIndex(num(r, "curGold").value_or(0), t.tableInfo().value("vmSteps", json()));
    t.curRound = static_cast<int>(num(r, "curRound").value_or(t.curRound));
    if (raise)
        t.showAddVm(location, num(r, "addGold"), num(r, "vm"), num(r, "totalGold"), num(r, "tableAllVm"));
    else
        t.showFollowVm(location, num(r, "addGold"), num(r, "vm"), num(r, "totalGold"), num(r, "tableAllVm"));
    t.updateGameInfoBoard();
    // Locations start at 1 and the array at 0. The count is lifted to at least 1 before the step,
    // so a seat's first follow takes it from 0 to 2 and the next to 3.
    if (!raise) t.betTimes[location - 1] = std::max(t.betTimes[location - 1], 1) + 1;
    if (auto next = nextActor(t, r)) turnTo(t, *next);
}

}  // namespace

void onFollowVm(MainLayer& layer, const Record& r) {
    if (LayerTable* t = tableOf(layer)) bet(*t, r, false);
}

void onAddVm(MainLayer& layer, const Record& r) {
    if (LayerTable* t = tableOf(layer)) bet(*t, r, true);
}

// Takes the bet steps from the room named in the notice and finds the current step in them. An
// unknown room changes nothing. The table's own steps are replaced too, because later raises look
// up their index there.
void notifyChips(MainLayer& layer, const Record& r) {
    LayerTable* t = tableOf(layer);
    const auto level = num(r, "roomid");
    if (!t || !level) return;
    const auto room = game.rooms.find(static_cast<int>(*level));
    if (room == game.rooms.end()) return;
    const json steps = room->second.value("vmSteps", json());
    t->curVmIndex = TableUtils::getVmIndex(num(r, "curGold").value_or(0), steps);
    if (!t->tableInfo().empty()) t->tableInfo()["vmSteps"] = steps;
}

// ---------------------------------------------------------------------------------------------
// Look, compare, give up, all-in

void onSeeCard(MainLayer& layer, const Record& r) {
    LayerTable* t = tableOf(layer);
    if (!t) return;
    const int location = locationOf(r, "pos");
    if (!seatAt(*t, location)) return;
    const json cards = r.value("cards", json());
    t->showSeeCard(location, cards);
    // From here on only the own cards matter: the fourth element is read as the card type, and a
    // shorter list ends here.
    if (location != LayerTable::kOwnLocation || !cards.is_array() || cards.size() < 4) return;
    const auto type = cards[3].is_number() ? cards[3].get<int>() : 0;
    if (type == 6) taskEvent({{"taskType", 1}, {"cardType", 6}});
    if (type == 5) taskEvent({{"taskType", 4}, {"cardType", 5}});
}

void onCompareCard(MainLayer& layer, const Record& r) {
    LayerTable* tp = tableOf(layer);
    if (!tp) return;
    LayerTable& t = *tp;
    const int location = locationOf(r, "pos");
    const int target = locationOf(r, "targetPos");
    const int loser = locationOf(r, "losePos");
    if (!seatAt(t, location) || !seatAt(t, target) || !seatAt(t, loser)) return;
    // Counted before the loser is marked, so the loser is still in it. With 2 playing this compare
    // ends the hand; with 3, two remain afterwards and lessTwo is set.
    const int playing = TableUtils::getPlayingCount(t);
    const bool isEnd = playing <= 2;
    game.lessTwo = playing == 3;
    t.isEndAction = isEnd;
    t.curRound = static_cast<int>(num(r, "curRound").value_or(t.curRound));
    // Remembers both seats of a compare the own player took part in, so that onGameEnd can show
    // their cards. Keys are seat numbers as text, values are locations: seat 4 at location 2 is
    // stored as "4": 2.
    if (location == LayerTable::kOwnLocation || target == LayerTable::kOwnLocation) {
        t.compareDim = true;
        t.comparePosList[std::to_string(num(r, "pos").value_or(0))] = location;
        t.comparePosList[std::to_string(num(r, "targetPos").value_or(0))] = target;
    }
    if (loser == LayerTable::kOwnLocation) {
        game.player["lostCount"] = engine::saturatingAdd<std::int64_t>(utils::wholeField(game.player, "lostCount").value_or(0), 1);
        game.myInplaying = false;
    }
    // From here until the flag is lowered, onGameEnd postpones itself and leaves the table as the
    // animation needs it.
    game.inAnimal = true;
    t.stopWaitOperate(location);
    t.showCompareVm(location, num(r, "compareGold"), num(r, "vm"), num(r, "totalGold"), num(r, "tableAllVm"));
    t.updateGameInfoBoard();
    t.showOperateTip(location, "compareCard");
    if (!isEnd) {
        (*t.seat(loser))["gameState"] = PS::LOSE;
        // A compare lifts the count to at least 1 but, unlike a follow, adds nothing to it.
        t.betTimes[location - 1] = std::max(t.betTimes[location - 1], 1);
        // The actor changes at once but the turn opens only after kNextTurnDelay. The callback
        // reads actorLocation when it fires, so if another notice has moved the turn by then, the
        // newer actor gets it.
        if (auto next = nextActor(t, r); next && !t.gameEnd) {
            t.actorLocation = *next;
            std::weak_ptr<engine::Node> weak = t.weak_from_this();
            t.runAction(engine::Sequence::create({engine::DelayTime::create(kNextTurnDelay), engine::CallFunc::create([weak] {
                if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) self->onPlayerTurn(self->actorLocation);
            })}));
        }
    }
    LayerComparePlay::play(t, location, target, loser, t.compareDim);
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    t.runAction(engine::Sequence::create({engine::DelayTime::create(LayerComparePlay::kLength),
                                          engine::CallFunc::create([weak, location, target, loser] {
                                              if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock()))
                                                  self->afterComparePlay(location, target, loser);
                                          })}));
    if (isEnd) t.hideTurnTimers();
}

void onGiveUp(MainLayer& layer, const Record& r) {
    LayerTable* tp = tableOf(layer);
    if (!tp) return;
    LayerTable& t = *tp;
    const int location = locationOf(r, "pos");
    json* record = seatAt(t, location);
    if (location == LayerTable::kOwnLocation && record) {
        game.myInplaying = false;
        t.showTableChangeBtn(true);
        game.player["lostCount"] = engine::saturatingAdd<std::int64_t>(utils::wholeField(game.player, "lostCount").value_or(0), 1);
        t.compareDim = false;
        // autoReady reads this count. An own give-up at 1 brings it to 0, and unless it is raised
        // again the next autoReady resets the table without asking for a new hand.
        --t.operateTime;
    }
    if (!record) return;
    // A player may give up out of turn; the running timer then belongs to someone else and must go
    // on.
    if (location == t.actorLocation) {
        t.hideTurnTimers();
        LayerTableView::updateLight(t, 0);
    }
    // A next actor whose seat is empty skips only the turn: the give-up itself still shows.
    t.showGiveUp(location);
    // Once an ending compare has raised the flag, a give-up cannot lower it. While it is up, no
    // turn is passed on.
    t.isEndAction = t.isEndAction || TableUtils::getPlayingCount(t) <= 1;
    if (!t.isEndAction) {
        // When the actor stays the same, as after a give-up out of turn, the turn is not started
        // again.
        if (auto next = nextActor(t, r); next && *next != t.actorLocation) turnTo(t, *next);
    }
    TableUtils::setPlayerBtnState(t, location, Constants::OPACITY::HALFTRANSPARENT);
}

void onAllIn(MainLayer& layer, const Record& r) {
    LayerTable* t = tableOf(layer);
    if (!t) return;
    const int location = locationOf(r, "pos");
    if (!seatAt(*t, location)) return;
    // Stays set until the hand ends or the next one starts.
    t->allInLocal = location;
    t->allInVm = num(r, "vm").value_or(0);
    t->showAllIn(location, num(r, "actorVm"), num(r, "totalGold"), num(r, "tableAllVm"));
    if (auto next = nextActor(*t, r)) turnTo(*t, *next);
}

// ---------------------------------------------------------------------------------------------
// End

void onGameEnd(MainLayer& layer, const Record& end) {
    LayerTable* tp = tableOf(layer);
    if (!tp) return;
    LayerTable& t = *tp;
    t.inGameStar = false;
    game.gameState = 0;
    t.currentTurner.reset();
    // While a compare animation runs, the whole end is tried again every kEndRetry seconds until
    // the flag is down. The notice is captured by value because the caller's record need not live
    // that long.
    if (game.inAnimal) {
        std::weak_ptr<engine::Node> weak = t.weak_from_this();
        const engine::TimerHandle timer = engine::Director::instance().scheduler().scheduleOnce(
            [weak, end] {
                if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) onGameEnd(*self, end);
            },
            kEndRetry);
        game.schedulerList.push_back(timer);
        return;
    }
    const json players = end.value("players", json::array());
    // The pointer leads into players above and is good only within this call.
    auto entryOf = [&](std::int64_t seatNo) -> const json* {
        if (!players.is_array()) return nullptr;
        for (const json& p : players)
            if (utils::wholeField(p, "pos") == seatNo) return &p;
        return nullptr;
    };
    // Shows the cards of the seats the own player compared with, then empties the list so the next
    // hand starts without them. This comes before the check for table data, so the list is emptied
    // even when that check returns.
    for (const auto& [seatNo, location] : t.comparePosList.items()) {
        const json* entry = entryOf(std::stoll(seatNo));
        if (entry && location.is_number()) t.showCards(location.get<int>(), entry->value("playerCards", json()));
    }
    t.comparePosList = json::object();
    game.myInplaying = false;
    TableOperate::closeComparePicker(t);
    if (game.tableInfo.is_null() || t.tableInfo().empty()) return;
    game.lessTwo = false;
    t.hideTurnTimers();

    json results = json::array();
    std::optional<std::int64_t> ownResult;
    if (players.is_array())
        for (const json& entry : players) {
            const int location = TableGlobalFun::posToLocation(entry.value("pos", json()));
            json* record = seatAt(t, location);
            const std::int64_t winVm = utils::wholeField(entry, "winVm").value_or(0);
            // Entries with a result of 0 or none are skipped entirely: no new balance, no state
            // change and no line in the play record.
            if (!record || winVm == 0) continue;
            if (auto vm = utils::wholeField(entry, "vm")) (*record)["vm"] = std::max<std::int64_t>(0, *vm);
            (*record)["gamingVm"] = 0;
            if (location == LayerTable::kOwnLocation) ownResult = winVm;
            // An entry of the play record: [nickname, uid, result], as the record's reader takes it.
            results.push_back(json::array({record->value("nickname", json("")), record->value("uid", json()), winVm}));
            t.updatePlayerVmLabel(location);
            const int state = stateOf(*record);
            // Watching and ready seats keep their state; the rest leave the finished hand as
            // WAITTING.
            if (state != PS::WATCHING && state != PS::READY) (*record)["gameState"] = LayerTable::WAITTING;
            TableUtils::setPlayerBtnState(t, location, Constants::OPACITY::NOTRANSPARENT);
            // Once the last round is reached, the cards of each settled seat are shown, not just
            // the compared ones.
            if (t.curRound >= t.maxRound) t.showCards(location, entry.value("playerCards", json()));
        }

    const int winner = locationOf(end, "winPos");
    const bool ownWin = winner == LayerTable::kOwnLocation;
    if (seatAt(t, winner)) {
        t.lastWinLocation = winner;
        if (auto it = game.playerPositions.find(winner); it != game.playerPositions.end())
            t.lastWinLocationPos = it->second;
        t.playerWin(winner, num(end, "winVm").value_or(0));
        if (ownWin) {
            game.player["wonCount"] = engine::saturatingAdd<std::int64_t>(utils::wholeField(game.player, "wonCount").value_or(0), 1);
            taskEvent({{"taskType", 6}});
            taskEvent({{"taskType", 8}});
            // The last task number depends on the table level: level 2 sends 10, and without a
            // level 8 goes out a second time.
            taskEvent({{"taskType", 8 + game.tableLevel.value_or(0)}});
        }
    }
    LayerTableView::updateBanker(t, LayerTable::INVALID);
    // Makes the next gameStart clean the table first, and keeps a compare from scheduling another
    // turn.
    t.gameEnd = true;
    t.showTableChangeBtn(false);
    t.showReadyBtn();
    utils::playSound(ownWin ? "audio/g_win.mp3" : "audio/win_money.mp3");

    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    t.readysch = NodeEx::setTimeout(
        t,
        [weak] {
            if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) autoReady(*self);
        },
        kAutoReady);

    LayerTableView::updateLight(t, 0);
    t.isEndAction = false;
    if (t.followVmAll) followAllOff(t);
    t.allInLocal.reset();
    t.showReadyToNextGame();
    t.stopWaitOperate(LayerTable::kOwnLocation);
    t.clearAllIn();

    // Only private tables keep a play record; elsewhere the collected results are dropped.
    if (game.tableLevel == Constants::ROOMID::PRIVATE) appendPlayRecord(results, ownResult);
}

// ---------------------------------------------------------------------------------------------
// Undo of a refused own operation

void reverseOperate(MainLayer& layer) {
    // Takes back what the own operation had already shown, such as the added chips. If the turn is
    // still the own player's, it is opened again so that another choice can be made.
    LayerTable* t = tableOf(layer);
    if (!t) return;
    t->hadOperate = 0;
    t->removeMyAddChips();
    t->cleanAllInShow();
    if (t->followVmAll) followAllOff(*t);
    t->setOtherOperateBtnState(true);
    if (t->actorLocation == LayerTable::kOwnLocation) t->onPlayerTurn(LayerTable::kOwnLocation);
}

void onSendCards(MainLayer& layer, const Record& r) {
    // Only stores the cards and draws nothing; a notice without them leaves allCards null.
    if (LayerTable* t = tableOf(layer)) t->allCards = r.value("playerCards", json());
}

}  // namespace TableControl
