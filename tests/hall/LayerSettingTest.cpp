// The settings popup over the user-default store, the saved login broadcast on the operator's
// user-config endpoint, and the music and effects it switches.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/Audio.h"
#include "engine/FileUtils.h"
#include "hall/LayerSetting.h"
#include "hall/LobbyHttpFixture.h"
#include "utils/Sound.h"
#include "utils/UserSettings.h"
#include "support/BuildPaths.h"

namespace {

using namespace hall_test;
using nlohmann::json;

// Opens the settings popup over a lobby or a table scene, taps its switches and checks where each
// change arrives. A switch writes to the user-default store under "setting." and to game.setting,
// the login broadcast also goes out as a post, and the sound switches act on the shared audio
// object. Most tests keep audio headless and use dummy files, while one runs the real mixer and
// measures its output. Audio, the stored settings and the environment belong to the process, so
// tests that change them must put them back.
class LayerSettingTest : public LobbyHttpFixture {
protected:
    // Headless audio needs no sound device. The test's own folder is made a search path, so a file
    // written there as audio/chip.mp3 is found under that relative name.
    LayerSettingTest() {
        engine::Audio::shared().setHeadless(true);
        std::filesystem::create_directories(folder.path() + "audio");
        engine::FileUtils::shared().addSearchPath(folder.path(), true);
    }
    // The audio object is shared by the whole process, and one test here even turns headless off,
    // so it is reset after each.
    ~LayerSettingTest() override { engine::Audio::shared().reset(); }

    // Only this track exists, so whatever plays is this one.
    void onlyTrack(const std::string& file) {
        // Both tracks are removed first, and removing one that does not exist is no error. The
        // text written in its place is enough, because headless playback does not decode it.
        for (const char* f : {LayerSetting::kHallMusic, LayerSetting::kTableMusic})
            std::filesystem::remove(folder.path() + f);
        std::ofstream(folder.path() + file) << "track";
    }
    // The parent decides the scene the popup stands in: the tip layer for the lobby, the scene
    // itself for the table. Callers close the popup themselves.
    std::shared_ptr<LayerSetting> open(engine::Node& parent) {
        auto popup = LayerSetting::create();
        parent.addChild(popup, 999);
        pumpFor(0.5);  // the panel pops up
        return popup;
    }
    std::size_t configs() const { return lobby->userConfigs().size(); }
    // Passes with more than n posts as well, so a test that forbids extra ones has to compare
    // configs() after some more frames.
    void waitConfigs(std::size_t n) { ASSERT_TRUE(pumpUntil([&] { return configs() >= n; })); }
};

TEST_F(LayerSettingTest, AFreshInstallShowsTheDefaultsAndStoresTheMode) {
    enterLobby();
    auto popup = open(*game.tipLayer);
    EXPECT_TRUE(popup->switchBox("enableEffect")->isSelected());
    EXPECT_TRUE(popup->switchBox("enableBgMusic")->isSelected());
    EXPECT_FALSE(popup->switchBox("vibrat")->isSelected());
    EXPECT_TRUE(popup->switchBox("enableLoginBroadcast")->isSelected());
    // The popup counts modes from 0 and the store from 1, so the second box, index 1, is stored as
    // 2.
    EXPECT_EQ(popup->modes()->selectedIndex(), 1) << "自动放弃";
    EXPECT_EQ(utils::userDefault().get("setting.tuoguanIndex", 0), 2);
    // Read with a null default, so a value that was never written is told apart from a stored
    // false.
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
    // The second popup is a new object, so what it shows must come from the kept settings and not
    // from the first one's boxes.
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
    // The paihang field follows the login broadcast switch: 1 for on, 0 for off. The three posts
    // expected are the first opening, the tap and the second opening, which repeats the saved 0.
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
    // Waits for a possible fourth post before the exact count is checked.
    pumpFor(0.5);
    EXPECT_EQ(configs(), 3u);
}

TEST_F(LayerSettingTest, MusicRestartsTheSceneTrack) {
    auto& audio = engine::Audio::shared();
    onlyTrack(LayerSetting::kHallMusic);
    enterLobby();
    auto popup = open(*game.tipLayer);
    // The first tap switches music off and the second on again, which has to start the track anew.
    testsupport::tap(*popup->switchBox("enableBgMusic"));
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(game.setting["enableBgMusic"], false);
    testsupport::tap(*popup->switchBox("enableBgMusic"));
    EXPECT_TRUE(audio.isMusicPlaying()) << "the lobby's track";

    // At the card table the table's track; the lobby's alone plays nothing there.
    for (const char* track : {LayerSetting::kHallMusic, LayerSetting::kTableMusic}) {
        SCOPED_TRACE(track);
        // Stops whatever the step before left playing, so that only the switch can make music play
        // in this round.
        audio.stopMusic();
        onlyTrack(track);
        auto table = engine::Scene::create();
        // A plain scene is told apart from the lobby by this name alone, and the expected track
        // changes with it.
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
    // playSound returns a positive number for an effect that plays and 0 for one that does not.
    // With effects off the request is still recorded, marked as not played.
    EXPECT_GT(utils::playSound("audio/chip.mp3"), 0);
    testsupport::tap(*popup->switchBox("enableEffect"));
    EXPECT_EQ(utils::playSound("audio/chip.mp3"), 0);
    EXPECT_FALSE(utils::soundRequests().back().played);
}

// The real mixer, writing what it would play into a file (SDL's disk audio driver): the lobby's
// loop and a hand's effects are heard, and nothing is once both switches are off.
TEST_F(LayerSettingTest, TheSwitchesSilenceTheMixersOutput) {
    const std::string out = folder.path() + "mixer.raw";
    // SDL picks its audio driver and the disk driver's file from the environment when audio is
    // opened, so both variables are set before headless is turned off.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    auto& audio = engine::Audio::shared();
    audio.setHeadless(false);
    engine::FileUtils::shared().addSearchPath(std::string(SOUND_SET_DIR) + "/");
    // The loudest stretch of what the mixer wrote since `from` (16-bit stereo), and where it ends.
    auto loudest = [&](std::uintmax_t from) {
        std::ifstream in(out, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int peak = 0;
        // Two bytes make one sample, low byte first: 0x10 and 0x27 give 0x2710 = 10000. The casts
        // to uint8_t keep a low byte of 0x80 or more from spreading its sign over the high byte,
        // and a lone last byte is skipped.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(
                                      static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)))));
        // The end offset serves as the start of the next call, so each measurement covers only
        // what was written since the last.
        return std::pair{peak, from + bytes.size()};
    };
    // The mixer writes in real time on its own, so the test sleeps instead of running frames.
    auto listen = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };

    // Both settings are stored before the lobby is entered, because entering it starts the loop.
    utils::setSetting("enableEffect", true);
    utils::setSetting("enableBgMusic", true);
    enterLobby();
    ASSERT_FALSE(audio.isHeadless()) << "the disk driver did not open";
    EXPECT_TRUE(audio.isMusicPlaying());
    listen(0.4);
    auto [musicPeak, afterMusic] = loudest(0);
    EXPECT_GT(musicPeak, 1000) << "the lobby's loop";

    for (const char* effect : {"audio/send_card.mp3", "audio/g_addchip.mp3", "audio/self_time.mp3", "audio/g_win.mp3"})
        EXPECT_GT(utils::playSound(effect), 0) << effect;
    listen(0.4);
    auto [handPeak, afterHand] = loudest(afterMusic);
    EXPECT_GT(handPeak, musicPeak / 2) << "the hand's effects over the loop";

    auto popup = open(*game.tipLayer);
    testsupport::tap(*popup->switchBox("enableEffect"));
    testsupport::tap(*popup->switchBox("enableBgMusic"));
    EXPECT_EQ(utils::playSound("audio/g_win.mp3"), 0);
    listen(0.3);  // what the device had buffered before the switches drains
    const auto drained = loudest(afterHand).second;
    // Only output past the drained offset counts. Since an empty stretch would also have a peak of
    // 0, the test first checks that the file grew.
    listen(0.4);
    auto [silentPeak, end] = loudest(drained);
    EXPECT_GT(end, drained) << "the mixer went on writing";
    EXPECT_LT(silentPeak, 40) << "silent with both switches off";
    EXPECT_EQ(utils::userDefault().get("setting.enableEffect", json(true)), false) << "kept for the next start";
    EXPECT_EQ(utils::userDefault().get("setting.enableBgMusic", json(true)), false);
    audio.reset();
    // The environment outlives this test, so the file name is dropped and the silent dummy driver
    // chosen for whatever runs next.
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(LayerSettingTest, WrongTypedStoredValuesReadAsTheRestOfTheClientReadsThem) {
    enterLobby();
    struct Case {
        const char* what;
        json effect, vibrat, mode;
        bool effectOn, vibratOn;
        int modeIndex;
    };
    // A switch is off only for false or null, so the text "no" and the number 0 both read as on. A
    // mode may be 2.0 or "3", giving index 1 and 2, but 9 or a record falls back to index 1.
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
        // Opening also repairs the store: after the mode 9 it holds 2, the number of the box
        // shown.
        EXPECT_EQ(utils::userDefault().get("setting.tuoguanIndex", 0), c.modeIndex + 1) << "the mode shown is stored";
        popup->closePopup();
    }
}

}  // namespace
