#pragma once
// Tags under which shared overlays, popups and seat widgets are added to their parent and found
// again. A tag only has to be unique among the children of one parent: GIFT_BTN (seat) and
// BROKEN_TIP (alert overlay) share 1056, POP_LOST_CONNECT (unused) and VIP_ICON share 1060.

#include <span>
#include <string_view>

#define TAG_ENTRIES(X) \
    X(PLAYER_INFO, 1000) \
    X(PLAYER_ICON, 1001) \
    X(PLAYER_VM, 1002) \
    X(PROGRESS, 1003) \
    X(PLAYER_NAME, 1004) \
    X(GAMING_VM, 1005) \
    X(READY_BTN, 1006) \
    X(READY_STATUS, 1007) \
    X(BANKER, 1008) \
    X(OPERATE_BTNS, 1009) \
    X(WON_VM, 1010) \
    X(LOST_VM, 1011) \
    X(COIN, 1012) \
    X(NICKNAME, 1013) \
    X(STATUS_LABEL, 1014) \
    X(RESULT_ICON, 1015) \
    X(MENU, 1016) \
    X(NAME, 1017) \
    X(CHANGE_TABLE, 1018) \
    X(START_TIP, 1019) \
    X(POP_VIEW, 1020) \
    X(WIN_BORDER, 1021) \
    X(GAMING_VM_SP, 1022) \
    X(TOAST, 1023) \
    X(STAR_TOAST, 10231) \
    X(ALLIN, 1024) \
    X(LOADING, 1025) \
    X(MENU_VIEW, 1026) \
    X(PLAYER_RM, 1027) \
    X(PLAYER_JIFEN, 1028) \
    X(WAITING, 1030) \
    X(WAITING_CONNECT, 1031) \
    X(NOTICE_BEKICKED, 1032) \
    X(NOTICE_LOST_CONNECT, 1033) \
    X(POP_LOST_CONNECT, 1060) \
    X(POP_BACK_VIEW, 1040) \
    X(FOLLOW_VM_BG, 1041) \
    X(OFF_LINE_ICON, 1050) \
    X(CHANGE_BTN, 1055) \
    X(GIFT_BTN, 1056) \
    X(BROKEN_TIP, 1056) \
    X(POP_PAY_VIEW, 1057) \
    X(PLAYER_INFO_VIEW, 1058) \
    X(PAY_SUCCESS_POP_VIEW, 1059) \
    X(VIP_ICON, 1060) \
    X(LOGIN_START, 1061) \

namespace TAG {

#define TAG_DEFINE(name, value) inline constexpr int name = value;
TAG_ENTRIES(TAG_DEFINE)
#undef TAG_DEFINE

struct Entry {
    std::string_view name;
    int value;
};
std::span<const Entry> entries();

}  // namespace TAG
