/*
 * Pins the texts that the code tables give, including codes that must have none. The expected
 * texts are written out a second time here, so a changed, added or lost entry shows as a mismatch.
 * The table tests look entries up directly, the next step goes through errorText and its fallback,
 * and the last test calls showErrorToast and reads the labels back from game.toastLayer. Only the
 * toast test needs the engine fixture; the others are plain lookups.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "game.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

namespace {

// One table under test with its complete expected content. A code missing from texts is expected
// to be missing from the table as well, so a new table entry needs its counterpart here.
struct ExpectedTable {
    const char* name;
    const ErrorText::CodeTable* table;
    std::int64_t lastCode;  // codes above it must have no text
    std::map<std::int64_t, std::string> texts;
};

// Built once, on the first call. The rows hold pointers to the global tables rather than copies,
// so the lookups run on the tables themselves.
const std::vector<ExpectedTable>& expectedTables() {
    static const std::vector<ExpectedTable> tables = {
    {"ERROR_MSG", &ERROR_MSG, 53,
     {{1, "用户不存在"},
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
      {53, "新手期不能进入私人房!"}}},
    {"READY_ERROR_MSG", &READY_ERROR_MSG, 3,
     {{1, "已准备"}, {2, "游戏中"}, {3, "金币不够"}}},
    {"ERROR_KICK", &ERROR_KICK, 6,
     {{1, "要踢的玩家已离开"}, {2, "vip等级不够"}, {3, "玩家等级大于自己vip等级"}, {4, "游戏已经开始"}, {5, "游戏金币不足"}, {6, "私人房不能T房主"}}},
    {"ERROR_CREATE_PRIVATE", &ERROR_CREATE_PRIVATE, 9,
     {{1, "系统错误"}, {2, "VIP级别不够"}, {3, "房间错误"}, {4, "金币不够"}, {5, "桌子名称已存在"}, {6, "房间已满"}, {7, "钻石不够"}, {8, "参数错误"}, {9, "您的桌子已存在"}}},
    {"DELETED_CREATE_PRIVATE", &DELETED_CREATE_PRIVATE, 3,
     {{1, "系统错误"}, {2, "桌子不存在"}, {3, "有玩家在里面"}}},
    {"ERROR_TRANSFERGOLD", &ERROR_TRANSFERGOLD, 4,
     {{1, "客户端参数错误"}, {2, "金币不够"}, {3, "低于VIP级别"}, {4, "赠送的玩家不存在"}}},
    {"ERROR_LOTTERYDRAW", &ERROR_LOTTERYDRAW, 3,
     {{1, "系统错误"}, {2, "抽奖次数不足"}, {3, "抽奖金币不足"}}},
    {"ERROR_GIFT", &ERROR_GIFT, 44,
     {{4, "变卖失败"}, {44, "礼物数量不够"}}},
    {"ERROR_LOTTERY", &ERROR_LOTTERY, 8,
     {{1, "未知错误"}, {2, "不在下注时间"}, {3, "金币不够"}, {4, "下注失败"}, {5, "客户端上传参数错误"}, {6, "达到最大押注限制"}, {7, "此渠道已关闭时时彩"}, {8, "禁止押注多个牌型"}}},
    {"ERROR_LOOKCARD", &ERROR_LOOKCARD, 2,
     {{1, "已经看牌"}, {2, "不在游戏中"}}},
    {"BING_ERROR_MSG", &BING_ERROR_MSG, 4,
     {{1, "绑定失败"}, {2, "用户名和密码不合法"}, {3, "帐号已绑定"}, {4, "用户名已存"}}},
    };
    return tables;
}

// Every code from below the first to past the last gives exactly the expected text, and
// nothing where none is expected (code 0, gaps, past the end, a huge u32).
TEST(ErrorTextTables, EveryCodeGivesItsTextAndNoOtherCodeHasOne) {
    for (const ExpectedTable& expected : expectedTables()) {
        SCOPED_TRACE(expected.name);
        // Catches an entry at a code that the loop below never asks for, such as 500 in a table
        // that ends at 53.
        EXPECT_EQ(expected.table->entries().size(), expected.texts.size());
        // Both values are outside the run that follows. As 64-bit numbers they are distinct, while
        // in 32 bits -1 and 4294967295 would share one bit pattern.
        std::vector<std::int64_t> codes = {-1, 4294967295LL};
        // Goes two past the last code: ERROR_GIFT, whose last code is 44, is asked for 0 to 46 and
        // may answer only at 4 and 44.
        for (std::int64_t code = 0; code <= expected.lastCode + 2; ++code) codes.push_back(code);
        for (std::int64_t code : codes) {
            const auto found = expected.table->find(code);
            const auto it = expected.texts.find(code);
            if (it == expected.texts.end()) {
                EXPECT_FALSE(found.has_value()) << "code " << code;
            } else {
                // An ASSERT because the next line dereferences the optional. It ends the whole
                // test, so tables after this one are not checked in that run.
                ASSERT_TRUE(found.has_value()) << "code " << code;
                EXPECT_EQ(std::string(*found), it->second) << "code " << code;
            }
        }
    }
}

// ERROR_ADDVM can be asked by number or by string key, and both ways must agree on hits and misses
// alike. For 61 the key tried is "error61".
TEST(ErrorTextTables, RaiseRefusalsAreKeyedByErrorAndTheDecimalCode) {
    const std::map<std::int64_t, std::string> expected = {
        {61, "系统错误"}, {62, "游戏状态错误"}, {63, "没轮到自己"}, {64, "筹码错误"},
        {65, "已全压"},   {66, "金币不够"},     {67, "超过最大下注轮数"}};
    EXPECT_EQ(ERROR_ADDVM.entries().size(), expected.size());
    for (std::int64_t code = 0; code <= 70; ++code) {
        const auto byCode = ERROR_ADDVM.find(code);
        const auto byKey = ERROR_ADDVM.find("error" + std::to_string(code));
        const auto it = expected.find(code);
        // Compares the optionals themselves, so two misses count as equal too.
        EXPECT_EQ(byCode, byKey) << code;
        if (it == expected.end()) {
            EXPECT_FALSE(byCode.has_value()) << code;
        } else {
            ASSERT_TRUE(byCode.has_value()) << code;
            EXPECT_EQ(std::string(*byCode), it->second);
        }
    }
    EXPECT_FALSE(ERROR_ADDVM.find("61").has_value());  // the bare number is not a key
    EXPECT_EQ(ErrorText::keyOf(61), "error61");
}

// Checks that the named codes are unique in both directions, spot-checks a few names, and compares
// them with the names that NET_CONFIG shares.
TEST(ErrorTextTables, CodeNamesAgreeWithTheMessageTableAndLeaveTheUnnamedCodesOut) {
    const auto names = ERROR_DEFIND::entries();
    ASSERT_EQ(names.size(), 51u);  // 0..51 without 44
    std::map<std::string, int> byName;
    // Starts below the first code so that 0 passes the greater-than check; after that a repeated
    // or misplaced code fails.
    int previous = -1;
    for (const auto& entry : names) {
        EXPECT_GT(entry.code, previous) << entry.name;  // in code order, each once
        previous = entry.code;
        EXPECT_NE(entry.code, 44);
        byName[std::string(entry.name)] = entry.code;
    }
    // A repeated name would overwrite its earlier entry in the map and make it smaller than the
    // list.
    EXPECT_EQ(byName.size(), names.size());
    EXPECT_EQ(byName.at("ERR_UNKOWN"), 0);
    EXPECT_EQ(byName.at("ERR_FRIEND_OFF_LINE"), 43);
    EXPECT_EQ(byName.at("ERR_REGISTER_CHANNEL"), 45);
    EXPECT_EQ(byName.at("ADD_OFFLINE_FRIEND_DISABLE"), 51);
    // The message-id table repeats codes 0..9 under the same names.
    for (const auto& entry : NET_CONFIG::entries()) {
        // Only names with the ERR_ prefix are compared. One that ERROR_DEFIND lacks ends the test
        // at the count check, before at() could throw.
        if (!std::string(entry.name).starts_with("ERR_")) continue;
        ASSERT_TRUE(byName.count(std::string(entry.name))) << entry.name;
        EXPECT_EQ(byName.at(std::string(entry.name)), entry.id) << entry.name;
    }
    EXPECT_EQ(READY_CODE_MSG::ERR_READY_NO_GOLD, 3);
    EXPECT_EQ(std::string(*READY_ERROR_MSG.find(READY_CODE_MSG::ERR_READY_NO_GOLD)), "金币不够");
}

// Whether an entry exists decides, not whether its text is empty. Code 44 shows the difference:
// ERROR_MSG has an empty text there and returns it, ERROR_GIFT has a real one, and code 54 of
// ERROR_MSG, which has no entry, gives the fallback.
TEST(ErrorTextLookup, TheTableTextWinsEvenWhenEmptyElseTheFallback) {
    struct Case {
        const ErrorText::CodeTable* table;
        std::int64_t code;
        std::string expected;
    };
    const std::string fallback = "进入房间失败, 请重试";
    const Case cases[] = {
        {&ERROR_MSG, 7, "当前牌桌满员，没有空位"},
        {&ERROR_MSG, 44, ""},  // an empty text is a text
        {&ERROR_MSG, 0, fallback},
        {&ERROR_MSG, 54, fallback},
        {&ERROR_GIFT, 44, "礼物数量不够"},
        {&ERROR_GIFT, 5, fallback},
        {&ERROR_KICK, 7, fallback},
    };
    for (const Case& c : cases) EXPECT_EQ(errorText(*c.table, c.code, fallback), c.expected) << c.code;
    EXPECT_EQ(errorText(ERROR_ADDVM, 66, "加注失败"), "金币不够");
    EXPECT_EQ(errorText(ERROR_ADDVM, 68, "加注失败"), "加注失败");
    EXPECT_EQ(errorText(ERROR_ADDVM, "error61", "加注失败"), "系统错误");
}

// Gives the toast test a running scene with a fresh toast layer. game is a global, so resetGame
// runs both before and after the test.
class ErrorToastTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        resetGame();
        auto scene = engine::Scene::create();
        director.runWithScene(scene);
        game.toastLayer = engine::Layer::create();
        scene->addChild(game.toastLayer);
    }
    void TearDown() override { resetGame(); }
};

// The toasts follow each other with no clearing in between, and each check expects exactly one
// label. A new toast therefore has to take the place of the one before it, not join it.
TEST_F(ErrorToastTest, ARefusalShowsItsTextOrTheFallbackAsTheToast) {
    showErrorToast(ERROR_MSG, 8, "失败");
    EXPECT_EQ(testsupport::labelTexts(*game.toastLayer), std::vector<std::string>{"金币不足"});

    showErrorToast(ERROR_MSG, 99, "进入房间失败, 请重试99");
    EXPECT_EQ(testsupport::labelTexts(*game.toastLayer), std::vector<std::string>{"进入房间失败, 请重试99"});

    showErrorToast(ERROR_MSG, 44, "失败");  // an empty toast, not the fallback
    EXPECT_EQ(testsupport::labelTexts(*game.toastLayer), std::vector<std::string>{""});

    showErrorToast(ERROR_ADDVM, 63, "失败");
    EXPECT_EQ(testsupport::labelTexts(*game.toastLayer), std::vector<std::string>{"没轮到自己"});
}

}  // namespace
