/*
 * Builds text-on-image sprites and places them relative to the centre of the visible screen.
 * showOnlineTip and showPrompt clear the current tip, add the new sprite and hand it to
 * keepAsCurrent, which records it and starts the timer that later calls clearTip. showTip skips
 * that record, so no timer removes its sprite.
 */
#include "dialog/SpriteTip.h"

#include "Tag.h"
#include "engine/Director.h"
#include "framework_extend/display.h"

namespace SpriteTip {

namespace {

constexpr engine::Color3B kYellow{255, 255, 0};

struct Current {
    // Weak, so the record does not keep a tip alive that went away with its parent; lock() then
    // gives null.
    std::weak_ptr<engine::Sprite> sprite;
    engine::TimerHandle timer = 0;
};
Current& current() {
    static Current tip;
    return tip;
}

std::shared_ptr<engine::Sprite> makeTip(const std::string& text, engine::Color3B color, engine::Vec2 textPoint) {
    auto sprite = engine::Sprite::create(kImage, kImageSize);
    display::LabelOptions options;
    options.color = color;
    options.x = textPoint.x;
    options.y = textPoint.y;
    sprite->addChild(display::newTTFLabel(text, kTextSize, options));
    return sprite;
}

// The screen centre, moved down by `drop`, in the parent's coordinates.
engine::Vec2 belowCentre(const engine::Node& parent, float drop) {
    const auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size size = director.visibleSize();
    // Y grows upwards, so the drop is subtracted: 70 on a screen 640 high with origin 0 gives y
    // 250.
    return parent.convertToNodeSpace({origin.x + size.width / 2, origin.y + size.height / 2 - drop});
}

// Call clearTip first: the old handle is overwritten without being cancelled, and its timer would
// cut the new tip short.
void keepAsCurrent(const std::shared_ptr<engine::Sprite>& sprite, double seconds) {
    current().sprite = sprite;
    current().timer = engine::Director::instance().scheduler().scheduleOnce(
        [] {
            // The one-shot timer has fired, so its handle is zeroed before clearTip could try to
            // unschedule it.
            current().timer = 0;
            clearTip();
        },
        seconds);
}

}  // namespace

std::shared_ptr<engine::Sprite> showTip(engine::Node& parent, const std::string& text) {
    auto sprite = makeTip(text, {255, 255, 255}, kTextPoint);
    sprite->setPosition(belowCentre(parent, 0));
    sprite->setVisible(false);
    parent.addChild(sprite, 1, TAG::START_TIP);
    return sprite;
}

std::shared_ptr<engine::Sprite> showOnlineTip(engine::Node& parent, const std::string& text,
                                              std::optional<engine::Vec2> point) {
    clearTip();
    const engine::Vec2 textPoint = point.value_or(kTextPoint);
    auto sprite = makeTip(text, kYellow, textPoint);
    // A sprite 300 wide gives 150 - 60 = 90, so with the default text point the icons sit at x 60
    // and 240.
    const float iconSpread = sprite->contentSize().width / 2 - 60;
    for (float side : {-1.0f, 1.0f}) {
        auto icon = engine::Sprite::create(kGoldIcon);
        icon->setPosition(textPoint.x + side * iconSpread, textPoint.y);
        sprite->addChild(icon);
    }
    sprite->setPosition(point ? *point : belowCentre(parent, kOnlineTipDrop));
    parent.addChild(sprite, kOnlineTipZ);
    keepAsCurrent(sprite, kOnlineTipSeconds);
    return sprite;
}

std::shared_ptr<engine::Sprite> showPrompt(engine::Node& parent, const std::string& text) {
    clearTip();
    auto sprite = makeTip(text, {255, 255, 255}, kTextPoint);
    sprite->setPosition(belowCentre(parent, kPromptDrop));
    parent.addChild(sprite, kPromptZ);
    keepAsCurrent(sprite, kPromptSeconds);
    return sprite;
}

void clearTip() {
    Current& tip = current();
    if (tip.timer) engine::Director::instance().scheduler().unschedule(tip.timer);
    tip.timer = 0;
    if (auto sprite = tip.sprite.lock()) sprite->removeFromParent();
    tip.sprite.reset();
}

std::shared_ptr<engine::Sprite> currentTip() { return current().sprite.lock(); }

}  // namespace SpriteTip
