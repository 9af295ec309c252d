/*
 * Draws the private table screens off screen and checks that the saved pictures hold real content.
 * A test passes draw a function that puts one screen on game.tipLayer; draw sets up a new
 * director, art set and scene for it and returns the saved PNG as read back from disk. expectDrawn
 * then judges that picture by its pixels and colours. One test draws several pictures, so draw
 * itself resets the game, the net and the file lookup, and the fixture's destructor clears them
 * once more at the end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/FileUtils.h"
#include "game.h"
#include "net/Net.h"
#include "privateTable/LayerCreatePrivateTable.h"
#include "privateTable/LayerEstablish.h"
#include "privateTable/LayerItemSelect.h"
#include "privateTable/LayerPrivateCode.h"
#include "privateTable/LayerPrivateList.h"
#include "privateTable/LayerPrivateRecord.h"
#include "support/ArtSet.h"
#include "support/EngineTest.h"
#include "support/NetFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "utils/PlayRecord.h"

using nlohmann::json;

namespace {

constexpr std::int64_t kNow = 1'700'000'000;

// The eight rooms vary by index so that one list shows several states: rooms 1, 4 and 7 need a
// password, room 2 has five players, and room 4 belongs to uid 10001, the player that draw sets
// up. Room 1 is the one used for the search result and the password dialog.
json rooms() {
    json list = json::array();
    const char* names[] = {"好友局", "周末欢乐场", "高手过招", "夜猫子俱乐部的超长房间名字", "我的房间"};
    for (int i = 0; i < 8; ++i)
        list.push_back({{"owner", i == 4 ? 10001 : 20100 + i}, {"tableId", 5001 + i}, {"playerCount", i == 2 ? 5 : 1 + i % 4},
                        {"cellVm", 100 * (1 + i % 5)}, {"needpwd", i % 3 == 1 ? 1 : 0}, {"expireTime", 3600},
                        {"endTime", kNow + 3600}, {"minVm", 1000 * (1 + i % 3)}, {"tableName", names[i % 5]}});
    return list;
}

class PrivateRender : public ::testing::Test {
protected:
    ~PrivateRender() override {
        engine::FileUtils::shared().reset();
        utils::resetPlayRecord();
        Net.reset();
        resetGame();
    }

    // build runs once the scene is up and a frame has passed, so game.tipLayer is there to add to.
    // Half a second then goes by before the picture is taken. When the screen is not ready or the
    // drawing fails, an empty image is returned, which expectDrawn reports as not loaded.
    test_support::PngImage draw(const std::string& file, const std::function<void()>& build) {
        engine::FileUtils::shared().reset();
        test_support::ScopedArtSet artSet;
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, {artSet.folder()});
        if (!screen.ready()) return {};
        resetGame();
        Net.reset();
        // A fixed clock keeps the rooms' endTime, kNow + 3600, one hour ahead on whatever day the
        // test runs.
        Net.noticeHooks.unixNow = [] { return kNow; };
        game.uid = 10001;
        game.player = {{"uid", 10001}, {"nickname", "小明"}, {"vm", 200000}, {"vipType", 3}};
        auto scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create({40, 110, 70, 255}));
        game.tipLayer = engine::Layer::create();
        scene->addChild(game.tipLayer, 3);
        env.director.runWithScene(scene);
        env.director.frame();
        build();
        env.clock.advance(0.5);
        const std::string path = test_support::testOutputDir("privateTable") + "/" + file;
        if (!screen.drawAndSave(path)) return {};
        return test_support::loadPng(path);
    }
    // Drawn, with Chinese text: many colours inside the middle of the screen.
    static void expectDrawn(const test_support::PngImage& png, const std::string& what) {
        ASSERT_TRUE(png.loaded()) << what;
        EXPECT_GT(png.countNotIn(png.at(2, 2), 150, 80, 650, 400), 10000) << what;
        EXPECT_GT(png.distinctColours(150, 80, 650, 400), 40u) << what;
    }

    test_support::ScopedWritableFolder folder;
};

TEST_F(PrivateRender, ListSearchAndPasswordDialog) {
    std::shared_ptr<LayerPrivateList> list;
    // The layer goes on the scene before game.privateList is filled; the caller then calls
    // initList or initSearchList, once the rooms are there.
    auto openList = [&] {
        list = LayerPrivateList::create();
        game.tipLayer->addChild(list, 99);
        game.privateList = rooms();
    };
    expectDrawn(draw("private-list.png", [&] { openList(); list->initList(); }), "list");
    expectDrawn(draw("private-search.png", [&] { openList(); list->initSearchList(json::array({rooms()[1]})); }),
                "search");
    expectDrawn(draw("private-code.png", [&] { game.tipLayer->addChild(LayerPrivateCode::create(rooms()[1]), 1999); }),
                "password");
}

TEST_F(PrivateRender, CreationPaymentAndPicker) {
    expectDrawn(draw("private-create.png", [] { game.tipLayer->addChild(LayerCreatePrivateTable::create(), 999); }),
                "creation");
    expectDrawn(draw("private-establish.png",
                     [] { game.tipLayer->addChild(LayerEstablish::create(privateTable::defaultValues()), 999); }),
                "payment");
    expectDrawn(draw("private-picker.png",
                     [] {
                         auto dialog = LayerCreatePrivateTable::create();
                         game.tipLayer->addChild(dialog, 999);
                         dialog->addChild(LayerItemSelect::create("底注", {100, 300, 500, 1000, 3000}, nullptr, nullptr), 99);
                     }),
                "picker");
}

TEST_F(PrivateRender, PlayRecord) {
    expectDrawn(draw("private-record.png",
                     [] {
                         utils::setPlayRecord(json::array({
                             {0, kNow, "阿强", "今天手气不错，再来一局"},
                             {3, kNow + 60, json::array({{"阿强", 20002, 300}, {"小明", 10001, -300}})},
                             {4, kNow + 60, "本局输了300金币", -300},
                             {4, kNow + 120, "本局赢了500金币", 500},
                         }));
                         // Drops the copy in memory, so the layer has to read the entries from the
                         // file just saved.
                         utils::resetPlayRecord();
                         game.tipLayer->addChild(LayerPrivateRecord::create(), 999);
                     }),
                "record");
}

}  // namespace
