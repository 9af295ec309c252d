// The own info centre over the lobby: opened from the lobby's avatar, the record and level
// rows, the one detail fetch a login with its merge, the account buttons by login mode and
// stored account, the buttons' screens, the tabs and the refresh entry points.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Constants.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "config_extend.h"
#include "engine/Label.h"
#include "hall/HallFixture.h"
#include "hall/LayerShop.h"
#include "login/LayerAccountUpdate.h"
#include "login/LayerBingPhone.h"
#include "login/LayerPwdUpdate.h"
#include "net/NET_CONFIG.h"
#include "pay/LayerPay.h"
#include "pay/LayerThirdDiamond.h"
#include "sim/scripts/UserDetailScript.h"
#include "user/LayerMyInfo.h"
#include "utils/Account.h"
#include "utils/Format.h"
#include "utils/UserSettings.h"

namespace {

using namespace hall_test;
using nlohmann::json;
namespace uds = test_support::user_detail_script;

// Card bytes: suit in the high nibble, value in the low one (1 the ace).
constexpr int kAce = 0x01, kKing = 0x2D, kFive = 0x15;

class MyInfoTest : public HallFixture {
protected:
    MyInfoTest() {
        details = uds::installReplies(server);
        game.LoginThird = "f";
        game.PayThird = "f";
        game.player["highcards"] = json::array({0, 0, 0});
        game.player["gender"] = 1;
        game.configBase = {{"bindphone", 3000}};
        game.tgoodsConfig = json::array({{{"goodsId", "4001"}, {"price", 600}, {"goodsName", "钻石1"}},
                                         {{"goodsId", "4002"}, {"price", 3000}, {"goodsName", "钻石2"}}});
    }

    // Opens the centre the way the player does: the avatar of the lobby's player bar.
    std::shared_ptr<LayerMyInfo> openFromLobby() {
        auto& lobby = enterLobby();
        testsupport::tap(*lobby.playerIconBoard);
        frame();
        auto info = std::dynamic_pointer_cast<LayerMyInfo>(game.tipLayer->getChildByTag(TAG::PLAYER_INFO_VIEW));
        EXPECT_TRUE(info);
        if (info) {
            EXPECT_EQ(lobby.layerview, info);
        }
        return info;
    }
    std::shared_ptr<LayerMyInfo> open(int tab = 1) {
        if (!game.curLayer) enterLobby();
        auto info = std::make_shared<LayerMyInfo>(tab);
        game.tipLayer->addChild(info, LayerMyInfo::kPopupZ);
        game.curLayer->layerview = info;
        frame();
        return info;
    }
    static engine::NodePtr find(const std::shared_ptr<LayerMyInfo>& info, const std::string& name) {
        return testsupport::findByName(*info->page(1), name);
    }
    static int count(const std::shared_ptr<LayerMyInfo>& info, const std::string& name) {
        return static_cast<int>(testsupport::findAllByName(*info->page(1), name).size());
    }
    static bool press(const std::shared_ptr<LayerMyInfo>& info, const std::string& name) {
        auto node = find(info, name);
        if (!node) return false;
        testsupport::tap(*node);
        return true;
    }
    template <class T>
    std::shared_ptr<T> onTip() const {
        auto all = testsupport::findAll<T>(*game.tipLayer);
        return all.empty() ? nullptr : all.back();
    }
    std::size_t detailAsks() const { return server.count(NET_CONFIG::MSG_REQ_USER_DETAIL); }

    std::shared_ptr<uds::Players> details;
};

TEST_F(MyInfoTest, TheLobbyAvatarOpensTheCentreAtTheBasicPageAndClearsTheTableLevel) {
    game.tableLevel = 2;
    auto info = openFromLobby();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->selectIndex, 1);
    EXPECT_EQ(info->pages()->pageCount(), 3u);
    EXPECT_EQ(info->pages()->currentPageIndex(), 0u);
    EXPECT_FALSE(info->pages()->isSwipeEnabled());
    EXPECT_FALSE(game.tableLevel);
    EXPECT_TRUE(game.mailInfo.is_array());
    EXPECT_TRUE(testsupport::findLabel(*info, LayerMyInfo::kTitle));
    EXPECT_TRUE(testsupport::findLabel(*info, LayerMyInfo::kVersionCaption));
    auto version = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*info, "version"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->string(), utils::getFullVersionDesc());

    // The tab column turns the pages at once; the messages tab reads the mail.
    game.unReadMailCount = 3;
    testsupport::tap(*info->tabGroup()->checkBoxAt(2));
    EXPECT_EQ(info->selectIndex, 3);
    EXPECT_EQ(info->pages()->currentPageIndex(), 2u);
    EXPECT_EQ(game.unReadMailCount, 0);
    testsupport::tap(*info->tabGroup()->checkBoxAt(1));
    EXPECT_EQ(info->pages()->currentPageIndex(), 1u);

    testsupport::tap(*testsupport::findByName(*info, "close"));
    EXPECT_FALSE(info->parent());
}

TEST_F(MyInfoTest, RecordLevelsAndStarsFollowTheGamesPlayed) {
    struct Case {
        int won, lost;
        const char* record;
        const char* gameLevel;
        const char* skillLevel;
        int fullStars;  // game level's and skill's together
        int halfStars;
    };
    // Skill rows: level n has n halves of a star up to 4.5.
    const int skill3 = static_cast<int>(PLAYER_SKILL_LEVEL[2].threshold);
    const int skill9 = static_cast<int>(PLAYER_SKILL_LEVEL[8].threshold);
    const auto& lvl3 = utils::getPlayerLevel(skill3);
    const auto& lvl9 = utils::getPlayerLevel(skill9);
    const std::string l3 = "L" + std::to_string(lvl3.level), l9 = "L" + std::to_string(lvl9.level);
    const Case cases[] = {
        {0, 0, "0.00% (0胜/0负)", "L1", "L1", 1, 1},
        {2, 1, "66.67% (2胜/1负)", nullptr, nullptr, -1, -1},
        {skill3, 0, nullptr, l3.c_str(), "L3", lvl3.stars + 1, 1},
        {skill9, 0, nullptr, l9.c_str(), "L9", lvl9.stars + 4, 1},
    };
    enterLobby();
    for (const Case& c : cases) {
        game.player["wonCount"] = c.won;
        game.player["lostCount"] = c.lost;
        auto info = open();
        SCOPED_TRACE(c.won);
        if (c.record) EXPECT_EQ(info->labelText("record"), c.record);
        if (c.gameLevel) EXPECT_EQ(info->labelText("gameLevel"), c.gameLevel);
        if (c.skillLevel) EXPECT_EQ(info->labelText("skillLevel"), c.skillLevel);
        if (c.fullStars >= 0) EXPECT_EQ(count(info, "star"), c.fullStars);
        if (c.halfStars >= 0) EXPECT_EQ(count(info, "halfStar"), c.halfStars);
        info->close();
    }
}

TEST_F(MyInfoTest, TheFirstOpeningFetchesTheDetailOnceAndMergesIt) {
    connect();
    game.player.erase("highcards");
    game.player["descr"] = "0";
    game.player["wonCount"] = 0;
    uds::UserDetail d;
    d.uid = kOwnUid;
    d.wonCount = 2;
    d.lostCount = 1;
    d.highcards = kAce + 100 * kKing + 10000 * kFive;
    d.contact = "13800000000";
    d.address = "上海";
    d.descr = "0";
    (*details)[static_cast<std::int32_t>(kOwnUid)] = d;

    auto info = open();
    EXPECT_EQ(info->labelText("signature"), "") << "a signature of 0 shows empty";
    EXPECT_EQ(game.player["descr"], "");
    EXPECT_TRUE(testsupport::findByName(*info->page(1), "highcards")->children().empty());
    ASSERT_TRUE(pumpUntil([&] { return info->labelText("record") == "66.67% (2胜/1负)"; }));
    EXPECT_EQ(detailAsks(), 1u);
    const auto asked = uds::parseUserDetailRequest(server.requests().back().body);
    EXPECT_EQ(asked, static_cast<std::int32_t>(kOwnUid));
    EXPECT_EQ(info->labelText("signature"), Language::get("USER_DEFAULT_SIGN"));
    EXPECT_EQ(info->labelText("contact"), "13800000000");
    EXPECT_EQ(info->labelText("address"), "上海");
    // The highest hand, lowest card first, the ace above the king.
    EXPECT_EQ(game.player["highcards"], json::array({kFive, kKing, kAce}));
    auto hand = testsupport::findByName(*info->page(1), "highcards");
    ASSERT_EQ(hand->children().size(), 3u);
    EXPECT_EQ(hand->children()[0]->name(), "card" + std::to_string(kFive));
    EXPECT_EQ(hand->children()[2]->name(), "card" + std::to_string(kAce));
    EXPECT_LT(hand->children()[0]->position().x, hand->children()[2]->position().x);
    info->close();

    auto again = open();
    pumpFor(0.5);
    EXPECT_EQ(detailAsks(), 1u) << "the own record has its detail now";
    EXPECT_EQ(again->labelText("record"), "66.67% (2胜/1负)");
}

TEST_F(MyInfoTest, ARefusedOrLateDetailChangesNothing) {
    connect();
    game.player.erase("highcards");
    game.player["wonCount"] = 4;
    auto info = open();  // the uid is not among the known players: refused
    ASSERT_TRUE(pumpUntil([&] { return detailAsks() == 1; }));
    pumpFor(0.5);
    EXPECT_EQ(info->labelText("record"), "100.00% (4胜/0负)");
    EXPECT_FALSE(game.player.contains("highcards"));

    uds::UserDetail d;
    d.uid = kOwnUid;
    d.wonCount = 9;
    (*details)[static_cast<std::int32_t>(kOwnUid)] = d;
    auto second = open();
    second->close();  // closed before the reply
    ASSERT_TRUE(pumpUntil([&] { return detailAsks() == 2; }));
    pumpFor(0.5);
    EXPECT_EQ(game.player["wonCount"], 4);
}

TEST_F(MyInfoTest, AccountButtonsFollowTheLoginModeAndTheStoredAccount) {
    enterLobby();  // unbound: the lobby shows its binding hint
    game.LoginThird = "t";
    auto info = open();
    EXPECT_EQ(count(info, "accountBtn"), 0);
    EXPECT_EQ(count(info, "bindTip"), 0);
    EXPECT_EQ(count(info, "switchAccount"), 0);
    info->close();

    game.LoginThird = "f";
    info = open();
    auto* lobby = dynamic_cast<LayerHall*>(game.curLayer.get());
    ASSERT_TRUE(lobby);
    auto lobbyHint = lobby->bindtips;
    ASSERT_TRUE(lobbyHint) << "the lobby hints at binding too";
    ASSERT_EQ(count(info, "accountBtn"), 1);
    auto button = std::dynamic_pointer_cast<engine::Button>(find(info, "accountBtn"));
    EXPECT_EQ(button->titleText(), "绑定帐号");
    ASSERT_TRUE(find(info, "bindTip"));
    EXPECT_TRUE(testsupport::findLabel(*find(info, "bindTip"), std::string(Language::get("BIND_TIPS_NOTICE1")) + "\n" +
                                                                    Language::format("BIND_TIPS_NOTICE2", "3000")));
    press(info, "accountBtn");
    auto bind = onTip<LayerBingPhone>();
    ASSERT_TRUE(bind);
    EXPECT_EQ(game.onPopup, bind);
    bind->removeFromParent();

    // A binding stores the password and the dialog asks for the buttons again.
    ASSERT_TRUE(utils::setAccount("13800000000", "secret"));
    info->addAccountBtn();
    EXPECT_EQ(count(info, "accountBtn"), 1);
    EXPECT_EQ(count(info, "bindTip"), 0);
    EXPECT_FALSE(lobby->bindtips);
    EXPECT_FALSE(lobbyHint->parent());
    button = std::dynamic_pointer_cast<engine::Button>(find(info, "accountBtn"));
    EXPECT_EQ(button->titleText(), "修改密码");
    press(info, "accountBtn");
    EXPECT_TRUE(onTip<LayerPwdUpdate>());
}

TEST_F(MyInfoTest, EachButtonOpensItsScreen) {
    switches({"GOLD_MARKET", "TICKET_MARKET"});
    auto info = open();
    EXPECT_EQ(count(info, "vipPrivileges"), 1);
    EXPECT_EQ(count(info, "vipUpgrade"), 0) << "VIP 0 has nothing to upgrade";

    struct Case {
        const char* button;
        int shopTab;
    };
    for (const Case& c : {Case{"vipPrivileges", 2}, Case{"payGold", 1}, Case{"exchangeTicket", 4}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(press(info, c.button));
        auto shop = onTip<LayerShop>();
        ASSERT_TRUE(shop);
        EXPECT_EQ(shop->selectIndex, c.shopTab);
        EXPECT_EQ(game.curLayer->layerview, shop) << "the shop takes over the lobby's updates";
        EXPECT_TRUE(info->parent()) << "the centre stays beneath";
        shop->removeFromParent();
    }

    ASSERT_TRUE(press(info, "payDiamond"));
    auto pay = onTip<LayerPay>();
    ASSERT_TRUE(pay);
    pay->removeFromParent();
    game.PayThird = "t";
    ASSERT_TRUE(press(info, "payDiamond"));
    auto third = onTip<LayerThirdDiamond>();
    ASSERT_TRUE(third);
    third->removeFromParent();

    ASSERT_TRUE(press(info, "editInfo"));
    auto editor = onTip<LayerAccountUpdate>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(game.onPopup, editor);
    EXPECT_EQ((*editor->texts())[0], "玩家一");
    editor->removeFromParent();

    ASSERT_TRUE(press(info, "switchAccount"));
    frame();
    EXPECT_EQ(sceneName(), SceneLogin::kName);
}

TEST_F(MyInfoTest, TicketsAndTheUpgradeShowOnlyWhenTheyApply) {
    switches({});
    game.player["vipType"] = 3;
    auto info = open();
    EXPECT_EQ(count(info, "exchangeTicket"), 0);
    EXPECT_EQ(count(info, "ticket"), 0);
    EXPECT_EQ(count(info, "vipPrivileges"), 1);
    EXPECT_EQ(count(info, "vipUpgrade"), 1);
}

TEST_F(MyInfoTest, UpdateInfoRebuildsAndUpdateMyInfoRewritesTheLabels) {
    game.player["vm"] = 1'234'567;
    game.player["rm"] = 12'345;
    auto info = open(3);
    EXPECT_EQ(info->pages()->currentPageIndex(), 2u);
    EXPECT_EQ(info->labelText("gold"), utils::transNumber(1'234'567, 2));
    EXPECT_EQ(info->labelText("diamond"), "12,345");

    game.player["vm"] = 5'000;
    game.player["nickname"] = "新名字";
    game.player["descr"] = "0";
    info->updateMyInfo();
    EXPECT_EQ(info->labelText("gold"), utils::transNumber(5'000, 2));
    EXPECT_EQ(info->labelText("nickname"), "新名字");
    EXPECT_EQ(info->labelText("signature"), "");

    game.player["wonCount"] = 1;
    game.player["lostCount"] = 1;
    info->updateInfo(nullptr);
    EXPECT_EQ(info->labelText("record"), "0.00% (0胜/0负)") << "no argument: nothing";
    game.unReadMailCount = 2;
    info->updateInfo(game.player);
    EXPECT_EQ(info->labelText("record"), "50.00% (1胜/1负)");
    EXPECT_EQ(info->pages()->currentPageIndex(), 2u);
    EXPECT_EQ(info->tabGroup()->selectedIndex(), 2);
    EXPECT_EQ(game.unReadMailCount, 0);
}

}  // namespace
