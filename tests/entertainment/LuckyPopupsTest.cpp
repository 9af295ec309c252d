// The lucky wheel's popups: the single prize and its timer, the ten-prize panel, the amounts'
// short form, the rules' VIP line and the own win records against a records service.

#include <gtest/gtest.h>

#include <string>

#include "Http_url_config.h"
#include "Tag.h"
#include "engine/Label.h"
#include "entertainment/FlashLight.h"
#include "entertainment/LayerLuckdrawHelp.h"
#include "entertainment/LayerLuckdrawRecord.h"
#include "entertainment/LayerRunner.h"
#include "hall/HallFixture.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Sound.h"

namespace {

using namespace hall_test;
using nlohmann::json;
using test_support::TestHttpReply;

std::string labelText(engine::Node& within, const std::string& name) {
    auto l = std::dynamic_pointer_cast<engine::Label>(testsupport::findByName(within, name));
    return l ? l->string() : "<none>";
}

// Enters the lobby and fills the prize table with ids 13 to 24, whose types cycle through 1 to 5.
// Id 17 has type 5, id 18 is back at type 1, and id 24 has type 1 + 11 % 5 = 2. Values are the id
// times 10000, so an expected text such as 24万 tells which id it came from.
class LuckyPopupsTest : public HallFixture {
protected:
    LuckyPopupsTest() {
        enterLobby();
        game.drawConfig = json::object();
        for (int id = 13; id <= 24; ++id)
            game.drawConfig[std::to_string(id)] = {{"id", id}, {"type", 1 + (id - 13) % 5}, {"value", id * 10000},
                                                   {"name", "p" + std::to_string(id)}, {"version", 2}};
    }
};

// The multiple is appended to the text and never multiplied into the value: 5000 with 2 reads
// "5000 x 2". A value sent as text, "2", reads like a number. An unknown type, an empty object and
// a JSON value that is no object all give an empty text.
TEST_F(LuckyPopupsTest, PrizeTextsByType) {
    struct Case {
        json prize;
        int multiple;
        const char* text;
    } cases[] = {
        {{{"type", 1}, {"value", 5000}}, 2, "获得金币5000 x 2"},
        {{{"type", 2}, {"value", 10}}, 1, "获得话费10元 x 1 张"},
        {{{"type", 3}, {"value", 1}}, 3, "获得跑车1辆 x 3"},
        {{{"type", 4}, {"value", "2"}}, 1, "获得飞机2架 x 1"},
        {{{"type", 5}, {"value", 30}}, 2, "获得奖券30  x 2张"},
        {{{"type", 9}, {"value", 30}}, 2, ""},
        {json::object(), 1, ""},
        {json("goods"), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prize.dump());
        EXPECT_EQ(SpriteFlashLight::prizeText(c.prize, c.multiple), c.text);
    }
    // Text and icon treat an unknown type differently: the text stays empty, the icon falls back
    // to that of type 1.
    EXPECT_EQ(lucky_prize::iconOf(9), lucky_prize::iconOf(1)) << "an unknown type shows the coin";
}

// From 100000 on the number is divided by 10000 and loses its trailing zeros, but is not rounded:
// 125000 gives 12.5万 and 100001 gives 10.0001万. Below that, as with 99999 or -5, the digits stay
// as they are.
TEST_F(LuckyPopupsTest, NumberFormatShortensFromOneHundredThousand) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},          {5000, "5000"},       {99999, "99999"},        {100000, "10万"},
        {125000, "12.5万"}, {150000, "15万"},     {123456, "12.3456万"},   {10000000, "1000万"},
        {-5, "-5"},        {100001, "10.0001万"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(LayerRunner::numberFormat(value), text) << value;
}

TEST_F(LuckyPopupsTest, TheSinglePrizeClosesItselfAtFiveAndAHalfSecondsAndCallsBackOnce) {
    // Emptied first, so the request found below can come from this popup alone.
    utils::clearSoundRequests();
    int calls = 0;
    auto popup = SpriteFlashLight::create({{"type", 1}, {"value", 5000}}, 2, [&] { ++calls; });
    game.tipLayer->addChild(popup, 998);
    ASSERT_FALSE(utils::soundRequests().empty());
    EXPECT_EQ(utils::soundRequests().back().file, lucky_prize::kSound);
    EXPECT_EQ(labelText(*popup, "text"), "获得金币5000 x 2");
    // At 0.6 s the opening animation has settled: the light is at full size, the text rests at 0.6
    // and the stars are removed.
    pumpFor(0.6);
    auto light = testsupport::findByName(*popup, "light");
    ASSERT_TRUE(light);
    EXPECT_FLOAT_EQ(light->scaleX(), 1);
    EXPECT_FALSE(testsupport::findByName(*popup, "star")) << "the star burst is gone after 0.3 s";
    EXPECT_NEAR(testsupport::findByName(*popup, "text")->scaleX(), 0.6f, 1e-4);
    // 0.6 + 4.8 = 5.4 s, just short of the closing time; the next 0.2 s reach 5.6 s and pass it.
    // Changing one of these steps means adding up the others again.
    pumpFor(4.8);
    EXPECT_TRUE(popup->parent());
    EXPECT_EQ(calls, 0);
    pumpFor(0.2);
    EXPECT_FALSE(popup->parent());
    EXPECT_EQ(calls, 1);
    // One second more shows that closing has also ended the timer.
    pumpFor(1);
    EXPECT_EQ(calls, 1);

    // "确 定" at 2 s runs it once; the timer does not run it again.
    calls = 0;
    popup = SpriteFlashLight::create({{"type", 5}, {"value", 3}}, 1, [&] { ++calls; });
    game.tipLayer->addChild(popup, 998);
    pumpFor(2);
    testsupport::tap(*popup->okButton());
    // Checked without a frame in between: the button removes the popup at once.
    EXPECT_FALSE(popup->parent());
    // 2 + 5 = 7 s, past the 5.5 s at which the timer would have fired.
    pumpFor(5);
    EXPECT_EQ(calls, 1);

    // Removed with its caller, it runs nothing.
    calls = 0;
    auto caller = engine::Node::create();
    game.tipLayer->addChild(caller);
    caller->addChild(SpriteFlashLight::create({{"type", 1}, {"value", 1}}, 1, [&] { ++calls; }));
    caller->removeFromParent();
    // 6 s is longer than the popup's own 5.5 s, so a timer still running after the removal would
    // show up in `calls`.
    pumpFor(6);
    EXPECT_EQ(calls, 0);
}

TEST_F(LuckyPopupsTest, TheTenPrizePanelKeepsTheListOrderAndClosesOnlyByItsButton) {
    int calls = 0;
    // Id 13 appears three times, to show that repeats are neither merged nor sorted, and 99 has no
    // entry in the prize table.
    const std::vector<int> ids{13, 13, 24, 14, 15, 16, 17, 99, 18, 13};
    auto panel = LayerRunner::create(ids, [&] { ++calls; });
    game.tipLayer->addChild(panel, 998);
    // The amounts go through the short form, so 130000 for id 13 becomes 13万. Id 99 sits at
    // position 7 and leaves box8 in place with an empty text.
    const char* texts[] = {"金币13万", "金币13万", "话费24万元", "话费14万元", "跑车15万辆",
                           "飞机16万架", "奖券17万张", "", "金币18万", "金币13万"};
    for (int i = 0; i < 10; ++i) {
        auto box = testsupport::findByName(*panel->panel(), "box" + std::to_string(i + 1));
        ASSERT_TRUE(box) << i;
        EXPECT_EQ(labelText(*box, "text"), texts[i]) << i;
    }
    // Boxes 1, 2 and 6 are enough to fix the grid of five columns: neighbours are 115 apart, and
    // box6 starts the second row straight below box1, 105 lower.
    auto one = testsupport::findByName(*panel->panel(), "box1");
    auto two = testsupport::findByName(*panel->panel(), "box2");
    auto six = testsupport::findByName(*panel->panel(), "box6");
    EXPECT_FLOAT_EQ(two->position().x - one->position().x, 115);
    EXPECT_FLOAT_EQ(one->position().y - six->position().y, 105);
    EXPECT_FLOAT_EQ(one->position().x, six->position().x);
    // Nearly twice the time after which the single prize closes; this panel stays until its button
    // is tapped.
    pumpFor(10);
    EXPECT_TRUE(panel->parent());
    testsupport::tap(*panel->okButton());
    EXPECT_FALSE(panel->parent());
    EXPECT_EQ(calls, 1);
}

TEST_F(LuckyPopupsTest, TheHelpsFirstLineIsBuiltFromTheVipRows) {
    // Filled before rules() is called, as the first line takes its numbers from these rows. The
    // position is the level, so level 3 with 4 tickets becomes "VIP3(4次)"; level 0 opens the
    // sentence and is worded differently.
    game.vip = json::array();
    for (int level = 0; level <= 12; ++level) game.vip.push_back({{"raffleticketnum", level + 1}});
    const auto rules = LayerLuckdrawHelp::rules();
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[0],
              "１、VIP0每日免费抽奖1次,VIP1(2次),VIP2(3次),VIP3(4次),VIP4(5次),VIP5(6次),VIP6(7次),VIP7(8次),"
              "VIP8(9次),VIP9(10次),VIP10(11次),VIP11(12次),VIP12(13次)");
    EXPECT_EQ(rules[4], "5、转盘开始后,退出界面或游戏,不影响结算结果");

    auto help = LayerLuckdrawHelp::create();
    game.tipLayer->addChild(help, 99);
    clock.advance(0.5);
    testsupport::tap(*testsupport::findByName(*help->panel(), "rules"));
    EXPECT_TRUE(help->parent()) << "a touch inside the panel keeps it";
    // A point in the corner of the screen, outside the panel, closes the dialog.
    testsupport::tap(engine::Vec2{5, 5});
    EXPECT_FALSE(help->parent());
}

class LuckdrawRecordTest : public LuckyPopupsTest {
protected:
    // The address already has a query, so the dialog has to add its own parameters behind "m" and
    // "a"; the first test checks that order.
    LuckdrawRecordTest() {
        HTTP_URL_CONFIG["BULLWHEEL_RECORD_URL"] = site.url("/index.php?m=Show&a=lottery");
    }
    // The body runs before `site` and the base fixture are destroyed, so the client is reset while
    // the server still exists.
    ~LuckdrawRecordTest() override {
        tq::HTTP::reset();
        site.release();
    }
    // The route is the path without its query. A later call replaces the reply, which lets one
    // test go through several answers.
    void answer(TestHttpReply reply) { site.route("GET", "/index.php", std::move(reply)); }
    // Opens the dialog and returns it once its waiting sign is gone. The sign is there as soon as
    // the dialog is added, and it goes away after unusable replies too, so the tests of failures
    // use this as well. The checks are EXPECTs because gtest allows ASSERT only in functions
    // returning void.
    std::shared_ptr<LayerLuckdrawRecord> openAndSettle() {
        auto dialog = LayerLuckdrawRecord::create();
        game.tipLayer->addChild(dialog, 99);
        EXPECT_TRUE(dialog->getChildByTag(TAG::WAITING));
        EXPECT_TRUE(pumpUntil([&] { return !dialog->getChildByTag(TAG::WAITING); }));
        return dialog;
    }
    test_support::TestHttpServer site;
};

TEST_F(LuckdrawRecordTest, TheOwnWinsShowOneRowEachInReplyOrder) {
    // The rows mix well-formed and odd input: "2" and "20" sent as text count as numbers, award
    // type 9 is unknown, and the last row lacks its time and value.
    const json show = json::array({
        {{"operator", "12-01 10:00"}, {"drawtype", 1}, {"awardtype", 1}, {"awardvalue", 150000}},
        {{"operator", "12-02 11:00"}, {"drawtype", "2"}, {"awardtype", 2}, {"awardvalue", 10}},
        {{"operator", "12-03 12:00"}, {"drawtype", 3}, {"awardtype", 5}, {"awardvalue", "20"}},
        {{"operator", "12-04 13:00"}, {"drawtype", 3}, {"awardtype", 9}, {"awardvalue", 1}},
        {{"drawtype", 2}, {"awardtype", 4}},
    });
    answer({200, {}, "application/json", json{{"show", show}}.dump()});
    auto dialog = openAndSettle();
    const auto asked = site.requests();
    ASSERT_EQ(asked.size(), 1u);
    // The list is compared in order: the address's own two parameters, then the player's uid and
    // page 1.
    EXPECT_EQ(asked[0].query, (std::vector<std::pair<std::string, std::string>>{
                                  {"m", "Show"}, {"a", "lottery"}, {"uid", std::to_string(kOwnUid)}, {"page", "1"}}));
    // A row that cannot be worded is not dropped: award type 9 keeps its time beside an empty
    // text, and a missing value reads as 0, giving 0架飞机.
    const std::pair<const char*, const char*> rows[] = {{"12-01 10:00", "使用免费抽奖获得15万金币"},
                                                        {"12-02 11:00", "使用金币抽奖获得10元话费卡"},
                                                        {"12-03 12:00", "使用钻石抽奖获得20张奖券"},
                                                        {"12-04 13:00", ""},
                                                        {"", "使用金币抽奖获得0架飞机"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto row = testsupport::findByName(*dialog->list(), "row" + std::to_string(i + 1));
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(labelText(*row, "operator"), rows[i].first) << i;
        EXPECT_EQ(labelText(*row, "award"), rows[i].second) << i;
    }
    // Five records, five rows: numbering starts at row1 and nothing follows row5.
    EXPECT_FALSE(testsupport::findByName(*dialog->list(), "row6"));
    EXPECT_FLOAT_EQ(testsupport::findByName(*dialog->list(), "row1")->position().y -
                        testsupport::findByName(*dialog->list(), "row2")->position().y,
                    LayerLuckdrawRecord::kRowHeight);
    EXPECT_FALSE(testsupport::findByName(*dialog, "empty"));
}

TEST_F(LuckdrawRecordTest, NothingToShowFailuresAndClosing) {
    // `emptyText` is true for "-1" alone, the service's answer for no records. The other replies
    // are failures and show neither a row nor the empty text.
    struct Case {
        const char* what;
        TestHttpReply reply;
        bool emptyText;
    } cases[] = {
        {"no records", {200, {}, "text/plain", "-1"}, true},
        {"not json", {200, {}, "text/plain", "oops"}, false},
        {"no list", {200, {}, "application/json", "{\"show\":3}"}, false},
        {"a list", {200, {}, "application/json", "[1,2]"}, false},
        {"broken", {200, {}, "application/json", "{}", 0, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer(c.reply);
        auto dialog = openAndSettle();
        EXPECT_EQ(testsupport::findByName(*dialog, "empty") != nullptr, c.emptyText);
        if (c.emptyText) { EXPECT_EQ(labelText(*dialog, "empty"), LayerLuckdrawRecord::kEmptyText); }
        EXPECT_FALSE(testsupport::findByName(*dialog->list(), "row1"));
        // Title and note do not depend on the reply, so they are there after a failure too.
        EXPECT_EQ(labelText(*dialog, "title"), "中奖记录");
        EXPECT_EQ(labelText(*dialog, "note"), LayerLuckdrawRecord::kNote);
        clock.advance(0.5);
        testsupport::tap(*dialog->list());
        EXPECT_TRUE(dialog->parent()) << "a touch inside the panel keeps it";
        testsupport::tap(engine::Vec2{5, 5});
        // Closing the dialog here leaves the next round with a new one and its own request.
        EXPECT_FALSE(dialog->parent());
    }

    // Closed before the reply, nothing is added.
    TestHttpReply late{200, {}, "text/plain", "-1"};
    // The delay holds the reply back until the dialog has been removed.
    late.delaySeconds = 0.3;
    answer(late);
    // Drops the requests of the rounds above; without this the count could not be 1 below.
    site.clearRequests();
    auto dialog = LayerLuckdrawRecord::create();
    game.tipLayer->addChild(dialog, 99);
    dialog->removeFromParent();
    // Waits until the request has reached the server, which shows that it was sent although the
    // dialog was removed at once.
    ASSERT_TRUE(pumpUntil([&] { return site.requestCount() == 1; }));
    pumpFor(1);
    // The local pointer keeps the removed dialog alive, so it can still be searched for a late
    // change.
    EXPECT_FALSE(testsupport::findByName(*dialog, "empty"));
}

}  // namespace
