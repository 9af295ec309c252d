/*
 * Turns a prize record into an icon, a text and a popup that shows both. typeOf reduces a record
 * to 1..5 or 0, and the icon and text tables are indexed from that result. create constructs the
 * popup and then calls build, which starts the animations and sets up two ways to close: the
 * button and a delayed action. Both end in closeScreen, where closed_ lets only the first one
 * through.
 */
#include "entertainment/FlashLight.h"

#include <engine/Actions.h>
#include <engine/Json.h>
#include <engine/Sprite.h>

#include <engine/Director.h>

#include "LanguageConfig.h"
#include "const.h"
#include "dialog/DialogFrame.h"
#include "framework_extend/display.h"
#include "utils/Sound.h"

using nlohmann::json;

namespace lucky_prize {

// Type n picks entry n - 1, so 3 gives gift_3.png. The 0 that typeOf returns for an unreadable
// record falls back to the first icon.
std::string iconOf(int type) {
    static constexpr const char* kIcons[] = {"texture/luckdraw/prize_gold.png", "texture/luckdraw/prize_telfare.png",
                                             "texture/gift/gift_3.png", "texture/gift/gift_5.png",
                                             "texture/luckdraw/prize_jiangquan.png"};
    return type >= 1 && type <= 5 ? kIcons[type - 1] : kIcons[0];
}

int typeOf(const json& prize) {
    if (!prize.is_object()) return 0;
    const auto type = engine::wholeField<std::int64_t>(prize, "type");
    // The range is tested on the 64-bit value before the cast, so a huge number cannot wrap into
    // 1..5.
    return type && *type >= 1 && *type <= 5 ? static_cast<int>(*type) : 0;
}

}  // namespace lucky_prize

namespace {

// Indexed by type - 1, so the order must match kIcons in iconOf. Each text has two places, for the
// prize value and then the multiple.
constexpr const char* kSingleTexts[] = {"获得金币%d x %d", "获得话费%d元 x %d 张", "获得跑车%d辆 x %d",
                                        "获得飞机%d架 x %d", "获得奖券%d  x %d张"};

engine::Vec2 screenCentre() {
    const engine::Size size = engine::Director::instance().visibleSize();
    return {size.width / 2, size.height / 2};
}

// Starts at scale 0.2, transparent, and grows to `scale` while fading in over `seconds`.
void growIn(engine::Node& node, float scale, double seconds) {
    node.setScale(0.2f);
    node.setOpacity(0);
    node.runAction(engine::Spawn::create({engine::ScaleTo::create(seconds, scale), engine::FadeIn::create(seconds)}));
}

}  // namespace

std::string SpriteFlashLight::prizeText(const json& prize, int multiple) {
    const int type = lucky_prize::typeOf(prize);
    if (type == 0) return "";
    // A missing or unreadable value is shown as 0 instead of dropping the text.
    const auto value = engine::wholeField<std::int64_t>(prize, "value").value_or(0);
    const std::string values[] = {std::to_string(value), std::to_string(multiple)};
    return Language::formatText(kSingleTexts[type - 1], values);
}

// build calls shared_from_this, which works only once a shared_ptr owns the object, so it cannot
// run inside the constructor.
std::shared_ptr<SpriteFlashLight> SpriteFlashLight::create(json prize, int multiple, std::function<void()> onClose) {
    auto popup = std::make_shared<SpriteFlashLight>(std::move(prize), multiple, std::move(onClose));
    popup->build();
    return popup;
}

SpriteFlashLight::SpriteFlashLight(json prize, int multiple, std::function<void()> onClose)
    : engine::LayerColor({0, 0, 0, kDim}), prize_(std::move(prize)), multiple_(multiple), onClose_(std::move(onClose)) {
    setName("flashLight");
}

namespace {
// Room around the prize text on its plate, in the text's own (unscaled) points.
constexpr engine::Size kPlatePadding{48, 20};
}  // namespace

void SpriteFlashLight::build() {
    setContentSize(engine::Director::instance().visibleSize());
    auto swallow = engine::TouchListener::create();
    swallow->swallow = true;
    swallow->hitTest = false;
    swallow->onBegan = [](const engine::Touch&) { return true; };
    addTouchListener(swallow);

    utils::playSound(lucky_prize::kSound);
    const engine::Vec2 centre = screenCentre();

    auto light = engine::Sprite::create(lucky_prize::kLight);
    light->setName("light");
    light->setPosition({centre.x, centre.y + 30});
    addChild(light, 1);
    growIn(*light, 1, 0.3);
    light->runAction(engine::RotateBy::create(0.3, 90));
    light->runAction(engine::RepeatForever::create(engine::RotateBy::create(0.5, 90)));

    auto star = engine::Sprite::create(lucky_prize::kStar);
    star->setName("star");
    star->setPosition(light->position());
    star->setScale(0.2f);
    addChild(star, 2);
    // The star reaches full size in 0.2 s, swells to 1.5 while fading out in another 0.1 s and
    // then removes itself, so it is gone after 0.3 s.
    star->runAction(engine::Sequence::create(
        {engine::Spawn::create({engine::ScaleTo::create(0.2, 1), engine::FadeTo::create(0.2, 200)}),
         engine::Spawn::create({engine::ScaleTo::create(0.1, 1.5f), engine::FadeOut::create(0.1)}),
         engine::RemoveSelf::create()}));

    auto box = engine::Sprite::create(lucky_prize::kBox);
    box->setName("box");
    box->setPosition(light->position());
    addChild(box, 3);
    auto icon = engine::Sprite::create(lucky_prize::iconOf(lucky_prize::typeOf(prize_)));
    icon->setName("icon");
    // A child's position counts from its parent's lower left corner, so half the box size is its
    // centre.
    icon->setPosition({box->contentSize().width / 2, box->contentSize().height / 2});
    box->addChild(icon);
    growIn(*box, 1, 0.5);

    display::LabelOptions look;
    look.color = {0, 0, 0};
    auto text = display::newTTFLabel(prizeText(prize_, multiple_), 24, look);
    text->setName("text");
    text->setAnchorPoint({0.5f, 0.5f});
    text->setPosition({centre.x, centre.y - 70});
    // The black prize text would sit on the dimmed screen: a light plate under it, growing with it.
    const engine::Size textSize = text->contentSize();
    // A text of 200 by 28 gets a plate of 248 by 48. As a child of the text it shares its scale,
    // so both end at 0.6 of their size.
    auto plate = engine::Scale9Sprite::create(dialog::kPopBackground, {},
                                              {textSize.width + kPlatePadding.width, textSize.height + kPlatePadding.height});
    plate->setName("textPlate");
    plate->setPosition({textSize.width / 2, textSize.height / 2});
    text->addChild(plate, -1);
    addChild(text, 4);
    growIn(*text, 0.6f, 0.5);

    ok_ = engine::Button::create(dialog::kBlueButton);
    ok_->setName("ok");
    ok_->setScale9Enabled(true);
    ok_->setContentSize(dialog::kButtonSize);
    ok_->setTitleText(dialog::kDefaultButtonLabel);
    ok_->setTitleFontSize(dialog::kButtonLabelSize);
    ok_->setTitleColor(BTN_BLUE_LAB);
    ok_->setPosition({centre.x, centre.y - 140});
    // The popup holds the button and the action, so a strong pointer in their callbacks would form
    // a cycle and the popup would never be freed.
    std::weak_ptr<SpriteFlashLight> weak = std::static_pointer_cast<SpriteFlashLight>(shared_from_this());
    ok_->setClickCallback([weak](engine::Widget&) {
        if (auto self = weak.lock()) self->closeScreen();
    });
    addChild(ok_, 5);

    runAction(engine::Sequence::create({engine::DelayTime::create(kLifetime), engine::CallFunc::create([weak] {
                                            if (auto self = weak.lock()) self->closeScreen();
                                        })}));
}

void SpriteFlashLight::closeScreen() {
    if (closed_) return;
    // Set before the callback runs, so a callback that calls closeScreen again returns at once.
    closed_ = true;
    // Removal may drop the last outside reference; this one keeps the object alive until the
    // function returns.
    auto keep = shared_from_this();
    // Moved into a local, so whatever the callback captured is released when this function ends,
    // not when the popup is destroyed.
    auto callback = std::move(onClose_);
    onClose_ = nullptr;
    if (callback) callback();
    removeFromParent();
}
