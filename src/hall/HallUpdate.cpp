/*
 * Connects the lobby layer to the full-package update through flags and objects kept in `game`.
 * Building the layer adds the button if a package is already marked ready, then runs the check
 * once per run, which leaves the LayerUpdate in game.update. A tap on the button and
 * showUpdateDialog both end in the same dialog routine, which does nothing until that object
 * exists.
 */
#include "hall/HallUpdate.h"

#include <string>
#include <vector>

#include <engine/Actions.h>
#include <engine/Animation.h>
#include <engine/Button.h>
#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "game.h"
#include "hall/ListScreenFrame.h"
#include "startupdate/Installer.h"
#include "update/LayerLoading.h"
#include "update/LayerUpdate.h"

namespace HallUpdate {
namespace {

constexpr float kTopRowInset = 40;

// Asks for the loading dialog only after initView and gives up quietly when there is none. The
// dialog is then put straight into its finished state, at 100 percent with install enabled.
void openReadyDialog() {
    const std::shared_ptr<LayerUpdate>& update = game.update;
    if (!update) return;
    update->initView();
    auto dialog = update->loading();
    if (!dialog) return;
    dialog->enableInstall();
    dialog->clearProgressAction();
    dialog->setPercentage(100);
    dialog->setScaleAction();
}

// Built once and then served from the cache under kAnimation. Five frames at 0.2 seconds make a
// loop of one second. The atlas with these frames has to be loaded first, as addUpdateAnim does.
engine::AnimationPtr buttonAnimation() {
    auto& cache = engine::AnimationCache::instance();
    if (auto cached = cache.getAnimation(kAnimation)) return cached;
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i) names.push_back("updateVersion" + std::to_string(i) + ".png");
    auto animation = engine::Animation::createWithFrameNames(names, kFrameDelay);
    cache.addAnimation(animation, kAnimation);
    return animation;
}

}  // namespace

void onLayerBuilt(engine::Node& layer) {
    // A failure is logged and the lobby still gets built. If the button step throws, the check is
    // skipped but its flag stays unset, so the next build tries again.
    try {
        if (game.addUpdateAnim) addUpdateAnim(layer);
        if (!game.checkUpdate) checkUpdate();
    } catch (const std::exception& e) {
        ENGINE_LOG(Warn) << "lobby update check: " << e.what();
    }
}

void checkUpdate() {
    // Set before anything can return or throw, so a missing link or a failed check is not repeated
    // when the lobby is rebuilt.
    game.checkUpdate = true;
    // The iterator is dereferenced only after the answer has proved to be an object that holds the
    // key; a null answer stops at the first test.
    auto link = game.respData.is_object() ? game.respData.find("hostUrl") : game.respData.end();
    if (!game.respData.is_object() || link == game.respData.end() || !link->is_string() ||
        link->get<std::string>().empty())
        return;
    game.update = LayerUpdate::shared();
    utils::downNowHostApk(nullptr, true);
}

void addUpdateAnim(engine::Node& layer) {
    // The child name serves as the marker, so repeated calls leave a single button.
    if (layer.getChildByName(kButtonName)) return;
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kAtlas);
    auto button = engine::Button::create("#updateVersion1.png");
    button->setName(kButtonName);
    button->setScale(kButtonScale);
    hall::dimWhilePressed(*button);  // as every lobby button
    // The lobby layer stands at the visible area's origin already.
    const engine::Size size = engine::Director::instance().visibleSize();
    button->setPosition({kButtonX, size.height - kTopRowInset});
    auto glow = engine::Sprite::create("#updateVersion1.png");
    glow->setPosition({button->contentSize().width / 2, button->contentSize().height / 2});
    glow->runAction(engine::RepeatForever::create(engine::Animate::create(buttonAnimation())));
    button->addChild(glow);
    // The button owns this callback, so a strong pointer to itself in the capture would keep it
    // alive for good.
    std::weak_ptr<engine::Button> weak = button;
    button->setClickCallback([weak](engine::Widget&) {
        auto self = weak.lock();
        if (!self) return;
        // The button rests for kTapRest, one second, so a quick second tap does not run the dialog
        // setup twice.
        self->setEnabled(false);
        self->scheduleOnce(
            [weak] {
                if (auto b = weak.lock()) b->setEnabled(true);
            },
            kTapRest);
        openReadyDialog();
    });
    layer.addChild(button, 10);
}

void showUpdateDialog() {
    if (game.addUpdateAnim && game.update) openReadyDialog();
}

}  // namespace HallUpdate
