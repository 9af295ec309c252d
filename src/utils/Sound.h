#pragma once
// Sound effects under the player's setting, and the paid interactive expression between
// two seats with its sound.

#include <cstddef>
#include <deque>
#include <string>

namespace utils {

// One call of playSound: the file, the scheduler time of the call and whether it played (the
// effect setting was on).
struct SoundRequest {
    std::string file;
    double time = 0;
    bool played = false;
};
inline constexpr std::size_t kSoundRequestsKept = 500;

// The newest kSoundRequestsKept calls of playSound, oldest first.
const std::deque<SoundRequest>& soundRequests();
void clearSoundRequests();

inline constexpr int kExpressionDepth = 999;
inline constexpr int kTenfoldCount = 10;
inline constexpr double kTenfoldGap = 0.05;  // seconds between the ten animations

// Plays the effect when `enableEffect` of `setting` of `game` is on. Returns the effect id,
// 0 when nothing plays (effects off, or the file cannot be played).
int playSound(const std::string& file);

// "audio/gift/" + the kind's sound name + ".mp3" (kinds 1..5); empty for another kind.
std::string expressionSoundFile(int kind);

// The expression from seat location 1 to seat location 2 (1..5, 5 the own seat) on
// `tipLayer` at z 999: with count 1 and a kind other than 3, ten of them 0.05 s apart,
// else one; then the kind's sound.
void playPayExpressionRet(int location1, int location2, int kind, int count);

}  // namespace utils
