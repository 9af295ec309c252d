// The friend chat drawn with the art set: a chat with a friend and the customer-service chat.

#include <gtest/gtest.h>

#include <string>

#include "engine/FileUtils.h"
#include "game.h"
#include "support/ArtStage.h"
#include "user/FriendChatLayer.h"
#include "utils/CachedLists.h"

using nlohmann::json;
using engine::Color4B;

namespace {

constexpr std::int64_t kOwn = 10000001;
constexpr std::int64_t kPal = 20000002;
constexpr std::int64_t kAt = 1'766'900'000;

class FriendChatRender : public ::testing::Test {
protected:
    ~FriendChatRender() override {
        engine::FileUtils::shared().reset();
        utils::resetCachedLists();
        resetGame();
    }

    test_support::PngImage draw(const std::string& file, const json& partner, const json& lines) {
        engine::FileUtils::shared().reset();
        test_support::ArtStage stage;
        if (!stage.screen.ready()) return {};
        resetGame();
        utils::resetCachedLists();
        game.uid = kOwn;
        game.player = {{"uid", kOwn}, {"nickname", "小明"}, {"gender", 1}, {"avatar", "0"}};
        game.friendList = json::array({utils::keFuRecord(), partner});
        game.configBase = {{"cs_default", "您好，我是客服MM，充值或游戏问题请留言，我们会尽快回复您"}};
        utils::friendMsgList[partner["uid"].get<std::int64_t>()] = lines;
        auto scene = engine::Scene::create();
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 3);
        stage.env.director.runWithScene(scene);
        stage.env.director.frame();
        game.tipLayer->addChild(FriendChatLayer::create(partner), 1999);
        stage.env.director.frame();
        stage.env.clock.advance(0.5);
        return stage.save("friends", file);
    }

    // Drawn, with dark text in the bubbles of the message list.
    static void expectReadable(const test_support::PngImage& png, const std::string& what) {
        ASSERT_TRUE(png.loaded()) << what;
        EXPECT_GT(png.distinctColours(0, 70, 800, 425), 30) << what;
        int ink = 0;
        for (int y = 75; y < 420; ++y)
            for (int x = 0; x < 800; ++x) {
                const Color4B c = png.at(x, y);
                if (c.r + c.g + c.b < 3 * 80) ++ink;
            }
        EXPECT_GT(ink, 800) << what;
        // The title bar carries the partner's name in white over its brown.
        EXPECT_GT(png.countNotIn(png.at(5, 5), 0, 0, 800, 70), 1500) << what;
    }
};

TEST_F(FriendChatRender, AFriendChatAndTheCustomerServiceChat) {
    const json pal = {{"uid", kPal}, {"nickname", "牌友阿强"}, {"avatar", "0"}, {"gender", 1}, {"online", 1}};
    expectReadable(draw("friend-chat.png", pal,
                        json::array({{kPal, kAt, "晚上一起打牌吗？"},
                                     {kOwn, kAt + 60, "好啊，八点老地方见"},
                                     {kPal, kAt + 120, "这句话比较长，要超过六十个宽度单位才会折到第二行去显示出来，你看到了吗？"}})),
                   "friend chat");
    expectReadable(draw("customer-service-chat.png", utils::keFuRecord(),
                        json::array({{kOwn, kAt, "我充值的钻石还没有到账"}, {1, kAt + 300, "请提供订单号，我们马上为您查询"}})),
                   "customer-service chat");
}

}  // namespace
