// The lobby's main layer: the daily chain of popups, the back key, the bottom bar, the badges,
// the events of `Net`, and what it does with odd values in the player record.

#include <gtest/gtest.h>

#include <engine/Audio.h>
#include <engine/Device.h>
#include <engine/NativeHost.h>
#include <engine/FileUtils.h>
#include <engine/Log.h>

#include <filesystem>
#include <fstream>

#include "Constants.h"
#include "Tag.h"
#include "broadcast/LayerBroadRecord.h"
#include "dialog/DialogBack.h"
#include "dialog/LayerBackStay.h"
#include "entertainment/LayerPullBa.h"
#include "hall/HallFixture.h"
#include "hall/LayerLoginRewards.h"
#include "hall/LayerNotice.h"
#include "hall/HallUpdate.h"
#include "hall/LayerRechargeActivities.h"
#include "hall/LayerTask.h"
#include "net/NET_CONFIG.h"
#include "pay/LayerFirstPay.h"
#include "pay/LayerPay.h"
#include "pay/LayerThirdDiamond.h"
#include "privateTable/LayerPrivateCode.h"
#include "sim/scripts/PrivateScript.h"
#include "sim/scripts/RoomScript.h"
#include "sim/scripts/TaskScript.h"
#include "utils/CachedLists.h"
#include "utils/PlayRecord.h"

namespace {

using namespace hall_test;
using nlohmann::json;
namespace room = ts::room_script;

// Before a lobby has been entered there may be no toast layer; that counts as no toasts.
std::vector<std::string> toastTexts() {
    return game.toastLayer ? testsupport::labelTexts(*game.toastLayer) : std::vector<std::string>{};
}

// The daily popups by name, oldest first.
std::string screenName(const engine::NodePtr& node) {
    // A popup of an unknown kind gets the name "other" and is not skipped, so a stray one makes
    // the comparison with the expected chain fail.
    if (std::dynamic_pointer_cast<LayerLoginRewards>(node)) return "sign-in";
    if (std::dynamic_pointer_cast<LayerRechargeActivities>(node)) return "promotion";
    if (std::dynamic_pointer_cast<LayerNotice>(node)) return "notices";
    return "other";
}

std::vector<std::string> openScreens() {
    std::vector<std::string> names;
    if (game.tipLayer)
        for (const auto& child : game.tipLayer->children()) names.push_back(screenName(child));
    return names;
}

// Closes the daily popups one at a time, newest first, and records what was open after each.
std::vector<std::string> walkDailyChain() {
    // Closing one popup may open the next, so the layer and its children are read afresh on each
    // turn. The limit of five turns ends the walk if popups keep coming, and a popup that cannot
    // be closed ends it at once.
    std::vector<std::string> seen;
    for (int guard = 0; guard < 5 && game.tipLayer && !game.tipLayer->children().empty(); ++guard) {
        auto top = game.tipLayer->children().back();
        seen.push_back(screenName(top));
        if (!closeDailyPopup(top)) break;
    }
    return seen;
}

class LayerHallTest : public HallFixture {};

TEST_F(LayerHallTest, TheDailyChainOpensItsPopupsInTurnAndOnlyOncePerRun) {
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        int checkin;
        int todayLoginTimes;
        bool rewards;
        std::vector<std::string> chain;
    };
    // The promotion leads on to the notices: with activities off the chain stops at the sign-in
    // although NOTICE_FLAG is on. An empty reward list opens nothing at all, while a player who
    // has signed already starts with the promotion. From the second login of the day only the
    // sign-in is left.
    const std::vector<Case> cases = {
        {"first login of the day, all on", {"LOGIN_BONUS", "ACTIVITY_FLAG", "NOTICE_FLAG"}, 0, 1, true,
         {"sign-in", "promotion", "notices"}},
        {"second login of the day", {"LOGIN_BONUS", "ACTIVITY_FLAG", "NOTICE_FLAG"}, 0, 2, true, {"sign-in"}},
        {"activities off", {"LOGIN_BONUS", "NOTICE_FLAG"}, 0, 1, true, {"sign-in"}},
        {"empty reward list", {"LOGIN_BONUS", "ACTIVITY_FLAG", "NOTICE_FLAG"}, 0, 1, false, {}},
        {"signed already", {"LOGIN_BONUS", "ACTIVITY_FLAG", "NOTICE_FLAG"}, 1, 1, true, {"promotion", "notices"}},
        {"notices off", {"LOGIN_BONUS", "ACTIVITY_FLAG"}, 0, 1, true, {"sign-in", "promotion"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These flags remember what the run has shown. Clearing them makes each case a new run;
        // otherwise every case after the first would find its popups already shown.
        game.hadShowRewards = game.ra = game.bNotice = false;
        switches(c.switches);
        game.player["checkin"] = c.checkin;
        game.player["todayLoginTimes"] = c.todayLoginTimes;
        game.configBase = {{"loginRewards", c.rewards ? json::array({100, 200}) : json::array()}};
        enterLobby();
        EXPECT_EQ(walkDailyChain(), c.chain);

        // Back from a table later in the run: none of them again.
        enterLobby();
        // The flags are left alone this time, so the second lobby of the same run must open with
        // an empty tip layer.
        EXPECT_EQ(openScreens(), std::vector<std::string>{});
    }
}

TEST_F(LayerHallTest, TheBackKeyClosesTheTopmostOverlayFirstAndOffersToLeaveWhenNothingIsOpen) {
    LayerHall& lobby = enterLobby();
    // Bare nodes are enough here: the lobby removes whatever lies in these layers without the node
    // handling the key itself.
    auto alert = engine::Node::create();
    auto popup = engine::Node::create();
    game.alertLayer->addChild(alert);
    game.tipLayer->addChild(popup);

    testsupport::pressBack();
    EXPECT_FALSE(alert->parent()) << "alerts first";
    EXPECT_TRUE(popup->parent());
    testsupport::pressBack();
    EXPECT_FALSE(popup->parent());
    EXPECT_FALSE(lobby.layerview);

    // The promotion of the activity button lies on the lobby layer: the key goes past it.
    switches({"ACTIVITY_FLAG"});
    // The lobby is built anew because the bar is laid out from the switches. With ACTIVITY_FLAG
    // alone, index 1 is the activity button; without any switch the same index is the task button.
    LayerHall& again = enterLobby();
    testsupport::tap(*again.bottomButtons[1]);
    ASSERT_TRUE(testsupport::findAll<LayerRechargeActivities>(again).size() == 1);
    testsupport::pressBack();
    auto offer = std::dynamic_pointer_cast<LayerBackStay>(game.tipLayer->getChildByTag(TAG::POP_VIEW));
    ASSERT_TRUE(offer) << "nothing in the overlays: the leave offer";
    EXPECT_EQ(testsupport::findAll<LayerRechargeActivities>(again).size(), 1u);

    // Its leave button saves and ends the application.
    int exits = 0;
    // exitStep() gives a reference to the function that ends the application. It is replaced by a
    // counter so that the tap does not end the test run, and the saved copy is put back
    // afterwards.
    auto saved = LayerHall::exitStep();
    LayerHall::exitStep() = [&] { ++exits; };
    testsupport::tap(*offer->leaveButton());
    LayerHall::exitStep() = saved;
    EXPECT_EQ(exits, 1);
}

TEST_F(LayerHallTest, InAChannelsOwnLoginItsExitDialogDecidesWhetherTheLeaveOfferOpens) {
    // The host lives on this function's stack while the game holds a plain pointer to it, so the
    // pointer is cleared at the end, before the host goes away.
    engine::DesktopNativeHost host{director.scheduler(), engine::Device::shared()};
    game.nativeHost = &host;
    engine::Device::shared().setPlatform("android");
    game.LoginThird = "t";
    enterLobby();
    // "true" has to come first: it must leave no offer behind, whereas the offer opened by "false"
    // stays in the tip layer and would be found in a later round.
    for (const char* answer : {"true", "false"}) {
        SCOPED_TRACE(answer);
        host.clearCalls();
        testsupport::pressBack();
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(host.calls()[0].method, "gameExit");
        // The channel answers later, not within the call, so the lobby can decide only after the
        // pump below.
        host.answerLater(0, answer);
        pumpFor(0.1);
        const bool offered = std::dynamic_pointer_cast<LayerBackStay>(game.tipLayer->getChildByTag(TAG::POP_VIEW)) != nullptr;
        EXPECT_EQ(offered, std::string(answer) == "false") << "\"true\": the channel has handled the exit";
    }
    game.nativeHost = nullptr;
    engine::Device::shared().reset();
}

TEST_F(LayerHallTest, TheBackKeyGoesToTheNewestListedScreenAndTogglesTheSlotGameQuestion) {
    LayerHall& lobby = enterLobby();
    // This popup is a listed screen of its own, unlike the bare nodes of the test above, so it
    // receives the key before the lobby does.
    auto rewards = LayerLoginRewards::create(1, nullptr);
    game.tipLayer->addChild(rewards, 999);
    frame();
    testsupport::pressBack();
    EXPECT_FALSE(rewards->parent()) << "the sign-in popup takes the key";
    EXPECT_FALSE(game.tipLayer->getChildByTag(TAG::POP_VIEW)) << "and the lobby did not see it";

    // A slot game under way: the first press asks, the second takes the question away.
    auto slot = LayerPullBa::create();
    game.tipLayer->addChild(slot, 99);
    // The slot machine is put in place by hand. The lobby needs its own pointer to it as well as
    // the child in the tip layer, and game.pullBa set to 1 marks a game under way.
    lobby.pullBa = slot;
    game.pullBa = 1;
    testsupport::pressBack();
    ASSERT_TRUE(std::dynamic_pointer_cast<DialogBack>(lobby.pullbatip));
    EXPECT_TRUE(lobby.pullbatip->parent());
    testsupport::pressBack();
    // The pointer is emptied as well as the dialog removed, which is what lets a later press ask
    // again. The slot machine stays open throughout.
    EXPECT_FALSE(lobby.pullbatip);
    EXPECT_TRUE(slot->parent());

    // No game under way: the slot machine closes at once.
    game.pullBa = 0;
    testsupport::pressBack();
    EXPECT_FALSE(slot->parent());
    // Closing the machine uses up the press, so the leave offer does not follow from the same key.
    EXPECT_FALSE(game.tipLayer->getChildByTag(TAG::POP_VIEW));
}

TEST_F(LayerHallTest, TheBottomBarPacksTheButtonsItShows) {
    struct Case {
        std::vector<std::string> switches;
        std::size_t shown;
    };
    // Two buttons are there without any switch and each switch adds one, so the four of the last
    // case make six.
    for (const Case& c : std::vector<Case>{
             {{}, 2},
             {{"FRIENDS_FLAG"}, 3},
             {{"ACTIVITY_FLAG", "FRIENDS_FLAG", "RANKING_FLAG", "MORE_BUTTONS_FLAG"}, 6},
         }) {
        switches(c.switches);
        LayerHall& lobby = enterLobby();
        ASSERT_EQ(lobby.bottomButtons.size(), c.shown);
        // Positions follow the index among the buttons shown, so a hidden one leaves no gap: the
        // first is at 50, the second at 145, the sixth at 525.
        for (std::size_t i = 0; i < c.shown; ++i)
            EXPECT_FLOAT_EQ(lobby.bottomButtons[i]->position().x, 50 + 95 * static_cast<float>(i)) << i;
    }
}

TEST_F(LayerHallTest, BadgesShowTheirCountsAndTheFriendBadgeShrinksPastAHundred) {
    switches({"FRIENDS_FLAG"});
    LayerHall& lobby = enterLobby();
    ASSERT_TRUE(lobby.friMsgNumLab);
    EXPECT_FALSE(lobby.friendMsgNotice->isVisible());
    // 150 is past the limit, so the text stops at "100+" and is drawn at half scale. The event
    // makes the lobby read the new total; further down setFriendMsgNumString() is called directly
    // instead.
    game.totalFriendTipNum = 150;
    Net.dispatchEvent(NetConnection::FRIENDMSGEVENT, 20002);
    EXPECT_TRUE(lobby.friendMsgNotice->isVisible());
    EXPECT_EQ(lobby.friMsgNumLab->string(), "100+");
    EXPECT_FLOAT_EQ(lobby.friMsgNumLab->scaleX(), 0.5f);
    game.totalFriendTipNum = 5;
    lobby.setFriendMsgNumString();
    EXPECT_EQ(lobby.friMsgNumLab->string(), "5");
    // It is the same label as before, so the scale has to be set back to 1 for short numbers or
    // "5" would stay at half size.
    EXPECT_FLOAT_EQ(lobby.friMsgNumLab->scaleX(), 1.0f);

    // The badge shows the sum over the entries, here 2 + 0 + 1 = 3. It hides when the sum is 0,
    // even though the entries are still present.
    game.taskNumTb = {{1, 2}, {2, 0}, {3, 1}};
    lobby.setTaskNumString();
    EXPECT_EQ(game.taskNum, 3);
    EXPECT_TRUE(lobby.notice->isVisible());
    EXPECT_EQ(lobby.taskNumLab->string(), "3");
    game.taskNumTb = {{1, 0}, {2, 0}, {3, 0}};
    lobby.setTaskNumString();
    EXPECT_FALSE(lobby.notice->isVisible());
}

TEST_F(LayerHallTest, AGiftForTheOwnPlayerCountsAndOthersOrOddEventsChangeNothing) {
    enterLobby();
    game.toastLayer->removeAllChildren();  // the online count asked before any connection
    game.player["flower"] = 2;
    // The whole record is kept for comparison, so a field added by an odd event is noticed as well
    // as a changed one.
    const json before = game.player;
    // In turn: another player's uid, no uid, a uid that is text, an unknown gift, a gift id that
    // is text, and two payloads that are not objects. Each must be turned down before the record
    // is touched or a toast is shown.
    for (const json& odd : std::vector<json>{
             {{"targetUid", 20002}, {"nickname", "阿强"}, {"giftId", 1}, {"charm", 9}},
             {{"nickname", "阿强"}, {"giftId", 1}},
             {{"targetUid", "x"}, {"giftId", 1}},
             {{"targetUid", kOwnUid}, {"giftId", 9}},
             {{"targetUid", kOwnUid}, {"giftId", "flower"}},
             json::array({1, 2}),
             nullptr,
         }) {
        Net.dispatchEvent(NetConnection::GIFTEVENT, odd);
        EXPECT_EQ(game.player, before) << odd.dump();
    }
    EXPECT_TRUE(toastTexts().empty());

    // Task events without a task list, or with odd fields, change nothing either.
    for (const json& odd : std::vector<json>{{{"taskType", 5}}, {{"taskType", "five"}}, json::object(), nullptr})
        Net.dispatchEvent(NetConnection::TASKEVENT, odd);
    EXPECT_EQ(game.taskNum, 0);
    EXPECT_TRUE(toastTexts().empty());

    Net.dispatchEvent(NetConnection::GIFTEVENT, {{"targetUid", kOwnUid}, {"nickname", "阿强"}, {"giftId", 1}, {"charm", 9}});
    // Gift 1 raises the flowers by one, from 2 to 3, while charm becomes the 9 carried by the
    // event.
    EXPECT_EQ(game.player["flower"], 3);
    EXPECT_EQ(game.player["charm"], 9);
    // The list holds exactly one text, so nothing sent earlier in this test has left a toast
    // behind.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"【阿强】送了鲜花给你!"});
}

TEST_F(LayerHallTest, ATaskEventCompletesTheTasksOfItsAttributeAndRaisesTheBadge) {
    LayerHall& lobby = enterLobby();
    game.toastLayer->removeAllChildren();
    // The two tasks of attribute 5 differ in how often they must be done. One event brings the
    // first from 0 to its target of 1 and completes it, while the second moves to 1 of 3 and stays
    // open.
    game.taskList = json::array({
        {{"taskid", 1}, {"type", 1}, {"att", 5}, {"count", 0}, {"times", 1}, {"state", 0}, {"descr", "发送一次喇叭"}},
        {{"taskid", 2}, {"type", 2}, {"att", 5}, {"count", 0}, {"times", 3}, {"state", 0}, {"descr", "发送三次喇叭"}},
        {{"taskid", 3}, {"type", 1}, {"att", 3}, {"count", 0}, {"times", 1}, {"state", 0}, {"descr", "绑定帐号"}},
    });
    // Emptied together with the new list, so that no attribute entry from an earlier list remains.
    game.taskAttList = json::object();
    Net.dispatchEvent(NetConnection::TASKEVENT, {{"taskType", 7}});  // no task of that attribute
    EXPECT_EQ(game.taskNum, 0);

    Net.dispatchEvent(NetConnection::TASKEVENT, {{"taskType", 5}});
    EXPECT_EQ(game.taskList[0]["state"], 1);
    EXPECT_EQ(game.taskList[1]["count"], 1);
    // Only the completed task counts for the badge and has a toast; progress on the second one is
    // silent.
    EXPECT_EQ(game.taskNum, 1);
    EXPECT_TRUE(lobby.notice->isVisible());
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"完成任务发送一次喇叭"});

    // The account binding is done at once in the lobby, without a badge.
    Net.dispatchEvent(NetConnection::TASKEVENT, {{"taskType", 3}});
    // State 2 is reached without stopping at 1, the state that raised the badge above, so the
    // number stays as it was.
    EXPECT_EQ(game.taskList[2]["state"], 2);
    EXPECT_EQ(game.taskNum, 1);
}

TEST_F(LayerHallTest, FollowingIntoAPrivateTableFetchesTheListThenAsksForThePasswordOrOffersGold) {
    connect();
    auto tables = ts::private_script::installReplies(server);
    // Two tables fill a page, which puts the third on the second page and forces the lobby to ask
    // for more than one.
    tables->perPage = 2;
    tables->tables = {
        {.owner = 20002, .tableId = 4101, .needpwd = 1, .minVm = 0, .tableName = "好友局"},
        {.owner = 20002, .tableId = 4102, .needpwd = 0, .minVm = 900000, .tableName = "大局"},
        {.owner = static_cast<std::int32_t>(kOwnUid), .tableId = 4103, .needpwd = 1, .minVm = 0, .tableName = "我的局"},
    };
    game.player["wonCount"] = 60;  // past the beginners' gates of private tables
    game.player["vipType"] = 1;
    enterLobby();
    game.toastLayer->removeAllChildren();
    // The rest depends on this: with a list already filled, the first follow would not have to
    // fetch it.
    ASSERT_TRUE(game.privateList.empty()) << "the private list was never opened in this run";
    // Stands for the event of following a player to a table. Room 4 takes the way through the
    // private list, while room 2 at the end of the test does not.
    auto follow = [&](std::int64_t roomId, std::int64_t tableId, std::int64_t uid) {
        Net.dispatchEvent(NetConnection::ENTRYEVENT, {{"uid", uid}, {"roomId", roomId}, {"tableId", tableId}, {"type", 1}});
        settle();
    };
    // Searches from the newest request backwards, since several entries are sent in this test and
    // older ones remain recorded. With no entry at all it parses an empty body, so both ways
    // return the same type.
    auto lastEntry = [&] {
        const auto& all = server.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->id == NET_CONFIG::MSG_REQ_ENTER_ROOM) return room::parseEnterRequest(it->body);
        return room::parseEnterRequest({});
    };

    // A passworded table of a friend: the list is fetched, and the password is asked for
    // instead of an entry with an empty one that the server would refuse.
    std::size_t entries = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    follow(4, 4101, 20002);
    ASSERT_TRUE(pumpUntil([&] { return !testsupport::findAll<LayerPrivateCode>(*game.tipLayer).empty(); }));
    EXPECT_GE(server.count(NET_CONFIG::MSG_REQ_ROOM_LIST), 1u);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM), entries) << "no entry without the password";
    auto code = testsupport::findAll<LayerPrivateCode>(*game.tipLayer)[0];
    EXPECT_EQ(code->record()["tableId"], 4101);
    // The text goes in through the input method calls, as if typed, and the field is left before
    // the button is tapped.
    code->codeBox()->attachWithIME();
    code->codeBox()->insertText("8888");
    code->codeBox()->detachWithIME();
    testsupport::tap(*code->confirmButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ENTER_ROOM, entries));
    ASSERT_TRUE(lastEntry());
    EXPECT_EQ(lastEntry()->tableId, 4101);
    EXPECT_EQ(lastEntry()->password, "8888");

    // Too little gold for the table: the toast, and the offer to buy gold.
    game.tipLayer->removeAllChildren();
    entries = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    follow(4, 4102, 20002);
    pumpFor(0.3);
    // Table 4102 asks for 900000 gold, more than this player has. The check uses the fetched list,
    // so no entry request is needed to find out.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"金币不足，无法进入该房间"});
    auto offer = std::dynamic_pointer_cast<DialogBack>(game.tipLayer->getChildByTag(TAG::POP_VIEW));
    ASSERT_TRUE(offer) << "the purchase offer";
    EXPECT_TRUE(testsupport::showsText(*offer, "立即购买"));
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM), entries);

    // The own table on the list's second page, and a table the server does not list at all:
    // the list is read to its end, then the follow goes out.
    game.tipLayer->removeAllChildren();
    // Table 4103 is marked as needing a password, but its owner is the player, so no password is
    // asked for. Table 4199 is in no page, so the list cannot say anything against it and the
    // server is left to decide.
    for (std::int64_t table : {4103, 4199}) {
        SCOPED_TRACE(table);
        entries = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
        follow(4, table, 20002);
        ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ENTER_ROOM, entries));
        ASSERT_TRUE(lastEntry());
        EXPECT_EQ(lastEntry()->tableId, table);
        EXPECT_EQ(lastEntry()->followFlag, 1);
        EXPECT_EQ(lastEntry()->followedUid, 20002u);
        EXPECT_TRUE(testsupport::findAll<LayerPrivateCode>(*game.tipLayer).empty());
    }

    // No table open at all: the empty list page brings no answer, and the follow goes out
    // once the wait for it is over.
    tables->tables.clear();
    entries = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    follow(4, 4104, 20002);
    // One second before the wait ends nothing may have gone out. The next 1.2 seconds pass the end
    // by 0.2, and the follow must then be sent although no list arrived.
    pumpFor(LayerHall::kListWait - 1);
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM), entries);
    pumpFor(1.2);
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ENTER_ROOM, entries));
    EXPECT_EQ(lastEntry()->tableId, 4104);

    // Odd events send nothing.
    entries = server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM);
    // In turn: no room, a room given as text, and two payloads that are not objects.
    for (const json& odd : std::vector<json>{json{{"uid", 20002}}, json{{"roomId", "4"}}, json("x"), json()})
        Net.dispatchEvent(NetConnection::ENTRYEVENT, odd);
    settle();
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ENTER_ROOM), entries);

    // Any other room: the follow goes out at once.
    follow(2, 2207, 20003);
    // `entries` is still the count from before the odd events, which is right because they sent
    // nothing.
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_ENTER_ROOM, entries));
    auto request = lastEntry();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->level, 2);
    EXPECT_EQ(request->sessionId, 7001u);
    EXPECT_EQ(request->tableId, 2207);
    EXPECT_EQ(request->followFlag, 1);
    EXPECT_EQ(request->followedUid, 20003u);
    // The room followed into also becomes the game's current level.
    EXPECT_EQ(game.tableLevel, 2);
}

TEST_F(LayerHallTest, AfterTheBackKeyClosedTheTaskScreenANewTaskListDoesNotReachIt) {
    connect();
    LayerHall& lobby = enterLobby();
    testsupport::tap(*lobby.bottomButtons[1]);  // the task button
    auto screens = testsupport::findAll<LayerTask>(*game.tipLayer);
    ASSERT_EQ(screens.size(), 1u);
    // Holding the pointer keeps the closed screen alive. Otherwise it could be gone by the time
    // the list arrives, and the test would show nothing about a screen that still exists.
    auto closed = screens[0];
    ASSERT_TRUE(closed->shown().empty());
    testsupport::pressBack();
    EXPECT_FALSE(closed->parent());
    // The lobby must also drop its own pointer, or it would still have a removed screen to pass
    // the new list to.
    EXPECT_FALSE(lobby.taskLayer);

    // The task list arrives: it is kept, and the removed screen lists nothing of it.
    deliver(NET_CONFIG::MSG_RESP_TASK_LIST, ts::task_script::taskListBody({{1, 1}, {2, 0}}),
            [] { return game.taskList.is_array() && !game.taskList.empty(); });
    EXPECT_TRUE(closed->shown().empty());
}

TEST_F(LayerHallTest, LobbyButtonsStayDimWhileTheFingerIsOnThemAndTheVipBadgeNeedsALevel) {
    LayerHall& lobby = enterLobby();
    // The update button is not part of the plain lobby. It has to be added first and is then
    // looked up by its name.
    lobby.addUpdateAnim();
    auto update = std::dynamic_pointer_cast<engine::Button>(lobby.getChildByName(HallUpdate::kButtonName));
    ASSERT_TRUE(update);
    const std::vector<std::pair<const char*, std::shared_ptr<engine::Button>>> buttons = {
        {"shop", lobby.bottomButtons[0]}, {"bank", lobby.topButtons[0]}, {"update", update}};
    for (const auto& [what, button] : buttons) {
        SCOPED_TRACE(what);
        const engine::Vec2 at = testsupport::centreOf(*button);
        testsupport::touchAt(engine::TouchEvent::Phase::Began, at);
        EXPECT_EQ(button->opacity(), 180);
        // A finger is rarely still, so a move of 2 by 1 that stays on the button must not end the
        // dimming; only lifting the finger does.
        testsupport::touchAt(engine::TouchEvent::Phase::Moved, {at.x + 2, at.y + 1});
        EXPECT_EQ(button->opacity(), 180) << "still held";
        testsupport::touchAt(engine::TouchEvent::Phase::Ended, {at.x + 2, at.y + 1});
        EXPECT_EQ(button->opacity(), 255);
        // Lifting the finger on the button counts as a tap and may open a screen. That screen is
        // removed so it does not cover the button tried next.
        game.tipLayer->removeAllChildren();
    }

    EXPECT_TRUE(lobby.vipicon) << "VIP level 0 has its badge";
    // A missing level is different from level 0: the field is erased, not set to zero, and the
    // lobby is built again to read it.
    game.player.erase("vipType");
    EXPECT_FALSE(enterLobby().vipicon) << "a record without a level shows none";
}

TEST_F(LayerHallTest, OnANarrowScreenTheLobbyLiesInsideTheVisibleArea) {
    for (const float width : {640.0f, 800.0f, 960.0f}) {
        SCOPED_TRACE(width);
        // The size is set before the lobby is built, so the lobby places its parts for that width.
        director.setFrameSize({width, 480});
        LayerHall& lobby = enterLobby();
        // Positions are measured from the edges of the visible area, not from 0 and 800 of the
        // design frame, so the same distances of 32 and 40 must hold at each width.
        const float left = director.visibleOrigin().x, right = left + director.visibleSize().width;
        EXPECT_FLOAT_EQ(testsupport::centreOf(*lobby.playerIconBoard).x, left + 32) << "the avatar at the top left";
        EXPECT_FLOAT_EQ(testsupport::centreOf(*lobby.topButtons[0]).x, right - 40) << "the bank button 40 from the right";
        EXPECT_LT(testsupport::centreOf(*lobby.quickBtn).x, right);
        EXPECT_GT(testsupport::centreOf(*lobby.bottomButtons[0]).x, left);
    }
    // The director goes back to the usual frame size once the loop is done.
    director.setFrameSize({800, 480});
}

TEST_F(LayerHallTest, BeforeExitRunsEverySaveEvenWhenOneFailsAndThenEnds) {
    enterLobby();
    auto& lobby = *dynamic_cast<LayerHall*>(game.curLayer.get());
    // A chat message and a play record are prepared so that both saves have something to write;
    // the record's file is the proof that saving went on.
    utils::friendMsgList[20002] = json::array({json::array({20002, 1, "hi"})});
    utils::addPlayRecord({{"id", 1}});
    // The friend chat cannot be written: its file name is taken by a folder.
    const std::string folderPath = engine::FileUtils::shared().writablePath();
    // A folder with exactly the name of the chat file makes opening that file for writing fail,
    // without touching the play record, whose file has another name.
    std::filesystem::create_directories(folderPath + "friendchat" + std::to_string(kOwnUid) + ".txt");
    std::string log;
    // The capture writes into a local string through a pointer, so it is switched off before that
    // string goes out of scope.
    engine::log::setCapture(&log);
    int exits = 0;
    auto saved = LayerHall::exitStep();
    LayerHall::exitStep() = [&] { ++exits; };
    lobby.beforeExit();
    LayerHall::exitStep() = saved;
    engine::log::setCapture(nullptr);
    EXPECT_EQ(exits, 1);
    // The failure must leave a trace in the log and must not stop beforeExit() from reaching the
    // exit step, which is counted once.
    EXPECT_NE(log.find("friend chat"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(folderPath + "playRecord" + std::to_string(kOwnUid) + ".txt"))
        << "the saves after the failed one still ran";
}

TEST_F(LayerHallTest, OddPlayerValuesStillBuildAReadableBar) {
    struct Case {
        const char* what;
        json nickname;
        json gold;
        std::string goldText;
    };
    const std::string longName(200, 'a');
    // An empty goldText means that the exact text is not compared, only that there is one. The
    // bytes that are not UTF-8 are given with their length of 3, so the string is exactly those
    // bytes. In the last row the nickname is a number and the gold a text, which must read as 0.
    for (const Case& c : std::vector<Case>{
             {"gold near the top of 64 bits", "玩家一", 9'223'372'036'854'775'000LL, ""},
             {"a nickname of 200 bytes", longName, 0, "0"},
             {"a nickname that is not UTF-8", std::string("\xff\xfe\x41", 3), 100, "100"},
             {"fields of the wrong type", 42, "lots", "0"},
         }) {
        SCOPED_TRACE(c.what);
        game.player["nickname"] = c.nickname;
        game.player["vm"] = c.gold;
        LayerHall& lobby = enterLobby();
        auto bar = lobby.getChildByTag(TAG::PLAYER_INFO);
        ASSERT_TRUE(bar);
        auto name = std::dynamic_pointer_cast<engine::Label>(bar->getChildByTag(TAG::PLAYER_NAME));
        auto gold = std::dynamic_pointer_cast<engine::Label>(bar->getChildByTag(TAG::PLAYER_VM));
        ASSERT_TRUE(name && gold);
        // size() counts bytes, not characters: the 9 bytes of 玩家一 fit as they are, while the 200
        // letters have to be cut.
        EXPECT_LE(name->string().size(), 12u);
        if (!c.goldText.empty()) { EXPECT_EQ(gold->string(), c.goldText); }
        EXPECT_FALSE(gold->string().empty());
    }
}

// The lobby's diamond and first-purchase buttons open their screens through the pay openers,
// the one path every caller shares.
TEST_F(LayerHallTest, TheDiamondAndFirstPurchaseButtonsOpenThroughThePayOpeners) {
    switches({"FIRST_PAY"});
    // The pack counts as not yet bought. Together with the FIRST_PAY switch this makes the lobby
    // build the first-purchase button, so both are set before enterLobby().
    game.player["firstGoods"] = 0;
    game.PayThird = "f";
    const auto goods = [](const char* id, int price) {
        return json{{"goodsId", id}, {"price", price}, {"goodsName2", std::string(id) + "钻石"}, {"describe", ""}};
    };
    game.tgoodsConfig = json::array({goods("5001", 600)});
    LayerHall& lobby = enterLobby();
    // The daily popups go into the same layer as the pay screens. They are cleared away first so
    // that opened() finds what the tap has opened.
    walkDailyChain();
    game.tipLayer->removeAllChildren();
    // The newest child is the screen just opened. With none it returns null, the cast below stays
    // null, and the ASSERT reports it.
    const auto opened = [] { return game.tipLayer->children().empty() ? nullptr : game.tipLayer->children().back(); };
    auto diamond = testsupport::findByName(lobby, "diamondTopUp");
    auto firstPay = testsupport::findByName(lobby, "firstPayBtn");
    ASSERT_TRUE(diamond && firstPay);

    // One diamond goods: it is the one preselected, so the window can pay.
    testsupport::tap(*diamond);
    auto window = std::dynamic_pointer_cast<LayerPay>(opened());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->localZOrder(), 999);
    // Positions count from 1. A single goods entry is position 1; once a second one is added, the
    // second is preselected.
    EXPECT_EQ(window->selectedPosition(), 1);
    EXPECT_EQ(window->args().paySource, Constants::PAYSOURCE::HALL_FIRST);
    window->removeFromParent();

    game.tgoodsConfig.push_back(goods("5002", 3000));
    testsupport::tap(*diamond);
    window = std::dynamic_pointer_cast<LayerPay>(opened());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->selectedPosition(), 2);
    window->removeFromParent();

    // The same button now leads to another screen. The value is read at the tap, as the lobby is
    // not built again after the change.
    game.PayThird = "t";
    testsupport::tap(*diamond);
    EXPECT_TRUE(std::dynamic_pointer_cast<LayerThirdDiamond>(opened()));
    game.tipLayer->removeAllChildren();

    testsupport::tap(*firstPay);
    auto offer = std::dynamic_pointer_cast<LayerFirstPay>(opened());
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->tag(), TAG::PLAYER_INFO_VIEW);
    EXPECT_EQ(offer->localZOrder(), 999);
}

TEST_F(LayerHallTest, RemoveFirstNodeDropsAShownPackOnlyAndReloadSwapsTheLayer) {
    LayerHall& plain = enterLobby();
    plain.removeFirstNode();  // never shown: nothing happens
    EXPECT_FALSE(plain.firstNode);

    switches({"FIRST_PAY"});
    game.player["firstGoods"] = 0;
    LayerHall& lobby = enterLobby();
    ASSERT_TRUE(lobby.firstNode);
    // The pointer is taken before the removal, so the pack can still be asked for its parent
    // afterwards, whatever the lobby does with its own.
    auto pack = lobby.firstNode;
    lobby.removeFirstNode();
    EXPECT_FALSE(pack->parent());

    auto* scene = hallScene();
    ASSERT_TRUE(scene);
    // Holding the old layer keeps it alive through the reload, so its address cannot be reused and
    // the comparison with the new layer means what it says.
    const auto old = scene->layer();
    scene->reload();
    EXPECT_NE(scene->layer(), old);
    EXPECT_EQ(game.curLayer, scene->layer());
    EXPECT_FALSE(old->parent());
    EXPECT_EQ(scene->backListeners().size(), 1u) << "the old layer left the list, the new one joined";
}

}  // namespace
