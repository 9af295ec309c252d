// The lobby scene: the back-key list that the lobby and the hundred-player table keep, where
// the lobby records that it came from, its overlays and its music.

#include <gtest/gtest.h>

#include <engine/Audio.h>
#include <engine/FileUtils.h>

#include <filesystem>
#include <fstream>

#include "hall/BackListenerList.h"
#include "hall/HallFixture.h"

namespace {

using namespace hall_test;

// Checks the back-key list on its own, then the lobby scene through the shared fixture. Targets
// append their name to one log, so a test reads back who got the key after a dispatch; they hold
// that log by raw pointer, so it is declared before them and outlives them. The lobby tests put
// the game state in place first and enter the lobby afterwards, then look at what entering
// changed.
struct Target : engine::Node, BackKeyTarget {
    explicit Target(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void onKeyPadClicked(engine::KeyEvent::Key) override { log_->push_back(name_); }
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(BackListenerListTest, TheKeyGoesOnlyToTheNewestTargetThatTakesIt) {
    std::vector<std::string> got;
    BackListenerList list;
    auto lobby = std::make_shared<Target>(&got, "lobby");
    auto popup = std::make_shared<Target>(&got, "popup");
    auto plain = engine::Node::create();  // listed, but takes no key

    EXPECT_FALSE(list.dispatch(engine::KeyEvent::Key::Back)) << "an empty list ignores the key";
    list.add(lobby);
    list.add(lobby);
    EXPECT_EQ(list.size(), 1u) << "listed once";
    list.add(popup);
    // plain is now the newest entry, yet the dispatch below must pass over it and reach popup.
    list.add(plain);
    list.add(nullptr);
    EXPECT_TRUE(list.dispatch(engine::KeyEvent::Key::Back));
    EXPECT_EQ(got, std::vector<std::string>{"popup"});

    list.remove(popup.get());
    list.remove(popup.get());  // not listed any more: nothing changes
    list.dispatch(engine::KeyEvent::Key::Back);
    EXPECT_EQ(got, (std::vector<std::string>{"popup", "lobby"}));

    // A target that went away without leaving is never called.
    auto gone = std::make_shared<Target>(&got, "gone");
    list.add(gone);
    // The local pointer was the last owner outside the list; a list that owned its entries would
    // keep the target alive and log "gone".
    gone.reset();
    list.dispatch(engine::KeyEvent::Key::Back);
    EXPECT_EQ(got.back(), "lobby");
    EXPECT_EQ(list.size(), 2u);
}

class SceneHallTest : public HallFixture {};

TEST_F(SceneHallTest, EnteringRecordsWhereItCameFromAndMakesTheOverlaysAtTheirDepths) {
    struct Case {
        std::optional<int> current;
        int last;
    };
    // Without a current scene LastScene becomes 0, otherwise it takes the old value. Each round
    // sets currentScene anew because entering overwrites it with IN_HALL.
    for (const Case& c : std::vector<Case>{{std::nullopt, 0}, {0, 0}, {2, 2}, {1, 1}}) {
        game.currentScene = c.current;
        enterLobby();
        EXPECT_EQ(game.LastScene, c.last);
        EXPECT_EQ(game.currentScene, Constants::GAME_STATE::IN_HALL);
    }
    const std::vector<std::pair<engine::NodePtr, int>> overlays = {
        {game.animalLayer, 2}, {game.tipLayer, 3}, {game.toastLayer, 4}, {game.alertLayer, 7}};
    for (const auto& [node, z] : overlays) {
        ASSERT_TRUE(node);
        EXPECT_EQ(node->parent(), hallScene());
        EXPECT_EQ(node->localZOrder(), z);
    }
    EXPECT_EQ(game.curLayer->localZOrder(), 1);
}

TEST_F(SceneHallTest, TheLobbyMusicPlaysOnlyWithTheSettingOn) {
    auto& audio = engine::Audio::shared();
    audio.setHeadless(true);
    std::filesystem::create_directories(folder.path() + "audio");
    std::ofstream(folder.path() + "audio/game_back.mp3") << "track";
    engine::FileUtils::shared().addSearchPath(folder.path(), true);
    audio.stopMusic();
    game.setting = {{"enableBgMusic", false}};
    enterLobby();
    // Two seconds give music that ignores the setting time to start; without them the check could
    // pass too early.
    pumpFor(2);
    EXPECT_FALSE(audio.isMusicPlaying());
    game.setting = {{"enableBgMusic", true}};
    enterLobby();
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.reset();
}

}  // namespace
