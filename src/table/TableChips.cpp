/*
 * Keeps the gold, stakes and pot in the table's JSON records in step with the chips drawn for
 * them. Follow, raise and compare go through showStake, while all-in has its own path; both first
 * book the amount locally and draw chips, then let resetPlayerVm put the totals given in the call
 * over the local sums. Chip drawing narrows from addChips, which also books the stake, through
 * addChipVms, which splits an amount, to addAChip, which places one sprite. The layer holds the
 * shared state, such as hadOperate, curVmIndex and the own chips of the turn.
 */
#include "table/TableChips.h"

#include <algorithm>
#include <random>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "Constants.h"
#include "Tag.h"
#include "game.h"
#include "table/LayerTable.h"
#include "table/TableUtils.h"
#include "utils/Format.h"
#include "utils/PlayerValues.h"

namespace TableChips {
namespace {

using nlohmann::json;
namespace PS = Constants::PLAYER_GAME_STATE;

// Echo codes of the own operations already shown this turn.
constexpr int kEchoStake = 2, kEchoAllIn = 6, kEchoCompare = 7;

constexpr const char* kAllInSign = "#table_allin.png";
constexpr const char* kAllInRing = "#table_allin2.png";
constexpr engine::Size kAllInSignSize{140, 56};
constexpr engine::Size kAllInRingSize{64, 64};
constexpr float kAllInRise = 50;

// One generator serves all placement, so a single call of seedChipPlacement fixes every angle and
// landing point drawn after it.
std::mt19937& chipRandom() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Both ends are included.
int randomWhole(int from, int to) { return std::uniform_int_distribution<int>(from, to)(chipRandom()); }

// The chip-drawing functions take a seat or the pot itself.
bool isChipSource(int location) { return TableUtils::isSeatLocation(location) || location == LayerTable::INVALID; }

bool refusedSeat(int location, const char* what) {
    if (TableUtils::isSeatLocation(location)) return false;
    ENGINE_LOG(Warn) << "table chips: " << what << " for location " << location << ", not a seat; nothing drawn";
    return true;
}

bool refusedSource(int location, const char* what) {
    if (isChipSource(location)) return false;
    ENGINE_LOG(Warn) << "table chips: " << what << " for location " << location << ", neither a seat nor the pot; "
                     << "nothing drawn";
    return true;
}

// A missing field, or one that holds no whole number, counts as 0.
std::int64_t field(const json& record, const char* name) { return utils::wholeField(record, name).value_or(0); }

std::int64_t pot(const LayerTable& t) { return field(t.tableInfo(), "tableVm"); }

json* seatOf(LayerTable& t, int location) { return TableUtils::seatRecord(t, location); }

// The seat's gold goes down by the amount (never below 0) and its stake up.
void stake(LayerTable& t, json& record, int location, std::int64_t amount) {
    record["gamingVm"] = field(record, "gamingVm") + amount;
    // The stake takes the full amount even when the gold stops at 0: gold 300 and amount 500 leave
    // gold 0 and a stake raised by 500.
    record["vm"] = std::max<std::int64_t>(0, field(record, "vm") - amount);
    t.updatePlayerVmLabel(location);
}

void stopOwnRing(LayerTable& t) {
    if (!t.myProgress) return;
    t.myProgress->setVisible(false);
    t.myProgress->stopAllActions();
    t.myProgress->unscheduleAllCallbacks();  // the last-seconds ticks
}

// The own seat's echo of an operation already drawn: true when only the numbers are taken.
bool echoed(LayerTable& t, int location, int code, Amount vm, Amount totalVm, Amount tableVm) {
    // The first call with a code stores it in hadOperate and is drawn; a repeat while the code is
    // still there only takes over the numbers, so chips do not fly twice. Follow and raise share
    // one code, so either counts as a repeat of the other. Other seats are not tracked.
    if (location != LayerTable::kOwnLocation) return false;
    if (t.hadOperate == code) {
        resetPlayerVm(t, location, vm, totalVm, tableVm);
        return true;
    }
    t.hadOperate = code;
    return false;
}

// Says whether the info board is refreshed before addChips changes the pot and stake, after it, or
// not at all.
enum class Board { Before, After, None };

struct StakeShow {
    int code;
    bool ownButtons;  // the own action bar is updated
    Board board;
    const char* what;
};

void showStake(LayerTable& t, const StakeShow& show, const std::string& tip, int location, Amount amount, Amount vm,
               Amount totalVm, Amount tableVm) {
    // A location that is no seat still passes its pot total on, so the pot does not fall behind
    // because of a bad seat number.
    if (refusedSeat(location, show.what)) {
        resetPlayerVm(t, LayerTable::INVALID, std::nullopt, std::nullopt, tableVm);
        return;
    }
    // The countdown and the action bar are handled before the echo test, so they also stop when
    // the operation was already drawn.
    if (location == LayerTable::kOwnLocation) {
        stopOwnRing(t);
        if (show.ownButtons) t.updateOperateBtns(false);
    }
    if (echoed(t, location, show.code, vm, totalVm, tableVm)) return;
    if (show.board == Board::Before) t.updateGameInfoBoard();
    addChips(t, location, amount);
    if (show.board == Board::After) t.updateGameInfoBoard();
    t.showOperateTip(location, tip);
    t.stopWaitOperate(location);
    // This must come after addChips, because the totals are absolute values that replace the local
    // sums. With a pot of 1000 and a stake of 200, addChips makes it 1200 and a given total of
    // 1200 leaves it there; in the other order the stake would be counted twice, giving 1400.
    resetPlayerVm(t, location, vm, totalVm, tableVm);
}

engine::Vec2 overlayPoint() {
    const engine::Size s = engine::Director::instance().visibleSize();
    return {s.width / 2, s.height / 2 + kAllInRise};
}

// The sign waits 0.7 s, then shrinks from 2.5 to full size while fading in. The ring appears as
// the sign lands, at 1.0 s, and turns to 30 degrees during the next second.
void addAllInOverlay(LayerTable& t) {
    // One overlay at a time: clearAllIn removes it by its tag.
    t.removeChildByTag(TAG::ALLIN);
    auto overlay = engine::Node::create();
    const engine::Vec2 at = overlayPoint();

    auto ring = engine::Sprite::create(kAllInRing, kAllInRingSize);
    ring->setPosition(at);
    ring->setScale(0.7f);
    ring->setOpacity(0);
    ring->runAction(engine::Sequence::create({engine::DelayTime::create(0.99), engine::FadeIn::create(0.01),
                                              engine::RotateTo::create(1.0, 30)}));
    overlay->addChild(ring, 0);

    auto sign = engine::Sprite::create(kAllInSign, kAllInSignSize);
    sign->setPosition(at);
    sign->setScale(2.5f);
    sign->setOpacity(0);
    sign->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.7),
         engine::Spawn::create({engine::ScaleTo::create(0.3, 1.0f), engine::FadeIn::create(0.3)})}));
    overlay->addChild(sign, 1);

    t.addChild(overlay, kAllInOverlayZ, TAG::ALLIN);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Show methods

void showFollowVm(LayerTable& t, int location, Amount amount, Amount vm, Amount totalVm, Amount tableVm) {
    showStake(t, {kEchoStake, true, Board::After, "follow"}, "followVm", location, amount, vm, totalVm, tableVm);
}

// Unlike a follow, a raise leaves the own action bar alone and refreshes the info board before the
// stake is booked.
void showAddVm(LayerTable& t, int location, Amount amount, Amount vm, Amount totalVm, Amount tableVm) {
    showStake(t, {kEchoStake, false, Board::Before, "raise"}, "addVm", location, amount, vm, totalVm, tableVm);
}

void showCompareVm(LayerTable& t, int location, Amount amount, Amount vm, Amount totalVm, Amount tableVm) {
    // A compare made while allInLocal is set is announced as an all-in.
    showStake(t, {kEchoCompare, true, Board::None, "compare"}, t.allInLocal ? "allIn" : "compareCard", location,
              amount, vm, totalVm, tableVm);
}

void showAllIn(LayerTable& t, int location, Amount vm, Amount totalVm, Amount tableVm) {
    if (refusedSeat(location, "all-in")) {
        resetPlayerVm(t, LayerTable::INVALID, std::nullopt, std::nullopt, tableVm);
        return;
    }
    if (location == LayerTable::kOwnLocation) stopOwnRing(t);
    if (echoed(t, location, kEchoAllIn, vm, totalVm, tableVm)) return;
    playerAllIn(t, location);
    t.stopWaitOperate(location);
    t.showOperateTip(location, "allIn");
    resetPlayerVm(t, location, vm, totalVm, tableVm);
    if (json* record = seatOf(t, location)) (*record)["gameState"] = PS::ALLIN;
}

// An absent amount leaves its value as it is. Callers without a valid seat pass INVALID with just
// the pot total, which skips the seat part without a log line.
void resetPlayerVm(LayerTable& t, int location, Amount vm, Amount totalVm, Amount tableVm) {
    if (json* record = seatOf(t, location)) {
        // A seat's gold and stake are never below 0, whatever a notice says.
        if (vm) (*record)["vm"] = std::max<std::int64_t>(0, *vm);
        if (totalVm) (*record)["gamingVm"] = std::max<std::int64_t>(0, *totalVm);
        t.updatePlayerVmLabel(location);
    } else if (vm || totalVm) {
        ENGINE_LOG(Warn) << "table chips: gold and stake for location " << location << " without a seat are dropped";
    }
    if (tableVm) {
        t.tableInfo()["tableVm"] = *tableVm;
        // The new total is already stored, so a delta of 0 only redraws the label.
        updateTableVmLabel(t, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// All-in

void playerAllIn(LayerTable& t, int location) {
    if (refusedSeat(location, "all-in effect")) return;
    // Without a target location no amount changes and no chips are drawn; the overlay appears
    // alone.
    if (TableUtils::getAllInTargetLocation(t, location)) {
        // Pot and stake are booked here because addAllInChips only draws.
        updateTableVmLabel(t, t.allInVm);
        if (json* record = seatOf(t, location)) stake(t, *record, location, t.allInVm);
        t.myAddVm = t.allInVm;
        t.myAddChipsTag.clear();
        addAllInChips(t, location, t.allInVm);
    }
    addAllInOverlay(t);
}

void addAllInChips(LayerTable& t, int location, std::int64_t amount) {
    if (refusedSource(location, "all-in chips")) return;
    t.allInCount = 1;
    addChipVms(t, location, amount);
}

void clearAllIn(LayerTable& t) { t.removeChildByTag(TAG::ALLIN); }

// ---------------------------------------------------------------------------------------------
// Chips and pot

void addChips(LayerTable& t, int location, Amount amount) {
    if (refusedSource(location, "a stake")) return;
    json* record = seatOf(t, location);
    const auto blind = record ? record->find("isBlind") : json::iterator{};
    // Only an isBlind that is explicitly false doubles the stake; a missing or non-boolean value
    // counts as blind. The record test comes first because without a record the iterator is empty
    // and must not be compared or read.
    const bool looked = record && blind != record->end() && blind->is_boolean() && !blind->get<bool>();
    const std::int64_t multiplier = looked ? 2 : 1;
    // The multiplier applies only when no amount is given: a step of 100 becomes 200 for a seat
    // that has looked, whereas a given 100 stays 100.
    const std::int64_t value = amount ? *amount : getVm(t, t.curVmIndex, multiplier);
    t.maxChip = value >= 1000 ? "_max" : "";
    // The pot grows for every accepted source, while gold and stake follow only when the location
    // has a seat record.
    updateTableVmLabel(t, value);
    if (record) {
        t.stopWaitOperate(location);
        stake(t, *record, location, value);
    }
    if (location == LayerTable::kOwnLocation) {
        // The list has to be emptied before addChipVms runs, because addAChip appends the new own
        // chips to it.
        t.myAddChipsTag.clear();
        t.myAddVm = value;
    }
    addChipVms(t, location, value);
}

// Draws only: each pair is a chip value and how many of it to draw. The pot and the records stay
// as they are, so callers book the amount themselves.
void addChipVms(LayerTable& t, int location, std::int64_t amount) {
    if (refusedSource(location, "chips")) return;
    for (const auto& [chip, count] : utils::addChipVm(amount))
        for (std::int64_t i = 0; i < count; ++i) addAChip(t, location, chip);
}

void addAChip(LayerTable& t, int location, Amount value) {
    if (refusedSource(location, "a chip")) return;
    if (!t.chipNode) {
        ENGINE_LOG(Warn) << "table chips: a chip before the chip layer exists; nothing drawn";
        return;
    }
    // The value is also part of the image name, so it has to be one that has a chip picture.
    const std::int64_t chipValue = value ? *value : getVm(t, t.curVmIndex);
    auto chip = engine::Sprite::create("#chip_" + std::to_string(chipValue) + ".png", TableUtils::CHIP_SIZE);
    chip->setRotation(static_cast<float>(randomWhole(0, 360)));
    // The child count gives both z order and tag, so a newer chip lies on top: with 7 chips on the
    // table the next gets 8.
    const int n = static_cast<int>(t.chipNode->childCount());
    t.chipNode->addChild(chip, n + 1, n + 1);
    if (location == LayerTable::kOwnLocation) t.myAddChipsTag.push_back(chip);

    const engine::Rect& area = t.chipArea;
    // The edges are cut to whole points: a left edge of 10.7 and a width of 200.9 give landing
    // places from x 10 to 210.
    const int left = static_cast<int>(area.minX()), bottom = static_cast<int>(area.minY());
    const engine::Vec2 landing{static_cast<float>(randomWhole(left, left + static_cast<int>(area.size.width))),
                               static_cast<float>(randomWhole(bottom, bottom + static_cast<int>(area.size.height)))};
    const auto from = game.playerPositions.find(location);
    // Chips of the pot, or of a seat whose screen position is unknown, have no starting point and
    // appear at the landing place at once.
    if (location == LayerTable::INVALID || from == game.playerPositions.end()) {
        chip->setPosition(landing);
        return;
    }
    chip->setPosition(from->second);
    chip->runAction(engine::MoveTo::create(kChipFlight, landing));
}

// Redraws a pot that already exists, so it draws chips without changing the stored total. The
// antes come first, one per player in the hand, then the rest in bet steps from the current one
// downwards.
void addTableChip(LayerTable& t, std::int64_t tableVm) {
    const json& room = t.tableInfo();
    const json steps = room.value("vmSteps", json());
    if (room.empty() || !steps.is_array() || steps.empty() || tableVm <= 0) return;

    const int inHand = TableUtils::getPlayingCount(t);
    const std::int64_t ante = t.cellVm.value_or(0);
    if (t.cellVm)
        for (int i = 0; i < inHand; ++i) {
            // An ante of 1000 is laid out as two amounts of 500.
            if (ante == 1000) {
                addChipVms(t, LayerTable::INVALID, 500);
                addChipVms(t, LayerTable::INVALID, 500);
            } else {
                addChipVms(t, LayerTable::INVALID, ante);
            }
        }

    // Example: a pot of 2350 with three antes of 100 leaves 2050. With steps 100, 200 and 500 and
    // the third one current, four amounts of 500 are drawn and 50 remains for the last call.
    std::int64_t rest = tableVm - ante * inHand;
    for (int i = t.curVmIndex; i >= 1; --i) {
        const std::int64_t step = getVm(t, i);
        if (step <= 0 || rest <= 0) continue;
        // The cap limits the sprites of one step: a rest of 10000 at step 100 draws 60 times and
        // passes 4000 on.
        const std::int64_t n = std::min<std::int64_t>(rest / step, kMaxChipsPerStep);
        rest -= n * step;
        for (std::int64_t k = 0; k < n; ++k) addChipVms(t, LayerTable::INVALID, step);
    }
    addChipVms(t, LayerTable::INVALID, rest);
}

// The sum is stored even when the label does not exist yet. A total of 0 or less shows as an empty
// text.
void updateTableVmLabel(LayerTable& t, std::int64_t delta) {
    const std::int64_t total = pot(t) + delta;
    t.tableInfo()["tableVm"] = total;
    if (t.lbTableVm) t.lbTableVm->setString(total > 0 ? std::to_string(total) : "");
}

std::int64_t getVm(const LayerTable& t, int stepIndex, std::int64_t multiplier) {
    const json& steps = t.tableInfo().value("vmSteps", json());
    // Step indexes start at 1, so index 1 reads element 0, and the range is checked before the
    // array is read.
    if (!steps.is_array() || stepIndex < 1 || stepIndex > static_cast<int>(steps.size())) return 0;
    return engine::wholeNumber(steps[stepIndex - 1]).value_or(0) * multiplier;
}

void seedChipPlacement(unsigned seed) { chipRandom().seed(seed); }

}  // namespace TableChips
