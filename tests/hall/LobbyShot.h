#pragma once
// Lobby-side screens drawn on the art stage: the game, the protocol client and the scenes made
// afresh with the lobby's scene registered, and a drawn frame checked for the glyphs of a label.

#include <gtest/gtest.h>

#include <string>

#include "hall/SceneHall.h"
#include "config_extend.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/LabelShades.h"
#include "net/Net.h"
#include "support/ArtStage.h"
#include "support/SceneQuery.h"

namespace hall_test {

// Made after the stage and dropped before it; puts the channel switches back as they were.
class FreshLobby {
public:
    FreshLobby() {
        resetGame();
        Net.reset();
        Net.create();
        display::resetScenes();
        SceneHall::registerModule();
    }
    ~FreshLobby() {
        CHANNEL_CONFIGS = savedSwitches_;
        Net.reset();
        display::resetScenes();
        resetGame();
    }
    FreshLobby(const FreshLobby&) = delete;
    FreshLobby& operator=(const FreshLobby&) = delete;

private:
    nlohmann::json savedSwitches_ = CHANNEL_CONFIGS;
};

// Draws the stage's frame as `path` and checks the PNG is not blank and the label showing
// `label` holds the many shades of drawn glyphs.
inline void expectDrawnWithLabel(test_support::ArtStage& stage, const std::string& path, const std::string& label) {
    ASSERT_TRUE(stage.screen.drawAndSave(path)) << path;
    const test_support::PngImage png = test_support::loadPng(path);
    ASSERT_TRUE(png.loaded());
    EXPECT_GT(png.countNot(png.at(0, 0)), 20000) << path << ": not blank";
    auto shown = testsupport::findLabel(*stage.env.director.runningScene(), label, true);
    ASSERT_TRUE(shown) << label;
    EXPECT_GT(shadesInLabel(png, *shown), 8) << path << ": the glyphs of " << label;
}

}  // namespace hall_test
