// The settings popup over the user-default store, the saved login broadcast on the operator's
// user-config endpoint, and the music and effects it switches.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Audio.h"
#include "engine/FileUtils.h"
#include "hall/LayerSetting.h"
#include "hall/LobbyHttpFixture.h"
#include "utils/Sound.h"
#include "utils/UserSettings.h"

namespace {

using namespace hall_test;
using nlohmann::json;

class LayerSettingTest : public LobbyHttpFixture {
protected:
    LayerSettingTest() {
        engine::Audio::shared().setHeadless(true);
        std::filesystem::create_directories(folder.path() + "audio");
        engine::FileUtils::shared().addSearchPath(folder.path(), true);
    }
    ~LayerSettingTest() override { engine::Audio::shared().reset(); }

    // Only this track exists, so whatever plays is this one.
    void onlyTrack(const std::string& file) {
        for (const char* f : {LayerSetting::kHallMusic, LayerSetting::kTableMusic})
            std::filesystem::remove(folder.path() + f);
        std::ofstream(folder.path() + file) << "track";
    }
    std::shared_ptr<LayerSetting> open(engine::Node& parent) {
        auto popup = LayerSetting::create();
        parent.addChild(popup, 999);
        pumpFor(0.5);  // the panel pops up
        return popup;
    }
    std::size_t configs() const { return lobby->userConfigs().size(); }
    void waitConfigs(std::size_t n) { ASSERT_TRUE(pumpUntil([&] { return configs() >= n; })); }
};

TEST_F(LayerSettingTest, AFreshInstallShowsTheDefaultsAndStoresTheMode) {
    enterLobby();
    auto popup = open(*game.tipLayer);
    EXPECT_TRUE(popup->switchBox("enableEffect")->isSelected());
    EXPECT_TRUE(popup->switchBox("enableBgMusic")->isSelected());
    EXPECT_FALSE(popup->switchBox("vibrat")->isSelected());
    EXPECT_TRUE(popup->switchBox("enableLoginBroadcast")->isSelected());
    EXPECT_EQ(popup->modes()->selectedIndex(), 1) << "自动放弃";
    EXPECT_EQ(utils::userDefault().get("setting.tuoguanIndex", 0), 2);
    EXPECT_FALSE(utils::userDefault().get("setting.vibrat", json()).is_boolean()) << "opening changes no switch";
}

TEST_F(LayerSettingTest, ChangesAreStoredAndMirrored) {
    enterLobby();
    auto popup = open(*game.tipLayer);
    testsupport::tap(*popup->switchBox("vibrat"));
    testsupport::tap(*popup->modes()->checkBoxAt(2));
    EXPECT_EQ(utils::userDefault().get("setting.vibrat", false), true);
    EXPECT_EQ(game.setting["vibrat"], true);
    EXPECT_EQ(utils::userDefault().get("setting.tuoguanIndex", 0), 3);
    popup->closePopup();
    auto again = open(*game.tipLayer);
    EXPECT_TRUE(again->switchBox("vibrat")->isSelected());
    EXPECT_EQ(again->modes()->selectedIndex(), 2);
    // A touch outside the panel closes it.
    testsupport::tap(engine::Vec2{20, 20});
    EXPECT_FALSE(again->parent());
}

TEST_F(LayerSettingTest, EachOpeningPostsTheLoginBroadcastOnceAndAChangePostsIt) {
    enterLobby();
    auto popup = open(*game.tipLayer);
    waitConfigs(1);
    json first = lobby->userConfigs()[0];
    EXPECT_EQ(first["user_id"], kOwnUid);
    EXPECT_EQ(first["paihang"], 1);
    testsupport::tap(*popup->switchBox("enableLoginBroadcast"));
    waitConfigs(2);
    EXPECT_EQ(lobby->userConfigs()[1]["paihang"], 0);
    popup->closePopup();
    open(*game.tipLayer);
    waitConfigs(3);
    EXPECT_EQ(lobby->userConfigs()[2]["paihang"], 0);
    pumpFor(0.5);
    EXPECT_EQ(configs(), 3u);
}

TEST_F(LayerSettingTest, MusicRestartsTheSceneTrack) {
    auto& audio = engine::Audio::shared();
    onlyTrack(LayerSetting::kHallMusic);
    enterLobby();
    auto popup = open(*game.tipLayer);
    testsupport::tap(*popup->switchBox("enableBgMusic"));
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(game.setting["enableBgMusic"], false);
    testsupport::tap(*popup->switchBox("enableBgMusic"));
    EXPECT_TRUE(audio.isMusicPlaying()) << "the lobby's track";

    // At the card table the table's track; the lobby's alone plays nothing there.
    for (const char* track : {LayerSetting::kHallMusic, LayerSetting::kTableMusic}) {
        SCOPED_TRACE(track);
        audio.stopMusic();
        onlyTrack(track);
        auto table = engine::Scene::create();
        table->setName("SceneTable");
        director.replaceScene(table);
        frame();
        auto atTable = open(*table);
        testsupport::tap(*atTable->switchBox("enableBgMusic"));
        testsupport::tap(*atTable->switchBox("enableBgMusic"));
        EXPECT_EQ(audio.isMusicPlaying(), std::string(track) == LayerSetting::kTableMusic);
    }
}

TEST_F(LayerSettingTest, EffectsOffSilencesLaterEffects) {
    std::ofstream(folder.path() + "audio/chip.mp3") << "effect";
    enterLobby();
    auto popup = open(*game.tipLayer);
    EXPECT_GT(utils::playSound("audio/chip.mp3"), 0);
    testsupport::tap(*popup->switchBox("enableEffect"));
    EXPECT_EQ(utils::playSound("audio/chip.mp3"), 0);
    EXPECT_FALSE(utils::soundRequests().back().played);
}

TEST_F(LayerSettingTest, WrongTypedStoredValuesReadAsTheRestOfTheClientReadsThem) {
    enterLobby();
    struct Case {
        const char* what;
        json effect, vibrat, mode;
        bool effectOn, vibratOn;
        int modeIndex;
    };
    const Case cases[] = {
        {"texts and a fraction", "no", "yes", 2.0, true, true, 1},
        {"numbers", 0, 1, "3", true, true, 2},
        {"a mode out of range", false, nullptr, 9, false, false, 1},
        {"a mode that is a record", true, false, json{{"x", 1}}, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        utils::userDefault().set("setting.enableEffect", c.effect);
        utils::userDefault().set("setting.vibrat", c.vibrat);
        utils::userDefault().set("setting.tuoguanIndex", c.mode);
        auto popup = open(*game.tipLayer);
        EXPECT_EQ(popup->switchBox("enableEffect")->isSelected(), c.effectOn);
        EXPECT_EQ(popup->switchBox("vibrat")->isSelected(), c.vibratOn);
        EXPECT_EQ(popup->modes()->selectedIndex(), c.modeIndex);
        EXPECT_EQ(utils::userDefault().get("setting.tuoguanIndex", 0), c.modeIndex + 1) << "the mode shown is stored";
        popup->closePopup();
    }
}

}  // namespace
