/*
 * Runs the own player's control bar: it builds the buttons and the follow-all box, decides which
 * can be pressed, and turns presses into requests to Net. On a turn change updateOperateBtns shows
 * or hides the bar and setOtherOperateBtnState sets the single controls. Follow, raise and all-in
 * are drawn at once while connected, before the server answers; removeMyAddChips and
 * cleanAllInShow take such a move back. The state lives in the LayerTable, and the bar is found by
 * its tag each time, so until addOperateBtns has run the enabling calls do nothing.
 */
#include "table/TableOperate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <string>

#include <engine/Actions.h>
#include <engine/CheckedMath.h>
#include <engine/Director.h>
#include <engine/Log.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "TableGlobalFun.h"
#include "components/UITools.h"
#include "game.h"
#include "net/Net.h"
#include "table/LayerAddVm.h"
#include "table/LayerCompareSelect.h"
#include "table/LayerTable.h"
#include "table/TableUtils.h"
#include "utils/LogPost.h"
#include "utils/PlayerValues.h"
#include "utils/Toast.h"

namespace TableOperate {

namespace {

namespace PS = Constants::PLAYER_GAME_STATE;
using json = nlohmann::json;

struct Slot {
    Control control;
    const char* name;  // of the images "#table_btn_<name>_<1|2|3>.png" and of the node
};
// addOperateBtns pairs this list with its press handlers by index, so both must keep the same
// order.
constexpr std::array<Slot, 6> kSlots{{{Control::Follow, "follow"},
                                      {Control::Raise, "add"},
                                      {Control::Look, "look"},
                                      {Control::GiveUp, "giveup"},
                                      {Control::Compare, "cmp"},
                                      {Control::AllIn, "allin"}}};
constexpr const char* kFollowAll = "followAll";
constexpr const char* kFollowAllCaption = "跟到底";

engine::NodePtr bar(const LayerTable& t) { return t.getChildByTag(TAG::OPERATE_BTNS); }

std::int64_t ownGold(const LayerTable& t) {
    const json* own = t.seat(LayerTable::kOwnLocation);
    return own ? utils::wholeField(*own, "vm").value_or(0) : 0;
}

// A missing own record or state reads as WATCHING, which counts as not in the hand.
int ownState(const LayerTable& t) {
    const json* own = t.seat(LayerTable::kOwnLocation);
    return own ? static_cast<int>(utils::wholeField(*own, "gameState").value_or(PS::WATCHING)) : PS::WATCHING;
}

bool inHand(int state) { return state == PS::PLAYING || state == PS::LOOKCARD || state == PS::ALLIN; }

void enable(const LayerTable& t, Control c, bool on) {
    if (auto b = button(t, c)) b->setEnabled(on);
}

void toast(const std::string& text) { utils::showToast(text); }

// The locations 1..4 whose seats are in the hand.
std::vector<int> othersInHand(LayerTable& t) {
    std::vector<int> out;
    for (int location = 1; location < LayerTable::kOwnLocation; ++location)
        if (const json* s = t.seat(location); s && inHand(static_cast<int>(utils::wholeField(*s, "gameState").value_or(0))))
            out.push_back(location);
    return out;
}

// The delayed follow from scheduleFollowAll is an action of the box, so stopping the box's actions
// cancels it.
void clearFollowAllSch(LayerTable& t) {
    if (auto box = followAllBox(t)) box->stopAllActions();
}

// The common end of a follow or raise that the own gold does not cover. The controls are enabled
// again because the follow press had switched them off before the check.
void notEnough(LayerTable& t, std::string_view source) {
    toast(std::string(Language::get("NO_ENOUGH_VM")));
    setOtherOperateBtnState(t, true);
    TableGlobalFun::showVmNotEnough(t.shared_from_this(), game.tableLevel, nullptr, source);
}

}  // namespace

std::shared_ptr<engine::Button> button(const LayerTable& t, Control c) {
    auto node = bar(t);
    if (!node) return nullptr;
    // Matches the names that addOperateBtns gave the buttons; without a bar or a match the result
    // is null.
    for (const Slot& s : kSlots)
        if (s.control == c) return std::dynamic_pointer_cast<engine::Button>(node->getChildByName(s.name));
    return nullptr;
}

std::shared_ptr<engine::CheckBox> followAllBox(const LayerTable& t) {
    auto node = bar(t);
    return node ? std::dynamic_pointer_cast<engine::CheckBox>(node->getChildByName(kFollowAll)) : nullptr;
}

// A second call finds the bar by its tag and returns, so the bar exists once. It starts hidden,
// until updateOperateBtns finds the own seat in the hand.
void addOperateBtns(LayerTable& t) {
    if (bar(t)) return;
    const float width = engine::Director::instance().visibleSize().width;
    // Screens narrower than 800 shrink the bar: a width of 640 gives 0.8.
    const float s = width < 800 ? width / 800 : 1;
    const float d = kSlot * s;
    auto node = engine::Node::create();
    // The buttons sit at 1 to 6 slots, so 3.5 slots is their middle. `d` is multiplied by `s` once
    // more because the node itself is scaled.
    node->setPosition(width / 2 - 3.5f * d * s - 4, 8);
    node->setScale(s);
    node->setVisible(false);
    t.addChild(node, kBarZ, TAG::OPERATE_BTNS);
    // The callbacks hold the table weakly, so a press after the table is gone does nothing and the
    // buttons do not keep it alive.
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    auto on = [weak](void (*press)(LayerTable&)) {
        return [weak, press](engine::Widget&) {
            if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) press(*self);
        };
    };
    // In the order of kSlots. Each handler raises `operateTime`, which counts the player's
    // activity. Follow, compare and all-in switch the controls off before acting, so that a second
    // tap cannot send the move again; raise only opens the picker and leaves them on.
    static constexpr void (*kPress[6])(LayerTable&) = {
        [](LayerTable& l) {
            setOtherOperateBtnState(l, false);
            onFollowVmClick(l);
            ++l.operateTime;
        },
        [](LayerTable& l) {
            onAddVmClick(l);
            ++l.operateTime;
        },
        [](LayerTable& l) {
            onSeeCardClick(l);
            ++l.operateTime;
        },
        [](LayerTable& l) {
            onGiveUpClick(l);
            ++l.operateTime;
        },
        [](LayerTable& l) {
            setOtherOperateBtnState(l, false);
            // No opponent to compare with: the controls that were just switched off come back.
            if (onCompareCardClick(l) < 1) {
                setOtherOperateBtnState(l, true);
                toast(kNoTarget);
            }
            ++l.operateTime;
        },
        [](LayerTable& l) {
            setOtherOperateBtnState(l, false);
            onAllInClick(l);
            ++l.operateTime;
        },
    };
    for (std::size_t k = 0; k < kSlots.size(); ++k) {
        const std::string n = kSlots[k].name;
        auto b = engine::Button::create("#table_btn_" + n + "_1.png", "#table_btn_" + n + "_2.png",
                                        "#table_btn_" + n + "_3.png");
        b->setName(n);
        b->setScale(kControlScale);
        b->setPosition((k + 1) * d + (kSlots[k].control == Control::AllIn ? 5 : 0),
                       19 + (kSlots[k].control == Control::AllIn ? 2 : 0));
        b->setClickCallback(on(kPress[k]));
        node->addChild(b);
    }
    auto box = UITools::addCheckBox(
        "texture/table/table_btn_follow_all_on.png", "texture/table/table_btn_follow_all_off.png",
        [weak](bool selected) {
            auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock());
            if (!self) return;
            ++self->operateTime;
            self->followVmAll = selected;
            // Redraws at once, because ticking the box decides whether it or the follow button is
            // visible on the own turn.
            updateOperateBtns(*self, self->actorLocation == LayerTable::kOwnLocation);
        },
        false, node.get());
    box->setName(kFollowAll);
    box->setTitleText(kFollowAllCaption);
    box->titleLabel()->setFontSize(16);
    box->setTitleOffset({box->contentSize().width / 2 + 28, 0});
    box->setScale(kControlScale);
    // The same spot as the follow button at slot 1, and one z step above it;
    // setOtherOperateBtnState sees to it that only one of the two is drawn.
    box->setPosition(d, 19);
    box->setLocalZOrder(1);
    setOtherOperateBtnState(t, false);
}

// The stake factor: 2 once the own player has looked, which is when `isBlind` is the boolean
// false, otherwise 1. A missing record or a field of another type counts as not looked.
int times(const LayerTable& t) {
    const json* own = t.seat(LayerTable::kOwnLocation);
    const auto blind = own ? own->find("isBlind") : json::const_iterator{};
    const bool looked = own && blind != own->end() && blind->is_boolean() && !blind->get<bool>();
    return looked ? 2 : 1;
}

// `en` means the own player may act now. Give up and look ignore it, so they work out of turn as
// well, until a start animation blocks them. Follow is not tied to the gold: pressing it with too
// little leads to notEnough, whereas raise is simply disabled.
void setOtherOperateBtnState(LayerTable& t, bool en) {
    if (!bar(t)) return;
    const std::int64_t gold = ownGold(t);
    const bool enough = gold >= t.getVm(t.curVmIndex, times(t));
    const bool allInHand = t.allInLocal.has_value();
    const bool active = en && !allInHand;
    const int playing = TableUtils::getPlayingCount(t);
    enable(t, Control::Follow, active);
    if (auto box = followAllBox(t)) {
        // Out of turn the box stands in for the follow button, so that following can be chosen
        // ahead. On the own turn it stays only if ticked, and after an all-in it is gone.
        box->setVisible(!allInHand && (!active || box->isSelected()));
        // The box takes the follow button's spot: the button under it is not drawn meanwhile.
        if (auto follow = button(t, Control::Follow)) follow->setVisible(!box->isVisible());
    }
    // Index 5 is where raising ends: at `curVmIndex` 4 a raise is still offered, at 5 it is not.
    enable(t, Control::Raise, en && enough && !allInHand && t.curVmIndex < 5);
    if (!allInHand)
        enable(t, Control::AllIn, en && gold > 0 && (playing == 2 || game.lessTwo) && !game.inAnimal);
    else if (*t.allInLocal != LayerTable::kOwnLocation)
        enable(t, Control::AllIn, en && playing == 2 && !game.inAnimal);
    enable(t, Control::Compare, en && !allInHand && t.curRound >= t.minRound);
    enable(t, Control::GiveUp, !game.inStarAnimal);
    // Look is offered only while the factor is 1, that is, before the own cards have been looked
    // at.
    setSeeCardBtnEnabled(t, !game.inStarAnimal && times(t) == 1);
}

// Does nothing until the table info is there. A seat that is out of the hand loses the whole bar,
// not just its enabled buttons.
void updateOperateBtns(LayerTable& t, bool isMyTurn) {
    if (game.tableInfo.is_null()) return;
    if (!inHand(ownState(t))) {
        showOperateBtns(t, false);
        return;
    }
    showOperateBtns(t, true);
    // Equality rather than "at least" keeps the hint to the round in which comparing opens.
    if (isMyTurn && t.curRound == t.minRound) toast(kMayCompare);
    setOtherOperateBtnState(t, isMyTurn);
}

void showOperateBtns(LayerTable& t, bool visible) {
    if (auto node = bar(t)) node->setVisible(visible);
}

// Sets fixed values without looking at turn, gold or round; the next setOtherOperateBtnState
// replaces them. The follow-all box is left as it is.
void reInitOperateBtns(LayerTable& t) {
    enable(t, Control::Follow, true);
    enable(t, Control::Raise, true);
    setSeeCardBtnEnabled(t, true);
    enable(t, Control::Compare, false);
    enable(t, Control::AllIn, false);
}

// The look button is switched only through here, so callers need not check for the level that
// forbids looking.
void setSeeCardBtnEnabled(LayerTable& t, bool enabled) {
    enable(t, Control::Look, enabled && game.tableLevel != kNoLookLevel);
}

void setGiveUpBtnEnabled(LayerTable& t, bool enabled) { enable(t, Control::GiveUp, enabled); }

void setFollowVmAll(LayerTable& t, bool on) {
    auto box = followAllBox(t);
    // setSelected may or may not run the box's callback, which counts activity itself. Comparing
    // with the old count makes one change count once in both cases.
    if (box && box->isSelected() != on) {
        // A change by the program counts as activity like a touch.
        const int before = t.operateTime;
        box->setSelected(on);
        if (t.operateTime == before) ++t.operateTime;
    }
    // Set even when the box did not change or does not exist, so the flag cannot lag behind the
    // request.
    t.followVmAll = on;
}

// Reached by a press and by the timer of scheduleFollowAll, so it checks the end of the game and
// the gold itself. It first cancels a pending automatic follow, which would otherwise follow a
// second time.
void onFollowVmClick(LayerTable& t) {
    if (t.gameEnd) return;
    clearFollowAllSch(t);
    if (ownGold(t) < t.getVm(t.curVmIndex, times(t))) {
        notEnough(t, Constants::PAYSOURCE::TABLE_LESS_TO_FOLLOWVM);
        return;
    }
    // scheduleFollowAll measures its delay from this moment, in whole seconds.
    t.lastFollowTime = static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    t.lastVmIndex = t.curVmIndex;
    // With the connection down the request is dropped: nothing is drawn that would stay.
    if (Net.isConnected()) t.showFollowVm(LayerTable::kOwnLocation);
    // The stake is sent without the factor, which goes along separately; the last argument is 0
    // for a follow and 1 for a raise.
    Net.addVmHandle(t.getVm(t.curVmIndex), times(t), 0);
}

void onAddVmClick(LayerTable& t) {
    // An open picker is closed first, so there is one at a time.
    clearAddChipsLayer_(t);
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    auto picker = LayerAddVm::create(t.cellVm, t.curVmIndex, t.tableInfo().value("vmSteps", json()), [weak](int index) {
        if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) addVm(*self, index);
    });
    t.addChild(picker, kPickerZ, TAG::POP_VIEW);
    t.layerAddVm = picker;
}

void clearAddChipsLayer_(LayerTable& t) {
    if (t.layerAddVm) t.layerAddVm->removeFromParent();
    t.layerAddVm = nullptr;
}

// A negative index means that the picker was left without a choice. The gold is checked before
// anything changes, so a raise that is too dear leaves the current stake alone.
void addVm(LayerTable& t, int vmIndex) {
    clearAddChipsLayer_(t);
    if (vmIndex < 0) {
        setOtherOperateBtnState(t, true);
        return;
    }
    if (t.getVm(vmIndex, times(t)) > ownGold(t)) {
        notEnough(t, Constants::PAYSOURCE::TABLE_LESS_TO_ADDVM);
        return;
    }
    setOtherOperateBtnState(t, false);
    // The old index must be saved before it is replaced. Going from 2 to 4 leaves `lastVmIndex` at
    // 2 and sends the stake of 4.
    t.lastVmIndex = t.curVmIndex;
    t.curVmIndex = vmIndex;
    clearFollowAllSch(t);
    if (Net.isConnected()) t.showAddVm(LayerTable::kOwnLocation);
    Net.addVmHandle(t.getVm(vmIndex), times(t), 1);
}

void scheduleFollowAll(LayerTable& t) {
    auto box = followAllBox(t);
    // An all-in, the end of the game or the end of the action rules out an automatic follow, even
    // with the box ticked.
    if (!box || !t.followVmAll || t.gameEnd || t.isEndAction || t.allInLocal) return;
    // Without this, calling twice in one turn would leave two follows waiting.
    clearFollowAllSch(t);
    const double now = static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // With the last follow at 100, a call at 103 waits 0.5 s and one at 101 waits 1 s, since the
    // gap must exceed one second. The first follow also waits 1 s.
    const double delay = t.lastFollowTime > 0 && now - t.lastFollowTime > 1 ? 0.5 : 1.0;
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    // An action of the box: clearFollowAllSch stops it, the turn ring does not.
    box->runAction(engine::Sequence::create({engine::DelayTime::create(delay), engine::CallFunc::create([weak] {
        if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) onFollowVmClick(*self);
    })}));
}

void onSeeCardClick(LayerTable&) { Net.lookHandle(); }

// Returns how many opponents can be chosen; 0 makes the press handler enable the controls again.
// With only two players in the hand the request goes out at once, otherwise the picker asks.
int onCompareCardClick(LayerTable& t) {
    const auto others = othersInHand(t);
    if (others.size() + (inHand(ownState(t)) ? 1 : 0) == 2) {
        if (others.empty()) return 0;
        // Net is given the opponent's `pos` from the record, not the location on this screen.
        compareReq(t, static_cast<int>(utils::wholeField(*t.seat(others.front()), "pos").value_or(0)));
        clearFollowAllSch(t);
        return 1;
    }
    std::array<int, 4> marks{};
    // Opponents at locations 2 and 4 give {0, 1, 0, 1}.
    for (int location : others) marks[location - 1] = 1;
    if (others.empty() || !game.tipLayer) return 0;
    std::weak_ptr<engine::Node> weak = t.weak_from_this();
    auto picker = LayerCompareSelect::create(marks, [weak](LayerCompareSelect&, int location) {
        if (auto self = std::dynamic_pointer_cast<LayerTable>(weak.lock())) onSelectedTargetPlayer(*self, location);
    });
    game.tipLayer->addChild(picker, kPickerZ, TAG::POP_VIEW);
    t.comparePicker = picker;
    return static_cast<int>(others.size());
}

// Any location outside 1..4 counts as no choice and gives the controls back. So does a seat that
// emptied while the picker was open.
void onSelectedTargetPlayer(LayerTable& t, int location) {
    t.comparePicker = nullptr;
    const json* target = location >= 1 && location <= 4 ? t.seat(location) : nullptr;
    if (target)
        compareReq(t, static_cast<int>(utils::wholeField(*target, "pos").value_or(0)));
    else
        setOtherOperateBtnState(t, true);
}

// The pointer is cleared even if there was no picker to dismiss.
void closeComparePicker(LayerTable& t) {
    if (auto picker = std::dynamic_pointer_cast<LayerCompareSelect>(t.comparePicker)) picker->dismiss();
    t.comparePicker = nullptr;
}

void compareReq(LayerTable&, int targetPos) { Net.compareHandle(targetPos); }

void onGiveUpClick(LayerTable& t) {
    clearFollowAllSch(t);
    t.giveupReq();
}

// The first all-in is drawn and sent as such. Once another player is all-in and only one opponent
// is left, the same button sends a compare request instead; in other cases it does nothing.
void onAllInClick(LayerTable& t) {
    const auto others = othersInHand(t);
    if (!t.allInLocal) {
        clearFollowAllSch(t);
        // The stake is the smallest gold among the players in the hand: own 900 against 500 and
        // 1200 gives 500. It has to be in `allInVm` before showAllIn runs.
        std::int64_t smallest = ownGold(t);
        for (int location : others)
            smallest = std::min(smallest, utils::wholeField(*t.seat(location), "vm").value_or(0));
        t.allInVm = smallest;
        if (Net.isConnected()) t.showAllIn(LayerTable::kOwnLocation);
        Net.allInHandle();
        return;
    }
    if (others.size() + 1 == 2 && *t.allInLocal != LayerTable::kOwnLocation && !others.empty()) {
        compareReq(t, static_cast<int>(utils::wholeField(*t.seat(others.front()), "pos").value_or(0)));
        clearFollowAllSch(t);
    }
}

// Takes the own move back by moving `myAddVm` from the pot and the own stake to the own gold. With
// a pot of 1000, a stake of 300, gold of 700 and a move of 200, the result is 800, 100 and 900.
void removeMyAddChips(LayerTable& t) {
    for (const auto& chip : t.myAddChipsTag)
        if (chip) chip->removeFromParent();
    t.myAddChipsTag.clear();
    json* own = t.seat(LayerTable::kOwnLocation);
    if (!own) return;
    const std::int64_t back = t.myAddVm;
    const std::int64_t pot = utils::wholeField(t.tableInfo(), "tableVm").value_or(0) - back;
    t.tableInfo()["tableVm"] = std::max<std::int64_t>(0, pot);
    std::int64_t staked = utils::wholeField(*own, "gamingVm").value_or(0) - back;
    // The own stake is part of the pot and cannot exceed it. A pot of 50 against a stake of 300 is
    // reported, and the stake is cut to 50.
    if (pot < staked) {
        postError("error gamingVm in removeMyAddChips:" + std::to_string(staked) +
                         "   pos:5  tablevm:" + std::to_string(pot));
        staked = pot;
    }
    (*own)["gamingVm"] = std::max<std::int64_t>(0, staked);
    (*own)["vm"] = std::max<std::int64_t>(0, engine::saturatingAdd(utils::wholeField(*own, "vm").value_or(0), back));
    // Cleared so that a second call gives nothing back; the labels are refreshed after the amounts
    // are written.
    t.myAddVm = 0;
    t.updateTableVmLabel(0);
    t.updatePlayerVmLabel(LayerTable::kOwnLocation);
}

// Does nothing unless an all-in was shown. The own seat leaves ALLIN only if `allInLocal` no
// longer names it, so that field must be reset beforehand; it returns to LOOKCARD if the cards
// were looked at, otherwise to PLAYING.
void cleanAllInShow(LayerTable& t) {
    if (!t.allInCount) return;
    t.removeChildByTag(TAG::ALLIN);
    // The own all-in chips were the own operation's: removeMyAddChips took them already, so no
    // other chip goes. The own seat is back in the hand as it was.
    if (json* own = t.seat(LayerTable::kOwnLocation);
        own && utils::wholeField(*own, "gameState") == PS::ALLIN && t.allInLocal != LayerTable::kOwnLocation)
        (*own)["gameState"] = times(t) == 2 ? PS::LOOKCARD : PS::PLAYING;
    t.allInCount = 0;
}

}  // namespace TableOperate
