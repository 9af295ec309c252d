// A friend's status change remakes only that friend's row (the others move and are numbered
// again): after each change the list draws what the rows made again draw, scrolled the same.
#include <gtest/gtest.h>

#include <functional>

#include "UserWorld.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/NetFriend.h"
#include "support/FrameDraws.h"
#include "user/FriendChatLayer.h"
#include "user/LayerFriend.h"

namespace user_test {
namespace {

using json = nlohmann::json;
namespace fs = test_support::friend_script;

// No friend has the uid kFirst itself: friend i of giveFriends is kFirst + i and sits at index i
// of the list as made, because the customer-service record takes index 0. In the unsorted list
// kFirst + 9 is therefore in place 10.
constexpr std::int64_t kFirst = 30000000;

// Each test makes a list, opens the screen with a known number of rows, changes something and
// compares what drawn() captures with a second capture after rebuildFriendRows(). The rows made
// from scratch serve as the expected picture, so no drawing is written out by hand.
class FriendsInPlace : public UserWorld {
protected:
    // The customer-service contact and `count - 1` offline friends kFirst + 1.. by falling gold.
    void giveFriends(int count) {
        // A count of 0 leaves out the customer-service record too, which gives the empty list.
        game.friendList = count > 0 ? json::array({{{"uid", 1}, {"nickname", "客服MM"}, {"avatar", "-1"}, {"online", 1}}})
                                    : json::array();
        // Gold falls by one per friend, so with everyone offline and nothing unread the list is
        // already in sorted order. Gender and signature alternate, which makes neighbouring rows
        // draw differently.
        for (int i = 1; i < count; ++i)
            game.friendList.push_back({{"uid", kFirst + i}, {"nickname", "友" + std::to_string(i)}, {"avatar", "0"},
                                       {"gender", i % 2}, {"online", 0}, {"lastChatTs", 0}, {"vm", 1000 - i},
                                       {"tableId", 0}, {"roomId", 0}, {"descr", i % 2 ? "0" : "签名"}});
        // The state map gets its own copy of each record, keyed by the uid as text. A later edit
        // of a record in one of the two does not reach the other.
        game.friendState = json::object();
        for (const auto& r : game.friendList) game.friendState[std::to_string(r["uid"].get<std::int64_t>())] = r;
    }
    // Opens the screen and drags to the end of the list until `loaded` rows exist. Rows come six
    // first and then three per release, so 12 rows take two drags. `loaded` must not exceed the
    // length of the list, or the loop never ends.
    void open(std::size_t loaded) {
        screen = std::make_shared<LayerFriend>(1);
        game.tipLayer->addChild(screen, LayerFriend::kDialogZ);
        pumpFor(0.2);
        while (screen->friendRowUids().size() < loaded) {
            const engine::Vec2 from = testsupport::centreOf(*screen->friendView());
            testsupport::drag(from, {from.x, from.y + 2000}, 8);
            pumpFor(0.5);
        }
    }
    // Delivers the change as a server message instead of dispatching an event, so the list update
    // in the message's handling is tested along with the screen.
    void status(std::int64_t uid, std::int32_t tableId, std::uint8_t online) {
        deliverAndSettle(NET_CONFIG::MSG_NOTIFY_FRIEND_STATUS, fs::friendStatusBody(static_cast<std::int32_t>(uid), tableId, online));
    }
    // The draws are compared sorted, so the order of the row nodes among the view's children is
    // free. The order the user sees is held by `uids` and by what each row draws.
    struct Drawn {
        std::vector<std::string> draws;
        std::vector<std::int64_t> uids;
        engine::Vec2 scroll;
        engine::Size inner;
    };
    // The frame comes first so that the capture shows the state after the change, not the picture
    // of the frame before it.
    Drawn drawn() {
        frame();
        return {testsupport::sortedDraws(renderer), screen->friendRowUids(), screen->friendView()->innerContainerPosition(),
                screen->friendView()->innerContainerSize()};
    }

    test_support::ScopedWritableFolder folder;
    // The test owns the screen as well as the tip layer: removing it from its parent does not free
    // it until this pointer is cleared.
    std::shared_ptr<LayerFriend> screen;
};

TEST_F(FriendsInPlace, EachStatusChangeDrawsWhatTheRowsMadeAgainDraw) {
    struct Case {
        const char* name;
        int friends;
        std::size_t loaded;
        std::function<void()> change;
    };
    // The loaded counts are ones that open() reaches exactly: 6 plus a multiple of 3, or 0 for the
    // empty list.
    const std::vector<Case> cases = {
        {"a loaded friend comes online and moves up", 20, 12, [this] { status(kFirst + 9, 0, 1); }},
        {"online at a table: the trace button", 20, 12, [this] { status(kFirst + 4, 10001, 1); }},
        {"online, then offline again", 20, 12,
         [this] {
             // With 991 gold the friend goes from place 10 to place 2 and back to 10, so both
             // directions must leave the numbers right.
             status(kFirst + 9, 0, 1);
             status(kFirst + 9, 0, 0);
         }},
        {"a friend not loaded yet comes online", 20, 9, [this] { status(kFirst + 17, 0, 1); }},
        {"a loaded friend goes offline, out of the loaded rows", 20, 9,
         [this] {
             status(kFirst + 16, 0, 1);
             status(kFirst + 2, 0, 1);
             status(kFirst + 2, 0, 0);
         }},
        {"scrolled down, the first rows off-screen", 30, 18,
         [this] {
             screen->friendView()->jumpToBottom();
             // A jump is not a touch, so the release is made by hand: it has the screen remember
             // this offset, the one a rebuild scrolls back to.
             screen->releaseFriendRow(screen->friendRowUids().back(), 50, false);
             status(kFirst + 20, 0, 1);
         }},
        {"a new name, then a status change", 12, 9,
         [this] {
             // The event carries a whole record and redraws that friend's row. The notice after it
             // is for another friend, so the redrawn row has to be moved and numbered with the
             // rest.
             json renamed = game.friendList[3];
             renamed["nickname"] = "新名字";
             Net.dispatchEvent(NetConnection::FRIENDEVENT, renamed);
             status(kFirst + 5, 0, 1);
         }},
        {"unread lines move a friend up", 12, 9,
         [this] {
             // The notice repeats the status kFirst + 1 already has, so only the count can move a
             // row: 3 unread against 0 puts kFirst + 7 in place 2, ahead of friends with more
             // gold.
             game.FriendChatTipNum = {{std::to_string(kFirst + 7), 3}};
             status(kFirst + 1, 0, 0);
         }},
        {"a uid listed twice", 12, 9,
         [this] {
             // The copy goes to the end of the list without an event, so two records answer to
             // kFirst + 2 when its notice comes.
             game.friendList.push_back(game.friendList[2]);
             status(kFirst + 2, 0, 1);
         }},
        {"no friend at all", 0, 0, [] { Net.dispatchEvent(NetConnection::FRIENDEVENT, 2); }},
        {"removed and added friends", 12, 9,
         [this] {
             // One record goes and another comes before the status notice, so rows are taken out
             // and put in as well as moved.
             deliverAndSettle(NET_CONFIG::MSG_NOTIFY_DELETE_FRIEND, fs::deletedByBody(kFirst + 3));
             fs::FullFriend added;
             added.uid = kFirst + 50;
             added.nickname = "新朋友";
             added.online = 1;
             deliverAndSettle(NET_CONFIG::MSG_NOTIFY_SEND_ONE_FRIEND, fs::newFriendBody(added));
             status(kFirst + 6, 0, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the screen opens, since the unread case leaves a count behind that would
        // change the order in the next one.
        game.FriendChatTipNum = json::object();
        giveFriends(c.friends);
        open(c.loaded);
        c.change();
        // Captured before the rebuild, which replaces the rows under test.
        const Drawn inPlace = drawn();
        screen->rebuildFriendRows();
        const Drawn remade = drawn();
        EXPECT_EQ(inPlace.uids, remade.uids);
        EXPECT_EQ(inPlace.draws, remade.draws);
        EXPECT_EQ(inPlace.scroll, remade.scroll);
        EXPECT_EQ(inPlace.inner, remade.inner);
        // The old screen must be gone before the next case, or it would still listen to the friend
        // events and be drawn too.
        screen->removeFromParent();
        screen = nullptr;
        pumpFor(0.1);
    }
}

TEST_F(FriendsInPlace, AStatusChangeRemakesOnlyThatFriendsRow) {
    giveFriends(20);
    // All 20 rows are loaded, so each friend has a node to compare.
    open(20);
    // Holding the old nodes keeps them alive. A remade row can then never get the address of the
    // one it replaces, which would make it look kept.
    std::map<std::int64_t, engine::NodePtr> before;
    for (auto uid : screen->friendRowUids()) before[uid] = screen->friendRow(uid);

    status(kFirst + 15, 0, 1);
    // kFirst + 15 goes from place 16 to place 2, and the friends from places 2 to 15 each move
    // down by one, keeping their nodes but not their numbers.
    const auto uids = screen->friendRowUids();
    ASSERT_EQ(uids.size(), 20u);
    EXPECT_EQ(uids[1], kFirst + 15) << "online friends come first";
    for (std::size_t i = 0; i < uids.size(); ++i) {
        auto row = screen->friendRow(uids[i]);
        EXPECT_EQ(row->tag(), static_cast<int>(i) + 1);
        EXPECT_TRUE(testsupport::findLabel(*row, std::to_string(i + 1))) << "row " << i + 1 << " shows its number";
        if (uids[i] != kFirst + 15) {
            EXPECT_EQ(row, before[uids[i]]) << "friend " << uids[i] << " keeps its row";
        }
    }
    EXPECT_NE(screen->friendRow(kFirst + 15), before[kFirst + 15]);
    EXPECT_TRUE(testsupport::findLabel(*screen->friendRow(kFirst + 15), "在线"));
}

// A notice moves only the friends whose keys changed; the list must still come out in the
// order the whole list sorted after every event gives (ties kept in their order, unread
// counts changed behind the screen's back, a record the screen redrew).
TEST_F(FriendsInPlace, AfterEachNoticeTheListIsInTheOrderOfAWholeSort) {
    // The test's own copy of the list, changed alongside the real one and sorted whole after each
    // notice.
    json reference;
    const auto sortReference = [&] { LayerFriend::onSort(reference, "lastChatTs", "vm"); };
    // Sends the notice and makes the same change in the reference: table, room derived from the
    // table, and online state.
    const auto notice = [&](std::int64_t uid, std::int32_t tableId, std::uint8_t online) {
        status(uid, tableId, online);
        for (json& r : reference)
            if (r["uid"] == uid) {
                r["tableId"] = tableId;
                r["roomId"] = NetFriend::roomIdOf(tableId);
                r["online"] = online;
            }
        // Sorting after each notice matters because equals keep the order they had. In the ties
        // case 3, 8 and 12 end as 3, 12, 8: 12 and then 3 go online, and each lands ahead of 8 on
        // its return. One sort at the end would give 3, 8, 12.
        sortReference();
    };
    const auto uidsOf = [](const json& list) {
        std::vector<std::int64_t> out;
        for (const json& r : list) out.push_back(r["uid"].get<std::int64_t>());
        return out;
    };
    struct Case {
        const char* name;
        std::function<void()> events;
        std::function<void()> before = [] {};  // on the list, before the screen opens
    };
    const std::vector<Case> cases = {
        {"ties: equal gold keeps the order among equals",
         [&] {
             notice(kFirst + 12, 0, 1);
             notice(kFirst + 3, 0, 1);
             notice(kFirst + 12, 0, 0);
             notice(kFirst + 3, 0, 0);
         },
         [] {
             // 980 is below the poorest other friend, kFirst + 19 with 981, so these three tie
             // with each other and with nobody else.
             for (const std::int64_t u : {kFirst + 3, kFirst + 8, kFirst + 12}) {
                 game.friendState[std::to_string(u)]["vm"] = 980;
                 for (json& r : game.friendList)
                     if (r["uid"] == u) r["vm"] = 980;
             }
         }},
        {"an unread count set behind the screen's back, then another friend's notice",
         [&] {
             // No event tells of this count, yet the notice for kFirst + 6 must also bring kFirst
             // + 14 to its new place, and back again once the count is 0.
             game.FriendChatTipNum[std::to_string(kFirst + 14)] = 2;
             notice(kFirst + 6, 0, 1);
             game.FriendChatTipNum[std::to_string(kFirst + 14)] = 0;
             notice(kFirst + 6, 0, 0);
         }},
        {"a record the screen redrew with more gold, then another friend's notice",
         [&] {
             json richer = game.friendList[10];
             richer["vm"] = 5000;
             for (json& r : game.friendList)
                 if (r["uid"] == richer["uid"]) r = richer;
             // The reference is a separate copy, so it needs the richer record too. It is sorted
             // only by the notice that follows.
             for (json& r : reference)
                 if (r["uid"] == richer["uid"]) r = richer;
             Net.dispatchEvent(NetConnection::FRIENDEVENT, richer);
             notice(kFirst + 2, 10002, 1);
         }},
        {"the same friend online, to a table and offline",
         [&] {
             notice(kFirst + 17, 0, 1);
             notice(kFirst + 17, 20001, 1);
             notice(kFirst + 17, 0, 0);
         }},
        {"a notice while the rivals tab shows, another after it",
         [&] {
             game.enemyList = json::array({{{"uid", 900}, {"nickname", "敌"}, {"vm", 5}}});
             screen->selectTab(2);
             notice(kFirst + 9, 0, 1);
             screen->selectTab(1);
             notice(kFirst + 4, 0, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.FriendChatTipNum = json::object();
        giveFriends(20);
        c.before();
        open(12);
        // Taken after opening, so both lists start from the same order whatever opening did to it.
        reference = game.friendList;
        c.events();
        EXPECT_EQ(uidsOf(game.friendList), uidsOf(reference));
        const Drawn inPlace = drawn();
        screen->rebuildFriendRows();
        const Drawn remade = drawn();
        EXPECT_EQ(inPlace.uids, remade.uids);
        EXPECT_EQ(inPlace.draws, remade.draws);
        screen->removeFromParent();
        screen = nullptr;
        pumpFor(0.1);
    }
}

// A far move leaves the rows it passed to be put right as they come into view: scrolled to
// them, every row in view shows its own place's number at its own place, draws what the
// rows made again draw, and a tap opens the chat of the friend shown there.
TEST_F(FriendsInPlace, AfterAFarMoveTheRowsItPassedShowTheirPlacesWhenScrolledTo) {
    // Positive points drag towards the end of the list, negative ones towards its top. A drag of
    // -900 goes in 12 moves of 75 points.
    const auto scrollBy = [this](float points) {
        const engine::Vec2 from = testsupport::centreOf(*screen->friendView());
        const int steps = 12;
        testsupport::touchAt(engine::TouchEvent::Phase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            testsupport::touchAt(engine::TouchEvent::Phase::Moved, {from.x, from.y + points * static_cast<float>(i) / steps});
            pumpFor(0.02);
        }
        pumpFor(0.3);  // held still: no glide after the release
        testsupport::touchAt(engine::TouchEvent::Phase::Ended, {from.x, from.y + points});
        pumpFor(0.5);
    };
    // The rows the view draws or offers touches, each checked against the list's order.
    const auto expectRowsInViewInPlace = [this] {
        auto view = screen->friendView();
        const auto uids = screen->friendRowUids();
        // Heights count from the bottom of the inner container, so place 1 lies one row height
        // below its top and place n lies n row heights below.
        const float top = view->innerContainerSize().height;
        const auto inView = view->rowsInView();
        EXPECT_FALSE(inView.empty());
        for (const std::uint32_t i : inView) {
            engine::Node& row = *view->innerContainer().children()[i];
            // A row is named "row" and its uid, as in row30000036, so the number starts at the
            // fourth character.
            const std::int64_t uid = std::stoll(row.name().substr(3));
            const auto at = std::find(uids.begin(), uids.end(), uid);
            ASSERT_NE(at, uids.end()) << row.name();
            const int place = static_cast<int>(at - uids.begin()) + 1;
            auto number = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(row, "index"));
            ASSERT_TRUE(number);
            EXPECT_EQ(number->string(), std::to_string(place)) << row.name();
            EXPECT_EQ(row.tag(), place) << row.name();
            EXPECT_FLOAT_EQ(row.position().y, top - static_cast<float>(place) * LayerFriend::kRowHeight) << row.name();
        }
    };
    struct Case {
        const char* name;
        std::function<void()> events;
    };
    const std::vector<Case> cases = {
        {"from the bottom to the top, then up to the rows it passed",
         [&] {
             screen->friendView()->jumpToBottom();
             // The friend jumps from place 37 to place 2 while the view is at the bottom, so the
             // rows passed above the view are checked only after scrolling up.
             status(kFirst + 36, 0, 1);
             expectRowsInViewInPlace();
             scrollBy(-900);
         }},
        {"from the top to the bottom, then down to the rows it passed",
         [&] {
             status(kFirst + 3, 0, 1);
             status(kFirst + 5, 0, 1);
             screen->friendView()->jumpToTop();
             status(kFirst + 3, 0, 0);
             expectRowsInViewInPlace();
             scrollBy(700);
             expectRowsInViewInPlace();
             scrollBy(700);
         }},
        {"several far moves, scrolled through the whole list",
         [&] {
             screen->friendView()->jumpToBottom();
             // Gold orders the four whatever the order of their notices: 11, 20, 33 and 38 take
             // places 2 to 5. Going offline then drops kFirst + 20 from place 3 to place 23,
             // behind kFirst + 19.
             for (const std::int64_t u : {kFirst + 33, kFirst + 20, kFirst + 38, kFirst + 11}) status(u, 0, 1);
             status(kFirst + 20, 0, 0);
             for (int i = 0; i < 5; ++i) {
                 scrollBy(-600);
                 expectRowsInViewInPlace();
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.FriendChatTipNum = json::object();
        giveFriends(40);
        open(40);
        c.events();
        expectRowsInViewInPlace();
        screen->releaseFriendRow(screen->friendRowUids().front(), 50, false);  // keeps this offset for the remake
        // Captured before the tap, whose chat would be drawn over the rows.
        const Drawn inPlace = drawn();
        // A tap on the row in the middle of the view opens that place's friend.
        const engine::Vec2 middle = testsupport::centreOf(*screen->friendView());
        // Taking the view's bottom edge and the container's offset from the touch gives its height
        // inside the container. The container's height less that is the distance from the first
        // row's top edge.
        const float fromTop = screen->friendView()->innerContainerSize().height -
                              (middle.y - screen->friendView()->convertToWorldSpace({0, 0}).y -
                               screen->friendView()->innerContainerPosition().y);
        // Cutting the quotient to a whole number gives an index from 0: a point 2.5 rows down is
        // in the row at index 2, the third place.
        const std::int64_t tapped = screen->friendRowUids()[static_cast<std::size_t>(fromTop / LayerFriend::kRowHeight)];
        testsupport::tap(middle);
        pumpFor(0.2);
        auto chat = std::dynamic_pointer_cast<FriendChatLayer>(game.FriendChatLayer);
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->uid(), tapped);
        // The chat must go before the second capture, or it would be in the remade drawing only.
        chat->removeFromParent();
        game.FriendChatLayer = nullptr;
        pumpFor(0.1);

        screen->rebuildFriendRows();
        const Drawn remade = drawn();
        EXPECT_EQ(inPlace.uids, remade.uids);
        EXPECT_EQ(inPlace.draws, remade.draws);
        EXPECT_EQ(inPlace.scroll, remade.scroll);
        screen->removeFromParent();
        screen = nullptr;
        pumpFor(0.1);
    }
}

}  // namespace
}  // namespace user_test
