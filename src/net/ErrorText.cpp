/*
 * Turns error codes into the Chinese text shown to the player. The arrays hold the entries and the
 * table objects at the end of the file wrap them for lookup. find() gives the text or nothing,
 * errorText() puts the caller's fallback in place of nothing, and showErrorToast() hands the
 * result to the toast. A code has a meaning only within its own table: 4 is a nickname already
 * taken in ERROR_MSG but a game already started in ERROR_KICK.
 */
#include "net/ErrorText.h"

#include <algorithm>

#include "utils/Toast.h"

namespace ErrorText {

// Scans from the front, so of two entries with the same code the first would win. A code that is
// listed with an empty text still counts as found: 44 in ERROR_MSG gives an empty view, not
// nothing.
std::optional<std::string_view> CodeTable::find(std::int64_t code) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [code](const CodeText& e) { return e.code == code; });
    if (it == entries_.end()) return std::nullopt;
    return it->text;
}

// The whole key has to match, case included: "error61" is found, "61" is not.
std::optional<std::string_view> KeyTable::find(std::string_view key) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [key](const KeyText& e) { return e.key == key; });
    if (it == entries_.end()) return std::nullopt;
    return it->text;
}

// Code 61 is looked up as "error61". The key string is a temporary, but the view returned is the
// entry's text, so it does not dangle.
std::optional<std::string_view> KeyTable::find(std::int64_t code) const { return find(keyOf(code)); }

// Plain decimal without padding, so the keys of a KeyTable have to be written the same way; -1
// gives "error-1".
std::string keyOf(std::int64_t code) { return "error" + std::to_string(code); }

}  // namespace ErrorText

// The fallback stands in only for a code that is not listed. With ERROR_MSG, code 0 gives the
// fallback while code 44 gives an empty string. The result is a copy, so it does not depend on how
// long the fallback's characters live.
std::string errorText(const ErrorText::CodeTable& table, std::int64_t code, std::string_view fallback) {
    return std::string(table.find(code).value_or(fallback));
}

std::string errorText(const ErrorText::KeyTable& table, std::int64_t code, std::string_view fallback) {
    return std::string(table.find(code).value_or(fallback));
}

// For callers that already hold the full key, such as "error64"; a number goes through the
// overload above.
std::string errorText(const ErrorText::KeyTable& table, std::string_view key, std::string_view fallback) {
    return std::string(table.find(key).value_or(fallback));
}

// An empty text is passed on to the toast as it is; the fallback does not replace it.
void showErrorToast(const ErrorText::CodeTable& table, std::int64_t code, std::string_view fallback) {
    utils::showToast(errorText(table, code, fallback));
}

// With ERROR_ADDVM, code 66 becomes "error66" and shows "金币不够".
void showErrorToast(const ErrorText::KeyTable& table, std::int64_t code, std::string_view fallback) {
    utils::showToast(errorText(table, code, fallback));
}

namespace {

using ErrorText::CodeText;
using ErrorText::KeyText;
using ErrorText::Name;
using namespace ERROR_DEFIND;

// Pairs each constant's name with its value for entries(). The values are taken from the
// constants, so a changed number follows by itself, but a new constant appears in entries() only
// once it is added here.
constexpr Name kNames[] = {
    {"ERR_UNKOWN", ERR_UNKOWN},
    {"ERR_USER_NOT_FOUND", ERR_USER_NOT_FOUND},
    {"ERR_PASSWORD", ERR_PASSWORD},
    {"ERR_ACCOUT_EXSITS", ERR_ACCOUT_EXSITS},
    {"ERR_SYSTEM", ERR_SYSTEM},
    {"ERR_SESSTION_WRONG", ERR_SESSTION_WRONG},
    {"ERR_SYSTEM_REPAIR", ERR_SYSTEM_REPAIR},
    {"ERR_FULL_ROOM", ERR_FULL_ROOM},
    {"ERR_NOT_ENOUGH_BALANCE", ERR_NOT_ENOUGH_BALANCE},
    {"ERR_NOT_FOUND_ROOM", ERR_NOT_FOUND_ROOM},
    {"ERR_NOT_ALLOWED_ENTER_LOWER_GOLD", ERR_NOT_ALLOWED_ENTER_LOWER_GOLD},
    {"ERR_NOT_ENOUGH_PROP", ERR_NOT_ENOUGH_PROP},
    {"ERR_LEAVE_CHAIR", ERR_LEAVE_CHAIR},
    {"MESSAGE_PRESENT_GOLD", MESSAGE_PRESENT_GOLD},
    {"MESSAGE_OFFSITE_LOGIN", MESSAGE_OFFSITE_LOGIN},
    {"ERR_TOO_MANY_LOGIN", ERR_TOO_MANY_LOGIN},
    {"ERR_EXISTS_ROOM", ERR_EXISTS_ROOM},
    {"ERR_ROOM_PASSWORD", ERR_ROOM_PASSWORD},
    {"ERR_NOT_LOGIN", ERR_NOT_LOGIN},
    {"ERR_NOT_FOUND_TASK", ERR_NOT_FOUND_TASK},
    {"ERR_NOT_FOUND_CHARGE_INFO", ERR_NOT_FOUND_CHARGE_INFO},
    {"ERR_NOT_FOUND_COMMODITY", ERR_NOT_FOUND_COMMODITY},
    {"ERR_NOT_ENUNGH_TICKET", ERR_NOT_ENUNGH_TICKET},
    {"ERR_NOT_FOUND_REFEREE_CODE", ERR_NOT_FOUND_REFEREE_CODE},
    {"ERR_REPEAT_OTAIN_AWARD", ERR_REPEAT_OTAIN_AWARD},
    {"ERR_EXITS_USERNAME", ERR_EXITS_USERNAME},
    {"ERR_CHARGE_RECORD", ERR_CHARGE_RECORD},
    {"ERR_CHARGE_NOT_FOUND_ORDER", ERR_CHARGE_NOT_FOUND_ORDER},
    {"ERR_CHARGE_REPEAT_FAILD", ERR_CHARGE_REPEAT_FAILD},
    {"ERR_CHARGE_REPEAT_SUCC", ERR_CHARGE_REPEAT_SUCC},
    {"ERR_CHARGE_NOT_FOUND_PROD", ERR_CHARGE_NOT_FOUND_PROD},
    {"ERR_CHARGE_REPEAT_RECORD", ERR_CHARGE_REPEAT_RECORD},
    {"ERR_NOT_ENABLE_USE", ERR_NOT_ENABLE_USE},
    {"ERR_TASK_REWARD_FINISH", ERR_TASK_REWARD_FINISH},
    {"ERR_TASK_REWARD_CAN_NOT_GET", ERR_TASK_REWARD_CAN_NOT_GET},
    {"ERR_GEM_SWAP_GOLD_NO_INDEX", ERR_GEM_SWAP_GOLD_NO_INDEX},
    {"ERR_GEM_SWAP_GOLD_NO_DIAMON", ERR_GEM_SWAP_GOLD_NO_DIAMON},
    {"ERR_NOT_ENOUGH_GOLDS", ERR_NOT_ENOUGH_GOLDS},
    {"ERR_MAX_FRIENDS_COUNT", ERR_MAX_FRIENDS_COUNT},
    {"ERR_OTHER_MAX_FRIENDS_COUNT", ERR_OTHER_MAX_FRIENDS_COUNT},
    {"ERR_NOT_ENOUGH_GIFT", ERR_NOT_ENOUGH_GIFT},
    {"ERR_NOT_THIS_FRIEND", ERR_NOT_THIS_FRIEND},
    {"ERR_HAS_PRIVATE_TABLE", ERR_HAS_PRIVATE_TABLE},
    {"ERR_FRIEND_OFF_LINE", ERR_FRIEND_OFF_LINE},
    {"ERR_REGISTER_CHANNEL", ERR_REGISTER_CHANNEL},
    {"ERR_REGISTER_MAXREGISTER", ERR_REGISTER_MAXREGISTER},
    {"ERR_LOGIN_ACCOUNT_BINDED", ERR_LOGIN_ACCOUNT_BINDED},
    {"ERR_BIND_PARAM_ERROR", ERR_BIND_PARAM_ERROR},
    {"ERR_BIND_EXIST", ERR_BIND_EXIST},
    {"ERR_LOGIN_DISABLE", ERR_LOGIN_DISABLE},
    {"ADD_OFFLINE_FRIEND_DISABLE", ADD_OFFLINE_FRIEND_DISABLE},
};

// Code 0 has no text; code 44 has an empty one.
constexpr CodeText kErrorMsg[] = {
    {1, "用户不存在"},
    {2, "用户密码错误或帐号不存在"},
    {3, "用户帐号已存在"},
    {4, "昵称已经被人使用了"},
    {5, "错误的会话ID"},
    {6, "系统维护"},
    {7, "当前牌桌满员，没有空位"},
    {8, "金币不足"},
    {9, "找不到房间"},
    {10, "不允许进入金币低的房间"},
    {11, "没有足够的道具"},
    {12, "没有选择桌子"},
    {13, "赠送的字符串"},
    {14, "异地登录提醒"},
    {15, "登录次数太多"},
    {16, "房间已经存在"},
    {17, "房间密码不正确"},
    {18, "没有登录"},
    {19, "任务不存在"},
    {20, "没有找到支付方式"},
    {21, "没有找到该商品"},
    {22, "没有足够的兑奖券"},
    {23, "错误的推荐码"},
    {24, "已经领取奖励了，想获得更多，请推荐给好友吧"},
    {25, "该用户名已存在"},
    {26, "充值失败，记录日志"},
    {27, "没有找到订单号"},
    {28, "重复提交充值失败记录"},
    {29, "重复提交充值成功记录"},
    {30, "没有找到道具ID"},
    {31, "订单号重复"},
    {32, "不允许使用"},
    {33, "任务奖励已领取"},
    {34, "任务未完成"},
    {35, "没有此商品"},
    {36, "钻石不足"},
    {37, "金币不足"},
    {38, "好友数已经达到最大数"},
    {39, "对方好友数已经达到最大数"},
    {40, "礼物不足"},
    {41, "好友不存在"},
    {42, "已拥有私人房"},
    {43, "该玩家不在线"},
    {44, ""},
    {45, "渠道错误"},
    {46, "注册到上限"},
    {47, "该机器已绑定帐号，请使用帐号登录"},
    {48, "用户名已存在或帐号已绑定"},
    {49, "帐号已绑定"},
    {50, "用户被封号"},
    {51, "好友离线，添加失败"},
    {52, "新手期暂时不能发送大喇叭！"},
    {53, "新手期不能进入私人房!"},
};

// Code 3 is the shortage of gold here; the same shortage is 8 or 37 in kErrorMsg, so codes cannot
// be carried from one table to another.
constexpr CodeText kReadyErrorMsg[] = {
    {1, "已准备"},
    {2, "游戏中"},
    {3, "金币不够"},
};

constexpr CodeText kErrorKick[] = {
    {1, "要踢的玩家已离开"},
    {2, "vip等级不够"},
    {3, "玩家等级大于自己vip等级"},
    {4, "游戏已经开始"},
    {5, "游戏金币不足"},
    {6, "私人房不能T房主"},
};

// Shortages have separate codes: 4 for gold, 7 for diamonds and 2 for the VIP level.
constexpr CodeText kErrorCreatePrivate[] = {
    {1, "系统错误"},
    {2, "VIP级别不够"},
    {3, "房间错误"},
    {4, "金币不够"},
    {5, "桌子名称已存在"},
    {6, "房间已满"},
    {7, "钻石不够"},
    {8, "参数错误"},
    {9, "您的桌子已存在"},
};

// Only code 1 reads the same as in the table for creating a table; 2 and 3 mean something else
// here.
constexpr CodeText kDeletedCreatePrivate[] = {
    {1, "系统错误"},
    {2, "桌子不存在"},
    {3, "有玩家在里面"},
};

constexpr CodeText kErrorTransfergold[] = {
    {1, "客户端参数错误"},
    {2, "金币不够"},
    {3, "低于VIP级别"},
    {4, "赠送的玩家不存在"},
};

// Code 2 means no draws are left, code 3 too little gold for a draw.
constexpr CodeText kErrorLotterydraw[] = {
    {1, "系统错误"},
    {2, "抽奖次数不足"},
    {3, "抽奖金币不足"},
};

// Only two codes are listed, so 1 to 3 and 5 to 43 end in the caller's fallback. Code 44 has a
// text here, unlike in kErrorMsg.
constexpr CodeText kErrorGift[] = {
    {4, "变卖失败"},
    {44, "礼物数量不够"},
};

constexpr CodeText kErrorLottery[] = {
    {1, "未知错误"},
    {2, "不在下注时间"},
    {3, "金币不够"},
    {4, "下注失败"},
    {5, "客户端上传参数错误"},
    {6, "达到最大押注限制"},
    {7, "此渠道已关闭时时彩"},
    {8, "禁止押注多个牌型"},
};

constexpr CodeText kErrorLookcard[] = {
    {1, "已经看牌"},
    {2, "不在游戏中"},
};

constexpr CodeText kBingErrorMsg[] = {
    {1, "绑定失败"},
    {2, "用户名和密码不合法"},
    {3, "帐号已绑定"},
    {4, "用户名已存"},
};

// Keyed by string rather than number. The keys must keep the form keyOf() builds, or a lookup by
// number would miss them.
constexpr KeyText kErrorAddvm[] = {
    {"error61", "系统错误"},
    {"error62", "游戏状态错误"},
    {"error63", "没轮到自己"},
    {"error64", "筹码错误"},
    {"error65", "已全压"},
    {"error66", "金币不够"},
    {"error67", "超过最大下注轮数"},
};

}  // namespace

// The span points at a static array, so it stays valid for the whole run.
std::span<const ErrorText::Name> ERROR_DEFIND::entries() { return kNames; }

// constinit makes the compiler reject a table that would need code at start-up, so a static
// initialiser in another file can already look up a text.
constinit const ErrorText::CodeTable ERROR_MSG{kErrorMsg};
constinit const ErrorText::CodeTable READY_ERROR_MSG{kReadyErrorMsg};
// The one KeyTable among these; it can be searched by key or by number.
constinit const ErrorText::KeyTable ERROR_ADDVM{kErrorAddvm};
constinit const ErrorText::CodeTable ERROR_KICK{kErrorKick};
constinit const ErrorText::CodeTable ERROR_CREATE_PRIVATE{kErrorCreatePrivate};
constinit const ErrorText::CodeTable DELETED_CREATE_PRIVATE{kDeletedCreatePrivate};
constinit const ErrorText::CodeTable ERROR_TRANSFERGOLD{kErrorTransfergold};
constinit const ErrorText::CodeTable ERROR_LOTTERYDRAW{kErrorLotterydraw};
constinit const ErrorText::CodeTable ERROR_GIFT{kErrorGift};
constinit const ErrorText::CodeTable ERROR_LOTTERY{kErrorLottery};
constinit const ErrorText::CodeTable ERROR_LOOKCARD{kErrorLookcard};
constinit const ErrorText::CodeTable BING_ERROR_MSG{kBingErrorMsg};
