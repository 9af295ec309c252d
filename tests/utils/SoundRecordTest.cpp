/*
 * Checks the log that utils keeps of sound requests. The tests call playSound() while moving a
 * controlled clock and switching the effect setting, then read the entries back through
 * soundRequests(). The log outlives a single test, so the fixture empties it before and after each
 * one.
 */
#include <gtest/gtest.h>

#include <string>

#include "game.h"
#include "support/EngineTest.h"
#include "utils/Sound.h"

namespace {

class SoundRecordTest : public testsupport::EngineTest {
protected:
    SoundRecordTest() {
        resetGame();
        utils::clearSoundRequests();
    }
    ~SoundRecordTest() override {
        utils::clearSoundRequests();
        resetGame();
    }
};

TEST_F(SoundRecordTest, EveryRequestIsKeptWithItsTimeAndWhetherItPlayed) {
    game.setting = {{"enableEffect", true}};
    // Times are compared relative to this reading, so the clock need not start at zero.
    const double start = director.scheduler().now();
    utils::playSound("audio/g_addchip.mp3");
    clock.advance(0.5);
    utils::playSound("audio/g_addchip_max.mp3");
    game.setting["enableEffect"] = false;
    clock.advance(1);
    // With effects off the call returns 0, yet the request is still logged, with played false.
    EXPECT_EQ(utils::playSound("audio/fapai.mp3"), 0);

    const auto& sounds = utils::soundRequests();
    ASSERT_EQ(sounds.size(), 3u);
    struct Expected {
        const char* file;
        double at;
        bool played;
    } expected[] = {{"audio/g_addchip.mp3", 0, true}, {"audio/g_addchip_max.mp3", 0.5, true}, {"audio/fapai.mp3", 1.5, false}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sounds[i].file, expected[i].file);
        EXPECT_NEAR(sounds[i].time - start, expected[i].at, 1e-9) << expected[i].file;
        EXPECT_EQ(sounds[i].played, expected[i].played) << expected[i].file;
    }
    utils::clearSoundRequests();
    EXPECT_TRUE(utils::soundRequests().empty());
}

TEST_F(SoundRecordTest, OnlyTheNewestRequestsAreKept) {
    // Runs 20 past the limit of 500: requests 0 to 519 are made and 0 to 19 drop out.
    for (std::size_t i = 0; i < utils::kSoundRequestsKept + 20; ++i) utils::playSound("audio/" + std::to_string(i) + ".mp3");
    const auto& sounds = utils::soundRequests();
    ASSERT_EQ(sounds.size(), utils::kSoundRequestsKept);
    EXPECT_EQ(sounds.front().file, "audio/20.mp3");
    EXPECT_EQ(sounds.back().file, "audio/519.mp3");
}

}  // namespace
