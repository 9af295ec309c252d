// The player card as the desktop build uses it against the development server: a guest at the
// dealing table taps a bot's seat, reads its detail record and sends it a gift, an expression
// and a friend request, each charged to the ledger at the configured price.

#include <gtest/gtest.h>

#include <fstream>

#include "Tag.h"
#include "config_extend.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "support/PackagedConfig.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"
#include "user/LayerGift.h"
#include "user/LayerUserInfo.h"

namespace {

namespace ts = test_support;
using namespace table_test;
using json = nlohmann::json;

// Runs the client against the scripted development server, with one ledger charging for the gift
// and the expression. The scripts are built from the server, the ledger and the packaged config,
// so those members have to be declared before them.
class DevServerCardTest : public ts::NetFixture {
protected:
    DevServerCardTest() {
        registerScenes();
        // The clock drives the dealing table's script through this callback, which captures the
        // fixture. The destructor therefore detaches it first, while the scripts still exist.
        stepper_ = clock.attach([this] { scripts.cardTable->tick(); });
    }
    ~DevServerCardTest() override {
        clock.detach(stepper_);
        display::resetScenes();
    }
    bool press(const std::string& name) {
        // The lookup comes before the wait, so a missing name returns false at once. When several
        // nodes share the name, the last one found is tapped.
        auto nodes = testsupport::findAllByName(*director.runningScene(), name, true);
        if (nodes.empty()) return false;
        pumpFor(0.3);
        testsupport::tap(*nodes.back());
        return true;
    }
    // Lists requests for which the server has no responder registered, leaving out heartbeats. An
    // id sent twice appears twice, and the list says nothing about whether a registered responder
    // did reply.
    std::vector<int> unanswered() const {
        std::vector<int> ids;
        for (const auto& r : server.requests())
            if (r.id != NET_CONFIG::MSG_REQ_HEARTBEAT && !server.responder(r.id)) ids.push_back(r.id);
        return ids;
    }

    json config = ts::packagedConfig();
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>(ts::Account{.gold = 345'678});
    ts::dev_server::Scripts scripts = ts::dev_server::install(server, ledger, config, [this] { return clock.now(); });

private:
    int stepper_ = 0;
};

TEST_F(DevServerCardTest, AGuestOpensABotsCardAndUsesItsButtons) {
    ASSERT_TRUE(config.is_object());
    connect();
    Net.loginHandle("", "");
    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    game.giftConfig = config["gift"];
    // The expression price is taken from the same config entry that the ledger check below
    // subtracts, so client and server work from one figure.
    game.configBase = {{"expressgold", config["base"]["d"]}, {"kickplayergold", config["base"]["i"]},
                       {"kickplayerviplieve", config["base"]["j"]}};
    CHANNEL_CONFIGS["FRIENDS_FLAG"] = true;
    testsupport::tap(*dynamic_cast<LayerHall&>(*game.curLayer).roomButtons[0]);
    ASSERT_TRUE(pumpUntil([] { return runningTable() && game.currentScene == Constants::GAME_STATE::IN_TABLE; }));
    LayerTable& table = *runningTable();
    const std::int64_t ownUid = game.player["uid"];

    testsupport::tap(*table.playerNode->getChildByTag(1));  // 阿强 at seat 4
    auto card = std::dynamic_pointer_cast<LayerUserInfo>(game.tipLayer->getChildByTag(1997));
    ASSERT_TRUE(card);
    ASSERT_TRUE(pumpUntil([&] { return testsupport::showsText(*card, "豹子走一个"); }));
    EXPECT_TRUE(testsupport::showsText(*card, "14"));  // its diamonds

    // Prices are indexed from 0 and the buttons are named from 1, so entry 0 belongs to "gift1".
    const std::int64_t flower = config["gift"][0]["buygold"];
    press("赠送礼物");
    ASSERT_TRUE(press("gift1"));
    // Waiting for the client's gold first means the charge has come back from the server. The
    // ledger is then compared with the same sum.
    ASSERT_TRUE(pumpUntil([&] { return game.player["vm"] == 345'678 - flower; }));
    EXPECT_EQ(ledger->get(static_cast<std::int32_t>(ownUid)).gold, static_cast<std::uint64_t>(345'678 - flower));

    testsupport::tap(*table.playerNode->getChildByTag(101)->getChildByTag(TAG::GIFT_BTN));
    ASSERT_TRUE(press("express2"));
    const std::int64_t expression = config["base"]["d"];
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_PAY_EXPRESSION) == 1; }));
    EXPECT_EQ(ledger->get(static_cast<std::int32_t>(ownUid)).gold,
              static_cast<std::uint64_t>(345'678 - flower - expression));
    pumpFor(2.5);

    testsupport::tap(*table.playerNode->getChildByTag(1));
    ASSERT_TRUE(press("添加好友"));
    ASSERT_TRUE(pumpUntil([&] { return testsupport::showsText(*director.runningScene(), "发送好友请求成功！"); }));
    EXPECT_EQ(unanswered(), std::vector<int>{});
}

}  // namespace
