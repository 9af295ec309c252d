/*
 * Checks the lookups that turn a goods id, a VIP level, a diamond count or a task id into a value
 * from the configuration tables, along with the answer for a key that matches nothing: null, no
 * value, an empty text or 0. A test fills the global game object or relies on the built-in tables,
 * calls the free functions in utils and compares. Both globals are reset before and after a test,
 * so a table altered in one cannot reach the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Constants.h"
#include "game.h"
#include "utils/PlayerValues.h"

using nlohmann::json;

namespace {

class PlayerLookupsTest : public testing::Test {
protected:
    void SetUp() override {
        resetGame();
        Constants::reset();
    }
    void TearDown() override {
        Constants::reset();
        resetGame();
    }
};

TEST_F(PlayerLookupsTest, MallGoodsByGoodsIdWhetherTheIdCameAsNumberOrText) {
    game.mallConfig = json::array({
        {{"goodsId", 101}, {"price", 600}},
        {{"goodsId", "vip_card"}, {"price", 3000}},
        {{"goodsId", "101"}, {"price", 9900}},  // same id again: the first one wins
        {{"price", 100}},                       // no id at all
    });
    EXPECT_EQ(utils::toGoodsIDPay("101")["price"], 600);
    EXPECT_EQ(utils::toGoodsIDPay("vip_card")["price"], 3000);
    EXPECT_TRUE(utils::toGoodsIDPay("102").is_null());
    EXPECT_TRUE(utils::toGoodsIDPay("").is_null());
    // The list itself may be null instead of an array; that must read like an id that was not
    // found.
    game.mallConfig = nullptr;
    EXPECT_TRUE(utils::toGoodsIDPay("101").is_null());
}

TEST_F(PlayerLookupsTest, LoginGiftOfAVipLevelComesFromTheLevelsRow) {
    // Row n of the VIP table is level n - 1.
    game.vip = json::array({
        {{"viplevel", 0}, {"logingivegold", 0}, {"raffleticketnum", 1}},
        {{"viplevel", 1}, {"logingivegold", 2000}, {"raffleticketnum", 2}},
        {{"viplevel", 2}, {"logingivegold", 5000}},
    });
    struct Case {
        int level;
        const char* kind;
        json expected;
    };
    // A missing row and a missing field both give null. Level -1 would be row 0, which does not
    // exist when rows count from one.
    const Case cases[] = {
        {0, "logingivegold", 0},     {1, "logingivegold", 2000}, {2, "logingivegold", 5000},
        {1, "raffleticketnum", 2},   {2, "raffleticketnum", nullptr},  // the row lacks it
        {3, "logingivegold", nullptr}, {-1, "logingivegold", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " " << c.kind);
        EXPECT_EQ(utils::obtainVIPConfig(c.level, c.kind), c.expected);
    }
}

TEST_F(PlayerLookupsTest, DiamondExchangeRowsByDiamondCountCountFromOne) {
    struct Case {
        std::int64_t rm;
        std::optional<int> position;
        std::optional<std::int64_t> gold;
    };
    // 7 lies between the rows for 6 and 10 and is not rounded to either. 60000 is the gold of the
    // first row, so it must not match as a diamond count.
    const Case cases[] = {
        {6, 1, 60000},   {10, 2, 100000},  {20, 3, 200000},          {500, 6, 5000000},
        {7, std::nullopt, std::nullopt},   {0, std::nullopt, std::nullopt}, {60000, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rm << " diamonds");
        EXPECT_EQ(utils::getRmExchangeIdx(c.rm), c.position);
        EXPECT_EQ(utils::getRmExchangeValue(c.rm), c.gold);
    }
}

TEST_F(PlayerLookupsTest, LastEntryOfAListOrZero) {
    // The entry is handed back as json with its own type, so a text stays a text; only an empty
    // array or null becomes the number 0.
    EXPECT_EQ(utils::lotteryNum(json::array({5, 8, 13})), 13);
    EXPECT_EQ(utils::lotteryNum(json::array({"a"})), "a");
    EXPECT_EQ(utils::lotteryNum(json::array()), 0);
    EXPECT_EQ(utils::lotteryNum(nullptr), 0);
}

TEST_F(PlayerLookupsTest, TaskNameAndGoldByTaskId) {
    struct Case {
        int id;
        std::string name;
        std::optional<std::int64_t> gold;
    };
    const Case cases[] = {
        {1000, "上传头像", 1000},
        {1107, "职业玩家", 1200},
        {1205, "常胜将军", 150000},
        {1002, "绑定帐号", 3000},
        {1, "", std::nullopt},  // a sort number, not a task id
        {0, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(utils::getTaskName(c.id), c.name);
        EXPECT_EQ(utils::taskVmById(c.id), c.gold);
    }
    // The list in use, not the defaults: the binding task's reward follows the configuration
    // and merged definitions may rename tasks.
    Constants::TASKINFO.back().reward = 8000;
    Constants::TASKINFO.front().name = "换个头像";
    // These hold because task 1002 is the last entry of TASKINFO and task 1000 the first;
    // reordering the list would make the two writes above hit other tasks.
    EXPECT_EQ(utils::taskVmById(1002), 8000);
    EXPECT_EQ(utils::getTaskName(1000), "换个头像");
}

}  // namespace
