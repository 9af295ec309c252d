/*
 * Drives the gift and expression picker and the animation layers it starts, against a scripted
 * desk. The picker tests set the player's gold and the prices, open a picker, press an item by
 * name and compare the outcome: the request body the server got, a toast, whether the picker still
 * has a parent, and the flights and sounds left behind. The Flights tests go round the picker,
 * hang animation layers on the tip layer themselves and step time past landings, frame changes and
 * removals. Both groups read and write the shared game object, whose gold, scene and seat
 * positions decide what a press does.
 */
#include <gtest/gtest.h>

#include "Constants.h"
#include "UserWorld.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "user/LayerChooseItem.h"
#include "user/LayerGift.h"
#include "user/LayerInteractive.h"
#include "user/LayerSalesGift.h"
#include "utils/Sound.h"

namespace user_test {
namespace {

using json = nlohmann::json;

class GiftPicker : public UserWorld {
protected:
    // The member keeps the picker alive after it closes, so a test can still ask for its parent; a
    // second call replaces it. Sounds requested while opening are dropped, so a later sounds()
    // lists what the press caused.
    std::shared_ptr<LayerGift> open(int kind, int location = 2) {
        picker = LayerGift::create(kind, location, kOwnUid, kOther);
        game.tipLayer->addChild(picker, 99);
        pumpFor(0.3);  // past the pop-in
        utils::clearSoundRequests();
        return picker;
    }
    std::vector<std::shared_ptr<LayerInteractive>> animations() const { return all<LayerInteractive>(); }
    std::shared_ptr<LayerGift> picker;
};

TEST_F(GiftPicker, AGiftIsSentAndFliesFromTheOwnSeatAtOnceWhileTheGoldWaitsForTheReply) {
    // The balance the scripted reply carries. The last wait of this test ends when the reply has
    // put it into the player's record.
    desk->goldAfterGift = 940'000;
    open(LayerGift::kGift, 2);
    ASSERT_TRUE(press("gift3"));
    EXPECT_FALSE(picker->parent());
    auto flights = animations();
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_TRUE(flights[0]->isGift());
    // Positions are indexed by location: the flight starts at 5, the own seat, while the picker
    // was opened for the receiver at 2.
    EXPECT_EQ(flights[0]->item()->position(), game.playerPositions[5]);
    EXPECT_EQ(sounds(), std::vector<std::string>{"audio/gift/gift_car.mp3"});
    EXPECT_EQ(game.player["vm"], kGold) << "the gold changes only with the reply";

    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT, 1));
    // The body begins with the gift id, 3 for "gift3", followed by the receiver's uid. The
    // expression request starts with the sender's uid instead.
    auto r = reader(lastBody(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT));
    EXPECT_EQ(r.readInt(), 3);
    EXPECT_EQ(r.readInt(), kOther);
    ASSERT_TRUE(pumpUntil([&] { return game.player["vm"] == 940'000; }));
}

TEST_F(GiftPicker, ARefusedGiftKeepsTheGold) {
    desk->sendGiftResult = 0;
    open(LayerGift::kGift, 2);
    press("gift1");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT, 1));
    // Leaves time for the refusal to come back; without it the gold would be compared before the
    // reply could have changed it.
    settle();
    EXPECT_EQ(game.player["vm"], kGold);
}

TEST_F(GiftPicker, ATenfoldExpressionStartsTenAnimationsFiftyMillisecondsApartWithOneSound) {
    open(LayerGift::kPaidExpression, 2);
    ASSERT_TRUE(press("tenfold"));
    EXPECT_TRUE(picker->tenfold());
    ASSERT_TRUE(press("express1"));
    EXPECT_FALSE(picker->parent());
    // Start number n falls at n x 50 ms. Right after the press there is one; at 0.22 s those of 0,
    // 50, 100, 150 and 200 ms exist, five; at 0.47 s the last one, of 450 ms, has started too. The
    // first is still playing by then, so the count reaches ten.
    EXPECT_EQ(animations().size(), 1u);
    pumpFor(0.22);
    EXPECT_EQ(animations().size(), 5u);
    pumpFor(0.25);
    EXPECT_EQ(animations().size(), 10u);
    EXPECT_EQ(sounds(), std::vector<std::string>{"audio/gift/feiwen.mp3"});

    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_PAY_EXPRESSION, 1));
    auto r = reader(lastBody(NET_CONFIG::MSG_REQ_PAY_EXPRESSION));
    EXPECT_EQ(r.readUInt(), static_cast<std::uint32_t>(kOwnUid));
    EXPECT_EQ(r.readUInt(), static_cast<std::uint32_t>(kOther));
    // The expression id, then the tenfold flag as a byte of its own.
    EXPECT_EQ(r.readUByte(), 1);
    EXPECT_EQ(r.readUByte(), 1);
    EXPECT_EQ(game.player["vm"], kGold) << "an expression changes no gold here";
}

TEST_F(GiftPicker, TheTenfoldPistolIsCheckedAtTenTimesThePriceButSentAndPlayedOnce) {
    // One gold below what the check asks for: the floor of 300 plus ten prices. Adding that single
    // gold further down lets the same press through.
    game.player["vm"] = 3 * 100 + 10 * kExpressGold - 1;  // lobby floor: 3 x cellVm of room 1
    open(LayerGift::kPaidExpression, 3);
    press("tenfold");
    press("express3");
    EXPECT_TRUE(toasted(LayerGift::kExpressionShortText));
    EXPECT_TRUE(picker->parent()) << "a refused expression keeps the picker";
    EXPECT_TRUE(animations().empty());

    game.player["vm"] = 3 * 100 + 10 * kExpressGold;
    press("express3");
    EXPECT_FALSE(picker->parent());
    // Ten starts would be over after 0.45 s, so one animation at 0.6 s shows that the pistol was
    // not repeated.
    pumpFor(0.6);
    EXPECT_EQ(animations().size(), 1u);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_PAY_EXPRESSION, 1));
    auto r = reader(lastBody(NET_CONFIG::MSG_REQ_PAY_EXPRESSION));
    r.readUInt();
    r.readUInt();
    // Id 3 with the tenfold flag at 0, although the box was ticked when the expression was
    // pressed.
    EXPECT_EQ(r.readUByte(), 3);
    EXPECT_EQ(r.readUByte(), 0);
}

TEST_F(GiftPicker, TheExpressionLineShowsTheConfiguredPrice) {
    open(LayerGift::kPaidExpression);
    EXPECT_TRUE(testsupport::showsText(*picker, "表情每使用一次扣费200金币"));
}

TEST_F(GiftPicker, PricesReadAsNumbersBelowAHundredThousandAndInTenThousandsFromThere) {
    open(LayerGift::kGift);
    // 60,000 is below 100,000 and is written out; 300,000 is divided by 10,000 and reads 30万.
    EXPECT_TRUE(testsupport::showsText(*picker, "60000"));
    EXPECT_TRUE(testsupport::showsText(*picker, "30万金币"));
}

// The floor by place; at the floor a send goes, one gold less refuses.
TEST_F(GiftPicker, TheSendingFloorFollowsThePlaceAndTheTableLevel) {
    const struct {
        const char* place;
        int scene;
        std::optional<int> level;
        std::int64_t floor;
    } cases[] = {
        {"lobby", Constants::GAME_STATE::IN_HALL, std::nullopt, 3 * 100},
        {"level-1 table", Constants::GAME_STATE::IN_TABLE, 1, 5000},
        {"level-2 table", Constants::GAME_STATE::IN_TABLE, 2, 3 * 1000},
    };
    // Running totals, because waitRequests counts from the start of the test and not from the
    // start of a pass.
    std::size_t gifts = 0, expressions = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        game.currentScene = c.scene;
        game.tableLevel = c.level;
        EXPECT_EQ(LayerGift::sendingFloor(), c.floor);

        // A toast left from the pass before would satisfy the check of this one.
        clearToasts();
        game.tipLayer->removeAllChildren();
        director.runningScene()->addChild(game.tipLayer, 3);
        director.runningScene()->addChild(game.alertLayer, 4);
        director.runningScene()->addChild(game.toastLayer, 5);
        // Prices are indexed from 0 and gift ids from 1, so kBuy[0] is the price of "gift1".
        game.player["vm"] = c.floor + kBuy[0] - 1;
        open(LayerGift::kGift);
        press("gift1");
        EXPECT_TRUE(toasted(LayerGift::kGiftShortText));
        EXPECT_FALSE(picker->parent()) << "a refused gift closes the picker";
        game.player["vm"] = c.floor + kBuy[0];
        open(LayerGift::kGift);
        press("gift1");
        ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT, ++gifts));

        // A refused expression leaves its picker open, so the second press goes to the same
        // picker; the refused gift above needed a new one.
        game.player["vm"] = c.floor + kExpressGold - 1;
        open(LayerGift::kPaidExpression);
        press("express2");
        EXPECT_TRUE(picker->parent());
        game.player["vm"] = c.floor + kExpressGold;
        press("express2");
        EXPECT_FALSE(picker->parent());
        ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_PAY_EXPRESSION, ++expressions));
        settle();
    }
}

TEST_F(GiftPicker, AGiftWithoutAPriceOrFromTheLobbyCardIsHandledSafely) {
    // Rows count from 0: row 4 belongs to "gift5" and row 3 to "gift4". Erasing row 4 does not
    // shift row 3.
    game.giftConfig.erase(4);            // no plane row
    game.giftConfig[3]["buygold"] = 0;   // a house priced 0
    open(LayerGift::kGift, 0);
    press("gift5");
    EXPECT_TRUE(toasted(LayerGift::kNoPriceText));
    open(LayerGift::kGift, 0);
    press("gift4");
    EXPECT_TRUE(toasted(LayerGift::kNoPriceText));
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT), 0u);

    open(LayerGift::kGift, 0);  // no seat location: sent, not animated
    press("gift1");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_GIVE_PLAYER_GIFT, 1));
    EXPECT_TRUE(animations().empty());
    EXPECT_TRUE(sounds().empty());
}

// Each of these popups shades the screen behind it by its own amount, not the common popups' one.
TEST_F(GiftPicker, TheGiftPopupsShadeTheScreenByTheirOwnAmount) {
    const struct {
        const char* what;
        std::shared_ptr<engine::LayerColor> popup;
        std::uint8_t shade;
    } cases[] = {
        {"gift picker", LayerGift::create(LayerGift::kGift, 2, kOwnUid, kOther), 80},
        {"expression picker", LayerGift::create(LayerGift::kPaidExpression, 2, kOwnUid, kOther), 80},
        {"gift sale", LayerSalesGift::create(json{0, 0, 1, 1, 1}), 120},
        {"egg chooser", LayerChooseItem::create({2}, nullptr), 120},
    };
    for (const auto& c : cases) EXPECT_EQ(c.popup->opacity(), c.shade) << c.what;
}

TEST_F(GiftPicker, ATouchOutsideTheBoxCloses) {
    open(LayerGift::kPaidExpression);
    testsupport::tap(engine::Vec2{20, 20});
    EXPECT_FALSE(picker->parent());
}

// ---------------------------------------------------------------------------------------------
// The animations themselves

class Flights : public UserWorld {
protected:
    // Adding the layer starts the flight. The id is read together with the gift flag: 3 is the car
    // as a gift and the pistol as an expression. The gender picks the voice of the egg throw, 1
    // for g_jidan and 0 for m_jidan.
    std::shared_ptr<LayerInteractive> fly(int from, int to, int id, bool gift, int gender = 0) {
        auto layer = LayerInteractive::create(nullptr, from, to, id, gift, gender);
        game.tipLayer->addChild(layer, 999);
        return layer;
    }
};

TEST_F(Flights, AnEggTurnsOnItsWayAndSplashesWithItsOwnSound) {
    auto egg = fly(5, 2, 2, true, 1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"audio/gift/g_jidan.mp3"});
    pumpFor(0.52);
    EXPECT_EQ(egg->item()->position(), game.playerPositions[2]);
    // Two full turns of 360 degrees by the time the egg lands.
    EXPECT_FLOAT_EQ(egg->item()->rotation(), 720);
    ASSERT_TRUE(egg->targetFrames());
    EXPECT_EQ(egg->targetFrames()->source(), "#egg_1.png");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"audio/gift/g_jidan.mp3", "audio/gift/gift_egg.mp3"}));
    pumpFor(0.5);
    EXPECT_EQ(egg->targetFrames()->source(), "#egg_3.png");
    pumpFor(0.7);
    EXPECT_FALSE(egg->parent()) << "removed 1.2 s after the splash started";

    utils::clearSoundRequests();
    fly(5, 2, 2, true, 0);
    EXPECT_EQ(sounds(), std::vector<std::string>{"audio/gift/m_jidan.mp3"});
}

TEST_F(Flights, GiftsFlyForASecondStayAndFade) {
    auto flower = fly(1, 5, 1, true);
    // Just past the one second flight. At 2.02 s the flower is fading but still attached, and at
    // 2.27 s it is gone.
    pumpFor(1.02);
    EXPECT_EQ(flower->item()->position(), game.playerPositions[5]);
    EXPECT_EQ(flower->item()->opacity(), 255);
    pumpFor(1.0);
    EXPECT_TRUE(flower->parent());
    EXPECT_LT(flower->item()->opacity(), 255);
    pumpFor(0.25);
    EXPECT_FALSE(flower->parent());
}

TEST_F(Flights, AnExpressionPlaysItsFramesAtTheTargetAndIsRemovedAfterwards) {
    auto kiss = fly(5, 1, 1, false);
    // The frames of this expression are created on landing, when the flying picture is hidden. The
    // pistol further down has its frames from the start, at a fixed point, and its picture stays
    // at the sender's seat.
    EXPECT_FALSE(kiss->targetFrames());
    pumpFor(LayerInteractive::kFlightTime + 0.02);
    EXPECT_FALSE(kiss->item()->isVisible());
    ASSERT_TRUE(kiss->targetFrames());
    EXPECT_EQ(kiss->targetFrames()->position(), game.playerPositions[1]);
    pumpFor(1.45);
    EXPECT_EQ(kiss->targetFrames()->source(), "#feiwen_14.png");
    pumpFor(0.15);
    EXPECT_FALSE(kiss->parent());

    auto pistol = fly(2, 4, 3, false);
    EXPECT_EQ(pistol->item()->position(), game.playerPositions[2]);
    ASSERT_TRUE(pistol->targetFrames());
    EXPECT_EQ(pistol->targetFrames()->position(), (engine::Vec2{100, 130}));
    EXPECT_EQ(pistol->targetFrames()->source(), "#sqdankong_1.png");
    pumpFor(2.05);
    EXPECT_FALSE(pistol->parent());
}

TEST_F(Flights, PicturesAreTurnedByThePairOfLocations) {
    // The car's skew is checked for gift 3 and for expression 2 alike; the plane has its own
    // column and is mirrored for each pair as well.
    const struct {
        int from, to;
        float pistolRotation, pistolSkew, carSkew, planeSkew;
    } cases[] = {
        {1, 2, 90, 0, 0, 180}, {2, 1, 270, 0, 0, 0}, {3, 5, 0, 220, 180, 0},
        {4, 2, 0, 160, 180, 0}, {5, 2, 0, 150, 180, 0}, {5, 4, 20, 0, 0, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "," + std::to_string(c.to));
        auto pistol = fly(c.from, c.to, 3, false);
        EXPECT_FLOAT_EQ(pistol->item()->rotation(), c.pistolRotation);
        EXPECT_FLOAT_EQ(pistol->item()->skewY(), c.pistolSkew);
        EXPECT_FLOAT_EQ(fly(c.from, c.to, 3, true)->item()->skewY(), c.carSkew);
        EXPECT_FLOAT_EQ(fly(c.from, c.to, 2, false)->item()->skewY(), c.carSkew);
        auto plane = fly(c.from, c.to, 5, true);
        EXPECT_FLOAT_EQ(plane->item()->skewY(), c.planeSkew);
        EXPECT_TRUE(plane->item()->isFlippedX());
    }
    // A pair without an entry yields no turn, and the picture keeps rotation 0.
    EXPECT_FALSE(LayerInteractive::turnFor(2, 2));
    EXPECT_FLOAT_EQ(fly(2, 2, 3, false)->item()->rotation(), 0);
}

}  // namespace
}  // namespace user_test
