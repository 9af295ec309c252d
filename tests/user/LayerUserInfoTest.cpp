#include <gtest/gtest.h>

#include "Constants.h"
#include "LanguageConfig.h"
#include "UserWorld.h"
#include "config_extend.h"
#include "dialog/LayerSafeBoxTable.h"
#include "engine/Label.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "user/LayerInteractive.h"
#include "engine/Sprite.h"
#include "user/AddFriendGiftLayer.h"
#include "user/LayerFriendRelevant.h"
#include "user/LayerGift.h"
#include "user/LayerSalesGift.h"
#include "user/LayerUserInfo.h"
#include "sim/scripts/BankScript.h"
#include "utils/Account.h"

namespace user_test {
namespace {

using json = nlohmann::json;
namespace uds = test_support::user_detail_script;
namespace fs = test_support::friend_script;

class PlayerCard : public UserWorld {
protected:
    ~PlayerCard() override { resetConfigExtend(); }

    // A seat record of another player, without a detail.
    static json seat(std::int32_t uid = kOther) {
        return {{"uid", uid}, {"nickname", "对手"}, {"vm", 80000}, {"vipType", 0}, {"gameState", 1}, {"location", 2}};
    }
    std::shared_ptr<LayerUserInfo> open(bool me, const json& player, int code = 0, int location = 2,
                                        bool pastPopIn = true) {
        closes = 0;
        card = std::make_shared<LayerUserInfo>(me, player, location, kOwnUid, R"({"pos":1,"targetPos":3})",
                                               [this] { ++refreshes; }, code, [this] { ++closes; });
        game.tipLayer->addChild(card, 1999, 1997);
        if (pastPopIn) pumpFor(0.3);
        return card;
    }
    std::string label(const std::string& name) const {
        auto found = testsupport::findByName(*card, name);
        auto l = std::dynamic_pointer_cast<engine::Label>(found);
        return l ? l->string() : "?";
    }
    std::vector<std::string> buttons() const {
        std::vector<std::string> out;
        for (auto& b : testsupport::findAll<engine::Button>(*card))
            if (!b->name().empty()) out.push_back(b->name());
        return out;
    }
    void atTable(int level = 1) {
        game.currentScene = Constants::GAME_STATE::IN_TABLE;
        game.tableLevel = level;
    }
    std::shared_ptr<LayerUserInfo> card;
    int closes = 0;
    int refreshes = 0;
};

TEST_F(PlayerCard, TheButtonsFollowWhoseCardItIsAndWhereItOpened) {
    using V = std::vector<std::string>;
    const struct {
        const char* place;
        bool me;
        int code;
        bool table;
        bool friendsFlag;
        V buttons;
    } cases[] = {
        {"seat with FRIENDS_FLAG", false, 0, true, true, {"赠送礼物", "添加好友", "踢出桌子"}},
        {"seat without FRIENDS_FLAG", false, 0, true, false, {"赠送礼物", "踢出桌子"}},
        {"friends list", false, 1, false, true, {"赠送礼物", "删除好友"}},
        {"rivals", false, 2, false, false, {"赠送礼物", "添加好友"}},
        {"search result", false, 3, false, false, {"赠送礼物", "添加好友"}},
        {"private table's friends", false, 4, true, true, {"赠送礼物", "删除好友"}},
        {"lobby lists", false, 10, true, true, {"赠送礼物"}},
        {"code 5", false, 5, true, true, {}},
        {"code 9", false, 9, false, true, {}},
        {"own card", true, 0, true, true, {"变卖礼物", "取 钱"}},
        {"own card from a list", true, 10, false, false, {"变卖礼物", "取 钱"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        CHANNEL_CONFIGS["FRIENDS_FLAG"] = c.friendsFlag;
        game.currentScene = c.table ? Constants::GAME_STATE::IN_TABLE : Constants::GAME_STATE::IN_HALL;
        open(c.me, c.me ? game.player : seat(), c.code);
        auto shown = buttons();
        shown.erase(std::remove(shown.begin(), shown.end(), "close"), shown.end());
        EXPECT_EQ(shown, c.buttons);
        card->removeFromParent();
    }
}

TEST_F(PlayerCard, EachKickCheckRefusesWithItsTextAndAllPassingSendsTheKick) {
    atTable(1);
    const struct {
        const char* check;
        std::function<void(json& target)> setUp;
        std::string toast;
    } cases[] = {
        {"vip", [](json& t) { game.player["vipType"] = 2; t["vipType"] = 2; }, LayerUserInfo::kVipText},
        {"playing", [](json& t) { t["gameState"] = Constants::PLAYER_GAME_STATE::PLAYING; },
         LayerUserInfo::kPlayingText},
        {"looked", [](json& t) { t["gameState"] = Constants::PLAYER_GAME_STATE::LOOKCARD; },
         LayerUserInfo::kPlayingText},
        {"gold", [](json&) { game.player["vm"] = 5000 + 10000 - 1; }, std::string(Language::get("NOT_ENOUGH_VM_TOKICK"))},
        {"owner", [](json& t) {
             game.tableLevel = Constants::ROOMID::PRIVATE;
             game.rooms[Constants::ROOMID::PRIVATE] = {{"lowerLimit", 0}};
             game.tableInfo = {{"owner", t["uid"]}};
         },
         std::string(Language::get("CANT_KICK_ROOM_OWNER"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        game.player["vipType"] = 0;
        game.player["vm"] = kGold;
        game.tableLevel = 1;
        json target = seat();
        c.setUp(target);
        clearToasts();
        director.runningScene()->addChild(game.tipLayer, 3);
        director.runningScene()->addChild(game.alertLayer, 4);
        director.runningScene()->addChild(game.toastLayer, 5);
        open(false, target);
        press("踢出桌子");
        EXPECT_TRUE(toasted(c.toast));
        EXPECT_TRUE(card->parent());
        card->removeFromParent();
    }
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_KICK_PLAYER), 0u);

    game.player["vipType"] = 0;
    game.player["vm"] = kGold;
    game.tableLevel = 1;
    game.tableInfo = json::object();
    open(false, seat());
    press("踢出桌子");
    EXPECT_FALSE(card->parent());
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_KICK_PLAYER, 1));
    EXPECT_EQ(reader(lastBody(NET_CONFIG::MSG_REQ_KICK_PLAYER)).readUInt(), static_cast<std::uint32_t>(kOther));
}

TEST_F(PlayerCard, AKickAtALevelWithoutARoomEntryDoesNotCrash) {
    atTable(3);  // no room 3
    open(false, seat());
    press("踢出桌子");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_KICK_PLAYER, 1));
}

TEST_F(PlayerCard, InTheLobbyAddingAFriendOpensTheGiftPackDialogWithTheUid) {
    open(false, seat(), 2);
    press("添加好友");
    auto dialogs = all<AddFriendGiftLayer>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->uidText(), std::to_string(kOther));
    EXPECT_TRUE(card->parent()) << "the card stays";
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_ADD_FRIEND), 0u);

    game.friendList = json::array({{{"uid", kOther}}});
    press("添加好友");
    EXPECT_TRUE(toasted("你们已经是好友了"));
    EXPECT_EQ(all<AddFriendGiftLayer>().size(), 1u);
}

TEST_F(PlayerCard, AtATablePlainRequestsWaitFiveSecondsAndThreeMinutesAfterARefusal) {
    CHANNEL_CONFIGS["FRIENDS_FLAG"] = true;
    atTable(1);
    open(false, seat());
    press("添加好友");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ADD_FRIEND, 1));
    auto r = reader(lastBody(NET_CONFIG::MSG_REQ_ADD_FRIEND));
    EXPECT_EQ(r.readByte(), 1);
    EXPECT_EQ(r.readInt(), kOther);
    EXPECT_EQ(r.readInt(), 1);
    EXPECT_EQ(r.readByte(), 0);
    ASSERT_TRUE(pumpUntil([&] { return !card->parent(); }));
    EXPECT_TRUE(toasted(LayerUserInfo::kSentText));
    EXPECT_EQ(closes, 1);

    open(false, seat());
    press("添加好友");
    EXPECT_TRUE(toasted(LayerUserInfo::kTooOftenText));
    pumpFor(5);
    press("添加好友");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ADD_FRIEND, 2));

    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_ANSWER_ADD_FRIEND, fs::answerBody(0, kOther, "对手"));
    pumpFor(6);
    open(false, seat());
    press("添加好友");
    EXPECT_TRUE(toasted(LayerUserInfo::kRefusedText));
    pumpFor(170);
    press("添加好友");
    EXPECT_TRUE(toasted(LayerUserInfo::kRefusedText));
    pumpFor(5);
    press("添加好友");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ADD_FRIEND, 3));
}

TEST_F(PlayerCard, ARecordWithItsDetailIsShownWithoutARequestAndOneWithoutAsksForIt) {
    json withDetail = seat();
    withDetail["descr"] = "天天开心";
    withDetail["rm"] = 12;
    open(false, withDetail, 1);
    EXPECT_EQ(label("signature"), "天天开心");
    EXPECT_EQ(label("diamond"), "12");
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_USER_DETAIL), 0u);
    card->removeFromParent();

    (*details)[kOther] = uds::UserDetail{.uid = kOther, .rm = 7, .ticket = 3, .car = 2, .yacht = 1,
                                         .nickname = "对手", .address = "上海", .descr = ""};
    json bare = seat();
    bare["descr"] = "0";
    open(false, bare, 1, 0, false);
    EXPECT_EQ(label("signature"), "") << "a signature of 0 shows empty before the detail";
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_USER_DETAIL, 1));
    ASSERT_TRUE(pumpUntil([&] { return label("diamond") == "7"; }));
    EXPECT_EQ(label("signature"), std::string(Language::get("USER_DEFAULT_SIGN")));
    EXPECT_EQ(label("address"), "上海");
    EXPECT_EQ(label("giftCount3"), "2");
    EXPECT_EQ(label("giftCount5"), "1");
    EXPECT_EQ(label("giftCount1"), "0");
    EXPECT_EQ(card->record()["gift"], json({0, 0, 2, 0, 1}));
}

// Each gift's picture and count sit inside the gift's slot, also with a long count.
TEST_F(PlayerCard, EachGiftCountSitsInsideItsSlot) {
    json player = seat();
    player["descr"] = "天天开心";
    player["rm"] = 1;
    player["gift"] = json::array({99999, 0, 7, 123456, 5});
    open(false, player, 1);
    for (int id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        auto slot = testsupport::findByName(*card, "giftSlot" + std::to_string(id));
        auto count = testsupport::findByName(*card, "giftCount" + std::to_string(id));
        ASSERT_TRUE(slot && count);
        ASSERT_EQ(slot->parent(), count->parent());
        const engine::Rect box = slot->boundingBox(), text = count->boundingBox();
        EXPECT_GE(text.minX(), box.minX());
        EXPECT_LE(text.maxX(), box.maxX());
        EXPECT_GE(text.minY(), box.minY());
        EXPECT_LE(text.maxY(), box.maxY());
        bool pictureInside = false;
        for (const auto& child : slot->parent()->children()) {
            auto picture = std::dynamic_pointer_cast<engine::Sprite>(child);
            if (!picture || picture->source() != LayerInteractive::giftPicture(id)) continue;
            const engine::Rect p = picture->boundingBox();
            pictureInside = p.minX() >= box.minX() && p.maxX() <= box.maxX() && p.minY() >= text.maxY() - 2 &&
                            p.maxY() <= box.maxY();
        }
        EXPECT_TRUE(pictureInside);
    }
}

TEST_F(PlayerCard, ADetailOfAnotherUidOrAfterTheCardClosedIsIgnored) {
    server.setSilent(true);
    open(false, seat(), 1);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_USER_DETAIL, 1));
    auto reply = Net.userDetailCallback;
    ASSERT_TRUE(reply);
    reply(1, json::array({{{"uid", 30000003}, {"rm", 99}, {"descr", "别人的"}}}));
    reply(1, json::array());
    reply(0, json::array());
    EXPECT_EQ(label("diamond"), "");
    EXPECT_NE(label("signature"), "别人的");

    card->removeFromParent();
    reply(1, json::array({{{"uid", kOther}, {"rm", 5}, {"descr", "x"}}}));
    EXPECT_EQ(label("diamond"), "");
}

TEST_F(PlayerCard, UpdateInfoRedrawsOnlyFromARecordOfTheShownUid) {
    json r = seat();
    r["descr"] = "签名";
    r["rm"] = 1;
    open(false, r, 1);
    card->updateInfo(json{{"uid", 30000003}, {"descr", "别人"}});
    card->updateInfo(json(nullptr));
    card->updateInfo(json("not a record"));
    EXPECT_EQ(label("signature"), "签名");
    card->updateInfo(json{{"uid", kOther}, {"descr", "新签名"}, {"vipType", 3}});
    EXPECT_EQ(label("signature"), "新签名");
    auto vip = std::dynamic_pointer_cast<engine::Sprite>(testsupport::findByName(*card, "vip"));
    ASSERT_TRUE(vip);
    EXPECT_EQ(vip->source(), "texture/vip/VIP3.png");
}

TEST_F(PlayerCard, ALongSignatureScrollsBackAndForthAtTwentyPointsASecond) {
    json r = seat();
    r["descr"] = std::string(60, 'W');
    r["rm"] = 1;
    open(false, r, 1);
    auto line = std::dynamic_pointer_cast<display::TTFLabel>(testsupport::findByName(*card, "signature"));
    ASSERT_TRUE(line);
    const float overflow = line->width() - LayerUserInfo::kSignatureWidth;
    ASSERT_GT(overflow, 20);
    const double travel = overflow / LayerUserInfo::kMarqueeSpeed;
    // Restart the scroll from a known moment: new text puts the line back at its start.
    card->updateInfo(json{{"uid", kOther}, {"descr", r["descr"]}});
    EXPECT_FLOAT_EQ(line->positionX(), 0);
    pumpFor(1.0);
    EXPECT_NEAR(line->positionX(), -20, 1.5);
    pumpFor(travel - 1.0 + 0.25);
    EXPECT_NEAR(line->positionX(), -overflow, 0.5) << "waits at the end";
    pumpFor(0.25 + 1.0);
    EXPECT_NEAR(line->positionX(), -overflow + 20, 1.5) << "moves back at the same speed";

    card->updateInfo(json{{"uid", kOther}, {"descr", r["descr"]}});  // the same text again
    pumpFor(1.0);
    EXPECT_NEAR(line->positionX(), -20, 1.5) << "one marquee a line, never faster";
    card->updateInfo(json{{"uid", kOther}, {"descr", "短"}});
    pumpFor(1.0);
    EXPECT_FLOAT_EQ(line->positionX(), 0);
}

TEST_F(PlayerCard, TheActionsOpenTheirScreensAndCloseTheCard) {
    atTable(1);
    open(false, seat(), 0, 2);
    press("赠送礼物");
    EXPECT_FALSE(card->parent());
    EXPECT_EQ(closes, 1);
    auto picker = std::dynamic_pointer_cast<LayerGift>(game.alertLayer->getChildByTag(LayerUserInfo::kGiftPickerTag));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->kind(), LayerGift::kGift);
    EXPECT_EQ(picker->location(), 2);
    EXPECT_EQ(picker->targetUid(), kOther);
    EXPECT_EQ(picker->extra(), R"({"pos":1,"targetPos":3})");
    picker->removeFromParent();

    game.currentScene = Constants::GAME_STATE::IN_HALL;
    open(false, seat(), 1, 0);
    press("删除好友");
    EXPECT_FALSE(card->parent());
    auto confirm = all<LayerFriendRelevant>();
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_TRUE(testsupport::showsText(*confirm[0], "确定删除该好友？"));
    pumpFor(0.3);
    testsupport::tap(*confirm[0]->rightButton());
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_DELETE_FRIEND, 1));
    EXPECT_EQ(reader(lastBody(NET_CONFIG::MSG_REQ_DELETE_FRIEND)).readInt(), kOther);

    game.player["gift"] = json{0, 0, 1, 2, 0};
    open(true, game.player, 0, 5);
    press("变卖礼物");
    EXPECT_FALSE(card->parent());
    auto sale = all<LayerSalesGift>();
    ASSERT_EQ(sale.size(), 1u);
    EXPECT_EQ(sale[0]->localZOrder(), LayerSalesGift::kCardDepth);
}

TEST_F(PlayerCard, WithdrawingNeedsABoundAccount) {
    test_support::ScopedWritableFolder folder;
    open(true, game.player, 0, 5);
    press("取 钱");
    EXPECT_TRUE(toasted(std::string(Language::get("SAFE_BOX_NOTICE1"))));
    EXPECT_TRUE(all<LayerSafeBoxTable>().empty());

    utils::setAccount("13800138000", "secret1");
    press("取 钱");
    auto withdraw = all<LayerSafeBoxTable>();
    ASSERT_EQ(withdraw.size(), 1u);
    EXPECT_EQ(withdraw[0]->localZOrder(), LayerUserInfo::kWithdrawZ);
    EXPECT_TRUE(card->parent());
}

TEST_F(PlayerCard, AWithdrawalAtTheTableClosesTheCardWithItsNotice) {
    test_support::ScopedWritableFolder folder;
    auto ledger = std::make_shared<test_support::Ledger>(test_support::Account{.gold = 1'000, .bank = 50'000});
    auto bank = test_support::bank_script::installReplies(server, ledger);
    game.player["depositGold"] = 50'000;
    utils::setAccount("13800138000", "secret1");
    open(true, game.player, 0, 5);
    press("取 钱");
    ASSERT_TRUE(press("confirm"));
    ASSERT_TRUE(pumpUntil([&] { return !card->parent(); }));
    EXPECT_TRUE(toasted(std::string(Language::get("SAFE_BOX_NOTICE18"))));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ledger->get(ledger->uidOf(1)).bank, 40'000u);
}

TEST_F(PlayerCard, OddRecordsAreShownWithoutACrash) {
    const json records[] = {
        {{"uid", kOther}, {"vipType", -1}, {"gift", {1}}},
        {{"uid", kOther}, {"vipType", 99}, {"gift", "many"}, {"nickname", std::string(200, 'n')}},
        {{"uid", kOther}, {"nickname", 5}, {"vm", "lots"}},
        json::object(),
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.dump());
        open(false, r, 1, 0);
        EXPECT_EQ(label("giftCount2"), "0");
        EXPECT_NE(label("nickname"), "?");
        card->removeFromParent();
    }
    open(false, records[0], 1, 0);
    EXPECT_FALSE(testsupport::findByName(*card, "vip")) << "no badge below VIP 0";
    EXPECT_EQ(label("giftCount1"), "1");
    testsupport::tap(engine::Vec2{5, 5});
    EXPECT_FALSE(card->parent());
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace user_test
