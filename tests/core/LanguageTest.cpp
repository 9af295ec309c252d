/*
 * Checks the texts that Language looks up by key, in three steps: the exact wording of some, the
 * number of values taken by those in use, and the filling in of values. The second step relies on
 * a helper that counts the %s and %d marks in a text. The tests share no state and need no set-up,
 * since they only read the table.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>

#include "LanguageConfig.h"

namespace {

// Counts the %s and %d marks by walking the regex matches from the first to the end iterator.
// "%s-%d" gives 2 and a text without marks gives 0; other uses of the percent sign, such as "%x",
// are not counted.
int placeholders(std::string_view text) {
    // The regex iterators work on std::string and point into it, so the copy must stay alive until
    // the count is done. The same goes for the regex object below, which the iterators refer to
    // and which therefore cannot be a temporary.
    const std::string s(text);
    const std::regex placeholder("%[sd]");
    return static_cast<int>(std::distance(std::sregex_iterator(s.begin(), s.end(), placeholder),
                                          std::sregex_iterator()));
}

}  // namespace

// Compares the raw texts with their marks unfilled. Punctuation counts as well: TOO_LESS_GOLD3 has
// a half-width comma first and a full-width one later, and making them alike would fail here. A
// deliberate change of wording has to be made in this table too.
TEST(Language, OperatorWordingsAreKeptByteForByte) {
    const std::pair<const char*, const char*> wordings[] = {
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
    };
    // The comparison is by content, not by pointer. EXPECT lets the loop run on, so one run
    // reports every wording that differs, each with its key.
    for (auto [key, text] : wordings) EXPECT_EQ(Language::get(key), text) << key;
}

// A wrong number of values raises no error when a text is formatted: a missing value leaves a gap
// and an extra one is dropped. This table is where such a mismatch comes to light, so a text, its
// caller and its row here have to change together.
TEST(Language, EveryKeyInUseHasAPlainTextTakingAsManyValuesAsItsCallerGives) {
    // The number is how many values the caller passes, so SAFE_BOX_NOTICE30 with 3 must hold
    // exactly three marks. Only the count is checked, not the order or whether a mark is %s or %d.
    // The keys are matched as spelled, so tidying up a spelling such as BORKEN_IN_BEGINROOM here
    // would make the lookup fail.
    const std::pair<const char*, int> keys[] = {
        {"ADDRESS_IN_FILTER", 0}, {"BIND_TIPS_NOTICE1", 0}, {"BIND_TIPS_NOTICE2", 1},
        {"BING_PHONE_NUMBER", 0}, {"BORKEN_IN_BEGINROOM", 0}, {"CANCEL_BTN", 0},
        {"CANT_KICK_ROOM_OWNER", 0}, {"CLEAR_EGGS_FAILED", 0}, {"CLEAR_EGGS_SUCCESS", 0},
        {"COMPARE_TIME", 0}, {"CONFIRM_EXIT_GAME", 0}, {"CONTACT_UNLOGIC", 0}, {"CONTINUE_PLAY", 0},
        {"CUR_ONLINE_NUM", 1}, {"DELETED_PRIVATE_ROOM", 0}, {"DESCR_IN_FILTER", 0}, {"DING_ZHU", 0},
        {"DI_ZHU", 0}, {"EMPTY_PHONE_NUMBER", 0}, {"EMPTY_PWD", 0}, {"ERROR_INPURT_FORMAT", 0},
        {"ERR_REPEAT_OTAIN_AWARD", 0}, {"FREEZE_ACCOUNT", 1}, {"FRIEND_TIPS", 0},
        {"GETBACK_PASSWORD_NOTICE1", 0}, {"GETBACK_PASSWORD_NOTICE2", 2},
        {"GETBACK_PASSWORD_NOTICE3", 0}, {"GET_ONLINE_SUCCESS", 1}, {"HAD_BLOCK_INPUT", 0},
        {"HAVE_RM", 0}, {"HELP_VM_TIMEOUT", 0}, {"HTTP_CONNECT_ERROR_NOTICE", 0},
        {"HTTP_RESULT_UNKNOWN_NOTICE", 0},
        {"HTTP_REQUEST_NOTICE", 0}, {"INLOAD", 0}, {"INPUT_CANT_NOT_EMPTY", 0},
        {"INPUT_IN_FILTER", 0}, {"INPUT_PWD_NOT_EMPTY", 0}, {"INPUT_SEARCH_ROOM_INFO", 0},
        {"JBJY_GOLDSELL_NOTICE1", 2}, {"JBJY_GOLDSELL_NOTICE2", 0}, {"JBJY_GOLDSELL_NOTICE3", 1},
        {"JBJY_GOLDSELL_NOTICE4", 0}, {"JBJY_GOLDSELL_NOTICE5", 0}, {"JBJY_GOLDSELL_NOTICE6", 0},
        {"JBJY_GOLDSELL_NOTICE7", 1}, {"JBJY_GOLDSELL_NOTICE8", 0}, {"JBJY_GOLDSELL_NOTICE9", 2},
        {"JBJY_GOLDSELL_NOTICE10", 0}, {"JBJY_GOLDSELL_NOTICE11", 0}, {"JBJY_GOLDSELL_NOTICE13", 0},
        {"JBJY_GOLDSELL_NOTICE14", 2}, {"JBJY_GOLDSELL_NOTICE15", 2}, {"JBJY_GOLDSELL_NOTICE61", 0},
        {"JJMARKET_NOTICE1", 0}, {"JJMARKET_NOTICE2", 2}, {"JJMARKET_NOTICE3", 0},
        {"JJMARKET_NOTICE4", 0}, {"LESS_VM", 0}, {"LETTER_LIMIT", 0}, {"LOADING", 0},
        {"LOADING_APK", 0}, {"LOAD_IN_BACKGOURND", 0}, {"LOGIN_IN_OTHER_PLACE", 0},
        {"LOGIN_REWARDS_OK", 0}, {"LOSE_IN_PRIVATE_ROOM", 1}, {"LUCKDRAW_NOENOUGH_VM_TIPS", 0},
        {"LUCKDRAW_RM_TIPS", 0}, {"LUCKDRAW_RUN", 0}, {"LUCKDRAW_VM_TIPS", 0},
        {"MAX_ROUND_TURN", 0}, {"MOST_TIME", 0}, {"NICKNAME_IN_FILTER", 0}, {"NICKNAME_LESS_4", 0},
        {"NICKNAME_LESS_5", 0}, {"NOTICE_LEAVE_TABLE", 0}, {"NOTIFY_BEKICK_TABLE", 1},
        {"NOTIFY_KICK_TABLE", 2}, {"NOT_EGG_CLEAR", 0}, {"NOT_ENOUGH_VM_TOKICK", 0},
        {"NOT_PHONE_NUMBER", 0}, {"NOT_THIS_PLAYERID", 0}, {"NO_CHANGE_PWD", 0},
        {"NO_ENOUGH_VM", 0}, {"NO_VM_TO_ENTER_ROOM_END", 0}, {"OK_BTN", 0},
        {"PRIVATE_NAME_IS_NULL", 0}, {"PRIVATE_ROOM_END", 0}, {"PULLBA_CANCEL_", 0},
        {"PULLBA_EXIT_", 0}, {"PULLBA_PROMPT_LABEL", 0}, {"PWD_OR_ACCOUNT_LEN_WRONG", 0},
        {"RAND_DETALA", 1}, {"RAND_NOTIC", 0}, {"RECONNECT_SUCCESS", 0},
        {"RECVFRIENDMSG_FAILED", 0}, {"REENTER_ROOM", 0}, {"SAFE_BOX_NOTICE1", 0},
        {"SAFE_BOX_NOTICE2", 0}, {"SAFE_BOX_NOTICE3", 0}, {"SAFE_BOX_NOTICE4", 0},
        {"SAFE_BOX_NOTICE5", 0}, {"SAFE_BOX_NOTICE6", 0}, {"SAFE_BOX_NOTICE7", 0},
        {"SAFE_BOX_NOTICE8", 0}, {"SAFE_BOX_NOTICE9", 0}, {"SAFE_BOX_NOTICE10", 0},
        {"SAFE_BOX_NOTICE11", 0}, {"SAFE_BOX_NOTICE12", 0}, {"SAFE_BOX_NOTICE13", 1},
        {"SAFE_BOX_NOTICE16", 0}, {"SAFE_BOX_NOTICE17", 0}, {"SAFE_BOX_NOTICE18", 0},
        {"SAFE_BOX_NOTICE19", 0}, {"SAFE_BOX_NOTICE20", 0}, {"SAFE_BOX_NOTICE21", 0},
        {"SAFE_BOX_NOTICE22", 0}, {"SAFE_BOX_NOTICE23", 2}, {"SAFE_BOX_NOTICE24", 0},
        {"SAFE_BOX_NOTICE25", 2}, {"SAFE_BOX_NOTICE26", 1}, {"SAFE_BOX_NOTICE27", 2},
        {"SAFE_BOX_NOTICE28", 0}, {"SAFE_BOX_NOTICE29", 2}, {"SAFE_BOX_NOTICE30", 3},
        {"SAFE_BOX_NOTICE31", 3}, {"SAFE_BOX_NOTICE32", 0}, {"SAFE_BOX_NUMBER", 0},
        {"SELL_GIFT_FAILED", 0}, {"SELL_GIFT_SUCCESS", 0}, {"SEND_ADDFRIEND_GIFT", 0},
        {"SEND_EGG_FAILED", 0}, {"SEND_EGG_SUCCESS", 0}, {"SEND_GIFT_ADD_FRIEND", 3},
        {"SEND_GIFT_FAILED", 0}, {"SEND_GIFT_SUCCESS", 0}, {"SEND_TO_FRIEND", 0},
        {"SHARE_CONTENT", 1}, {"SHOP_VIP_NOTICE1", 1}, {"SHOP_VIP_NOTICE2", 2},
        {"SHOP_VIP_NOTICE3", 0}, {"SHOP_VIP_NOTICE4", 0}, {"SHOP_VIP_NOTICE5", 1},
        {"SHOP_VIP_NOTICE6", 1}, {"SHOP_VIP_NOTICE7", 1}, {"SHOP_VIP_NOTICE8", 0},
        {"SHOP_VIP_NOTICE9", 0}, {"SHOP_VIP_NOTICE10", 1}, {"TABLE_INVITE_CODE", 0},
        {"TING_MSG", 0}, {"TO_INSTALL_APK", 0}, {"UID_NUMBER", 0}, {"UPLOAD_HEADICON_FAIL", 0},
        {"UPLOAD_SUCCESS_HEADICON", 0}, {"USER_DEFAULT_SIGN", 0}, {"VIPPOINT_CONTENT1", 3},
        {"VIPPOINT_CONTENT2", 1}, {"VM_IN_BANK", 0}, {"WAITING_NEXT_GAME", 0}, {"WAIT_TIME", 0},
        {"WAIT_TIME_ONLINE", 2}, {"WIN_IN_PRIVATE_ROOM", 1}, {"WORNG_INPUT_TYPE", 0},
        {"WORNG_INPUT_TYPE2", 0}, {"WRONG_BEGIN_PWD", 0}, {"WRONG_PHONE_NUMBER_LEN", 0},
        {"WRONG_PHONE_NUMBER_TYPE", 0}, {"WRONG_PHONE_VERIFY_CODE1", 0},
        {"WRONG_PHONE_VERIFY_CODE2", 0}, {"WRONG_PWD_NUMBER_ERROR", 0}, {"WRONG_PWD_NUMBER_LEN", 0},
        {"WRONG_PWD_NUMBER_LEN_MAX", 0}, {"WRONG_SAME_PHONE_NUMBER", 0}, {"WRONG_SCECOND_PWD", 0},
        {"ZSDUIHUANDAOJU_NOTICE", 0}, {"ZSDUIHUANJB_NOTICE", 0}, {"ZSDUIHUANJB_NOTICE2", 2},
        // The rank screen builds these keys from the rank type and the place.
        {"RAND_TIP1", 0}, {"RAND_TIP2", 0}, {"RAND_TIP3", 0}, {"RAND_VM_TIP11", 2},
        {"RAND_VM_TIP12", 2}, {"RAND_VM_TIP21", 2}, {"RAND_VM_TIP22", 2}, {"RAND_VM_TIP31", 2},
        {"RAND_VM_TIP32", 2},
        // The slot machine's leave question, under the names its screen looks up.
        {"PULLBA_EXIT_lAYER", 0}, {"PULLBA_CANCEL_lAYER", 0},
    };
    for (auto [key, values] : keys) {
        SCOPED_TRACE(key);
        // An unknown key would also give an empty text, so has() is asked first to tell a missing
        // key from an empty entry. Being an ASSERT, it ends the whole test at the first missing
        // key, and later rows go unchecked in that run.
        ASSERT_TRUE(Language::has(key));
        const std::string_view text = Language::get(key);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(placeholders(text), values);
    }
    // The form with two names reads a text held inside a named group.
    EXPECT_FALSE(Language::get("BANKER", "UNCLICK_TO_XZ").empty());
    // Both lists are pinned to four entries, so adding or dropping a line in either one means
    // changing the number here.
    EXPECT_EQ(Language::list("BANKER_HELP").size(), 4u);
    EXPECT_EQ(Language::list("BANKER_HELP_NOTICE").size(), 4u);
    // The length of these lists is left open. They only have to exist, hold at least one line and
    // contain no marks.
    for (const char* key : {"RAND_VM_DESCR_LIST1", "RAND_VM_DESCR_LIST2", "RAND_VM_DESCR_LIST3"}) {
        auto texts = Language::list(key);
        EXPECT_FALSE(texts.empty()) << key;
        for (std::string_view t : texts) EXPECT_EQ(placeholders(t), 0) << key;
    }
}

TEST(Language, FormatFillsPlaceholdersInTheCallersOrder) {
    // Values may be texts or whole numbers: "3000" and 5000 both end up as digits in the text.
    // With no values, as for GAME_NAME below, the text comes back as it is.
    EXPECT_EQ(Language::format("ACCOUNT_BIND", "3000"), "绑定成功，已获赠3000金币！");
    EXPECT_EQ(Language::format("TOO_LESS_TO_PLAY", 5000),
              "您携带的金币低于5000,有无法比牌的风险,仍要继续准备吗?");
    EXPECT_EQ(Language::format("GAME_NAME"), "云舟777");

    // formatText takes the pattern itself instead of a key, and its values are already texts. The
    // mark's letter therefore does not matter: in the first pattern %d takes "b", and the third
    // mark finds nothing left, which gives "a-b-".
    const std::string values[] = {"a", "b"};
    EXPECT_EQ(Language::formatText("%s-%d-%s", values), "a-b-");       // a missing value stays empty
    EXPECT_EQ(Language::formatText("%s", values), "a");                // extra values are ignored
    // The doubled percent sign becomes a single one, %s takes "a", and the lone sign at the end is
    // kept.
    EXPECT_EQ(Language::formatText("100%% %s%", values), "100% a%");   // only %s and %d take values
    // An unknown mark is copied through and uses up no value, so the %s after it still gets "a",
    // the first one.
    EXPECT_EQ(Language::formatText("%x%s", values), "%xa");

    // Unknown keys give an empty text or list instead of an error, even when values are passed. On
    // screen a mistyped key would simply be blank.
    EXPECT_EQ(Language::get("NO_SUCH_KEY"), "");
    EXPECT_EQ(Language::format("NO_SUCH_KEY", 1), "");
    EXPECT_TRUE(Language::list("NO_SUCH_KEY").empty());
}
