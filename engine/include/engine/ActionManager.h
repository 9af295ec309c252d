#pragma once
// Runs the actions of all nodes. The director ticks it from one scheduler update per frame;
// each action is stepped with the scheduler time passed since its own previous step (or
// since it was added), so an action started in the middle of a frame loses nothing and
// gains nothing. Actions of a paused target keep their progress and skip the paused time.
//
// Targets are not owned: a node that goes away takes its actions with it. Adding or
// removing actions from inside an action (a callback, RemoveSelf) is safe; actions added
// during a tick start at the next one, and a node removed from its parent during a tick
// lives until the tick is over.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Action.h"
#include "engine/ActionArena.h"

namespace engine {

class Node;
class Scheduler;

class ActionManager {
public:
    explicit ActionManager(const Scheduler& clock) : clock_(clock) {}

    void addAction(ActionPtr action, Node& target, bool paused);
    void removeAction(const ActionPtr& action);  // whichever node runs it
    void removeActionByTag(int tag, const Node& target);
    void removeAllActionsFromTarget(const Node& target);
    ActionPtr getActionByTag(int tag, const Node& target) const;
    std::size_t numberOfRunningActions(const Node& target) const;
    std::size_t numberOfRunningActions() const;

    void pauseTarget(const Node& target);
    void resumeTarget(const Node& target);

    void update();
    void reset();
    // During a tick, holds the node until the tick ends (nothing otherwise).
    void keepUntilUpdateEnds(std::shared_ptr<Node> node);

private:
    struct Running {
        ActionPtr action;
        double lastStep = 0;
        bool dead = false;
    };
    struct Target {
        const Node* key = nullptr;
        // Made beside the target's first action, where a tick reads next.
        std::vector<Running, detail::ActionAllocator<Running>> actions;
        bool paused = false;
        bool dead = false;
    };

    Target* find(const Node& target);
    const Target* find(const Node& target) const;
    void compact();
    void prefetchNext(std::size_t target, std::size_t action) const;

    const Scheduler& clock_;
    // In order of first action, held by value so a tick walks them in one run of memory;
    // byNode_ gives each live target's index.
    std::vector<Target> targets_;
    std::unordered_map<const Node*, std::size_t> byNode_;
    bool updating_ = false;
    bool ended_ = false;  // an action or target ended since the last compaction
    std::size_t deadTargets_ = 0;  // entries removed outside a tick, awaiting a compaction
    std::vector<std::shared_ptr<Node>> removedDuringUpdate_;
};

}  // namespace engine
