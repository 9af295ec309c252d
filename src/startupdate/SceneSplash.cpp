/*
 * Builds the splash screen and drives the start-up chain behind it. Entering the layer loads the
 * channel switches; their return hooks the layer's handlers onto the shared LayerUpdate and starts
 * it, and its end result calls the startGame hook. Progress handlers move the bar and status text,
 * which exist only in ordinary mode, so they test `loadingLayer` first. The Back key runs beside
 * this chain and leads to an exit prompt, tracked in `popview` so that no second one opens.
 */
#include "startupdate/SceneSplash.h"

#include <cmath>
#include <memory>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Sprite.h>

#include "JavaUtils.h"
#include "const.h"
#include "framework_extend/NodeEx.h"
#include "game.h"
#include "startupdate/ChannelConfig.h"
#include "startupdate/DialogBack.h"
#include "startupdate/Installer.h"
#include "startupdate/SplashHooks.h"
#include "startupdate/StartupTexts.h"
#include "update/LayerLoading.h"
#include "update/LayerUpdate.h"
#include "utils/UserSettings.h"

namespace {

constexpr const char* kBackground = "splash/splash_bg.jpg";
constexpr const char* kThirdLoginButton = "texture/login/thirdLogin.png";
constexpr const char* kBarFolder = "texture/common";
constexpr float kStatusDrop = 160;
constexpr int kStatusZ = 15000;
constexpr double kFirstMoveSeconds = 10;
constexpr float kLoginFrom = 70, kLoginTo = 95;
constexpr double kLoginMoveSeconds = 3;
constexpr float kAfterCheckBarTarget = 90;
// `dots_` starts at 3, the text the label is made with, so the first tick wraps to index 0 and
// blanks the dots.
constexpr const char* kDots[] = {"", ".", "..", "..."};

// The visible area need not begin at 0,0: origin (0, 40) with size 1280 x 640 gives (640, 360).
engine::Vec2 centre() {
    auto& d = engine::Director::instance();
    const engine::Vec2 o = d.visibleOrigin();
    const engine::Size s = d.visibleSize();
    return {o.x + s.width / 2, o.y + s.height / 2};
}

// An answer that is no object gives false, and with it the login wording of the exit prompt.
// Otherwise a `hot_position` of 2 is enough by itself, and so is either flag.
bool updating(const nlohmann::json& answer) {
    if (!answer.is_object()) return false;
    auto position = answer.find("hot_position");
    if (position != answer.end() && engine::wholeNumber(*position) == 2) return true;
    for (const char* key : {"hot_flag", "strong_flag"}) {
        auto it = answer.find(key);
        if (it != answer.end() && utils::flagOn(*it)) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<SceneSplash> SceneSplash::create() { return std::make_shared<SceneSplash>(); }

SceneSplash::SceneSplash() { setName(kName); }

void SceneSplash::onEnter() {
    engine::Scene::onEnter();
    // Entering again must not build a second set of overlays and a second layer, which would
    // replace the ones `game` points to.
    if (entered_) return;
    entered_ = true;
    game.broadLayer = display::addOverlay(*this, 3);
    game.tipLayer = display::addOverlay(*this, 3);
    game.toastLayer = display::addOverlay(*this, 4);
    game.alertLayer = display::addOverlay(*this, 5);
    game.animalLayer = display::addOverlay(*this, 2);
    layer_ = LayerSplash::create();
    game.curLayer = layer_;
    addChild(layer_, 1);
}

// The fresh layer carries its own `begun_` and `startedGame_`, so the chain can run again from the
// channel switches.
void SceneSplash::reload() {
    removeAllChildren();
    layer_ = LayerSplash::create();
    addChild(layer_, 1);
}

std::shared_ptr<LayerSplash> LayerSplash::create(engine::NodePtr colorLayer) {
    auto layer = std::make_shared<LayerSplash>();
    layer->colorLayer = std::move(colorLayer);
    layer->lastPer = PROGRESS_UPDATE;
    layer->backKey_ = engine::KeyListener::create();
    // The layer owns the listener, so a strong pointer in the handler would keep both alive for
    // good.
    std::weak_ptr<LayerSplash> weak = layer;
    layer->backKey_->onReleased = [weak](engine::KeyEvent::Key key) {
        auto self = weak.lock();
        return self && key == engine::KeyEvent::Key::Back && self->onKeypadClicked();
    };
    layer->addKeyListener(layer->backKey_);
    // Runs here and not in a constructor because the external-login branch calls
    // shared_from_this(), which needs an owning shared_ptr to exist already.
    layer->initView();
    return layer;
}

void LayerSplash::initView() {
    const engine::Vec2 c = centre();
    auto background = engine::Sprite::create(kBackground);
    background->setPosition(c);
    addChild(background);

    if (game.LoginThird == "f") {
        loadingLayer = LayerLoading::create(true, 1, 0, kBarFolder);
        addChild(loadingLayer, 10);
        display::LabelOptions look;
        look.align = engine::TextStyle::HAlign::Left;
        loadDetailLb = display::newTTFLabel(std::string(defaultLanguage), 20, look);
        loadDetailLb->setAnchorPoint({0.5f, 0.5f});
        loadDetailLb->setPosition({c.x, c.y - kStatusDrop});
        addChild(loadDetailLb, kStatusZ);
    } else {
        thirdLoginBtn = engine::Button::create(kThirdLoginButton);
        thirdLoginBtn->setPosition({c.x + 180, c.y - 200});
        thirdLoginBtn->setTouchCallback([](engine::Widget& sender, engine::Widget::TouchEventType type) {
            if (type == engine::Widget::TouchEventType::Began) sender.setOpacity(180);
            if (type == engine::Widget::TouchEventType::Ended || type == engine::Widget::TouchEventType::Canceled)
                sender.setOpacity(255);
        });
        thirdLoginBtn->setClickCallback([](engine::Widget&) { splash::hooks().externalLogin(); });
        addChild(thirdLoginBtn, 999);

        auto loading = display::newTTFLabel("加载中", 20);
        loading->setAnchorPoint({1, 0.5f});
        // The word ends at c.x + 20 and the dots begin at c.x + 22, each anchored on that edge, so
        // the word stands still while the dots change width.
        loading->setPosition({c.x + 20, c.y - kStatusDrop});
        addChild(loading, kStatusZ);
        display::LabelOptions left;
        left.align = engine::TextStyle::HAlign::Left;
        dotsLb = display::newTTFLabel(kDots[3], 20, left);
        dotsLb->setAnchorPoint({0, 0.5f});
        dotsLb->setPosition({c.x + 22, c.y - kStatusDrop});
        addChild(dotsLb, kStatusZ);
        std::weak_ptr<LayerSplash> weak = std::static_pointer_cast<LayerSplash>(shared_from_this());
        NodeEx::setInterval(
            *this,
            [weak] {
                auto self = weak.lock();
                if (!self) return;
                self->dots_ = (self->dots_ + 1) % 4;
                self->dotsLb->setString(kDots[self->dots_]);
            },
            DOTS_STEP);
    }

    const engine::Size size = engine::Director::instance().visibleSize();
    const engine::Vec2 origin = engine::Director::instance().visibleOrigin();
    versionLb = display::newTTFLabel(utils::getFullVersionDesc(), 16);
    versionLb->setAnchorPoint({1, 1});
    versionLb->setPosition({origin.x + size.width - 10, origin.y + size.height - 8});
    addChild(versionLb, 20);
}

void LayerSplash::onEnter() {
    MainLayer::onEnter();
    // The chain is begun once per layer; entering again neither resets the bar nor loads the
    // switches anew.
    if (begun_) return;
    begun_ = true;
    if (loadingLayer) {
        loadingLayer->setPercentage(0);
        loadingLayer->onProgress(kFirstMoveSeconds, PROGRESS_UPDATE);
    }
    std::weak_ptr<LayerSplash> weak = std::static_pointer_cast<LayerSplash>(shared_from_this());
    // Kept in a member so that the loader lives on after this method returns.
    channelConfig_ = ChannelConfig::create();
    channelConfig_->loadRemote([weak](bool flag) {
        if (auto self = weak.lock()) self->onPullChannelConfigsReturn_(flag);
    });
}

// The flag is ignored: the version check starts whatever the switches' result. LayerUpdate is
// shared, so the handlers set here replace those of an earlier splash layer.
void LayerSplash::onPullChannelConfigsReturn_(bool /*flag*/) {
    if (game.currentScene) return;
    std::weak_ptr<LayerSplash> weak = std::static_pointer_cast<LayerSplash>(shared_from_this());
    const std::shared_ptr<LayerUpdate>& update = LayerUpdate::shared();
    update->endLoadCallBack = [weak](int code) {
        if (auto self = weak.lock()) self->onLoadResultEvent_(code);
    };
    update->apkLoadCallBack = [weak](std::optional<double> seconds) {
        if (auto self = weak.lock()) self->onApkLoadEvent_(seconds);
    };
    update->progressLoadCallBack = [weak] {
        if (auto self = weak.lock()) self->onProgress_();
    };
    // Started last, so a result delivered during start() already finds its handlers.
    update->start();
}

// The code is ignored as well: each result that arrives here leads on to the login.
void LayerSplash::onLoadResultEvent_(int /*code*/) {
    if (game.currentScene) return;
    // However fast the login answers, the splash stays until its bar has made this move.
    if (loadingLayer) display::holdSceneChanges(shared_from_this(), kLoginMoveSeconds);
    if (!startedGame_ && splash::hooks().startGame) {
        // Set before the call, so a result arriving from within startGame cannot start the game
        // twice. With an empty hook it stays false, and a later result may still start it.
        startedGame_ = true;
        splash::hooks().startGame();
    }
    if (!loadingLayer) return;  // external-login mode shows no progress
    loadDetailLb->setString(std::string(LoadingLanguage::PROGRESS_CONNECT_SUCCESS));
    loadDetailLb->setVisible(true);
    loadingLayer->setVisible(true);
    // The earlier timed move is dropped before the jump to 70, so that it does not go on driving
    // the bar beside the new move to 95.
    loadingLayer->clearProgressAction();
    loadingLayer->setPercentage(kLoginFrom);
    loadingLayer->onProgress(kLoginMoveSeconds, kLoginTo);
}

// With seconds, the bar runs to 90 in that time. Without, bar and text are hidden until
// onLoadResultEvent_ shows them again.
void LayerSplash::onApkLoadEvent_(std::optional<double> seconds) {
    if (!loadingLayer) return;
    if (seconds) {
        loadingLayer->onProgress(*seconds, kAfterCheckBarTarget);
        loadDetailLb->setVisible(true);
        return;
    }
    loadingLayer->setVisible(false);
    loadDetailLb->setVisible(false);
}

void LayerSplash::onProgress_(const nlohmann::json& event, std::optional<double> floor) {
    if (game.currentScene || !loadingLayer) return;
    const std::string updating(LoadingLanguage::UPDATEING);
    // The version check's progress handler passes no event, so it only sets the text and leaves
    // the bar alone.
    if (!event.is_object()) {
        loadDetailLb->setString(updating);
        return;
    }
    const double total = event.value("dltotal", 0.0);
    const double done = event.value("downloaded_size", 0.0);
    // An absent or zero total counts as 0 percent and avoids the division.
    double percent = total > 0 ? done / total * 100 : 0;
    // The figure never falls back. With `lastPer` 40, 30 of 100 bytes still shows 40; a floor of
    // 55 then shows 55 but is not kept, so the next event is measured against 40 again.
    if (percent < lastPer) percent = lastPer;
    lastPer = percent;
    if (floor && *floor > percent) percent = *floor;
    loadingLayer->clearProgressAction();
    if (percent < 100) {
        loadingLayer->setPercentage(static_cast<float>(percent));
        loadDetailLb->setString(updating + std::to_string(static_cast<int>(percent)) + "%");
    } else {
        // At 100 the bar stays where it was and the text loses its number; below that the number
        // is cut, so 99.9 reads 99%.
        loadDetailLb->setString(updating);
    }
}

bool LayerSplash::onKeypadClicked() {
    // Back on an open prompt closes it. Removing it this way does not go through the prompt's own
    // callbacks, so `popview` is cleared by hand.
    if (popview) {
        popview->removeFromParent();
        popview = nullptr;
        return true;
    }
    std::weak_ptr<LayerSplash> weak = std::static_pointer_cast<LayerSplash>(shared_from_this());
    utils::threeExit([weak](const std::optional<std::string>& answer) {
        auto self = weak.lock();
        // The answer "true" means no prompt is wanted; an absent answer or any other text opens
        // it.
        if (!self || (answer && *answer == "true")) return;
        self->openExitPrompt();
    });
    return true;
}

void LayerSplash::openExitPrompt() {
    // Tested again here because the answer may come later, when another press has already opened a
    // prompt.
    if (!game.tipLayer || popview) return;
    const bool inUpdate = updating(game.respData);
    std::weak_ptr<LayerSplash> weak = std::static_pointer_cast<LayerSplash>(shared_from_this());
    // Weak because the layer holds the prompt through `popview` while the prompt holds this
    // callback.
    auto forget = [weak] {
        if (auto self = weak.lock()) self->popview = nullptr;
    };
    // The yellow button exits and the green one continues. As notClose is absent, an outside tap
    // also closes the prompt and runs `forget`, so `popview` does not keep a closed dialog.
    auto prompt = startupdate::DialogBack::create(
        [] { endApplication(); },
        std::string(inUpdate ? LoadingLanguage::IN_UPDATEING : LoadingLanguage::IN_LOGINING),
        std::string(inUpdate ? LoadingLanguage::CONTIUNUE_UPDATE : LoadingLanguage::CONTIUNUE_LOGIN), forget,
        std::nullopt, std::string(LoadingLanguage::EXIT_GAME));
    popview = prompt;
    game.tipLayer->addChild(prompt, POPUP_Z);
}
