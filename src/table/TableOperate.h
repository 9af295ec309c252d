#pragma once
// The own action bar of the card table: follow (with the follow-all box on its spot), raise,
// look, give up, compare and all-in; the rules that enable each control; the requests and the
// own operations drawn before the server answers; and the two halves of the undo after a
// refusal. The layer's members of the same names call these.

#include <cstdint>

#include <engine/Button.h>
#include <engine/CheckBox.h>

class LayerTable;

namespace TableOperate {

inline constexpr int kBarZ = 10;
inline constexpr int kPickerZ = 999;
inline constexpr float kSlot = 133;
inline constexpr float kControlScale = 0.95f;
inline constexpr const char* kNoTarget = "没有可以比牌的玩家";
inline constexpr const char* kMayCompare = "已达到可比轮数，可以比牌了...";
inline constexpr int kNoLookLevel = 8;  // looking is never allowed at this level

enum class Control { Follow, Raise, Look, GiveUp, Compare, AllIn };

void addOperateBtns(LayerTable& t);
std::shared_ptr<engine::Button> button(const LayerTable& t, Control c);
std::shared_ptr<engine::CheckBox> followAllBox(const LayerTable& t);

void setOtherOperateBtnState(LayerTable& t, bool enable);
void updateOperateBtns(LayerTable& t, bool isMyTurn);
void showOperateBtns(LayerTable& t, bool visible);
void reInitOperateBtns(LayerTable& t);
void setSeeCardBtnEnabled(LayerTable& t, bool enabled);
void setGiveUpBtnEnabled(LayerTable& t, bool enabled);
void setFollowVmAll(LayerTable& t, bool on);

// 1 while the own player is blind, 2 once looked.
int times(const LayerTable& t);

void onFollowVmClick(LayerTable& t);
// The raise picker on the layer; its choice goes to addVm (-1: cancelled).
void onAddVmClick(LayerTable& t);
void addVm(LayerTable& t, int vmIndex);
void clearAddChipsLayer_(LayerTable& t);
// The automatic follow of a ticked follow-all box at the start of an own turn.
void scheduleFollowAll(LayerTable& t);
void onSeeCardClick(LayerTable& t);
// The number of possible targets; with two in the hand the request goes at once, with more
// the target picker opens on tipLayer.
int onCompareCardClick(LayerTable& t);
// The picker's choice; -1 (cancelled, or the picker closed without a touch) gives the
// controls back.
void onSelectedTargetPlayer(LayerTable& t, int location);
// Takes the target picker away without a choice, the controls as they are: the own turn is
// over (the turn moved on, the own give-up or time-out, the hand's end or the table's reset).
void closeComparePicker(LayerTable& t);
void compareReq(LayerTable& t, int targetPos);
void onGiveUpClick(LayerTable& t);
void onAllInClick(LayerTable& t);
void removeMyAddChips(LayerTable& t);
void cleanAllInShow(LayerTable& t);

}  // namespace TableOperate
