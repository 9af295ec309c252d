// The own info centre over the lobby: opened from the lobby's avatar, the record and level
// rows, the one detail fetch a login with its merge, the account buttons by login mode and
// stored account, the buttons' screens, the tabs and the refresh entry points; the avatar
// change through the picker and the upload endpoint, the property page with its two
// dialogs, the messages page and the unread badge.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Constants.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "Http_url_config.h"
#include "config.h"
#include "config_extend.h"
#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/NativeHost.h"
#include "engine/Sprite.h"
#include "engine/TextInput.h"
#include "hall/HallFixture.h"
#include "hall/LayerShop.h"
#include "login/LayerAccountUpdate.h"
#include "login/LayerBingPhone.h"
#include "login/LayerPwdUpdate.h"
#include "net/NET_CONFIG.h"
#include "pay/LayerPay.h"
#include "pay/LayerThirdDiamond.h"
#include "sim/TestHttpServer.h"
#include "sim/operator/AvatarUpload.h"
#include "sim/scripts/AccountScript.h"
#include "sim/scripts/GiftScript.h"
#include "sim/scripts/MailScript.h"
#include "sim/scripts/UserDetailScript.h"
#include "user/AvatarChange.h"
#include "user/LayerChooseItem.h"
#include "user/LayerMyInfo.h"
#include "user/LayerSalesGift.h"
#include "user/MyInfoPages.h"
#include "utils/Account.h"
#include "utils/Avatar.h"
#include "utils/Format.h"
#include "utils/UserSettings.h"

namespace {

using namespace hall_test;
using nlohmann::json;
namespace uds = test_support::user_detail_script;
namespace upload = test_support::avatar_upload;
namespace mail = test_support::mail_script;

// Card bytes: suit in the high nibble, value in the low one (1 the ace).
constexpr int kAce = 0x01, kKing = 0x2D, kFive = 0x15;

// Sets up the lobby, the scripted detail and gift replies and the player's record for the info
// centre. Tests change the game object or the scripted replies first and then open the centre,
// because its labels are built from the record at opening. Tabs and page() count from 1, while the
// page view and the tab check boxes count from 0.
class MyInfoTest : public HallFixture {
protected:
    MyInfoTest() {
        details = uds::installReplies(server);
        desk = test_support::gift_script::installReplies(server);
        game.giftConfig = json::array();
        // Row n holds the sale price of gift n + 1. The second row, the eggs, has 0; the third
        // sells at 50,000, the price the sale test reckons with.
        for (std::int64_t sell : {1000, 0, 50'000, 250'000, 500'000}) game.giftConfig.push_back({{"sellgold", sell}});
        game.LoginThird = "f";
        game.PayThird = "f";
        // With a highcards entry present the record counts as complete and opening the centre asks
        // for no detail. Tests that want the fetch erase this key first.
        game.player["highcards"] = json::array({0, 0, 0});
        game.player["gender"] = 1;
        // The amount that the binding hint prints in its second line.
        game.configBase = {{"bindphone", 3000}};
        game.tgoodsConfig = json::array({{{"goodsId", "4001"}, {"price", 600}, {"goodsName", "钻石1"}},
                                         {{"goodsId", "4002"}, {"price", 3000}, {"goodsName", "钻石2"}}});
    }

    // Opens the centre the way the player does: the avatar of the lobby's player bar.
    std::shared_ptr<LayerMyInfo> openFromLobby() {
        // Taps the real avatar node, so the lobby's own handler creates the centre and registers
        // it as layerview, the place through which the lobby passes updates on. The checks in here
        // are EXPECTs because an ASSERT cannot return from a function with a result; callers
        // assert the pointer they get.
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
    // Builds the centre without the tap, which allows a start on another tab. It has to set
    // layerview itself, as the lobby does in openFromLobby. The lobby is entered when there is no
    // current layer yet, so repeated openings in one test share it.
    std::shared_ptr<LayerMyInfo> open(int tab = 1) {
        if (!game.curLayer) enterLobby();
        auto info = std::make_shared<LayerMyInfo>(tab);
        game.tipLayer->addChild(info, LayerMyInfo::kPopupZ);
        game.curLayer->layerview = info;
        frame();
        return info;
    }
    // Searches the basic page alone; nodes of the other two pages are looked up through page(2)
    // and page(3).
    static engine::NodePtr find(const std::shared_ptr<LayerMyInfo>& info, const std::string& name) {
        return testsupport::findByName(*info->page(1), name);
    }
    static int count(const std::shared_ptr<LayerMyInfo>& info, const std::string& name) {
        return static_cast<int>(testsupport::findAllByName(*info->page(1), name).size());
    }
    // Returns false when the button is missing, so asserting the result also proves that the
    // button exists.
    static bool press(const std::shared_ptr<LayerMyInfo>& info, const std::string& name) {
        auto node = find(info, name);
        if (!node) return false;
        testsupport::tap(*node);
        return true;
    }
    template <class T>
    std::shared_ptr<T> onTip() const {
        // The last match in tree order is the one added latest among siblings, so a newly opened
        // screen is preferred to an older one of its type. Null when there is none.
        auto all = testsupport::findAll<T>(*game.tipLayer);
        return all.empty() ? nullptr : all.back();
    }
    std::size_t detailAsks() const { return server.count(NET_CONFIG::MSG_REQ_USER_DETAIL); }
    // The newest request of the id (empty when none).
    Bytes lastBody(std::uint16_t id) const {
        const auto& all = server.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->id == id) return it->body;
        return {};
    }

    std::string text(const std::shared_ptr<LayerMyInfo>& info, int page, const std::string& name) const {
        auto label = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*info->page(page), name));
        // The question mark keeps a missing label apart from one that is there with empty text.
        return label ? label->string() : "?";
    }
    static engine::NodePtr badge(const std::shared_ptr<LayerMyInfo>& info) {
        return testsupport::findByName(*info, "mailBadge");
    }
    static std::string badgeText(const std::shared_ptr<LayerMyInfo>& info) {
        auto b = badge(info);
        // A missing badge and an invisible one both read as "hidden", since the player sees the
        // same.
        if (!b || !b->isVisible()) return "hidden";
        auto label = std::dynamic_pointer_cast<engine::Label>(b->getChildByName("count"));
        return label ? label->string() : "?";
    }
    void showTab(const std::shared_ptr<LayerMyInfo>& info, int tab) {
        testsupport::tap(*info->tabGroup()->checkBoxAt(static_cast<std::size_t>(tab - 1)));
        frame();
    }
    template <class T>
    std::shared_ptr<T> onAlert() const {
        // The egg chooser and the gift sale hang on the alert layer, whereas the shop, payment and
        // account screens are found with onTip().
        auto all = testsupport::findAll<T>(*game.alertLayer);
        return all.empty() ? nullptr : all.back();
    }

    // The players the scripted server knows, by uid. A request for a uid without an entry is
    // refused, which is the state a test starts in.
    std::shared_ptr<uds::Players> details;
    // Holds the replies to clearing eggs and selling gifts; a test fills them in before it presses
    // the button.
    std::shared_ptr<test_support::gift_script::Desk> desk;
};

TEST_F(MyInfoTest, TheLobbyAvatarOpensTheCentreAtTheBasicPageAndClearsTheTableLevel) {
    // A level left over from a table, which opening the centre from the lobby has to clear.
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
    // Check box 2 is the third tab: selectIndex becomes 3 and the page index 2. Switching there is
    // enough to drop the unread count from 3 to 0.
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
    // Row 2 of the table is skill level 3 and row 8 is level 9. The threshold serves as the number
    // of games won, with none lost, and the expected game level is looked up for the same number.
    const int skill9 = static_cast<int>(PLAYER_SKILL_LEVEL[8].threshold);
    const auto& lvl3 = utils::getPlayerLevel(skill3);
    const auto& lvl9 = utils::getPlayerLevel(skill9);
    const std::string l3 = "L" + std::to_string(lvl3.level), l9 = "L" + std::to_string(lvl9.level);
    // A null text or -1 skips that check. No games at all gives 0.00% and no division; 2 of 3
    // gives 66.67%. Skill 3 is three halves, one full star and one half; skill 9 is nine halves,
    // four full and one half. The full stars of the game level are added to these, as both rows
    // use the same node name.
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
        if (c.record) { EXPECT_EQ(info->labelText("record"), c.record); }
        if (c.gameLevel) { EXPECT_EQ(info->labelText("gameLevel"), c.gameLevel); }
        if (c.skillLevel) { EXPECT_EQ(info->labelText("skillLevel"), c.skillLevel); }
        if (c.fullStars >= 0) { EXPECT_EQ(count(info, "star"), c.fullStars); }
        if (c.halfStars >= 0) { EXPECT_EQ(count(info, "halfStar"), c.halfStars); }
        info->close();
    }
}

TEST_F(MyInfoTest, TheFirstOpeningFetchesTheDetailOnceAndMergesIt) {
    connect();
    // The missing key is what makes the opening ask for the detail.
    game.player.erase("highcards");
    // A stored "0" means no signature. Read from the local record it shows as empty; merged from
    // the detail reply it turns into the default sentence, which is checked after the wait.
    game.player["descr"] = "0";
    game.player["wonCount"] = 0;
    uds::UserDetail d;
    d.uid = kOwnUid;
    d.wonCount = 2;
    d.lostCount = 1;
    // Three cards packed as two decimal digits each, the first in the lowest pair: 1 + 100 x 45 +
    // 10000 x 21 = 214501. Unpacking gives 1, 45 and 21, the ace, the king and the five, and the
    // client then sorts them by rank.
    d.highcards = kAce + 100 * kKing + 10000 * kFive;
    d.contact = "13800000000";
    d.address = "上海";
    d.descr = "0";
    (*details)[static_cast<std::int32_t>(kOwnUid)] = d;

    auto info = open();
    EXPECT_EQ(info->labelText("signature"), "") << "a signature of 0 shows empty";
    EXPECT_EQ(game.player["descr"], "");
    // The holder of the hand exists from the start and stays without cards until the reply.
    EXPECT_TRUE(testsupport::findByName(*info->page(1), "highcards")->children().empty());
    // The changed record line is the sign that the reply has been merged and the page rewritten;
    // the checks below depend on that.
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
    // The lowest card lies furthest left.
    EXPECT_LT(hand->children()[0]->position().x, hand->children()[2]->position().x);
    info->close();

    auto again = open();
    // Gives a second request the time to reach the server, so that a count still at 1 means
    // something.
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
    // The key is still missing after the refusal, and for that reason the next opening asks again
    // and the count reaches 2.
    EXPECT_FALSE(game.player.contains("highcards"));

    // Now the uid is known and the server does answer. Nine wins differ from the four in the
    // record, so a merge after the close would be noticed.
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
    // With "t" the centre shows no account button, no binding hint and no switch button, although
    // the account is still unbound.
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
    // A second reference to the hint. Once the lobby lets go of its own, this one can still be
    // asked whether the node left the tree.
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
    // Called by hand, since the dialog was removed without a real binding. It replaces the button
    // instead of adding a second one, turns it from binding to changing the password, and takes
    // down the hints of both the centre and the lobby.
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
    // The basic page leaves out its ticket parts when the switches are off, so they have to be on
    // before the centre is built.
    switches({"GOLD_MARKET", "TICKET_MARKET"});
    auto info = open();
    EXPECT_EQ(count(info, "vipPrivileges"), 1);
    EXPECT_EQ(count(info, "vipUpgrade"), 0) << "VIP 0 has nothing to upgrade";

    struct Case {
        const char* button;
        int shopTab;
    };
    // Three buttons share the shop and differ in the tab it starts on: 2 for the VIP privileges, 1
    // for gold and 4 for tickets.
    for (const Case& c : {Case{"vipPrivileges", 2}, Case{"payGold", 1}, Case{"exchangeTicket", 4}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(press(info, c.button));
        auto shop = onTip<LayerShop>();
        ASSERT_TRUE(shop);
        EXPECT_EQ(shop->selectIndex, c.shopTab);
        EXPECT_EQ(game.curLayer->layerview, shop) << "the shop takes over the lobby's updates";
        EXPECT_TRUE(info->parent()) << "the centre stays beneath";
        // Removed before the next pass; otherwise onTip() could return this old shop when the next
        // button opens nothing.
        shop->removeFromParent();
    }

    ASSERT_TRUE(press(info, "payDiamond"));
    auto pay = onTip<LayerPay>();
    ASSERT_TRUE(pay);
    pay->removeFromParent();
    // The mode is read at the press, so the centre that is already open leads to the other payment
    // screen without being rebuilt.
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

    // Comes last because it leaves the lobby: the login scene replaces the one the centre was in.
    ASSERT_TRUE(press(info, "switchAccount"));
    frame();
    EXPECT_EQ(sceneName(), SceneLogin::kName);
}

TEST_F(MyInfoTest, TheNextProfilePopupStartsFromWhatWasTypedAndTheContactBoxAsksForCapitals) {
    connect();
    auto info = openFromLobby();
    ASSERT_TRUE(info);
    ASSERT_TRUE(press(info, "editInfo"));
    auto editor = onTip<LayerAccountUpdate>();
    ASSERT_TRUE(editor);
    auto& keyboard = engine::TextInput::instance();
    // Typed text is added behind what the box already holds, so the expected text further down is
    // this one plus the typed part.
    const std::string before = editor->box(LayerAccountUpdate::Signature)->text();
    testsupport::tap(*editor->box(LayerAccountUpdate::Signature));
    keyboard.insertText("今天手气好");
    testsupport::tap(*editor->box(LayerAccountUpdate::Contact));
    ASSERT_EQ(keyboard.focused(), editor->box(LayerAccountUpdate::Contact));
    EXPECT_EQ(keyboard.focused()->inputFlag(), engine::EditBox::InputFlag::InitialCapsAllCharacters);
    EXPECT_EQ(editor->box(LayerAccountUpdate::Nickname)->inputFlag(), engine::EditBox::InputFlag::Default);
    testsupport::tap(*editor->closeButton());
    // The keyboard is one shared instance; without the blur its focus could stay on a box of the
    // closed popup.
    keyboard.blur();
    EXPECT_FALSE(editor->parent());

    // Closed without saving: the next popup of this page starts from the typed text.
    ASSERT_TRUE(press(info, "editInfo"));
    auto again = onTip<LayerAccountUpdate>();
    ASSERT_TRUE(again);
    // A different object from the first popup, so the typed text must have been kept outside it.
    ASSERT_NE(again, editor);
    EXPECT_EQ(again->box(LayerAccountUpdate::Signature)->text(), before + "今天手气好");
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_UPDATE_USER), 0u) << "nothing was saved";
}

TEST_F(MyInfoTest, TicketsAndTheUpgradeShowOnlyWhenTheyApply) {
    switches({});
    // VIP 3 brings up the upgrade button, which VIP 0 does not have; the privileges button is
    // there in both cases.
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
    // Opened on the messages tab on purpose: the labels of the basic page exist even while another
    // page is in front, and the tab has to survive the rebuild below.
    auto info = open(3);
    EXPECT_EQ(info->pages()->currentPageIndex(), 2u);
    EXPECT_EQ(info->labelText("gold"), utils::transNumber(1'234'567, 2));
    EXPECT_EQ(info->labelText("diamond"), "12,345");
    // The gender sign is the friends list's mark, not the default avatar of that gender.
    auto sign = [&] { return std::dynamic_pointer_cast<engine::Sprite>(find(info, "gender")); };
    ASSERT_TRUE(sign());
    EXPECT_EQ(sign()->source(), "texture/friend/sex_boy.png");

    game.player["vm"] = 5'000;
    game.player["nickname"] = "新名字";
    game.player["descr"] = "0";
    game.player["gender"] = 0;
    // Rewrites the existing labels and the gender sign from the player record without a reload. A
    // signature of "0" is blanked here too.
    info->updateMyInfo();
    EXPECT_EQ(sign()->source(), "texture/friend/sex_girl.png");
    EXPECT_EQ(info->labelText("gold"), utils::transNumber(5'000, 2));
    EXPECT_EQ(info->labelText("nickname"), "新名字");
    EXPECT_EQ(info->labelText("signature"), "");

    game.player["wonCount"] = 1;
    game.player["lostCount"] = 1;
    // A null argument is ignored, so the record line keeps its old text although the counters have
    // changed. With a value the pages are built anew: 1 of 2 games gives 50.00%.
    info->updateInfo(nullptr);
    EXPECT_EQ(info->labelText("record"), "0.00% (0胜/0负)") << "no argument: nothing";
    game.unReadMailCount = 2;
    info->updateInfo(game.player);
    EXPECT_EQ(info->labelText("record"), "50.00% (1胜/1负)");
    // The rebuild returns to the third tab, and since that is the messages tab it also counts as
    // reading: the unread count falls from 2 to 0.
    EXPECT_EQ(info->pages()->currentPageIndex(), 2u);
    EXPECT_EQ(info->tabGroup()->selectedIndex(), 2);
    EXPECT_EQ(game.unReadMailCount, 0);
}

// ---------------------------------------------------------------------------------------------
// The avatar change

class MyInfoAvatarTest : public MyInfoTest {
protected:
    static constexpr std::int64_t kUid = 12345678;
    static constexpr const char* kPicture = "picked picture bytes";

    // Prepares the whole way of a picture: the native host hands over a file, the client posts it
    // to the local HTTP server, gets a name back, and announces that name to the game server. The
    // host version and the device platform are global, so they are set here and put back in the
    // destructor.
    MyInfoAvatarTest() {
        savedVersion_ = VERSION_HOST;
        VERSION_HOST = "1.1.0";
        game.uid = kUid;
        game.player["uid"] = kUid;
        // An avatar of "0" stands for a player without a picture of their own, for whom the
        // default picture of the gender is shown.
        game.player["avatar"] = "0";
        uploads = upload::install(pictures);
        HTTP_URL_CONFIG["AVATAR_UPLOAD_URL"] = pictures.url(upload::kPath);
        HTTP_URL_CONFIG["AVATAR_URL"] = pictures.url(upload::kPictureFolder);
        game.nativeHost = &host;
        engine::Device::shared().setPlatform("android");
        picked = folder.path() + "picked.jpg";
        // A real file with known bytes, so that the upload received can be compared with it byte
        // for byte.
        std::ofstream(picked, std::ios::binary) << kPicture;
        host.setHostInfo({{"pickedImage", picked}});
        account = test_support::account_script::installReplies(server, std::make_shared<test_support::login_script::State>());
        // What the client holds as the unconfirmed avatar when its 145 arrives.
        auto reply = server.responder(NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE);
        // Wraps the reply fetched just before, since registering a handler takes the place of the
        // installed one. It notes the unconfirmed name first and then answers as before; after the
        // answer the client would already have cleared it.
        server.onRequest(NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE,
                         [this, reply](test_support::TestGameServer& s, const test_support::TestGameServer::Request& r) {
                             pendingAtSend.push_back(game.newAvatar);
                             reply(s, r);
                         });
    }
    ~MyInfoAvatarTest() override {
        // The pointer leads to a member of this fixture and must not outlive it.
        game.nativeHost = nullptr;
        engine::Device::shared().reset();
        VERSION_HOST = savedVersion_;
        // Lets go of replies that are still being held back, as in the test that closes the centre
        // during an upload.
        pictures.release();
    }

    // Looks the sprite up afresh at each call. A test that needs the node after the centre has
    // closed keeps the pointer instead.
    std::shared_ptr<engine::Sprite> avatarOf(const std::shared_ptr<LayerMyInfo>& info) const {
        return std::dynamic_pointer_cast<engine::Sprite>(find(info, "avatar"));
    }
    std::size_t headIcons() const { return server.count(NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE); }

    test_support::TestHttpServer pictures;
    std::shared_ptr<upload::State> uploads;
    std::shared_ptr<test_support::account_script::State> account;
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
    std::string picked;
    // One entry for each announcement, holding game.newAvatar at that moment; an empty entry would
    // mean that the name was sent before it was remembered.
    std::vector<std::optional<std::string>> pendingAtSend;

private:
    std::string savedVersion_;
};

TEST_F(MyInfoAvatarTest, ThePickedPictureIsUploadedAnnouncedAndShownAFifthOfASecondLater) {
    connect();
    auto info = open();
    ASSERT_TRUE(press(info, "avatarFrame"));
    auto pickers = host.callsTo("common/Bridge", "showPicker");
    ASSERT_EQ(pickers.size(), 1u);
    // In JNI notation, a method that takes one int and returns nothing.
    EXPECT_EQ(pickers[0].signature, "(I)V");

    // The request to the game server is the last step of the chain, so the upload has finished
    // once it is counted.
    ASSERT_TRUE(pumpUntil([&] { return headIcons() == 1; }));
    const auto sent = uploads->uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].picture, kPicture);
    EXPECT_EQ(sent[0].uid, std::to_string(kUid));
    EXPECT_EQ(sent[0].token, std::to_string(kUid));
    // The name comes from the upload endpoint: the uid and the number of the upload, here the
    // first.
    const std::string name = "up12345678_1";
    const Bytes body = lastBody(NET_CONFIG::MSG_REQ_CHANGE_HEAD_PICTURE);
    EXPECT_EQ(std::string(body.begin(), body.end()), name);
    EXPECT_EQ(pendingAtSend, (std::vector<std::optional<std::string>>{name}));
    EXPECT_EQ(game.player["avatar"], name);
    // The path on the device is kept beside the name, so the own picture can be shown from the
    // local file.
    EXPECT_EQ(game.selfChangeAvatar, picked);

    EXPECT_NE(avatarOf(info)->source(), picked);
    // The picture changes 0.2 s after the success. At 0.1 s the old one must still be there, and
    // at 0.25 s the new one.
    pumpFor(0.1);
    EXPECT_NE(avatarOf(info)->source(), picked) << "not before 0.2 s";
    pumpFor(0.15);
    EXPECT_EQ(avatarOf(info)->source(), picked);
    EXPECT_FALSE(game.newAvatar) << "the game server confirmed it";
    EXPECT_TRUE(shows(std::string(Language::get("UPLOAD_SUCCESS_HEADICON"))));

    // The settings button beside the frame does the same; an old host has the picker elsewhere.
    VERSION_HOST = "1.0.2";
    // The version is looked at on each press: "1.0.2" sends the same open centre to the older
    // bridge class, where "1.1.0" used the newer one.
    ASSERT_TRUE(press(info, "avatarSettings"));
    EXPECT_EQ(host.callsTo("common/ActivityBridge", "showPicker").size(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return headIcons() == 2; }));
}

TEST_F(MyInfoAvatarTest, TheLobbyAvatarFollowsAGenderChangeAndANewPictureAtOnce) {
    // The sizes matter for the scale checks: the lobby draws the avatar 64 points wide, so 100
    // pixels need 0.64 and 128 pixels need 0.5.
    renderer.addImage(utils::ICON_MALE, {100, 100});
    renderer.addImage(utils::ICON_FEMALE, {100, 100});
    renderer.addImage(picked, {128, 128});
    connect();
    auto info = openFromLobby();
    ASSERT_TRUE(info);
    auto& lobby = dynamic_cast<LayerHall&>(*game.curLayer);
    // The pointer is held through both changes, so the test also shows that the lobby gives this
    // sprite a new picture and keeps the node.
    auto avatar = std::dynamic_pointer_cast<engine::Sprite>(lobby.getChildByTag(TAG::PLAYER_ICON));
    ASSERT_TRUE(avatar);

    // The profile popup saves "女" for the player without a picture: the default picture turns.
    ASSERT_TRUE(press(info, "editInfo"));
    auto editor = onTip<LayerAccountUpdate>();
    ASSERT_TRUE(editor);
    testsupport::tap(*editor->genderBox(LayerAccountUpdate::kFemale));
    testsupport::tap(*editor->submitButton());
    ASSERT_TRUE(pumpUntil([&] { return game.player["gender"] == 0; }));
    frame();
    EXPECT_EQ(avatar->source(), utils::ICON_FEMALE);
    EXPECT_FLOAT_EQ(avatar->scaleX(), 0.64f) << "64 points wide";

    // A picture picked in the info centre shows in the lobby's bar as well.
    ASSERT_TRUE(press(info, "avatarFrame"));
    ASSERT_TRUE(pumpUntil([&] { return headIcons() == 1; }));
    // Longer than the 0.2 s the client waits before it shows a new picture.
    pumpFor(0.3);
    EXPECT_EQ(avatar->source(), picked);
    EXPECT_FLOAT_EQ(avatar->scaleX(), 0.5f);
}

TEST_F(MyInfoAvatarTest, AnUnusableAnswerFailsTheChangeAndSendsNothing) {
    struct Case {
        const char* what;
        test_support::TestHttpReply reply;
    };
    const std::string tooLong(200, 'a');
    // The rows for the failed transfer and the server error carry a name that would be accepted,
    // so there the failure itself must cause the refusal. In the other rows the answer arrives
    // intact with status 200 and its content is at fault; the 200 bytes exceed the limit of 100.
    const Case cases[] = {
        {"src 0", {200, {}, "application/json", R"({"src":"0"})"}},
        {"no src", {200, {}, "application/json", "{}"}},
        {"not JSON", {200, {}, "text/plain", "notjson"}},
        {"transfer failed", {200, {}, "application/json", R"({"src":"abc123"})", 0, true}},
        {"server error", {500, {}, "application/json", R"({"src":"abc123"})"}},
        {"a folder", {200, {}, "application/json", R"({"src":"a/b"})"}},
        {"climbing out", {200, {}, "application/json", R"({"src":"../../x"})"}},
        {"two dots", {200, {}, "application/json", R"({"src":"a..b"})"}},
        {"a space", {200, {}, "application/json", R"({"src":"a b"})"}},
        {"200 bytes", {200, {}, "application/json", json{{"src", tooLong}}.dump()}},
    };
    connect();
    auto info = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pictures.route("POST", upload::kPath, c.reply);
        const std::size_t before = pictures.requestCount();
        // A toast still showing from the pass before would end the wait below at once.
        ASSERT_FALSE(shows("更新头像失败"));
        ASSERT_TRUE(press(info, "avatarFrame"));
        ASSERT_TRUE(pumpUntil([&] { return shows("更新头像失败"); }));
        // One request for one press: a failed upload is not repeated.
        EXPECT_EQ(pictures.requestCount(), before + 1);
        pumpFor(2.5);  // the toast has gone again
        EXPECT_EQ(headIcons(), 0u);
        EXPECT_EQ(game.player["avatar"], "0");
        EXPECT_FALSE(game.newAvatar);
        EXPECT_EQ(game.selfChangeAvatar, picked) << "the device keeps showing the picked picture";
    }
    // The name "../../x" must not have led to a file in the test's folder.
    EXPECT_FALSE(engine::FileUtils::shared().exists(folder.path() + "x.jpg"));
}

TEST_F(MyInfoAvatarTest, AnAnswerAfterTheCloseStillAnnouncesTheAvatarButReloadsNothing) {
    connect();
    auto info = open();
    // Kept so that the sprite can be read after the centre has closed.
    auto avatar = avatarOf(info);
    const std::string before = avatar->source();
    // The last value delays the reply far beyond the test; release() further down sends it off.
    // That leaves room to close the centre while the upload is under way.
    pictures.route("POST", upload::kPath,
                   test_support::TestHttpReply{200, {}, "application/json", R"({"src":"abc123"})", 30});
    ASSERT_TRUE(press(info, "avatarFrame"));
    // The close has to come after the upload has reached the server, otherwise no answer would be
    // pending.
    ASSERT_TRUE(pumpUntil([&] { return pictures.requestCount() == 1; }));
    testsupport::tap(*testsupport::findByName(*info, "close"));
    ASSERT_FALSE(info->parent());
    pictures.release();
    ASSERT_TRUE(pumpUntil([&] { return headIcons() == 1; }));
    EXPECT_EQ(pendingAtSend, (std::vector<std::optional<std::string>>{"abc123"}));
    EXPECT_EQ(game.player["avatar"], "abc123");
    // Passes the 0.2 s after which an open centre would have changed its picture.
    pumpFor(0.5);
    EXPECT_EQ(avatar->source(), before);
}

TEST_F(MyInfoAvatarTest, ThePickerOfEachPlatformAndWhatItHandsBack) {
    struct Case {
        const char* platform;
        std::optional<json> answer;  // scripted; nothing: the host file's picture
        bool uploads;
    };
    // Android hands the file back under "filepath", so another key, an empty path or a plain
    // string is taken as no choice. iOS needs a result of 1 together with a path; a path with
    // result 0 does not count. On linux there is no picker to call.
    const Case cases[] = {
        {"android", json(R"({"path":"/x.jpg"})"), false},
        {"android", json(R"({"filepath":""})"), false},
        {"android", json("notjson"), false},
        {"ios", std::nullopt, true},
        {"ios", json{{"result", 0}, {"filePath", "/x.jpg"}}, false},
        {"ios", json{{"result", 1}}, false},
        {"linux", std::nullopt, false},
    };
    connect();
    auto info = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + (c.answer ? c.answer->dump() : "picked"));
        engine::Device::shared().setPlatform(c.platform);
        // Without a script the host falls back to the picture file named in its host info, which
        // the rows without an answer rely on.
        host.clearScripts();
        host.clearCalls();
        if (c.answer) {
            const char* bridge = std::string(c.platform) == "ios" ? "iOSBridge" : "common/Bridge";
            const char* method = std::string(c.platform) == "ios" ? "chooseImage" : "showPicker";
            host.script(bridge, method, engine::NativeResult{true, nullptr}, *c.answer);
        }
        // A path left by an earlier pass would look like a picked picture in the passes that
        // expect none.
        game.selfChangeAvatar.reset();
        const std::size_t before = pictures.requestCount();
        ASSERT_TRUE(press(info, "avatarSettings"));
        // When no upload is expected there is no event to wait for, so a fixed time has to pass
        // before the count is compared.
        pumpFor(0.3);
        if (c.uploads) {
            ASSERT_TRUE(pumpUntil([&] { return pictures.requestCount() == before + 1; }));
            EXPECT_EQ(game.selfChangeAvatar, picked);
        } else {
            EXPECT_EQ(pictures.requestCount(), before);
            EXPECT_FALSE(game.selfChangeAvatar);
            // A pick that yields no file ends silently; the failure toast belongs to uploads that
            // went wrong.
            EXPECT_FALSE(shows("更新头像失败"));
        }
        if (std::string(c.platform) == "ios") {
            auto calls = host.callsTo("iOSBridge", "chooseImage");
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].args["imageSize"], 200);
            const std::string target = calls[0].args["filePath"].get<std::string>();
            // rfind with start 0 can match at the very beginning alone, so a result of 0 means the
            // target lies in the writable folder and its name starts with "icon".
            EXPECT_EQ(target.rfind(engine::FileUtils::shared().writablePath() + "icon", 0), 0u) << target;
        }
        if (std::string(c.platform) == "linux") { EXPECT_TRUE(host.calls().empty()); }
    }
}

// Letters, digits, underscore, hyphen and single dots pass. Slashes, backslashes, blanks, two dots
// in a row, other scripts and the empty name are refused. The limit is inclusive: 100 characters
// are taken and 101 are not.
TEST(AvatarName, OnlyShortPlainNamesAreTaken) {
    for (const char* good : {"abc123", "up_1.jpg", "A-b.c_9"}) EXPECT_TRUE(avatar_change::isSafeName(good)) << good;
    for (const std::string& bad : std::vector<std::string>{"", "a/b", "..", "a..b", "a b", "a\\b", "/etc/x",
                                                          std::string(101, 'a'), "名字"})
        EXPECT_FALSE(avatar_change::isSafeName(bad)) << bad;
    EXPECT_TRUE(avatar_change::isSafeName(std::string(100, 'a')));
}

// ---------------------------------------------------------------------------------------------
// Property page

TEST_F(MyInfoTest, ThePropertyPageShowsTheGiftCountsAndRefusesAnEmptyEggChooser) {
    connect();
    // Entry n belongs to gift n + 1. The eggs are gift 2, so the 0 in second place is what makes
    // the chooser refuse to open.
    game.player["gift"] = json::array({1, 0, 2, 3, 4});
    auto info = open();
    showTab(info, 2);
    for (int id = 1; id <= 5; ++id)
        EXPECT_EQ(text(info, 2, myinfo_pages::giftCountName(id)), std::to_string(json::array({1, 0, 2, 3, 4})[id - 1].get<int>()));
    EXPECT_TRUE(testsupport::findLabel(*info->page(2), myinfo_pages::kGiftTitle));

    testsupport::tap(*testsupport::findByName(*info->page(2), "clearEggs"));
    EXPECT_TRUE(shows(std::string(Language::get("NOT_EGG_CLEAR"))));
    EXPECT_FALSE(onAlert<LayerChooseItem>());
    // A request sent by mistake would need this time to arrive, so the zero is counted after it.
    settle();
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_CLEAR_EGGS), 0u);

    game.player.erase("gift");
    // The value itself carries no data here; being non-null, it makes the centre rebuild its pages
    // from the player record.
    info->updateInfo(true);
    EXPECT_EQ(text(info, 2, myinfo_pages::giftCountName(3)), "0") << "no list counts as none";
}

TEST_F(MyInfoTest, ClearingEggsUpdatesTheEggSlotAndTheGoldAndClosesTheChooser) {
    connect();
    game.player["gift"] = json::array({0, 3, 0, 0, 0});
    // The change is negative because clearing costs gold, while the toast names the amount without
    // the sign. The new balance is taken from the gold field.
    desk->clearEggs = {.result = 1, .gold = 30'000, .eggsLeft = 0, .change = -30'000, .charm = 4};
    auto info = open();
    showTab(info, 2);
    testsupport::tap(*testsupport::findByName(*info->page(2), "clearEggs"));
    auto chooser = onAlert<LayerChooseItem>();
    ASSERT_TRUE(chooser);
    pumpFor(0.3);  // the popup has grown to its size
    // Each tap raises the chosen number by one, so the request asks for 3 eggs.
    for (int i = 0; i < 3; ++i) testsupport::tap(*testsupport::findByName(*chooser, "plus1"));
    testsupport::tap(*testsupport::findByName(*chooser, "use1"));
    // The chooser closes when the success reply is handled, so this wait also covers the updates
    // checked below.
    ASSERT_TRUE(pumpUntil([&] { return !chooser->parent(); }));
    QXByteArray asked(lastBody(NET_CONFIG::MSG_REQ_CLEAR_EGGS), QXByteArray::ENDIAN_LITTLE);
    EXPECT_EQ(asked.readInt(), 3);
    EXPECT_EQ(text(info, 2, myinfo_pages::giftCountName(2)), "0");
    EXPECT_EQ(game.player["gift"][1], 0);
    EXPECT_EQ(info->labelText("gold"), utils::transNumber(30'000, 2));
    EXPECT_TRUE(shows(std::string(Language::get("CLEAR_EGGS_SUCCESS")) + "30000"));

    // A refused clear leaves the chooser open.
    game.player["gift"] = json::array({0, 2, 0, 0, 0});
    info->updateInfo(true);
    desk->clearEggs = {.result = 0};
    testsupport::tap(*testsupport::findByName(*info->page(2), "clearEggs"));
    chooser = onAlert<LayerChooseItem>();
    ASSERT_TRUE(chooser);
    pumpFor(0.3);  // the popup has grown to its size
    testsupport::tap(*testsupport::findByName(*chooser, "plus1"));
    testsupport::tap(*testsupport::findByName(*chooser, "use1"));
    ASSERT_TRUE(pumpUntil([&] { return shows(std::string(Language::get("CLEAR_EGGS_FAILED"))); }));
    // After a refusal the two eggs are still counted, and the chooser stays up for another try.
    EXPECT_TRUE(chooser->parent());
    EXPECT_EQ(text(info, 2, myinfo_pages::giftCountName(2)), "2");

    // The same chooser asks again for both eggs; a second press before the reply sends nothing.
    desk->clearEggs = {.result = 1, .gold = 10'000, .eggsLeft = 0, .change = -20'000, .charm = 4};
    // Counted before the retry, since the success and the refusal above have already added their
    // requests.
    const std::size_t before = server.count(NET_CONFIG::MSG_REQ_CLEAR_EGGS);
    for (int i = 0; i < 2; ++i) testsupport::tap(*testsupport::findByName(*chooser, "plus1"));
    testsupport::tap(*testsupport::findByName(*chooser, "use1"));
    // No time is pumped between the first press and these taps, so the reply is still outstanding
    // and the second press has to be swallowed.
    for (int i = 0; i < 2; ++i) testsupport::tap(*testsupport::findByName(*chooser, "plus1"));
    testsupport::tap(*testsupport::findByName(*chooser, "use1"));
    ASSERT_TRUE(pumpUntil([&] { return !chooser->parent(); }));
    // Waits past the reply, so that a second request would be included in the count.
    settle();
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_CLEAR_EGGS), before + 1);
    QXByteArray again(lastBody(NET_CONFIG::MSG_REQ_CLEAR_EGGS), QXByteArray::ENDIAN_LITTLE);
    EXPECT_EQ(again.readInt(), 2);
    EXPECT_EQ(game.player["vm"], 10'000);
    EXPECT_EQ(text(info, 2, myinfo_pages::giftCountName(2)), "0");
}

TEST_F(MyInfoTest, ASaleUpdatesTheSellableSlotsAndTheGold) {
    connect();
    game.player["gift"] = json::array({0, 0, 2, 1, 0});
    // Two of gift 3 at 50,000 each bring the 100,000 received. The reply lists the remaining count
    // of all five gifts, with the third now at 0.
    desk->sell = {.result = 1, .gold = 160'000, .gifts = {0, 0, 0, 1, 0}, .received = 100'000, .charm = 0};
    auto info = openFromLobby();
    ASSERT_TRUE(info);
    showTab(info, 2);
    testsupport::tap(*testsupport::findByName(*info->page(2), "sellGifts"));
    auto sale = onAlert<LayerSalesGift>();
    ASSERT_TRUE(sale);
    pumpFor(0.3);  // the popup has grown to its size
    // The buttons carry the gift id in their names, so "plus3" and "sell3" act on the third gift,
    // of which there are two.
    for (int i = 0; i < 2; ++i) testsupport::tap(*testsupport::findByName(*sale, "plus3"));
    testsupport::tap(*testsupport::findByName(*sale, "sell3"));
    ASSERT_TRUE(pumpUntil([&] { return !sale->parent(); }));
    EXPECT_EQ(text(info, 2, myinfo_pages::giftCountName(3)), "0");
    // The fourth gift could be sold as well but was not chosen; it keeps the count the reply gives
    // for it.
    EXPECT_EQ(text(info, 2, myinfo_pages::giftCountName(4)), "1");
    EXPECT_EQ(info->labelText("gold"), utils::transNumber(160'000, 2));
    EXPECT_EQ(info->selectIndex, 2) << "the rebuild keeps the tab";
    EXPECT_EQ(info->pages()->currentPageIndex(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Messages page and the unread badge

TEST(MailTag, EachTypeHasItsTag) {
    // Types 2 and 3 share the recharge tag. Type 0 gets the same notice tag as type 7.
    const std::pair<int, const char*> cases[] = {{2, "【充值】"}, {3, "【充值】"}, {4, "【钱包】"},
                                                 {5, "【售卖】"}, {7, "【通知】"}, {0, "【通知】"}};
    for (const auto& [type, tag] : cases) EXPECT_EQ(myinfo_pages::mailTag(type), tag) << type;
    // Tag, time, two blanks, content. A value that is no mail object gives the notice tag and the
    // two blanks with both fields empty.
    EXPECT_EQ(myinfo_pages::mailText({{"type", 4}, {"recvTime", "2026-12-27 10:00:00"}, {"content", "到账"}}),
              "【钱包】2026-12-27 10:00:00  到账");
    EXPECT_EQ(myinfo_pages::mailText("not a mail"), "【通知】  ");
}

TEST_F(MyInfoTest, TheMessagesPageShowsTheNewestTenMailsFromTheList) {
    connect();
    auto info = openFromLobby();
    ASSERT_TRUE(info);
    std::vector<mail::Mail> mails;
    // The last of the 25 mails alone has type 7, so its tag identifies the first row. Its date
    // reads 2026-12-34, which does no harm as the time is displayed as plain text.
    for (int i = 0; i < 25; ++i)
        mails.push_back({100 + i, 0, static_cast<std::uint8_t>(i == 24 ? 7 : 2), "2026-12-" + std::to_string(10 + i) + " 08:00:00",
                         "邮件" + std::to_string(i)});
    deliverAndSettle(NET_CONFIG::MSG_RESP_EMAIL_LIST, mail::mailListBody(mails));
    ASSERT_EQ(game.mailInfo.size(), 25u);
    showTab(info, 3);
    // Rows are numbered from 0, so ten rows end at "mail9" while the list in the game object keeps
    // all 25.
    auto rows = testsupport::findAllByName(*info->page(3), "mail9");
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_FALSE(testsupport::findByName(*info->page(3), "mail10"));
    // The lookup returns the first row's label, which belongs to the mail that came last in the
    // list.
    EXPECT_EQ(text(info, 3, "text"), "【通知】2026-12-34 08:00:00  邮件24") << "newest first";

    // A string, an object and null in place of the array all give a page without rows.
    for (const json& bad : {json("x"), json::object(), json()}) {
        game.mailInfo = bad;
        info->updateInfo(true);
        EXPECT_FALSE(testsupport::findByName(*info->page(3), "mail0")) << bad.dump();
    }
}

TEST_F(MyInfoTest, TheBadgeCountsUnreadMailAndHidesOnTheMessagesTab) {
    connect();
    game.unReadMailCount = 3;
    auto info = openFromLobby();
    ASSERT_TRUE(info);
    EXPECT_EQ(badgeText(info), "3");
    showTab(info, 3);
    EXPECT_EQ(badgeText(info), "hidden");
    EXPECT_EQ(game.unReadMailCount, 0);

    showTab(info, 1);
    // The count went to 0 on the messages tab, so one new mail brings the badge back with 1.
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_ADD_EMAIL, mail::newMailBody(4, "钱包到账"));
    EXPECT_EQ(badgeText(info), "1") << "a new mail reaches the open centre";
    // A position of 0 means the row begins with the wallet tag of type 4: the new mail stands on
    // top although its page is not in front.
    EXPECT_EQ(text(info, 3, "text").find("【钱包】"), 0u);
    showTab(info, 3);
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_ADD_EMAIL, mail::newMailBody(0, "通知"));
    EXPECT_EQ(badgeText(info), "hidden") << "read at once on the messages tab";
    EXPECT_EQ(game.unReadMailCount, 0);
    info->close();

    // A count below zero is put back to 0 at opening, even on the basic tab, and shows no badge.
    game.unReadMailCount = -2;
    info = open(1);
    EXPECT_EQ(badgeText(info), "hidden");
    EXPECT_EQ(game.unReadMailCount, 0);
}

}  // namespace
