#pragma once
// The ordered list of back-key targets of a scene (the lobby and the hundred-player table):
// screens join it when they open and leave it when they close, and the key goes only to the
// last joined target that takes it. Targets are held weakly, so a screen that went away
// without leaving never receives the key.

#include <memory>
#include <vector>

#include <engine/InputEvent.h>
#include <engine/Node.h>

// A screen that answers the back key.
class BackKeyTarget {
public:
    virtual ~BackKeyTarget() = default;
    virtual void onKeyPadClicked(engine::KeyEvent::Key key) = 0;
};

class BackListenerList {
public:
    // Appends the target unless it is listed already; a null target is ignored.
    void add(const engine::NodePtr& target);
    // A target that is not listed changes nothing.
    void remove(const engine::Node* target);
    // Hands the key to the newest live target that answers it; false when none did.
    bool dispatch(engine::KeyEvent::Key key);

    std::size_t size() const;
    bool contains(const engine::Node* target) const;

private:
    void prune();
    std::vector<std::weak_ptr<engine::Node>> targets_;
};

// A scene that keeps a list.
class BackListOwner {
public:
    virtual ~BackListOwner() = default;
    virtual BackListenerList& backListeners() = 0;
};

// The list of the scene the node is in, else of the running scene; nullptr when that scene
// keeps none.
BackListenerList* backListOf(const engine::Node* node);

// Joins or leaves that list; nothing when there is none.
void addBackListener(const engine::NodePtr& target);
void removeBackListener(const engine::Node* target);
