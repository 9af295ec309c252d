// The seats of the card table and the marks drawn over them: a snapshot's seats at their
// locations with names, gold and stakes, taps on a seat and its gift button, the VIP icon, the
// banker mark and spotlight, the private table's expiry, the hundred-player guest seats, and
// input that must draw nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Tag.h"
#include "config_extend.h"
#include "dialog/DialogControlBack.h"
#include "engine/Log.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "support/SceneQuery.h"
#include "table/LayerTableView.h"
#include "table/TableFixture.h"
#include "table/TableSeats.h"
#include "engine/ListView.h"
#include "user/FriendScreens.h"
#include "user/LayerGift.h"
#include "utils/Format.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;
namespace PS = Constants::PLAYER_GAME_STATE;

std::string textOf(const engine::NodePtr& node) {
    auto label = std::dynamic_pointer_cast<engine::Label>(node);
    return label ? label->string() : "<none>";
}

// Each location owns two separate children of playerNode. The button, tagged with the location
// itself, carries the name, the gold and the picture; the badge, tagged 100 higher, carries the
// stake, the gift button and the VIP icon. Both return null for a location that is not drawn.
engine::NodePtr seatButton(LayerTable& t, int location) { return t.playerNode->getChildByTag(location); }
engine::NodePtr badge(LayerTable& t, int location) { return t.playerNode->getChildByTag(100 + location); }

// ---------------------------------------------------------------------------------------------
// Over the wire: the snapshot of a running hand

class TableSeatsWireTest : public TableWireFixture {
protected:
    TableSeatsWireTest() {
        // Locations count round the table from the own seat, which is location 5: location = (pos
        // - own + 5) % 5, with 0 read as 5. With the own seat at 3, pos 4 is location 1, pos 0 is
        // location 2, pos 1 is location 3, and the free pos 2 is location 4. Changing ownSeat
        // moves each location the tests expect.
        setup.ownSeat = 3;
        setup.ownState = PS::WATCHING;
        // The values sit at the edges of the formatting: a six-character name that must be
        // shortened, a stake of 123456 that tells cutting from rounding, and further down a stake
        // of 0 that must hide its label.
        setup.bots = {{.pos = 4, .gameState = PS::LOOKCARD, .gamingVm = 123456, .vm = 186'000, .nickname = "一二三四五六"},
                      {.pos = 0, .gameState = PS::GIVE_UP, .gamingVm = 100, .vm = 52'300, .nickname = "小美"},
                      {.pos = 1, .gameState = PS::PLAYING, .gamingVm = 0, .vm = 1'234'500, .nickname = "老王"}};
        // tableVm lies above the largest stake of 123456. A stake above the table's tableVm is
        // shown and stored lowered, as the pot test further down checks, so a smaller value here
        // could change the stake label this snapshot is expected to give.
        setup.hand = room::RunningHand{.round = 2, .totalVm = 100, .bankerPos = 4, .actorPos = 1, .tableVm = 200000};
    }
    // The server's list holds requests from connecting and sitting down too. Tests therefore take
    // this count before an action and compare with it afterwards, and do not expect a total of
    // one.
    std::size_t count(int id) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.id == id ? 1 : 0;
        return n;
    }
};

TEST_F(TableSeatsWireTest, TheSnapshotsSeatsAreDrawnAtTheirLocationsWithNamesGoldAndStakes) {
    sitAt(setup);
    LayerTable& t = table();
    // Positions 4, 0, 1 and the own 3 fill these four locations. Position 2 has no user, so
    // location 4 must have neither a button nor a badge.
    for (int location : {1, 2, 3, 5}) EXPECT_TRUE(seatButton(t, location)) << location;
    EXPECT_FALSE(seatButton(t, 4)) << "an empty seat shows nothing";
    EXPECT_FALSE(badge(t, 4));

    // Names longer than the label allows keep four characters and get two dots, so six characters
    // become four plus "..", while a name of two stays whole.
    EXPECT_EQ(textOf(seatButton(t, 1)->getChildByTag(TAG::PLAYER_NAME)), "一二三四..");
    EXPECT_EQ(textOf(seatButton(t, 2)->getChildByTag(TAG::PLAYER_NAME)), "小美");
    EXPECT_EQ(textOf(seatButton(t, 3)->getChildByTag(TAG::PLAYER_VM)), utils::transNumber4(1'234'500));
    auto stake = badge(t, 1)->getChildByTag(TAG::GAMING_VM);
    // 123456 / 10000 is 12.3456, and the label cuts after two decimals. Rounding would give 12.35,
    // a stake higher than the player's real one.
    EXPECT_EQ(textOf(stake), "12.34万");
    EXPECT_TRUE(stake->isVisible());
    EXPECT_TRUE(badge(t, 1)->getChildByTag(TAG::FOLLOW_VM_BG)->isVisible());
    // A seat without a stake still has the label node, only hidden. That is why the visibility is
    // checked here, while the missing gift button below is checked as a null child.
    EXPECT_FALSE(badge(t, 3)->getChildByTag(TAG::GAMING_VM)->isVisible()) << "no stake, no label";
    EXPECT_FALSE(badge(t, 5)->getChildByTag(TAG::GIFT_BTN)) << "the own seat has no gift button";
    EXPECT_TRUE(badge(t, 2)->getChildByTag(TAG::GIFT_BTN));

    // Two separate flags: the table's says that a hand is running, the one in game says whether
    // the own player takes part in it. A watcher at a running table has the first set and the
    // second clear.
    EXPECT_TRUE(t.inPlaying);
    EXPECT_FALSE(game.myInplaying) << "the own player only watches";
    // The own player's WATCHING state dims the picture to half, while the player at location 1,
    // who is in the hand, keeps full opacity.
    EXPECT_EQ(seatButton(t, 5)->getChildByTag(TAG::PLAYER_ICON)->opacity(), Constants::OPACITY::HALFTRANSPARENT);
    EXPECT_EQ(seatButton(t, 1)->getChildByTag(TAG::PLAYER_ICON)->opacity(), Constants::OPACITY::NOTRANSPARENT);

    // updateBanker returns the mark even when it hides it, so callers must look at isVisible and
    // not at whether they got a node.
    auto mark = LayerTableView::updateBanker(t, 1);
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isVisible()) << "hidden while the own player watches";
    // The own state is read from game.player on each call. Changing it alone redraws nothing; the
    // mark appears with the next updateBanker.
    game.player["gameState"] = PS::PLAYING;
    EXPECT_TRUE(LayerTableView::updateBanker(t, 1)->isVisible());
    EXPECT_EQ(LayerTableView::updateBanker(t, 1), mark) << "made once";
    // INVALID stands for a table without a banker: the existing mark is hidden and still returned,
    // so the dereference holds.
    EXPECT_FALSE(LayerTableView::updateBanker(t, LayerTable::INVALID)->isVisible());
}

TEST_F(TableSeatsWireTest, ThePrivateTablesTimeRunsOutToOneDialogWhoseButtonLeavesTheTable) {
    sitAt(setup);
    LayerTable& t = table();
    // The seconds must be in place before addExpireTime, because the label starts from them.
    game.expireTime = 3;
    LayerTableView::addExpireTime(t);
    auto tip = std::dynamic_pointer_cast<engine::Label>(ts::findByName(t, "expireTimeTip"));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->string(), "3秒");
    // Each advance of one second is one tick. The third one reaches 0 and also opens the dialog
    // that is looked up next.
    for (const char* shown : {"2秒", "1秒", "0秒"}) {
        clock.advance(1.0);
        EXPECT_EQ(tip->string(), shown);
    }
    auto dialog = std::dynamic_pointer_cast<DialogControlBack>(game.tipLayer->getChildByTag(TAG::POP_VIEW));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->textLabel()->string(), LayerTableView::kExpireDialogText);
    EXPECT_FALSE(dialog->cancelButton()) << "one button";
    // Three more seconds after the end: the label must stay at 0 and not turn negative, and the
    // ticks must not open a further dialog. The loop counts by type because a lookup by tag would
    // return just one of several.
    clock.advance(3.0);
    EXPECT_EQ(tip->string(), "0秒");
    int dialogs = 0;
    for (auto& child : game.tipLayer->children()) dialogs += std::dynamic_pointer_cast<DialogControlBack>(child) ? 1 : 0;
    EXPECT_EQ(dialogs, 1);

    // Counted before the tap, so a leave request sent earlier cannot pass for the one the button
    // sends.
    const std::size_t before = count(NET_CONFIG::MSG_REQ_LEAVE_CHAIR);
    ts::tap(*dialog->okButton());
    EXPECT_TRUE(sent(NET_CONFIG::MSG_REQ_LEAVE_CHAIR, before));
}

TEST_F(TableSeatsWireTest, TheSitButtonsOfTheHundredPlayerTableNeedTheGoldLimit) {
    // Only the connection is needed here. The buttons are drawn on a plain layer, without a table
    // to sit at, so the widgets are tested apart from any table scene.
    connect();
    auto layer = engine::Layer::create();
    director.runningScene()->addChild(layer);
    LayerTableView::addPlayerSitBtn(*layer);
    auto sit = layer->getChildByName("sitBtn2");
    ASSERT_TRUE(sit);

    // The limit is inclusive: one gold below it is refused on the client, and exactly the limit,
    // set further down, sends the request.
    game.player["vm"] = HUNDRED_TABLE_SITDOWN_COINLIMIT - 1;
    const std::size_t before = count(NET_BANKERROOM_CONFIG::MSG_REQ_APPLYSIT_UP);
    ts::tap(*sit);
    // The toast hangs on game.toastLayer when there is one and otherwise on the running scene, so
    // the lookup has to follow the same choice.
    auto toast = game.toastLayer ? game.toastLayer->getChildByTag(TAG::TOAST)
                                 : director.runningScene()->getChildByTag(TAG::TOAST);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->position(), sit->position()) << "the refusal shows at the button";
    EXPECT_TRUE(ts::findLabel(*toast, "金币不够"));
    // Sending takes time to reach the server. Without this wait the unchanged count would prove
    // nothing, since a request sent by mistake might not have arrived yet.
    pumpFor(0.2);
    EXPECT_EQ(count(NET_BANKERROOM_CONFIG::MSG_REQ_APPLYSIT_UP), before);

    game.player["vm"] = HUNDRED_TABLE_SITDOWN_COINLIMIT;
    const Bytes body = requestBody([&] { ts::tap(*sit); }, NET_BANKERROOM_CONFIG::MSG_REQ_APPLYSIT_UP);
    // The body is read in the order it is written: the uid first, then the chair. Swapping the two
    // reads would compare the wrong numbers.
    QXByteArray reader(body);
    EXPECT_EQ(reader.readInt(), kOwnUid);
    EXPECT_EQ(reader.readInt(), 1) << "the chair is location - 1";

    // Seating a guest hides the sit button of that location and does not remove it, so
    // deleteBankerPlayer can simply show it again.
    LayerTableView::addBankerPlayer({{"uid", 7}, {"vm", 123456}, {"nickname", "客人"}}, *layer, 2, nullptr);
    EXPECT_FALSE(sit->isVisible());
    auto guest = layer->getChildByName("playerBtn2");
    ASSERT_TRUE(guest);
    // The last argument marks an update. The JSON carries no nickname this time, which is enough
    // because the existing node is kept and just its gold label changes from 123456 to 500.
    LayerTableView::addBankerPlayer({{"uid", 7}, {"vm", 500}}, *layer, 2, nullptr, true);
    EXPECT_EQ(layer->getChildByName("playerBtn2"), guest) << "an update only changes the gold";
    EXPECT_TRUE(ts::findLabel(*guest, "500"));
    LayerTableView::deleteBankerPlayer(*layer, 2);
    EXPECT_FALSE(layer->getChildByName("playerBtn2"));
    EXPECT_TRUE(sit->isVisible());
}

// ---------------------------------------------------------------------------------------------
// From a snapshot put into game

class TableSeatsTest : public TableBuildFixture {
protected:
    // One test leaves the log capture on a local string, and an ASSERT can end a test early with
    // the capture still set. Detaching it here keeps later logging from writing into a string that
    // is gone. The config is reset because a test switches off EXPRESSION_FLAG.
    ~TableSeatsTest() override {
        engine::log::setCapture(nullptr);
        resetConfigExtend();
    }
};

TEST_F(TableSeatsTest, TapsOpenThePlayerCardOrTheGiftPickerOnThePopupOverlay) {
    // With the own seat at 2, the user at pos 4 gets location 4 - 2 = 2 and the user at pos 0 gets
    // location 0 - 2 + 5 = 3.
    LayerTable& t = sit(json::array({user(kOwnUid, 2), user(3, 4), user(4, 0)}), 2);  // 3 at location 2
    ts::tap(*seatButton(t, 2));
    auto card = std::dynamic_pointer_cast<LayerUserInfo>(game.tipLayer->getChildByTag(TableSeats::kUserInfoTag));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->localZOrder(), TableSeats::kUserInfoZ);
    EXPECT_FALSE(card->isSelf);
    EXPECT_EQ(card->record()["uid"], 3);
    // targetPos is the tapped player's position at the table, 4, and not the location 2 at which
    // the seat is drawn. The two differ whenever the own seat is not 0.
    EXPECT_EQ(json::parse(card->extra), json({{"pos", 2}, {"targetPos", 4}}));
    EXPECT_EQ(t.layerview, card);

    card->close();  // the card is modal: it takes every touch while it is open
    // Location 5 is the own seat. The same tag then finds a card for the own player, with isSelf
    // and refresh set.
    ts::tap(*seatButton(t, 5));
    card = std::dynamic_pointer_cast<LayerUserInfo>(game.tipLayer->getChildByTag(TableSeats::kUserInfoTag));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isSelf);
    EXPECT_EQ(card->record()["uid"], kOwnUid);
    EXPECT_TRUE(card->refresh);

    // Emptying the overlay takes away the open card, which would swallow the tap on the gift
    // button, and leaves the search below with nothing but what that tap adds.
    game.tipLayer->removeAllChildren();
    auto gift = badge(t, 2)->getChildByTag(TAG::GIFT_BTN);
    ASSERT_TRUE(gift);
    ts::tap(*gift);
    std::shared_ptr<LayerGift> picker;
    for (auto& child : game.tipLayer->children())
        if (auto g = std::dynamic_pointer_cast<LayerGift>(child)) picker = g;
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->localZOrder(), TableSeats::kGiftZ);
    EXPECT_EQ(picker->kind(), LayerGift::kPaidExpression);
    // The picker is told both the location, where the seat is drawn, and the uid, who receives the
    // gift. Mixing up 2 and 3 would aim at another player.
    EXPECT_EQ(picker->location(), 2);
    EXPECT_EQ(picker->targetUid(), 3);

    // The flag is read while the seat is being drawn. The button already on screen stays until
    // addPlayerView builds the seat again.
    CHANNEL_CONFIGS["EXPRESSION_FLAG"] = false;
    t.addPlayerView(2);
    EXPECT_FALSE(badge(t, 2)->getChildByTag(TAG::GIFT_BTN));
}

TEST_F(TableSeatsTest, TheVipIconFollowsTheLevelAndAnExpiredVipShowsNone) {
    json u = user(3, 1);
    u["vipType"] = 2;
    LayerTable& t = sit(json::array({user(kOwnUid, 0), u}), 0);
    // Looked up afresh on each use, so the test does not depend on whether an update keeps the
    // sprite or puts a new one in its place.
    auto icon = [&] { return std::dynamic_pointer_cast<engine::Sprite>(badge(t, 1)->getChildByTag(TAG::VIP_ICON)); };
    ASSERT_TRUE(icon());
    EXPECT_EQ(icon()->source(), "texture/vip/VIP2.png");
    struct Case {
        int level;
        bool refresh;
        bool shown;
        const char* image;
    };
    // The order of the cases matters. Level 3 without refresh must still show the VIP2 picture
    // from the first drawing, the same level with refresh switches to VIP3, and level 0 hides the
    // icon while the node stays, which the ASSERT inside the loop relies on.
    for (const Case& c : {Case{3, false, true, "texture/vip/VIP2.png"}, Case{3, true, true, "texture/vip/VIP3.png"},
                          Case{0, true, false, nullptr}}) {
        (*t.seat(1))["vipType"] = c.level;
        t.updatePlayerVmLabel(1, c.refresh);
        auto now = icon();
        ASSERT_TRUE(now);
        EXPECT_EQ(now->isVisible(), c.shown) << c.level;
        if (c.image) { EXPECT_EQ(now->source(), c.image); }
    }
}

TEST_F(TableSeatsTest, AStakeAboveThePotIsShownAsThePotAndStoredLowered) {
    LayerTable& t = sit(json::array({user(kOwnUid, 0), user(3, 1)}), 0);
    // The pot of 900 is the ceiling for a single stake. The 1500 set next is written back as 900
    // into the seat's record, not just shown that way, so later readers of the record see the
    // lowered value too. The gold of 4200 is not touched by this.
    t.tableInfo()["tableVm"] = 900;
    (*t.seat(1))["gamingVm"] = 1500;
    (*t.seat(1))["vm"] = 4200;
    t.updatePlayerVmLabel(1);
    EXPECT_EQ((*t.seat(1))["gamingVm"], 900);
    EXPECT_EQ(textOf(badge(t, 1)->getChildByTag(TAG::GAMING_VM)), "900");
    EXPECT_EQ(textOf(seatButton(t, 1)->getChildByTag(TAG::PLAYER_VM)), utils::transNumber4(4200));
    (*t.seat(1))["gamingVm"] = 0;
    t.updatePlayerVmLabel(1);
    // The stake's label, its background and its sprite go together; one left visible would show an
    // empty frame beside a player without a stake.
    for (int tag : {TAG::GAMING_VM, TAG::FOLLOW_VM_BG, TAG::GAMING_VM_SP})
        EXPECT_FALSE(badge(t, 1)->getChildByTag(tag)->isVisible()) << tag;

    // Someone who sits down during a hand cannot be part of it. Whatever state the data brings,
    // here PLAYING with a stake of 400, insertPlayer and addPlayerView leave a blind watcher whose
    // stake label is hidden.
    t.insertPlayer(2, {{"uid", 9}, {"gamingVm", 400}, {"nickname", "新人"}, {"gameState", PS::PLAYING}});
    t.addPlayerView(2);
    EXPECT_EQ((*t.seat(2))["gameState"], PS::WATCHING);
    EXPECT_EQ((*t.seat(2))["isBlind"], true);
    EXPECT_FALSE(badge(t, 2)->getChildByTag(TAG::GAMING_VM)->isVisible());
    // The location is already taken by uid 9. The new record takes its place, and addPlayerView
    // must not leave the old name on the button.
    t.insertPlayer(2, {{"uid", 10}, {"nickname", "再来"}});
    t.addPlayerView(2);
    EXPECT_EQ(textOf(seatButton(t, 2)->getChildByTag(TAG::PLAYER_NAME)), "再来") << "redrawn from scratch";
}

TEST_F(TableSeatsTest, TheSpotlightTurnsToEachLocationAndHidesForNone) {
    LayerTable& t = sit(json::array({user(kOwnUid, 0)}), 0);
    struct Case {
        int location;
        bool shown;
        float rotation, scale;
    };
    // The seats mirror each other: locations 1 and 4 use 63 degrees to either side, 2 and 3 use
    // 100, and the own seat 5 needs no turn. Going from -100 to 100 the short way is 160 degrees
    // back to -260, and (-260 - 100 + 720) mod 360 is 0, so that end angle counts as 100. 0 and 6
    // lie just outside the valid range.
    for (const Case& c : {Case{1, true, -63, 0.8f}, Case{2, true, -100, 0.7f}, Case{3, true, 100, 0.7f},
                          Case{4, true, 63, 0.8f}, Case{5, true, 0, 0.4f}, Case{0, false, 0, 0}, Case{6, false, 0, 0},
                          Case{LayerTable::INVALID, false, 0, 0}}) {
        LayerTableView::updateLight(t, c.location);
        // The light turns over time, so the clock runs past the end of the move before angle and
        // scale are read.
        clock.advance(0.6);
        auto light = t.getChildByName("positionLight");
        if (!c.shown) {
            // Either no light at all or a hidden one is right for a location without a seat. Here
            // the earlier cases have already made it.
            if (light) { EXPECT_FALSE(light->isVisible()) << c.location; }
            continue;
        }
        ASSERT_TRUE(light);
        EXPECT_TRUE(light->isVisible());
        // The turn takes the short way round, so the angle is compared modulo a full turn.
        EXPECT_NEAR(std::fmod(light->rotation() - c.rotation + 720.0f, 360.0f), 0.0f, 1e-3) << c.location;
        EXPECT_FLOAT_EQ(light->scaleX(), c.scale) << c.location;
    }
}

TEST_F(TableSeatsTest, BadInputDrawsNothingForItAndIsLogged) {
    json bad = user(3, 1);
    // A picture name that climbs out of its folder. It must be refused and logged, and the seat
    // must fall back to the default avatar, not vanish.
    bad["avatar"] = "../x";
    std::string log;
    engine::log::setCapture(&log);
    LayerTable& t = sit(json::array({user(kOwnUid, 0), bad, user(4, 1)}), 0);  // two users on seat 1
    engine::log::setCapture(nullptr);
    ASSERT_TRUE(seatButton(t, 1)) << "the first entry of the seat, with the default avatar";
    // Of two users with the same position the first one keeps the seat. uid 3 stays and uid 4 is
    // dropped.
    EXPECT_EQ((*t.seat(1))["uid"], 3);
    auto avatar = std::dynamic_pointer_cast<engine::Sprite>(seatButton(t, 1)->getChildByTag(TAG::PLAYER_ICON));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->source().find(".."), std::string::npos) << avatar->source();
    EXPECT_NE(log.find("refused the picture name ../x"), std::string::npos) << log;

    // Cleared so that the messages looked for below can only come from the calls with INVALID, not
    // from the snapshot above.
    log.clear();
    engine::log::setCapture(&log);
    // Taken after the snapshot is drawn. The calls that follow must neither add a node nor remove
    // one, and no card or picker may open on the popup overlay.
    const std::size_t nodes = t.playerNode->childCount();
    t.addPlayerView(LayerTable::INVALID);
    t.initPlayerView(LayerTable::INVALID);
    t.updatePlayerVmLabel(LayerTable::INVALID, true);
    t.insertPlayer(LayerTable::INVALID, {{"uid", 5}});
    t.updatePlayerBtnImg(LayerTable::INVALID);
    LayerTableView::updateCreatePos(*t.playerNode, LayerTable::INVALID);
    TableSeats::openPlayerCard(t, LayerTable::INVALID);
    TableSeats::openGift(t, LayerTable::INVALID);
    EXPECT_EQ(t.playerNode->childCount(), nodes);
    EXPECT_EQ(game.tipLayer->childCount(), 0u);
    EXPECT_NE(log.find("seat view: no location -1"), std::string::npos) << log;
    EXPECT_NE(log.find("seat labels: no seat at location -1"), std::string::npos) << log;
    EXPECT_NE(log.find("no newcomer's seat at location -1"), std::string::npos) << log;
}

}  // namespace

namespace {

class HundredPlayerWidgetsTest : public testsupport::EngineTest {
protected:
    // The layer's initializer runs before this body although the member is declared further down,
    // so it can be added here. frame() comes before runningScene() is used, so that the new scene
    // is in place to take the layer.
    HundredPlayerWidgetsTest() {
        resetGame();
        director.runWithScene(engine::Scene::create());
        frame();
        director.runningScene()->addChild(layer);
    }
    ~HundredPlayerWidgetsTest() override { resetGame(); }
    std::shared_ptr<engine::Layer> layer = engine::Layer::create();
};

TEST_F(HundredPlayerWidgetsTest, AreasBetOnReleaseAndShowTheirAmounts) {
    std::vector<int> bets;
    // Areas are numbered from 1 in the order of the array. Each entry has the own bet in vm and
    // the bets of the whole table in totalvm, and the two zeros are there to show what an empty
    // amount looks like.
    LayerTableView::addBankerInfo(*layer, json::array({{{"vm", 12345}, {"totalvm", 0}}, {{"vm", 0}, {"totalvm", 2000000}}}),
                                  [&](int area) { bets.push_back(area); });
    auto first = layer->getChildByName("bankerinfo1");
    auto second = layer->getChildByName("bankerinfo2");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(layer->getChildByName("bankerinfo3")) << "two areas given, two drawn";
    EXPECT_EQ(textOf(first->getChildByName("xz_status_lab")), utils::transNumber(12345, 2));
    // The two zeros are drawn differently: a total of 0 leaves its label blank, while an own bet
    // of 0 shows the invitation to bet.
    EXPECT_EQ(textOf(first->getChildByName("total_xz_lab")), "");
    EXPECT_EQ(textOf(second->getChildByName("xz_status_lab")), "点击下注");
    EXPECT_EQ(textOf(second->getChildByName("total_xz_lab")), utils::transNumber(2000000, 2));
    // Touching dims the area to 180 and only the release inside it calls the handler, with the
    // area's number, and restores 255. Began and Ended are sent separately so the state in between
    // can be checked.
    ts::touchAt(engine::TouchEvent::Phase::Began, ts::centreOf(*second));
    EXPECT_TRUE(bets.empty()) << "a touch alone does not bet";
    EXPECT_EQ(second->opacity(), 180);
    ts::touchAt(engine::TouchEvent::Phase::Ended, ts::centreOf(*second));
    EXPECT_EQ(bets, std::vector<int>{2});
    EXPECT_EQ(second->opacity(), 255);

    LayerTableView::addBankerInfo(*layer, nullptr, nullptr);
    EXPECT_TRUE(layer->getChildByName("bankerinfo4")) << "no areas: four empty ones";
}

TEST_F(HundredPlayerWidgetsTest, TheChipSelectorIsBuiltOnceAndOnlyForAList) {
    // An object is not a list of chips, so no selector may appear. The null callback is not
    // reached.
    LayerTableView::addBankerVmChips(*layer, json::object(), nullptr);
    EXPECT_FALSE(layer->getChildByName("vmListView"));
    int picked = 0;
    LayerTableView::addBankerVmChips(*layer, json::array({100, 1000, 10000}), [&](int step, engine::Node&) { picked = step; });
    // A second list must not replace the first. The single selector still has three items
    // afterwards, not the one from this call.
    LayerTableView::addBankerVmChips(*layer, json::array({5}), nullptr);
    int selectors = 0;
    for (auto& child : layer->children()) selectors += child->name() == "vmListView";
    EXPECT_EQ(selectors, 1);
    auto list = std::dynamic_pointer_cast<engine::ListView>(layer->getChildByName("vmListView"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->itemCount(), 3u);
    EXPECT_EQ(ts::findAllByName(*list, "chooseRound").size(), 1u);
    auto second = list->itemAt(1);
    ASSERT_TRUE(second && second->content());
    ts::tap(*second->content());
    // The handler gets the place in the list counted from 1, so the second chip gives 2 and not
    // its amount of 1000.
    EXPECT_EQ(picked, 2);
}

TEST_F(HundredPlayerWidgetsTest, HandTypeBadgesSlideInBesideTheFirstCardAndReplaceTheirLocationsBadge) {
    auto sourceOf = [](const engine::NodePtr& node) {
        auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node);
        return sprite ? sprite->source() : std::string();
    };
    auto card = engine::Sprite::create();
    card->setPosition(300, 200);
    struct Case {
        int location, isWin;
        std::string type;
        engine::Vec2 from, to;
    };
    // With the card at (300, 200) a badge starts at y = 200 - 11 = 189 and slides 48 to the right:
    // 280 to 328, and 305 to 353 for location 5. The file name holds the win flag and then the
    // hand type, and location 5 shows flag 1 although 0 is passed.
    const std::vector<Case> cases = {
        {2, 0, "texture/hundredTable/type_0_4.png", {280, 189}, {328, 189}},
        {5, 0, "texture/hundredTable/type_1_4.png", {305, 189}, {353, 189}},  // the banker always wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        LayerTableView::addBankerCardType(*layer, c.location, 3, c.isWin, card.get());
        // The second call, with hand type 4 in place of 3, must leave a single badge showing the
        // newer type.
        LayerTableView::addBankerCardType(*layer, c.location, 4, c.isWin, card.get());
        int badges = 0;
        for (auto& child : layer->children()) badges += child->name() == "bankerCardType" + std::to_string(c.location);
        EXPECT_EQ(badges, 1);
        auto badge = layer->getChildByName("bankerCardType" + std::to_string(c.location));
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->localZOrder(), 100);
        // The named node is a container and the picture is its only child, so position and z-order
        // are checked on the outer node and the source on the inner one.
        ASSERT_EQ(badge->childCount(), 1u);
        EXPECT_EQ(sourceOf(badge->children()[0]), c.type);
        EXPECT_EQ(badge->position(), c.from);
        clock.advance(0.25);
        EXPECT_EQ(badge->position(), c.to);
    }
    LayerTableView::addBankerCardType(*layer, 1, 2, 1);
    ASSERT_TRUE(layer->getChildByName("bankerCardType1")) << "without a card it still shows";
    // Location 0 is no seat. Whether or not the call draws something, nothing may be left once
    // removeAllCardType has run, which is why the loop starts at 0.
    LayerTableView::addBankerCardType(*layer, 0, 2, 1);
    LayerTableView::removeAllCardType(*layer);
    for (int location = 0; location <= 5; ++location)
        EXPECT_FALSE(layer->getChildByName("bankerCardType" + std::to_string(location)));
}

TEST_F(HundredPlayerWidgetsTest, AreaMarksStandInTheirAreaAndOnlyForTheFourAreas) {
    LayerTableView::addBankerIsWin(*layer, 2, 0);
    // Called twice for the same area, first lost and then won. The later result decides the
    // picture.
    LayerTableView::addBankerIsWin(*layer, 2, 1);
    auto mark = std::dynamic_pointer_cast<engine::Sprite>(layer->getChildByName("bankerIsWin2"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->source(), "texture/hundredTable/banker_win_1.png");
    EXPECT_EQ(mark->localZOrder(), 21);
    // area 2 from x = 400 - 402 + 280, y = 240 - 50, 90 x 40; its centre moved 5 right
    EXPECT_EQ(mark->position(), (engine::Vec2{278 + 45 + 5, 190 + 20}));
    LayerTableView::addBankerIsWin(*layer, 4, 1, 0.5f);
    // The sum is 529. Its 201 is half of the 402 used for area 2, in step with the 0.5f passed in
    // the call.
    EXPECT_EQ(layer->getChildByName("bankerIsWin4")->position().x, 400 - 201 + 280 + 45 + 5);
    const std::size_t before = layer->childCount();
    LayerTableView::addBankerIsWin(*layer, 5, 1);
    EXPECT_EQ(layer->childCount(), before) << "the banker has no area";
}

}  // namespace
