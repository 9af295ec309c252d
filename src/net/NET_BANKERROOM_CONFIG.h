#pragma once
// Message ids, event names, field widths and refusal texts of the hundred-player banker table.
// Its messages have an id block of their own: what the server sends is 0x1000
// (MSG_BANKER_MAIN_MESSAGE) or-ed with a small number, what the client sends 0x1000 or-ed with
// 0x1nn; ids 7 (leave the table) and 18 (leave the seat) are the card table's own.
//
// Wire conventions of the block: little-endian integers; areas, seats and chip indexes travel
// 0-based and reach the screens 1-based, where the handlers say so. Nicknames are 32 bytes
// padded with NULs, avatars 48 bytes.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "net/ErrorText.h"

// X(name, value, direction): direction is who sends the message.
#define NET_BANKERROOM_MESSAGES(X) \
    X(MSG_NOTIFY_BRC_START, MSG_BANKER_MAIN_MESSAGE | 0x11, Server) \
    X(MSG_NOTIFY_BRC_JS, MSG_BANKER_MAIN_MESSAGE | 0x12, Server) \
    X(MSG_NOTIFY_ENTER_ROOM, MSG_BANKER_MAIN_MESSAGE | 0x15, Server) \
    X(MSG_NOTIFY_LEAVE_ROOM, 7, Both) \
    X(MSG_NOTIFY_LEAVE_ROOM_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x60, Server) \
    X(MSG_REQ_GET_BANKER, MSG_BANKER_MAIN_MESSAGE | 0x120, Client) \
    X(MSG_RESP_GET_BANKER, MSG_BANKER_MAIN_MESSAGE | 0x21, Server) \
    X(MSG_REQ_CANCEL_BANKER, MSG_BANKER_MAIN_MESSAGE | 0x122, Client) \
    X(MSG_RESP_CANCEL_BANKER, MSG_BANKER_MAIN_MESSAGE | 0x23, Server) \
    X(MSG_REQ_XZ, MSG_BANKER_MAIN_MESSAGE | 0x124, Client) \
    X(MSG_RESP_XZ, MSG_BANKER_MAIN_MESSAGE | 0x25, Server) \
    X(MSG_NOTIFY_BANKER_DATA, MSG_BANKER_MAIN_MESSAGE | 0x26, Server) \
    X(MSG_NOTIFY_TABLE_XZDATA, MSG_BANKER_MAIN_MESSAGE | 0x27, Server) \
    X(MSG_NOTIFY_PLAYER_XZDATA, MSG_BANKER_MAIN_MESSAGE | 0x28, Server) \
    X(MSG_NOTIFY_PLAYER_JS, MSG_BANKER_MAIN_MESSAGE | 0x29, Server) \
    X(MSG_REQ_APPLYUNSIT_UP, 18, Both) \
    X(MSG_REQ_APPLYUNSIT_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x32, Server) \
    X(MSG_REQ_APPLYSIT_UP, MSG_BANKER_MAIN_MESSAGE | 0x130, Client) \
    X(MSG_RESP_APPLYSIT_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x31, Server) \
    X(MSG_RESP_GUEST_XZ_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x33, Server) \
    X(MSG_RESP_GAME_STATUS_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x34, Server) \
    X(MSG_RESP_GAME_SEECARD_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x35, Server) \
    X(MSG_RESP_GAME_CHIPS_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x36, Server) \
    X(MSG_RESP_GAME_BANKLIST_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x37, Server) \
    X(MSG_RESP_GAME_LOTTERY_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x38, Server) \
    X(MSG_RESP_GAME_GUESTLIST_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x39, Server) \
    X(MSG_RESP_GAME_GUESTXZ_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x51, Server) \
    X(MSG_RESP_GAME_PLAYERVM_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x52, Server) \
    X(MSG_RESP_GAME_CHART_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x53, Server) \
    X(MSG_RESP_GAME_REWARDPOOL_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x54, Server) \
    X(MSG_RESP_GAME_CHATINFO_UP, MSG_BANKER_MAIN_MESSAGE | 0x119, Client) \
    X(MSG_RESP_GAME_CHATINFO_DOWN, MSG_BANKER_MAIN_MESSAGE | 0x59, Server) \
    X(MSG_RESP_GAME_GUESTXZ_DOWN_NEW, MSG_BANKER_MAIN_MESSAGE | 4193, Server) \
    X(MSG_RESP_GAME_SANJIANUM, MSG_BANKER_MAIN_MESSAGE | 4194, Server) \
    X(MSG_REQ_GAME_OFFSITPLAYER, MSG_BANKER_MAIN_MESSAGE | 4451, Client) \
    X(MSG_RESP_GAME_OFFSITPLAYER, MSG_BANKER_MAIN_MESSAGE | 4196, Server)

// X(key, event name): the events through which the table's messages reach its screens.
#define NET_BANKERROOM_EVENTS(X) \
    X(BANKERINFOEVENT, "BANKERINFOEVENT") \
    X(UPDATE_XZ_INFO, "UPDATE_XZ_INFO") \
    X(XZ_EVNET, "XZ_EVNET") \
    X(BANKER_XZ_STATUS, "BANKER_XZ_STATUS") \
    X(BANKER_XZ_STAR, "BANKER_XZ_STAR") \
    X(JS_EVNET, "JS_EVNET") \
    X(SZ_BANKER_EVENT, "SZ_BANKER_EVENT") \
    X(XZ_BANKER_EVENT, "XZ_BANKER_EVENT") \
    X(APPLY_SITDOWN_EVENT, "APPLY_SITDOWN_EVENT") \
    X(APPLY_UNSITDOWN_EVENT, "APPLY_UNSITDOWN_EVENT") \
    X(NOTIFY_BANKER_EVENT, "NOTIFY_BANKER_EVENT") \
    X(BROADCAST_XZ_EVENT, "BROADCAST_XZ_EVENT") \
    X(GAME_STATUS_EVENT, "GAME_STATUS_EVENT") \
    X(GAME_SEECARD_EVENT, "GAME_SEECARD_EVENT") \
    X(GAME_CHIP_EVENT, "GAME_CHIP_EVENT") \
    X(GAME_BANKLIST_EVENT, "GAME_BANKLIST_EVENT") \
    X(GAME_LOTTERY_EVENT, "GAME_LOTTERY_EVENT") \
    X(GAME_GUESTLIST_EVENT, "GAME_GUESTLIST_EVENT") \
    X(GAME_GUESTXZ_EVENT, "GAME_GUESTXZ_EVENT") \
    X(GAME_GUESTXZ_NEW_EVENT, "GAME_GUESTXZ_NEW_EVENT") \
    X(GAME_CHART_EVENT, "GAME_CHART_EVENT") \
    X(GAME_REWARDPOOL_EVENT, "GAME_REWARDPOOL") \
    X(GAME_UPDATA_VM_EVENT, "GAME_UPDATA_VM_EVENT") \
    X(GAME_EXIT_ROOM_EVENT, "GAME_EXIT_ROOM_EVENT") \
    X(GAME_CHAT_INFO_EVENT, "GAME_CHAT_INFO_EVENT") \
    X(GAME_SANJIA_NUMUPDATE_EVENT, "GAME_SANJIA_NUMUPDATE_EVENT") \
    X(OFFSITPLAYER, "OFFSITPLAYER")

namespace NET_BANKERROOM_CONFIG {

inline constexpr int MSG_BANKER_MAIN_MESSAGE = 0x1000;

#define NET_BANKERROOM_DEFINE(name, value, direction) inline constexpr int name = value;
NET_BANKERROOM_MESSAGES(NET_BANKERROOM_DEFINE)
#undef NET_BANKERROOM_DEFINE

#define NET_BANKERROOM_EVENT_DEFINE(key, event) inline constexpr const char* key = event;
NET_BANKERROOM_EVENTS(NET_BANKERROOM_EVENT_DEFINE)
#undef NET_BANKERROOM_EVENT_DEFINE

// Widths of the fixed text fields.
inline constexpr std::size_t NICKNAME_SIZE = 32;
inline constexpr std::size_t AVATAR_SIZE = 48;

enum class Direction { Server, Client, Both };

struct Message {
    std::string_view name;
    int id;
    Direction direction;
};

struct Event {
    std::string_view key;
    std::string_view name;
};

// Every message of the block, in table order.
std::span<const Message> messages();
// Every event key with its event name, in table order.
std::span<const Event> events();
// The name of a message id of the block; empty for an id outside it.
std::string_view nameOf(int id);
std::optional<int> idOf(std::string_view name);

}  // namespace NET_BANKERROOM_CONFIG

// Refusal texts by result code (codes 1..n): the bet reply; the seat replies; the banker-queue
// replies; the leave reply.
extern const ErrorText::CodeTable BANKER_ERROR;
extern const ErrorText::CodeTable APPLY_ERROR;
extern const ErrorText::CodeTable APPLYBANKER_ERROR;
extern const ErrorText::CodeTable EXITROOM_ERROR;
