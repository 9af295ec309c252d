/*
 * Owns the frame loop's state: the running scene, the scheduler, actions, touches and events, and
 * the mapping from screen pixels to design units. Each frame() first switches to a pending scene,
 * then advances the scheduler by the clock, then draws if there is a renderer and something to
 * show. A fake clock drives frame() itself through an attached stepper; input arrives through the
 * handle methods.
 */
#include "engine/Director.h"

#include <limits>

#include "engine/Animation.h"
#include "engine/ErrorBoundary.h"
#include "engine/Node.h"
#include "engine/Redraw.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace engine {

Director& Director::instance() {
    // Never destroyed: nodes kept in globals may outlive any static of ours.
    static Director* director = new Director();
    return *director;
}

Director::Director() : actions_(scheduler_) {
    actionTick_ = scheduler_.scheduleUpdate([this](double) { actions_.update(); },
                                            std::numeric_limits<int>::min());
    clockOffset_ = clock_->now();
}

void Director::reset() {
    hasPending_ = false;
    pending_.reset();
    if (auto old = std::move(running_)) {
        // running_ is already empty while the old scene's exit code runs.
        running_.reset();
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    touches_.reset();
    events_.removeAllListeners();
    actions_.reset();
    scheduler_.reset();
    // The scheduler's reset drops its entries, so the tick that drives the actions is registered
    // again.
    actionTick_ = scheduler_.scheduleUpdate([this](double) { actions_.update(); },
                                            std::numeric_limits<int>::min());
    SpriteFrameCache::instance().removeAll();
    AnimationCache::instance().removeAll();
    renderer_ = nullptr;
    frameSize_ = designSize();
    detachClock();
    clock_ = &realClock_;
    // The offset lets the scheduler go on from its own time without a jump. With the clock at 500
    // and the scheduler at 12 it is 488, so clock 500.5 becomes 12.5.
    clockOffset_ = clock_->now() - scheduler_.now();
    ending_ = false;
    frames_ = 0;
    skipUnchanged_ = false;
    idleWork_ = nullptr;
    redraw::request();
}

void Director::detachClock() {
    // The stepper captures this director, so the old clock must let go of it before another takes
    // over.
    if (fakeClock_) fakeClock_->detach(stepperHandle_);
    fakeClock_ = nullptr;
    stepperHandle_ = 0;
}

void Director::setClock(Clock& clock) {
    detachClock();
    clock_ = &clock;
    clockOffset_ = clock.now() - scheduler_.now();
    if (auto* fake = dynamic_cast<FakeClock*>(&clock)) {
        fakeClock_ = fake;
        stepperHandle_ = fake->attach([this] { frame(); });
    }
}

void Director::setRenderer(Renderer* renderer) {
    renderer_ = renderer;
    redraw::request();
}

void Director::setFrameSize(Size pixels) {
    frameSize_ = pixels;
    redraw::request();
}

void Director::setSkipUnchangedFrames(bool skip) {
    skipUnchanged_ = skip;
    redraw::request();
}

float Director::contentScaleFactor() const {
    return frameSize_.height > 0 ? frameSize_.height / designSize().height : 1.0f;
}

Size Director::visibleSize() const {
    if (frameSize_.height <= 0 || frameSize_.width <= 0) return designSize();
    // The design height always fills the frame and the width follows. A 2400x1280 frame on a
    // 960x640 design has factor 2 and a visible width of 1200.
    return {frameSize_.width / contentScaleFactor(), designSize().height};
}

// Negative when the frame is wider than the design: (960 - 1200) / 2 = -120, which keeps the
// design centred.
Vec2 Director::visibleOrigin() const { return {(designSize().width - visibleSize().width) / 2, 0}; }

Vec2 Director::screenToDesign(Vec2 p) const {
    const float f = contentScaleFactor();
    // Screen y runs down and design y runs up. In the same example the top left pixel (0, 0)
    // becomes (-120, 640).
    return {p.x / f + visibleOrigin().x, designSize().height - p.y / f};
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    pending_ = std::move(scene);
    hasPending_ = true;
    switchToPending();
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
    // The switch waits for the next frame(), so a scene may ask for its own replacement from
    // inside a callback.
    pending_ = std::move(scene);
    hasPending_ = true;
}

void Director::switchToPending() {
    if (!hasPending_) return;
    std::shared_ptr<Scene> next = std::move(pending_);
    pending_.reset();
    // Cleared before any scene code runs, so a replaceScene() from onExit() or onEnter() stays
    // queued for the next frame.
    hasPending_ = false;
    std::shared_ptr<Scene> old = running_;
    if (old == next) return;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    running_ = next;
    redraw::request();
    touches_.reset();
    if (next && !next->isRunning()) next->onEnter();
}

void Director::frame() {
    ++frames_;
    // Scenes' enter and exit code and nodes' drawing are callbacks too; timers, updates and
    // actions are guarded one by one inside the scheduler.
    errors::guard("scene change", [this] { switchToPending(); });
    scheduler_.advanceTo(clock_->now() - clockOffset_);
    if (!renderer_) return;
    // take() stands first so that it is called even when skipping is off.
    if (!redraw::take() && skipUnchanged_) return;
    renderer_->beginFrame({0, 0, 0, 255});
    if (auto scene = running_) errors::guard("draw", [&] { scene->visit(*renderer_, AffineTransform{}, 255); });
    renderer_->endFrame();
}

void Director::handleTouch(const TouchEvent& e) {
    auto scene = running_;
    if (!scene) return;
    redraw::request();
    touches_.dispatchTouch(scene.get(), e.phase, e.id, screenToDesign(e.screen));
}

void Director::handleKey(const KeyEvent& e) {
    redraw::request();
    auto scene = running_;
    if (scene && e.released) touches_.dispatchKey(scene.get(), e);
}

void Director::handleAppEvent(AppEvent e) {
    events_.dispatch(e == AppEvent::EnterBackground ? "app_enter_background" : "app_enter_foreground");
}

}  // namespace engine
