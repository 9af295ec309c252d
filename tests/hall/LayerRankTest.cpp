// The rank screen against the operator's rank endpoint: tabs, the cached and fresh lists,
// the own-rank line, the rows and a row's player card over the test game server.

#include <gtest/gtest.h>

#include <limits>

#include "engine/FileUtils.h"
#include "hall/LayerRank.h"
#include "hall/LobbyHttpFixture.h"
#include "sim/scripts/UserDetailScript.h"
#include "user/FriendScreens.h"
#include "utils/CachedLists.h"
#include "utils/Format.h"

namespace {

using namespace hall_test;
using nlohmann::json;
namespace lobby_http = test_support::lobby_http;

json row(std::int64_t uid, json total, json vip = 1) {
    return {{"uid", uid}, {"nickname", "玩家" + std::to_string(uid)}, {"total", total}, {"vip_type", vip},
            {"gender", 1}, {"avatar", ""}};
}

// Gives an empty text for a null row, a missing child and a child that is no label, so a
// comparison with a non-empty text fails cleanly instead of crashing.
std::string labelOf(const engine::NodePtr& row, const std::string& name) {
    auto node = row ? row->getChildByName(name) : nullptr;
    auto l = std::dynamic_pointer_cast<engine::Label>(node);
    return l ? l->string() : "";
}

class LayerRankTest : public LobbyHttpFixture {
protected:
    // The kept lists outlive a screen, so they are dropped before and after each test. Otherwise a
    // list from one test would show at once in the next and hold back its request.
    LayerRankTest() {
        utils::cleanRank();
        // The charm the gap in the own-rank line is counted from: against a last total of 500 the
        // difference is 0, which is shown as 1.
        game.player["charm"] = 500;
    }
    ~LayerRankTest() override { utils::cleanRank(); }

    // The kind is the operator's number, not the tab's: publish(2, rows) feeds the screen's tab 1.
    void publish(int kind, json rows) {
        lobby->with([&](lobby_http::Published& p) { p.ranks[kind] = std::move(rows); });
    }
    std::size_t rankRequests() const { return lobby->rankRequests().size(); }
    // Runs a single frame, so the request of the first tab may be out but its answer is still to
    // be waited for with answered().
    std::shared_ptr<LayerRank> open() {
        auto screen = LayerRank::create();
        game.tipLayer->addChild(screen, 99);
        frame();
        return screen;
    }
    // Waits for the n-th rank request and a few frames for its answer.
    void answered(std::size_t n) {
        // The count runs from the start of the test, so n is a total and not the number since the
        // last call. More requests than n also pass, which is why the tests that forbid extra ones
        // compare rankRequests() afterwards.
        ASSERT_TRUE(pumpUntil([&] { return rankRequests() >= n; }));
        pumpFor(0.3);
    }
};

// placeText needs no screen: it works from game.rank and game.player alone, so each case writes
// both directly.
TEST_F(LayerRankTest, TheOwnRankLineByPlaceAndGap) {
    // A null place leaves the place out of game.rank altogether, which must give no line, while 0
    // means known to be off the list.
    struct Case {
        const char* what;
        int kind;
        json place;
        json rows;
        std::int64_t charm, gold;
        std::optional<std::string> line;
    };
    const json charmRows = json::array({row(1, 1000), row(2, 800)});
    // Off the list the gap is the last row's total minus the own balance, at least 1: 800 - 500 =
    // 300, 800 - 900 gives 1, and 5,000,000 - 60,000 = 4,940,000 reads 494万. The largest 64-bit
    // total minus -5 would overflow, so it stays at the largest value.
    const Case cases[] = {
        {"off the charm list", 2, 0, charmRows, 500, 0, "距离上榜还差300魅力"},
        {"past the last row", 2, 0, charmRows, 900, 0, "距离上榜还差1魅力"},
        {"off an empty list", 1, 0, json::array(), 0, 70000, "距离上榜还差1金币"},
        {"off the wealth list", 1, 0, json::array({row(1, 5'000'000)}), 0, 60000, "距离上榜还差494万金币"},
        {"first", 2, 1, charmRows, 0, 0, "您是魅力榜第1名，魅力无限！"},
        {"third", 2, 3, charmRows, 0, 0, "您在魅力榜排第3名，人气爆棚！"},
        {"off the diamond list", 4, 0, charmRows, 0, 0, "您的排名：未上榜"},
        {"diamonds second", 4, 2, charmRows, 0, 0, "您在昨日钻石榜排第2名，再接再厉！"},
        {"no place known", 2, nullptr, charmRows, 0, 0, std::nullopt},
        {"a last total near 2^63 against debt", 2, 0,
         json::array({row(1, std::numeric_limits<std::int64_t>::max())}), -5, 0,
         "距离上榜还差" + utils::transNumber(std::numeric_limits<std::int64_t>::max()) + "魅力"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string k = std::to_string(c.kind);
        // The whole record is replaced, so a place stored as "rank2" by the case before cannot
        // survive into one that has none. The list itself sits under the bare kind, "2".
        game.rank = {{k, c.rows}};
        if (!c.place.is_null()) game.rank["rank" + k] = c.place;
        game.player["charm"] = c.charm;
        game.player["vm"] = c.gold;
        EXPECT_EQ(LayerRank::placeText(c.kind), c.line);
    }
}

TEST_F(LayerRankTest, TheCharmListLoadsAtOpeningAndTheRowsShowPlaceVipAndValue) {
    enterLobby();
    json rows = json::array();
    // Totals run 900, 800, 700, 600, 500 and the VIP levels 0 to 4. The last total equals the
    // player's charm of 500, which makes the gap line further down read 1.
    for (int i = 0; i < 5; ++i) rows.push_back(row(20001 + i, 900 - i * 100, i));
    publish(2, rows);
    publish(1, json::array({row(30001, 120000)}));
    auto screen = open();
    answered(1);
    // The form carries numbers as text, and the type is the kind 2 although the list belongs to
    // tab 1.
    EXPECT_EQ(lobby->rankRequests()[0].at("type"), "2");
    EXPECT_EQ(lobby->rankRequests()[0].at("uid"), "10001");
    ASSERT_TRUE(screen->loaded(1));
    EXPECT_EQ(screen->rows(1).size(), 5u);
    // Places 1 to 3 carry a medal and no badge, and from place 4 on it is the other way round, so
    // four rows cover both sides of the border.
    for (std::size_t place = 1; place <= 4; ++place) {
        auto r = screen->row(1, place);
        ASSERT_TRUE(r) << place;
        EXPECT_EQ(r->getChildByName("medal") != nullptr, place <= 3) << place;
        EXPECT_EQ(r->getChildByName("badge") != nullptr, place > 3) << place;
    }
    EXPECT_EQ(labelOf(screen->row(1, 1), "value"), "魅力: 900");
    EXPECT_EQ(screen->placeLine()->string(), "距离上榜还差1魅力");
    EXPECT_EQ(screen->timeLine()->string(), "魅力榜每日更新一次");

    // Choosing the second tab is what sends its request. Tab and page indexes count from 0 here,
    // whereas rows() and row() count tabs from 1.
    screen->tabs()->setSelectedIndex(1);
    answered(2);
    EXPECT_EQ(screen->pages()->currentPageIndex(), 1u);
    EXPECT_EQ(labelOf(screen->row(2, 1), "value"), "财富: 12万");
    EXPECT_EQ(labelOf(screen->row(2, 1), "nickname"), "玩家30001");

    // A loaded tab sends nothing more.
    screen->tabs()->setSelectedIndex(0);
    screen->tabs()->setSelectedIndex(1);
    pumpFor(0.5);
    EXPECT_EQ(rankRequests(), 2u);
}

TEST_F(LayerRankTest, ACachedListShowsAtOnceAndAFreshAnswerRebuildsIt) {
    enterLobby();
    publish(2, json::array({row(1, 300)}));
    lobby->with([](lobby_http::Published& p) { p.rankTtl = -10; });  // expired at once
    // The screen is closed one frame after opening, and the answer must still end up in the cache
    // file awaited below.
    open()->closeScreen();
    answered(1);
    const std::string cache = engine::FileUtils::shared().writablePath() + "gr_rank2.txt";
    ASSERT_TRUE(pumpUntil([&] { return engine::FileUtils::shared().exists(cache); }));

    // A new run: memory empty, the file holds the last answer.
    game.rank = json::object();
    // The server now has two rows and the file one, so the row count tells which source a screen
    // was built from.
    publish(2, json::array({row(1, 300), row(2, 200)}));
    lobby->with([](lobby_http::Published& p) { p.rankTtl = 3600; });
    auto screen = open();
    EXPECT_EQ(screen->rows(1).size(), 1u) << "the cached list at once";
    answered(2);
    EXPECT_TRUE(pumpUntil([&] { return screen->rows(1).size() == 2u; })) << "rebuilt from the fresh answer";

    // Fresh now: a new screen asks nothing.
    screen->closeScreen();
    auto again = open();
    pumpFor(0.5);
    // The second answer was given a life of 3600, so the third screen shows its two rows from the
    // cache and the total stays at two requests.
    EXPECT_EQ(rankRequests(), 2u);
    EXPECT_EQ(again->rows(1).size(), 2u);
}

TEST_F(LayerRankTest, AnEmptyAnswerEmptiesTheListAndAMissingListOrAFailureLeavesIt) {
    enterLobby();
    auto screen = open();
    answered(1);  // the charm list's own answer first
    screen->dataLoading(1, json::array({row(1, 5), row(2, 4)}), "魅力");
    ASSERT_EQ(screen->rows(1).size(), 2u);
    // A null list and an empty array differ: null leaves the two rows standing, an empty array
    // clears them.
    screen->dataLoading(1, nullptr, "魅力");
    EXPECT_EQ(screen->rows(1).size(), 2u) << "no list: unchanged";
    screen->dataLoading(1, json::array(), "魅力");
    EXPECT_EQ(screen->rows(1).size(), 0u);

    // A failed request leaves the tab unloaded: its next choice asks again.
    services.route("POST", "/Pay/paihang.php", test_support::TestHttpReply{200, {}, "text/plain", "oops"});
    // The count of 2 is the charm request made at opening plus this one. The reply has status 200,
    // but its body is not JSON, and that must count as a failure too.
    screen->tabs()->setSelectedIndex(1);
    ASSERT_TRUE(pumpUntil([&] { return services.requestCount() >= 2; }));
    pumpFor(0.3);
    EXPECT_FALSE(screen->loaded(2));
    // The request goes out when a tab is chosen, so the test leaves the second tab and chooses it
    // again.
    screen->tabs()->setSelectedIndex(0);
    screen->tabs()->setSelectedIndex(1);
    EXPECT_TRUE(pumpUntil([&] { return services.requestCount() >= 3; }));
}

TEST_F(LayerRankTest, RowsWithBadFieldsStillBuild) {
    enterLobby();
    auto screen = open();
    answered(1);
    struct Case {
        const char* what;
        json record;
        bool vip;
        std::string value;
    };
    // A missing or unreadable VIP level still shows the VIP mark and only the negative one hides
    // it. A total that does not fit 64 bits, such as 1e30, reads as 0.
    const Case cases[] = {
        {"only a uid", {{"uid", 5}}, true, "魅力: 0"},
        {"not a record", json("row"), true, "魅力: 0"},
        {"negative VIP", row(5, 10, -1), false, "魅力: 10"},
        {"VIP as text", row(5, 10, "abc"), true, "魅力: 10"},
        {"total near 2^63", row(5, std::numeric_limits<std::int64_t>::max()), true,
         "魅力: " + utils::transNumber2(std::numeric_limits<std::int64_t>::max(), 2)},
        {"total past 2^64", row(5, 1e30), true, "魅力: 0"},
        {"nickname a number", {{"uid", 5}, {"nickname", 7}, {"total", 1}}, true, "魅力: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen->dataLoading(1, json::array({c.record}), "魅力");
        auto r = screen->row(1, 1);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->getChildByName("vip") != nullptr, c.vip);
        EXPECT_EQ(labelOf(r, "value"), c.value);
    }
    // Ten thousand rows: only the visible ones are built.
    json many = json::array();
    for (int i = 0; i < 10000; ++i) many.push_back(row(i + 1, 10000 - i));
    screen->dataLoading(1, many, "魅力");
    // A frame is run before counting what the list view built: rows() reports all 10000 records,
    // the view fewer than 20 items.
    frame();
    EXPECT_EQ(screen->rows(1).size(), 10000u);
    EXPECT_LT(screen->listView(1)->itemsCreated(), 20u);
}

TEST_F(LayerRankTest, ATapOnTheOwnRowOpensTheOwnCard) {
    enterLobby();
    connect();
    auto players = test_support::user_detail_script::installReplies(server);
    test_support::user_detail_script::UserDetail own;
    own.uid = kOwnUid;
    own.nickname = "玩家一";
    (*players)[kOwnUid] = own;
    publish(2, json::array({row(20001, 900), row(kOwnUid, 800)}));
    auto screen = open();
    answered(1);
    auto ownRow = screen->row(1, 2);
    ASSERT_TRUE(ownRow);
    // The tap only sends message 102 with the uid of the row. The card appears when the game
    // server's reply arrives, hence the wait that follows.
    const Bytes body = requestBody([&] { testsupport::tap(*ownRow->getChildByName("avatar")); }, 102);
    EXPECT_EQ(test_support::user_detail_script::parseUserDetailRequest(body), kOwnUid);
    ASSERT_TRUE(pumpUntil([] { return !testsupport::findAll<LayerUserInfo>(*game.tipLayer).empty(); }));
    auto card = testsupport::findAll<LayerUserInfo>(*game.tipLayer)[0];
    EXPECT_TRUE(card->isSelf);
    EXPECT_EQ(card->ownUid, kOwnUid);
    EXPECT_EQ(card->code(), 10);  // a lobby list's card: sell gifts and withdraw on the own card

    // Another player the server does not know: no card.
    card->removeFromParent();
    // Only the own uid has an entry in players, so 20001 finds none. The first card was removed
    // beforehand, so any card found now would be a new one.
    const Bytes other = requestBody([&] { testsupport::tap(*screen->row(1, 1)->getChildByName("avatar")); }, 102);
    EXPECT_EQ(test_support::user_detail_script::parseUserDetailRequest(other), 20001);
    pumpFor(0.5);
    EXPECT_TRUE(testsupport::findAll<LayerUserInfo>(*game.tipLayer).empty());
}

}  // namespace
