/*
 * Checks the friend side of the global Net client against a scripted server: the exact request
 * frames, and how replies and notices change the friend map, the list behind it, the unread badges
 * and the saved copy. Requests that expect an answer leave a callback in a slot of Net; the reply
 * takes it out, and several tests plant a callback there to see whether it survives. The map, list
 * and badge counters in game must move together, which the tests compare after each frame.
 * Dialogs, toasts and the wait tip are looked up in the running scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "LanguageConfig.h"
#include "MainLayer.h"
#include "Tag.h"
#include "game.h"
#include "libs/QXByteArray.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/BodyWriter.h"
#include "sim/scripts/FriendScript.h"
#include "user/LayerFriendRelevant.h"
#include "utils/CachedLists.h"
#include "utils/Toast.h"
#include "utils/UnixClock.h"
#include "utils/WaitTip.h"

namespace fs = test_support::friend_script;
using nlohmann::json;
using test_support::BodyWriter;

namespace {

constexpr std::int64_t OWN_UID = 10001;

// Takes the place of the main layer's display update and keeps only the arguments, so tests can
// tell whether and how a refresh was asked for.
class RecordingLayer : public MainLayer {
public:
    void updateMyInfo(const json& data, bool refresh) override { updates.emplace_back(data, refresh); }
    std::vector<std::pair<json, bool>> updates;
};

struct Event {
    std::string name;
    json data;
    bool operator==(const Event&) const = default;
};

// The expected body of a request that carries a single uid, as delete and invite do.
Bytes le32(std::int64_t v) { return BodyWriter().num(static_cast<std::uint32_t>(v)).take(); }

json customerService() { return utils::keFuRecord(); }

// Leaves connecting to the tests, because some of them must act while the client is still offline
// or before the server has its script.
class NetFriendTest : public test_support::NetFixture {
protected:
    NetFriendTest() {
        // All three event kinds go into one list, so a test can also check the order in which
        // different kinds were sent. The name is captured as a pointer by value, one per listener.
        for (const char* name : {NetConnection::FRIENDEVENT, NetConnection::FRIENDMSGEVENT, NetConnection::ENTRYEVENT})
            Net.addEventListener(name, [this, name](const json& data) { events.push_back({name, data}); });
        game.uid = OWN_UID;
        game.player = {{"uid", OWN_UID}, {"vm", 100}};
        layer = std::make_shared<RecordingLayer>();
        game.curLayer = layer;
        // Wait tips and friend dialogs are searched for under this node, so it must hang in the
        // running scene before a test begins.
        game.tipLayer = engine::Node::create();
        director.runningScene()->addChild(game.tipLayer, 3);
    }

    // Sends a frame and waits until the client has handled it.
    void deliver(int id, const Bytes& body) { deliverAndSettle(id, body); }
    bool waitTipShown() const { return game.tipLayer->getChildByTag(TAG::WAITING) != nullptr; }
    std::vector<std::shared_ptr<LayerFriendRelevant>> dialogs() const {
        return testsupport::findAll<LayerFriendRelevant>(*game.tipLayer);
    }
    // A friend known from the friend pages, in the map and in the list behind customer service.
    void knowFriend(std::int64_t uid, const std::string& nickname) {
        // The vip field is one the friend list reply does not bring, so finding it afterwards
        // shows that a record was merged and not replaced.
        json record = {{"uid", uid}, {"nickname", nickname}, {"avatar", "head_3.png"}, {"gender", 1}, {"vip", 4}};
        game.friendState[std::to_string(uid)] = record;
        // The list gets its own copy of the record. Code that updates only the map leaves this row
        // stale, which expectListMatchesMap detects.
        game.friendList.push_back(record);
    }
    void startWithCustomerService() {
        game.friendState = {{"1", customerService()}};
        game.friendList = json::array({customerService()});
    }
    static std::vector<std::int64_t> uids(const json& list) {
        std::vector<std::int64_t> out;
        // A row without a uid becomes -1, so it shows up in the comparison instead of vanishing.
        for (const json& r : list) out.push_back(r.value("uid", std::int64_t{-1}));
        return out;
    }
    // The list rows are the map's records.
    static void expectListMatchesMap() {
        // Walks from the rows to the map only; a map record without a row is not noticed here, so
        // tests compare the uids of the list as well.
        for (const json& row : game.friendList) {
            const std::string key = std::to_string(row["uid"].get<std::int64_t>());
            // Checked before the lookup below, because indexing a json object with a missing key
            // would insert a null record. A failed ASSERT leaves this helper only, not the calling
            // test.
            ASSERT_TRUE(game.friendState.contains(key)) << key;
            EXPECT_EQ(row, game.friendState[key]);
        }
    }

    test_support::ScopedWritableFolder folder;  // the friend records are saved in the test's own folder
    std::shared_ptr<RecordingLayer> layer;
    std::vector<Event> events;
};

// ---------------------------------------------------------------------------------------------
// Requests

TEST_F(NetFriendTest, EveryRequestFrameByteForByte) {
    connect();
    // An add request is kind (u8), uid (i32), gift id (i32) and gift count (u8), ten bytes in all;
    // without arguments kind and gift id are 1 and the count is 0. An answer puts its one-byte
    // decision before the uid. 2147483647 and 255 are the largest values their fields can take.
    struct Case {
        const char* name;
        std::function<void()> send;
        int id;
        Bytes body;
    } cases[] = {
        {"friend list", [] { Net.reqFriendList(); }, NET_CONFIG::MSG_REQ_GET_FRIEND_LIST_EX, {}},
        {"friend list through the loader's hook", [] { utils::listHooks.reqFriendList(); },
         NET_CONFIG::MSG_REQ_GET_FRIEND_LIST_EX, {}},
        {"rivals", [] { Net.reqEnemyList(nullptr); }, NET_CONFIG::MSG_REQ_ENEMY_LIST, {}},
        {"plain add with the defaults", [] { Net.reqAddFriend(20002); }, NET_CONFIG::MSG_REQ_ADD_FRIEND,
         BodyWriter().num<std::uint8_t>(1).num<std::int32_t>(20002).num<std::int32_t>(1).num<std::uint8_t>(0).take()},
        {"add with a gift pack", [] { Net.reqAddFriend(2147483647, 0, 5, 255); }, NET_CONFIG::MSG_REQ_ADD_FRIEND,
         BodyWriter().num<std::uint8_t>(0).num<std::int32_t>(2147483647).num<std::int32_t>(5).num<std::uint8_t>(255).take()},
        {"accept", [] { Net.reqAnswerFriend(20002, 1); }, NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND,
         BodyWriter().num<std::uint8_t>(1).num<std::int32_t>(20002).take()},
        {"refuse", [] { Net.reqAnswerFriend(30003, 0); }, NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND,
         BodyWriter().num<std::uint8_t>(0).num<std::int32_t>(30003).take()},
        {"delete", [] { Net.reqDeleteFriend(20002); }, NET_CONFIG::MSG_REQ_DELETE_FRIEND, le32(20002)},
        {"invite", [] { Net.reqInviteFriend(40004, nullptr); }, NET_CONFIG::MSG_REQ_INVITE_FRIEND_GAME, le32(40004)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(requestBody(c.send, c.id), c.body);
    }
    // Remembers the last uid asked to be deleted, which the handling of the delete reply relies
    // on.
    EXPECT_EQ(Net.deletedId, 20002);
}

// The callback is stored even though no frame leaves, so it stays in its slot until a later
// request of the same kind replaces it.
TEST_F(NetFriendTest, RequestsWhileDisconnectedAreDroppedAndTheirSlotsKeepTheCallbacks) {
    int added = 0, invited = 0;
    Net.reqAddFriend(20002, 1, 1, 0, [&](int) { ++added; });
    Net.reqInviteFriend(20002, [&] { ++invited; });
    Net.reqEnemyList([](const json&) {});
    EXPECT_TRUE(Net.addFriendCallback);
    EXPECT_TRUE(Net.inviteFriendCallback);
    EXPECT_TRUE(Net.enemyListCallback);

    connect();
    // Gives a frame held back while offline the time to arrive; the counts below show that none
    // was kept for later.
    settle();
    for (int id : {NET_CONFIG::MSG_REQ_ADD_FRIEND, NET_CONFIG::MSG_REQ_INVITE_FRIEND_GAME, NET_CONFIG::MSG_REQ_ENEMY_LIST})
        EXPECT_EQ(server.count(static_cast<std::uint16_t>(id)), 0u);
    EXPECT_EQ(added + invited, 0);

    // The next request of a kind replaces the kept callback: only the new one runs.
    auto script = fs::installReplies(server);
    int addedLater = 0, invitedLater = 0;
    Net.reqAddFriend(20002, 1, 1, 0, [&](int) { ++addedLater; });
    Net.reqInviteFriend(20002, [&] { ++invitedLater; });
    // The sum reaches 2 only when both replies have come, one for each of the new callbacks.
    ASSERT_TRUE(pumpUntil([&] { return addedLater + invitedLater == 2; }));
    EXPECT_EQ(added + invited, 0);
}

TEST_F(NetFriendTest, ValuesThatDoNotFitTheirFieldsAreRefusedUnsentAndTouchNoSlot) {
    connect();
    int staleAdd = 0, staleInvite = 0;
    // Callbacks and a delete uid planted as markers. A refused request that had already touched
    // its slot would overwrite them.
    Net.addFriendCallback = [&](int) { ++staleAdd; };
    Net.inviteFriendCallback = [&] { ++staleInvite; };
    Net.deletedId = 555;
    // Several values would look valid once cut to the field: 4294967297 would become gift id 1,
    // 257 the answer 1, and 256 a kind of 0. They must therefore be refused and not narrowed.
    struct Case {
        const char* name;
        std::function<void()> send;
    } cases[] = {
        {"uid past i32", [] { Net.reqAddFriend(2147483648LL, 1, 1, 0, [](int) {}); }},
        {"uid below i32", [] { Net.reqAddFriend(-2147483649LL, 1, 1, 0, [](int) {}); }},
        {"kind past u8", [] { Net.reqAddFriend(20002, 256, 1, 0, [](int) {}); }},
        {"negative kind", [] { Net.reqAddFriend(20002, -1, 1, 0, [](int) {}); }},
        {"gift id past i32", [] { Net.reqAddFriend(20002, 0, 4294967297LL, 1, [](int) {}); }},
        {"gift count past u8", [] { Net.reqAddFriend(20002, 0, 1, 256, [](int) {}); }},
        {"negative gift count", [] { Net.reqAddFriend(20002, 0, 1, -1, [](int) {}); }},
        {"answer past u8", [] { Net.reqAnswerFriend(20002, 257); }},
        {"answer uid past i32", [] { Net.reqAnswerFriend(4294967295LL, 1); }},
        {"delete uid past i32", [] { Net.reqDeleteFriend(2147483648LL); }},
        {"invite uid past i32", [] { Net.reqInviteFriend(8589934592LL, [] {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
    }
    EXPECT_EQ(Net.deletedId, 555);
    // The callbacks left waiting are the ones from before: no refused request replaced them.
    Net.addFriendCallback(0);
    Net.inviteFriendCallback();
    EXPECT_EQ(staleAdd, 1);
    EXPECT_EQ(staleInvite, 1);

    // The server sees only the valid request behind them: nothing was wrapped and sent.
    EXPECT_EQ(requestBody([] { Net.reqDeleteFriend(42); }, NET_CONFIG::MSG_REQ_DELETE_FRIEND), le32(42));
    // The one request counted here is the valid delete, so none of the refused ones reached the
    // server in any form.
    ASSERT_EQ(server.requests().size(), 1u);
}

// Uid 1 counts as a friend because the customer service record is in the list, and a uid stored as
// text must match the number asked for.
TEST_F(NetFriendTest, AddingAFriendOrOneselfShowsWhyAndSendsNothing) {
    connect();
    startWithCustomerService();
    json fromPages = {{"uid", "20002"}, {"nickname", "小明"}};  // the friend pages may give the uid as text
    game.friendList.push_back(fromPages);
    int stale = 0;
    Net.addFriendCallback = [&](int) { ++stale; };

    struct Case {
        std::int64_t uid;
        const char* toast;
    } cases[] = {{20002, "你们已经是好友了"}, {1, "你们已经是好友了"}, {OWN_UID, "不能添加自己为好友"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        Net.reqAddFriend(c.uid, 1, 1, 0, [](int) {});
        frame();
        EXPECT_TRUE(shows(c.toast));
    }
    // Runs the callback planted above: the three refused requests must have left it in the slot.
    Net.addFriendCallback(1);
    EXPECT_EQ(stale, 1);
    settle();
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ADD_FRIEND), 0u);
}

TEST_F(NetFriendTest, FriendsScreenOpenShowsTheWaitTipForASecondWhileListsAreAsked) {
    connect();
    struct Case {
        const char* name;
        std::function<void()> ask;
    } cases[] = {{"friends", [] { Net.reqFriendList(); }}, {"rivals", [] { Net.reqEnemyList(nullptr); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null layerFriend stands for a closed friends screen, where the same request shows no
        // tip.
        layer->layerFriend = nullptr;
        c.ask();
        EXPECT_FALSE(waitTipShown());

        layer->layerFriend = engine::Node::create();
        c.ask();
        ASSERT_TRUE(waitTipShown());
        EXPECT_FALSE(shows(std::string(Language::get("LOADING"))));  // an empty text
        // No reply script is installed, so it is the time limit that takes the tip away here and
        // not an answer.
        pumpFor(1.1);
        EXPECT_FALSE(waitTipShown());
    }
}

// ---------------------------------------------------------------------------------------------
// The friend list

TEST_F(NetFriendTest, ListReplyMergesIntoTheKnownRecordsSeedsBadgesOnceAndAppendsNewFriends) {
    auto script = fs::installReplies(server);
    connect();
    startWithCustomerService();
    knowFriend(20002, "旧名");
    // Kept apart from the friend records; the reply must copy the time into the matching one,
    // while friends without an entry get 0.
    game.lastChatTs = {{"20002", 1766800000}};
    game.unReadFriendChatTipNum = {{"20002", 3}, {"30003", 4}};
    game.FriendChatTipNum = nullptr;  // absent: the first badge creates it
    // Starts at 1 so that the check can tell adding to the total from overwriting it.
    game.totalFriendTipNum = 1;
    script->online = {{20002, "小明", 305, 3, 2}, {30003, "小红", 0, 0, 0}, {1, "客服MM", 0, 1, 0},
                      {40004, "小刚", 1204, 1, 0}};

    Net.reqFriendList();
    // One list reply sends two events, the list change first and then the message event.
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<Event>{{"friendevent", 1}, {"friend_msg_event", nullptr}}));
    // Known friends keep their rows and are not doubled; 40004 is new and goes to the end.
    EXPECT_EQ(uids(game.friendList), (std::vector<std::int64_t>{1, 20002, 30003, 40004}));
    expectListMatchesMap();
    // The record from the pages keeps its own fields and takes the reply's.
    EXPECT_EQ(game.friendState["20002"],
              (json{{"uid", 20002}, {"nickname", "小明"}, {"avatar", "head_3.png"}, {"gender", 1}, {"vip", 4},
                    {"tableId", 305}, {"roomId", 3}, {"online", 1}, {"msgCount", 2}, {"lastChatTs", 1766800000}}));
    EXPECT_EQ(game.friendState["30003"],
              (json{{"uid", 30003}, {"nickname", "小红"}, {"avatar", ""}, {"descr", ""}, {"gender", 0},
                    {"tableId", 0}, {"roomId", 0}, {"online", 0}, {"msgCount", 0}, {"lastChatTs", 0}}));
    EXPECT_EQ(game.friendState["40004"]["roomId"], 1);
    // A record built from the reply alone has an empty avatar, like 30003 above, so "-1" shows
    // that the stored one survived the merge.
    EXPECT_EQ(game.friendState["1"]["avatar"], "-1");
    // Badges: held messages plus the stored unread lines.
    EXPECT_EQ(game.FriendChatTipNum, (json{{"20002", 5}, {"30003", 4}}));
    // 20002 has 2 held messages and 3 unread lines, making 5; 30003 has 0 and 4, making 4. 40004
    // has neither and gets no entry. Both badges are added to the 1 that was there.
    EXPECT_EQ(game.totalFriendTipNum, 1 + 5 + 4);

    // A second list in the same login updates the records but seeds no badge again.
    script->online = {{20002, "小明", 0, 0, 6}, {40004, "小刚", 1204, 1, 7}};
    game.FriendChatTipNum["40004"] = 0;  // an entry of 0 is an entry
    Net.reqFriendList();
    // Events are not cleared in between, so the second reply brings the count from 2 to 4.
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(uids(game.friendList), (std::vector<std::int64_t>{1, 20002, 30003, 40004}));
    expectListMatchesMap();
    EXPECT_EQ(game.friendState["20002"]["online"], 0);
    EXPECT_EQ(game.friendState["20002"]["msgCount"], 6);
    // The records now say 6 and 7 held messages, but the badges stay at 5 and 0. Seeding again
    // would count the same messages twice.
    EXPECT_EQ(game.FriendChatTipNum, (json{{"20002", 5}, {"30003", 4}, {"40004", 0}}));
    EXPECT_EQ(game.totalFriendTipNum, 10);
}

TEST_F(NetFriendTest, EmptyOrCutListChangesNothingAndTheNextFrameIsStillHandled) {
    connect();
    startWithCustomerService();
    knowFriend(20002, "小明");
    // Copies taken before the frames, so the comparison covers every field of every record.
    const json list = game.friendList, map = game.friendState;

    deliver(NET_CONFIG::MSG_RESP_FRIEND_LIST, fs::friendListBody({}));
    // The leading count is a signed 16-bit number, so a negative one can arrive and must be
    // treated as no entries.
    Bytes negative = BodyWriter().num<std::int16_t>(-1).take();
    deliver(NET_CONFIG::MSG_RESP_FRIEND_LIST, negative);
    Bytes cut = fs::friendListBody({{30003, "小红", 305, 1, 9}, {40004, "小刚", 0, 1, 9}});
    // Only the second record is damaged. The first could be read in full, yet it must not be
    // merged either, so a frame counts as a whole or not at all.
    cut.resize(cut.size() - 2);
    deliver(NET_CONFIG::MSG_RESP_FRIEND_LIST, cut);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(game.friendList, list);
    EXPECT_EQ(game.friendState, map);
    EXPECT_EQ(game.totalFriendTipNum, 0);

    // A normal notice after the bad frames shows that the connection still hands frames on.
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_STATUS, fs::friendStatusBody(20002, 201, 1));
    EXPECT_EQ(events, (std::vector<Event>{{"friendevent", 2}}));
}

TEST_F(NetFriendTest, StatusNoticeMovesAKnownFriendAndIgnoresOthers) {
    connect();
    startWithCustomerService();
    knowFriend(20002, "小明");

    // A status for an unknown uid must not create a record, as that would put a friend without
    // name or list row into the map.
    deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_STATUS, fs::friendStatusBody(77777, 305, 1));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(game.friendState.contains("77777"));

    // The frame carries no room id; it is the first digit of the table id: 305 gives 3, 2000001
    // gives 2, a single 7 gives 7, and 0 gives 0.
    struct Case {
        std::int32_t tableId;
        std::uint8_t online;
        int roomId;
    } cases[] = {{305, 1, 3}, {0, 0, 0}, {7, 2, 7}, {2000001, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tableId);
        events.clear();
        deliver(NET_CONFIG::MSG_NOTIFY_FRIEND_STATUS, fs::friendStatusBody(20002, c.tableId, c.online));
        EXPECT_EQ(events, (std::vector<Event>{{"friendevent", 2}}));
        const json& record = game.friendState["20002"];
        EXPECT_EQ(record["tableId"], c.tableId);
        EXPECT_EQ(record["roomId"], c.roomId);
        EXPECT_EQ(record["online"], c.online);  // as received
        // The notice brings only table and online state, so the other fields of the record must
        // stay.
        EXPECT_EQ(record["vip"], 4);
        expectListMatchesMap();
    }
}

// Calls the reader directly with a prepared body, so no connection is needed.
TEST_F(NetFriendTest, OlderFullListReaderMergesAndPutsCustomerServiceFirstOnce) {
    startWithCustomerService();
    game.friendList = json::array();  // customer service not in the list yet
    // The tip is put up without a time limit, so its absence at the end can only be the reader's
    // doing.
    utils::resetWaitTip(true);
    fs::FullFriend f;
    f.uid = 20002;
    f.nickname = "小明";
    f.avatar = "a.png";
    f.gender = 2;
    // More than 32 bits can hold, so a gold value read too narrowly would show.
    f.vm = 6'000'000'000ULL;
    f.online = 1;
    f.tableId = 305;
    f.roomId = 3;
    f.descr = "签名";
    f.msgCount = 2;
    QXByteArray reader(fs::fullFriendListBody({f}));
    Net.getFriendListResp(reader);

    // Customer service was in the map only; the reader puts it into the list ahead of the friends.
    EXPECT_EQ(uids(game.friendList), (std::vector<std::int64_t>{1, 20002}));
    EXPECT_EQ(game.friendState["20002"],
              (json{{"uid", 20002}, {"addtime", "20261227"}, {"nickname", "小明"}, {"avatar", "a.png"},
                    {"gender", 2}, {"vm", 6'000'000'000ULL}, {"online", 1}, {"tableId", 305}, {"roomId", 3},
                    {"descr", "签名"}, {"msgCount", 2}, {"lastChatTs", 0}}));
    EXPECT_EQ(game.FriendChatTipNum, (json{{"20002", 2}}));
    EXPECT_EQ(events, (std::vector<Event>{{"friendevent", 1}, {"friend_msg_event", nullptr}}));
    EXPECT_FALSE(waitTipShown());
    // No handler is entered for that reply.
    EXPECT_FALSE(Net.MsgFun.count(NET_CONFIG::MSG_RESP_GET_FRIEND_LIST));
}

// ---------------------------------------------------------------------------------------------
// Rivals

fs::FullFriend rival(std::int32_t uid) {
    // Most values follow from the uid, so fields mixed up between records would show: rival 7 has
    // gold 5000000007, table 307 and, being odd, online 1.
    fs::FullFriend r;
    r.uid = uid;
    r.nickname = "对手" + std::to_string(uid);
    r.avatar = "r.png";
    r.gender = 1;
    r.vm = 5'000'000'000ULL + uid;
    r.online = uid % 2;
    r.tableId = 300 + uid;
    r.roomId = 3;
    r.descr = "d";
    return r;
}

TEST_F(NetFriendTest, RivalListTakesAtMostTenAndAnEmptyOneKeepsThePrevious) {
    auto script = fs::installReplies(server);
    connect();
    // Two more than the client keeps, so 11 and 12 must be missing from the list.
    for (int i = 1; i <= 12; ++i) script->rivals.push_back(rival(i));
    layer->layerFriend = engine::Node::create();

    std::vector<json> answers;
    Net.reqEnemyList([&](const json& list) { answers.push_back(list); });
    ASSERT_TRUE(waitTipShown());
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    ASSERT_EQ(game.enemyList.size(), 10u);
    EXPECT_EQ(uids(game.enemyList), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(game.enemyList[6], (json{{"uid", 7}, {"addtime", "20261227"}, {"nickname", "对手7"},
                                       {"avatar", "r.png"}, {"gender", 1}, {"vm", 5'000'000'007ULL},
                                       {"online", 1}, {"tableId", 307}, {"roomId", 3}, {"descr", "d"}}));
    // The callback ran once and received the same shortened list that game keeps.
    EXPECT_EQ(answers, std::vector<json>{game.enemyList});
    EXPECT_EQ(events, (std::vector<Event>{{"friendevent", nullptr}}));
    EXPECT_FALSE(Net.enemyListCallback);
    EXPECT_FALSE(waitTipShown());

    // An empty list: the old one stays, nothing is called or dispatched, the tip still goes.
    const json before = game.enemyList;
    script->rivals.clear();
    layer->layerFriend = nullptr;
    utils::resetWaitTip(true);  // shown without a time limit
    Net.reqEnemyList([&](const json& list) { answers.push_back(list); });
    ASSERT_TRUE(pumpUntil([&] { return !waitTipShown(); }));
    settle();
    EXPECT_EQ(game.enemyList, before);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(events.size(), 1u);
    // The slot is emptied even though its callback was not run, so the callback cannot answer a
    // later list by mistake.
    EXPECT_FALSE(Net.enemyListCallback);

    // More announced than sent: that frame fails, the list stays.
    deliver(NET_CONFIG::MSG_RESP_ENEMY_LIST_RESULT, fs::enemyListBody({rival(20)}, 2));
    EXPECT_EQ(game.enemyList, before);
}

// ---------------------------------------------------------------------------------------------
// Friend requests

TEST_F(NetFriendTest, AcceptedAddCallsBackThenTakesTheGoldAndRefreshesTheOwnDisplay) {
    auto script = fs::installReplies(server);
    connect();
    script->goldAfterAdd = 9'000'000'000ULL;
    std::vector<std::pair<int, json>> answers;  // result, own gold at the time
    Net.reqAddFriend(20002, 1, 1, 0, [&](int result) { answers.emplace_back(result, game.player["vm"]); });
    ASSERT_TRUE(pumpUntil([&] { return !layer->updates.empty(); }));
    // The callback still sees the old gold of 100; the new amount is stored after it returns. Code
    // in a callback must not count on the updated value.
    EXPECT_EQ(answers, (std::vector<std::pair<int, json>>{{1, 100}}));
    EXPECT_EQ(game.player["vm"], 9'000'000'000ULL);
    // The refresh is asked for without data, so the layer is told only to redraw from what game
    // already holds.
    EXPECT_EQ(layer->updates, (std::vector<std::pair<json, bool>>{{nullptr, false}}));
    EXPECT_FALSE(Net.addFriendCallback);
}

TEST_F(NetFriendTest, RefusedAddShowsTheErrorTextAndNeverCallsBack) {
    auto script = fs::installReplies(server);
    connect();
    // Code 8 has its own text; 0 and 250 share the general one. The slot is emptied in each case,
    // so a refused callback cannot run with the next reply.
    struct Case {
        std::uint8_t result;
        const char* toast;
    } cases[] = {{8, "金币不足"}, {0, "添加好友失败, 请重试"}, {250, "添加好友失败, 请重试"}};
    int called = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        script->addResult = c.result;
        Net.reqAddFriend(20002, 1, 1, 0, [&](int) { ++called; });
        ASSERT_TRUE(pumpUntil([&] { return shows(c.toast); }));
        EXPECT_FALSE(Net.addFriendCallback);
        utils::showToast("");  // the next toast must be that case's own
    }
    EXPECT_EQ(called, 0);
    EXPECT_EQ(game.player["vm"], 100);
    EXPECT_TRUE(layer->updates.empty());

    // An accepted reply cut before its gold fails whole: no callback, the slot keeps it.
    Net.addFriendCallback = [&](int) { ++called; };
    // The result says accepted but the gold is missing. The handler must have read the whole body
    // before it acts on the result.
    deliver(NET_CONFIG::MSG_RESP_ADD_FRIEND, fs::addFriendResultBody(1));
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(Net.addFriendCallback);
    EXPECT_EQ(game.player["vm"], 100);
}

TEST_F(NetFriendTest, RequestWithAGiftRaisesTheGiftAndCharmWithoutAsking) {
    connect();
    // The gift id counts from 1: gift 3 is the element at index 2, so 4 more turn its 3 into 7.
    // The car field mirrors that count and has to change along with it.
    game.player["gift"] = {1, 2, 3, 4, 5};
    game.player["car"] = 3;
    deliver(NET_CONFIG::MSG_NOTIFY_ADD_FRIEND, fs::friendRequestBody(20002, 3, "小明", 4, 88));
    EXPECT_EQ(game.player["gift"], (json{1, 2, 7, 4, 5}));
    EXPECT_EQ(game.player["car"], 7);
    EXPECT_EQ(game.player["charm"], 88);
    EXPECT_TRUE(shows("小明送给您4个跑车"));
    EXPECT_EQ(layer->updates, (std::vector<std::pair<json, bool>>{{OWN_UID, true}}));
    EXPECT_TRUE(dialogs().empty());
    // Leaves time for an answer that would be sent by itself before the count below rules it out.
    settle();
    EXPECT_EQ(server.count(NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND), 0u);
}

TEST_F(NetFriendTest, PlainRequestAsksAndEachButtonSendsItsAnswer) {
    connect();
    struct Case {
        bool agree;
        std::uint8_t answer;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agree);
        // A gift id of 0 makes this a plain request, which opens the dialog instead of adding to
        // the gifts.
        deliver(NET_CONFIG::MSG_NOTIFY_ADD_FRIEND, fs::friendRequestBody(30003, 0, "小红", 0, 5));
        auto open = dialogs();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0]->localZOrder(), 1999);
        EXPECT_TRUE(testsupport::findLabel(*open[0], "【小红】请求添加您为好友？"));
        EXPECT_EQ(open[0]->leftButton()->titleText(), "拒绝");
        EXPECT_EQ(open[0]->rightButton()->titleText(), "同意");
        // The tap happens inside requestBody, so the returned body belongs to the frame this
        // button sent.
        EXPECT_EQ(requestBody([&] { testsupport::tap(c.agree ? *open[0]->rightButton() : *open[0]->leftButton()); },
                              NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND),
                  BodyWriter().num(c.answer).num<std::int32_t>(30003).take());
        // The dialog is gone from the layer one frame after the tap, which the next case needs to
        // find exactly one.
        frame();
        EXPECT_TRUE(dialogs().empty());
    }
    // The frame carried a charm of 5, but a request without a gift must not store it.
    EXPECT_FALSE(game.player.contains("charm"));
}

TEST_F(NetFriendTest, AnswersToOwnRequestsToastAndRefusalsAreRemembered) {
    connect();
    deliver(NET_CONFIG::MSG_NOTIFY_ANSWER_ADD_FRIEND, fs::answerBody(1, 20002, "小明"));
    EXPECT_TRUE(shows("【小明】同意添加你为好友"));
    EXPECT_TRUE(Net.refuseFriendList.empty());

    // The refusal is stamped on the client's clock (the scheduler's, which the fixture moves on
    // faster than the wall clock), like the wait it starts.
    const std::int64_t before = utils::unixSeconds();
    deliver(NET_CONFIG::MSG_NOTIFY_ANSWER_ADD_FRIEND, fs::answerBody(0, 30003, "小红"));
    EXPECT_TRUE(shows("【小红】拒绝添加你为好友"));
    ASSERT_EQ(Net.refuseFriendList.size(), 1u);
    // The clock moves on while the frame is delivered, so the stamp is held between a reading
    // before and one after and not compared with a single value.
    EXPECT_GE(Net.refuseFriendList[30003], before);
    EXPECT_LE(Net.refuseFriendList[30003], utils::unixSeconds());
}

// ---------------------------------------------------------------------------------------------
// New friends and removal

TEST_F(NetFriendTest, NewFriendJoinsMapAndListOnceAndIsSaved) {
    connect();
    startWithCustomerService();
    fs::FullFriend f;
    f.uid = 20002;
    f.nickname = "小明";
    f.avatar = "m.png";
    f.gender = 1;
    // 2^32, one more than 32 bits can hold; cut to that width it would arrive as 0.
    f.vm = 4'294'967'296ULL;
    f.online = 1;
    // The expected roomId of 7 is the first digit of this table id, as in the status notices.
    f.tableId = 702;
    f.descr = "你好";
    deliver(NET_CONFIG::MSG_NOTIFY_SEND_ONE_FRIEND, fs::newFriendBody(f));
    const json expected = {{"uid", 20002}, {"nickname", "小明"}, {"avatar", "m.png"}, {"gender", 1},
                           {"vm", 4'294'967'296ULL}, {"online", 1}, {"tableId", 702}, {"descr", "你好"},
                           {"roomId", 7}};
    EXPECT_EQ(game.friendState["20002"], expected);
    EXPECT_EQ(uids(game.friendList), (std::vector<std::int64_t>{1, 20002}));
    expectListMatchesMap();
    EXPECT_EQ(events, (std::vector<Event>{{"friendevent", 1}}));
    // Reads the stored list back, so the test covers the saved copy as well as the one in memory.
    const json saved = utils::getFriendList().first;
    ASSERT_TRUE(saved.is_array());
    EXPECT_NE(std::find(saved.begin(), saved.end(), expected), saved.end());

    // Sent again with news: the record is replaced, the row not doubled.
    f.nickname = "大明";
    deliver(NET_CONFIG::MSG_NOTIFY_SEND_ONE_FRIEND, fs::newFriendBody(f));
    EXPECT_EQ(uids(game.friendList), (std::vector<std::int64_t>{1, 20002}));
    EXPECT_EQ(game.friendList[1]["nickname"], "大明");
    expectListMatchesMap();

    // Without a list yet, the new friend starts it.
    game.friendList = nullptr;
    f.uid = 30003;
    deliver(NET_CONFIG::MSG_NOTIFY_SEND_ONE_FRIEND, fs::newFriendBody(f));
    // Only the new friend is in the list; customer service is not added on this path even though
    // the map holds it.
    EXPECT_EQ(uids(game.friendList), std::vector<std::int64_t>{30003});
}

TEST_F(NetFriendTest, AcceptedDeleteRemovesTheLastAskedUidAndItsBadge) {
    auto script = fs::installReplies(server);
    connect();
    startWithCustomerService();
    knowFriend(20002, "小明");
    knowFriend(30003, "小红");
    game.FriendChatTipNum = {{"20002", 5}, {"30003", 2}};
    game.totalFriendTipNum = 7;
    game.unReadFriendChatTipNum = {{"20002", 3}};
    utils::friendMsgList[20002] = json::array({json::array({20002, 1766800000, "hi"})});

    // Both requests go out before a reply is handled, and each overwrites deletedId, so 20002 is
    // the uid in place when the replies come.
    Net.reqDeleteFriend(30003);
    Net.reqDeleteFriend(20002);  // the reply removes this one
    ASSERT_TRUE(pumpUntil([&] { return events.size() >= 4; }));
    EXPECT_TRUE(shows("删除好友成功"));
    EXPECT_EQ(uids(game.friendList), (std::vector<std::int64_t>{1, 30003}));
    EXPECT_FALSE(game.friendState.contains("20002"));
    EXPECT_EQ(game.FriendChatTipNum, (json{{"20002", 0}, {"30003", 2}}));
    // Only the badge of 20002 is taken off, 7 - 5 = 2. The second reply finds that badge at 0 and
    // subtracts nothing more.
    EXPECT_EQ(game.totalFriendTipNum, 2);
    EXPECT_EQ(game.unReadFriendChatTipNum["20002"], 0);
    EXPECT_TRUE(game.receivedFriendChat);
    EXPECT_EQ(utils::friendMsgList[20002].size(), 1u);  // the chat lines stay
    // Both replies removed 20002: the second finds nothing left but still clears and tells.
    EXPECT_EQ(events, (std::vector<Event>{{"friendevent", 1}, {"friend_msg_event", 20002},
                                          {"friendevent", 1}, {"friend_msg_event", 20002}}));
    // The removal has to reach the saved list too, or the friend would return when that list is
    // loaded.
    const json saved = utils::getFriendList().first;
    EXPECT_EQ(uids(saved), (std::vector<std::int64_t>{1, 30003}));
}

TEST_F(NetFriendTest, RefusedDeleteShowsTheErrorTextAndKeepsTheFriend) {
    auto script = fs::installReplies(server);
    connect();
    startWithCustomerService();
    knowFriend(20002, "小明");
    // Taken before the refusals; since nothing may change, it is compared as a whole.
    const json list = game.friendList;
    struct Case {
        std::uint8_t result;
        const char* toast;
    } cases[] = {{6, "系统维护"}, {0, "删除好友失败, 请重试"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        script->deleteResult = c.result;
        Net.reqDeleteFriend(20002);
        ASSERT_TRUE(pumpUntil([&] { return shows(c.toast); }));
        // Blanks the toast so that the next case cannot pass on this one's text.
        utils::showToast("");
    }
    EXPECT_EQ(game.friendList, list);
    EXPECT_TRUE(events.empty());
}

TEST_F(NetFriendTest, RemovedByAFriendClearsEvenAnUnknownUidsCounters) {
    connect();
    startWithCustomerService();
    knowFriend(20002, "小明");
    game.FriendChatTipNum = {{"20002", 4}};
    game.totalFriendTipNum = 4;
    // Here the uid comes in the frame, so deletedId plays no part.
    deliver(NET_CONFIG::MSG_NOTIFY_DELETE_FRIEND, fs::deletedByBody(20002));
    EXPECT_EQ(uids(game.friendList), std::vector<std::int64_t>{1});
    EXPECT_EQ(game.totalFriendTipNum, 0);
    EXPECT_EQ(events, (std::vector<Event>{{"friendevent", 1}, {"friend_msg_event", 20002}}));

    events.clear();
    game.receivedFriendChat = false;
    // Null counters stand for a player without any chat state yet. Clearing must cope with that:
    // the unread entry is created as 0, and the total must not drop below 0.
    game.FriendChatTipNum = nullptr;
    game.unReadFriendChatTipNum = nullptr;
    deliver(NET_CONFIG::MSG_NOTIFY_DELETE_FRIEND, fs::deletedByBody(88888));
    EXPECT_EQ(events, (std::vector<Event>{{"friendevent", 1}, {"friend_msg_event", 88888}}));
    EXPECT_EQ(game.unReadFriendChatTipNum, (json{{"88888", 0}}));
    EXPECT_FALSE(game.receivedFriendChat);  // no badge to take away
    EXPECT_EQ(game.totalFriendTipNum, 0);
}

// ---------------------------------------------------------------------------------------------
// Invitations

TEST_F(NetFriendTest, InviteReplyToastsThenAlwaysCallsBack) {
    auto script = fs::installReplies(server);
    connect();
    // The callback runs for refusals as well, unlike that of an add request, so a caller can count
    // on it after every reply but learns nothing of the result from it.
    struct Case {
        std::uint8_t result;
        const char* toast;
    } cases[] = {{1, "邀请好友成功"}, {9, "找不到房间"}, {0, "邀请好友失败"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        script->inviteResult = c.result;
        bool shownFirst = false;
        int called = 0;
        Net.reqInviteFriend(20002, [&] {
            ++called;
            // Looked up inside the callback, because a check after the wait could not tell which
            // of the two came first.
            shownFirst = shows(c.toast);
        });
        ASSERT_TRUE(pumpUntil([&] { return called > 0; }));
        EXPECT_TRUE(shownFirst);
        EXPECT_FALSE(Net.inviteFriendCallback);
        utils::showToast("");
    }
}

TEST_F(NetFriendTest, InvitationDialogGoesOnlyOnTheGoButton) {
    connect();
    // In order: table id, nickname, room id, lowest and highest gold, and the uid of the friend
    // who invites.
    const Bytes invitation = fs::invitationBody(30512, "小明", 3, 10000, 2000000, 20002);
    deliver(NET_CONFIG::MSG_NOTIFY_INVITE_FRIEND_GAME, invitation);
    auto open = dialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->localZOrder(), 1999);
    EXPECT_TRUE(testsupport::findLabel(*open[0], "您的好友【小明】邀请您请往私人场博弈!"));
    EXPECT_EQ(open[0]->leftButton()->titleText(), "拒绝");
    EXPECT_EQ(open[0]->rightButton()->titleText(), "前往");
    testsupport::tap(*open[0]->leftButton());
    frame();
    EXPECT_TRUE(dialogs().empty());
    // Refusing only closes the dialog: no entry event is sent.
    EXPECT_TRUE(events.empty());

    deliver(NET_CONFIG::MSG_NOTIFY_INVITE_FRIEND_GAME, invitation);
    // at throws when no dialog is open, so the test fails cleanly instead of reading past an empty
    // vector.
    testsupport::tap(*dialogs().at(0)->rightButton());
    frame();
    EXPECT_TRUE(dialogs().empty());
    // The event passes on the values of the frame and adds a type of 2, which the frame does not
    // contain.
    EXPECT_EQ(events, (std::vector<Event>{{"entryevent",
                                           {{"tableId", 30512}, {"nickname", "小明"}, {"roomId", 3}, {"minVm", 10000},
                                            {"topVm", 2000000}, {"uid", 20002}, {"type", 2}}}}));
}

}  // namespace
