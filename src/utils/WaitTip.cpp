#include "utils/WaitTip.h"

#include "LanguageConfig.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "engine/Director.h"
#include "game.h"

namespace utils {

void resetWaitTip(bool show, std::optional<double> delay, std::optional<std::string> text,
                  std::optional<engine::Vec2> position) {
    engine::NodePtr tipLayer = game.tipLayer;
    if (!tipLayer) return;
    if (!show) {
        if (tipLayer->getChildByTag(TAG::WAITING)) tipLayer->removeChildByTag(TAG::WAITING);
        return;
    }
    if (tipLayer->getChildByTag(TAG::WAITING)) return;

    UILoading::Params params{text ? *text : std::string(Language::get("LOADING"))};
    std::shared_ptr<UILoading> tip = UILoading::create(*tipLayer, params, TAG::WAITING, kWaitTipDepth, position);
    if (delay) {
        // A global timer, as the hide may come after the tip layer's scene is gone. It hides
        // only the tip it was started for: a tip shown after that one was hidden keeps its
        // own time.
        std::weak_ptr<UILoading> own = tip;
        engine::Director::instance().scheduler().scheduleOnce(
            [own] {
                std::shared_ptr<UILoading> shown = own.lock();
                if (shown && shown->parent()) shown->removeFromParent();
            },
            *delay);
    }
}

}  // namespace utils
