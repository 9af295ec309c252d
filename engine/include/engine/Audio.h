#pragma once
// Background music and sound effects (SDL2_mixer).
//
// Headless: nothing is opened and nothing is heard, but the calls keep their state (a
// played music counts as playing until stopped or paused, effects get ids), so code above
// behaves the same. Audio is headless when the setting says so, and by itself when the
// audio device cannot be opened.
//
// Sound files are found through FileUtils (search paths and mounted packages). A file that
// cannot be found makes the call do nothing and logs one debug line the first time.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace engine {

class Audio {
public:
    static Audio& shared();

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Closes the device, frees every sound and forgets the headless setting and volumes.
    void reset();

    // The headless setting; takes effect on the next call that needs the device.
    void setHeadless(bool headless);
    // True when set headless or the device failed to open.
    bool isHeadless() const;

    // --- background music: one track at a time ---
    void playMusic(const std::string& file, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    bool isMusicPlaying() const;  // playing and not paused
    void setMusicVolume(float volume);  // clamped to 0..1
    float musicVolume() const;

    // The app went to the background: music and effects hold where they are and no new
    // effect starts until resumeAll(); a track the player paused stays paused.
    void pauseAll();
    void resumeAll();

    // --- effects ---
    // Returns an id above 0, or 0 when nothing plays (missing or unreadable file, app paused).
    int playEffect(const std::string& file, bool loop = false);
    void stopAllEffects();
    void setEffectsVolume(float volume);  // clamped to 0..1
    float effectsVolume() const;
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);

    // --- the record of sounds asked for, so tests (and headless runs) can see what was heard.
    // Every playEffect and playMusic adds the file as it was asked for, found or not; the
    // newest kPlayedKept of each kind are kept. reset() and clearPlayed() empty it.
    static constexpr std::size_t kPlayedKept = 500;
    struct Played {
        std::string file;
        bool loop = false;
    };
    const std::deque<Played>& playedEffects() const;
    const std::deque<Played>& playedMusic() const;
    // How many effects of that file the record holds.
    std::size_t effectCount(const std::string& file) const;
    void clearPlayed();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
