#pragma once
// Shared constant tables: table and seat states, scene states, room levels, card types, chat
// phrases, the default task list, purchase sources, gift names, mail types, input lengths,
// broadcast colours and record caps. Everything is read-only except TASKINFO, which the task
// logic replaces by a merged copy.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <engine/Geometry.h>

namespace Constants {

namespace TABLE_STATE {
inline constexpr int WAITING = 0;
inline constexpr int PLAYING = 1;
inline constexpr int FINISH = 2;
}  // namespace TABLE_STATE

namespace PLAYER_GAME_STATE {
inline constexpr int WATCHING = 0;
inline constexpr int READY = 1;
inline constexpr int LEFT = 2;
inline constexpr int OFFLINE = 3;
inline constexpr int PLAYING = 4;
inline constexpr int LOOKCARD = 5;
inline constexpr int GIVE_UP = 6;
inline constexpr int LOSE = 7;
inline constexpr int ALLIN = 8;
inline constexpr int SITEDOWN = 0;  // the same state as WATCHING
}  // namespace PLAYER_GAME_STATE

namespace OPACITY {
inline constexpr int NOTRANSPARENT = 250;
inline constexpr int HALFTRANSPARENT = 150;
inline constexpr int TRANSPARENT = 0;
}  // namespace OPACITY

// Values of the current scene state: 1 lobby and hundred-player table, 2 card table.
namespace GAME_STATE {
inline constexpr int IN_HALL = 1;
inline constexpr int IN_TABLE = 2;
}  // namespace GAME_STATE

// Room levels.
namespace ROOMID {
inline constexpr int PRIMARY = 1;
inline constexpr int MIDDLE = 2;
inline constexpr int HIGHT = 3;
inline constexpr int PRIVATE = 4;
inline constexpr int ENTERTAINMENT = 5;
inline constexpr int HUNDRED = 6;
inline constexpr int TU_HAO = 7;
}  // namespace ROOMID

namespace CHAT_TYPE {
inline constexpr int INPUT = 0;
inline constexpr int WORDS = 1;
inline constexpr int EMOJI = 2;
}  // namespace CHAT_TYPE

namespace EMAIL_TYPE {
inline constexpr int EMAIL_TYPE_SYSTEM = 0;
inline constexpr int EMAIL_TYPE_PLAYER = 1;
inline constexpr int EMAIL_TYPE_PAY_SUCCESS = 2;
inline constexpr int EMAIL_TYPE_PAY_FAILED = 3;
inline constexpr int EMAIL_TYPE_WEIBO_AWARD = 7;
}  // namespace EMAIL_TYPE

namespace CARD_SERVER_TYPE {
inline constexpr int CT_SINGLE = 1;
inline constexpr int CT_DOUBLE = 2;
inline constexpr int CT_SHUN_ZI = 3;
inline constexpr int CT_JIN_HUA = 4;
inline constexpr int CT_SHUN_JIN = 5;
inline constexpr int CT_BAO_ZI = 6;
inline constexpr int CT_SPECIAL = 7;
inline constexpr int CT_DI_LONG = 10;
inline constexpr int CT_YI_HUA = 11;
inline constexpr int CT_ER_HUA = 12;
inline constexpr int CT_WANG_PAI = 13;
}  // namespace CARD_SERVER_TYPE

// Entry t - 1 is the client's card type for card type t (1..13) of the slot-machine messages.
inline constexpr std::array<int, 13> CARD_TYPE = {0, 3, 5, 4, 7, 8, 0, 0, 0, 6, 1, 2, 9};
// CARD_TYPE looked up by the slot machine's card type; nothing outside 1..13.
std::optional<int> clientCardType(int slotCardType);

// Gift names by gift kind.
inline const std::map<int, std::string_view> GIFT_CONFIG = {
    {1, "鲜花"}, {2, "鸡蛋"}, {3, "跑车"}, {4, "房子"}, {5, "飞机"}};

// Text colour by broadcast type 1..4 (entry type - 1) for broadcasts without a colour.
inline constexpr std::array<engine::Color3B, 4> BROADCAST_COLOR = {{
    {255, 255, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 0}}};

// Maximum characters of the text input boxes.
namespace INPUT_LEN {
inline constexpr int PASSWORD = 15;
inline constexpr int BANK_PASSWORD = 6;
inline constexpr int BROADCAST = 20;
inline constexpr int FRIEND_MSG = 30;
inline constexpr int BANK_VM = 13;
inline constexpr int SEARCH_UID = 9;
inline constexpr int VERIFY_CODE = 4;
inline constexpr int PHONE_NUMBER = 11;
inline constexpr int ACCOUNT = 15;
}  // namespace INPUT_LEN

inline constexpr int MAX_BROADCAST_RECORD = 20;
inline constexpr int MAX_CHAT_RECORD = 30;
inline constexpr int MAX_FRIENDCHAT_NUMBER = 500;
inline constexpr int MAX_FRIENDCHAT_SHOW_POINT = 100;
inline constexpr std::string_view MAX_FRIENDCHAT_SHOW = "100+";
inline constexpr double ONLINE_UPDATE_TIME = 1;

// Quick chat phrases; the table chat sends the index.
struct ChatWord {
    int index;
    std::string_view content;
};
inline constexpr std::array<ChatWord, 10> CHAT_WORDS = {{
    {1, "大家好，很高兴见到各位！"},
    {2, "别走啊，再跟我大战三百回合！"},
    {3, "不下30轮非好汉。"},
    {4, "怎么不跟了？害怕了？"},
    {5, "这把和你死磕到底了，有本事跟到底。"},
    {6, "人品好，牌品肯定好！"},
    {7, "各位不好意思，我先走一步了。"},
    {8, "会不会玩呀？赶紧回家洗洗睡吧"},
    {9, "这是战术，你懂吗？"},
    {10, "出来混，迟早是要还的！"},
}};

// One task of the task screen. `type` 1 and 2 are daily tasks, 3 achievements; `attribute`
// names the event that advances it; `times` is the count needed; `reward` is gold.
struct TaskInfo {
    int sort = 0;
    int taskid = 0;
    int type = 0;
    int attribute = 0;
    int value = 0;
    std::string name;
    std::string explain;
    int state = 0;
    int count = 0;
    int times = 0;
    std::int64_t reward = 0;
    std::string url;
    bool operator==(const TaskInfo&) const = default;
};
// The default task list; the account-binding task (1002) always stays last.
extern std::vector<TaskInfo> TASKINFO;
const std::vector<TaskInfo>& defaultTaskInfo();

// Where a purchase started: the text sent as the source of a pay window or order.
namespace PAYSOURCE {
inline constexpr std::string_view RECHARGE_RM = "充值(购买钻石)";
inline constexpr std::string_view RECHARGE_SHOP = "商城充值";
inline constexpr std::string_view HALL_LESS_ENTRY = "大厅进入房间（金币不足）";
inline constexpr std::string_view HALL_BROKEN = "大厅破产";
inline constexpr std::string_view TABLE_RECHARGE = "房间主动充值";
inline constexpr std::string_view TABLE_BROKEN = "房间破产";
inline constexpr std::string_view TABLE_LESS = "房间金币不足";
inline constexpr std::string_view PULLBA_LESS = "摇摇乐金币不足";
inline constexpr std::string_view LOTTERY_LESS = "时时彩金币不足";
inline constexpr std::string_view ACTIVITY_GOOD = "活动商品购买";
inline constexpr std::string_view TASKLIST = "任务列表中发起支付";
inline constexpr std::string_view MSG_FAIL = "短信支付失败发起请求的支付";
inline constexpr std::string_view TABLE_LESS_TO_FOLLOWVM = "跟牌金币不足";
inline constexpr std::string_view TABLE_LESS_TO_ADDVM = "加注金币不足";
inline constexpr std::string_view LOGIN_REWARDS = "登录奖励领取处请求";
inline constexpr std::string_view ADD_VIP = "登录奖励领取处升级VIP";
inline constexpr std::string_view MYINFO_ADD_VIP = "个人信息处升级VIP";
inline constexpr std::string_view SHOP_ADD_VIP = "商城处升级VIP";
inline constexpr std::string_view HALL_FIRST = "大厅主动发起";
inline constexpr std::string_view RECHARGE_LOGIN = "登录弹出或关闭登录奖励弹出";
inline constexpr std::string_view RECHARGE_ACTIVE = "主动点击活动商品";
inline constexpr std::string_view LUCK_DRAW = "大转盘抽奖主动充值";
inline constexpr std::string_view LUCK_DRAW_LESS = "资产超过2万金币，才可抽奖哦~ ";  // trailing blank kept
inline constexpr std::string_view SHOP_DIAMOND = "商城主动充值钻石";
inline constexpr std::string_view SHOP_DIAMONDS_LESS = "金币交易钻石不足";
inline constexpr std::string_view TABLE_ACTIVITY_GOOD = "房间主动点击活动";
}  // namespace PAYSOURCE

// Restores TASKINFO (for tests and a fresh session of the task logic).
void reset();

}  // namespace Constants
