// The shop's VIP tab: texts, progress and hint by level, the level strip's offsets and times,
// the privileges of a tapped level (including levels the table lacks) and the help dialog.

#include <gtest/gtest.h>

#include <string>

#include "dialog/LayerVIPHelp.h"
#include "engine/Label.h"
#include "game.h"
#include "hall/HallFixture.h"
#include "hall/LayerShop.h"
#include "hall/ShopVipPage.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Level L needs L x 10 yuan; the bank cap of level 2 is unlimited.
json vipTable(int top) {
    json rows = json::array();
    for (int level = 0; level <= top; ++level)
        rows.push_back({{"viplevel", level},
                        {"paycount", level * 1000},
                        {"maxsavegold", level == 2 ? -1 : level * 1'000'000},
                        {"logingivegold", 123'450 + level * 1000},
                        {"maxfriendnum", 50 + level},
                        {"raffleticketnum", level}});
    return rows;
}

class ShopVipTest : public HallFixture {
protected:
    ShopVipTest() {
        game.vip = vipTable(18);
        game.configBase = {{"privetableviplevel", 3}};
        switches({"PRIVATE_FLAG", "FRIENDS_FLAG", "LOGIN_BONUS"});
    }
    ~ShopVipTest() override { LayerShop::reset(); }

    std::shared_ptr<ShopVipPage> open(int vipType, long long totalPay) {
        game.player["vipType"] = vipType;
        game.player["totalPay"] = totalPay;
        enterLobby();
        shop = LayerShop::create(2);
        game.tipLayer->addChild(shop, 999);
        frame();
        auto page = shop->vipPage();
        EXPECT_TRUE(page);
        return page;
    }
    static std::string text(const engine::NodePtr& within, const std::string& name) {
        auto l = within ? std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*within, name)) : nullptr;
        return l ? l->string() : "<none>";
    }
    static std::string line(const ShopVipPage& page, int n) {
        auto l = page.line(n);
        return l && l->isVisible() ? l->string() : "<hidden>";
    }
    float stripX(const ShopVipPage& page) const { return page.strip()->innerContainerPosition().x; }

    std::shared_ptr<LayerShop> shop;
};

TEST_F(ShopVipTest, TextsBarAndHintByLevel) {
    struct Case {
        int vipType;
        long long totalPay;
        std::string level, line1, progress;
        float percent;
        std::string amount, target;  // hint parts; empty: no hint and no add-VIP button
    };
    const Case cases[] = {
        {0, 250, "普通用户", "累计充值10元即可成为VIP1", "2.5/10", 25, "7元", "即可升级为VIP1"},
        {5, 5500, "VIP5", "累计充值50元即可成为VIP5", "55/60", 5500.f / 60, "5元", "即可升级为VIP6"},
        {17, 9999, "VIP17", "累计充值170元即可成为VIP17", "99.99/180", 9999.f / 180, "80元", "即可升级为VIP18"},
        // Paid beyond the next level: the bar stays full and the hint asks for nothing.
        {3, 9000, "VIP3", "累计充值30元即可成为VIP3", "90/40", 100, "0元", "即可升级为VIP4"},
        {18, 20000, "VIP18", "累计充值180元即可成为VIP18", "200/180", 100, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vipType);
        auto page = open(c.vipType, c.totalPay);
        ASSERT_TRUE(page);
        EXPECT_EQ(text(page, "level"), c.level);
        EXPECT_EQ(line(*page, 1), c.line1);
        EXPECT_EQ(text(page, "progress"), c.progress);
        EXPECT_NEAR(page->bar()->percent(), c.percent, 0.01);
        EXPECT_EQ(testsupport::findByName(*page, "hint") != nullptr, !c.amount.empty());
        EXPECT_EQ(testsupport::findByName(*page, "addVip") != nullptr, !c.amount.empty());
        if (!c.amount.empty()) {
            EXPECT_EQ(text(page, "hint1"), "再充值");
            EXPECT_EQ(text(page, "hint2"), c.amount);
            EXPECT_EQ(text(page, "hint3"), c.target);
        }
        EXPECT_EQ(page->selectedLevel(), c.vipType == 0 ? 1 : c.vipType);
        shop->removeFromParent();
    }
}

TEST_F(ShopVipTest, ThePageFollowsThePlayerRecordAtEveryRefresh) {
    auto page = open(0, 0);
    ASSERT_TRUE(page);
    game.player["vipType"] = 4;
    game.player["totalPay"] = 4200;
    shop->refurbishVm(1);
    auto rebuilt = shop->vipPage();
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, page);
    EXPECT_EQ(text(rebuilt, "level"), "VIP4");
    EXPECT_EQ(text(rebuilt, "progress"), "42/50");
}

TEST_F(ShopVipTest, TheStripScrollsOneEntryPerLevelAboveThreeInItsTime) {
    struct Case {
        int vipType;
        float offset;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{5, 280}, Case{16, 1820}, Case{18, 1820}}) {
        SCOPED_TRACE(c.vipType);
        auto page = open(c.vipType, 0);
        ASSERT_TRUE(page);
        if (c.offset > 0) {
            // 0.1 s per level of vipType: not there half way, there at the end.
            clock.advance(0.05 * c.vipType);
            EXPECT_GT(stripX(*page), -c.offset + 1);
        }
        clock.advance(0.1 * c.vipType + 0.1);
        EXPECT_NEAR(stripX(*page), -c.offset, 0.5);
        shop->removeFromParent();
    }

    auto page = open(5, 0);
    ASSERT_TRUE(page);
    clock.advance(1);
    // Level 4 is in view and is tapped; the others are reached as a drag would bring them.
    for (const Case& tap : {Case{4, 140}, Case{10, 980}, Case{2, 0}, Case{17, 1820}}) {
        SCOPED_TRACE(tap.vipType);
        if (tap.vipType == 4) {
            auto entry = testsupport::findByName(*page->strip(), "level4");
            ASSERT_TRUE(entry);
            testsupport::tap(*entry);
        } else {
            page->tapLevel(tap.vipType);
        }
        EXPECT_EQ(page->selectedLevel(), tap.vipType);
        clock.advance(0.6);
        EXPECT_NEAR(stripX(*page), -tap.offset, 0.5);
    }
    // The level, progress and hint stay the player's own.
    EXPECT_EQ(text(page, "level"), "VIP5");
    EXPECT_EQ(text(page, "hint3"), "即可升级为VIP6");
}

TEST_F(ShopVipTest, ATappedLevelShowsItsPrivilegesAndLineEightFollowsThePrivateTableLevel) {
    auto page = open(0, 0);
    ASSERT_TRUE(page);
    EXPECT_EQ(line(*page, 8), "<hidden>");  // level 1 is below the private tables' level 3
    EXPECT_EQ(line(*page, 5), "每日登录赠送12.44万金币");  // two decimals, cut
    const auto tapLevel = [&](int level) { page->tapLevel(level); };

    tapLevel(2);
    EXPECT_EQ(line(*page, 1), "累计充值20元即可成为VIP2");
    EXPECT_EQ(line(*page, 4), "保险箱无上限");
    EXPECT_EQ(line(*page, 5), "每日登录赠送12.5万金币");  // one decimal once tapped
    EXPECT_EQ(line(*page, 6), "每日赠送2张抽奖券");
    EXPECT_EQ(line(*page, 7), "好友上限52人");
    EXPECT_EQ(line(*page, 8), "<hidden>");
    tapLevel(3);
    EXPECT_EQ(line(*page, 4), "保险箱上限300万金币");
    EXPECT_EQ(line(*page, 8), "可以创建私人房间");

    // Without the switches their lines are hidden.
    switches({});
    tapLevel(4);
    EXPECT_EQ(line(*page, 6), "<hidden>");
    EXPECT_EQ(line(*page, 7), "<hidden>");
    EXPECT_EQ(line(*page, 8), "<hidden>");
}

TEST_F(ShopVipTest, ALevelTheTableLacksShowsLevelTwelveWithoutChangingTheTable) {
    game.vip = vipTable(12);
    const json before = game.vip;
    auto page = open(14, 200);
    ASSERT_TRUE(page);
    EXPECT_EQ(line(*page, 7), "好友上限62人");  // level 12's row
    page->tapLevel(16);
    EXPECT_EQ(line(*page, 1), "累计充值120元即可成为VIP16");
    EXPECT_EQ(game.vip, before);
    EXPECT_EQ(game.vip.size(), 13u);

    // No table at all, or pay counts of 0: nothing to read, nothing breaks, the bar is full.
    for (const json& table : {json::array(), json::array({{{"paycount", 0}}, {{"paycount", 0}}}), json("x")}) {
        shop->removeFromParent();
        game.vip = table;
        auto empty = open(0, 0);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->bar()->percent(), 100);
        EXPECT_EQ(text(empty, "progress"), "0/0");
        empty->tapLevel(18);
    }
}

TEST_F(ShopVipTest, TheHelpOpensOnTheShopAndClosesByButtonOrOutsideTap) {
    auto page = open(1, 0);
    ASSERT_TRUE(shop->vipHelpButton()->isVisible());
    for (bool byButton : {true, false}) {
        testsupport::tap(*shop->vipHelpButton());
        auto help = testsupport::findAll<LayerVIPHelp>(*shop);
        ASSERT_EQ(help.size(), 1u);
        clock.advance(0.5);  // the panel pops up
        EXPECT_EQ(help[0]->localZOrder(), LayerShop::kHelpDepth);
        EXPECT_EQ(text(help[0], "q2"), "2.如何获得VIP？");
        EXPECT_EQ(text(help[0], "a1"),
                  "VIP不仅是游戏中尊贵身份的象征，还可以享受额外的金币赠送，并有机会购买VIP特惠商品。");
        if (byButton) testsupport::tap(*testsupport::findByName(*help[0], "close"));
        else testsupport::tap(engine::Vec2{5, 5});
        clock.advance(0.2);
        EXPECT_TRUE(testsupport::findAll<LayerVIPHelp>(*shop).empty()) << byButton;
    }
}

}  // namespace
