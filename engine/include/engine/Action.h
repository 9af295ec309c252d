#pragma once
// Base classes of timed actions. An action runs on one target node; the action manager
// steps it with the time since its previous step. Interval actions map elapsed time to a
// progress t in [0, 1] and apply update(t); instant actions act once at their start.
//
// Times are doubles and an action that comes within a nanosecond of its end counts as
// finished, so sums of frame times (30 x 1/30 s) end actions exactly on time.

#include <memory>

namespace engine {

class Node;
class Action;
class FiniteTimeAction;
using ActionPtr = std::shared_ptr<Action>;
using FiniteTimeActionPtr = std::shared_ptr<FiniteTimeAction>;

class Action : public std::enable_shared_from_this<Action> {
public:
    static constexpr int kInvalidTag = -1;
    static constexpr double kEpsilon = 1e-9;

    virtual ~Action() = default;

    virtual void startWithTarget(Node* target) { target_ = target; }
    // Called once when the action ends or is stopped.
    virtual void stop() { target_ = nullptr; }
    // Advances by dt seconds.
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;
    // A fresh copy that can run on another node (actions keep per-run state).
    virtual ActionPtr clone() const = 0;

    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

class FiniteTimeAction : public Action {
public:
    double duration() const { return duration_; }
    // t in [0, 1] (easings may overshoot).
    virtual void update(double t) {}
    std::shared_ptr<FiniteTimeAction> cloneFinite() const {
        return std::static_pointer_cast<FiniteTimeAction>(clone());
    }

protected:
    double duration_ = 0;
};

// step() and isDone() are final, so a caller that knows it holds an interval action
// (repeats, sequences) calls them directly instead of through the vtable.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(double dt) final {
        elapsed_ += dt > 0 ? dt : 0;
        update(isDone() ? 1.0 : elapsed_ / duration_);
    }
    bool isDone() const final { return elapsed_ >= duration_ - kEpsilon; }
    double elapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(double duration);
    double elapsed_ = 0;
};

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(double dt) final;
    bool isDone() const final { return done_; }

private:
    bool done_ = false;
};

}  // namespace engine
