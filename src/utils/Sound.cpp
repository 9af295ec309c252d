#include "utils/Sound.h"

#include <memory>

#include "engine/Audio.h"
#include "engine/Director.h"
#include "game.h"
#include "user/LayerInteractive.h"

namespace utils {
namespace {

constexpr const char* kExpressionSounds[] = {"feiwen", "gou", "shouqiang", "zadan", "zhuka"};

// A stored setting counts as on unless it is missing or false.
bool isOn(const nlohmann::json& settings, const char* name) {
    if (!settings.is_object()) return false;
    auto it = settings.find(name);
    return it != settings.end() && !it->is_null() && !(it->is_boolean() && !it->get<bool>());
}

std::deque<SoundRequest> requests;

}  // namespace

const std::deque<SoundRequest>& soundRequests() { return requests; }

void clearSoundRequests() { requests.clear(); }

int playSound(const std::string& file) {
    const bool on = isOn(game.setting, "enableEffect");
    requests.push_back({file, engine::Director::instance().scheduler().now(), on});
    if (requests.size() > kSoundRequestsKept) requests.pop_front();
    if (!on) return 0;
    return engine::Audio::shared().playEffect(file);
}

std::string expressionSoundFile(int kind) {
    if (kind < 1 || kind > 5) return {};
    return std::string("audio/gift/") + kExpressionSounds[kind - 1] + ".mp3";
}

void playPayExpressionRet(int location1, int location2, int kind, int count) {
    if (engine::NodePtr tipLayer = game.tipLayer) {
        engine::NodePtr mainLayer = game.curLayer;
        auto launch = [=](engine::Node& on) {
            on.addChild(LayerInteractive::create(mainLayer, location1, location2, kind), kExpressionDepth);
        };
        const int times = (count == 1 && kind != 3) ? kTenfoldCount : 1;
        launch(*tipLayer);
        std::weak_ptr<engine::Node> weakTip = tipLayer;
        for (int i = 1; i < times; ++i) {
            tipLayer->scheduleOnce(
                [weakTip, launch] {
                    if (auto layer = weakTip.lock()) launch(*layer);
                },
                kTenfoldGap * i);
        }
    }
    const std::string sound = expressionSoundFile(kind);
    if (!sound.empty()) playSound(sound);
}

}  // namespace utils
