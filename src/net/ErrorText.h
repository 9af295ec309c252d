#pragma once
// Texts for the codes with which the game server refuses a request: the general table
// ERROR_MSG by server error code (the codes are named in ERROR_DEFIND) and one small table per
// feature. A reply handler looks its code up in the table its reply uses and shows the text
// as a toast; when the table has no text for the code (code 0, a code past the table's end, a
// missing key) it shows its own fallback text instead. An empty text in a table is a text:
// code 44 of ERROR_MSG shows an empty toast, not the fallback.
//
//   showErrorToast(ERROR_MSG, code, "进入房间失败, 请重试" + std::to_string(code));
//   std::string text = errorText(ERROR_ADDVM, code, "加注失败");   // looks up "error" + code
//
// The tables are constant data, ready before any reply can arrive. A feature that keeps its
// own tables (the hundred-player table) declares them as ErrorText::CodeTable the same way.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/NET_CONFIG.h"

namespace ErrorText {

struct CodeText {
    std::int64_t code;
    std::string_view text;
};

struct KeyText {
    std::string_view key;
    std::string_view text;
};

// Texts by number. A list table holds the codes 1..n in order; a sparse one only some codes.
class CodeTable {
public:
    constexpr explicit CodeTable(std::span<const CodeText> entries) : entries_(entries) {}
    // The text of the code; nothing when the table has none (an empty text is a text).
    std::optional<std::string_view> find(std::int64_t code) const;
    std::span<const CodeText> entries() const { return entries_; }

private:
    std::span<const CodeText> entries_;
};

// Texts by key. A code is looked up under "error" followed by the code in decimal.
class KeyTable {
public:
    constexpr explicit KeyTable(std::span<const KeyText> entries) : entries_(entries) {}
    std::optional<std::string_view> find(std::string_view key) const;
    std::optional<std::string_view> find(std::int64_t code) const;
    std::span<const KeyText> entries() const { return entries_; }

private:
    std::span<const KeyText> entries_;
};

// "error" followed by the code in decimal: the key of a code in a KeyTable.
std::string keyOf(std::int64_t code);

struct Name {
    std::string_view name;
    int code;
};

}  // namespace ErrorText

// The text the table gives the code (or key), else the fallback.
std::string errorText(const ErrorText::CodeTable& table, std::int64_t code, std::string_view fallback);
std::string errorText(const ErrorText::KeyTable& table, std::int64_t code, std::string_view fallback);
std::string errorText(const ErrorText::KeyTable& table, std::string_view key, std::string_view fallback);

// errorText shown as the ordinary toast (utils::showToast).
void showErrorToast(const ErrorText::CodeTable& table, std::int64_t code, std::string_view fallback);
void showErrorToast(const ErrorText::KeyTable& table, std::int64_t code, std::string_view fallback);

// Names of the server error codes. Code 44, 52 and 53 have none.
namespace ERROR_DEFIND {
// The first ten are the protocol's own result codes.
using NET_CONFIG::ERR_UNKOWN;
using NET_CONFIG::ERR_USER_NOT_FOUND;
using NET_CONFIG::ERR_PASSWORD;
using NET_CONFIG::ERR_ACCOUT_EXSITS;
using NET_CONFIG::ERR_SYSTEM;
using NET_CONFIG::ERR_SESSTION_WRONG;
using NET_CONFIG::ERR_SYSTEM_REPAIR;
using NET_CONFIG::ERR_FULL_ROOM;
using NET_CONFIG::ERR_NOT_ENOUGH_BALANCE;
using NET_CONFIG::ERR_NOT_FOUND_ROOM;
inline constexpr int ERR_NOT_ALLOWED_ENTER_LOWER_GOLD = 10;
inline constexpr int ERR_NOT_ENOUGH_PROP = 11;
inline constexpr int ERR_LEAVE_CHAIR = 12;
inline constexpr int MESSAGE_PRESENT_GOLD = 13;
inline constexpr int MESSAGE_OFFSITE_LOGIN = 14;
inline constexpr int ERR_TOO_MANY_LOGIN = 15;
inline constexpr int ERR_EXISTS_ROOM = 16;
inline constexpr int ERR_ROOM_PASSWORD = 17;
inline constexpr int ERR_NOT_LOGIN = 18;
inline constexpr int ERR_NOT_FOUND_TASK = 19;
inline constexpr int ERR_NOT_FOUND_CHARGE_INFO = 20;
inline constexpr int ERR_NOT_FOUND_COMMODITY = 21;
inline constexpr int ERR_NOT_ENUNGH_TICKET = 22;
inline constexpr int ERR_NOT_FOUND_REFEREE_CODE = 23;
inline constexpr int ERR_REPEAT_OTAIN_AWARD = 24;
inline constexpr int ERR_EXITS_USERNAME = 25;
inline constexpr int ERR_CHARGE_RECORD = 26;
inline constexpr int ERR_CHARGE_NOT_FOUND_ORDER = 27;
inline constexpr int ERR_CHARGE_REPEAT_FAILD = 28;
inline constexpr int ERR_CHARGE_REPEAT_SUCC = 29;
inline constexpr int ERR_CHARGE_NOT_FOUND_PROD = 30;
inline constexpr int ERR_CHARGE_REPEAT_RECORD = 31;
inline constexpr int ERR_NOT_ENABLE_USE = 32;
inline constexpr int ERR_TASK_REWARD_FINISH = 33;
inline constexpr int ERR_TASK_REWARD_CAN_NOT_GET = 34;
inline constexpr int ERR_GEM_SWAP_GOLD_NO_INDEX = 35;
inline constexpr int ERR_GEM_SWAP_GOLD_NO_DIAMON = 36;
inline constexpr int ERR_NOT_ENOUGH_GOLDS = 37;
inline constexpr int ERR_MAX_FRIENDS_COUNT = 38;
inline constexpr int ERR_OTHER_MAX_FRIENDS_COUNT = 39;
inline constexpr int ERR_NOT_ENOUGH_GIFT = 40;
inline constexpr int ERR_NOT_THIS_FRIEND = 41;
inline constexpr int ERR_HAS_PRIVATE_TABLE = 42;
inline constexpr int ERR_FRIEND_OFF_LINE = 43;
inline constexpr int ERR_REGISTER_CHANNEL = 45;
inline constexpr int ERR_REGISTER_MAXREGISTER = 46;
inline constexpr int ERR_LOGIN_ACCOUNT_BINDED = 47;
inline constexpr int ERR_BIND_PARAM_ERROR = 48;
inline constexpr int ERR_BIND_EXIST = 49;
inline constexpr int ERR_LOGIN_DISABLE = 50;
inline constexpr int ADD_OFFLINE_FRIEND_DISABLE = 51;

// Every name with its code, in code order.
std::span<const ErrorText::Name> entries();
}  // namespace ERROR_DEFIND

// Codes of the ready reply (their texts are in READY_ERROR_MSG).
namespace READY_CODE_MSG {
inline constexpr int ERR_READY_STATUS_READY = 1;
inline constexpr int ERR_READY_STATUS_PLAYING = 2;
inline constexpr int ERR_READY_NO_GOLD = 3;
}  // namespace READY_CODE_MSG

// Server error codes 1..53.
extern const ErrorText::CodeTable ERROR_MSG;
// Ready refusal 1..3.
extern const ErrorText::CodeTable READY_ERROR_MSG;
// Follow or raise refusal, keys "error61".."error67".
extern const ErrorText::KeyTable ERROR_ADDVM;
// Kick refusal 1..6 (u8 code).
extern const ErrorText::CodeTable ERROR_KICK;
// Private-table creation 1..9 and deletion 1..3.
extern const ErrorText::CodeTable ERROR_CREATE_PRIVATE;
extern const ErrorText::CodeTable DELETED_CREATE_PRIVATE;
// Gold transfer 1..4.
extern const ErrorText::CodeTable ERROR_TRANSFERGOLD;
// Lucky draw 1..3.
extern const ErrorText::CodeTable ERROR_LOTTERYDRAW;
// Gift selling: codes 4 and 44 only.
extern const ErrorText::CodeTable ERROR_GIFT;
// Table-lottery bet 1..8.
extern const ErrorText::CodeTable ERROR_LOTTERY;
// Look-card 1..2 and phone binding 1..4 (no message shows these).
extern const ErrorText::CodeTable ERROR_LOOKCARD;
extern const ErrorText::CodeTable BING_ERROR_MSG;
