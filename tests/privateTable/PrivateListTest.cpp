/*
 * Drives the private-table list by taps, drags and typed text against a scripted server, and
 * checks the rows shown, the client's cache and the requests sent. The server's tables live in a
 * state shared with the reply script, so a test shapes the next reply by editing them, mostly
 * before it opens the list. Opening waits for the first page and for traffic to settle; from there
 * a test scrolls, searches or taps. Remembered passwords are checked through the functions that
 * read and write them and as bytes on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "LanguageConfig.h"
#include "Tag.h"
#include "dialog/DialogControlBack.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "framework_extend/StringHelpers.h"
#include "framework_extend/native.h"
#include "privateTable/LayerCreatePrivateTable.h"
#include "privateTable/LayerPrivateCode.h"
#include "privateTable/LayerPrivateList.h"
#include "privateTable/PrivateFixture.h"
#include "sim/scripts/PrivateScript.h"
#include "sim/scripts/RoomScript.h"

using namespace privatetest;
using nlohmann::json;
namespace priv = test_support::private_script;
namespace room = test_support::room_script;

namespace {

constexpr std::uint16_t kList = NET_CONFIG::MSG_REQ_ROOM_LIST;
constexpr std::uint16_t kEnter = NET_CONFIG::MSG_REQ_ENTER_ROOM;

// Ids run on from firstId and each owner is 30000 plus the id, so table 103 belongs to 30103 and
// either number finds it. The minimum of 1000 is well below the player's 200000 gold, so a tap is
// refused only where a test changes the entry.
std::vector<priv::Entry> someTables(int count, std::int32_t firstId) {
    std::vector<priv::Entry> tables;
    for (int i = 0; i < count; ++i) {
        priv::Entry e;
        e.owner = 30000 + firstId + i;
        e.tableId = firstId + i;
        e.playerCount = static_cast<std::uint8_t>(i % 6);
        e.cellVm = 100;
        e.minVm = 1000;
        e.expireTime = 3600;
        e.tableName = "局" + std::to_string(firstId + i);
        tables.push_back(e);
    }
    return tables;
}

// The page byte and then the id in little-endian order. Paging sends a page with id 0, a search
// sends page 0 with the id: 12345678 is BC614E in hex and becomes 4E 61 BC 00.
Bytes s32Body(std::uint8_t page, std::int32_t id) {
    return {page, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id >> 16),
            static_cast<std::uint8_t>(id >> 24)};
}

class PrivateListTest : public PrivateFixture {
protected:
    PrivateListTest() {
        engine::log::setCapture(&log);
        // Debug level lets the most detailed lines into the captured log, which the test that no
        // password is logged depends on.
        engine::log::setLevel(engine::log::Level::Debug);
        seats = room::installReplies(server);
        priv::guardEntries(server, tables);
        // Ids 100 to 124, which at ten a page make pages of 10, 10 and 5.
        tables->tables = someTables(25, 100);
    }
    // The capture points at the member log, so it has to be cleared before that string is
    // destroyed. The level is global and is put back for the tests that follow.
    ~PrivateListTest() override {
        engine::log::setLevel(engine::log::Level::Info);
        engine::log::setCapture(nullptr);
    }

    // Waits for exactly that many rows and, on failure, prints the number found. Settling
    // afterwards lets a request that is still under way be counted before the test takes its own
    // counts.
    std::shared_ptr<LayerPrivateList> openList(std::size_t rows) {
        auto list = LayerPrivateList::create();
        tipLayer->addChild(list, 99);
        EXPECT_TRUE(pumpUntil([&] { return list->rows().size() == rows; })) << list->rows().size();
        settle();
        return list;
    }
    // Drags the list to its end and lets it come to rest.
    void scrollToEnd(LayerPrivateList& list) {
        // Rows that load during the drag lengthen the list, so one call need not reach the last
        // page; callers repeat it.
        testsupport::drag(*list.list(), {0, 400}, 8);
        pumpFor(2);
        settle();
    }
    static std::vector<std::int64_t> shownTables(const LayerPrivateList& list) {
        std::vector<std::int64_t> ids;
        for (const json& row : list.rows()) ids.push_back(row["tableId"].get<std::int64_t>());
        return ids;
    }
    // Takes the ids by value because it sorts them, and the caller's display order has to stay as
    // it is. After sorting, equal ids are neighbours.
    static bool unique(std::vector<std::int64_t> ids) {
        std::sort(ids.begin(), ids.end());
        return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
    }
    void searchFor(LayerPrivateList& list, const std::string& text) {
        auto& box = *list.searchBox();
        // The box is emptied first so that the text of an earlier search is not put before the new
        // one. Toasts are cleared after typing, so the last one shown comes from the tap on the
        // search button.
        box.setText("");
        type(box, text);
        clearShown();
        testsupport::tap(*list.searchButton());
    }
    // Taps the row that shows the table (scrolling it into view first).
    void tapRow(LayerPrivateList& list, std::int64_t tableId) {
        const auto ids = shownTables(list);
        const auto at = std::find(ids.begin(), ids.end(), tableId);
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_NE(at, ids.end()) << tableId;
        const auto index = static_cast<std::size_t>(at - ids.begin());
        pumpFor(1);  // a list that springs back takes no taps
        // Row and list item share the same index. The frame after the jump lets the list lay
        // itself out before the item is asked for and tapped.
        list.list()->jumpToItem(index);
        frame();
        auto item = list.list()->itemAt(index);
        ASSERT_TRUE(item);
        clearShown();
        testsupport::tap(*item->content());
        frame();
    }
    std::vector<Bytes> listBodies() const {
        std::vector<Bytes> bodies;
        for (const auto& r : server.requests())
            if (r.id == kList) bodies.push_back(r.body);
        return bodies;
    }
    std::optional<room::EnterRequest> lastEntry() const { return room::parseEnterRequest(lastBody(kEnter)); }

    std::string log;
    std::shared_ptr<room::State> seats;
};

TEST_F(PrivateListTest, PagesLoadWhileScrollingUntilTheLastAndAReopeningStartsAfresh) {
    auto list = openList(10);
    EXPECT_EQ(listBodies(), std::vector<Bytes>{s32Body(1, 0)});
    // Touching page 1 with its fifth-last row in view asks for page 2; the drag's end, with
    // the last row in view, for page 3.
    scrollToEnd(*list);
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 25; }));
    // More drags at the end of the full list must not ask for a page 4.
    for (int i = 0; i < 3; ++i) scrollToEnd(*list);
    EXPECT_EQ(listBodies(), (std::vector<Bytes>{s32Body(1, 0), s32Body(2, 0), s32Body(3, 0)}));
    EXPECT_TRUE(unique(shownTables(*list)));
    EXPECT_EQ(list->rows().size(), 25u);

    // The server's tables change; the next opening fetches page 1 and shows only those.
    list->close();
    tables->tables = someTables(3, 700);
    auto again = openList(3);
    // Three requests from the first opening and one from the second. The cache is replaced and not
    // extended, so it holds 3 tables and not 28.
    EXPECT_EQ(server.count(kList), 4u);
    EXPECT_EQ(lastBody(kList), s32Body(1, 0));
    EXPECT_EQ(shownTables(*again), (std::vector<std::int64_t>{700, 701, 702}));
    EXPECT_EQ(game.privateList.size(), 3u);
}

TEST_F(PrivateListTest, SearchShowsCachedMatchesOrAsksTheServerForAWholeRoomId) {
    tables->tables[22].tableId = 12345678;  // on page 3: not cached
    auto list = openList(10);
    const std::size_t sentBefore = server.count(kList);

    // A match among the cached rows is shown without asking the server, which the unchanged
    // request count below confirms.
    searchFor(*list, "30103");  // an owner uid in the cache
    EXPECT_EQ(shownTables(*list), std::vector<std::int64_t>{103});
    searchFor(*list, "局105");
    EXPECT_EQ(shownTables(*list), std::vector<std::int64_t>{105});
    EXPECT_EQ(server.count(kList), sentBefore);

    const Bytes body = requestBody([&] { searchFor(*list, "12345678"); }, kList);
    EXPECT_EQ(body, s32Body(0, 12345678));
    // The search before this one also left a single row, so the size alone would be true at once;
    // the id tells the server's answer from the old row. The size is tested first so that
    // rows()[0] is read only when it exists.
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 1 && list->rows()[0]["tableId"] == 12345678; }));
    EXPECT_EQ(shownTables(*list), std::vector<std::int64_t>{12345678});

    // 2147483648 is one more than a signed 32-bit id can hold. The others are letters, a negative
    // number and digits with a gap.
    for (const std::string bad : {"abc", "2147483648", "-5", "12 3"}) {
        searchFor(*list, bad);
        EXPECT_EQ(lastShown(), Language::get("INPUT_SEARCH_ROOM_INFO")) << bad;
    }
    // Gives a request sent by mistake time to reach the server before the count is compared.
    settle();
    EXPECT_EQ(server.count(kList), sentBefore + 1) << "nothing sent for a text that is no room id";

    // Refresh ends the search view and pages again from page 1.
    testsupport::tap(*list->refreshButton());
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 10; }));
    EXPECT_EQ(lastBody(kList), s32Body(1, 0));
}

// Nothing has been typed, so the tap must neither search nor disturb the ten rows.
TEST_F(PrivateListTest, SearchingWithoutAConfirmedTextOnlyToasts) {
    auto list = openList(10);
    clearShown();
    testsupport::tap(*list->searchButton());
    EXPECT_EQ(lastShown(), Language::get("INPUT_SEARCH_ROOM_INFO"));
    EXPECT_EQ(list->rows().size(), 10u);
}

TEST_F(PrivateListTest, RowsAreShownOnlyWhileTheirTimeLastsAndWithShortNamesAndSeatColours) {
    // Zero counts as over just like a negative time, so two of the ten entries on page 1 are
    // dropped and 8 rows remain: 100, 103, 104 and so on. That puts table 103 at index 1 and table
    // 104 at index 2.
    tables->tables[1].expireTime = 0;
    tables->tables[2].expireTime = -5;
    tables->tables[3].tableName = std::string(60000, 'n');
    tables->tables[4].playerCount = 5;
    auto list = openList(8);
    const auto ids = shownTables(*list);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 101) + std::count(ids.begin(), ids.end(), 102), 0);
    auto row3 = list->list()->itemAt(1);  // table 103
    ASSERT_TRUE(row3);
    const auto texts = testsupport::labelTexts(*row3);
    // A name is cut to its first ten characters plus two dots, so even 60000 bytes give a short
    // label.
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(10, 'n') + ".."), texts.end());
    // Entry 3 has 3 players and a free seat, which is shown in green; table 104 is set to 5 of 5
    // and is shown in red further down.
    auto free = testsupport::findLabel(*row3, "3/5");
    ASSERT_TRUE(free);
    EXPECT_EQ(free->color(), (engine::Color3B{0, 229, 38}));
    // A name of 65535 bytes, as a search may bring it.
    list->initSearchList(json::array({{{"owner", 1}, {"tableId", 1}, {"expireTime", 60}, {"endTime", now + 60},
                                       {"tableName", std::string(65535, 'x')}}}));
    auto longName = list->list()->itemAt(0);
    ASSERT_TRUE(longName);
    EXPECT_TRUE(testsupport::findLabel(*longName, std::string(10, 'x') + ".."));
    // Leaves the search view, so the rows come from the server's list again and the one long-named
    // row has to give way to the 8.
    list->refreshPrivateList();
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 8; }));
    frame();
    auto full = testsupport::findLabel(*list->list()->itemAt(2), "5/5");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->color(), (engine::Color3B{255, 0, 0}));
}

// Each of the first four tables meets a different rule: more gold than the player has, the
// player's own table with a password, another's table with a password, and one that ends after 60
// seconds. Page 1 has to be shown before each tap, which is why the row counts are checked in
// between.
TEST_F(PrivateListTest, TappingARowChecksGoldAndTimeThenEntersOrAsksForThePassword) {
    tables->tables[0].minVm = 900000;
    tables->tables[1].owner = kOwnUid;
    tables->tables[1].needpwd = 1;
    tables->tables[1].password = "own777";
    tables->tables[2].needpwd = 1;
    tables->tables[2].password = "abc123";
    tables->tables[3].expireTime = 60;
    auto list = openList(10);

    tapRow(*list, 100);
    EXPECT_EQ(lastShown(), Language::get("NO_VM_TO_ENTER_ROOM_END"));
    // The touch on page 1 also brought page 2.
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 20; }));
    EXPECT_EQ(server.count(kEnter), 0u);

    // One second past the end of table 103, measured on the fixture's wall clock and not on the
    // pumped one. Tapping the stale row removes it from the cache, leaving 19 of the 20 loaded,
    // and shows page 1 again.
    now += 61;
    tapRow(*list, 103);
    EXPECT_EQ(lastShown(), Language::get("PRIVATE_ROOM_END"));
    EXPECT_EQ(list->rows().size(), 10u) << "page 1 of the 19 left";
    EXPECT_EQ(list->page(), 1);
    const auto ids = shownTables(*list);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 103), 0);
    for (const json& e : game.privateList) EXPECT_NE(e["tableId"], 103);
    settle();
    EXPECT_EQ(server.count(kEnter), 0u);

    // The own passworded table: no dialog, an empty password.
    tapRow(*list, 101);
    // The second argument is the number of such requests before the action, so this waits for the
    // first entry and the later call with 1 for the second.
    ASSERT_TRUE(sent(kEnter, 0));
    EXPECT_TRUE(open<LayerPrivateCode>().empty());
    ASSERT_TRUE(lastEntry());
    EXPECT_EQ(lastEntry()->level, 4);
    EXPECT_EQ(lastEntry()->tableId, 101);
    EXPECT_EQ(lastEntry()->password, "");
    EXPECT_EQ(game.tableLevel, 4);

    // Another's: the dialog; a wrong password is refused and the list fetched again.
    tapRow(*list, 102);
    auto dialogs = open<LayerPrivateCode>();
    ASSERT_EQ(dialogs.size(), 1u);
    type(*dialogs[0]->codeBox(), "nope99");
    // Counted before the confirmation, so the wait below can be met only by a list request that
    // follows it.
    const std::size_t pages = server.count(kList);
    testsupport::tap(*dialogs[0]->confirmButton());
    ASSERT_TRUE(sent(kEnter, 1));
    EXPECT_EQ(lastEntry()->password, "nope99");
    ASSERT_TRUE(sent(kList, pages)) << "a refused entry refreshes the list";
    EXPECT_EQ(lastBody(kList), s32Body(1, 0));
    EXPECT_TRUE(privateTable::getPrivateCodeTxt().empty()) << "a refused password is not remembered";
}

// Follows one password file through an accepted entry, a refused one and an accepted one for
// another table, then checks the pairs, the bytes on disk and the log.
TEST_F(PrivateListTest, ThePasswordIsRememberedOnceAcceptedInTheEncryptedStore) {
    tables->tables = someTables(3, 100);
    for (auto& t : tables->tables) t.needpwd = 1, t.password = "abc123";
    // A plain file of an older client.
    const std::string file = device::writablePath() + privateTable::privateCodeFile(kOwnUid);
    // Starts from readable text. Table 555 is not in the list, and its pair has to survive the
    // later writes.
    ASSERT_TRUE(engine::FileUtils::shared().writeFile(file, R"({"codes":[[100,"abc123"],[555,"old"]]})"));
    auto list = openList(3);

    tapRow(*list, 100);
    auto dialog = open<LayerPrivateCode>().at(0);
    // The remembered password appears as the placeholder, and confirming without typing sends it.
    EXPECT_EQ(dialog->codeBox()->placeholder(), "abc123");
    testsupport::tap(*dialog->confirmButton());
    ASSERT_TRUE(sent(kEnter, 0));
    EXPECT_EQ(lastEntry()->password, "abc123");
    settle();

    // A wrong password for the same table leaves the good one; a right one for another adds a pair.
    tapRow(*list, 100);
    dialog = open<LayerPrivateCode>().at(0);
    type(*dialog->codeBox(), "wrong1");
    // Typing clears the placeholder, so the typed text and not the remembered password is what
    // gets sent.
    EXPECT_EQ(dialog->codeBox()->placeholder(), "");
    testsupport::tap(*dialog->confirmButton());
    ASSERT_TRUE(sent(kEnter, 1));
    settle();
    // The refused entry fetches the list again, and the next row can be tapped only when it is
    // back.
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 3; }));
    tapRow(*list, 101);
    dialog = open<LayerPrivateCode>().at(0);
    EXPECT_EQ(dialog->codeBox()->placeholder(), LayerPrivateCode::kHint);
    type(*dialog->codeBox(), "abc123");
    testsupport::tap(*dialog->confirmButton());
    ASSERT_TRUE(sent(kEnter, 2));
    settle();

    // The refused password has not replaced the good one for 100, the old pair keeps its place and
    // the new pair is added at the end.
    EXPECT_EQ(privateTable::getPrivateCodeTxt(), json::parse(R"([[100,"abc123"],[555,"old"],[101,"abc123"]])"));
    const auto stored = engine::FileUtils::shared().readFile(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("abc123"), std::string::npos) << "kept encrypted";
    EXPECT_EQ(log.find("abc123"), std::string::npos) << "never logged";
    EXPECT_EQ(log.find("wrong1"), std::string::npos);
}

TEST_F(PrivateListTest, TheOwnTableIsDeletedAfterConfirmationAndNoRowIsShownTwice) {
    tables->tables[3].owner = kOwnUid;
    auto list = openList(10);
    scrollToEnd(*list);
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 25; }));
    // The list may still be springing back from the scrolling and would ignore the tap on the
    // delete button.
    pumpFor(1);
    list->list()->jumpToItem(3);
    frame();
    // Index 3 is table 103, the player's own. Only its row carries the button, and the row after
    // it serves as the counter-check.
    auto remove = testsupport::findByName(*list->list()->itemAt(3), "delete");
    ASSERT_TRUE(remove);
    EXPECT_FALSE(testsupport::findByName(*list->list()->itemAt(4), "delete"));
    testsupport::tap(*remove);
    auto confirm = std::dynamic_pointer_cast<DialogControlBack>(tipLayer->getChildByTag(TAG::POP_VIEW));
    ASSERT_TRUE(confirm);
    testsupport::tap(*confirm->okButton());
    ASSERT_TRUE(sent(NET_CONFIG::MSG_REQ_DELETE_PRI_TABLE, 0));
    // The deletion takes the view back from 25 rows to page 1, which holds 10 of the 24 tables
    // left.
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 10; }));
    EXPECT_EQ(list->page(), 1);
    for (const json& e : game.privateList) EXPECT_NE(e["tableId"], 103);

    // Further pages come from the cache; each table once.
    const std::size_t pages = server.count(kList);
    // Scrolling brings back the remaining 14 rows without a request, since those pages were loaded
    // before the deletion.
    for (int i = 0; i < 4; ++i) scrollToEnd(*list);
    settle();
    EXPECT_TRUE(unique(shownTables(*list)));
    EXPECT_EQ(list->rows().size(), 24u);
    EXPECT_EQ(server.count(kList), pages);
}

// The VIP check comes before the check for an own table. The player has level 3, so a limit of 5
// is refused and a limit of 3 is just met, which lets the second check answer.
TEST_F(PrivateListTest, CreationIsGatedByVipLevelAndAnOwnTable) {
    tables->tables[5].owner = kOwnUid;
    auto list = openList(10);
    game.configBase["privetableviplevel"] = 5;
    clearShown();
    testsupport::tap(*list->createButton());
    EXPECT_EQ(lastShown(), "您的VIP等级不够,要求VIP等级5");
    game.configBase["privetableviplevel"] = 3;
    clearShown();
    testsupport::tap(*list->createButton());
    EXPECT_EQ(lastShown(), "您的私人房间还在进行游戏喔");
    EXPECT_TRUE(open<LayerCreatePrivateTable>().empty());
    // The check for an own table reads the client's cache: removing the entry there opens the
    // dialog although the server still has the table. The cache keeps the server's order, so the
    // index is the same in both.
    game.privateList.erase(5);
    testsupport::tap(*list->createButton());
    EXPECT_EQ(open<LayerCreatePrivateTable>().size(), 1u);
}

TEST_F(PrivateListTest, OddRepliesAndPageSizeZeroLeaveTheListStanding) {
    // A server that reports a page size of 0 and sends every table at once.
    server.onRequest(kList, [this](test_support::TestGameServer& s, const auto&) {
        s.send(NET_CONFIG::MSG_RESP_ROOM_LIST, priv::listBody(25, tables->tables, 0));
    });
    // All 25 tables arrive in one reply, yet only 10 are shown at first. A page size of 0 must not
    // upset the paging, and the drags bring the rest.
    auto list = openList(10);
    for (int i = 0; i < 3; ++i) scrollToEnd(*list);
    EXPECT_EQ(list->rows().size(), 25u);
    EXPECT_TRUE(unique(shownTables(*list)));

    // A page that claims more entries than it carries is dropped whole.
    auto body = priv::listBody(30, someTables(1, 900), 10);
    // Changes the announced number of entries from 1 to 9, while the body still holds one. Reading
    // on would run past its end.
    body[3] = 9;  // 9 entries announced
    deliverAndSettle(NET_CONFIG::MSG_RESP_ROOM_LIST, body);
    EXPECT_EQ(list->rows().size(), 25u);
    EXPECT_EQ(game.privateList.size(), 25u);
    // Still the 0 of the first reply. The dropped page carried 10, so nothing of its header may
    // have been taken over either.
    EXPECT_EQ(game.privatePageroomCount, 0);
}

TEST_F(PrivateListTest, AnUnreadablePasswordsFileCountsAsNoneAndIsKeptAside) {
    const std::string file = device::writablePath() + privateTable::privateCodeFile(kOwnUid);
    auto& files = engine::FileUtils::shared();
    struct Case {
        std::string content;
        json pairs;
    };
    std::string huge = R"({"codes":[)";
    // The comma goes before every pair but the first, which keeps the text valid JSON.
    for (int i = 0; i < 20000; ++i) huge += (i ? "," : "") + std::string("[") + std::to_string(i) + ",\"p\"]";
    huge += "]}";
    // In the third case only [5,"ok"] is a pair of a number and a text. The others have a number
    // as password, a text as id, no password at all, or are no pair, and each is skipped without
    // losing the good one.
    const std::vector<Case> cases{
        {"\x01\x02 not json", json::array()},
        {R"({"codes":"abc"})", json::array()},
        {R"({"codes":[[1,2],["a","b"],[5,"ok"],[6],7]})", json::parse(R"([[5,"ok"]])")},
        {R"([1,2,3])", json::array()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(files.writeFile(file, c.content));
        EXPECT_EQ(privateTable::getPrivateCodeTxt(), c.pairs) << c.content;
    }
    ASSERT_TRUE(files.writeFile(file, "\x01\x02 not json"));
    privateTable::getPrivateCodeTxt();
    EXPECT_TRUE(files.exists(file + ".bad"));

    ASSERT_TRUE(files.writeFile(file, huge));
    const json pairs = privateTable::getPrivateCodeTxt();
    EXPECT_EQ(pairs.size(), 20000u);
    // Reading takes all 20000 pairs; the limit applies by the time they are stored again. The last
    // pair is still 19999, so the cut falls on the older pairs at the front.
    ASSERT_TRUE(privateTable::setPrivateCodeTxt(privateTable::withCode(pairs, 1, "new")));
    const json kept = privateTable::getPrivateCodeTxt();
    ASSERT_EQ(kept.size(), privateTable::kMaxRememberedCodes);
    EXPECT_EQ(kept.back(), json::parse(R"([19999,"p"])"));
}

}  // namespace
