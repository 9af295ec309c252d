/*
 * Keeps a weakly held list of nodes in joining order and gives a back key to the newest one that
 * implements BackKeyTarget. The free functions find the right list by climbing from a node to its
 * root and otherwise asking the running scene, so a screen needs no pointer to its scene.
 */
#include "hall/BackListenerList.h"

#include <algorithm>

#include <engine/Director.h>


void BackListenerList::add(const engine::NodePtr& target) {
    // A node that is already listed keeps its old place; adding it again does not make it the
    // newest.
    if (!target || contains(target.get())) return;
    prune();
    targets_.push_back(target);
}

void BackListenerList::remove(const engine::Node* target) {
    std::erase_if(targets_, [target](const auto& weak) {
        auto node = weak.lock();
        return !node || node.get() == target;
    });
}

bool BackListenerList::dispatch(engine::KeyEvent::Key key) {
    prune();
    // A target may leave the list while it handles the key; take the one to call first.
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        // The locked pointer keeps the target alive while its handler runs, and returning right
        // afterwards means the iterator is not used once the handler may have changed the list.
        auto node = it->lock();
        if (auto* target = dynamic_cast<BackKeyTarget*>(node.get())) {
            target->onKeyPadClicked(key);
            return true;
        }
    }
    return false;
}

std::size_t BackListenerList::size() const {
    return std::count_if(targets_.begin(), targets_.end(), [](const auto& weak) { return !weak.expired(); });
}

bool BackListenerList::contains(const engine::Node* target) const {
    return std::any_of(targets_.begin(), targets_.end(),
                       [target](const auto& weak) { return weak.lock().get() == target; });
}

void BackListenerList::prune() {
    std::erase_if(targets_, [](const auto& weak) { return weak.expired(); });
}

BackListenerList* backListOf(const engine::Node* node) {
    const engine::Node* root = node;
    while (root && root->parent()) root = root->parent();
    // Just the root is tested, not the nodes passed on the way up. A null or detached node finds
    // no owner here and falls through to the running scene.
    if (auto* owner = dynamic_cast<const BackListOwner*>(root))
        return &const_cast<BackListOwner*>(owner)->backListeners();
    auto scene = engine::Director::instance().runningScene();
    auto* owner = dynamic_cast<BackListOwner*>(scene.get());
    return owner ? &owner->backListeners() : nullptr;
}

void addBackListener(const engine::NodePtr& target) {
    if (auto* list = backListOf(target.get())) list->add(target);
}

void removeBackListener(const engine::Node* target) {
    // Call this while the node is still attached: once detached it resolves to the running scene's
    // list, which may be a different one.
    if (auto* list = backListOf(target)) list->remove(target);
}
