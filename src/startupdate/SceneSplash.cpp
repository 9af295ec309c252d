#include "startupdate/SceneSplash.h"

#include <memory>

#include <engine/Director.h>

#include "MyApp.h"
#include "framework_extend/display.h"
#include "game.h"

namespace {

SceneSplash::Hooks defaultHooks() {
    SceneSplash::Hooks h;
    h.pullChannelSwitches = [](std::function<void()> done) { done(); };
    h.checkVersion = [](std::function<void(nlohmann::json)> done) { done(nlohmann::json::object()); };
    return h;
}

}  // namespace

SceneSplash::Hooks& SceneSplash::hooks() {
    static Hooks h = defaultHooks();
    return h;
}

void SceneSplash::resetHooks() { hooks() = defaultHooks(); }

std::shared_ptr<SceneSplash> SceneSplash::create() { return std::make_shared<SceneSplash>(); }

SceneSplash::SceneSplash() { setName(kName); }

void SceneSplash::onEnter() {
    engine::Scene::onEnter();
    if (entered_) return;
    entered_ = true;
    game.broadLayer = display::addOverlay(*this, 3);
    game.tipLayer = display::addOverlay(*this, 3);
    game.alertLayer = display::addOverlay(*this, 5);
    game.toastLayer = display::addOverlay(*this, 4);
    game.animalLayer = display::addOverlay(*this, 2);
    layer_ = LayerSplash::create();
    game.curLayer = layer_;
    addChild(layer_, 1);
}

std::shared_ptr<LayerSplash> LayerSplash::create() {
    auto layer = std::make_shared<LayerSplash>();
    const engine::Size size = engine::Director::instance().designSize();
    layer->addChild(engine::LayerColor::create({20, 70, 50, 255}));
    display::LabelOptions look;
    look.align = engine::TextStyle::HAlign::Center;
    look.x = size.width / 2;
    look.y = size.height / 2 + 20;
    auto title = display::newTTFLabel("三张牌", 48, look);
    title->setAnchorPoint({0.5f, 0.5f});
    layer->addChild(title);
    return layer;
}

void LayerSplash::onEnter() {
    MainLayer::onEnter();
    if (begun_) return;
    begun_ = true;
    std::weak_ptr<LayerSplash> self = std::static_pointer_cast<LayerSplash>(shared_from_this());
    SceneSplash::hooks().pullChannelSwitches([self] {
        auto layer = self.lock();
        if (!layer || game.currentScene) return;
        SceneSplash::hooks().checkVersion([self](nlohmann::json answer) {
            auto layer = self.lock();
            if (!layer || game.currentScene) return;
            game.respData = nlohmann::json::object();
            if (answer.is_object()) game.respData = std::move(answer);
            layer->afterChecks();
        });
    });
}

void LayerSplash::afterChecks() {
    if (startedGame_ || game.currentScene || !app) return;
    startedGame_ = true;
    app->startGame();
}
