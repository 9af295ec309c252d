/*
 * Puts a fully transparent layer with an endlessly turning spinner, and usually a text, on a
 * parent node. create clears the tag on the parent, settles text and position, lets build fill the
 * layer and only then attaches it.
 */
#include "utils/UILoading.h"

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "framework_extend/display.h"

UILoading::UILoading() : engine::LayerColor(engine::Color4B{0, 0, 0, 0}) {}

std::shared_ptr<UILoading> UILoading::create(engine::Node& parent, const std::optional<Params>& params, int tag,
                                             int zOrder, std::optional<engine::Vec2> pos) {
    // Whatever child carries this tag is removed, so the tag must not be shared with unrelated
    // nodes of the parent.
    if (parent.getChildByTag(tag)) parent.removeChildByTag(tag);

    std::string text = kLoadingDefaultText;
    // An absent text keeps the default, while an explicitly empty one passes through and
    // suppresses the label in build.
    if (params && params->text) text = *params->text;

    auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size size = director.visibleSize();
    const engine::Vec2 middle{origin.x + size.width / 2, origin.y + size.height / 2};

    auto overlay = std::make_shared<UILoading>();
    overlay->build(text, pos.value_or(middle));
    parent.addChild(overlay, zOrder, tag);
    return overlay;
}

void UILoading::build(const std::string& text, engine::Vec2 centre) {
    auto spinner = engine::Sprite::create(kLoadingImage);
    spinner->setAnchorPoint({0.5f, 0.5f});
    spinner->setPosition(centre.x, centre.y + kSpinnerRise);
    spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(kSpinnerStepTime, kSpinnerStep)));
    addChild(spinner);
    spinner_ = spinner;

    // Returns with the spinner already in place, leaving label_ unassigned, so code using label_
    // must allow for that.
    if (text.empty()) return;
    display::LabelOptions look;
    look.align = engine::TextStyle::HAlign::Center;
    auto label = display::newTTFLabel(text, kFontSize, look);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(centre);
    label->setOpacity(kTextOpacity);
    addChild(label);
    label_ = label;
}
