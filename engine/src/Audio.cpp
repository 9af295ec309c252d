/*
 * Plays music and sound effects through SDL_mixer, with all data in one State owned by the shared
 * Audio object. A play call records the request, resolves the path, and then opens the device on
 * first need. When headless is set or the device cannot be opened, the same bookkeeping runs
 * without sound, so callers get the same kind of answers. Volumes set before the device opens are
 * stored and applied once it does. The destructor, reset() and a change of mode all tear down
 * through release().
 */
#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace engine {

struct Audio::State {
    bool headlessSetting = false;
    bool deviceFailed = false;
    bool opened = false;
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;

    Mix_Music* music = nullptr;
    std::string musicBytes;  // the decoder streams from this buffer while the track plays
    bool musicStarted = false;  // headless bookkeeping of a started, unstopped track
    bool musicPaused = false;
    bool appPaused = false;  // pauseAll() until resumeAll()

    std::unordered_map<std::string, Mix_Chunk*> effects;  // full path -> decoded sound (null headless)
    int nextEffectId = 1;
    std::unordered_set<std::string> reported;  // files already logged as missing or unreadable
    std::deque<Played> playedEffects, playedMusic;

    static void record(std::deque<Played>& list, const std::string& file, bool loop) {
        list.push_back({file, loop});
        // The oldest entry goes once the list exceeds kPlayedKept, so the history stays bounded.
        if (list.size() > kPlayedKept) list.pop_front();
    }

    // A failed open counts as headless from then on: device() does not try again until reset()
    // creates a new State.
    bool headless() const { return headlessSetting || deviceFailed; }

    // Opens the device on the first call that needs it and tells whether real mixer calls may be
    // made.
    bool device() {
        if (headless()) return false;
        if (opened) return true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            ENGINE_LOG(Info) << "no audio device (" << SDL_GetError() << "); sound is off";
            deviceFailed = true;
            return false;
        }
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
            ENGINE_LOG(Info) << "cannot open the audio device (" << Mix_GetError() << "); sound is off";
            // Undoes the earlier steps in reverse, since release() skips this cleanup while opened
            // is false.
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            deviceFailed = true;
            return false;
        }
        opened = true;
        Mix_AllocateChannels(16);
        // The volume setters only store their value while the device is closed, so the stored
        // values are applied here.
        Mix_VolumeMusic(toMixer(musicVolume));
        Mix_Volume(-1, toMixer(effectsVolume));
        return true;
    }

    // Adding 0.5 makes the cast round to nearest: 0.7 * 128 = 89.6 becomes 90 rather than 89.
    static int toMixer(float volume) { return static_cast<int>(volume * MIX_MAX_VOLUME + 0.5f); }

    void reportOnce(const std::string& file, const char* what) {
        // insert() reports true only for a new name, so a sound requested again and again logs one
        // line.
        if (reported.insert(file).second) {
            ENGINE_LOG(Debug) << what << ": " << file;
        }
    }

    // The full path of a sound file, or empty (logged once) when it cannot be found.
    std::string locate(const std::string& file) {
        std::string path = FileUtils::shared().fullPathForFilename(file);
        if (path.empty() || FileUtils::shared().isDirectory(path)) {
            reportOnce(file, "sound file not found");
            return {};
        }
        return path;
    }

    // The order matters: the track is halted and freed before musicBytes is cleared, because the
    // decoder may still be reading that buffer.
    void freeMusic() {
        if (music) {
            Mix_HaltMusic();
            Mix_FreeMusic(music);
            music = nullptr;
        }
        musicBytes.clear();
        musicStarted = false;
        musicPaused = false;
    }

    // A decoded effect, loaded on first use; null when headless or undecodable.
    Mix_Chunk* effect(const std::string& file, const std::string& path, bool& ok) {
        // ok separates the two meanings of a null result: true when there is no device to decode
        // for, false when loading failed.
        ok = true;
        const bool live = device();
        auto it = effects.find(path);
        // A null entry satisfies the lookup only without a device; with one, the sound is decoded
        // now.
        if (it != effects.end() && (it->second || !live)) return it->second;
        Mix_Chunk* chunk = nullptr;
        if (live) {
            auto bytes = FileUtils::shared().readFile(path);
            // The chunk holds fully decoded samples, so bytes may go out of scope afterwards,
            // unlike the buffer for music. The final 1 lets the mixer close the SDL_RWops.
            if (bytes) chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
            // Failures are not cached, so a later call reads the file again, though the log line
            // is not repeated.
            if (!chunk) {
                reportOnce(file, "sound file unreadable");
                ok = false;
                return nullptr;
            }
        }
        effects[path] = chunk;
        return chunk;
    }

    // Music and chunks are freed while the mixer is still open, and only then are the mixer and
    // the SDL subsystem shut down. Calling it twice is harmless because each step clears its own
    // marker.
    void release() {
        freeMusic();
        for (auto& [path, chunk] : effects)
            if (chunk) Mix_FreeChunk(chunk);
        effects.clear();
        if (opened) {
            Mix_CloseAudio();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            opened = false;
        }
    }
};

Audio& Audio::shared() {
    static Audio instance;
    return instance;
}

Audio::Audio() : state_(std::make_unique<State>()) {}

Audio::~Audio() { state_->release(); }

void Audio::reset() {
    // State has no destructor that frees mixer objects, so they must be released before it is
    // replaced.
    state_->release();
    state_ = std::make_unique<State>();
}

void Audio::setHeadless(bool headless) {
    // Setting the current mode again returns early and so does not cut off playing sounds.
    if (headless == state_->headlessSetting) return;
    // Sounds of one mode mean nothing in the other: start over, keeping the volumes.
    const float music = state_->musicVolume, effects = state_->effectsVolume;
    state_->release();
    state_->musicVolume = music;
    state_->effectsVolume = effects;
    state_->headlessSetting = headless;
}

bool Audio::isHeadless() const { return state_->headless(); }

void Audio::playMusic(const std::string& file, bool loop) {
    State& s = *state_;
    // Recorded before the lookup, so the history also holds requests whose file was not found.
    State::record(s.playedMusic, file, loop);
    std::string path = s.locate(file);
    if (path.empty()) return;
    // Reached only once the new path is known: a missing file leaves the current track playing,
    // while one that fails to load leaves silence.
    s.freeMusic();
    if (s.device()) {
        auto bytes = FileUtils::shared().readFile(path);
        if (!bytes) {
            s.reportOnce(file, "sound file unreadable");
            return;
        }
        // SDL_RWFromConstMem keeps a pointer and does not copy, so the bytes move to their lasting
        // home before the pointer is taken.
        s.musicBytes = std::move(*bytes);
        SDL_RWops* rw = SDL_RWFromConstMem(s.musicBytes.data(), static_cast<int>(s.musicBytes.size()));
        s.music = Mix_LoadMUS_RW(rw, 1);
        // Here -1 repeats without end and 1 plays the track once.
        if (!s.music || Mix_PlayMusic(s.music, loop ? -1 : 1) != 0) {
            s.reportOnce(file, "sound file unreadable");
            s.freeMusic();
            return;
        }
    }
    s.musicStarted = true;
}

void Audio::stopMusic() { state_->freeMusic(); }

void Audio::pauseAll() {
    State& s = *state_;
    if (s.appPaused) return;
    s.appPaused = true;
    if (!s.opened) return;
    Mix_PauseMusic();
    Mix_Pause(-1);
}

void Audio::resumeAll() {
    State& s = *state_;
    if (!s.appPaused) return;
    s.appPaused = false;
    if (!s.opened) return;
    // A track paused through pauseMusic() stays paused when the app returns; the two pause flags
    // are independent.
    if (s.musicStarted && !s.musicPaused) Mix_ResumeMusic();
    Mix_Resume(-1);
}

void Audio::pauseMusic() {
    if (!state_->musicStarted) return;
    if (state_->opened) Mix_PauseMusic();
    state_->musicPaused = true;
}

void Audio::resumeMusic() {
    if (!state_->musicStarted) return;
    // While the app is paused only the flag is cleared, and resumeAll() then restarts the track.
    if (state_->opened && !state_->appPaused) Mix_ResumeMusic();
    state_->musicPaused = false;
}

// With a device the mixer is asked, so a track that has run out counts as stopped. Without one, a
// started track counts as playing until it is stopped or paused, even if it does not loop.
bool Audio::isMusicPlaying() const {
    const State& s = *state_;
    if (!s.musicStarted || s.musicPaused) return false;
    if (s.opened) return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
    return true;
}

void Audio::setMusicVolume(float volume) {
    state_->musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (state_->opened) Mix_VolumeMusic(State::toMixer(state_->musicVolume));
}

float Audio::musicVolume() const { return state_->musicVolume; }

// Returns an id counting up from 1, or 0 when nothing was started. The id is not a mixer channel
// number. Headless calls also succeed and use up ids.
int Audio::playEffect(const std::string& file, bool loop) {
    State& s = *state_;
    State::record(s.playedEffects, file, loop);
    std::string path = s.locate(file);
    if (path.empty()) return 0;
    if (s.appPaused) return 0;  // nothing is heard while the app is in the background
    bool ok = false;
    Mix_Chunk* chunk = s.effect(file, path, ok);
    if (!ok) return 0;
    // The last argument counts extra repeats, so 0 plays once, unlike in Mix_PlayMusic. A null
    // chunk here means headless, and the mixer is skipped.
    if (chunk && Mix_PlayChannel(-1, chunk, loop ? -1 : 0) < 0) {
        ENGINE_LOG(Debug) << "no free channel for " << file;
        return 0;
    }
    return s.nextEffectId++;
}

void Audio::stopAllEffects() {
    if (state_->opened) Mix_HaltChannel(-1);
}

void Audio::setEffectsVolume(float volume) {
    state_->effectsVolume = std::clamp(volume, 0.0f, 1.0f);
    if (state_->opened) Mix_Volume(-1, State::toMixer(state_->effectsVolume));
}

float Audio::effectsVolume() const { return state_->effectsVolume; }

void Audio::preloadEffect(const std::string& file) {
    std::string path = state_->locate(file);
    if (path.empty()) return;
    bool ok = false;
    state_->effect(file, path, ok);
}

void Audio::unloadEffect(const std::string& file) {
    // Resolved directly instead of through locate(), so unloading an unknown file logs nothing.
    std::string path = FileUtils::shared().fullPathForFilename(file);
    auto it = state_->effects.find(path);
    if (it == state_->effects.end()) return;
    if (it->second) Mix_FreeChunk(it->second);  // halts the channels that play it
    state_->effects.erase(it);
}

const std::deque<Audio::Played>& Audio::playedEffects() const { return state_->playedEffects; }

const std::deque<Audio::Played>& Audio::playedMusic() const { return state_->playedMusic; }

// Counts only entries still in the bounded history, and compares the name as it was passed in, not
// the full path.
std::size_t Audio::effectCount(const std::string& file) const {
    return static_cast<std::size_t>(std::count_if(state_->playedEffects.begin(), state_->playedEffects.end(),
                                                  [&](const Played& p) { return p.file == file; }));
}

void Audio::clearPlayed() {
    state_->playedEffects.clear();
    state_->playedMusic.clear();
}

}  // namespace engine
