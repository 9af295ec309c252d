/*
 * Serves the client's fixed wordings from tables built into the program: single texts by key,
 * lists of texts by key, and a formatter that fills placeholders. Single texts go through a hash
 * index built on first use, while the few lists are scanned in order. Lookups hand out views into
 * static storage rather than copies, so the tables must stay unchanged once built. An unknown key
 * is logged and gives an empty result instead of failing. Texts with %s or %d come back unfilled;
 * the caller passes them on to formatText with its values in the order of the placeholders.
 */
#include "LanguageConfig.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include <engine/Log.h>

namespace Language {
namespace {

// Keys of records are written "RECORD.FIELD".
constexpr Entry kTexts[] = {
    // Wordings the operator fixed.
    {"GAME_NAME", "云舟777"},
    {"ACCOUNT_BIND", "绑定成功，已获赠%s金币！"},
    {"TOO_MUCH_GOLD", "请移步至高手区来一决胜负吧，不要再欺负小辈了"},
    {"TOO_LESS_GOLD2", "金币不足,未达到该场次入场限制,请移步至更低场次吧"},
    {"TOO_LESS_GOLD3", "金币不足,不能继续游戏，赶快去购买金币吧"},
    {"TOO_LESS_GOLD4", "金币不足,未达到该场次入场限制,赶快去购买金币吧"},
    {"TOO_LESS_TO_PLAY", "您携带的金币低于%d,有无法比牌的风险,仍要继续准备吗?"},
    {"LATER_TO_PAY", "暂不购买"},
    {"NOW_TO_PAY", "立即购买"},
    {"CONTINUE_READY", "继续准备"},
    {"PAY_VM", "补充金币"},
    {"BING_ACCOUNT_AWARD", "恭喜您，绑定成功！"},
    {"UPDATE_HEADICON_FAIL", "更新头像失败"},
    {"CUSTOM_QQ", "客服QQ:4001357924"},
    {"QQ", "4001357924"},
    {"RECONNECT_SERVER", "又断网了,正在连接.."},
    {"CONNECT_WAITING", "正在连接请稍候.."},
    {"RECONNECT_SERVER4", "您的网络有点问题，请检查网络状况重新试试吧"},
    {"ENTER_TABLE_ERROR", "进入错误...,请重试..."},
    {"I_KONOW", "知道了"},
    {"GO_TO_PLAY", "去打土豪"},
    {"CHECK_UPDATE_FAIL", "检查更新失败"},
    {"CHECK_LOGINING", "正在登录中.."},
    {"CHECK_REGISTING", "正在注册中.."},
    {"CHECK_INPUTLEN_LESS", "帐号密码不能少于6位"},
    {"CHECK_LOGIN_FAIL", "登录失败,请检查网络连接"},
    {"CHECK_REGIST_FAIL", "注册失败,请检查网络连接"},
    {"DOWN_LOAD_FAIL", "下载失败,请检查网络连接"},
    {"PEMELO_RECONNECT_FAIL", "服务器连接失败"},
    {"ENTER_HALL", "正在进入游戏大厅"},
    {"DATA_TYPE_ERROR", "数据类型出错"},
    {"QUICK_PAY_PROMPT", "信息费由合作伙伴代为收取,收费成功后运营商发送短信到您的收件箱,客服QQ:4001357924"},
    {"REPEAT_LOGIN", "重复登录"},
    {"LOGIN_IN_OTHER", "你的帐号在其他地方登录..."},
    {"CONNECT_SUCCESS", "连接成功.."},
    {"LOST_CONNECT_SERVER", "网络出现故障"},
    {"RECONNECT_SERVER2", "连接服务器失败,点击确定重新连接服务器"},
    {"RECONNECT_SERVER3", "连接服务器失败,请稍后重试"},
    {"RECONNECT_SERVER5", "网络状况不好，已与服务器失去连接，是否进行重连？"},
    // Wordings of our own.
    {"ADDRESS_IN_FILTER", "地址中含有敏感词，请重新输入"},
    {"BIND_TIPS_NOTICE1", "您的帐号尚未绑定，存在丢失风险"},
    {"BIND_TIPS_NOTICE2", "绑定帐号即可获赠%s金币"},
    {"BING_PHONE_NUMBER", "绑定手机"},
    {"BORKEN_IN_BEGINROOM", "救济金只能在初级场或大厅领取"},
    {"CANCEL_BTN", "取 消"},
    {"CANT_KICK_ROOM_OWNER", "不能踢出房主"},
    {"CLEAR_EGGS_FAILED", "消除鸡蛋失败，请稍后再试"},
    {"CLEAR_EGGS_SUCCESS", "消除鸡蛋成功"},
    {"COMPARE_TIME", "比牌轮数"},
    {"CONFIRM_EXIT_GAME", "确定要退出游戏吗？"},
    {"CONTACT_UNLOGIC", "联系方式过长，请重新输入"},
    {"CONTINUE_PLAY", "继续游戏"},
    {"CUR_ONLINE_NUM", "当前在线人数：%s"},
    {"DELETED_PRIVATE_ROOM", "确定要删除这个房间吗？"},
    {"DESCR_IN_FILTER", "签名中含有敏感词，请重新输入"},
    {"DING_ZHU", "顶注"},
    {"DI_ZHU", "底注"},
    {"EMPTY_PHONE_NUMBER", "请输入手机号码"},
    {"EMPTY_PWD", "请输入密码"},
    {"ERROR_INPURT_FORMAT", "输入格式不正确"},
    {"ERR_REPEAT_OTAIN_AWARD", "您已经领取过奖励了"},
    {"FREEZE_ACCOUNT", "帐号%s已被冻结，如有疑问请联系客服"},
    {"FRIEND_TIPS", "互为好友才能聊天和赠送礼物"},
    {"GETBACK_PASSWORD_NOTICE1", "请输入绑定的手机号码"},
    {"GETBACK_PASSWORD_NOTICE2", "验证码已发送至%s，%s秒后可重新获取"},
    {"GETBACK_PASSWORD_NOTICE3", "密码重置成功，请使用新密码登录"},
    {"GET_ONLINE_SUCCESS", "恭喜您获得在线奖励%s金币"},
    {"HAD_BLOCK_INPUT", "不能发送空白内容"},
    {"HAVE_RM", "您还有钻石，可以兑换金币哦"},
    {"HELP_VM_TIMEOUT", "今日救济金已领完，明天再来吧"},
    {"HTTP_CONNECT_ERROR_NOTICE", "网络连接失败，请稍后重试"},
    {"HTTP_RESULT_UNKNOWN_NOTICE", "网络中断，结果未知，正在查询最新数据"},
    {"HTTP_REQUEST_NOTICE", "暂无新数据"},
    {"INLOAD", "加载中..."},
    {"INPUT_CANT_NOT_EMPTY", "输入内容不能为空"},
    {"INPUT_IN_FILTER", "房间名称中含有敏感词，请重新输入"},
    {"INPUT_PWD_NOT_EMPTY", "保险箱密码不能为空"},
    {"INPUT_SEARCH_ROOM_INFO", "请输入房间ID或房间名称"},
    {"JBJY_GOLDSELL_NOTICE1", "%s（VIP%s可选）"},
    {"JBJY_GOLDSELL_NOTICE2", "请输入正确的钻石数量"},
    {"JBJY_GOLDSELL_NOTICE3", "VIP%s及以上才能选择该数量"},
    {"JBJY_GOLDSELL_NOTICE4", "请输入出售价格"},
    {"JBJY_GOLDSELL_NOTICE5", "金币不足，无法支付出售金额和手续费"},
    {"JBJY_GOLDSELL_NOTICE6", "价格过高，请降低售价"},
    {"JBJY_GOLDSELL_NOTICE7", "出售成功，已扣除%s金币"},
    {"JBJY_GOLDSELL_NOTICE8", "不能购买自己出售的金币"},
    {"JBJY_GOLDSELL_NOTICE9", "确定花费%s钻石购买%s金币吗？"},
    {"JBJY_GOLDSELL_NOTICE10", "正在处理，请稍候..."},
    {"JBJY_GOLDSELL_NOTICE11", "钻石不足，请先充值"},
    {"JBJY_GOLDSELL_NOTICE13", "确定要下架这笔出售吗？"},
    {"JBJY_GOLDSELL_NOTICE14", "确定以%s钻石出售%s金币吗？"},
    {"JBJY_GOLDSELL_NOTICE15", "交易成功，花费%s钻石，获得%s金币"},
    {"JBJY_GOLDSELL_NOTICE61", "价格过低，请提高售价"},
    {"JJMARKET_NOTICE1", "奖券不足，去幸运转盘赢取奖券吧"},
    {"JJMARKET_NOTICE2", "确定花费%s奖券兑换%s吗？"},
    {"JJMARKET_NOTICE3", "正在兑换，请稍候..."},
    {"JJMARKET_NOTICE4", "正在加载兑换记录..."},
    {"LESS_VM", "最少携带"},
    {"LETTER_LIMIT", "联系方式只能填写数字"},
    {"LOADING", "加载中..."},
    {"LOADING_APK", "正在下载安装包..."},
    {"LOAD_IN_BACKGOURND", "新版本正在后台下载，请稍候"},
    {"LOGIN_IN_OTHER_PLACE", "您的帐号在其他地方登录，请重新启动游戏"},
    {"LOGIN_REWARDS_OK", "今天已经签到过了，明天再来吧"},
    {"LOSE_IN_PRIVATE_ROOM", "本局输了%d金币"},
    {"LUCKDRAW_NOENOUGH_VM_TIPS", "金币不足，无法进行该倍数的抽奖"},
    {"LUCKDRAW_RM_TIPS", "钻石不足，无法抽奖"},
    {"LUCKDRAW_RUN", "转盘正在转动，请稍候"},
    {"LUCKDRAW_VM_TIPS", "资产超过2万金币才可以抽奖哦"},
    {"MAX_ROUND_TURN", "已达到最大轮数"},
    {"MOST_TIME", "最大轮数"},
    {"NICKNAME_IN_FILTER", "昵称中含有敏感词，请重新输入"},
    {"NICKNAME_LESS_4", "昵称太短，至少2个汉字或4个字母"},
    {"NICKNAME_LESS_5", "昵称太长，最多7个汉字或14个字母"},
    {"NOTICE_LEAVE_TABLE", "您长时间未操作，已离开牌桌"},
    {"NOTIFY_BEKICK_TABLE", "您被%s踢出了牌桌"},
    {"NOTIFY_KICK_TABLE", "%s被%s踢出了牌桌"},
    {"NOT_EGG_CLEAR", "您没有鸡蛋需要消除"},
    {"NOT_ENOUGH_VM_TOKICK", "金币不足，不能踢人"},
    {"NOT_PHONE_NUMBER", "手机号码只能是数字"},
    {"NOT_THIS_PLAYERID", "没有找到该玩家"},
    {"NO_CHANGE_PWD", "新密码不能与原密码相同"},
    {"NO_ENOUGH_VM", "金币不足"},
    {"NO_VM_TO_ENTER_ROOM_END", "金币不足，无法进入该房间"},
    {"OK_BTN", "确 定"},
    {"PRIVATE_NAME_IS_NULL", "房间名称不能为空"},
    {"PRIVATE_ROOM_END", "该房间已过期"},
    {"PULLBA_CANCEL_", "继续游戏"},
    {"PULLBA_EXIT_", "正在游戏中，确定要离开吗？"},
    {"PULLBA_CANCEL_lAYER", "继续游戏"},
    {"PULLBA_EXIT_lAYER", "正在游戏中，确定要离开吗？"},
    {"PULLBA_PROMPT_LABEL", "选择下注金额，点击开始"},
    {"PWD_OR_ACCOUNT_LEN_WRONG", "帐号和密码长度须为6~15位"},
    {"RAND_DETALA", "距离上榜还差%s"},
    {"RAND_NOTIC", "继续加油，冲击更高排名吧"},
    {"RECONNECT_SUCCESS", "重新连接成功"},
    {"RECVFRIENDMSG_FAILED", "消息接收失败"},
    {"REENTER_ROOM", "您还在牌局中，正在返回牌桌"},
    {"SAFE_BOX_NOTICE1", "请先绑定帐号再使用保险箱"},
    {"SAFE_BOX_NOTICE2", "请输入正确的金额"},
    {"SAFE_BOX_NOTICE3", "单次金额超过上限"},
    {"SAFE_BOX_NOTICE4", "携带金币不足"},
    {"SAFE_BOX_NOTICE5", "保险箱余额不足"},
    {"SAFE_BOX_NOTICE6", "操作失败，请稍后重试"},
    {"SAFE_BOX_NOTICE7", "金币数量不正确"},
    {"SAFE_BOX_NOTICE8", "保险箱密码验证失败"},
    {"SAFE_BOX_NOTICE9", "操作过于频繁，请稍后再试"},
    {"SAFE_BOX_NOTICE10", "帐号不存在"},
    {"SAFE_BOX_NOTICE11", "余额不足，操作失败"},
    {"SAFE_BOX_NOTICE12", "存入成功"},
    {"SAFE_BOX_NOTICE13", "保险箱存款上限为%s"},
    {"SAFE_BOX_NOTICE16", "请输入对方ID"},
    {"SAFE_BOX_NOTICE17", "对方ID格式不正确"},
    {"SAFE_BOX_NOTICE18", "取出成功"},
    {"SAFE_BOX_NOTICE19", "转账成功"},
    {"SAFE_BOX_NOTICE20", "您的VIP等级不足，暂不能转账"},
    {"SAFE_BOX_NOTICE21", "携带金币不足以支付转账金额和手续费"},
    {"SAFE_BOX_NOTICE22", "对方ID不能为0"},
    {"SAFE_BOX_NOTICE23", "玩家%s向您转账%s金币"},
    {"SAFE_BOX_NOTICE24", "请输入转账金额"},
    {"SAFE_BOX_NOTICE25", "已向玩家%s转账%s金币"},
    {"SAFE_BOX_NOTICE26", "成功取出%s金币"},
    {"SAFE_BOX_NOTICE27", "VIP%s保险箱上限：%s"},
    {"SAFE_BOX_NOTICE28", "请输入数量"},
    {"SAFE_BOX_NOTICE29", "VIP%s单次最多转账%s金币"},
    {"SAFE_BOX_NOTICE30", "转出%s金币给玩家%s %s"},
    {"SAFE_BOX_NOTICE31", "%s向您转账%s金币 %s"},
    {"SAFE_BOX_NOTICE32", "不能给自己转账"},
    {"SAFE_BOX_NUMBER", "金额只能是数字"},
    {"SELL_GIFT_FAILED", "变卖礼物失败"},
    {"SELL_GIFT_SUCCESS", "变卖礼物成功"},
    {"SEND_ADDFRIEND_GIFT", "选择一份礼物送给对方"},
    {"SEND_EGG_FAILED", "扔鸡蛋失败"},
    {"SEND_EGG_SUCCESS", "扔鸡蛋成功"},
    {"SEND_GIFT_ADD_FRIEND", "%s送给您%s个%s"},
    {"SEND_GIFT_FAILED", "赠送礼物失败"},
    {"SEND_GIFT_SUCCESS", "赠送礼物成功"},
    {"SEND_TO_FRIEND", "发送给好友"},
    {"SHARE_CONTENT", "快来云舟777一起玩三张牌吧！我的ID是%s"},
    {"SHOP_VIP_NOTICE1", "VIP%s"},
    {"SHOP_VIP_NOTICE2", "累计充值%s元即可成为VIP%s"},
    {"SHOP_VIP_NOTICE3", "专属VIP标识"},
    {"SHOP_VIP_NOTICE4", "可以创建私人房间"},
    {"SHOP_VIP_NOTICE5", "每日赠送%s张抽奖券"},
    {"SHOP_VIP_NOTICE6", "保险箱上限%s金币"},
    {"SHOP_VIP_NOTICE7", "每日登录赠送%s金币"},
    {"SHOP_VIP_NOTICE8", "大厅尊贵身份展示"},
    {"SHOP_VIP_NOTICE9", "保险箱无上限"},
    {"SHOP_VIP_NOTICE10", "好友上限%s人"},
    {"TABLE_INVITE_CODE", "房间密码"},
    {"TING_MSG", "服务器维护中，请稍后再来"},
    {"TO_INSTALL_APK", "新版本已下载完成，是否立即安装？"},
    {"UID_NUMBER", "ID只能是数字"},
    {"UPLOAD_HEADICON_FAIL", "上传头像失败"},
    {"UPLOAD_SUCCESS_HEADICON", "头像上传成功"},
    {"USER_DEFAULT_SIGN", "这家伙很懒，什么也没留下"},
    {"VIPPOINT_CONTENT1", "获得%s张%s，增加%s点VIP积分"},
    {"VIPPOINT_CONTENT2", "增加%s点VIP积分"},
    {"VM_IN_BANK", "保险箱里还有金币，先取出来吧"},
    {"WAITING_NEXT_GAME", "请等待下一局开始"},
    {"WAIT_TIME", "等待时间"},
    {"WAIT_TIME_ONLINE", "还需在线%d分%d秒才能领取"},
    {"WIN_IN_PRIVATE_ROOM", "本局赢了%d金币"},
    {"WORNG_INPUT_TYPE", "只能输入字母和数字"},
    {"WORNG_INPUT_TYPE2", "密码只能是字母和数字"},
    {"WRONG_BEGIN_PWD", "原密码不正确"},
    {"WRONG_PHONE_NUMBER_LEN", "请输入11位手机号码"},
    {"WRONG_PHONE_NUMBER_TYPE", "手机号码格式不正确"},
    {"WRONG_PHONE_VERIFY_CODE1", "请输入4位验证码"},
    {"WRONG_PHONE_VERIFY_CODE2", "验证码不正确"},
    {"WRONG_PWD_NUMBER_ERROR", "保险箱密码为6位数字"},
    {"WRONG_PWD_NUMBER_LEN", "密码不能少于6位"},
    {"WRONG_PWD_NUMBER_LEN_MAX", "保险箱密码不能多于6位"},
    {"WRONG_SAME_PHONE_NUMBER", "手机号码与获取验证码的号码不一致"},
    {"WRONG_SCECOND_PWD", "两次输入的密码不一致"},
    {"ZSDUIHUANDAOJU_NOTICE", "正在兑换道具，请稍候..."},
    {"ZSDUIHUANJB_NOTICE", "正在兑换金币，请稍候..."},
    {"ZSDUIHUANJB_NOTICE2", "兑换成功，花费%s钻石，获得%s金币"},
    {"RAND_TIP1", "财富榜每日更新一次"},
    {"RAND_TIP2", "魅力榜每日更新一次"},
    {"RAND_TIP3", "钻石榜统计昨日获得的钻石"},
    {"RAND_VM_TIP11", "您是财富榜第%s名，%s"},
    {"RAND_VM_TIP12", "您在财富榜排第%s名，%s"},
    {"RAND_VM_TIP21", "您是魅力榜第%s名，%s"},
    {"RAND_VM_TIP22", "您在魅力榜排第%s名，%s"},
    {"RAND_VM_TIP31", "您是钻石榜第%s名，%s"},
    {"RAND_VM_TIP32", "您在钻石榜排第%s名，%s"},
    {"BANKER.UNCLICK_TO_XZ", "点击下注"},
    {"RAND_TIP4", "昨日钻石榜每日更新一次"},
    {"RAND_VM_TIP41", "您是昨日钻石榜第%s名，%s"},
    {"RAND_VM_TIP42", "您在昨日钻石榜排第%s名，%s"},
};

// Kept apart from the single texts because each key owns a varying number of lines. The vector
// makes the type unsuitable for a constexpr table, so lists() builds it at run time.
struct ListEntry {
    std::string_view key;
    std::vector<std::string_view> texts;
};

// The local static is built on the first call, and the language guarantees that this happens once
// even when threads race for it. It is const because list() hands out spans into its vectors;
// growing or replacing one would leave those spans dangling.
const std::vector<ListEntry>& lists() {
    // BANKER_HELP_NOTICE and BANKER_HELP belong together by position: title 2, "牌型大小", goes with
    // paragraph 2, which ranks the hands. Add, remove or move an item in both lists at once. The
    // RAND_VM_DESCR_LIST entries hold three lines each.
    static const std::vector<ListEntry> all = {
        {"BANKER_HELP_NOTICE", {"玩法介绍", "牌型大小", "上庄说明", "结算说明"}},
        {"BANKER_HELP", {"每局由庄家与天、地、玄、黄四门分别比牌。在下注时间内，您可以向任意一门或多门下注，开牌后每门各自与庄家比较大小。", "豹子 > 顺金 > 金花 > 顺子 > 对子 > 单牌，牌型相同时比较点数。", "金币达到上庄条件即可申请上庄，按申请顺序轮流坐庄。", "押中的门按下注金币赢取奖励，未押中的门输掉下注。"}},
        {"RAND_VM_DESCR_LIST1", {"土豪就是您！", "继续保持！", "再接再厉！"}},
        {"RAND_VM_DESCR_LIST2", {"人气爆棚！", "魅力无限！", "继续加油！"}},
        {"RAND_VM_DESCR_LIST3", {"出手不凡！", "继续保持！", "再接再厉！"}},
        {"RAND_VM_DESCR_LIST4", {"出手不凡！", "继续保持！", "再接再厉！"}},
    };
    return all;
}

// Index over kTexts, built once on first use. Keys and values are views of the table's literals,
// so no text is copied and the views last for the whole run. Keys match byte for byte, including
// odd spellings such as "PULLBA_CANCEL_lAYER" with its small l.
const std::unordered_map<std::string_view, std::string_view>& byKey() {
    static const std::unordered_map<std::string_view, std::string_view> map = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        // emplace keeps the first entry when a key occurs twice, so a later duplicate is ignored
        // without a message. To change a wording, edit its existing row instead of adding another
        // below it.
        for (const Entry& e : kTexts) m.emplace(e.key, e.text);
        return m;
    }();
    return map;
}

}  // namespace

// Gives the raw table in its written order without building the index. A duplicated key would show
// up here twice, although get() knows only its first text.
std::span<const Entry> entries() { return kTexts; }

// Asks without the warning that get() logs, which suits keys that may be absent. It covers single
// texts only: "BANKER_HELP" is a list key, so the answer for it is false.
bool has(std::string_view key) { return byKey().count(key) > 0; }

// The view may be kept for as long as the program runs. For an unknown key it is empty and its
// data() is null, so pass on the view itself or build a string from it, not from data().
std::string_view get(std::string_view key) {
    auto it = byKey().find(key);
    if (it == byKey().end()) {
        ENGINE_LOG(Warn) << "no text for key " << key;
        // An empty text lets a screen carry on with a blank label; the warning above is the only
        // trace of the wrong key.
        return {};
    }
    return it->second;
}

// Joins both parts into the dotted form used in the table: "BANKER" and "UNCLICK_TO_XZ" become
// "BANKER.UNCLICK_TO_XZ", which finds "点击下注". A missing field is therefore logged under its joined
// name.
std::string_view get(std::string_view record, std::string_view field) {
    std::string key;
    // Room for both parts and the dot, 6 + 1 + 13 = 20 characters in that example, so the appends
    // need no further allocation.
    key.reserve(record.size() + 1 + field.size());
    key.append(record).append(".").append(field);
    // The local key ends with this function, but the returned view points at the table's text and
    // not at the key, so it stays valid.
    return get(key);
}

// Scans from the front, which is enough for a handful of lists. An unknown key gives an empty
// span, so check its size before indexing a fixed position.
std::span<const std::string_view> list(std::string_view key) {
    // The loop variable has to be a reference. With a copy, the returned span would point into a
    // vector destroyed on return.
    for (const ListEntry& l : lists())
        if (l.key == key) return l.texts;
    ENGINE_LOG(Warn) << "no text list for key " << key;
    return {};
}

// Fills placeholders strictly from left to right. "确定花费%s钻石购买%s金币吗？" with "10" and "50000" puts 10
// before the diamonds and 50000 before the gold, so a rewording that swaps the two also needs the
// values swapped at the caller. Values left over at the end are ignored.
std::string formatText(std::string_view pattern, std::span<const std::string> values) {
    std::string out;
    // The extra 16 bytes are only an estimate for the inserted values; the string grows by itself
    // when they are longer.
    out.reserve(pattern.size() + 16);
    std::size_t next = 0;
    // Walking byte by byte is fine for UTF-8 Chinese text, because the byte of "%" never occurs
    // inside a multi-byte character.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // The length test keeps the look at the next character inside the pattern. A "%" at the
        // very end fails it and is copied as it stands.
        if (c == '%' && i + 1 < pattern.size()) {
            const char kind = pattern[i + 1];
            // Both kinds insert the value's text unchanged, so numbers must arrive already written
            // out, and %d neither checks nor formats them. Widths are not understood: "%2d" is
            // copied literally and uses up no value.
            if (kind == 's' || kind == 'd') {
                // With too few values the placeholder disappears: "VIP%s保险箱上限：%s" with only "3"
                // gives "VIP3保险箱上限：". Inserted text is not scanned again, so a "%s" inside a
                // player's name stays as it is.
                if (next < values.size()) out += values[next];
                ++next;
                // Steps onto the letter, and the loop's own step then moves past it. In "VIP%s"
                // the "%" is at 3, this makes i 4, and the loop ends at 5.
                ++i;
                continue;
            }
            // A doubled sign stands for one "%" and takes no value. Skipping the second sign
            // matters: "%%s" comes out as "%s" instead of starting a placeholder there.
            if (kind == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        // Reached by ordinary characters and by a "%" before any other letter; that letter is then
        // copied on the next round.
        out += c;
    }
    return out;
}

}  // namespace Language
