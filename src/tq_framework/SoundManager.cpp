/*
 * Turns dispatcher events into calls on the shared audio engine and the device. listen() binds
 * each event name to a lambda that either runs a play method or flips a switch, and the play
 * methods look at their switch before anything else. A request that arrives while its switch is
 * off is dropped, not kept for later.
 */
#include "tq_framework/SoundManager.h"

#include <optional>
#include <string>

#include <engine/Audio.h>
#include <engine/Log.h>

#include "tq_framework/device.h"

namespace tq {
namespace {

using nlohmann::json;

// The error line names the event, so a caller only has to stop when nothing comes back.
std::optional<std::string> fileOf(const json& event, const char* eventName) {
    if (event.is_object() && event.contains("file") && event["file"].is_string())
        return event["file"].get<std::string>();
    ENGINE_LOG(Error) << "SoundManager: " << eventName << " without a file";
    return std::nullopt;
}

}  // namespace

// The listeners capture this, so they must be gone before the object is.
SoundManager::~SoundManager() { EventUtils::clear(*this); }

bool SoundManager::listen(engine::EventDispatcher* dispatcher) {
    // A second subscription would run every handler twice per event, playing each effect double.
    if (!dispatcher || inListening_) {
        ENGINE_LOG(Error) << "SoundManager: listen " << (dispatcher ? "called twice" : "without a dispatcher");
        return false;
    }
    EventUtils::create(*this, *dispatcher, nullptr,
                       {
                           {SOUND_EVENT, [this](const json& e) { playSound(e); }},
                           {SOUND_ON_EVENT, [this](const json&) { setSound(true); }},
                           {SOUND_OFF_EVENT, [this](const json&) { setSound(false); }},
                           {MUSIC_EVENT, [this](const json& e) { playMusic(e); }},
                           {MUSIC_ON_EVENT, [this](const json&) { setMusic(true); }},
                           {MUSIC_OFF_EVENT, [this](const json&) { setMusic(false); }},
                           {VIBRATE_EVENT, [this](const json&) { vibrate(); }},
                           {VIBRATE_ON_EVENT, [this](const json&) { vibrateOn_ = true; }},
                           {VIBRATE_OFF_EVENT, [this](const json&) { vibrateOn_ = false; }},
                       });
    inListening_ = true;
    return true;
}

void SoundManager::playSound(const json& event) {
    // Checked before the file, so a malformed event is not logged while sound is off.
    if (!soundOn_) return;
    if (auto file = fileOf(event, SOUND_EVENT)) engine::Audio::shared().playEffect(*file);
}

void SoundManager::playMusic(const json& event) {
    if (!musicOn_) return;
    auto file = fileOf(event, MUSIC_EVENT);
    // Leaves before stopMusic(), so an event without a file does not cut off the track now
    // playing.
    if (!file) return;
    engine::Audio& audio = engine::Audio::shared();
    audio.stopMusic();  // stopping frees the track
    // Only a JSON true loops; a missing value, 1 or "true" plays the track once.
    const bool loop = event.contains("loop") && event["loop"].is_boolean() && event["loop"].get<bool>();
    audio.playMusic(*file, loop);
}

void SoundManager::vibrate() {
    if (!vibrateOn_) return;
    if (auto failure = device::vibrateOnce()) {
        ENGINE_LOG(Error) << "SoundManager: vibrate failed: " << *failure;
    }
}

void SoundManager::setSound(bool on) {
    soundOn_ = on;
    // The flag only holds back later effects; those already sounding have to be stopped here.
    if (!on) engine::Audio::shared().stopAllEffects();
}

void SoundManager::setMusic(bool on) {
    musicOn_ = on;
    engine::Audio& audio = engine::Audio::shared();
    // A track requested while music was off is not started here, since playMusic() did not
    // remember it.
    if (on)
        audio.resumeMusic();
    else if (audio.isMusicPlaying())
        audio.pauseMusic();
}

}  // namespace tq
