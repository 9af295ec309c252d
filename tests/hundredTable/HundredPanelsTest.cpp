// The hundred-player table's popups, opened by their buttons over a table entered over the
// wire, with the table's fields filled from the server's notices.

#include <gtest/gtest.h>

#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "WordsFilters.h"
#include "hundredTable/LayerHundredChat.h"
#include "hundredTable/LayerHundredHelp1.h"
#include "hundredTable/LayerHundredPanels.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using testsupport::findAllByName;
using testsupport::findByName;
using testsupport::tap;
using json = nlohmann::json;

// Returns the first child of the shared tip layer that is a T, or null when there is none, so the
// tests use it to prove both that a popup opened and that it is gone.
template <typename T>
std::shared_ptr<T> onTip() {
    for (const auto& child : game.tipLayer->children())
        if (auto p = std::dynamic_pointer_cast<T>(child)) return p;
    return nullptr;
}

// Adds a local HTTP server to the table fixture and points the BROADCAST_LOG address at it, so the
// log entry for a chat line can be read back. The destructor body runs before the http member is
// destroyed, so the HTTP client is reset while its server still exists. The URLs and the word
// filter are global and are put back there too.
class HundredPanelsTest : public HundredFixture {
protected:
    HundredPanelsTest() {
        tq::HTTP::reset();
        http.route("POST", "/broadcast-log", {200, {}, "text/plain", "ok"});
        HTTP_URL_CONFIG["BROADCAST_LOG"] = http.url("/broadcast-log");
    }
    ~HundredPanelsTest() override {
        tq::HTTP::reset();
        resetHttpUrls();
        WordsFilters::reset();
    }
    // A failed ASSERT here only leaves this helper, not the test that called it, so callers still
    // check that their popup opened.
    void press(const std::string& button) {
        auto node = findByName(layer(), button);
        ASSERT_TRUE(node) << button;
        tap(*node);
        frame();
    }
    // The tap comes first to give the box the focus. A trailing "\n" in the text confirms the
    // line, which the chat needs before it will send.
    void type(engine::EditBox& box, const std::string& text) {
        tap(box);
        frame();
        box.insertText(text);
        frame();
    }

    test_support::TestHttpServer http;
};

TEST_F(HundredPanelsTest, ChatSendsTheConfirmedMaskedLineOnceEveryTwoSeconds) {
    enterByRoom();
    // Each character of a listed word is replaced by one star, so 你好坏蛋 goes out as 你好**.
    WordsFilters::setWords({"坏蛋"});
    press("chatBtn");
    auto chat = onTip<LayerHundredChat>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->localZOrder(), 999);
    EXPECT_EQ(layer().chat, chat);
    auto sendBtn = findByName(*chat, "sendBtn");
    const std::string blankText(Language::get("HAD_BLOCK_INPUT"));
    // Later checks compare with this count, so they hold whatever was sent before this point.
    const std::size_t before = server.count(ID::MSG_RESP_GAME_CHATINFO_UP);

    // Nothing confirmed, then blanks: refused, nothing sent.
    tap(*sendBtn);
    pumpFor(0.6);
    EXPECT_TRUE(shows(blankText));
    type(*chat->box(), "   \n");
    tap(*sendBtn);
    pumpFor(0.6);
    EXPECT_EQ(server.count(ID::MSG_RESP_GAME_CHATINFO_UP), before);

    // Empties the box of the refused blanks, so that the body compared below holds nothing but the
    // new line.
    chat->box()->setText("");
    type(*chat->box(), "你好坏蛋\n");
    tap(*sendBtn);
    ASSERT_TRUE(sent(ID::MSG_RESP_GAME_CHATINFO_UP, before));
    // The uid goes first as four bytes, lowest first: 10001 is 0x2711, hence 11 27 00 00. The
    // masked text follows in UTF-8, closed by a zero byte.
    Bytes expected = {0x11, 0x27, 0, 0};  // uid 10001
    for (char ch : std::string("你好**")) expected.push_back(static_cast<std::uint8_t>(ch));
    expected.push_back(0);
    EXPECT_EQ(server.requests().back().body, expected);
    EXPECT_EQ(game.lastInputChatText, "你好**");
    EXPECT_EQ(chat->box()->text(), "");
    // Waits for the client to go idle as well as for the request to arrive, so the exchange is
    // over before its fields are read.
    ASSERT_TRUE(waitOverHttp([&] { return http.requestCount() == 1 && tq::HTTP::client().activeCount() == 0; }))
        << "requests " << http.requestCount() << " active " << tq::HTTP::client().activeCount();
    const auto fields = http.requests()[0].formFields();
    ASSERT_EQ(fields.size(), 1u);
    const json params = json::parse(fields[0].second);
    EXPECT_EQ(params["type"], 6);
    // The log gets the uid and the masked text joined by a colon, not the words as typed.
    EXPECT_EQ(params["err"], "10001:你好**");

    // The server's echo lands in the history; the emptied box does not send the old line.
    ASSERT_TRUE(pumpUntil([&] { return chat->rows() == 1; }));
    // Longer than the two-second limit, so the refusal that follows is for the empty box and not
    // for haste.
    pumpFor(2.5);
    tap(*sendBtn);
    pumpFor(0.6);
    EXPECT_EQ(server.count(ID::MSG_RESP_GAME_CHATINFO_UP), before + 1);
    EXPECT_TRUE(shows(blankText));

    // Two lines within 2 s: the second is refused.
    type(*chat->box(), "一\n");
    tap(*sendBtn);
    // One line has already gone out, so the count to exceed is before + 1.
    ASSERT_TRUE(sent(ID::MSG_RESP_GAME_CHATINFO_UP, before + 1));
    type(*chat->box(), "二\n");
    tap(*sendBtn);
    pumpFor(0.6);
    EXPECT_EQ(server.count(ID::MSG_RESP_GAME_CHATINFO_UP), before + 2);
    EXPECT_TRUE(shows(LayerHundredChat::kTooFastText));
    EXPECT_EQ(chat->box()->text(), "二") << "a refused send leaves the box";

    // Non-UTF-8 bytes from the server still make a row.
    deliverAndSettle(ID::MSG_RESP_GAME_CHATINFO_DOWN, banker::chatLineBody(30101, 1, "\xff\xfe", "1.png", "\xc3\x28"));
    // Compared with the table's own history rather than a fixed number, so each stored line must
    // have its row, the undecodable one included.
    EXPECT_EQ(chat->rows(), static_cast<int>(layer().chatData.size()));

    // A tap in the corner, outside the box, closes the popup, and the table must drop its own
    // reference to it as well.
    tap(engine::Vec2{5, 5});
    frame();
    EXPECT_FALSE(layer().chat);
    EXPECT_FALSE(onTip<LayerHundredChat>());
}

TEST_F(HundredPanelsTest, BankerQueueScrollsToItsLastRowAndTheClosedDialogIsReused) {
    enterByRoom();
    press("bankerBtn");
    auto list = onTip<LayerHundredList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rowCount(), 1) << "the banker the entry reported";
    // A missing button yields an empty title, so the check fails with a message instead of
    // dereferencing null.
    EXPECT_EQ(findByName(*list, "sendBtn") ? std::dynamic_pointer_cast<engine::Button>(findByName(*list, "sendBtn"))->titleText() : "",
              LayerHundredList::kApplyText);

    std::vector<banker::QueueEntry> queue;
    // Eleven strangers with vip levels cycling from 0 to 3; the player joins behind them as row
    // 12.
    for (int i = 0; i < 11; ++i) queue.push_back({30200 + i, 60'000'000, i % 4, "排队" + std::to_string(i), "1.png"});
    queue.push_back({kOwnUid, 55'000'000, 2, "player", "1.png"});
    // The server knows the player queued, with the gold a banker needs.
    table->ledger->set(kOwnUid, {.gold = 55'000'000});
    // The scripted table's queue gets the same entry as the notice, so server and client agree
    // when the request to leave arrives.
    table->queue.push_back(queue.back());
    deliverAndSettle(ID::MSG_RESP_GAME_BANKLIST_DOWN, banker::bankListBody(queue));
    EXPECT_EQ(list->rowCount(), 12);
    // The entries built above set no banker flag. The first row comes out as the banker and the
    // next one does not, and just one row carries the mark.
    EXPECT_EQ(layer().onBankerData[0]["isbanker"], true);
    EXPECT_EQ(layer().onBankerData[1]["isbanker"], false);
    EXPECT_EQ(findAllByName(*list, "bankerMark").size(), 1u);
    EXPECT_TRUE(list->queued());
    auto view = list->rowsView();
    // The container standing at its furthest offset means that the end of the list, where the
    // player's own row is, is in view.
    EXPECT_NEAR(view->innerContainerPosition().y, view->maxContainerPosition().y, 0.5) << "scrolled to row 12";
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Button>(findByName(*list, "sendBtn"))->titleText(),
              LayerHundredList::kLeaveText);

    // The leave button asks to leave the queue; the server's answer puts the apply button back.
    const std::size_t before = server.count(ID::MSG_REQ_CANCEL_BANKER);
    tap(*findByName(*list, "sendBtn"));
    ASSERT_TRUE(sent(ID::MSG_REQ_CANCEL_BANKER, before));
    EXPECT_EQ(banker::parseUidRequest(server.requests().back().body), kOwnUid);
    // The button is looked up on each poll, so the wait also holds if the answer makes the list
    // build a new one.
    ASSERT_TRUE(pumpUntil([&] {
        auto b = std::dynamic_pointer_cast<engine::Button>(findByName(*list, "sendBtn"));
        return b && b->titleText() == LayerHundredList::kApplyText;
    }));
    const std::size_t joins = server.count(ID::MSG_REQ_GET_BANKER);
    tap(*findByName(*list, "sendBtn"));
    ASSERT_TRUE(sent(ID::MSG_REQ_GET_BANKER, joins));

    tap(*findByName(*list, "closeBtn"));
    frame();
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(list->parent()) << "hidden, still taking updates";
    press("bankerBtn");
    EXPECT_EQ(onTip<LayerHundredList>(), list) << "the same dialog again";
    EXPECT_TRUE(list->isVisible());
    // onTip stops at the first match and would miss a second dialog, so the children are counted.
    int dialogs = 0;
    for (const auto& child : game.tipLayer->children()) dialogs += dynamic_cast<LayerHundredList*>(child.get()) != nullptr;
    EXPECT_EQ(dialogs, 1);
}

TEST_F(HundredPanelsTest, SettlementShowsTheOwnResultTheBankerAndEachPlayer) {
    enterByRoom();
    // One settlement as the player sees it: the own change sent by the server, then the verdict,
    // amount and banner expected for it.
    struct Case {
        std::int32_t own;
        const char* verdict;
        std::string amount;
        const char* banner;
    };
    // 150,000 is divided by 10,000 and shown as 15.00万, while the loss of 500,000 keeps its plain
    // digits. The small gain of 12,000 further down stays plain too.
    const Case cases[] = {{-500'000, "你输了", "-500000", "loseBanner"}, {150'000, "你赢了", "15.00万", "winBanner"}};
    for (const Case& c : cases) {
        deliverAndSettle(ID::MSG_NOTIFY_PLAYER_JS,
                         banker::settlementBody(c.own, 1'230'000, {{-20'000, "甲", 30101}, {880'000, "乙\0x", 30102}}));
        pumpFor(LayerHundredTable::kSettlementWait + 0.05);  // the popup waits for the chips
        auto js = onTip<LayerHundredJS>();
        ASSERT_TRUE(js);
        EXPECT_EQ(js->localZOrder(), 1000);
        // The second pass opens a new settlement, so this ties the popup found on the tip layer to
        // the one the table holds now.
        EXPECT_EQ(layer().balance, js);
        EXPECT_TRUE(testsupport::findLabel(*js, c.verdict)) << c.own;
        EXPECT_TRUE(testsupport::findLabel(*js, c.amount)) << c.own;
        EXPECT_TRUE(findByName(*js, c.banner));
        EXPECT_TRUE(testsupport::findLabel(*js, "庄家获得：123.00万金币"));
        EXPECT_TRUE(testsupport::findLabel(*js, "甲:-20000金币"));
        EXPECT_TRUE(testsupport::findLabel(*js, "乙:88.00万金币"));
    }
    // A round without an own bet: no own result, the others' lines all the same.
    deliverAndSettle(ID::MSG_NOTIFY_PLAYER_JS, banker::settlementBody(0, 1'230'000, {{-20'000, "甲", 30101}}));
    pumpFor(LayerHundredTable::kSettlementWait + 0.05);
    auto js = onTip<LayerHundredJS>();
    ASSERT_TRUE(js);
    // An own change of 0 must show neither verdict, nor a bare "0" as the amount.
    for (const char* text : {"你赢了", "你输了", "0"}) EXPECT_FALSE(testsupport::findLabel(*js, text)) << text;
    EXPECT_FALSE(findByName(*js, "winBanner"));
    EXPECT_TRUE(testsupport::findLabel(*js, "甲:-20000金币"));
    EXPECT_TRUE(testsupport::findLabel(*js, "庄家获得：123.00万金币"));

    // Twelve players: every line is there, in order, and the last one scrolls into the box.
    std::vector<banker::Settlement> many;
    for (int i = 0; i < 12; ++i) many.push_back({1'000 * (i + 1), "玩家" + std::to_string(i + 1), 30101 + i});
    deliverAndSettle(ID::MSG_NOTIFY_PLAYER_JS, banker::settlementBody(-3'000, 5'000, many));
    pumpFor(LayerHundredTable::kSettlementWait + 0.05);
    js = onTip<LayerHundredJS>();
    ASSERT_TRUE(js);
    const auto lines = testsupport::findAllByName(*js, "jsLine");
    ASSERT_EQ(lines.size(), 12u);
    // The y axis points up, so a line further down the list has a smaller y.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_LT(lines[i]->position().y, lines[i - 1]->position().y);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Label>(lines.back())->string(), "玩家12:12000金币");
    auto rows = std::dynamic_pointer_cast<engine::ScrollView>(findByName(*js, "jsLines"));
    ASSERT_TRUE(rows);
    // A line's position is relative to the scrolled container. Adding the container's offset gives
    // its place in the visible box, which runs from 0 to the box's height.
    const auto inView = [&](const engine::NodePtr& line) {
        const float y = line->position().y + rows->innerContainerPosition().y;
        return y > 0 && y < rows->contentSize().height;
    };
    EXPECT_TRUE(inView(lines.front()));
    // The last line has to start out of view, otherwise the jump to the bottom would prove
    // nothing.
    EXPECT_FALSE(inView(lines.back()));
    rows->jumpToBottom();
    EXPECT_TRUE(inView(lines.back()));

    tap(engine::Vec2{5, 5});
    frame();
    EXPECT_FALSE(layer().balance);
}

TEST_F(HundredPanelsTest, PlayersWithoutASeatArriveByPages) {
    std::vector<banker::OffSeatPlayer> five;
    for (int i = 0; i < 5; ++i) five.push_back({static_cast<std::uint64_t>(150'000 * (i + 1)), "无座" + std::to_string(i), "2.png"});
    // Set before entering, so that the scripted server has these players ready when the popup asks
    // for them.
    table->offSeat = five;
    enterByRoom();
    press("offsitBtn");
    auto list = onTip<LayerOffsitPlayer>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(sent(ID::MSG_REQ_GAME_OFFSITPLAYER, 0));
    settle();  // the script's answer: five players in one page
    // Two players share a row, so five need three rows, the last one half full.
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_TRUE(testsupport::findLabel(*list, "当前无座玩家共计5人"));
    // Page 2 is added to what is already listed: 5 + 2 makes 7 players in 4 rows.
    deliverAndSettle(ID::MSG_RESP_GAME_OFFSITPLAYER, banker::offSeatPlayersBody(2, {five[0], five[1]}));
    EXPECT_EQ(list->count(), 7);
    EXPECT_EQ(list->rowCount(), 4);
    // Page 1 starts the list afresh instead of adding to it, so the seven players give way to one.
    deliverAndSettle(ID::MSG_RESP_GAME_OFFSITPLAYER, banker::offSeatPlayersBody(1, {five[0]}));
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_TRUE(testsupport::findLabel(*list, "15.00万"));

    press("offsitBtn");  // the same button closes it
    EXPECT_FALSE(layer().offsitPlayerLayer);
    EXPECT_FALSE(onTip<LayerOffsitPlayer>());
    // A page after the list closed changes nothing.
    deliverAndSettle(ID::MSG_RESP_GAME_OFFSITPLAYER, banker::offSeatPlayersBody(1, five));
}

TEST_F(HundredPanelsTest, TrendChartWithAndWithoutData) {
    enterByRoom();
    // Stands for a table whose record has not arrived; the chart must still open.
    layer().chartData = nullptr;
    press("chartBtn");
    auto chart = onTip<LayerTrendChart>();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->localZOrder(), 1999);
    EXPECT_EQ(layer().chartview, chart);
    // Ten games by four areas give 40 marks.
    EXPECT_EQ(findAllByName(*chart, "lose.png").size(), 40u) << "no record: every mark a loss";

    // The braces zero all ten rows, so the nine games not set below stay losses.
    std::array<std::array<std::uint8_t, 4>, 10> rows{};
    rows[0] = {1, 1, 1, 1};  // the newest game
    deliverAndSettle(ID::MSG_RESP_GAME_CHART_DOWN, banker::chartBody(rows));
    EXPECT_EQ(findAllByName(*chart, "win.png").size(), 4u);
    // Row 0 of the message is drawn in the chart's last place, 10, and the game before it in place
    // 9, so the newest game stands at the end.
    for (int area = 1; area <= 4; ++area) {
        EXPECT_EQ(chart->markAt(10, area), "win.png");
        EXPECT_EQ(chart->markAt(9, area), "lose.png");
    }
    tap(engine::Vec2{5, 5});
    frame();
    EXPECT_FALSE(layer().chartview);
}

TEST_F(HundredPanelsTest, PoolShowsTheLastWinOrAnEmptyPool) {
    enterByRoom();
    press("poolBtn");
    auto pool = onTip<LayerHundredPool>();
    ASSERT_TRUE(pool);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::LabelAtlas>(findByName(*pool, "poolTotal"))->string(), "0");
    EXPECT_TRUE(testsupport::findLabel(*pool, "40%"));
    tap(*findByName(*pool, "closeBtn"));
    frame();
    EXPECT_FALSE(onTip<LayerHundredPool>());

    // The result arrives while the popup is closed, so the reopened one has to take its figures
    // from what the table kept: totleLottery as the pool's total and winVm as the last win.
    deliverAndSettle(ID::MSG_RESP_GAME_LOTTERY_DOWN,
                     banker::lotteryBody({.cbType = 1, .winVm = 2'000'000, .cardType = 5, .uid = 30101,
                                          .nickname = "幸运儿", .avatar = "3.png", .totleLottery = 9'000'000}));
    press("poolBtn");
    pool = onTip<LayerHundredPool>();
    ASSERT_TRUE(pool);
    // These two figures are written out in full, without the 万 shortening used in the settlement.
    EXPECT_EQ(std::dynamic_pointer_cast<engine::LabelAtlas>(findByName(*pool, "poolTotal"))->string(), "9000000");
    EXPECT_EQ(std::dynamic_pointer_cast<engine::LabelAtlas>(findByName(*pool, "lastWin"))->string(), "2000000");
    EXPECT_TRUE(testsupport::findLabel(*pool, "幸运儿"));
}

TEST_F(HundredPanelsTest, RulesListShowsFourEntries) {
    enterByRoom();
    press("helpBtn");
    auto help = onTip<LayerHundredHelp1>();
    ASSERT_TRUE(help);
    // The same class also serves as the notice for leaving the table; the help button must open it
    // as plain rules.
    EXPECT_FALSE(help->isLeaveNotice());
    // The headings are read from the language table, so rewording them there needs no change here.
    for (auto heading : Language::list("BANKER_HELP_NOTICE")) EXPECT_TRUE(testsupport::findLabel(*help, std::string(heading)));
    tap(*findByName(*help, "closeBtn"));
    frame();
    EXPECT_FALSE(onTip<LayerHundredHelp1>());
}

}  // namespace
