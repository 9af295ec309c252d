#pragma once
// The timed actions: motion, scale, fade, rotation, tint, blink, delays, callbacks,
// composition (sequence, spawn, repeat) and easing. Make them with create(); each run
// needs its own object (clone() to run the same action on several nodes).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"

namespace engine {

class MoveTo : public ActionInterval {
public:
    static std::shared_ptr<MoveTo> create(double duration, Vec2 to);
    MoveTo(double duration, Vec2 to);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

protected:
    Vec2 to_, start_, delta_;
};

class MoveBy : public ActionInterval {
public:
    static std::shared_ptr<MoveBy> create(double duration, Vec2 delta);
    MoveBy(double duration, Vec2 delta);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

private:
    Vec2 delta_, start_;
};

class ScaleTo : public ActionInterval {
public:
    static std::shared_ptr<ScaleTo> create(double duration, float scale);
    static std::shared_ptr<ScaleTo> create(double duration, float sx, float sy);
    ScaleTo(double duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

private:
    float toX_, toY_, startX_ = 1, startY_ = 1;
};

// Multiplies the scale at the start by the factors.
class ScaleBy : public ActionInterval {
public:
    static std::shared_ptr<ScaleBy> create(double duration, float scale);
    static std::shared_ptr<ScaleBy> create(double duration, float sx, float sy);
    ScaleBy(double duration, float sx, float sy);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

private:
    float byX_, byY_, startX_ = 1, startY_ = 1;
};

class FadeTo : public ActionInterval {
public:
    static std::shared_ptr<FadeTo> create(double duration, std::uint8_t opacity);
    FadeTo(double duration, std::uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

protected:
    std::uint8_t to_, from_ = 255;
};

// Fades from the current opacity to 255 / to 0.
class FadeIn : public FadeTo {
public:
    static std::shared_ptr<FadeIn> create(double duration);
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
    ActionPtr clone() const override;
};
class FadeOut : public FadeTo {
public:
    static std::shared_ptr<FadeOut> create(double duration);
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
    ActionPtr clone() const override;
};

// Turns the shorter way to the angle (degrees, clockwise).
class RotateTo : public ActionInterval {
public:
    static std::shared_ptr<RotateTo> create(double duration, float degrees);
    RotateTo(double duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

private:
    float to_, start_ = 0, diff_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static std::shared_ptr<RotateBy> create(double duration, float degrees);
    RotateBy(double duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

private:
    float by_, start_ = 0;
};

class TintTo : public ActionInterval {
public:
    static std::shared_ptr<TintTo> create(double duration, Color3B to);
    TintTo(double duration, Color3B to);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

private:
    Color3B to_, from_;
};

// Toggles visibility `times` times over the duration; the original visibility returns at the end.
class Blink : public ActionInterval {
public:
    static std::shared_ptr<Blink> create(double duration, int times);
    Blink(double duration, int times);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    ActionPtr clone() const override;

private:
    int times_;
    bool originalVisible_ = true;
};

class DelayTime : public ActionInterval {
public:
    static std::shared_ptr<DelayTime> create(double duration);
    explicit DelayTime(double duration) : ActionInterval(duration) {}
    ActionPtr clone() const override;
};

class CallFunc : public ActionInstant {
public:
    static std::shared_ptr<CallFunc> create(std::function<void()> fn);
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void startWithTarget(Node* target) override;
    void update(double t) override;
    ActionPtr clone() const override;

private:
    std::function<void()> fn_;
    bool called_ = false;
};

class Show : public ActionInstant {
public:
    static std::shared_ptr<Show> create();
    void update(double t) override;
    ActionPtr clone() const override;
};

class Hide : public ActionInstant {
public:
    static std::shared_ptr<Hide> create();
    void update(double t) override;
    ActionPtr clone() const override;
};

// Removes the target from its parent (with cleanup by default).
class RemoveSelf : public ActionInstant {
public:
    static std::shared_ptr<RemoveSelf> create(bool cleanup = true);
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
    void update(double t) override;
    ActionPtr clone() const override;

private:
    bool cleanup_;
};

// Runs actions one after another. Every child runs to its end exactly once, also when one
// long step crosses several of them.
class Sequence : public ActionInterval {
public:
    static std::shared_ptr<Sequence> create(std::vector<FiniteTimeActionPtr> actions);
    explicit Sequence(std::vector<FiniteTimeActionPtr> actions);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    ActionPtr clone() const override;

private:
    // Each child with its start and length, read together for the child that runs.
    struct Part {
        FiniteTimeActionPtr action;
        double start = 0;
        double duration = 0;
    };
    std::vector<Part> parts_;
    // parts_[current_] while it runs, copied here so that a step inside it reads no further.
    FiniteTimeAction* runningAction_ = nullptr;
    double runningStart_ = 0, runningDuration_ = 0;
    std::size_t current_ = 0;
    bool currentStarted_ = false;
};

// Runs actions side by side; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static std::shared_ptr<Spawn> create(std::vector<FiniteTimeActionPtr> actions);
    explicit Spawn(std::vector<FiniteTimeActionPtr> actions);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    ActionPtr clone() const override;

private:
    std::vector<FiniteTimeActionPtr> actions_;
    std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
public:
    static std::shared_ptr<Repeat> create(FiniteTimeActionPtr action, unsigned times);
    Repeat(FiniteTimeActionPtr action, unsigned times);
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    ActionPtr clone() const override;

private:
    FiniteTimeActionPtr inner_;
    unsigned times_;
    unsigned completed_ = 0;
    bool innerRunning_ = false;
};

// Repeats an interval action until stopped; time left over at the end of one round goes
// into the next.
class RepeatForever : public Action {
public:
    static std::shared_ptr<RepeatForever> create(std::shared_ptr<ActionInterval> action);
    explicit RepeatForever(std::shared_ptr<ActionInterval> action);
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    ActionPtr clone() const override;

private:
    std::shared_ptr<ActionInterval> inner_;
};

// --- easing ---------------------------------------------------------------------------
// Wraps an interval action and reshapes its progress.
class EaseAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(double t) override;
    void stop() override;
    ActionPtr clone() const override;

    enum class Curve { In, Out, InOut, SineIn, SineOut, SineInOut, BackIn, BackOut, ElasticOut, BounceOut };
    EaseAction(std::shared_ptr<ActionInterval> inner, Curve curve, double param);
    static double apply(Curve curve, double param, double t);

private:
    std::shared_ptr<ActionInterval> inner_;
    Curve curve_;
    double param_;
};

// Rate-based easing: t^rate at the start / end / both.
std::shared_ptr<EaseAction> EaseIn(std::shared_ptr<ActionInterval> action, double rate);
std::shared_ptr<EaseAction> EaseOut(std::shared_ptr<ActionInterval> action, double rate);
std::shared_ptr<EaseAction> EaseInOut(std::shared_ptr<ActionInterval> action, double rate);
std::shared_ptr<EaseAction> EaseSineIn(std::shared_ptr<ActionInterval> action);
std::shared_ptr<EaseAction> EaseSineOut(std::shared_ptr<ActionInterval> action);
std::shared_ptr<EaseAction> EaseSineInOut(std::shared_ptr<ActionInterval> action);
std::shared_ptr<EaseAction> EaseBackIn(std::shared_ptr<ActionInterval> action);
std::shared_ptr<EaseAction> EaseBackOut(std::shared_ptr<ActionInterval> action);
std::shared_ptr<EaseAction> EaseElasticOut(std::shared_ptr<ActionInterval> action, double period = 0.3);
std::shared_ptr<EaseAction> EaseBounceOut(std::shared_ptr<ActionInterval> action);

}  // namespace engine
