// Another player's gift at the card table, over the wire: it flies as that gift, with the sound
// of its sender's gender; and the table's own buttons (ready, change, the raise picker's steps)
// dim while pressed.

#include <gtest/gtest.h>

#include <string>

#include <engine/Button.h>
#include <engine/InputEvent.h>

#include "net/NET_CONFIG.h"
#include "sim/scripts/GiftScript.h"
#include "sim/scripts/TableScript.h"
#include "support/SceneQuery.h"
#include "table/LayerAddVm.h"
#include "table/TableFixture.h"
#include "table/TableOperate.h"
#include "user/LayerInteractive.h"
#include "utils/Sound.h"

namespace {

using nlohmann::json;
using namespace table_test;
namespace ts = testsupport;
namespace tsc = test_support::table_script;
namespace gift_script = test_support::gift_script;

// Checks two things at the table: how a gift notice from the server is shown, and how buttons look
// while held. The gift part sits down over the wire, delivers one notice at a time and then reads
// the flight on the tip overlay and the log of requested sounds. The press part builds its table
// from a snapshot instead, sends a touch to the middle of a button and compares its opacity while
// held with that after the touch ends.
class TableGiftTest : public TableWireFixture {};

TEST_F(TableGiftTest, AnotherPlayersGiftFliesAsThatGiftWithItsSendersVoice) {
    room::BotTable idle;
    idle.bots = {{.pos = 1}};
    sitAt(idle);
    // A woman (gender 0) sits down at seat 2.
    deliverAndSettle(NET_CONFIG::MSG_NOTIFY_SITEDOWN_CHAIR,
                     tsc::body(tsc::SiteDown{.uid = 30002, .gender = 0, .vm = 8000, .pos = 2, .nickname = "阿美"}));
    // The bot at seat 1 has the base uid plus 1.
    const std::uint32_t man = room::kBotUidBase + 1;
    // Gift 2 is sent once in each direction and must sound different, g_jidan from the bot and
    // m_jidan from the woman, so the choice follows the sender and not the target. Gift 3 is tried
    // once.
    const struct {
        std::int32_t from, to, gift;
        const char* sound;  // played as the gift leaves
    } cases[] = {
        {30002, static_cast<std::int32_t>(man), 3, "audio/gift/gift_car.mp3"},
        {static_cast<std::int32_t>(man), 30002, 2, "audio/gift/g_jidan.mp3"},
        {30002, static_cast<std::int32_t>(man), 2, "audio/gift/m_jidan.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gift);
        // Flights and sounds of the case before are cleared, so that exactly one flight can be
        // expected.
        game.tipLayer->removeAllChildren();
        utils::clearSoundRequests();
        deliverAndSettle(NET_CONFIG::MSG_NOTIFY_SEND_GIVE_GIFT,
                         gift_script::body(gift_script::GiftNotice{
                             .uid = c.from, .targetUid = c.to, .giftId = c.gift, .giftCount = 1, .nickname = "x", .vm = 5000}));
        const auto flights = ts::findAll<LayerInteractive>(*game.tipLayer);
        ASSERT_EQ(flights.size(), 1u);
        EXPECT_TRUE(flights[0]->isGift()) << "a gift, not the paid expression of the same number";
        EXPECT_EQ(flights[0]->kind(), c.gift);
        // Other sounds may be requested as well; one matching file is enough.
        bool played = false;
        for (const auto& r : utils::soundRequests()) played = played || r.file == c.sound;
        EXPECT_TRUE(played);
    }
}

class TablePressTest : public TableBuildFixture {
protected:
    static void press(const engine::Node& node, engine::TouchEvent::Phase phase) {
        ts::touchAt(phase, ts::centreOf(node));
    }
    // Opacity while held, and after the touch went (cancelled, so nothing is sent).
    static std::pair<int, int> heldAndReleased(engine::Node& node) {
        press(node, engine::TouchEvent::Phase::Began);
        // Copied before the cancel, because the same node's opacity is read again below.
        const int held = node.opacity();
        press(node, engine::TouchEvent::Phase::Cancelled);
        return {held, node.opacity()};
    }
};

TEST_F(TablePressTest, TheReadyAndChangeButtonsAndTheRaiseStepsDimWhilePressed) {
    game.player["vm"] = 100'000;
    LayerTable& t = sit(json::array({user(kOwnUid, 0), user(5, 1, Constants::PLAYER_GAME_STATE::READY)}), 0);
    t.showTableChangeBtn(false);  // beside the ready button, as between hands
    ASSERT_TRUE(t.readyBtn && t.readyBtn->isVisible());
    ASSERT_TRUE(t.changeBtn && t.changeBtn->isVisible());
    EXPECT_EQ(heldAndReleased(*t.changeBtn), std::make_pair(180, 255));
    EXPECT_EQ(heldAndReleased(*t.readyBtn), std::make_pair(180, 255));

    // Opens the raise picker, whose steps are then fetched by number; the buttons tested are 2 to
    // 5.
    TableOperate::onAddVmClick(t);
    auto picker = std::dynamic_pointer_cast<LayerAddVm>(t.layerAddVm);
    ASSERT_TRUE(picker);
    for (int step = 2; step <= 5; ++step) {
        SCOPED_TRACE(step);
        auto button = std::dynamic_pointer_cast<engine::Button>(picker->step(step));
        ASSERT_TRUE(button);
        EXPECT_EQ(heldAndReleased(*button), std::make_pair(180, 255));
    }
}

}  // namespace
