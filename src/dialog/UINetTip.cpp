/*
 * Dims the screen and, while being constructed, puts a background at its centre and a looping
 * frame animation slightly above. The atlas is loaded before the frames are used, since they are
 * looked up by name in the shared cache.
 */
#include "dialog/UINetTip.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/Director.h"

std::shared_ptr<UINetTip> UINetTip::create(const nlohmann::json&) { return std::make_shared<UINetTip>(); }

UINetTip::UINetTip() : LayerColor({0, 0, 0, kDim}) {
    const auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size size = director.visibleSize();
    const engine::Vec2 centre{origin.x + size.width / 2, origin.y + size.height / 2};

    background_ = engine::Sprite::create(kBackground);
    background_->setPosition(centre);
    addChild(background_);

    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kAtlas, kAtlasImage);
    std::vector<std::string> names;
    for (int i = 1; i <= kFrames; ++i) {
        char name[32];
        // Frame numbers start at 1; a name such as "net_tip_5.png" fits the buffer easily.
        std::snprintf(name, sizeof name, kFrameFormat, i);
        names.push_back(name);
    }
    animation_ = engine::Sprite::create("#" + names.front());
    animation_->setPosition(centre.x, centre.y + kAnimationRise);
    addChild(animation_);
    auto frames = engine::Animation::createWithFrameNames(names, kFrameSeconds);
    // If no frame was found there is nothing to loop, so no action is started.
    if (!frames->frames().empty())
        animation_->runAction(engine::RepeatForever::create(engine::Animate::create(frames)));
}
