// The notice board against the notice endpoint (a test HTTP server) with its cache file, and
// the recharge promotion that leads to it.

#include <gtest/gtest.h>

#include "Http_url_config.h"
#include "config_extend.h"
#include "const.h"
#include "startupdate/Installer.h"
#include "hall/HallFixture.h"
#include "hall/LayerNotice.h"
#include "hall/LayerRechargeActivities.h"
#include "pay/LayerThirdDiamond.h"
#include "sim/TestHttpServer.h"
#include "utils/CachedLists.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;

json notice(const std::string& title, const std::string& contents) { return {{"title", title}, {"contents", contents}}; }

class LayerNoticeTest : public HallFixture {
protected:
    LayerNoticeTest() { HTTP_URL_CONFIG["NOTICE_URL"] = http.url("/index.php?m=Show&a=notice"); }
    ~LayerNoticeTest() override { http.release(); }

    void answer(TestHttpReply reply) { http.route("GET", "/index.php", std::move(reply)); }
    std::shared_ptr<LayerNotice> openBoard() {
        auto board = LayerNotice::create();
        game.tipLayer->addChild(board, 999);
        return board;
    }
    // Waits until the requests are answered and the board has decided.
    void settleBoard(std::size_t requests) {
        ASSERT_TRUE(pumpUntil([&] { return http.requestCount() >= requests; }));
        pumpFor(0.3);
    }
    static std::vector<std::string> titles(const LayerNotice& board) {
        std::vector<std::string> out;
        for (auto& node : testsupport::findAllByName(*board.listView(), "title"))
            out.push_back(std::dynamic_pointer_cast<engine::Label>(node)->string());
        return out;
    }

    test_support::TestHttpServer http;
};

TEST_F(LayerNoticeTest, TheBoardFollowsTheCacheAndTheReply) {
    const json cached = json::array({notice("旧公告", "旧内容")});
    const json fresh = json::array({notice("新公告一", "内容"), notice("新公告二", "内容")});
    struct Case {
        const char* what;
        bool withCache;
        TestHttpReply reply;
        std::size_t requests;
        bool shown;
        std::vector<std::string> titles;
        json cacheAfter;
        double tsAfter;
    };
    const Case cases[] = {
        {"no cache, unreachable", false, {503}, 3, false, {}, nullptr, 0},
        {"cache, unreachable", true, {503}, 3, true, {"旧公告"}, cached, 7},
        {"cache, nothing new", true, {200, {}, "text/plain", "-1"}, 1, true, {"旧公告"}, cached, 7},
        {"no cache, nothing new", false, {200, {}, "text/plain", "-1"}, 1, false, {}, nullptr, 0},
        {"cache, a new list", true, {200, {}, "application/json", json{{"msg", fresh}, {"ts", 9}}.dump()}, 1, true,
         {"新公告一", "新公告二"}, fresh, 9},
        {"cache, msg not a list", true, {200, {}, "application/json", R"({"msg":{"a":1},"ts":9})"}, 1, true,
         {"旧公告"}, cached, 7},
        {"cache, not JSON", true, {200, {}, "text/plain", "<html>"}, 1, true, {"旧公告"}, cached, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enterLobby();
        game.tipLayer->removeAllChildren();
        http.clearRequests();
        utils::setNoticeTxt(c.withCache ? cached : json(nullptr), c.withCache ? std::optional<double>(7) : 0);
        answer(c.reply);
        auto board = openBoard();
        EXPECT_FALSE(board->isVisible()) << "hidden until the reply";
        settleBoard(c.requests);
        EXPECT_EQ(http.requestCount(), c.requests);
        EXPECT_EQ(http.requests().back().query.back(),
                  (std::pair<std::string, std::string>{"ts", c.withCache ? "7" : "0"}));
        EXPECT_EQ(board->parent() != nullptr, c.shown) << "a board with nothing to show leaves";
        if (c.shown) {
            EXPECT_TRUE(board->isVisible());
            EXPECT_EQ(titles(*board), c.titles);
        }
        const auto [list, ts] = utils::getNoticeTxt();
        EXPECT_EQ(list, c.cacheAfter);
        EXPECT_EQ(ts, c.tsAfter);
    }
}

TEST_F(LayerNoticeTest, TitlesAndContentsCarryTheirColourAndButton) {
    struct TitleCase {
        const char* title;
        std::string text;
        engine::Color3B colour;
    };
    const TitleCase titleCases[] = {
        {"公告255,0,0", "公告", {255, 0, 0}},
        {"公告", "公告", LayerNotice::kTitleColour},
        {"公告300,0,0", "公告300,0,0", LayerNotice::kTitleColour},
        {"公告1,2", "公告1,2", LayerNotice::kTitleColour},
    };
    for (const TitleCase& c : titleCases) {
        SCOPED_TRACE(c.title);
        const auto t = LayerNotice::parseTitle(c.title);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.colour.r, c.colour.r);
        EXPECT_EQ(t.colour.g, c.colour.g);
        EXPECT_EQ(t.colour.b, c.colour.b);
    }

    const auto withButton = LayerNotice::parseContents("a\nb" + std::string("button:加入0,20"));
    EXPECT_EQ(withButton.text, "a\nb");
    EXPECT_TRUE(withButton.hasButton);
    EXPECT_EQ(withButton.caption, "加入");
    EXPECT_EQ(withButton.offset.x, 0);
    EXPECT_EQ(withButton.offset.y, 20);
    const auto size = LayerNotice::itemSize(withButton);
    EXPECT_EQ(size.block, 102);
    EXPECT_EQ(size.item.width, 405);
    EXPECT_EQ(size.item.height, 102 + 24 + 15 + 4.5);
    EXPECT_EQ(size.box.height, 102 + 20 + 15 + 4.5);
    const auto plain = LayerNotice::parseContents("一行");
    EXPECT_FALSE(plain.hasButton);
    EXPECT_EQ(LayerNotice::itemSize(plain).block, 48);
    EXPECT_EQ(LayerNotice::itemSize(plain).item.height, 48 + 24 + 12);
    const auto noPair = LayerNotice::parseContents("button:加入x,y");
    EXPECT_EQ(noPair.caption, "加入x,y");
    EXPECT_EQ(noPair.offset.x, 0);

    // The first pair whose first number has at most five whole digits; the second takes five.
    struct PairCase {
        std::string contents, caption;
        float x, y;
    };
    const std::string ones(100000, '1');
    const PairCase pairCases[] = {
        {"button:入123456,7", "入1", 23456, 7},
        {"button:a1,234567", "a7", 1, 23456},
        {"button:x1.5,-2.25y", "xy", 1.5f, -2.25f},
        {"button:-,1,2", "-,", 1, 2},
        // Long numbers from the server are scanned, not backtracked over.
        {"button:" + ones + ",5", ones.substr(0, ones.size() - 5), 11111, 5},
        {"button:1." + std::string(100000, '0') + "1,2", "", 1, 2},
    };
    for (const PairCase& c : pairCases) {
        SCOPED_TRACE(c.contents.substr(0, 40));
        const auto parsed = LayerNotice::parseContents(c.contents);
        EXPECT_EQ(parsed.caption, c.caption);
        EXPECT_FLOAT_EQ(parsed.offset.x, c.x);
        EXPECT_FLOAT_EQ(parsed.offset.y, c.y);
    }
    const auto longTitle = LayerNotice::parseTitle("公告" + ones + ",2,3");
    EXPECT_EQ(longTitle.text, "公告" + ones.substr(0, ones.size() - 3));
    EXPECT_EQ(longTitle.colour.r, 111);
    EXPECT_EQ(longTitle.colour.b, 3);
    EXPECT_EQ(LayerNotice::parseTitle("1234,5,6").text, "1");

    // On the board: the red title without its group, the button at (0, -5) from the item's centre.
    enterLobby();
    game.tipLayer->removeAllChildren();
    answer({200, {}, "application/json",
            json{{"msg", json::array({notice("公告255,0,0", "a\nbbutton:加入0,20"), {{"title", 5}, {"contents", 7}}})},
                 {"ts", 3}}.dump()});
    auto board = openBoard();
    settleBoard(1);
    ASSERT_TRUE(board->isVisible());
    auto title = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(*board->listView(), "title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), "公告");
    EXPECT_EQ(title->color().g, 0);
    auto button = std::dynamic_pointer_cast<engine::Button>(testsupport::findByName(*board->listView(), "groupButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleText(), "加入");
    const engine::Size item = button->parent()->contentSize();
    EXPECT_EQ(button->position().x - item.width / 2, 0);
    EXPECT_EQ(button->position().y - item.height / 2, -5);
    std::string opened;
    auto saved = utils::openUrlHook();
    utils::openUrlHook() = [&](const std::string& url) { opened = url; };
    testsupport::tap(*button);
    utils::openUrlHook() = saved;
    EXPECT_EQ(opened, ADD_QQ_QUN());
    EXPECT_EQ(titles(*board), (std::vector<std::string>{"公告", ""})) << "a title that is not text shows nothing";

    // A touch outside the panel removes it.
    testsupport::tap(engine::Vec2{10, 10});
    EXPECT_FALSE(board->parent());
}

TEST_F(LayerNoticeTest, AHiddenBoardTakesNoTouches) {
    LayerHall& lobby = enterLobby();
    game.tipLayer->removeAllChildren();
    answer({200, {}, "text/plain", "-1", 1.0});  // a slow reply
    auto board = openBoard();
    frame();
    ASSERT_FALSE(board->isVisible());
    testsupport::tap(*lobby.bottomButtons[0]);  // the shop, under the hidden board
    EXPECT_TRUE(lobby.layerview) << "the tap reached the lobby";
    EXPECT_TRUE(board->parent());
}

TEST_F(LayerNoticeTest, ThePromotionLeadsToTheBoardOnlyWhenClosedInTheLobby) {
    switches({"NOTICE_FLAG", "ACTIVITY_FLAG"});
    answer({200, {}, "text/plain", "-1", 1.0});
    struct Case {
        const char* what;
        bool atTable;
        bool pay;
        int todayLoginTimes;
        bool boardFollows;
    };
    const Case cases[] = {
        {"closed, first login of the day", false, false, 1, true},
        {"closed, a later login", false, false, 2, false},
        {"paid", false, true, 1, false},
        {"closed at a table", true, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.bNotice = false;
        game.player["todayLoginTimes"] = c.todayLoginTimes;
        enterLobby();
        game.tipLayer->removeAllChildren();
        game.tableLevel = 2;
        auto promotion = LayerRechargeActivities::create("source", c.atTable);
        game.tipLayer->addChild(promotion, 998);
        EXPECT_EQ(game.tableLevel.has_value(), c.atTable) << "the table keeps its level";
        pumpFor(0.2);  // popped in
        if (c.pay) testsupport::tap(*promotion->payButton());
        else testsupport::tap(*promotion->closeButton());
        EXPECT_FALSE(promotion->parent());
        EXPECT_EQ(testsupport::findAll<LayerNotice>(*game.tipLayer).size(), c.boardFollows ? 1u : 0u);
        if (c.boardFollows) {
            // Once per run.
            auto again = LayerRechargeActivities::create("source");
            game.tipLayer->addChild(again, 998);
            again->closeScreen();
            EXPECT_EQ(testsupport::findAll<LayerNotice>(*game.tipLayer).size(), 1u);
        }
    }
}

TEST_F(LayerNoticeTest, TheDailyChainShowsSignInThenPromotionThenTheBoard) {
    switches({"LOGIN_BONUS", "NOTICE_FLAG", "ACTIVITY_FLAG"});
    game.player["checkin"] = 0;
    game.player["todayLoginTimes"] = 1;
    game.configBase = {{"loginRewards", json::array({100, 200})}};
    utils::setNoticeTxt(json::array({notice("公告", "内容")}), 4);
    answer({200, {}, "text/plain", "-1"});
    enterLobby();
    auto top = [] { return game.tipLayer->children().back(); };
    ASSERT_TRUE(std::dynamic_pointer_cast<LayerLoginRewards>(top()));
    ASSERT_TRUE(closeDailyPopup(top()));
    ASSERT_TRUE(std::dynamic_pointer_cast<LayerRechargeActivities>(top()));
    ASSERT_TRUE(closeDailyPopup(top()));
    auto board = std::dynamic_pointer_cast<LayerNotice>(top());
    ASSERT_TRUE(board);
    settleBoard(1);
    EXPECT_TRUE(board->isVisible());
    EXPECT_EQ(titles(*board), std::vector<std::string>{"公告"});
}

}  // namespace
