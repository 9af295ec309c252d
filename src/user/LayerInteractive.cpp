#include "user/LayerInteractive.h"

#include <string>

#include "engine/Actions.h"
#include "engine/Sprite.h"
#include "game.h"

std::shared_ptr<LayerInteractive> LayerInteractive::create(engine::NodePtr parentLayer, int location1, int location2,
                                                           int kind) {
    auto layer = std::make_shared<LayerInteractive>(location1, location2, kind);
    layer->parentLayer_ = parentLayer;
    layer->start();
    return layer;
}

LayerInteractive::LayerInteractive(int location1, int location2, int kind)
    : location1_(location1), location2_(location2), kind_(kind) {}

void LayerInteractive::start() {
    auto seat = [](int location) {
        auto it = game.playerPositions.find(location);
        return it == game.playerPositions.end() ? engine::Vec2{} : it->second;
    };
    auto item = engine::Sprite::create("texture/gift/interactive_" + std::to_string(kind_) + ".png", {60, 60});
    item->setAnchorPoint({0.5f, 0.5f});
    item->setPosition(seat(location1_));
    addChild(item);
    item->runAction(engine::MoveTo::create(kFlightTime, seat(location2_)));
    runAction(engine::Sequence::create({engine::DelayTime::create(kFlightTime + kHoldTime), engine::RemoveSelf::create()}));
}
