// Bad notices at the hundred-player table's cards, settlement and seats: odd card bytes and
// types, a settlement of 255 entries with full-width names, chairs outside 1..4 and a queue
// count past its body. Nothing crashes and nothing is drawn where nothing can go.

#include <gtest/gtest.h>

#include "hundredTable/LayerHundredPanels.h"
#include "HundredFixture.h"

namespace {

using namespace hundred_test;
using json = nlohmann::json;

class HundredBadInputTest : public HundredFixture {};

TEST_F(HundredBadInputTest, OddCardBytesAndTypesShowPlaceholdersAndUnknownBadges) {
    enterByRoom();
    deliverAndSettle(ID::MSG_RESP_GAME_STATUS_DOWN, banker::statusBody(4, 8));  // hands placed at once
    const banker::Hand odd{0xFF, 0xFF, 0x3D, 99, 1};
    deliverAndSettle(ID::MSG_RESP_GAME_SEECARD_DOWN, banker::cardsBody({0xFF, 0x01, 0x02, 0xFF, 7}, {odd, odd, odd, odd}));
    pumpFor(3);
    for (int h = 1; h <= 5; ++h)
        EXPECT_TRUE(layer().getChildByName("bankerCardType" + std::to_string(h))) << "hand " << h << ": a badge placeholder";
    pumpFor(8);
    EXPECT_TRUE(layer().chipLayer->children().empty());
}

TEST_F(HundredBadInputTest, ASettlementOf255EntriesWithFullWidthNamesOpensItsPopup) {
    enterByRoom();
    std::vector<banker::Settlement> entries;
    for (int i = 0; i < 255; ++i) entries.push_back({i * 1000 - 100'000, std::string(32, 'n'), 40000 + i});
    deliverAndSettle(ID::MSG_NOTIFY_PLAYER_JS, banker::settlementBody(-1, 1, entries));
    pumpFor(4.1);
    ASSERT_TRUE(layer().balance);
    EXPECT_EQ(layer().jsData["playJSList"].size(), 255u);
}

TEST_F(HundredBadInputTest, ChairsOutsideOneToFourDrawNoSeat) {
    enterByRoom();
    deliverAndSettle(ID::MSG_RESP_GAME_GUESTLIST_DOWN, banker::guestListBody({}));
    for (std::int32_t wire : {-1, 4, 254}) {  // chairs 0, 5 and 255 as the screens count them
        SCOPED_TRACE(wire);
        deliverAndSettle(ID::MSG_RESP_APPLYSIT_DOWN, banker::seatTakenBody({wire, 40'000'000, "x", "1", kOwnUid, 0}));
        deliverAndSettle(ID::MSG_REQ_APPLYUNSIT_DOWN, banker::seatLeftBody(30101, wire));
        deliverAndSettle(ID::MSG_RESP_GAME_GUESTLIST_DOWN, banker::guestListBody({{wire, 1, std::string(32, 'g'), "1", 1, 0}}));
        for (int n = 0; n <= 6; ++n) EXPECT_FALSE(layer().getChildByName("playerBtn" + std::to_string(n))) << n;
    }
    EXPECT_FALSE(game.player.value("isGuest", false));
}

TEST_F(HundredBadInputTest, AQueueCountPastItsBodyChangesNothing) {
    enterByRoom();
    layer().openBankerList();
    const json before = layer().onBankerData;
    Bytes body = banker::bankListBody({{30201, 1, 1, "甲", "1"}});
    body[0] = 0x40;  // 64 entries announced, one sent
    deliverAndSettle(ID::MSG_RESP_GAME_BANKLIST_DOWN, body);
    EXPECT_EQ(layer().onBankerData, before);
    deliverAndSettle(ID::MSG_RESP_GAME_BANKLIST_DOWN, banker::bankListBody({{30201, 1, 1, "甲", "1"}}));
    EXPECT_EQ(layer().onBankerData.size(), 1u) << "the next good notice is read";
}

}  // namespace
