// Seats, banker and players at the hundred-player table over the wire: sitting down and
// standing up, the seat list, the own seat flag, the banker and its flash, the queue's
// buttons, the count of players without a seat and the chat line.

#include <gtest/gtest.h>

#include <engine/Audio.h>
#include <engine/Button.h>

#include "framework_extend/StringHelpers.h"
#include "hundredTable/HundredSeats.h"
#include "hundredTable/LayerHundredPanels.h"
#include "utils/Format.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using testsupport::findByName;
using testsupport::tap;
using json = nlohmann::json;
namespace S = HundredSeats;

// Seats are numbered from 1 in the node names and from 0 on the wire, so seat 3 in these tests is
// chair 2 in a message body.
class HundredSeatsTest : public HundredFixture {
protected:
    // The node exists only while the seat is taken, so null means a free seat.
    engine::NodePtr seat(int n) { return layer().getChildByName("playerBtn" + std::to_string(n)); }
    // This button stays in the layer while its seat is taken and is only hidden, so the tests ask
    // for its visibility and not for its existence.
    engine::NodePtr sitButton(int n) { return layer().getChildByName("sitBtn" + std::to_string(n)); }
    bool isGuest() { return game.player.value("isGuest", false); }
    // A missing label gives "?" and not an empty text, so a failed comparison tells it apart from
    // a label that is there but blank.
    std::string text(engine::Node& root, const std::string& name) {
        auto l = std::dynamic_pointer_cast<engine::Label>(findByName(root, name));
        return l ? l->string() : "?";
    }
    // The own gold on the client and on the server's ledger alike: a seat asks 30,000,000.
    void giveGold(std::int64_t gold) {
        game.player["vm"] = gold;
        table->ledger->set(kOwnUid, {.gold = static_cast<std::uint64_t>(gold)});
    }
    // The newest toast is the last child. Null means that there is no toast layer or that it is
    // empty.
    std::shared_ptr<engine::Node> toastNode() {
        return game.toastLayer && !game.toastLayer->children().empty() ? game.toastLayer->children().back() : nullptr;
    }
};

TEST_F(HundredSeatsTest, ASitButtonAsksForTheChairOnlyFromThirtyMillionGold) {
    enterByRoom();
    // One gold short of the limit. Only the client's figure is changed, and the refusal has to
    // come without any request to the server.
    game.player["vm"] = 29'999'999;
    const std::size_t before = server.count(ID::MSG_REQ_APPLYSIT_UP);
    tap(*sitButton(3));
    frame();
    pumpFor(0.6);
    EXPECT_TRUE(shows("金币不够"));
    ASSERT_TRUE(toastNode());
    EXPECT_FLOAT_EQ(toastNode()->scale(), 0.8f);
    EXPECT_EQ(toastNode()->position(), game.BankerPlayerPositions.at(3)) << "at that seat";
    // Waits a little longer, so a request that went out late would still be counted.
    pumpFor(1);
    EXPECT_EQ(server.count(ID::MSG_REQ_APPLYSIT_UP), before);
    EXPECT_FALSE(seat(3));

    game.player["vm"] = 30'000'000;
    // The body is two little-endian 32-bit numbers: 0x2711 is 10001, the own uid, and the 2 is the
    // chair behind seat 3.
    const Bytes body = requestBody([&] { tap(*sitButton(3)); }, ID::MSG_REQ_APPLYSIT_UP);
    EXPECT_EQ(body, (Bytes{0x11, 0x27, 0, 0, 0x02, 0, 0, 0})) << "own uid 10001, chair 2";
}

TEST_F(HundredSeatsTest, TheOwnSeatIsDrawnAndATapOnItStandsUpAtOnce) {
    enterByRoom();
    // Both sides need the gold: the client checks its own figure before it asks, and the server
    // goes by its ledger.
    giveGold(40'000'000);
    tap(*sitButton(3));
    ASSERT_TRUE(pumpUntil([&] { return seat(3) != nullptr; }));
    EXPECT_FALSE(sitButton(3)->isVisible());
    EXPECT_TRUE(isGuest());
    pumpFor(0.6);
    EXPECT_TRUE(shows(S::kSeatedText));

    const std::size_t before = server.count(ID::MSG_REQ_APPLYUNSIT_UP);
    tap(*seat(3));
    ASSERT_TRUE(sent(ID::MSG_REQ_APPLYUNSIT_UP, before)) << "no confirmation first";
    ASSERT_TRUE(pumpUntil([&] { return !seat(3); }));
    EXPECT_TRUE(sitButton(3)->isVisible());
    EXPECT_FALSE(isGuest());
    pumpFor(0.6);
    EXPECT_TRUE(shows(S::kStoodText));

    // Another player's seat answers no tap.
    deliverAndSettle(ID::MSG_RESP_APPLYSIT_DOWN, banker::seatTakenBody({0, 40'000'000, "甲", "1.png", 30101, 0}));
    ASSERT_TRUE(seat(1));
    const std::size_t after = server.count(ID::MSG_REQ_APPLYUNSIT_UP);
    tap(*seat(1));
    // Nothing is expected to happen, so the test has to allow time for a wrong request to arrive
    // before it compares the counts.
    pumpFor(0.5);
    EXPECT_EQ(server.count(ID::MSG_REQ_APPLYUNSIT_UP), after);

    // Makes the server refuse the seat with code 2, which the client turns into the text awaited
    // below. The seat must not be drawn on the strength of the request alone.
    table->refuseSeatWith = 2;
    game.toastLayer->removeAllChildren();
    tap(*sitButton(3));
    ASSERT_TRUE(pumpUntil([&] { return shows("桌子有人"); }));
    EXPECT_FALSE(seat(3));
}

// The server's stand-up echo (18) is answered with the stand-up request, and its reply frees
// the seat as a tap on it would.
TEST_F(HundredSeatsTest, TheStandUpEchoOfTheServerStandsThePlayerUp) {
    enterByRoom();
    giveGold(40'000'000);
    tap(*sitButton(3));
    ASSERT_TRUE(pumpUntil([&] { return seat(3) != nullptr; }));
    ASSERT_TRUE(isGuest());
    const std::size_t before = server.count(ID::MSG_REQ_APPLYUNSIT_UP);
    // The request's own id comes down from the server here, with an empty body.
    server.send(ID::MSG_REQ_APPLYUNSIT_UP, {});
    ASSERT_TRUE(sent(ID::MSG_REQ_APPLYUNSIT_UP, before));
    ASSERT_TRUE(pumpUntil([&] { return !seat(3); }));
    EXPECT_TRUE(sitButton(3)->isVisible());
    EXPECT_FALSE(isGuest());
    // Time for a second request to show up. One echo may cause one request only, or client and
    // server could keep answering each other.
    pumpFor(0.3);
    EXPECT_EQ(server.count(ID::MSG_REQ_APPLYUNSIT_UP), before + 1);
}

TEST_F(HundredSeatsTest, TheSeatFlagStartsClearAndOnlyTheOwnStandUpClearsIt) {
    game.player["isGuest"] = true;  // left over from an earlier visit
    enterByRoom();
    EXPECT_FALSE(isGuest()) << "a new table starts without a seat";

    // Chair 1 with the own uid: the notice alone sets the flag, without a tap or a request from
    // this client.
    deliverAndSettle(ID::MSG_RESP_APPLYSIT_DOWN, banker::seatTakenBody({1, 40'000'000, "player", "1.png", kOwnUid, 0}));
    ASSERT_TRUE(isGuest());
    // Removes older toasts, so the check that no stand-up text is shown looks only at what the
    // next notice causes.
    game.toastLayer->removeAllChildren();
    deliverAndSettle(ID::MSG_REQ_APPLYUNSIT_DOWN, banker::seatLeftBody(30101, 0));
    pumpFor(0.6);
    EXPECT_TRUE(isGuest()) << "another player's stand-up";
    EXPECT_FALSE(shows(S::kStoodText));
    // The same message as for the other player, now with the own uid and chair 1, which frees seat
    // 2 and clears the flag.
    deliverAndSettle(ID::MSG_REQ_APPLYUNSIT_DOWN, banker::seatLeftBody(kOwnUid, 1));
    EXPECT_FALSE(isGuest());
    EXPECT_FALSE(seat(2));
}

TEST_F(HundredSeatsTest, ASeatListReplacesAllFourSeats) {
    enterByRoom();
    ASSERT_TRUE(seat(1) && seat(2) && seat(4)) << "the entry's bots";
    // Fills the one chair the bots left free. With all four taken, each seat missing from the list
    // has to be cleared, not just left empty.
    deliverAndSettle(ID::MSG_RESP_APPLYSIT_DOWN, banker::seatTakenBody({2, 40'000'000, "甲", "1.png", 30109, 0}));
    ASSERT_TRUE(seat(3));
    // The list holds chair 1 alone, so seat 2 changes its player and seats 1, 3 and 4 must go.
    deliverAndSettle(ID::MSG_RESP_GAME_GUESTLIST_DOWN,
                     banker::guestListBody({{1, 33'000'000, "新来的", "0", 30150, 1}}));
    EXPECT_FALSE(seat(1));
    ASSERT_TRUE(seat(2));
    EXPECT_TRUE(testsupport::findLabel(*seat(2), "新来的"));
    EXPECT_FALSE(seat(3));
    EXPECT_FALSE(seat(4));
    for (int n : {1, 3, 4}) EXPECT_TRUE(sitButton(n)->isVisible()) << n;
    // The data behind the seats is replaced too: one entry is left, not four.
    EXPECT_EQ(layer().guestDataInfo.size(), 1u);
}

TEST_F(HundredSeatsTest, TheBankerFlashesOnlyWhenItChangesAndItsMusicLoops) {
    // Set before the entry, as the banker's music starts with it. The record of played music is
    // cleared next, so what is found there belongs to this table.
    game.setting["enableBgMusic"] = true;
    engine::Audio::shared().clearPlayed();
    enterByRoom();
    ASSERT_FALSE(engine::Audio::shared().playedMusic().empty());
    EXPECT_EQ(engine::Audio::shared().playedMusic().back().file, S::kBankerMusic);
    EXPECT_TRUE(engine::Audio::shared().playedMusic().back().loop);
    EXPECT_TRUE(layer().getChildByName("bankerFlash"));
    EXPECT_EQ(layer().bankerUid, 30001);
    auto banker = layer().getChildByName("bankerNode");
    ASSERT_TRUE(banker);
    EXPECT_EQ(text(*banker, "bankerNameLb"), "庄家小王");
    pumpFor(1.8);
    EXPECT_FALSE(layer().getChildByName("bankerLight")) << "the light goes after 1.7 s";
    // 1.8 s and 2.5 s make 4.3 s, just past the border's 4.2 s.
    pumpFor(2.5);
    EXPECT_FALSE(layer().getChildByName("bankerFlash")) << "the border goes after 4.2 s";

    // The uid is unchanged and the gold is new: the figures must be refreshed even though no flash
    // is due.
    deliverAndSettle(ID::MSG_NOTIFY_BANKER_DATA, banker::bankerBody({30001, 800'000'000, "庄家小王", "2.png", 3}));
    EXPECT_FALSE(layer().getChildByName("bankerFlash")) << "the same banker: no flash";
    EXPECT_EQ(text(*layer().getChildByName("bankerNode"), "bankerGoldLb"), utils::transNumber4(800'000'000));

    deliverAndSettle(ID::MSG_NOTIFY_BANKER_DATA, banker::bankerBody({30002, 600'000'000, "一个很长很长的庄家名字", "2.png", 1}));
    EXPECT_EQ(layer().bankerUid, 30002);
    EXPECT_TRUE(layer().getChildByName("bankerFlash"));
    EXPECT_EQ(text(*layer().getChildByName("bankerNode"), "bankerNameLb"),
              stringex::getShortName(std::string("一个很长很长的庄家名字"), 10, 10));
    // 4.1 s is just short of the border's 4.2 s and the next 0.2 s passes it, so the two checks
    // close in on the moment it goes.
    pumpFor(4.1);
    EXPECT_TRUE(layer().getChildByName("bankerFlash"));
    pumpFor(0.2);
    EXPECT_FALSE(layer().getChildByName("bankerFlash"));
}

TEST_F(HundredSeatsTest, QueueAnswersSwitchTheDialogsButtonAndANoticeWaitsForTheNextDialog) {
    enterByRoom();
    std::vector<banker::QueueEntry> queue = {
        {30001, 900'000'000, 3, "庄家小王", "2.png"}, {30201, 60'000'000, 1, "甲", "1"}, {30202, 70'000'000, 2, "乙", "1"}};
    deliverAndSettle(ID::MSG_RESP_GAME_BANKLIST_DOWN, banker::bankListBody(queue));
    EXPECT_EQ(layer().onBankerData.size(), 3u) << "no dialog yet: only the data";
    // Opened after the list has arrived, the dialog must fill its three rows from the data the
    // layer kept.
    layer().openBankerList();
    auto list = std::dynamic_pointer_cast<LayerHundredList>(layer().bankerlist);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rowCount(), 3);

    // Looks the button up on each call, so the text is the current one even if an answer rebuilds
    // the dialog's contents.
    auto buttonText = [&] {
        auto b = std::dynamic_pointer_cast<engine::Button>(findByName(*list, "sendBtn"));
        return b ? b->titleText() : std::string("?");
    };
    EXPECT_EQ(buttonText(), LayerHundredList::kApplyText);
    // The answer to joining carries the whole queue again. The row count below stays 3, so the
    // rows are replaced and not appended.
    deliverAndSettle(ID::MSG_RESP_GET_BANKER, banker::queueJoinedBody(queue));
    EXPECT_EQ(buttonText(), LayerHundredList::kLeaveText);
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_EQ(testsupport::findAllByName(*list, "bankerMark").size(), 1u);
    EXPECT_EQ(layer().onBankerData[0]["isbanker"], true);
    deliverAndSettle(ID::MSG_RESP_CANCEL_BANKER, banker::acceptedBody());
    EXPECT_EQ(buttonText(), LayerHundredList::kApplyText);
}

TEST_F(HundredSeatsTest, TheCountNeverGoesBelowZeroAndChatKeepsTheNewest200) {
    enterByRoom();
    auto count = std::dynamic_pointer_cast<engine::Label>(layer().offsitPlayerNums);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->string(), "36") << "the entry's count";
    // A negative count from the server is shown as 0.
    deliverAndSettle(ID::MSG_RESP_GAME_SANJIANUM, banker::offSeatCountBody(-3));
    EXPECT_EQ(count->string(), "0");

    deliverAndSettle(ID::MSG_RESP_GAME_CHATINFO_DOWN, banker::chatLineBody(30101, 1, "甲", "0", "天门稳了天门稳了天门稳了"));
    ASSERT_EQ(layer().chatData.size(), 1u);
    EXPECT_EQ(layer().chatData[0][2], "甲:天门稳了天门稳了天门稳了");
    const std::string shown = layer().chatLb->string();
    // The expected text comes from the same splitting helper, so by itself it would also pass if
    // nothing were split. The search for a line break makes sure that the text really wraps.
    EXPECT_EQ(shown, stringex::splitTextLines("甲:天门稳了天门稳了天门稳了", 17).first);
    EXPECT_NE(shown.find('\n'), std::string::npos) << "25 width units take two lines";

    // With the earlier line, 231 lines arrive and 200 are kept, so the oldest 31 go. The numbering
    // runs from 0 to 229, which makes line229 the newest.
    for (int i = 0; i < 230; ++i)
        server.send(ID::MSG_RESP_GAME_CHATINFO_DOWN, banker::chatLineBody(30102, 0, "乙", "0", "line" + std::to_string(i)));
    settle();
    EXPECT_EQ(layer().chatData.size(), S::kChatKept);
    EXPECT_EQ(layer().chatData.back()[2], "乙:line229");
    EXPECT_EQ(layer().chatLb->string(), "乙:line229");
}

}  // namespace
