/*
 * Checks the shared Audio object in three settings: headless, where it only keeps state, on SDL's
 * dummy driver, and on SDL's disk driver, whose output file shows what was really mixed. The
 * fixture writes small WAV files to a scratch folder, points the file search there and captures
 * the log, so tests can also count what was reported. Audio, file search and log are shared by the
 * whole process and therefore reset around each test. A test that needs a certain SDL driver names
 * it in the environment before its first sound.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScratchFolder.h"
#include "ZipFixture.h"
#include "engine/Audio.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"

using engine::Audio;
using engine::FileUtils;

namespace {

// A short 16-bit mono PCM WAV tone.
std::string wavTone(int samples = 2205) {
    // WAV numbers are little-endian: the low byte goes first, and each conversion to char keeps
    // just the lowest 8 bits.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    // A square wave of 25 samples up and 25 down, which at 22050 samples a second is 441 Hz. The
    // default 2205 samples last 0.1 s.
    for (int i = 0; i < samples; ++i) data += u16(static_cast<uint16_t>((i % 50 < 25) ? 8000 : -8000));
    // The 36 covers what follows the size field apart from the samples: 4 for WAVE, 24 for the
    // format chunk and 8 for the data chunk's head. With 2205 samples the data is 4410 bytes and
    // the field 4446.
    return "RIFF" + u32(36 + data.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(22050) +
           u32(22050 * 2) + u16(2) + u16(16) + "data" + u32(data.size()) + data;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch::writeBytes(dir_ / "res/audio/bg.wav", wavTone(22050));
        scratch::writeBytes(dir_ / "res/audio/click.wav", wavTone());
        scratch::writeBytes(dir_ / "res/audio/broken.wav", "this is not a sound");
        FileUtils::shared().reset();
        FileUtils::shared().setSearchPaths({dir_ / "res"});
        Audio::shared().reset();
        // The level is saved before it is lowered to Debug, which the missing-file line needs to
        // get through. Capture starts last, so the setup leaves nothing in the log.
        previousLevel_ = engine::log::level();
        engine::log::setLevel(engine::log::Level::Debug);
        engine::log::setCapture(&log_);
    }
    void TearDown() override {
        // Capture ends first, because the log writes into a member of this fixture that is about
        // to go away.
        engine::log::setCapture(nullptr);
        engine::log::setLevel(previousLevel_);
        Audio::shared().reset();
        FileUtils::shared().reset();
    }

    scratch::ScratchFolder dir_;
    std::string log_;
    engine::log::Level previousLevel_ = engine::log::Level::Info;
};

}  // namespace

TEST_F(AudioTest, HeadlessKeepsStateWithoutSoundAndSurvivesAnyCallOrder) {
    Audio& audio = Audio::shared();
    audio.setHeadless(true);
    EXPECT_TRUE(audio.isHeadless());

    // Calls before anything was played do nothing.
    audio.resumeMusic();
    audio.pauseMusic();
    audio.stopMusic();
    audio.stopAllEffects();
    audio.unloadEffect("audio/click.wav");
    EXPECT_FALSE(audio.isMusicPlaying());

    audio.playMusic("audio/bg.wav", true);
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.resumeMusic();
    EXPECT_FALSE(audio.isMusicPlaying()) << "a stopped track does not resume";

    audio.preloadEffect("audio/click.wav");
    // Ids are above 0, since 0 means that nothing was played, and they keep rising: stopping or
    // unloading effects does not start the count again.
    const int first = audio.playEffect("audio/click.wav");
    const int second = audio.playEffect("audio/click.wav", true);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    audio.stopAllEffects();
    audio.unloadEffect("audio/click.wav");
    EXPECT_GT(audio.playEffect("audio/click.wav"), second);

    // Volumes are held within 0 to 1: 1.5 becomes 1 and -0.5 becomes 0.
    audio.setMusicVolume(1.5f);
    EXPECT_EQ(audio.musicVolume(), 1.0f);
    audio.setEffectsVolume(-0.5f);
    EXPECT_EQ(audio.effectsVolume(), 0.0f);
    audio.setEffectsVolume(0.25f);
    EXPECT_EQ(audio.effectsVolume(), 0.25f);
}

TEST_F(AudioTest, MissingFileDoesNothingAndLogsOneDebugLine) {
    Audio& audio = Audio::shared();
    audio.setHeadless(true);
    audio.playMusic("audio/bg.wav", true);

    audio.playMusic("audio/none.mp3", true);
    EXPECT_TRUE(audio.isMusicPlaying()) << "the track that plays is left alone";
    EXPECT_EQ(audio.playEffect("audio/none.mp3"), 0);
    audio.preloadEffect("audio/none.mp3");
    EXPECT_EQ(audio.playEffect("audio/none.mp3"), 0);

    // Four calls named the missing file, as music, effect and preload, and together they leave a
    // single line.
    EXPECT_EQ(count(log_, "audio/none.mp3"), 1) << log_;
    EXPECT_EQ(count(log_, "[DEBUG]"), count(log_, "\n")) << "only debug lines: " << log_;
}

TEST_F(AudioTest, RealDevicePlaysMusicAndEffectsFromFoldersAndPackages) {
    // Set before the first sound, as SDL looks at this variable when it opens audio. The dummy
    // driver accepts sound without playing it.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(zipfixture::makeZip(dir_ / "sounds.zip", {{"audio/pkg.wav", wavTone()}}));
    ASSERT_TRUE(FileUtils::shared().mountPackage(dir_ / "sounds.zip"));
    Audio& audio = Audio::shared();

    // Set ahead of the first track and read again after playing, pausing and resuming, which must
    // not change it.
    audio.setMusicVolume(0.5f);
    audio.playMusic("audio/bg.wav", true);
    ASSERT_FALSE(audio.isHeadless()) << log_;
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.pauseMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.resumeMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_EQ(audio.musicVolume(), 0.5f);

    EXPECT_GT(audio.playEffect("audio/click.wav"), 0);
    EXPECT_GT(audio.playEffect("audio/pkg.wav"), 0) << "read from the mounted package";
    audio.stopAllEffects();
    audio.unloadEffect("audio/pkg.wav");
    EXPECT_GT(audio.playEffect("audio/pkg.wav"), 0) << "reloaded after unloading";

    EXPECT_EQ(audio.playEffect("audio/broken.wav"), 0);
    EXPECT_EQ(audio.playEffect("audio/broken.wav"), 0);
    audio.playMusic("audio/broken.wav", false);
    // Unlike a missing file, a broken one ends the track that was playing.
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(count(log_, "audio/broken.wav"), 1) << log_;

    audio.setHeadless(true);  // switching to headless closes the device
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_GT(audio.playEffect("audio/click.wav"), 0);
}

TEST_F(AudioTest, DeviceThatCannotOpenMakesAudioHeadless) {
    setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
    Audio& audio = Audio::shared();
    // The failed opening must not lose the request: the track still counts as playing, only
    // without sound.
    audio.playMusic("audio/bg.wav", false);
    EXPECT_TRUE(audio.isHeadless());
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_GT(audio.playEffect("audio/click.wav"), 0);
    // The variable outlives this test within the process, so a driver that works is put back.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(AudioTest, RecordsEverySoundAskedForInOrderAndKeepsTheNewest) {
    Audio& audio = Audio::shared();
    audio.setHeadless(true);
    audio.playEffect("audio/click.wav");
    audio.playEffect("audio/missing.wav");  // not found: nothing plays, the ask is still recorded
    audio.playEffect("audio/click.wav", true);
    audio.playMusic("audio/bg.wav", true);
    ASSERT_EQ(audio.playedEffects().size(), 3u);
    EXPECT_EQ(audio.playedEffects()[1].file, "audio/missing.wav");
    EXPECT_TRUE(audio.playedEffects()[2].loop);
    EXPECT_EQ(audio.effectCount("audio/click.wav"), 2u);
    ASSERT_EQ(audio.playedMusic().size(), 1u);
    EXPECT_EQ(audio.playedMusic()[0].file, "audio/bg.wav");
    EXPECT_TRUE(audio.playedMusic()[0].loop);

    audio.setHeadless(false);  // a change of mode keeps the record
    EXPECT_EQ(audio.playedEffects().size(), 3u);
    audio.clearPlayed();
    EXPECT_TRUE(audio.playedEffects().empty());
    EXPECT_TRUE(audio.playedMusic().empty());

    audio.setHeadless(true);
    // Five more than the record holds, so the oldest five, n0 to n4, drop out and n5 comes first.
    // None of these files exists, and still each one is recorded.
    for (std::size_t i = 0; i < Audio::kPlayedKept + 5; ++i) audio.playEffect("audio/n" + std::to_string(i) + ".wav");
    EXPECT_EQ(audio.playedEffects().size(), Audio::kPlayedKept);
    EXPECT_EQ(audio.playedEffects().front().file, "audio/n5.wav");
    audio.reset();
    EXPECT_TRUE(audio.playedEffects().empty());
}

// The app's pause and resume, heard on SDL's disk driver (what the mixer would play, in a file):
// silence while paused, the track and effects again after, and a track the player paused stays
// paused through the app's resume.
TEST_F(AudioTest, PauseAllSilencesTheMixerUntilResumeAll) {
    const std::string out = dir_ / "mixer.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    // Gives the loudest 16-bit sample written since the last call, or 0 if there is none, and
    // moves the mark on. Bytes are joined unsigned, low byte first, so C0 E0 reads as -8000. The
    // mark is rounded down to an even offset: at 1001 bytes it becomes 1000, and a half-written
    // sample is read next time.
    auto peakSince = [&](std::uintmax_t& from) {
        std::string bytes = scratch::readBytes(out);
        int peak = 0;
        for (std::size_t i = from; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(
                                      static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)))));
        from = bytes.size() & ~std::size_t{1};
        return peak;
    };
    // Waits in real time, because the mixer runs on SDL's own thread and not on a test clock.
    auto listen = [](int ms) { SDL_Delay(static_cast<Uint32>(ms)); };
    Audio& audio = Audio::shared();
    std::uintmax_t at = 0;

    audio.playMusic("audio/bg.wav", true);
    ASSERT_FALSE(audio.isHeadless()) << log_;
    listen(300);
    EXPECT_GT(peakSince(at), 1000) << "the track plays";

    audio.pauseAll();
    listen(250);  // the device's buffer drains
    // Called only to move the mark past the sound mixed before the pause took hold.
    peakSince(at);
    // An effect asked for during the pause is refused with 0, not kept for later.
    EXPECT_EQ(audio.playEffect("audio/click.wav"), 0);
    listen(300);
    EXPECT_LT(peakSince(at), 40) << "paused: neither track nor effects";

    audio.resumeAll();
    listen(300);
    EXPECT_GT(peakSince(at), 1000) << "the track goes on";

    audio.pauseMusic();  // the player's music switch
    // The app's pause now lies over the player's own, and lifting the first must leave the second
    // in force.
    audio.pauseAll();
    audio.resumeAll();
    listen(250);
    peakSince(at);
    listen(300);
    EXPECT_LT(peakSince(at), 40) << "the switched-off track stays off";
    EXPECT_FALSE(audio.isMusicPlaying());

    audio.reset();
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
