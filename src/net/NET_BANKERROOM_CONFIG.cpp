/*
 * Turns the X-macro lists of the header into lookup tables for message ids and event names, and
 * defines the refusal texts of the table's replies. The lists are the single source of both the
 * constants and these arrays, so a new entry there appears in both. All of it is constant data
 * that needs no setup call.
 */
#include "net/NET_BANKERROOM_CONFIG.h"

#include <algorithm>

namespace NET_BANKERROOM_CONFIG {
namespace {

// The # operator keeps the identifier as text, so MSG_REQ_XZ is stored with the id 0x1000 | 0x124
// = 0x1124.
#define NET_BANKERROOM_ENTRY(name, value, direction) Message{#name, value, Direction::direction},
constexpr Message kMessages[] = {NET_BANKERROOM_MESSAGES(NET_BANKERROOM_ENTRY)};
#undef NET_BANKERROOM_ENTRY

#define NET_BANKERROOM_EVENT_ENTRY(key, event) Event{#key, event},
constexpr Event kEvents[] = {NET_BANKERROOM_EVENTS(NET_BANKERROOM_EVENT_ENTRY)};
#undef NET_BANKERROOM_EVENT_ENTRY

}  // namespace

std::span<const Message> messages() { return kMessages; }

std::span<const Event> events() { return kEvents; }

// A linear search in list order, so the first entry would win if two shared an id.
std::string_view nameOf(int id) {
    auto it = std::find_if(std::begin(kMessages), std::end(kMessages), [&](const Message& m) { return m.id == id; });
    return it == std::end(kMessages) ? std::string_view{} : it->name;
}

std::optional<int> idOf(std::string_view name) {
    auto it =
        std::find_if(std::begin(kMessages), std::end(kMessages), [&](const Message& m) { return m.name == name; });
    if (it == std::end(kMessages)) return std::nullopt;
    return it->id;
}

}  // namespace NET_BANKERROOM_CONFIG

namespace {

using ErrorText::CodeText;

constexpr CodeText kBankerError[] = {
    {1, "用户传过来的参数错误"}, {2, "金币不够"},       {3, "不在下注状态"},
    {4, "庄家不能下注"},         {5, "超过玩家最大下注筹码"}, {6, "庄家金币不足"},
};

constexpr CodeText kApplyError[] = {
    {1, "参数错误"},       {2, "桌子有人"},         {3, "用户不在房间里面"}, {4, "金币不够"},
    {5, "VIP等级小于"},    {6, "庄家不允许坐下"},   {7, "用户已经在位置上"}, {8, "您未在贵宾座上"},
};

constexpr CodeText kApplyBankerError[] = {
    {1, "没有找到此用户"}, {2, "庄列表已经存在"},         {3, "金币不足"},
    {4, "VIP等级不够"},    {5, "游戏开始状态不能下庄"}, {6, "已经是庄家"},
};

constexpr CodeText kExitRoomError[] = {
    {1, "牌局开始庄家不能离开"},
    {2, "已经下注的玩家不能离开"},
};

}  // namespace

// A CodeTable holds only a span, so the arrays above must have static storage; constinit makes the
// build fail if a table would need initialising at run time.
constinit const ErrorText::CodeTable BANKER_ERROR{kBankerError};
constinit const ErrorText::CodeTable APPLY_ERROR{kApplyError};
constinit const ErrorText::CodeTable APPLYBANKER_ERROR{kApplyBankerError};
constinit const ErrorText::CodeTable EXITROOM_ERROR{kExitRoomError};
