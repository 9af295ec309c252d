// The friends screen drawn with the art set: the friends tab, the rivals tab and the invite
// mode of a private table.

#include <gtest/gtest.h>

#include <string>

#include "config_extend.h"
#include "engine/FileUtils.h"
#include "game.h"
#include "net/Net.h"
#include "support/ArtSet.h"
#include "support/EngineTest.h"
#include "support/NetFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "user/LayerFriend.h"
#include "utils/CachedLists.h"

using nlohmann::json;
using engine::Color4B;

namespace {

// Room and table default to 0, a friend who sits at no table.
json person(std::int64_t uid, const std::string& nickname, int online, int gender, std::int64_t vm,
            std::int64_t roomId = 0, std::int64_t tableId = 0) {
    return {{"uid", uid},       {"nickname", nickname}, {"avatar", "0"},   {"gender", gender},
            {"descr", "一起玩牌吧"}, {"online", online},     {"roomId", roomId}, {"tableId", tableId},
            {"vm", vm},         {"lastChatTs", 0}};
}

// Each draw() call sets up its own director, screen and game data, so the pictures do not depend
// on each other's order.
class FriendRender : public ::testing::Test {
protected:
    // The game data, configuration, cached lists and file lookup are global. Putting them back in
    // the destructor covers a test that an ASSERT ended early as well.
    ~FriendRender() override {
        engine::FileUtils::shared().reset();
        resetConfigExtend();
        utils::resetCachedLists();
        resetGame();
    }

    // Returns an empty picture when there is no offscreen screen to draw on or the file cannot be
    // saved; the caller finds out through loaded().
    test_support::PngImage draw(const std::string& file, int source, int tab) {
        engine::FileUtils::shared().reset();
        test_support::ScopedArtSet artSet;
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, {artSet.folder()});
        if (!screen.ready()) return {};
        test_support::ScopedWritableFolder folder;
        resetGame();
        game.uid = 10000001;
        game.player = {{"uid", 10000001}, {"nickname", "小明"}, {"vm", 500000}, {"gender", 1}};
        // The names are for the state texts of people at tables in rooms 1 and 2. The friend in
        // room 4 is at a private table and so gets no invite button.
        game.rooms[1] = {{"level", 1}, {"roomName", "新手场"}};
        game.rooms[2] = {{"level", 2}, {"roomName", "初级场"}};
        game.friendList = json::array({utils::keFuRecord(), person(20000001, "阿强", 1, 1, 186000, 1, 1001),
                                       person(20000002, "小美", 1, 0, 52300), person(20000003, "老王", 0, 1, 1234500),
                                       person(20000004, "私人桌的朋友", 1, 0, 9000, 4, 4002)});
        game.friendState = json::object();
        for (const json& r : game.friendList) game.friendState[std::to_string(r["uid"].get<std::int64_t>())] = r;
        // The two counts draw both forms of the badge: 3 as it is, and 101 as "100+".
        game.FriendChatTipNum = {{"20000002", 3}, {"1", 101}};
        game.enemyList = json::array({person(30000001, "赢家一号", 1, 1, 88000, 2, 2001),
                                      person(30000002, "赢家二号", 0, 0, 56000)});
        auto scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create({40, 110, 70, 255}));
        game.tipLayer = engine::Layer::create();
        game.toastLayer = engine::Layer::create();
        // Toasts lie above the tip layer that holds the friends screen.
        scene->addChild(game.tipLayer, 3);
        scene->addChild(game.toastLayer, 5);
        env.director.runWithScene(scene);
        env.director.frame();
        auto layer = std::make_shared<LayerFriend>(source);
        game.tipLayer->addChild(layer, LayerFriend::kDialogZ);
        // Tab 1 is the one the screen opens on, so only the rivals picture selects a tab.
        if (tab == 2) layer->selectTab(2);
        env.director.frame();
        env.clock.advance(0.5);
        const std::string path = test_support::testOutputDir("friends") + "/" + file;
        if (!screen.drawAndSave(path)) return {};
        return test_support::loadPng(path);
    }
};

// Light text on the dark panel: a count of bright pixels in a box.
int brightPixels(const test_support::PngImage& png, int x0, int y0, int x1, int y1) {
    // The right and lower limits are exclusive: the box used below covers 250 by 200 pixels.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color4B c = png.at(x, y);
            // Bright means a mean above 190 over the three channels. Grey 200 counts with a sum of
            // 600 against 570, while full yellow does not with 510.
            if (c.r + c.g + c.b > 3 * 190) ++n;
        }
    return n;
}

// The checks are lower bounds on colours and bright pixels instead of a comparison with a stored
// picture, so small changes of the art do not fail them, but an empty panel or missing texts do.
TEST_F(FriendRender, FriendsRivalsAndInviteMode) {
    const struct {
        const char* file;
        int source, tab;
    } shots[] = {{"friends.png", 1, 1}, {"rivals.png", 1, 2}, {"invite.png", 2, 1}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.file);
        const auto png = draw(shot.file, shot.source, shot.tab);
        ASSERT_TRUE(png.loaded());
        // The tab column with its captions, and rows with avatars, names and buttons.
        EXPECT_GT(png.distinctColours(0, 65, 150, 480), 20);
        EXPECT_GT(png.distinctColours(190, 65, 690, 480), 60);
        // Names and the state texts drawn in the rows (top pixel rows are y = 0).
        EXPECT_GT(brightPixels(png, 250, 100, 500, 300), 300);
    }
}

}  // namespace
