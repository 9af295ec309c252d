#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/ErrorBoundary.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"

namespace engine {

ActionManager::Target* ActionManager::find(const Node& target) const {
    auto it = byNode_.find(&target);
    return it == byNode_.end() ? nullptr : it->second;
}

void ActionManager::addAction(ActionPtr action, Node& target, bool paused) {
    if (!action) return;
    Target* t = find(target);
    if (!t) {
        auto fresh = std::make_unique<Target>();
        fresh->key = &target;
        fresh->node = target.weak_from_this();
        fresh->managed = !fresh->node.expired();
        t = fresh.get();
        byNode_[&target] = t;
        targets_.push_back(std::move(fresh));
    }
    t->paused = paused;
    t->actions.push_back({action, clock_.now(), false});
    action->startWithTarget(&target);
}

void ActionManager::removeAction(const ActionPtr& action) {
    if (!action) return;
    auto drop = [&](Target& t) {
        for (auto& r : t.actions)
            if (r.action == action) r.dead = true;
    };
    if (Node* n = action->target()) {
        if (Target* t = find(*n)) drop(*t);
    } else {
        for (auto& t : targets_) drop(*t);
    }
    if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, const Node& target) {
    Target* t = find(target);
    if (!t) return;
    for (auto& r : t->actions) {
        if (!r.dead && r.action->tag() == tag) {
            r.dead = true;
            break;
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(const Node& target) {
    Target* t = find(target);
    if (!t) return;
    for (auto& r : t->actions) r.dead = true;
    t->dead = true;
    byNode_.erase(&target);
    if (!updating_) compact();
}

ActionPtr ActionManager::getActionByTag(int tag, const Node& target) const {
    if (Target* t = find(target))
        for (auto& r : t->actions)
            if (!r.dead && r.action->tag() == tag) return r.action;
    return nullptr;
}

std::size_t ActionManager::numberOfRunningActions(const Node& target) const {
    Target* t = find(target);
    if (!t) return 0;
    return std::count_if(t->actions.begin(), t->actions.end(), [](const Running& r) { return !r.dead; });
}

std::size_t ActionManager::numberOfRunningActions() const {
    std::size_t n = 0;
    for (auto& [key, t] : byNode_)
        n += std::count_if(t->actions.begin(), t->actions.end(), [](const Running& r) { return !r.dead; });
    return n;
}

void ActionManager::pauseTarget(const Node& target) {
    if (Target* t = find(target)) t->paused = true;
}

void ActionManager::resumeTarget(const Node& target) {
    Target* t = find(target);
    if (!t || !t->paused) return;
    t->paused = false;
    const double now = clock_.now();
    for (auto& r : t->actions) r.lastStep = now;  // paused time does not count
}

void ActionManager::update() {
    updating_ = true;
    const double now = clock_.now();
    const std::size_t targetCount = targets_.size();
    for (std::size_t i = 0; i < targetCount; ++i) {
        Target* t = targets_[i].get();
        if (t->dead || t->paused) continue;
        NodePtr keep = t->node.lock();  // the node stays alive while its actions step
        if (t->managed && !keep) {
            t->dead = true;
            continue;
        }
        const std::size_t actionCount = t->actions.size();
        for (std::size_t j = 0; j < actionCount && !t->dead && !t->paused; ++j) {
            if (t->actions[j].dead) continue;
            ActionPtr action = t->actions[j].action;
            const double dt = now - t->actions[j].lastStep;
            t->actions[j].lastStep = now;
            const bool stepped = errors::guard("action", [&] { action->step(dt); });
            Running& r = t->actions[j];  // the vector may have grown meanwhile
            if (!stepped) {
                r.dead = true;  // its state is unknown after a failed step: it ends here
            } else if (!r.dead && action->isDone()) {
                r.dead = true;
                action->stop();
            }
        }
    }
    updating_ = false;
    compact();
}

void ActionManager::compact() {
    for (auto& t : targets_) std::erase_if(t->actions, [](const Running& r) { return r.dead; });
    std::erase_if(targets_, [this](const std::unique_ptr<Target>& t) {
        if (!t->dead && !t->actions.empty()) return false;
        auto it = byNode_.find(t->key);
        if (it != byNode_.end() && it->second == t.get()) byNode_.erase(it);
        return true;
    });
}

void ActionManager::reset() {
    targets_.clear();
    byNode_.clear();
}

}  // namespace engine
