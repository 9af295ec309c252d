/*
 * Implements the actions that change a node over time, and the containers and curves that drive
 * other actions. A start captures the node's present state; update then works out the value for
 * progress t from that capture, not from the previous step. Containers turn their own progress
 * into time and give each child its own progress, so they can be nested, while RepeatForever has
 * no total length and passes on raw time steps. Clones are built from the parameters alone and
 * carry over no progress.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ErrorBoundary.h"
#include "engine/Node.h"
#include "engine/ActionArena.h"

namespace engine {
namespace {

// Progress is not limited to 0..1 here, so a curve that overshoots carries the value past its end
// for a while.
float lerp(float a, float b, double t) { return static_cast<float>(a + (b - a) * t); }

// The clamp is needed because eased progress can leave 0..1: going from 0 to 255 at t = 1.1 gives
// 281 after rounding, which would wrap around in a byte instead of staying at 255.
std::uint8_t lerpByte(std::uint8_t a, std::uint8_t b, double t) {
    const double v = std::round(a + (static_cast<double>(b) - a) * t);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// Copies the children too, because an action holds the state of its run and two runs must not
// share it. The entries must not be null.
std::vector<FiniteTimeActionPtr> cloneAll(const std::vector<FiniteTimeActionPtr>& actions) {
    std::vector<FiniteTimeActionPtr> out;
    out.reserve(actions.size());
    for (auto& a : actions) out.push_back(a->cloneFinite());
    return out;
}

// The cast is unchecked: it relies on clone() of an interval action returning an interval action
// again.
std::shared_ptr<ActionInterval> cloneInterval(const std::shared_ptr<ActionInterval>& a) {
    return std::static_pointer_cast<ActionInterval>(a->clone());
}

}  // namespace

// --- motion -----------------------------------------------------------------------------

std::shared_ptr<MoveTo> MoveTo::create(double d, Vec2 to) { return detail::makeAction<MoveTo>(d, to); }
MoveTo::MoveTo(double d, Vec2 to) : ActionInterval(d), to_(to) {}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->position();
    delta_ = to_ - start_;
}
void MoveTo::update(double t) {
    // The end point is set directly, since start + (to - start) in floating point can miss it by a
    // rounding error.
    if (target_) target_->setPosition(t >= 1.0 ? to_ : Vec2{lerp(start_.x, to_.x, t), lerp(start_.y, to_.y, t)});
}
ActionPtr MoveTo::clone() const { return create(duration_, to_); }

std::shared_ptr<MoveBy> MoveBy::create(double d, Vec2 delta) { return detail::makeAction<MoveBy>(d, delta); }
MoveBy::MoveBy(double d, Vec2 delta) : ActionInterval(d), delta_(delta) {}
// The start is read when the run begins, not when the action is built, so repeated runs each go on
// from where the last one left the node.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->position();
}
void MoveBy::update(double t) {
    // Sets an absolute position, so a change made to the position by other code during the move is
    // overwritten at the next step.
    if (target_) target_->setPosition({lerp(start_.x, start_.x + delta_.x, t), lerp(start_.y, start_.y + delta_.y, t)});
}
ActionPtr MoveBy::clone() const { return create(duration_, delta_); }

// --- scale ------------------------------------------------------------------------------

std::shared_ptr<ScaleTo> ScaleTo::create(double d, float s) { return detail::makeAction<ScaleTo>(d, s, s); }
std::shared_ptr<ScaleTo> ScaleTo::create(double d, float sx, float sy) { return detail::makeAction<ScaleTo>(d, sx, sy); }
ScaleTo::ScaleTo(double d, float sx, float sy) : ActionInterval(d), toX_(sx), toY_(sy) {}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->scaleX();
    startY_ = target->scaleY();
}
void ScaleTo::update(double t) {
    if (target_) target_->setScale(lerp(startX_, toX_, t), lerp(startY_, toY_, t));
}
ActionPtr ScaleTo::clone() const { return create(duration_, toX_, toY_); }

std::shared_ptr<ScaleBy> ScaleBy::create(double d, float s) { return detail::makeAction<ScaleBy>(d, s, s); }
std::shared_ptr<ScaleBy> ScaleBy::create(double d, float sx, float sy) { return detail::makeAction<ScaleBy>(d, sx, sy); }
ScaleBy::ScaleBy(double d, float sx, float sy) : ActionInterval(d), byX_(sx), byY_(sy) {}
void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->scaleX();
    startY_ = target->scaleY();
}
void ScaleBy::update(double t) {
    // The factor multiplies the scale found at the start: a node at scale 2 with a factor of 1.5
    // ends at 3.
    if (target_) target_->setScale(lerp(startX_, startX_ * byX_, t), lerp(startY_, startY_ * byY_, t));
}
ActionPtr ScaleBy::clone() const { return create(duration_, byX_, byY_); }

// --- fade and tint ----------------------------------------------------------------------

std::shared_ptr<FadeTo> FadeTo::create(double d, std::uint8_t o) { return detail::makeAction<FadeTo>(d, o); }
FadeTo::FadeTo(double d, std::uint8_t o) : ActionInterval(d), to_(o) {}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->opacity();
}
void FadeTo::update(double t) {
    if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}
ActionPtr FadeTo::clone() const { return create(duration_, to_); }

std::shared_ptr<FadeIn> FadeIn::create(double d) { return detail::makeAction<FadeIn>(d); }
ActionPtr FadeIn::clone() const { return create(duration_); }
std::shared_ptr<FadeOut> FadeOut::create(double d) { return detail::makeAction<FadeOut>(d); }
ActionPtr FadeOut::clone() const { return create(duration_); }

std::shared_ptr<TintTo> TintTo::create(double d, Color3B to) { return detail::makeAction<TintTo>(d, to); }
TintTo::TintTo(double d, Color3B to) : ActionInterval(d), to_(to) {}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->color();
}
void TintTo::update(double t) {
    if (target_)
        target_->setColor({lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}
ActionPtr TintTo::clone() const { return create(duration_, to_); }

// --- rotation ---------------------------------------------------------------------------

std::shared_ptr<RotateTo> RotateTo::create(double d, float deg) { return detail::makeAction<RotateTo>(d, deg); }
RotateTo::RotateTo(double d, float deg) : ActionInterval(d), to_(deg) {}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = std::fmod(target->rotation(), 360.0f);
    // A difference of more than half a turn is brought round by one full turn. From 350 to 10
    // degrees the raw difference is -340, which becomes +20, so the node turns forward and ends at
    // 370, the same look as 10.
    diff_ = std::fmod(to_, 360.0f) - start_;
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}
void RotateTo::update(double t) {
    if (target_) target_->setRotation(lerp(start_, start_ + diff_, t));
}
ActionPtr RotateTo::clone() const { return create(duration_, to_); }

std::shared_ptr<RotateBy> RotateBy::create(double d, float deg) { return detail::makeAction<RotateBy>(d, deg); }
RotateBy::RotateBy(double d, float deg) : ActionInterval(d), by_(deg) {}
// Unlike RotateTo, the angle is not reduced, so a turn by 720 degrees really goes round twice.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->rotation();
}
void RotateBy::update(double t) {
    if (target_) target_->setRotation(lerp(start_, start_ + by_, t));
}
ActionPtr RotateBy::clone() const { return create(duration_, by_); }

// --- blink, delay, instants -------------------------------------------------------------

std::shared_ptr<Blink> Blink::create(double d, int times) { return detail::makeAction<Blink>(d, times); }
// At least one blink, because update divides by the count.
Blink::Blink(double d, int times) : ActionInterval(d), times_(std::max(1, times)) {}
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}
void Blink::update(double t) {
    if (!target_) return;
    if (t >= 1.0) {
        target_->setVisible(originalVisible_);
        return;
    }
    // Each blink is hidden in its first half and visible in its second. With two blinks a slice is
    // 0.5, so the node is hidden up to t = 0.25, shown until 0.5, and then the same again.
    const double slice = 1.0 / times_;
    target_->setVisible(std::fmod(t, slice) > slice / 2);
}
// A stop in the hidden half would leave the node invisible, so the visibility from the start is
// put back here as well.
void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}
ActionPtr Blink::clone() const { return create(duration_, times_); }

// Changes nothing on the node; in a Sequence its duration pushes back the start of the children
// after it.
std::shared_ptr<DelayTime> DelayTime::create(double d) { return detail::makeAction<DelayTime>(d); }
ActionPtr DelayTime::clone() const { return create(duration_); }

std::shared_ptr<CallFunc> CallFunc::create(std::function<void()> fn) { return detail::makeAction<CallFunc>(std::move(fn)); }
void CallFunc::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    // Cleared at each start, so inside a Repeat the function runs once per round.
    called_ = false;
}
void CallFunc::update(double) {
    if (called_) return;
    // Set before the call, so an update that arrives while the function is still running does not
    // call it again.
    called_ = true;
    // The guard's result is not used, so the action counts as called even when the function
    // failed.
    if (fn_) errors::guard("action callback", [&] { fn_(); });
}
ActionPtr CallFunc::clone() const { return create(fn_); }

std::shared_ptr<Show> Show::create() { return detail::makeAction<Show>(); }
void Show::update(double) {
    if (target_) target_->setVisible(true);
}
ActionPtr Show::clone() const { return create(); }

std::shared_ptr<Hide> Hide::create() { return detail::makeAction<Hide>(); }
void Hide::update(double) {
    if (target_) target_->setVisible(false);
}
ActionPtr Hide::clone() const { return create(); }

std::shared_ptr<RemoveSelf> RemoveSelf::create(bool cleanup) { return detail::makeAction<RemoveSelf>(cleanup); }
void RemoveSelf::update(double) {
    if (target_) target_->removeFromParent(cleanup_);
}
ActionPtr RemoveSelf::clone() const { return create(cleanup_); }

// --- composition ------------------------------------------------------------------------

namespace {
double longestDuration(const std::vector<FiniteTimeActionPtr>& actions) {
    double d = 0;
    for (auto& a : actions) d = std::max(d, a->duration());
    return d;
}
}  // namespace

std::shared_ptr<Sequence> Sequence::create(std::vector<FiniteTimeActionPtr> actions) {
    return detail::makeAction<Sequence>(std::move(actions));
}

// Lays the children end to end: durations 1, 2 and 0.5 get the starts 0, 1 and 3 and a total of
// 3.5. Null entries are dropped first. The durations are read once, here, so a child's length must
// not change afterwards.
Sequence::Sequence(std::vector<FiniteTimeActionPtr> actions) : ActionInterval(0) {
    std::erase(actions, nullptr);
    parts_.reserve(actions.size());
    double start = 0;
    for (auto& a : actions) {
        const double d = a->duration();
        parts_.push_back({std::move(a), start, d});
        start += d;
    }
    duration_ = start;
}

// No child is started yet. Each one starts only when its turn comes, so that it captures the node
// as the children before it left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// Brings every child up to `time`: the ones it has passed run to their end once, in order,
// the one it lies in gets its own progress.
void Sequence::update(double t) {
    const double time = t * duration_;
    if (currentStarted_ && t < 1.0) {  // the common step: inside the child that runs
        // Uses the cached values of the running child and skips the walk below. The lower limit of
        // 0 covers a time slightly before the child's start, which the tolerance allows, or
        // progress that an outer curve moves backwards.
        if (time < runningStart_ + runningDuration_ - kEpsilon) {
            runningAction_->update(std::max(0.0, (time - runningStart_) / runningDuration_));
            return;
        }
    }
    // One long step can pass several children. With durations 1, 2 and 0.5, a step from time 0.5
    // to 3.2 ends the first child, runs the second from start to end, and leaves the third at 0.2
    // / 0.5 = 0.4. current_ only grows during a run, so a finished child is not played again if
    // progress goes back.
    while (current_ < parts_.size()) {
        const Part& p = parts_[current_];
        FiniteTimeAction& a = *p.action;
        if (!currentStarted_) {
            // Progress below zero, which a curve such as BackIn gives early on, can leave the
            // first child waiting.
            if (time < p.start - kEpsilon && t < 1.0) return;
            a.startWithTarget(target_);
            currentStarted_ = true;
            runningAction_ = &a;
            runningStart_ = p.start;
            runningDuration_ = p.duration;
        }
        // At t = 1 all remaining children are finished, however the sums of durations were
        // rounded. A child without length also ends here in the step that starts it, so it never
        // reaches the division below.
        if (t >= 1.0 || time >= p.start + p.duration - kEpsilon) {
            a.update(1.0);
            a.stop();
            ++current_;
            currentStarted_ = false;
            continue;
        }
        a.update(std::max(0.0, (time - p.start) / p.duration));
        return;
    }
}

void Sequence::stop() {
    // Only the current child can need a stop: earlier ones were stopped when they were passed, and
    // later ones have not started.
    if (currentStarted_ && current_ < parts_.size()) parts_[current_].action->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

ActionPtr Sequence::clone() const {
    std::vector<FiniteTimeActionPtr> copies;
    copies.reserve(parts_.size());
    for (auto& p : parts_) copies.push_back(p.action->cloneFinite());
    return create(std::move(copies));
}

std::shared_ptr<Spawn> Spawn::create(std::vector<FiniteTimeActionPtr> actions) {
    return detail::makeAction<Spawn>(std::move(actions));
}

Spawn::Spawn(std::vector<FiniteTimeActionPtr> actions) : ActionInterval(0), actions_(std::move(actions)) {
    // Nulls must go before the duration is taken, since longestDuration follows each pointer.
    std::erase(actions_, nullptr);
    duration_ = longestDuration(actions_);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    // All children capture the same node state. Two MoveBy actions side by side therefore do not
    // add up: both set a position from the same start, and the later one in the list wins while
    // both run.
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::update(double t) {
    const double time = t * duration_;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction& a = *actions_[i];
        // A child shorter than the whole ends early and is then left alone. With durations 1 and
        // 2, t = 0.25 is time 0.5, so the children get progress 0.5 and 0.25.
        if (t >= 1.0 || time >= a.duration() - kEpsilon) {
            finished_[i] = true;
            a.update(1.0);
            a.stop();
        } else {
            a.update(time / a.duration());
        }
    }
}

void Spawn::stop() {
    // finished_ is empty until the first start, so the size check makes a stop before that pass
    // over the children.
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    ActionInterval::stop();
}

ActionPtr Spawn::clone() const { return create(cloneAll(actions_)); }

std::shared_ptr<Repeat> Repeat::create(FiniteTimeActionPtr action, unsigned times) {
    return detail::makeAction<Repeat>(std::move(action), times);
}

// The base is set up before the pointer is moved into inner_, so action can still be read for its
// duration. times_ tests inner_ because action is empty by then, which needs inner_ to be declared
// before times_. A null action gives zero rounds, so update never touches it.
Repeat::Repeat(FiniteTimeActionPtr action, unsigned times)
    : ActionInterval(action ? action->duration() * times : 0), inner_(std::move(action)), times_(inner_ ? times : 0) {}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    innerRunning_ = false;
}

void Repeat::update(double t) {
    const double time = t * duration_;
    const double d = inner_ ? inner_->duration() : 0;
    while (completed_ < times_) {
        if (!innerRunning_) {
            // A fresh start each round makes relative actions add up: a MoveBy of 10 repeated
            // three times moves the node by 30.
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        // With a round of 2 and three rounds, t = 0.75 is time 4.5: two rounds are completed and
        // the third has 0.5 behind it, which is progress 0.25. A round without length passes the
        // test below at once, so all its repeats happen in one update.
        const double local = time - completed_ * d;
        if (t >= 1.0 || local >= d - kEpsilon) {
            inner_->update(1.0);
            inner_->stop();
            innerRunning_ = false;
            ++completed_;
            continue;
        }
        inner_->update(std::max(0.0, local / d));
        return;
    }
}

void Repeat::stop() {
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

ActionPtr Repeat::clone() const { return create(inner_ ? inner_->cloneFinite() : nullptr, times_); }

std::shared_ptr<RepeatForever> RepeatForever::create(std::shared_ptr<ActionInterval> action) {
    return detail::makeAction<RepeatForever>(std::move(action));
}

RepeatForever::RepeatForever(std::shared_ptr<ActionInterval> action) : inner_(std::move(action)) {}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::step(double dt) {
    if (!inner_ || !target_) return;
    // The inner action keeps its own elapsed time, so it is driven through step and not through
    // update as in Repeat.
    inner_->step(dt);
    // A long step may cover several rounds; a round without length runs once per step.
    for (int rounds = 0; inner_->isDone() && rounds < 10000; ++rounds) {
        // Must be read before the restart sets the elapsed time back to 0. With a round of 1
        // second and 1.2 elapsed, the 0.2 left over goes into the next round, so the rhythm does
        // not drift.
        const double over = inner_->elapsed() - inner_->duration();
        inner_->stop();
        inner_->startWithTarget(target_);
        // A round without length uses up no time, so stepping on with the same remainder would
        // only spin until the round limit.
        if (inner_->duration() <= kEpsilon || over <= kEpsilon) break;
        inner_->step(over);
    }
}

void RepeatForever::stop() {
    if (inner_ && target_) inner_->stop();
    Action::stop();
}

ActionPtr RepeatForever::clone() const { return create(inner_ ? cloneInterval(inner_) : nullptr); }

// --- easing -----------------------------------------------------------------------------

EaseAction::EaseAction(std::shared_ptr<ActionInterval> inner, Curve curve, double param)
    : ActionInterval(inner ? inner->duration() : 0), inner_(std::move(inner)), curve_(curve), param_(param) {}

void EaseAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void EaseAction::update(double t) {
    // The end is passed on as exactly 1.0 whatever the curve gives, because actions such as
    // Sequence, Repeat and Blink take t >= 1.0 as the sign to finish.
    if (inner_) inner_->update(t >= 1.0 ? 1.0 : apply(curve_, param_, t));
}

void EaseAction::stop() {
    if (inner_ && target_) inner_->stop();
    ActionInterval::stop();
}

ActionPtr EaseAction::clone() const {
    return detail::makeAction<EaseAction>(inner_ ? cloneInterval(inner_) : nullptr, curve_, param_);
}

// Maps plain progress to eased progress. p is the exponent for In, Out and InOut and the period
// for ElasticOut, and must be above zero for these; the other curves ignore it.
double EaseAction::apply(Curve curve, double p, double t) {
    constexpr double pi = std::numbers::pi;
    constexpr double overshoot = 1.70158;
    switch (curve) {
        // With p = 2, halfway through gives 0.25 for In (slow start) and about 0.71 for Out (fast
        // start).
        case Curve::In: return std::pow(t, p);
        case Curve::Out: return std::pow(t, 1.0 / p);
        case Curve::InOut: {
            // Two mirrored halves that meet at 0.5. With p = 2, t = 0.25 gives 0.125 and t = 0.75
            // gives 0.875.
            const double u = t * 2;
            return u < 1 ? 0.5 * std::pow(u, p) : 1.0 - 0.5 * std::pow(2 - u, p);
        }
        case Curve::SineIn: return 1 - std::cos(t * pi / 2);
        case Curve::SineOut: return std::sin(t * pi / 2);
        case Curve::SineInOut: return -0.5 * (std::cos(pi * t) - 1);
        // Dips below zero before it rises: t = 0.5 gives about -0.088. BackOut is its mirror image
        // and gives about 1.088 there.
        case Curve::BackIn: return t * t * ((overshoot + 1) * t - overshoot);
        case Curve::BackOut: {
            const double u = t - 1;
            return u * u * ((overshoot + 1) * u + overshoot) + 1;
        }
        case Curve::ElasticOut: {
            // The ends are returned as they are, since at t = 1 the decaying swing below can still
            // be off by up to 2^-10.
            if (t <= 0 || t >= 1) return t;
            const double s = p / 4;
            return std::pow(2, -10 * t) * std::sin((t - s) * 2 * pi / p) + 1;
        }
        case Curve::BounceOut: {
            // Four parabolas of equal steepness that meet at the value 1. The dips between them go
            // down to 0.75, 0.9375 and 0.984375, each a quarter as deep as the one before.
            if (t < 1 / 2.75) return 7.5625 * t * t;
            if (t < 2 / 2.75) {
                const double u = t - 1.5 / 2.75;
                return 7.5625 * u * u + 0.75;
            }
            if (t < 2.5 / 2.75) {
                const double u = t - 2.25 / 2.75;
                return 7.5625 * u * u + 0.9375;
            }
            const double u = t - 2.625 / 2.75;
            return 7.5625 * u * u + 0.984375;
        }
    }
    return t;
}

using Curve = EaseAction::Curve;
std::shared_ptr<EaseAction> EaseIn(std::shared_ptr<ActionInterval> a, double rate) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::In, rate);
}
std::shared_ptr<EaseAction> EaseOut(std::shared_ptr<ActionInterval> a, double rate) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::Out, rate);
}
std::shared_ptr<EaseAction> EaseInOut(std::shared_ptr<ActionInterval> a, double rate) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::InOut, rate);
}
// The sine, back and bounce curves take no parameter, so the 0 passed here and below has no
// effect.
std::shared_ptr<EaseAction> EaseSineIn(std::shared_ptr<ActionInterval> a) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::SineIn, 0);
}
std::shared_ptr<EaseAction> EaseSineOut(std::shared_ptr<ActionInterval> a) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::SineOut, 0);
}
std::shared_ptr<EaseAction> EaseSineInOut(std::shared_ptr<ActionInterval> a) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::SineInOut, 0);
}
std::shared_ptr<EaseAction> EaseBackIn(std::shared_ptr<ActionInterval> a) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::BackIn, 0);
}
std::shared_ptr<EaseAction> EaseBackOut(std::shared_ptr<ActionInterval> a) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::BackOut, 0);
}
// The period is measured in progress, not seconds: 0.25 gives four swings over the whole run,
// whatever its duration.
std::shared_ptr<EaseAction> EaseElasticOut(std::shared_ptr<ActionInterval> a, double period) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::ElasticOut, period);
}
std::shared_ptr<EaseAction> EaseBounceOut(std::shared_ptr<ActionInterval> a) {
    return detail::makeAction<EaseAction>(std::move(a), Curve::BounceOut, 0);
}

}  // namespace engine
