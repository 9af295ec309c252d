#pragma once
// `SoundManager`: background music, sound effects and vibration switched by events. Once
// listening on a dispatcher it plays what the events ask while the matching switch is on:
//
//   SOUND_EVENT    {"file": effect}         plays the effect once (sound on)
//   MUSIC_EVENT    {"file": track, "loop"}  stops and releases the music that plays, plays
//                                           the track, looping when loop is true (music on)
//   VIBRATE_EVENT                           vibrates the device once (vibration on)
//   *_ON_EVENT / *_OFF_EVENT                switch sound, music or vibration; sound off also
//                                           stops all effects, music off pauses the music
//                                           that plays and music on resumes it
//
// An event without its required file plays nothing and writes an error line. The manager
// clears its listeners when destroyed, so the dispatcher must outlive it.

#include <engine/EventDispatcher.h>
#include <nlohmann/json.hpp>

#include "tq_framework/EventUtils.h"

namespace tq {

class SoundManager : public EventProxyOwner {
public:
    static constexpr const char* SOUND_EVENT = "SOUND_EVENT";
    static constexpr const char* SOUND_ON_EVENT = "SOUND_ON_EVENT";
    static constexpr const char* SOUND_OFF_EVENT = "SOUND_OFF_EVENT";
    static constexpr const char* MUSIC_EVENT = "MUSIC_EVENT";
    static constexpr const char* MUSIC_ON_EVENT = "MUSIC_ON_EVENT";
    static constexpr const char* MUSIC_OFF_EVENT = "MUSIC_OFF_EVENT";
    static constexpr const char* VIBRATE_EVENT = "VIBRATE_EVENT";
    static constexpr const char* VIBRATE_ON_EVENT = "VIBRATE_ON_EVENT";
    static constexpr const char* VIBRATE_OFF_EVENT = "VIBRATE_OFF_EVENT";

    SoundManager() = default;  // all three switches on
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Subscribes the nine handlers. A second call, or no dispatcher, is a caller's mistake:
    // refused (false) with an error line.
    bool listen(engine::EventDispatcher* dispatcher);

    bool musicOn() const { return musicOn_; }
    bool soundOn() const { return soundOn_; }
    bool vibrateOn() const { return vibrateOn_; }
    bool inListening() const { return inListening_; }

private:
    void playSound(const nlohmann::json& event);
    void playMusic(const nlohmann::json& event);
    void vibrate();
    void setSound(bool on);
    void setMusic(bool on);

    bool musicOn_ = true;
    bool soundOn_ = true;
    bool vibrateOn_ = true;
    bool inListening_ = false;
};

}  // namespace tq
