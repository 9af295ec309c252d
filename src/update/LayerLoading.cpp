/*
 * Builds the update dialog, or just the layer for a bar, and drives the bar and the install
 * button. Everything visible hangs on `inner`, which sits at the screen centre, so positions are
 * offsets from there and scale with it. The bar is made on demand: both ways of moving it go
 * through initProgress(). The install button waits disabled until enableInstall() is called, and a
 * press hands the package to the installer. The texts come from `game.respData`, which must be
 * filled before the dialog is created.
 */
#include "update/LayerLoading.h"
#include <engine/Json.h>

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/TouchDispatcher.h>

#include "LanguageConfig.h"
#include "config.h"
#include "framework_extend/display.h"
#include "game.h"
#include "startupdate/Installer.h"
#include "update/UpdateNotes.h"

namespace {

constexpr engine::Size kFrame{480, 380};
constexpr engine::Size kBox{450, 180};
constexpr float kBarDialogY = -110;
constexpr float kBarOnlyDrop = 130;
constexpr float kBarBgOnlyDrop = 135;
constexpr engine::Color3B kTitleColour{242, 237, 162};
constexpr engine::Color3B kBlack{0, 0, 0};
constexpr engine::Color3B kNameColour{125, 8, 8};
constexpr int kPulseTag = 7301;

engine::Vec2 screenCentre() {
    auto& director = engine::Director::instance();
    const engine::Vec2 o = director.visibleOrigin();
    const engine::Size s = director.visibleSize();
    return {o.x + s.width / 2, o.y + s.height / 2};
}

// The anchor {0, 1} makes `at` the top-left corner of the text, so lines are stacked by lowering
// y.
std::shared_ptr<display::TTFLabel> label(const std::string& text, float size, engine::Vec2 at,
                                         engine::Color3B colour = {255, 255, 255}, engine::Size bounds = {}) {
    display::LabelOptions look;
    look.color = colour;
    look.dimensions = bounds;
    auto l = display::newTTFLabel(text, size, look);
    l->setAnchorPoint({0, 1});
    l->setPosition(at);
    return l;
}


}  // namespace

// The dialog is built after make_shared because buildDialog() calls shared_from_this(), which
// needs an owning pointer and would throw inside the constructor.
std::shared_ptr<LayerLoading> LayerLoading::create(bool barOnly, float scale, long long /*totalSize*/,
                                                   const std::string& folder) {
    auto layer = std::make_shared<LayerLoading>(barOnly, scale, folder);
    if (!barOnly) layer->buildDialog();
    return layer;
}

LayerLoading::LayerLoading(bool barOnly, float scale, const std::string& folder)
    : engine::LayerColor(engine::Color4B{0, 0, 0, kDim}), barOnly_(barOnly), imgUrl_(folder) {
    inner = engine::Node::create();
    inner->setScale(scale);
    inner->setPosition(screenCentre());
    addChild(inner, 1);
}

void LayerLoading::buildDialog() {
    // The dialog is modal: nothing under it takes a touch.
    auto swallow = engine::TouchListener::create();
    swallow->swallow = true;
    swallow->hitTest = false;
    addTouchListener(swallow);

    myProgressPopBg = engine::Scale9Sprite::create("texture/common/pop_bg.png", {}, kFrame);
    myProgressPopBg->setContentSize(kFrame);
    myProgressPopBg->setAnchorPoint({0.5f, 0.5f});
    inner->addChild(myProgressPopBg);
    auto box = engine::Scale9Sprite::create("texture/common/box_bg.png", {}, kBox);
    box->setContentSize(kBox);
    box->setAnchorPoint({0.5f, 0.5f});
    box->setPosition({0, 10});
    inner->addChild(box);

    auto logo = engine::Sprite::create("texture/common/gameLogo.png");
    logo->setScale(1.15f);
    logo->setPosition({-170, 140});
    inner->addChild(logo);
    auto name = label(std::string(Language::get("GAME_NAME")), 22, {-110, 153}, kNameColour);
    inner->addChild(name);

    const nlohmann::json& answer = game.respData;
    // Without a host in the answer the installed version stands in, and both labels show the same
    // text.
    std::string newest = engine::stringField(answer, "host");
    if (newest.empty()) newest = VERSION_HOST;
    inner->addChild(label("最新版本 : " + newest, 20, {-210, 95}));
    inner->addChild(label("您的版本 : " + VERSION_HOST, 20, {30, 95}));

    const UpdateNotes notes = splitUpdateNotes(engine::stringField(answer, "Max_hot_detail"));
    // With a title at 65 the body starts at 65 - 28 = 37; without one it moves up to 65. The body
    // is 420 wide, from x -210 to 210, inside the 450 wide box.
    float y = 65;
    if (!notes.title.empty()) {
        auto title = label(notes.title, 22, {-210, y}, kTitleColour);
        title->setName("notesTitle");
        inner->addChild(title);
        y -= 28;
    }
    auto body = label(notes.body, 20, {-210, y}, {255, 255, 255}, {420, 0});
    body->setName("notesBody");
    inner->addChild(body);

    loadButton = engine::Button::create("splash/button_yellow.png");
    loadButton->setTitleText(kInstallLabel);
    loadButton->setTitleFontSize(24);
    loadButton->setTitleColor(kBlack);
    loadButton->setPosition({0, -155});
    loadButton->setEnabled(false);
    loadButton->setOpacity(kDisabledOpacity);
    // The layer holds the buttons and the buttons hold these callbacks; a strong pointer here
    // would close a cycle and keep the layer alive after its removal.
    std::weak_ptr<LayerLoading> weak = std::static_pointer_cast<LayerLoading>(shared_from_this());
    loadButton->setClickCallback([weak](engine::Widget&) {
        if (auto self = weak.lock()) self->onInstall();
    });
    inner->addChild(loadButton, 2);

    if (game.currentScene) {
        closeButton = engine::Button::create("texture/common/pop_close.png");
        closeButton->setPosition({kFrame.width / 2 - 20, kFrame.height / 2 - 20});
        closeButton->setClickCallback([weak](engine::Widget&) {
            if (auto self = weak.lock()) self->removeFromParent();
        });
        inner->addChild(closeButton, 3);
    }
    initProgress();
    setPercentage(0);
}

// The button is disabled for kInstallRest seconds, so repeated taps do not open the installer
// again. The delayed step holds the button weakly and does nothing if it has gone by then.
void LayerLoading::onInstall() {
    utils::openFileByJava(game.apkFilePath);
    loadButton->setEnabled(false);
    loadButton->setOpacity(kDisabledOpacity);
    std::weak_ptr<engine::Button> button = loadButton;
    scheduleOnce(
        [button] {
            if (auto b = button.lock()) {
                b->setEnabled(true);
                b->setOpacity(255);
            }
        },
        kInstallRest);
}

// May be called any number of times: the sprites are created once, while position and visibility
// are set again on each call. `inner` must exist already.
void LayerLoading::initProgress() {
    if (!myProgress) {
        myProgressBg = engine::Sprite::create(imgUrl_ + "/loading_bar_bg.png");
        myProgress = engine::ProgressTimer::create(engine::Sprite::create(imgUrl_ + "/loading_bar.png"));
        myProgress->setType(engine::ProgressTimer::Type::Bar);
        // The midpoint at the left edge and a change rate of x only make the bar fill from left to
        // right at full height.
        myProgress->setMidpoint({0, 0.5f});
        myProgress->setBarChangeRate({1, 0});
        inner->addChild(myProgressBg, 1);
        inner->addChild(myProgress, 2);
    }
    if (barOnly_) {
        myProgressBg->setPosition({0, -kBarBgOnlyDrop});
        myProgress->setPosition({0, -kBarOnlyDrop});
    } else {
        myProgressBg->setPosition({0, kBarDialogY});
        myProgress->setPosition({0, kBarDialogY});
    }
    myProgressBg->setVisible(true);
    myProgress->setVisible(true);
}

// The earlier action is stopped first; otherwise two ProgressTo actions would set the percentage
// of the same bar.
void LayerLoading::onProgress(double seconds, float percent) {
    initProgress();
    clearProgressAction();
    myProgressAction = myProgress->runAction(engine::ProgressTo::create(seconds, percent));
}

// Resetting the pointer also makes progressRunning() answer false. The bar stays at the percentage
// it had reached.
void LayerLoading::clearProgressAction() {
    if (myProgressAction && myProgress) myProgress->stopAction(myProgressAction);
    myProgressAction = nullptr;
}

// Does not stop a running onProgress() action, which would go on to overwrite this value. Call
// clearProgressAction() first when the value has to stay.
void LayerLoading::setPercentage(float percent) {
    initProgress();
    myProgress->setPercentage(percent);
}

// In bar-only mode there is no install button, so nothing happens.
void LayerLoading::enableInstall() {
    if (!loadButton) return;
    loadButton->setEnabled(true);
    loadButton->setOpacity(255);
}

// The tag marks the running pulse, so a second call finds it and does not stack another one on the
// same button.
void LayerLoading::setScaleAction() {
    if (!loadButton || loadButton->getActionByTag(kPulseTag)) return;
    auto pulse = engine::RepeatForever::create(engine::Sequence::create(
        {engine::ScaleTo::create(1, 1.05f), engine::ScaleTo::create(1, 0.95f)}));
    pulse->setTag(kPulseTag);
    loadButton->runAction(pulse);
}
