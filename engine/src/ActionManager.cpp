#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/ErrorBoundary.h"
#include "engine/Node.h"
#include "engine/Redraw.h"
#include "engine/Scheduler.h"

namespace engine {

ActionManager::Target* ActionManager::find(const Node& target) {
    auto it = byNode_.find(&target);
    return it == byNode_.end() ? nullptr : &targets_[it->second];
}

const ActionManager::Target* ActionManager::find(const Node& target) const {
    auto it = byNode_.find(&target);
    return it == byNode_.end() ? nullptr : &targets_[it->second];
}

void ActionManager::addAction(ActionPtr action, Node& target, bool paused) {
    if (!action) return;
    Target* t = find(target);
    if (!t) {
        byNode_[&target] = targets_.size();
        t = &targets_.emplace_back();
        t->key = &target;
    }
    t->paused = paused;
    t->actions.push_back({action, clock_.now(), false});
    action->startWithTarget(&target);
}

void ActionManager::removeAction(const ActionPtr& action) {
    if (!action) return;
    auto drop = [&](Target& t) {
        for (auto& r : t.actions)
            if (r.action == action) r.dead = ended_ = true;
    };
    if (Node* n = action->target()) {
        if (Target* t = find(*n)) drop(*t);
    } else {
        for (auto& t : targets_) drop(t);
    }
    if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, const Node& target) {
    Target* t = find(target);
    if (!t) return;
    for (auto& r : t->actions) {
        if (!r.dead && r.action->tag() == tag) {
            r.dead = ended_ = true;
            break;
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(const Node& target) {
    Target* t = find(target);
    if (!t) return;
    for (auto& r : t->actions) r.dead = true;
    t->dead = ended_ = true;
    byNode_.erase(&target);
    if (updating_) return;
    // Outside a tick the actions go at once; the entry itself waits for a compaction, which
    // runs once half the entries are dead, so tearing down a large tree stays linear.
    t->actions.clear();
    if (++deadTargets_ * 2 > targets_.size()) compact();
}

ActionPtr ActionManager::getActionByTag(int tag, const Node& target) const {
    if (const Target* t = find(target))
        for (auto& r : t->actions)
            if (!r.dead && r.action->tag() == tag) return r.action;
    return nullptr;
}

std::size_t ActionManager::numberOfRunningActions(const Node& target) const {
    const Target* t = find(target);
    if (!t) return 0;
    return std::count_if(t->actions.begin(), t->actions.end(), [](const Running& r) { return !r.dead; });
}

std::size_t ActionManager::numberOfRunningActions() const {
    std::size_t n = 0;
    for (auto& [key, index] : byNode_) {
        const Target& t = targets_[index];
        n += std::count_if(t.actions.begin(), t.actions.end(), [](const Running& r) { return !r.dead; });
    }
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

// A node going away ends its actions (its target turns dead), so a live target needs no
// lock; a node removed from its parent by an action is kept until the tick is over.
// Entries are only erased by compact(), never during the tick; a step may add targets
// (and move the array), so a target is looked up by index again after each step.
// A hint only: the memory the next step will read (its action and the target's actions).
void ActionManager::prefetchNext(std::size_t i, std::size_t j) const {
    const Target& t = targets_[i];
    if (j + 1 < t.actions.size()) {
        __builtin_prefetch(t.actions[j + 1].action.get());
    } else if (i + 1 < targets_.size()) {
        const Target& next = targets_[i + 1];
        if (!next.actions.empty()) {
            __builtin_prefetch(next.actions.data());
            __builtin_prefetch(next.actions.front().action.get());
        }
        if (i + 2 < targets_.size()) {  // the node after it: where its actions write
            const char* node = reinterpret_cast<const char*>(targets_[i + 2].key);
            __builtin_prefetch(node + 64);
            __builtin_prefetch(node + 128);
        }
    }
}

void ActionManager::update() {
    updating_ = true;
    const double now = clock_.now();
    const std::size_t targetCount = targets_.size();
    bool stepped = false;
    for (std::size_t i = 0; i < targetCount; ++i) {
        if (targets_[i].dead || targets_[i].paused) continue;
        const std::size_t actionCount = targets_[i].actions.size();
        for (std::size_t j = 0; j < actionCount && !targets_[i].dead && !targets_[i].paused; ++j) {
            Running& before = targets_[i].actions[j];
            if (before.dead) continue;
            prefetchNext(i, j);
            Action* action = before.action.get();
            const double dt = now - before.lastStep;
            before.lastStep = now;
            stepped = true;
            const bool stepOk = errors::guard("action", [&] { action->step(dt); });
            Running& r = targets_[i].actions[j];  // either vector may have grown meanwhile
            if (!stepOk) {
                r.dead = ended_ = true;  // its state is unknown after a failed step: it ends here
            } else if (!r.dead && action->isDone()) {
                r.dead = ended_ = true;
                action->stop();
            }
        }
    }
    updating_ = false;
    if (stepped) redraw::request();
    std::vector<NodePtr> removed;
    removed.swap(removedDuringUpdate_);
    removed.clear();  // their actions end here, before the compaction
    if (ended_) compact();
}

void ActionManager::keepUntilUpdateEnds(NodePtr node) {
    if (updating_ && node) removedDuringUpdate_.push_back(std::move(node));
}

void ActionManager::compact() {
    ended_ = false;
    deadTargets_ = 0;
    std::size_t kept = 0;
    bool moved = false;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        Target& t = targets_[i];
        std::erase_if(t.actions, [](const Running& r) { return r.dead; });
        if (t.dead || t.actions.empty()) {
            auto it = byNode_.find(t.key);
            if (it != byNode_.end() && it->second == i) byNode_.erase(it);
            moved = true;
            continue;
        }
        if (moved) {
            targets_[kept] = std::move(t);
            byNode_[targets_[kept].key] = kept;
        }
        ++kept;
    }
    targets_.resize(kept);
}

void ActionManager::reset() {
    targets_.clear();
    byNode_.clear();
    ended_ = false;
    deadTargets_ = 0;
}

}  // namespace engine
