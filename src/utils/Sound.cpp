/*
 * Plays effects when the player's setting allows it and logs the calls in a bounded queue. The
 * entry is written before the setting is acted on, so muted calls are logged too.
 */
#include "utils/Sound.h"

#include "engine/Audio.h"
#include "engine/Director.h"
#include "game.h"

namespace utils {
namespace {

constexpr const char* kExpressionSounds[] = {"feiwen", "gou", "shouqiang", "zadan", "zhuka"};

// A stored setting counts as on unless it is missing or false.
bool isOn(const nlohmann::json& settings, const char* name) {
    if (!settings.is_object()) return false;
    auto it = settings.find(name);
    // Only null and a boolean false switch a setting off; the number 0 or an empty text counts as
    // on.
    return it != settings.end() && !it->is_null() && !(it->is_boolean() && !it->get<bool>());
}

std::deque<SoundRequest> requests;

}  // namespace

const std::deque<SoundRequest>& soundRequests() { return requests; }

void clearSoundRequests() { requests.clear(); }

int playSound(const std::string& file) {
    const bool on = isOn(game.setting, "enableEffect");
    requests.push_back({file, engine::Director::instance().scheduler().now(), on});
    // Each call adds one entry, so dropping one is enough: the 501st pushes out the oldest.
    if (requests.size() > kSoundRequestsKept) requests.pop_front();
    if (!on) return 0;
    return engine::Audio::shared().playEffect(file);
}

std::string expressionSoundFile(int kind) {
    if (kind < 1 || kind > 5) return {};
    // Kinds count from 1 and the array from 0, so kind 2 gives "audio/gift/gou.mp3".
    return std::string("audio/gift/") + kExpressionSounds[kind - 1] + ".mp3";
}

}  // namespace utils
