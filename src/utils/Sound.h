#pragma once
// Sound effects under the player's setting, and the names of the paid expressions' sounds.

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

}  // namespace utils
