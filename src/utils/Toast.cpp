/*
 * Shows short texts that fade in and out and then remove themselves. The three show functions
 * share one path: pick a parent, build the strip with its label, place it, add it and start its
 * fades. They differ in parent fallback, tag, depth, height and timing. The tag decides
 * replacement: a toast added under one is removed by the next call that uses the same tag on the
 * same parent.
 */
#include "utils/Toast.h"

#include "Tag.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "framework_extend/display.h"
#include "game.h"

namespace utils {
namespace {

engine::NodePtr toastLayer() { return game.toastLayer; }

engine::NodePtr defaultParent() {
    if (auto layer = toastLayer()) return layer;
    return engine::Director::instance().runningScene();
}

// The visible area need not start at 0,0, so its origin is added before taking the middle.
engine::Vec2 aboveCentre(float rise) {
    auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size size = director.visibleSize();
    return {origin.x + size.width / 2, origin.y + size.height / 2 + rise};
}

struct Toast {
    std::shared_ptr<engine::Scale9Sprite> strip;
    std::shared_ptr<display::TTFLabel> label;
};

// The strip sized to its label, with the label one level above it at its middle; both
// start transparent so they can fade in.
Toast buildToast(const std::string& text, engine::Color3B color) {
    display::LabelOptions look;
    look.color = color;
    auto label = display::newTTFLabel(text, kToastFontSize, look);
    // The label is built first because its width sets the strip's: a label 200 wide gives a strip
    // of 280 by 54.
    const engine::Size stripSize{label->width() + kToastPadding, kToastHeight};
    auto strip = engine::Scale9Sprite::create(kToastImage, {}, stripSize);
    label->setPosition(stripSize.width / 2, stripSize.height / 2);
    strip->addChild(label, 1);
    strip->setOpacity(0);
    label->setOpacity(0);
    return {strip, label};
}

// Fade in, stay, fade out on the strip, which then removes itself; the label's opacity
// does not follow the strip's, so it runs the same fades.
void runLifetime(const Toast& toast, double fadeIn, double stay, double fadeOut) {
    // Builds new action objects on each call, so the strip and the label do not share any.
    auto fades = [&] {
        return std::vector<engine::FiniteTimeActionPtr>{engine::FadeIn::create(fadeIn), engine::DelayTime::create(stay),
                                                        engine::FadeOut::create(fadeOut)};
    };
    auto stripSteps = fades();
    // Has to come last, or the strip would vanish before its fade out. The label needs no such
    // step, since it is the strip's child and leaves with it.
    stripSteps.push_back(engine::RemoveSelf::create());
    toast.strip->runAction(engine::Sequence::create(std::move(stripSteps)));
    toast.label->runAction(engine::Sequence::create(fades()));
}

}  // namespace

std::shared_ptr<engine::Scale9Sprite> showToast(const std::string& text, const ToastOptions& options) {
    engine::NodePtr parent = options.parent ? options.parent : defaultParent();
    if (!parent) return nullptr;
    // Removal comes before adding, so the tag lookup cannot hit the new toast.
    parent->removeChildByTag(TAG::TOAST);

    Toast toast = buildToast(text, options.color.value_or(engine::Color3B{255, 255, 255}));
    toast.strip->setPosition(options.pos.value_or(aboveCentre(kToastRise)));
    parent->addChild(toast.strip, kToastDepth, TAG::TOAST);
    // With the default time of 1 this runs 0.5 + 1 + 0.5 = 2 seconds.
    runLifetime(toast, kToastFade, options.time, kToastFade);
    return toast.strip;
}

void showStandToast(const std::string& text, double time, engine::NodePtr parent) {
    if (!parent) parent = defaultParent();
    if (!parent) return;
    Toast toast = buildToast(text, engine::Color3B{255, 255, 255});
    toast.strip->setPosition(aboveCentre(kToastRise));
    // Added without a tag, which is why the removal by TAG::TOAST in showToast does not find it.
    parent->addChild(toast.strip, kToastDepth);
    runLifetime(toast, kToastFade, time, kToastFade);
}

void showGameStarToast(const std::string& text, double time, engine::NodePtr parent) {
    if (!parent) parent = toastLayer();
    if (!parent) return;
    parent->removeChildByTag(TAG::STAR_TOAST);
    Toast toast = buildToast(text, engine::Color3B{255, 255, 255});
    toast.strip->setPosition(aboveCentre(kStarToastRise));
    parent->addChild(toast.strip, kStarToastDepth, TAG::STAR_TOAST);
    // The fades scale with the time: for 1 second the countdown lasts 0.2 + 1 + 0.2 = 1.4 seconds.
    runLifetime(toast, time / 5, time, time / 5);
}

}  // namespace utils
