#pragma once
// Runs the actions of all nodes. The director ticks it from one scheduler update per frame;
// each action is stepped with the scheduler time passed since its own previous step (or
// since it was added), so an action started in the middle of a frame loses nothing and
// gains nothing. Actions of a paused target keep their progress and skip the paused time.
//
// Targets are held weakly: a node that goes away takes its actions with it. Adding or
// removing actions from inside an action (a callback, RemoveSelf) is safe; actions added
// during a tick start at the next one.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Action.h"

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

private:
    struct Running {
        ActionPtr action;
        double lastStep = 0;
        bool dead = false;
    };
    struct Target {
        const Node* key = nullptr;
        std::weak_ptr<Node> node;
        std::vector<Running> actions;
        bool managed = true;
        bool paused = false;
        bool dead = false;
    };

    Target* find(const Node& target) const;
    void compact();

    const Scheduler& clock_;
    std::vector<std::unique_ptr<Target>> targets_;  // in order of first action
    std::unordered_map<const Node*, Target*> byNode_;
    bool updating_ = false;
};

}  // namespace engine
