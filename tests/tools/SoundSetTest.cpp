// The sound set the build makes (tools/sound): every sound the client can ask for is there,
// decodes with the mixer, lasts what its event needs, and the loops join without a seam.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Constants.h"
#include "engine/ScratchFolder.h"
#include "table/TableChatBubbles.h"
#include "utils/Sound.h"
#include "support/BuildPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kSoundDir = std::string(SOUND_SET_DIR) + "/";
const std::set<std::string> kLoops = {"audio/game_back.mp3", "audio/game_back2.mp3",
                                      "audio/hundredTable/beijingyinxiao.mp3"};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every "audio/..." text in the client's sources: whole names, and the fronts of names the code
// completes at run time.
std::set<std::string> soundTextsInCode() {
    std::set<std::string> texts;
    const std::regex literal("\"(audio/[^\"]*)\"");
    for (const auto& entry : fs::recursive_directory_iterator(std::string(CLIENT_SOURCE_DIR) + "/src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string code = readAll(entry.path());
        for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it) texts.insert((*it)[1]);
    }
    return texts;
}

// What the code makes of each front it completes, from the client's own tables where it has one.
std::vector<std::string> completions(const std::string& front) {
    std::vector<std::string> names;
    if (front == "audio/g_addchip") {
        for (const char* size : {"", "_max"}) names.push_back(front + size + ".mp3");
    } else if (front == "audio/gift/") {
        for (int kind = 1; kind <= 5; ++kind) names.push_back(utils::expressionSoundFile(kind));
        for (const char* g : {"m", "g"}) names.push_back(front + g + "_jidan.mp3");
    } else if (front == "audio/chat/") {
        for (const char* g : {"m", "g"})
            for (const auto& word : Constants::CHAT_WORDS) names.push_back(front + g + std::to_string(word.index) + ".mp3");
    } else if (front == "audio/chat/game_face_") {
        for (int face = 1; face <= TableChatBubbles::kFaces; ++face) names.push_back(front + std::to_string(face) + ".mp3");
    } else if (front == "audio/") {
        // The table's spoken cues (the operation's voice, "follow" with the count of follows) and
        // the ready call, in the voice of the seat's gender.
        for (const char* g : {"m", "f"})
            for (const char* cue : {"see", "follow1", "follow2", "follow3", "add", "cmp", "giveup", "allin", "ready"})
                names.push_back(front + g + "_" + cue + ".mp3");
    }
    return names;
}

struct Decoded {
    std::vector<float> samples;  // mono, at the mixer's rate
    int rate = 0;
    double seconds() const { return rate ? static_cast<double>(samples.size()) / rate : 0; }
};

class Mixer {
public:
    Mixer() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024) == 0;
    }
    ~Mixer() {
        if (ok_) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool ok() const { return ok_; }
    std::optional<Decoded> decode(const std::string& path) const {
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) return std::nullopt;
        Decoded d;
        d.rate = 44100;
        const auto* pcm = reinterpret_cast<const Sint16*>(chunk->abuf);
        for (Uint32 i = 0; i < chunk->alen / 2; ++i) d.samples.push_back(pcm[i] / 32768.0f);
        Mix_FreeChunk(chunk);
        return d;
    }

private:
    bool ok_ = false;
};

double rms(const std::vector<float>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < s.size(); ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

TEST(SoundSet, EverySoundTheCodeAsksForIsInTheSet) {
    ASSERT_TRUE(fs::exists(kSoundDir + ".sound-made")) << "the build did not make the sound set";
    const auto texts = soundTextsInCode();
    ASSERT_GT(texts.size(), 20u);
    std::set<std::string> wanted;
    for (const auto& text : texts) {
        if (text.ends_with(".mp3")) {
            wanted.insert(text);
            continue;
        }
        const auto names = completions(text);
        EXPECT_FALSE(names.empty()) << "the code completes \"" << text << "\" at run time; this test does not know how";
        wanted.insert(names.begin(), names.end());
    }
    for (const auto& name : wanted) EXPECT_TRUE(fs::is_regular_file(kSoundDir + name)) << "missing: " << name;
}

TEST(SoundSet, EverySoundDecodesAndLastsWhatItsEventNeeds) {
    Mixer mixer;
    ASSERT_TRUE(mixer.ok()) << Mix_GetError();
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSoundDir + "audio")) {
        if (entry.path().extension() != ".mp3") continue;
        const std::string name = "audio/" + fs::relative(entry.path(), kSoundDir + "audio").string();
        SCOPED_TRACE(name);
        ++files;
        auto sound = mixer.decode(entry.path().string());
        ASSERT_TRUE(sound) << Mix_GetError();
        EXPECT_GT(rms(sound->samples, 0, sound->samples.size()), 0.01) << "silent";
        if (kLoops.count(name)) {
            EXPECT_GT(sound->seconds(), 6.0);
            EXPECT_LT(sound->seconds(), 30.0);
        } else {
            EXPECT_GT(sound->seconds(), 0.05);
            EXPECT_LT(sound->seconds(), 2.0);
        }
    }
    EXPECT_GT(files, 80);
}

// A loop played over and over: neither its start nor its end is silence (a decoder that kept the
// encoder's delay would leave a gap there), and the step across the join is no larger than the
// steps inside the loop.
TEST(SoundSet, BackgroundLoopsJoinWithoutASeam) {
    Mixer mixer;
    ASSERT_TRUE(mixer.ok()) << Mix_GetError();
    for (const auto& name : kLoops) {
        SCOPED_TRACE(name);
        auto sound = mixer.decode(kSoundDir + name);
        ASSERT_TRUE(sound);
        const auto& s = sound->samples;
        const size_t window = static_cast<size_t>(sound->rate / 50);  // 20 ms
        const double head = rms(s, 0, window), tail = rms(s, s.size() - window, window);
        EXPECT_GT(head, 0.01);
        EXPECT_GT(tail, 0.01);
        float largestStep = 0;
        for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
        // A click would stand out as a step far above the signal's usual steps near the join.
        float nearJoin = 0;
        for (size_t i = s.size() - window; i < s.size(); ++i) nearJoin = std::max(nearJoin, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), nearJoin * 2.0f + 0.002f);
    }
}

TEST(SoundSet, TheSameToolMakesTheSameBytes) {
    scratch::ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    ASSERT_EQ(std::system((std::string(SOUND_TOOL) + " '" + folder.path() + "' >/dev/null").c_str()), 0);
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(folder.path()) / "audio")) {
        if (!entry.is_regular_file()) continue;
        const auto relative = fs::relative(entry.path(), folder.path());
        EXPECT_EQ(readAll(entry.path()), readAll(kSoundDir + relative.string())) << relative;
        ++compared;
    }
    EXPECT_GT(compared, 80);
}

}  // namespace
