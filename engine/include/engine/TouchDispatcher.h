#pragma once
// Touch and key dispatch to listeners attached to nodes of the running scene.
//
// A touch begins at the topmost listener first (reverse draw order); each listener whose
// node's hit area contains the point (in node space) is offered the touch and claims it by
// returning true from onBegan. A claiming listener that swallows stops the offer; otherwise
// listeners below are offered it too. Moves, ends and cancels go to the claimers only.
// Nodes that are not running, not visible on screen, or whose touch is disabled are skipped.
//
// Key releases go to key listeners topmost first until one returns true.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/Geometry.h"
#include "engine/InputEvent.h"

namespace engine {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;          // design points, world space
    Vec2 previousLocation;
    Vec2 startLocation;
};

struct TouchListener {
    std::function<bool(const Touch&)> onBegan;  // absent: claims every touch it is offered
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallow = false;
    bool enabled = true;
    // false: offered every touch whatever the point (full-screen catchers).
    bool hitTest = true;

    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
};

struct KeyListener {
    // Returns true when it handled the key (listeners below do not get it).
    std::function<bool(KeyEvent::Key)> onReleased;
    bool enabled = true;

    static std::shared_ptr<KeyListener> create() { return std::make_shared<KeyListener>(); }
};

class TouchDispatcher {
public:
    // `worldPoint` is the touch in design points.
    void dispatchTouch(Node* scene, TouchEvent::Phase phase, int id, Vec2 worldPoint);
    void dispatchKey(Node* scene, const KeyEvent& event);
    void reset() { claims_.clear(); }

private:
    struct Claim {
        std::weak_ptr<Node> node;
        std::weak_ptr<TouchListener> listener;
    };
    struct Active {
        Touch touch;
        std::vector<Claim> claims;
    };
    std::map<int, Active> claims_;
};

}  // namespace engine
