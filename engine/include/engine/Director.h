#pragma once
// The one director of the process: owns the scheduler, the action manager, the event
// dispatcher and input dispatch, runs the scenes and drives frames from a clock.
//
// Screen: design size 800 x 480 scaled to a fixed height. The visible area is as wide as
// the frame's aspect allows and centred on the design area, so visibleOrigin().x is
// negative on frames wider than 5:3. Design points: origin bottom left, y up.

#include <functional>
#include <memory>

#include "engine/ActionManager.h"
#include "engine/Clock.h"
#include "engine/EventDispatcher.h"
#include "engine/Geometry.h"
#include "engine/InputEvent.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"

namespace engine {

class Renderer;
class Scene;

class Director {
public:
    static Director& instance();

    // Drops the scenes (they exit and are cleaned up), timers, actions, listeners, the
    // sprite-frame and animation caches and the renderer, and goes back to the real clock.
    // Call it before a FakeClock given to setClock goes away.
    void reset();

    // RealClock by default; a FakeClock gets a stepper attached so clock.advance() runs
    // frames. Scheduler time continues from where it is.
    void setClock(Clock& clock);
    Clock& clock() const { return *clock_; }
    Scheduler& scheduler() { return scheduler_; }
    ActionManager& actionManager() { return actions_; }
    EventDispatcher& eventDispatcher() { return events_; }

    void setRenderer(Renderer* renderer);
    Renderer* renderer() const { return renderer_; }

    void setFrameSize(Size pixels);
    Size frameSize() const { return frameSize_; }
    Size designSize() const { return {800, 480}; }
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    float contentScaleFactor() const;
    Vec2 screenToDesign(Vec2 pixelsTopLeft) const;
    double animationInterval() const { return 1.0 / 30.0; }

    // Makes the scene the running one at once (it enters now).
    void runWithScene(std::shared_ptr<Scene> scene);
    // Takes effect at the start of the next frame: the old scene exits and is cleaned up,
    // then the new one enters. Several calls before a frame: the last one wins.
    void replaceScene(std::shared_ptr<Scene> scene);
    std::shared_ptr<Scene> runningScene() const { return running_; }

    // One frame: the pending scene, scheduler.advanceTo(clock time), then drawing.
    void frame();
    // When on, a frame draws (and presents) only when something may have changed since the
    // last drawn one (see engine/Redraw.h); the window turns it on. Off after reset().
    void setSkipUnchangedFrames(bool skip);
    bool skipsUnchangedFrames() const { return skipUnchanged_; }
    std::uint64_t frameCount() const { return frames_; }

    void handleTouch(const TouchEvent& e);
    void handleKey(const KeyEvent& e);
    // "app_enter_background" / "app_enter_foreground" through the event dispatcher.
    void handleAppEvent(AppEvent e);

    void end() { ending_ = true; }
    bool isEnding() const { return ending_; }

    // What the frame loop may do while it waits for the next frame instead of sleeping: given
    // the seconds left, it waits at most that long for something to arrive and handles it;
    // false when it has nothing to wait for, and the loop sleeps. None after reset().
    using IdleWork = std::function<bool(double seconds)>;
    void setIdleWork(IdleWork work) { idleWork_ = std::move(work); }
    const IdleWork& idleWork() const { return idleWork_; }

private:
    Director();
    void detachClock();
    void switchToPending();

    RealClock realClock_;
    Clock* clock_ = &realClock_;
    FakeClock* fakeClock_ = nullptr;
    int stepperHandle_ = 0;
    double clockOffset_ = 0;  // scheduler time = clock time - offset

    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher events_;
    TouchDispatcher touches_;
    TimerHandle actionTick_ = 0;

    Renderer* renderer_ = nullptr;
    Size frameSize_{800, 480};

    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> pending_;
    bool hasPending_ = false;
    bool ending_ = false;
    bool skipUnchanged_ = false;
    IdleWork idleWork_;
    std::uint64_t frames_ = 0;
};

}  // namespace engine
