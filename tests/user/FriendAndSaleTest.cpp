/*
 * Drives the dialogs for sending a friend request with a gift pack, answering such a request,
 * selling gifts and clearing eggs. A test opens a dialog on one of the game's layers, presses its
 * buttons by name and then checks the toasts, the request body the server received and the
 * player's gold. The scripted replies in friends and desk are shared with the server side, so a
 * test sets them before the press that sends the request. Where a press must send nothing, the
 * test lets the world settle and then expects a request count of zero.
 */
#include <gtest/gtest.h>

#include "LanguageConfig.h"
#include "UserWorld.h"
#include "game.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "user/AddFriendGiftLayer.h"
#include "user/LayerChooseItem.h"
#include "user/LayerFriendRelevant.h"
#include "user/LayerSalesGift.h"

namespace user_test {
namespace {

using json = nlohmann::json;
namespace fs = test_support::friend_script;
namespace gs = test_support::gift_script;

// Keeps the latest dialog and counts how often its close callback ran.
class AddFriend : public UserWorld {
protected:
    // With no data the dialog gets a null json and the uid has to be typed. A second call in one
    // test replaces the dialog and restarts the count, so closes refers to the newest one.
    std::shared_ptr<AddFriendGiftLayer> open(const json& data = nullptr) {
        closes = 0;
        dialog = AddFriendGiftLayer::create(data, [this] { ++closes; });
        game.tipLayer->addChild(dialog, AddFriendGiftLayer::kDepth);
        pumpFor(0.3);
        return dialog;
    }
    // ASSERT_TRUE returns from this helper alone: if the box is missing, the failure is recorded
    // but the calling test carries on.
    void typeUid(const std::string& text) {
        auto box = std::dynamic_pointer_cast<engine::EditBox>(named("uid"));
        ASSERT_TRUE(box);
        box->setText(text);
    }
    std::shared_ptr<AddFriendGiftLayer> dialog;
    int closes = 0;
};

// The cases are an empty uid, eight characters with a letter, seven digits, and eight digits
// starting with 0. The expected toast tells which check refused the input.
TEST_F(AddFriend, TheUidIsCheckedBeforeAnythingIsSent) {
    open();
    const struct {
        const char* uid;
        std::string toast;
    } cases[] = {
        {"", AddFriendGiftLayer::kEmptyText},
        {"1234a678", std::string(Language::get("UID_NUMBER"))},
        {"1234567", AddFriendGiftLayer::kFormatText},
        {"01234567", AddFriendGiftLayer::kFormatText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        // The last two cases expect the same text, so a toast left from the case before could
        // otherwise satisfy the check.
        clearToasts();
        director.runningScene()->addChild(game.tipLayer, 3);
        director.runningScene()->addChild(game.toastLayer, 5);
        typeUid(c.uid);
        press("confirm");
        EXPECT_TRUE(toasted(c.toast));
        EXPECT_TRUE(dialog->parent());
    }
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_ADD_FRIEND), 0u);
}

TEST_F(AddFriend, APackMustLeaveTheFirstRoomsLowerLimitAndThenGoesWithThePresetUid) {
    // Three flowers cost 9000 and 5000 must remain, so 13999 gold is refused and 14000 is just
    // enough.
    game.player["vm"] = 5000 + 9000 - 1;  // three flowers at 3000
    open(json{{"uid", kOther}});
    press("confirm");
    EXPECT_TRUE(toasted(AddFriendGiftLayer::kShortText));
    EXPECT_TRUE(dialog->parent());
    EXPECT_EQ(closes, 0);

    game.player["vm"] = 5000 + 9000;
    friends->goldAfterAdd = 5000;
    press("confirm");
    EXPECT_FALSE(dialog->parent()) << "closes without waiting for the reply";
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ADD_FRIEND, 1));
    // Reads advance through the body, so their order is the wire order: a zero byte, the uid, gift
    // 1 and the amount 3.
    auto r = reader(lastBody(NET_CONFIG::MSG_REQ_ADD_FRIEND));
    EXPECT_EQ(r.readByte(), 0);
    EXPECT_EQ(r.readInt(), kOther);
    EXPECT_EQ(r.readInt(), 1);
    EXPECT_EQ(r.readByte(), 3);
    ASSERT_TRUE(pumpUntil([&] { return toasted(AddFriendGiftLayer::kSentText); }));
}

TEST_F(AddFriend, ThePacksAreLabelledFromTheirPricesAndTheChosenOneIsSent) {
    // The price is changed before the dialog opens, because the pack labels are expected to show
    // it: 80000 becomes "80k".
    game.giftConfig[2]["buygold"] = 80000;
    open(json{{"uid", kOther}});
    EXPECT_TRUE(testsupport::showsText(*dialog, "3x3k"));
    EXPECT_TRUE(testsupport::showsText(*dialog, "80k"));
    EXPECT_TRUE(testsupport::showsText(*dialog, "300k"));
    EXPECT_EQ(dialog->selectedPack(), 0);
    press("pack3");
    // Packs are numbered from 0 here while the buttons start at 1. The third pack goes out as gift
    // 4 with an amount of 1, so a pack's position is not its gift id.
    EXPECT_EQ(dialog->selectedPack(), 2);
    press("pack3");  // a radio stays on
    EXPECT_EQ(dialog->selectedPack(), 2);
    press("confirm");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ADD_FRIEND, 1));
    auto r = reader(lastBody(NET_CONFIG::MSG_REQ_ADD_FRIEND));
    r.readByte();
    r.readInt();
    EXPECT_EQ(r.readInt(), 4);
    EXPECT_EQ(r.readByte(), 1);
}

TEST_F(AddFriend, AFriendIsRefusedByTheProtocolClientAndAPacklessPriceByTheDialog) {
    game.friendList = json::array({{{"uid", kOther}, {"nickname", "B"}}});
    open(json{{"uid", kOther}});
    press("confirm");
    EXPECT_TRUE(toasted("你们已经是好友了"));
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_ADD_FRIEND), 0u);

    game.friendList = json::array();
    game.giftConfig = json::array();  // no prices at all
    open(json{{"uid", kOther}});
    EXPECT_TRUE(testsupport::showsText(*dialog, "--"));
    press("confirm");
    EXPECT_TRUE(toasted(AddFriendGiftLayer::kNoPriceText));
    EXPECT_TRUE(dialog->parent());
    press("close");
    EXPECT_FALSE(dialog->parent());
    // open() reset the count, so this is the close of the second dialog alone.
    EXPECT_EQ(closes, 1);
}

TEST_F(AddFriend, AFriendRequestWithoutAGiftIsAnsweredFromTheConfirmation) {
    for (const auto& [button, agree] : {std::pair{"right", 1}, std::pair{"left", 0}}) {
        SCOPED_TRACE(button);
        // The request count carries over between the two passes, so each pass waits for one more
        // than it started with. Otherwise the second could read the first answer's body.
        const std::size_t before = requests(NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND);
        deliver(NET_CONFIG::MSG_NOTIFY_ADD_FRIEND, fs::friendRequestBody(kOther, 0, "A", 0, 0),
                [&] { return !all<LayerFriendRelevant>().empty(); });
        auto confirm = all<LayerFriendRelevant>().back();
        EXPECT_TRUE(testsupport::showsText(*confirm, "【A】请求添加您为好友？"));
        EXPECT_TRUE(testsupport::showsText(*confirm, "同意"));
        EXPECT_TRUE(testsupport::showsText(*confirm, "拒绝"));
        pumpFor(0.3);
        testsupport::tap(std::string(button) == "right" ? *confirm->rightButton() : *confirm->leftButton());
        EXPECT_FALSE(confirm->parent());
        ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND, before + 1));
        auto r = reader(lastBody(NET_CONFIG::MSG_REQ_ANSWER_ADD_FRIEND));
        EXPECT_EQ(r.readUByte(), agree);
        EXPECT_EQ(r.readInt(), kOther);
    }
}

// ---------------------------------------------------------------------------------------------
// Selling gifts

class SellGifts : public UserWorld {
protected:
    // The counts go both to the player and to the popup. Unlike the friend dialog's close count,
    // calls is not cleared here, so results add up over several opens in a test.
    std::shared_ptr<LayerSalesGift> open(json counts) {
        game.player["gift"] = counts;
        popup = LayerSalesGift::create(counts, [this](int result, std::int64_t gold) {
            calls.push_back({result, gold});
            EXPECT_EQ(game.player["vm"], gold) << "the gold is set before the callback";
        });
        game.alertLayer->addChild(popup, LayerSalesGift::kCardDepth);
        pumpFor(0.3);
        return popup;
    }
    // A missing label gives "?", which fails the comparison instead of dereferencing null.
    std::string label(const std::string& name) const {
        auto l = std::dynamic_pointer_cast<engine::Label>(named(name));
        return l ? l->string() : "?";
    }
    std::shared_ptr<LayerSalesGift> popup;
    std::vector<std::pair<int, std::int64_t>> calls;
};

TEST_F(SellGifts, PlusStopsAtWhatIsOwnedAndASaleSendsTheOneColumn) {
    desk->sell = {.result = 1, .gold = 1'100'000, .gifts = {0, 0, 0, 0, 0}, .received = 5000, .charm = 0};
    open(json{0, 0, 2, 0, 0});
    // Three presses with two owned must stop at 2. Gift 3 is priced by kSell[2], as that table
    // counts from 0.
    for (int i = 0; i < 3; ++i) press("plus3");
    EXPECT_EQ(label("count3"), "2");
    EXPECT_EQ(label("total3"), std::to_string(2 * kSell[2]));
    press("plus4");
    EXPECT_EQ(label("count4"), "0") << "no houses";
    // Takes the count from 2 to 1 and back to 2, which is the amount the sale must send.
    press("minus3");
    press("plus3");
    press("sell4");  // nothing picked there
    settle();
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_SELL_GIFT), 0u);

    press("sell3");
    press("sell3");  // one sale in flight
    ASSERT_TRUE(pumpUntil([&] { return !popup->parent(); }));
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_SELL_GIFT), 1u);
    // The body holds 1, then gift 3 and the amount 2; the untouched columns are not in it.
    auto r = reader(lastBody(NET_CONFIG::MSG_REQ_SELL_GIFT));
    EXPECT_EQ(r.readUByte(), 1);
    EXPECT_EQ(r.readUShort(), 3);
    EXPECT_EQ(r.readUShort(), 2);
    EXPECT_TRUE(toasted("获得5000金币,请查看您的金币数"));
    EXPECT_EQ(calls, (std::vector<std::pair<int, std::int64_t>>{{1, 1'100'000}}));
    EXPECT_EQ(game.player["vm"], 1'100'000);
}

TEST_F(SellGifts, ARefusalShowsTheServersReasonAndThenTheFailure) {
    const struct {
        int code;
        std::string reason;
    } cases[] = {{44, "礼物数量不够"}, {4, "变卖失败"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The cast is required because braces do not allow narrowing a non-constant int to a byte.
        desk->sell = {.result = static_cast<std::uint8_t>(c.code)};
        open(json{0, 0, 0, 1, 0});
        press("plus4");
        press("sell4");
        ASSERT_TRUE(pumpUntil([&] { return !popup->parent(); }));
        EXPECT_TRUE(toasted(c.reason));
        // The general failure text follows the reason after a delay, so the wait runs slightly
        // past it. The gold stays unchanged and the sale callback is never called.
        pumpFor(LayerSalesGift::kSellFailedDelay + 0.1);
        EXPECT_TRUE(toasted("变卖礼物失败"));
        EXPECT_EQ(game.player["vm"], kGold);
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(SellGifts, BadCountsPickNothing) {
    // The array has no third entry, and the null json below has none at all. Both must count as
    // owning nothing, so plus leaves 0.
    open(json{1, 2});  // short
    press("plus3");
    EXPECT_EQ(label("count3"), "0");
    open(nullptr);
    press("plus5");
    EXPECT_EQ(label("count5"), "0");
    testsupport::tap(engine::Vec2{10, 10});
    EXPECT_FALSE(popup->parent());
}

// ---------------------------------------------------------------------------------------------
// Clearing eggs

TEST_F(SellGifts, ClearingEggsPicksUpToTheOwnedCountAndARefusalCanBeAskedAgain) {
    // Item 2 is the second entry, so three eggs are owned. It is the chooser's sole item, which is
    // why its buttons end in 1.
    game.player["gift"] = json{0, 3, 0, 0, 0};
    int cleared = 0;
    auto chooser = LayerChooseItem::create(
        {2}, [](std::int64_t count, LayerChooseItem::Completion done) { Net.reqClearEggs(count, std::move(done)); },
        [&](std::int64_t, std::int64_t, std::int64_t) { ++cleared; });
    game.alertLayer->addChild(chooser, LayerChooseItem::kDepth);
    pumpFor(0.3);
    desk->clearEggs = {.result = 0};
    for (int i = 0; i < 4; ++i) press("plus1");
    // The fourth press has no effect, and three eggs at 10000 each make the total 30000.
    EXPECT_EQ(label("count1"), "3");
    EXPECT_EQ(label("total1"), "30000");
    press("use1");
    // The pick is reset as soon as the request is made, before the refusal arrives.
    EXPECT_EQ(label("count1"), "0");
    EXPECT_EQ(label("total1"), "0");
    ASSERT_TRUE(waitRequests(NET_CONFIG::MSG_REQ_CLEAR_EGGS, 1));
    EXPECT_EQ(reader(lastBody(NET_CONFIG::MSG_REQ_CLEAR_EGGS)).readInt(), 3);
    ASSERT_TRUE(pumpUntil([&] { return toasted(std::string(Language::get("CLEAR_EGGS_FAILED"))); }));
    EXPECT_EQ(cleared, 0);

    // The refused eggs are still there to pick and ask for again.
    desk->clearEggs = {.result = 1, .gold = 30'000, .eggsLeft = 0, .change = -30'000};
    // Picking starts from 0 again and reaches 3, which shows that the refusal left the owned count
    // alone. The second request must carry the same amount.
    for (int i = 0; i < 4; ++i) press("plus1");
    EXPECT_EQ(label("count1"), "3");
    press("use1");
    ASSERT_TRUE(pumpUntil([&] { return cleared == 1; }));
    EXPECT_EQ(reader(lastBody(NET_CONFIG::MSG_REQ_CLEAR_EGGS)).readInt(), 3);
    EXPECT_EQ(requests(NET_CONFIG::MSG_REQ_CLEAR_EGGS), 2u);
    EXPECT_TRUE(chooser->parent()) << "the opener removes it";
}

}  // namespace
}  // namespace user_test
