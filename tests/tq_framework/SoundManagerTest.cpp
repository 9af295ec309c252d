/*
 * Drives a sound manager through events on a dispatcher and watches the effects on headless audio
 * and on a host that records calls. Switch events turn sound, music and vibration on or off, and
 * the play events that follow must obey the switch. The fixture resets the shared audio, file,
 * device and game state before or after each test, because those objects outlive it.
 */
#include <gtest/gtest.h>

#include <string>

#include <engine/Audio.h>
#include <engine/Device.h>
#include <engine/EventDispatcher.h>
#include <engine/FileUtils.h>
#include <engine/NativeHost.h>
#include <engine/Scheduler.h>

#include "engine/ScratchFolder.h"
#include "game.h"
#include "tq_framework/SoundManager.h"

namespace {

using engine::Audio;
using nlohmann::json;
using tq::SoundManager;

constexpr const char* kUtilTools = "com/corvat/sdk/tools/UtilTools";

// Headless audio keeps its bookkeeping: music counts as playing until stopped or paused, and
// every effect that plays takes the next id, so the effects played between two probes are the
// gap between their ids less one.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        scratch::writeBytes(dir / "click.wav", "RIFF");
        scratch::writeBytes(dir / "bg.mp3", "ID3");
        // The search path has to be in place before the first probe, which plays click.wav by its
        // bare name.
        engine::FileUtils::shared().reset();
        engine::FileUtils::shared().setSearchPaths({dir.path()});
        Audio::shared().reset();
        Audio::shared().setHeadless(true);
        resetGame();
        game.nativeHost = &host;
        lastProbe = probe();
    }
    ~SoundManagerTest() override {
        // The game was given a plain pointer to host. Members are destroyed only after this body,
        // so host still exists during the reset.
        resetGame();
        engine::Device::shared().reset();
        Audio::shared().reset();
        engine::FileUtils::shared().reset();
    }
    // Plays straight through Audio and not through the manager, so the sound switch cannot stop a
    // probe.
    int probe() { return Audio::shared().playEffect("click.wav"); }
    int effectsSinceLastLook() {
        const int id = probe();
        // If the last probe got id 4 and one effect took 5, this probe gets 6, and 6 - 4 - 1 = 1.
        // The probe then becomes the new baseline, so each call counts only what came after the
        // one before.
        const int played = id - lastProbe - 1;
        lastProbe = id;
        return played;
    }

    scratch::ScratchFolder dir;
    engine::Scheduler scheduler;
    // Built from scheduler, so it must stay declared after it: members are initialized in order of
    // declaration.
    engine::DesktopNativeHost host{scheduler, engine::Device::shared()};
    engine::EventDispatcher events;
    int lastProbe = 0;
};

TEST_F(SoundManagerTest, ListensOnceOnADispatcher) {
    SoundManager manager;
    EXPECT_TRUE(manager.musicOn() && manager.soundOn() && manager.vibrateOn());
    // A null dispatcher is refused without using up the one allowed listen, so the real one below
    // still succeeds.
    EXPECT_FALSE(manager.listen(nullptr));
    EXPECT_FALSE(manager.inListening());
    EXPECT_TRUE(manager.listen(&events));
    EXPECT_TRUE(manager.inListening());
    EXPECT_FALSE(manager.listen(&events)) << "a second listen is refused";

    events.dispatch(SoundManager::SOUND_EVENT, {{"file", "click.wav"}});
    // Handlers subscribed twice would play the click twice and give 2.
    EXPECT_EQ(effectsSinceLastLook(), 1) << "the handlers are subscribed once";
}

TEST_F(SoundManagerTest, SoundSwitchGatesEffects) {
    SoundManager manager;
    manager.listen(&events);
    struct Step {
        const char* event;
        json payload;
        int effects;
    };
    // The rows share one manager and run in order: the off event in the third row is what silences
    // the fourth.
    const Step steps[] = {
        {SoundManager::SOUND_EVENT, {{"file", "click.wav"}}, 1},
        {SoundManager::SOUND_EVENT, json::object(), 0},            // no file: nothing plays
        {SoundManager::SOUND_OFF_EVENT, nullptr, 0},
        {SoundManager::SOUND_EVENT, {{"file", "click.wav"}}, 0},  // off: ignored
        {SoundManager::SOUND_ON_EVENT, nullptr, 0},
        {SoundManager::SOUND_EVENT, {{"file", "click.wav"}}, 1},
    };
    for (const Step& step : steps) {
        events.dispatch(step.event, step.payload);
        EXPECT_EQ(effectsSinceLastLook(), step.effects) << step.event << " " << step.payload;
    }
}

TEST_F(SoundManagerTest, MusicSwitchPausesResumesAndGatesNewTracks) {
    SoundManager manager;
    manager.listen(&events);
    Audio& audio = Audio::shared();

    events.dispatch(SoundManager::MUSIC_EVENT, {{"file", "bg.mp3"}, {"loop", true}});
    EXPECT_TRUE(audio.isMusicPlaying());
    events.dispatch(SoundManager::MUSIC_OFF_EVENT);
    EXPECT_FALSE(manager.musicOn());
    EXPECT_FALSE(audio.isMusicPlaying()) << "paused";
    events.dispatch(SoundManager::MUSIC_ON_EVENT);
    EXPECT_TRUE(audio.isMusicPlaying()) << "resumed";

    // While off, a new track does not start: with nothing playing before, nothing plays
    // after switching on again.
    audio.stopMusic();
    events.dispatch(SoundManager::MUSIC_OFF_EVENT);
    events.dispatch(SoundManager::MUSIC_EVENT, {{"file", "bg.mp3"}});
    events.dispatch(SoundManager::MUSIC_ON_EVENT);
    EXPECT_FALSE(audio.isMusicPlaying());

    // Music is switched on at this point, so only the missing file can keep it silent.
    events.dispatch(SoundManager::MUSIC_EVENT, json::object());
    EXPECT_FALSE(audio.isMusicPlaying()) << "no file: nothing plays";
    events.dispatch(SoundManager::MUSIC_EVENT, {{"file", "bg.mp3"}});
    EXPECT_TRUE(audio.isMusicPlaying());
}

TEST_F(SoundManagerTest, VibrationSwitchGatesHostCalls) {
    engine::Device::shared().setPlatform("android");
    SoundManager manager;
    manager.listen(&events);

    events.dispatch(SoundManager::VIBRATE_EVENT);
    events.dispatch(SoundManager::VIBRATE_OFF_EVENT);
    events.dispatch(SoundManager::VIBRATE_EVENT);
    // Three events, one host call: the second vibrate came while the switch was off.
    EXPECT_EQ(host.callsTo(kUtilTools, "vibrator").size(), 1u);
    events.dispatch(SoundManager::VIBRATE_ON_EVENT);
    host.script(kUtilTools, "vibrator", engine::NativeResult{false, "no vibrator"});
    events.dispatch(SoundManager::VIBRATE_EVENT);  // a failing host call is only reported
    // The failed call is counted too, which shows that it reached the host.
    EXPECT_EQ(host.callsTo(kUtilTools, "vibrator").size(), 2u);
}

// The dispatcher belongs to the fixture and outlives the manager, so a handler left behind would
// run on a destroyed object.
TEST_F(SoundManagerTest, DestroyedManagerLeavesNoListeners) {
    {
        SoundManager manager;
        manager.listen(&events);
        // Makes sure there was something to remove; otherwise the checks after the block would
        // prove nothing.
        EXPECT_TRUE(events.hasListeners(SoundManager::VIBRATE_OFF_EVENT));
    }
    for (const char* name : {SoundManager::SOUND_EVENT, SoundManager::MUSIC_EVENT, SoundManager::VIBRATE_EVENT})
        EXPECT_FALSE(events.hasListeners(name)) << name;
    events.dispatch(SoundManager::SOUND_EVENT, {{"file", "click.wav"}});
    EXPECT_EQ(effectsSinceLastLook(), 0);
}

}  // namespace
