// Friend chat as the desktop build uses it against the development servers: from the lobby's
// friend button to the customer-service chat, whose message the operator answers, and a chat
// with a friend whose lines the bot answers and whose waiting lines the chat fetches.

#include <gtest/gtest.h>

#include <fstream>

#include "Http_url_config.h"
#include "config_extend.h"
#include "net/NET_CONFIG.h"
#include "sim/DevServerScripts.h"
#include "sim/operator/OperatorHttp.h"
#include "support/PackagedConfig.h"
#include "support/SceneQuery.h"
#include "table/TableFixture.h"
#include "user/FriendChatLayer.h"
#include "FriendChatWorld.h"
#include "user/LayerFriend.h"

namespace {

namespace ts = test_support;
using json = nlohmann::json;

class DevServerChatTest : public ts::NetFixture {
protected:
    DevServerChatTest() {
        table_test::registerScenes();
        config = ts::packagedConfig();
        scripts = ts::dev_server::install(server, ledger, config, [this] { return clock.now(); });
        site->with([](ts::operator_http::Published& p) { p.customerServiceAnswer = "已收到："; });
        HTTP_URL_CONFIG["SEND_KEFU_URL"] = services.url("/index.php?m=Usersperk");
        HTTP_URL_CONFIG["KEFU_URL"] = services.url("/index.php?m=Usersperk&a=myrecord");
        HTTP_URL_CONFIG["BROADCAST_LOG"] = services.url("/index.php?m=Sperk");
        HTTP_URL_CONFIG["FRIEND_URL"] = content.url("/index.php?m=Show&a=friend&uid=");
    }
    ~DevServerChatTest() override { display::resetScenes(); }

    std::vector<int> unanswered() const {
        std::vector<int> ids;
        for (const auto& r : server.requests())
            if (r.id != NET_CONFIG::MSG_REQ_HEARTBEAT && !server.responder(r.id)) ids.push_back(r.id);
        return ids;
    }
    void say(FriendChatLayer& chat, const std::string& text) {
        user_test::sayInChat(chat, text, [this] { frame(); });
    }
    static bool shows(const FriendChatLayer& chat, const std::string& text) {
        for (const auto& item : chat.shown())
            if (item.text == text) return true;
        return false;
    }

    ts::ScopedWritableFolder folder;  // no friend list or chat cached by another test
    json config;
    std::shared_ptr<ts::Ledger> ledger = std::make_shared<ts::Ledger>();
    ts::dev_server::Scripts scripts;
    ts::TestHttpServer pictures, services, content;
    std::shared_ptr<ts::operator_http::State> site = ts::operator_http::install({pictures, services, content}, ledger);
};

TEST_F(DevServerChatTest, TheLobbysFriendButtonLeadsToChatsThatAreAnswered) {
    ASSERT_TRUE(config.is_object());
    CHANNEL_CONFIGS["FRIENDS_FLAG"] = true;
    connect();
    Net.loginHandle("", "");
    ASSERT_TRUE(pumpUntil([] { return dynamic_cast<LayerHall*>(game.curLayer.get()) != nullptr; }));
    // The friend list that the login loads, led by customer service.
    ASSERT_TRUE(pumpUntil([] { return game.friendList.is_array() && !game.friendList.empty(); }));
    auto& hall = dynamic_cast<LayerHall&>(*game.curLayer);
    ASSERT_TRUE(hall.friendBtn);
    testsupport::tap(*hall.friendBtn);
    auto friends = std::dynamic_pointer_cast<LayerFriend>(hall.layerFriend);
    ASSERT_TRUE(friends);
    pumpFor(0.3);

    // Customer service, the first row.
    ASSERT_TRUE(friends->friendRow(1));
    testsupport::tap(*testsupport::findByName(*friends->friendRow(1), "rowHit"));
    pumpFor(0.3);
    auto cs = std::dynamic_pointer_cast<FriendChatLayer>(game.FriendChatLayer);
    ASSERT_TRUE(cs && cs->isCS());
    say(*cs, "充值没到账");
    ASSERT_TRUE(pumpUntil([&] { return shows(*cs, "已收到：充值没到账"); })) << "fetched by the poll after a send";
    cs->removeFromParent();

    // A friend with two waiting lines; the bot answers what is sent.
    const std::int32_t pal = 20000777;
    scripts.friends->online.push_back({pal, "牌友", 0, 1, 2});
    game.friendList.push_back({{"uid", pal}, {"nickname", "牌友"}, {"avatar", "0"}, {"online", 1}, {"msgCount", 2}});
    auto chat = FriendChatLayer::create(game.friendList.back());
    game.FriendChatLayer = chat;
    game.tipLayer->addChild(chat, LayerFriend::kChatZ);
    ASSERT_TRUE(pumpUntil([&] { return chat->shown().size() == 2; }));
    pumpFor(2);
    say(*chat, "来一局");
    ASSERT_TRUE(pumpUntil([&] { return chat->shown().size() == 4; }));
    EXPECT_TRUE(shows(*chat, "来一局"));
    EXPECT_FALSE(chat->shown().back().own) << "the bot's answer";

    EXPECT_EQ(unanswered(), std::vector<int>{});
    // The operator records a post on its own thread when it arrives; under load the last one may
    // still be on its way when the chat shows the answers.
    EXPECT_TRUE(pumpUntil([&] { return site->posts().size() >= 2; })) << site->posts().size() << " posts";
}

}  // namespace
