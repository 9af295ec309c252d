// The horn as the desktop build plays it against the development server: the bots' horns
// reach the record the horn dialog shows, a bot's row opens its card, and the own horn is
// charged on the ledger at the configured price.

#include <gtest/gtest.h>

#include <fstream>

#include "GlobalFunction.h"
#include "broadcast/LayerBroadRecord.h"
#include "hall/HallFixture.h"
#include "support/PackagedConfig.h"
#include "sim/DevServerScripts.h"
#include "sim/scripts/HornBots.h"
#include "user/LayerUserInfo.h"
#include "utils/PaidRequest.h"

namespace {

using namespace hall_test;
using json = nlohmann::json;
namespace bots = ts::horn_bots;

// Members are initialised in the order they are declared, and `scripts` is built from `ledger` and
// `config`, so it must stay the last of the three. The ledger is shared with the scripts, which
// lets the test read the balance they charge.
class HornDevServerTest : public HallFixture {
protected:
    // Paid requests and `game` outlive a single test, so both are emptied before login. With the
    // uid unset here, the later check against the ledger's uid shows that it was set during the
    // test.
    HornDevServerTest() {
        utils::resetPaidRequests();
        game.player = json::object();
        game.uid.reset();
        game.broadRecord = json::array();
    }
    ~HornDevServerTest() override { utils::resetPaidRequests(); }
    std::shared_ptr<LayerBroadRecord> openDialog() {
        game.curLayer->showBroadRecord();
        pumpFor(0.3);
        return std::dynamic_pointer_cast<LayerBroadRecord>(game.onPopup);
    }

    json config = ts::packagedConfig();
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 345'678});
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, config, [this] { return clock.now(); });
};

TEST_F(HornDevServerTest, BotHornsFillTheRecordAndTheOwnHornIsCharged) {
    ASSERT_TRUE(config.is_object());
    connect();
    Net.loginHandle("", "");
    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    // The children are copied first, since closing a popup can change the layer's own list during
    // the loop.
    const auto popups = game.tipLayer->children();
    for (const auto& popup : popups) closeDailyPopup(popup);
    GlobalFunction::start(director.scheduler());
    // The price comes from the same config the scripts were given, so the client and the server
    // agree on it.
    const std::uint64_t price = config["base"]["h"];
    game.configBase["horngold"] = price;

    for (int i = 0; i < bots::kCount; ++i) ts::chat_script::pushBroadcast(server, bots::horn(i));
    ASSERT_TRUE(pumpUntil([] { return game.broadRecord.size() == bots::kCount; }));

    auto dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->rows().size(), 3u);
    EXPECT_EQ(dialog->rows().front()->tag(), bots::kFirstUid + 2) << "the newest on top";
    EXPECT_TRUE(testsupport::showsText(*dialog->rows().front(), "金牌老炮：今晚八点比赛，大家一起来"));

    testsupport::tap(*dialog->rows().front());
    ASSERT_TRUE(pumpUntil([] { return testsupport::findByName(*game.tipLayer, "broadCard") != nullptr; }));
    auto card = std::dynamic_pointer_cast<LayerUserInfo>(testsupport::findByName(*game.tipLayer, "broadCard"));
    EXPECT_EQ(card->shownUid(), bots::kFirstUid + 2);
    EXPECT_TRUE(testsupport::showsText(*card, "我爱发大喇叭"));
    // Opening the card has closed the dialog, which is why a second one is opened below.
    EXPECT_FALSE(dialog->parent());
    card->close();

    dialog = openDialog();
    ASSERT_TRUE(dialog);
    const std::int32_t own = ledger->uidOf(1);
    ASSERT_EQ(game.uid, own);
    const std::uint64_t before = ledger->get(own).gold;
    dialog->box()->setText("开发服务器你好");
    testsupport::tap(*dialog->sendButton());
    // The own horn counts as sent once it comes back into the record. By then the ledger and the
    // player's own "vm" must both have dropped by exactly one price.
    ASSERT_TRUE(pumpUntil([&] { return game.broadRecord.back().value("msg", "") == "开发服务器你好"; }));
    EXPECT_EQ(ledger->get(own).gold, before - price);
    EXPECT_EQ(game.player["vm"], before - price);
    EXPECT_EQ(dialog->rows().front()->tag(), game.uid.value_or(0));
}

}  // namespace
