/*
 * Tests the friends screen through taps, drags, friend events and scripted server replies. The
 * fixture fills the global friend list and its state map, opens a LayerFriend on the tip layer and
 * runs frames, after which the tests look up rows and buttons by uid and name. They cover sorting,
 * loading rows on release, search, invite and trace, badges, the rivals tab, the merge of user
 * details, and broken data. The list has to be filled before open(), because the screen makes its
 * first rows from it; later changes reach the screen through events or update().
 */
#include <gtest/gtest.h>

#include "UserWorld.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "MainLayer.h"
#include "user/FriendScreens.h"
#include "user/AddFriendGiftLayer.h"
#include "user/LayerFriend.h"
#include "user/LayerUserInfo.h"
#include "utils/Avatar.h"
#include "utils/CachedLists.h"
#include "engine/Sprite.h"

#include <fstream>
#include <iterator>

namespace user_test {
namespace {

using json = nlohmann::json;

json customerService() {
    return {{"uid", 1}, {"nickname", "客服MM"}, {"avatar", "-1"}, {"gender", 0}, {"online", 1}, {"descr", ""}};
}

// The nickname contains the uid, so each is distinct, yet a search for the shared first character
// matches them all. With table and room 0 the friend is at no table.
json pal(std::int64_t uid, int online, std::int64_t lastChatTs = 0, std::int64_t vm = 0) {
    return {{"uid", uid},          {"nickname", "友" + std::to_string(uid)}, {"avatar", "0"}, {"gender", 1},
            {"online", online},    {"lastChatTs", lastChatTs},                 {"vm", vm},      {"tableId", 0},
            {"roomId", 0},         {"descr", "0"}};
}

std::vector<std::int64_t> uids(const json& list) {
    std::vector<std::int64_t> out;
    for (const auto& r : list) out.push_back(r["uid"].get<std::int64_t>());
    return out;
}

// The test keeps its own pointer to the screen, so it can still ask for parent() after the screen
// has closed itself.
class Friends : public UserWorld {
protected:
    // The customer-service contact and `count - 1` offline friends 30000001.. in that order.
    void giveFriends(int count) {
        game.friendList = json::array({customerService()});
        // Falling gold keeps the list in the order made when the screen sorts it: friend 1 has
        // 999, friend 2 has 998.
        for (int i = 1; i < count; ++i) game.friendList.push_back(pal(30000000 + i, 0, 0, 1000 - i));
        game.friendState = json::object();
        for (const auto& r : game.friendList) game.friendState[std::to_string(r["uid"].get<std::int64_t>())] = r;
    }
    // The new screen takes the place of the last one in `screen` but does not remove that one from
    // the tip layer; a test that opens twice must see the first one closed.
    std::shared_ptr<LayerFriend> open(int source = 1) {
        screen = std::make_shared<LayerFriend>(source);
        game.tipLayer->addChild(screen, LayerFriend::kDialogZ);
        pumpFor(0.2);
        return screen;
    }
    // Drags the friend list up by `by` points, starting on the row in its middle, and lets go.
    void dragList(float by) {
        // Starting on a row also shows that a drag is not taken for a tap on it.
        const engine::Vec2 from = testsupport::centreOf(*screen->friendView());
        testsupport::drag(from, {from.x, from.y + by}, 8);
        pumpFor(0.5);
    }
    // Returns false when the row or the named node is missing, so a test can assert on the tap
    // itself instead of crashing on a null node.
    bool tapIn(const engine::NodePtr& row, const std::string& name) {
        if (!row) return false;
        auto node = testsupport::findByName(*row, name, true);
        if (!node) return false;
        testsupport::tap(*node);
        pumpFor(0.2);
        return true;
    }
    test_support::ScopedWritableFolder folder;
    std::shared_ptr<LayerFriend> screen;
};

// Each case differs in the key it is about while the keys before it are equal, so a wrong order
// points to one rule.
TEST_F(Friends, SortPutsCustomerServiceFirstThenOnlineUnreadLastChatAndGold) {
    const struct {
        const char* what;
        json list;
        json unread;
        std::vector<std::int64_t> order;
    } cases[] = {
        {"online with 0 unread before offline with 5", json::array({pal(11, 0), pal(12, 1)}), {{"11", 5}}, {12, 11}},
        {"equal unread: later lastChatTs first", json::array({pal(11, 1, 100), pal(12, 1, 200)}), {}, {12, 11}},
        {"equal times: more gold first", json::array({pal(11, 1, 100, 5), pal(12, 1, 100, 9)}), {}, {12, 11}},
        {"customer service first whatever its counts",
         json::array({pal(11, 1, 900, 9), json{{"uid", 1}, {"online", 0}}}), {{"11", 50}}, {1, 11}},
        {"missing keys count as 0 and keep their order",
         json::array({json{{"uid", 11}}, pal(12, 0, 0, 0), json{{"uid", 13}, {"online", 1}}, json{{"uid", 14}}}),
         {}, {13, 11, 12, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case with {} for its counts holds a null value, which is made an empty object here
        // because the counts are looked up by uid.
        game.FriendChatTipNum = c.unread.is_null() ? json::object() : c.unread;
        json list = c.list;
        LayerFriend::onSort(list, "lastChatTs", "vm");
        EXPECT_EQ(uids(list), c.order);
        json again = list;
        LayerFriend::onSort(again, "lastChatTs", "vm");
        EXPECT_EQ(uids(again), c.order) << "the same input gives the same order";
    }
}

// The first count is the one right after opening, each later one follows a drag to the end. For 20
// friends the last step adds only the two that remain after 18, and one more drag adds nothing.
TEST_F(Friends, RowsComeSixFirstThenThreeAtATimeAsTheLastRowIsDraggedIntoView) {
    const struct {
        int friends;
        std::vector<std::size_t> counts;
    } cases[] = {{20, {6, 9, 12, 15, 18, 20, 20}}, {7, {6, 7, 7}}, {4, {4, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friends);
        giveFriends(c.friends);
        open();
        EXPECT_EQ(screen->friendRowUids().size(), c.counts[0]);
        for (std::size_t i = 1; i < c.counts.size(); ++i) {
            // Far longer than the list, so that the last row is on screen at the release whatever
            // number of rows is loaded.
            dragList(2000);  // to the end of the list: a drag opens no chat
            EXPECT_EQ(screen->friendRowUids().size(), c.counts[i]);
        }
        EXPECT_EQ(screen->friendRowUids(), uids(game.friendList)) << "rows follow the sorted list";
        EXPECT_FALSE(game.FriendChatLayer);
        // Taken off before the next list opens, or two screens would lie on top of each other.
        screen->removeFromParent();
    }
}

// Rows are loaded by the release of a touch, not by the scrolling, so the test checks the count
// after a tap, after a short drag and around the end of a held one.
TEST_F(Friends, AReleaseLoadsOnlyWithTheLastRowOnScreenAndKeepsTheShownRowsInPlace) {
    giveFriends(20);
    open();
    // A tap on the first row opens its chat; the sixth row is below the view, so nothing loads.
    testsupport::tap(*testsupport::findByName(*screen->friendRow(1), "rowHit"));
    pumpFor(0.2);
    ASSERT_TRUE(game.FriendChatLayer);
    EXPECT_EQ(screen->friendRowUids().size(), 6u);
    game.FriendChatLayer->removeFromParent();  // the chat covers the screen and takes its touches
    pumpFor(0.1);
    // A short drag that leaves the sixth row below the view loads nothing either.
    dragList(30);
    EXPECT_EQ(screen->friendRowUids().size(), 6u);

    // Held at the end of the list, the sixth row stays where it is while rows 7 to 9 come.
    auto sixth = screen->friendRow(screen->friendRowUids()[5]);
    // The touch is sent in parts, 8 moves of 40 points, so that the sixth row can be measured
    // while the finger is still down.
    const engine::Vec2 from = testsupport::centreOf(*screen->friendView());
    testsupport::touchAt(engine::TouchEvent::Phase::Began, from);
    for (int i = 1; i <= 8; ++i) testsupport::touchAt(engine::TouchEvent::Phase::Moved, {from.x, from.y + i * 40.0f});
    pumpFor(0.1);
    // The reference for the three checks below: right after the release, a second later, and after
    // a rebuild.
    const engine::Vec2 before = testsupport::centreOf(*sixth);
    testsupport::touchAt(engine::TouchEvent::Phase::Ended, {from.x, from.y + 320});
    EXPECT_EQ(screen->friendRowUids().size(), 9u);
    EXPECT_NEAR(testsupport::centreOf(*sixth).y, before.y, 1.0f);
    pumpFor(1);
    EXPECT_NEAR(testsupport::centreOf(*sixth).y, before.y, 1.0f) << "no spring back over the new rows";

    // A status change rebuilds as many rows as were shown, at the remembered offset.
    Net.dispatchEvent(NetConnection::FRIENDEVENT, 2);
    EXPECT_EQ(screen->friendRowUids().size(), 9u);
    EXPECT_NEAR(testsupport::centreOf(*screen->friendRow(screen->friendRowUids()[5])).y, before.y, 1.0f);
}

// The argument of friendRow is a uid, not a position: 1 is the customer-service contact.
TEST_F(Friends, ATapOnARowOpensTheChatWithThatFriend) {
    giveFriends(3);
    open();
    testsupport::tap(*testsupport::findByName(*screen->friendRow(1), "rowHit"));
    pumpFor(0.2);
    auto chat = std::dynamic_pointer_cast<FriendChatLayer>(game.FriendChatLayer);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->uid(), 1);
}

TEST_F(Friends, SearchChecksTheTextThenLooksLocallyThenAsksTheServer) {
    giveFriends(3);
    // The nickname holds a dot and an open bracket, which would mean something else if the search
    // text were used as a pattern.
    game.friendList.push_back(pal(30000077, 0));
    game.friendList.back()["nickname"] = "xa.b[y";
    open();
    // Each text is turned down with its own toast, and the screen stays on the friends tab with no
    // result row. Seven digits and a leading zero both fail as a uid; letters that match no
    // nickname get the text for an unknown name.
    const struct {
        std::string text;
        const char* toast;
    } refused[] = {
        {"", LayerFriend::kEmptyText},
        {std::to_string(kOwnUid), LayerFriend::kSelfText},
        {"自己", LayerFriend::kSelfText},
        {"abc", LayerFriend::kNoNameText},
        {"1234567", LayerFriend::kFormatText},
        {"01234567", LayerFriend::kFormatText},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        screen->addFriend(c.text);
        pumpFor(0.1);
        EXPECT_TRUE(toasted(c.toast));
        EXPECT_FALSE(screen->searchRow());
        EXPECT_EQ(screen->selectedIndex(), 1);
    }
    // The refusals above are all decided on the client.
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_USER_DETAIL), 0u);

    // This is a plain part of "xa.b[y". Read as a regular expression it would be an error because
    // of the unclosed bracket.
    screen->addFriend("a.b[");
    ASSERT_TRUE(screen->searchRow()) << "matched literally";
    EXPECT_EQ(screen->searchRow()->name(), "row30000077");
    // While a result is shown neither tab is selected, so the index is 0; going back selects the
    // friends tab again.
    EXPECT_EQ(screen->selectedIndex(), 0);
    EXPECT_TRUE(testsupport::findByName(*screen->searchRow(), "add"));
    tapIn(screen->searchRow(), "back");
    EXPECT_FALSE(screen->searchRow());
    EXPECT_EQ(screen->selectedIndex(), 1);

    screen->addFriend("友");  // two friends match: the first in list order
    ASSERT_TRUE(screen->searchRow());
    EXPECT_EQ(screen->searchRow()->name(), "row30000001");
    // Choosing a tab drops the result just as its back button does.
    screen->selectTab(1);
    EXPECT_FALSE(screen->searchRow());

}

// The four contacts differ in what the invite depends on: customer service is online but never
// invited, 30000011 sits at a private table in room 4, 30000012 is offline, and only 30000010
// qualifies. The trace button does not appear in this mode.
TEST_F(Friends, SourceTwoInvitesOnlineFriendsNotAtAPrivateTable) {
    giveFriends(1);
    game.friendList.push_back(pal(30000010, 1));
    game.friendList.push_back(pal(30000011, 1));
    game.friendList.back()["roomId"] = 4;
    game.friendList.back()["tableId"] = 7;
    game.friendList.push_back(pal(30000012, 0));
    open(2);
    EXPECT_FALSE(testsupport::findByName(*screen, "tab2"));
    EXPECT_FALSE(testsupport::findByName(*screen->friendRow(1), "invite"));
    EXPECT_FALSE(testsupport::findByName(*screen->friendRow(30000011), "invite"));
    EXPECT_FALSE(testsupport::findByName(*screen->friendRow(30000012), "invite"));
    EXPECT_FALSE(testsupport::findByName(*screen->friendRow(30000010), "trace"));

    // The scripted server answers 0 for a refusal and 1 for a sent invitation. Only the second
    // brings the toast, while both close the screen.
    friends->inviteResult = 0;
    ASSERT_TRUE(tapIn(screen->friendRow(30000010), "invite"));
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_INVITE_FRIEND_GAME, 1));
    EXPECT_EQ(game.tableLevel, 4);
    pumpFor(0.5);
    EXPECT_FALSE(screen->parent()) << "a refusal closes the screen too";
    EXPECT_FALSE(toasted(LayerFriend::kInvitedText));

    friends->inviteResult = 1;
    // The first screen has closed itself, so a new one is needed. The request count runs on across
    // both, hence 2 below.
    open(2);
    ASSERT_TRUE(tapIn(screen->friendRow(30000010), "invite"));
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_INVITE_FRIEND_GAME, 2));
    // The request body starts with the uid of the invited friend.
    auto r = reader(lastBody(NET_CONFIG::MSG_REQ_INVITE_FRIEND_GAME));
    EXPECT_EQ(r.readInt(), 30000010);
    pumpFor(0.5);
    EXPECT_TRUE(toasted(LayerFriend::kInvitedText));
    EXPECT_FALSE(screen->parent());
}

// Both friends are online at a table; only the room tells them apart. Room 2 has a name to show
// and can be entered, room 0 cannot.
TEST_F(Friends, TraceOnlyForAFriendAtATableOfAKnownRoomAndItDispatchesTheEntry) {
    giveFriends(1);
    game.friendList.push_back(pal(30000010, 1));
    game.friendList.back()["tableId"] = 33;
    game.friendList.back()["roomId"] = 2;
    game.friendList.push_back(pal(30000011, 1));
    game.friendList.back()["tableId"] = 34;  // room 0
    game.rooms[2]["roomName"] = "初级场";
    json entry;
    // Catches the entry event so that its fields can be compared. The listener writes to a local
    // variable, so it has to be removed before the test returns.
    auto handle = Net.addEventListener(NetConnection::ENTRYEVENT, [&](const json& d) { entry = d; });
    open();
    EXPECT_FALSE(testsupport::findByName(*screen->friendRow(30000011), "trace"));
    EXPECT_TRUE(testsupport::findLabel(*screen->friendRow(30000010), "在线-初级场"));
    ASSERT_TRUE(tapIn(screen->friendRow(30000010), "trace"));
    EXPECT_EQ(entry, (json{{"uid", 30000010}, {"roomId", 2}, {"type", 1}, {"tableId", 33}}));
    Net.removeEventListener(handle);
}

TEST_F(Friends, TheBadgeShowsTheUnreadCountAndHidesAtZero) {
    giveFriends(8);
    open();
    // Looked up afresh for each check, and null as long as the row has no badge.
    auto badge = [&](std::int64_t uid) {
        return std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*screen->friendRow(uid), "badge"));
    };
    EXPECT_FALSE(badge(30000001));
    // Above 100 the text stops at "100+" and is drawn at half size, so that it fits the badge.
    game.FriendChatTipNum["30000001"] = 101;
    screen->update(std::int64_t{30000001});
    ASSERT_TRUE(badge(30000001));
    EXPECT_EQ(badge(30000001)->string(), "100+");
    EXPECT_FLOAT_EQ(badge(30000001)->scale(), 0.5f);
    game.FriendChatTipNum["30000001"] = 3;
    screen->update(std::int64_t{30000001});
    EXPECT_EQ(badge(30000001)->string(), "3");
    // A badge once made stays in the row and is only hidden, which is why this checks visibility
    // while the first check expects no node.
    game.FriendChatTipNum["30000001"] = 0;
    screen->update(std::int64_t{30000001});
    EXPECT_FALSE(badge(30000001)->isVisible());

    // Six rows are loaded and 30000007 would be the eighth. An update for it must neither fail nor
    // make the row early.
    game.FriendChatTipNum["30000007"] = 4;  // row 8 is not made yet
    screen->update(std::int64_t{30000007});
    EXPECT_FALSE(screen->friendRow(30000007));
}

// The chat knows the friends screen only as the main layer's open `layerFriend`.
TEST_F(Friends, OpeningAChatClearsThatFriendsBadgeOnTheOpenScreen) {
    giveFriends(3);
    open();
    auto lobby = std::make_shared<MainLayer>();
    // Opening a chat reaches the friends screen through the current layer, so the test needs a
    // main layer with the screen set in it; without these two lines the badge would stay.
    game.curLayer = lobby;
    lobby->layerFriend = screen;
    game.FriendChatTipNum["30000001"] = 3;
    // The total matches the friend's 3 unread lines, so reading them must bring it to 0.
    game.totalFriendTipNum = 3;
    screen->update(std::int64_t{30000001});
    auto badge = [&] {
        return std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*screen->friendRow(30000001), "badge"));
    };
    ASSERT_TRUE(badge() && badge()->isVisible());

    testsupport::tap(*testsupport::findByName(*screen->friendRow(30000001), "rowHit"));
    pumpFor(0.2);
    ASSERT_TRUE(std::dynamic_pointer_cast<FriendChatLayer>(game.FriendChatLayer));
    EXPECT_EQ(game.totalFriendTipNum, 0);
    EXPECT_FALSE(badge()->isVisible());
    // The game data is global and would otherwise keep the main layer, and through it the screen,
    // alive after the test.
    game.curLayer.reset();
}

// The kind of event decides the work: a record redraws its row, 2 rebuilds the list with as many
// rows as it showed, and 1 starts again with six.
TEST_F(Friends, FriendEventsRedrawARowOrRebuildTheList) {
    giveFriends(9);
    open();
    dragList(2000);
    ASSERT_EQ(screen->friendRowUids().size(), 9u);
    // Index 2 is the third place, the number the redrawn row must still show.
    json changed = game.friendList[2];
    changed["nickname"] = "新名字";
    Net.dispatchEvent(NetConnection::FRIENDEVENT, changed);
    auto row = screen->friendRow(changed["uid"].get<std::int64_t>());
    EXPECT_TRUE(testsupport::findLabel(*row, "新名字"));
    EXPECT_TRUE(testsupport::findLabel(*row, "3")) << "keeps its position number";

    // Only the record is changed here; the event then sorts it from the last place, 9, to place 2
    // behind customer service.
    game.friendList[8]["online"] = 1;
    Net.dispatchEvent(NetConnection::FRIENDEVENT, 2);
    EXPECT_EQ(screen->friendRowUids().size(), 9u) << "as many rows as it showed";
    EXPECT_EQ(screen->friendRowUids()[1], 30000008);
    Net.dispatchEvent(NetConnection::FRIENDEVENT, 1);
    EXPECT_EQ(screen->friendRowUids().size(), 6u);
}

// The server has 12 rivals, two more than the tab shows. Only number 3 is online at a table, which
// gives its row the revenge button.
TEST_F(Friends, TheRivalsTabAsksOnceAndShowsAtMostTenRows) {
    giveFriends(2);
    for (int i = 0; i < 12; ++i) {
        test_support::friend_script::FullFriend rival;
        rival.uid = 40000000 + i;
        rival.nickname = "敌" + std::to_string(i);
        rival.vm = 100 * i;
        rival.online = i == 3 ? 1 : 0;
        rival.tableId = i == 3 ? 8 : 0;
        rival.roomId = i == 3 ? 1 : 0;
        friends->rivals.push_back(rival);
    }
    open();
    screen->selectTab(2);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ENEMY_LIST, 1));
    pumpFor(0.5);
    ASSERT_TRUE(screen->rivalRow(40000003));
    EXPECT_TRUE(testsupport::findByName(*screen->rivalRow(40000003), "revenge"));
    std::size_t rows = 0;
    // Asks for each possible uid, since which rivals are left out depends on their order.
    for (int i = 0; i < 12; ++i) rows += screen->rivalRow(40000000 + i) ? 1 : 0;
    EXPECT_LE(rows, 10u);
    // Leaving and choosing the tab again must use the list already received.
    screen->selectTab(1);
    screen->selectTab(2);
    pumpFor(0.5);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_ENEMY_LIST), 1u);
}

TEST_F(Friends, TheScreenTakesEveryTouchAndItsCloseButtonEndsIt) {
    giveFriends(3);
    // Counts the taps that get through to a button as large as the whole design area, placed under
    // the screen.
    int below = 0;
    auto under = engine::Button::create("texture/common/blueBtn.png");
    under->setContentSize({800, 480});
    under->setPosition({400, 240});
    under->setClickCallback([&](engine::Widget&) { ++below; });
    game.tipLayer->addChild(under, 1);
    open();
    testsupport::tap(engine::Vec2{700, 60});  // the empty part of the list area
    testsupport::tap(engine::Vec2{75, 100});  // the tab column under the buttons
    pumpFor(0.2);
    EXPECT_EQ(below, 0);
    ASSERT_TRUE(tapIn(screen, "close"));
    EXPECT_FALSE(screen->parent());
    // Once the test gives up its pointer nothing else may hold the screen, or its event listener
    // would live on.
    std::weak_ptr<LayerFriend> gone = screen;
    screen.reset();
    EXPECT_TRUE(gone.expired());
    Net.dispatchEvent(NetConnection::FRIENDEVENT, 1);  // its listener went with it
    // The same point as the first tap above. It reaches the button now, which shows that the
    // screen was what held the earlier ones back.
    testsupport::tap(engine::Vec2{700, 60});
    EXPECT_EQ(below, 1);
}

// The avatars cover the three ways to a picture: the customer-service one, the default for each
// gender, and a value that is no valid avatar.
TEST_F(Friends, RowsDrawTheAvatarAndGenderMarkOfTheirRecord) {
    giveFriends(1);
    game.friendList.push_back(pal(30000031, 1));
    game.friendList.back()["gender"] = 0;
    game.friendList.push_back(pal(30000032, 1));
    game.friendList.push_back(pal(30000033, 0));
    game.friendList.back()["avatar"] = "../../outside";  // never a path: the default by gender
    open();
    const struct {
        std::int64_t uid;
        const char* picture;
        const char* mark;
    } cases[] = {{1, utils::ICON_KEFU, LayerFriend::kGirlMark},
                 {30000031, utils::ICON_FEMALE, LayerFriend::kGirlMark},
                 {30000032, utils::ICON_MALE, LayerFriend::kBoyMark},
                 {30000033, utils::ICON_MALE, LayerFriend::kBoyMark}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        auto row = screen->friendRow(c.uid);
        ASSERT_TRUE(row);
        auto avatar = std::dynamic_pointer_cast<engine::Sprite>(testsupport::findByName(*row, "avatar"));
        ASSERT_TRUE(avatar);
        EXPECT_EQ(avatar->source(), c.picture);
        // The scale is set from the picture's own size, so each avatar comes out 58 points wide.
        EXPECT_NEAR(avatar->contentSize().width * avatar->scaleX(), 58, 0.5);
        auto mark = std::dynamic_pointer_cast<engine::Sprite>(
            testsupport::findByName(*row, std::string(c.mark) == LayerFriend::kGirlMark ? "girl" : "boy"));
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->source(), c.mark);
    }
}

// One friend differs from the detail the server sends and one already matches it. The first must
// be merged, redrawn and saved, the second must cause no write at all.
TEST_F(Friends, AnAvatarTapMergesTheDetailIntoTheFriendAndSavesTheCache) {
    giveFriends(1);
    json stale = pal(30000010, 1, 0, 100);
    stale.erase("avatar");  // no avatar yet: merged even with nothing else changed
    stale["nickname"] = "旧名";
    game.friendList.push_back(stale);
    game.friendList.push_back(pal(30000011, 1, 0, 200));  // the same as its detail
    // giveFriends has put only the customer-service record in the state map, so the two friends
    // added since need their entries.
    for (const auto& r : game.friendList) game.friendState[std::to_string(r["uid"].get<std::int64_t>())] = r;
    // For 30000011 these values equal those of its record: the same name, 200 gold, gender 1 and
    // the same avatar and signature.
    for (const auto& [uid, nickname, vm] : {std::tuple{30000010, "新名", 999u}, {30000011, "友30000011", 200u}}) {
        test_support::user_detail_script::UserDetail d;
        d.uid = uid;
        d.nickname = nickname;
        d.vm = vm;
        d.gender = 1;
        d.avatar = "0";
        d.descr = "0";
        (*details)[uid] = d;
    }
    // A cache file that cannot be read: kept aside, never overwritten unseen.
    const std::string cache = folder.path() + "friend" + std::to_string(kOwnUid) + ".txt";
    // The temporary stream closes at the end of the statement, so the broken file is complete on
    // disk before the screen opens.
    std::ofstream(cache) << "{not json";
    open();

    tapIn(screen->friendRow(1), "icon");
    pumpFor(0.3);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_USER_DETAIL), 0u) << "the customer-service avatar does nothing";

    ASSERT_TRUE(tapIn(screen->friendRow(30000010), "icon"));
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_USER_DETAIL, 1));
    ASSERT_TRUE(pumpUntil([&] { return !all<LayerUserInfo>().empty(); }));
    EXPECT_EQ(reader(lastBody(NET_CONFIG::MSG_REQ_USER_DETAIL)).readInt(), 30000010);
    // Still the order from opening, 200 gold before 100: merging 999 does not sort the list again.
    // The merged record is therefore at index 2 and its row keeps the number 3.
    ASSERT_EQ(uids(game.friendList), (std::vector<std::int64_t>{1, 30000011, 30000010}));
    const json& merged = game.friendList[2];
    EXPECT_EQ(merged["nickname"], "新名");
    EXPECT_EQ(merged["vm"], 999);
    EXPECT_EQ(merged["avatar"], "0");
    EXPECT_EQ(merged["online"], 1) << "fields the detail lacks stay";
    EXPECT_FALSE(merged.contains("rm")) << "only the fields the friend record has";
    // The record is held in the list and in the state map, and both must get the merge.
    EXPECT_EQ(game.friendState["30000010"], merged);
    EXPECT_TRUE(testsupport::findLabel(*screen->friendRow(30000010), "新名")) << "its row is redrawn";
    EXPECT_TRUE(testsupport::findLabel(*screen->friendRow(30000010), "3")) << "with its number";
    // Reads the cache back from disk to show that the new name was written and not just held in
    // memory.
    const json saved = utils::getFriendList().first;
    ASSERT_TRUE(saved.is_array());
    bool found = false;
    for (const json& r : saved) found = found || (r.value("uid", 0) == 30000010 && r.value("nickname", "") == "新名");
    EXPECT_TRUE(found);
    std::ifstream aside(cache + ".bad");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{not json") << "nothing lost";

    EXPECT_FALSE(screen->searchBox()->isEnabled()) << "until the card closes";
    all<LayerUserInfo>().front()->close();
    EXPECT_TRUE(screen->searchBox()->isEnabled());

    // A friend whose record already matches its detail is not saved again.
    std::remove(cache.c_str());
    ASSERT_TRUE(tapIn(screen->friendRow(30000011), "icon"));
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_USER_DETAIL, 2));
    ASSERT_TRUE(pumpUntil([&] { return !all<LayerUserInfo>().empty(); }));
    EXPECT_FALSE(std::ifstream(cache).good());
}

TEST_F(Friends, AddFriendOpensTheDialogAndItsCloseBringsBackTheList) {
    giveFriends(3);
    open();
    // A result row is put up first, so that there is something for the closing dialog to clear.
    screen->addFriend("友");
    ASSERT_TRUE(screen->searchRow());
    ASSERT_TRUE(tapIn(screen, "addFriend"));
    auto dialogs = all<AddFriendGiftLayer>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(screen->searchBox()->isEnabled());
    ASSERT_TRUE(press("close"));
    pumpFor(0.3);
    EXPECT_TRUE(all<AddFriendGiftLayer>().empty());
    EXPECT_FALSE(screen->searchRow()) << "the search result goes";
    EXPECT_TRUE(screen->friendView()->isVisible());
    EXPECT_EQ(screen->selectedIndex(), 1);
    EXPECT_TRUE(screen->searchBox()->isEnabled());
}

// Records with missing or wrongly typed fields must still get rows, a state text and a place in
// the order. A reply cut short must leave the lists as they were.
TEST_F(Friends, BadRecordsAndRepliesBreakNothing) {
    giveFriends(1);
    const struct {
        const char* what;
        json record;
        const char* state;
    } records[] = {
        {"no online", {{"uid", 30000021}, {"nickname", "甲"}, {"lastChatTs", 5}, {"vm", 10}}, "离线"},
        {"no lastChatTs", {{"uid", 30000022}, {"nickname", "乙"}, {"online", 1}, {"vm", 10}}, "在线"},
        {"no vm", {{"uid", 30000023}, {"nickname", "丙"}, {"online", 1}, {"lastChatTs", 5}}, "在线"},
        {"texts and nulls", {{"uid", 30000024}, {"online", "x"}, {"vm", nullptr}, {"roomId", "9"}, {"tableId", 3}},
         "离线"},
    };
    for (const auto& r : records) game.friendList.push_back(r.record);
    open();
    // Five records fit in the first six rows, so no drag is needed to load them all.
    ASSERT_EQ(screen->friendRowUids().size(), 5u);
    for (const auto& r : records) {
        SCOPED_TRACE(r.what);
        auto row = screen->friendRow(r.record["uid"].get<std::int64_t>());
        ASSERT_TRUE(row);
        EXPECT_TRUE(testsupport::findLabel(*row, r.state));
        EXPECT_FALSE(testsupport::findByName(*row, "trace"));
    }
    // 30000023 and 30000022 are online, with last chats at 5 and 0. 30000021 is offline with 5,
    // and 30000024 comes last because its text for `online` counts as offline and it has no chat
    // time.
    EXPECT_EQ(screen->friendRowUids(), (std::vector<std::int64_t>{1, 30000023, 30000022, 30000021, 30000024}));

    // A rival list that announces more records than its body holds changes nothing.
    const json friendsBefore = game.friendList;
    screen->selectTab(2);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ENEMY_LIST, 1));
    // Lets the answer to the tab's own request, an empty list, come in first, so that the broken
    // reply is the last one handled.
    settle();
    test_support::friend_script::FullFriend rival;
    rival.uid = 40000001;
    rival.nickname = "敌";
    // The body holds two whole records but announces five. Not even the two readable ones may be
    // taken over.
    deliverAndSettle(NET_CONFIG::MSG_RESP_ENEMY_LIST_RESULT,
                     test_support::friend_script::enemyListBody({rival, rival}, 5));
    EXPECT_FALSE(screen->rivalRow(40000001));
    EXPECT_TRUE(game.enemyList.is_null() || game.enemyList.empty());
    EXPECT_EQ(game.friendList, friendsBefore);
    // The tab asks again on its next selection and shows the answer.
    friends->rivals = {rival};
    // The tab asks only when it has no rivals yet. The list is still empty here, so unlike after a
    // good answer, coming back sends a second request.
    screen->selectTab(1);
    screen->selectTab(2);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ENEMY_LIST, 2));
    ASSERT_TRUE(pumpUntil([&] { return screen->rivalRow(40000001) != nullptr; }));
    EXPECT_EQ(screen->friendRowUids().size(), 5u);
}

}  // namespace
}  // namespace user_test
