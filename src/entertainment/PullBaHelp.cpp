/*
 * Builds the whole help screen in one factory call; its touch listener both claims the touch and
 * removes the layer, so the caller only has to add it.
 */
#include "entertainment/PullBaHelp.h"

#include <engine/Sprite.h>
#include <engine/TouchDispatcher.h>

#include <engine/Director.h>

std::shared_ptr<PullBaHelp> PullBaHelp::create() {
    auto layer = std::make_shared<PullBaHelp>();
    const engine::Size size = engine::Director::instance().visibleSize();
    layer->setContentSize(size);
    auto picture = engine::Sprite::create(kImage);
    picture->setPosition({size.width / 2, size.height / 2});
    layer->addChild(picture);

    auto listener = engine::TouchListener::create();
    listener->swallow = true;
    listener->hitTest = false;
    // A strong capture would tie the layer to its own listener and keep it alive.
    std::weak_ptr<PullBaHelp> weak = layer;
    listener->onBegan = [weak](const engine::Touch&) {
        if (auto self = weak.lock()) self->removeFromParent();
        return true;
    };
    layer->addTouchListener(listener);
    return layer;
}
