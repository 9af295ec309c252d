/*
 * Delivers touches and keys to the listeners attached to a scene's nodes. A touch that begins is
 * offered to nodes from the front of the draw order to the back, and the listeners that claim it
 * are kept in claims_ under its id; later phases go to those listeners alone, without a new hit
 * test. Keys leave no state and stop at the first listener that handles one. A listener may change
 * the scene while it runs, so nodes are held weakly, listener lists are copied and each candidate
 * is checked again just before its turn.
 */
#include "engine/TouchDispatcher.h"

#include <algorithm>
#include <optional>

#include "engine/ErrorBoundary.h"
#include "engine/Node.h"

namespace engine {
namespace {

struct Candidate {
    std::weak_ptr<Node> node;
    std::optional<Rect> clip;  // world area the node's touches are limited to
};

// No value means unlimited, so the other area wins. Spans 0 to 100 and 60 to 160 give 60 to 100,
// width 40; spans 0 to 50 and 80 to 100 do not meet, and the width of -30 is raised to 0.
std::optional<Rect> intersect(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (!a) return b;
    if (!b) return a;
    float minX = std::max(a->minX(), b->minX()), minY = std::max(a->minY(), b->minY());
    float maxX = std::min(a->maxX(), b->maxX()), maxY = std::min(a->maxY(), b->maxY());
    return Rect{minX, minY, std::max(0.0f, maxX - minX), std::max(0.0f, maxY - minY)};
}

// Nodes in draw order (children below, the node, children above); invisible subtrees are
// left out when `visibleOnly`.
template <typename Wanted>
void collect(Node& node, bool visibleOnly, const std::optional<Rect>& clip, Wanted wanted,
             std::vector<Candidate>& out) {
    if (visibleOnly && !node.isVisible()) return;
    const auto& children = node.children();
    // A node's own clip rectangle narrows its children only; the node itself is recorded with the
    // clip handed down from its ancestors.
    const std::optional<Rect> inner = intersect(clip, node.touchClipRect());
    if (const std::vector<std::uint32_t>* only = visibleOnly ? node.childrenInView() : nullptr) {
        // The others lie wholly outside the area the node's touches are limited to.
        std::size_t k = 0;
        // The view list holds positions in children, so each is checked against the current size
        // before use. Both loops share k: the first stops at the first child with a z-order of 0
        // or more, and the second goes on from there once the node itself is recorded.
        for (; k < only->size() && (*only)[k] < children.size() && children[(*only)[k]]->localZOrder() < 0; ++k)
            collect(*children[(*only)[k]], visibleOnly, inner, wanted, out);
        if (wanted(node)) out.push_back({node.weak_from_this(), clip});
        for (; k < only->size(); ++k)
            if ((*only)[k] < children.size()) collect(*children[(*only)[k]], visibleOnly, inner, wanted, out);
        return;
    }
    std::size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i)
        collect(*children[i], visibleOnly, inner, wanted, out);
    if (wanted(node)) out.push_back({node.weak_from_this(), clip});
    for (; i < children.size(); ++i) collect(*children[i], visibleOnly, inner, wanted, out);
}

// Callers loop over a copy of the listener list; this asks the live list whether an earlier
// callback has removed the listener meanwhile.
bool attached(const Node& node, const std::shared_ptr<TouchListener>& listener) {
    const auto& ls = node.touchListeners();
    return std::find(ls.begin(), ls.end(), listener) != ls.end();
}

}  // namespace

void TouchDispatcher::dispatchTouch(Node* scene, TouchEvent::Phase phase, int id, Vec2 point) {
    if (phase == TouchEvent::Phase::Began) {
        std::vector<Candidate> candidates;
        collect(*scene, true, std::nullopt,
                [](const Node& n) { return n.isTouchEnabled() && !n.touchListeners().empty(); }, candidates);
        Active active;
        active.touch = Touch{id, point, point, point};
        bool swallowed = false;
        // Draw order reversed: what is drawn last lies on top and gets the touch first.
        for (auto it = candidates.rbegin(); it != candidates.rend() && !swallowed; ++it) {
            auto node = it->node.lock();
            // These repeat part of what collect() tested, because a listener called earlier in
            // this loop may have removed, hidden or disabled the node.
            if (!node || !node->isRunning() || !node->isTouchEnabled() || !node->isVisibleOnScreen()) continue;
            if (it->clip && !it->clip->contains(point)) continue;
            // A copy, as onBegan may add or remove listeners on this very node.
            auto listeners = node->touchListeners();
            for (auto& listener : listeners) {
                if (!listener->enabled || !attached(*node, listener)) continue;
                if (listener->hitTest && !node->hitTest(point)) continue;
                // A listener without onBegan claims the touch by default.
                bool claimed = true;
                if (listener->onBegan &&
                    !errors::guard("touch began", [&] { claimed = listener->onBegan(active.touch); })) {
                    // It may have meant to take the touch: what lies below it does not get it.
                    if (!listener->swallow) continue;
                    swallowed = true;
                    break;
                }
                // A listener that declines does not block the touch, even with swallow set; the
                // search goes on behind it.
                if (!claimed) continue;
                active.claims.push_back({node, listener});
                if (listener->swallow) {
                    swallowed = true;
                    break;
                }
            }
        }
        // Either branch clears what an earlier touch left under the same id, so later phases reach
        // only the listeners that claimed this one.
        if (active.claims.empty()) {
            claims_.erase(id);
        } else {
            claims_[id] = std::move(active);
        }
        return;
    }

    auto found = claims_.find(id);
    if (found == claims_.end()) return;
    Touch& touch = found->second.touch;
    touch.previousLocation = touch.location;
    touch.location = point;
    // Touch and claims are copied because a callback may dispatch another touch and change
    // claims_, which would invalidate the reference. For Ended and Cancelled the entry is gone
    // before the first callback runs.
    const Touch current = touch;
    std::vector<Claim> claims = found->second.claims;
    if (phase != TouchEvent::Phase::Moved) claims_.erase(found);

    for (auto& claim : claims) {
        auto node = claim.node.lock();
        auto listener = claim.listener.lock();
        // A claimant that left the scene or lost its listener is skipped without notice. The
        // enabled flag is not consulted here, so a listener disabled in mid-touch still gets the
        // end of it.
        if (!node || !listener || !node->isRunning() || !attached(*node, listener)) continue;
        switch (phase) {
            case TouchEvent::Phase::Moved:
                if (listener->onMoved) errors::guard("touch moved", [&] { listener->onMoved(current); });
                break;
            case TouchEvent::Phase::Ended:
                if (listener->onEnded) errors::guard("touch ended", [&] { listener->onEnded(current); });
                break;
            case TouchEvent::Phase::Cancelled:
                if (listener->onCancelled) errors::guard("touch cancelled", [&] { listener->onCancelled(current); });
                break;
            case TouchEvent::Phase::Began:
                break;
        }
    }
}

void TouchDispatcher::dispatchKey(Node* scene, const KeyEvent& event) {
    std::vector<Candidate> candidates;
    // Invisible nodes are included, unlike for touches: a key has no position, so neither
    // visibility nor clipping decides who hears it.
    collect(*scene, false, std::nullopt, [](const Node& n) { return !n.keyListeners().empty(); }, candidates);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        auto node = it->node.lock();
        if (!node || !node->isRunning()) continue;
        auto listeners = node->keyListeners();
        for (auto& listener : listeners) {
            if (!listener->enabled || !listener->onReleased) continue;
            const auto& current = node->keyListeners();
            if (std::find(current.begin(), current.end(), listener) == current.end()) continue;
            bool handled = false;
            // A listener that fails counts as having taken the key, so no second one acts on it.
            if (!errors::guard("key", [&] { handled = listener->onReleased(event.key); }) || handled) return;
        }
    }
}

}  // namespace engine
