/*
 * Searches the node tree by tag, name or text and feeds synthetic touches and keys to the Director
 * singleton. The searches are recursive walks that visit a node before its children and never
 * report the root itself. Touch helpers take design points: tap and drag go through touchAt, which
 * converts to screen pixels and calls the director directly. No helper runs a frame, so anything
 * that needs one has to be pumped by the test.
 */
#include "support/SceneQuery.h"

namespace testsupport {

// The raw pointer doesn't keep the scene alive; fetch it again after a scene change.
engine::Node* runningScene() { return engine::Director::instance().runningScene().get(); }

engine::NodePtr findByTagPath(engine::Node& root, const std::vector<int>& path) {
    // Stays null for an empty path, so that gives nullptr and not the root.
    engine::NodePtr current;
    engine::Node* at = &root;
    for (int tag : path) {
        current = at->getChildByTag(tag);
        if (!current) return nullptr;
        at = current.get();
    }
    return current;
}

namespace {
void collectNamed(engine::Node& root, const std::string& name, bool visibleOnly, bool firstOnly,
                  std::vector<engine::NodePtr>& out) {
    for (auto& child : root.children()) {
        // A hidden child is skipped with its whole subtree, even where nodes below it are flagged
        // visible. The root's own flag isn't checked.
        if (visibleOnly && !child->isVisible()) continue;
        if (child->name() == name) {
            out.push_back(child);
            if (firstOnly) return;
        }
        collectNamed(*child, name, visibleOnly, firstOnly, out);
        // Ends the search at each level once a deeper call has found a match. This relies on `out`
        // being empty at the start.
        if (firstOnly && !out.empty()) return;
    }
}

void collectTexts(engine::Node& root, bool visibleOnly, std::vector<std::string>& out) {
    for (auto& child : root.children()) {
        if (visibleOnly && !child->isVisible()) continue;
        if (auto* label = dynamic_cast<engine::Label*>(child.get())) out.push_back(label->string());
        if (auto* atlas = dynamic_cast<engine::LabelAtlas*>(child.get())) out.push_back(atlas->string());
        collectTexts(*child, visibleOnly, out);
    }
}
}  // namespace

engine::NodePtr findByName(engine::Node& root, const std::string& name, bool visibleOnly) {
    std::vector<engine::NodePtr> out;
    collectNamed(root, name, visibleOnly, true, out);
    return out.empty() ? nullptr : out.front();
}

std::vector<engine::NodePtr> findAllByName(engine::Node& root, const std::string& name, bool visibleOnly) {
    std::vector<engine::NodePtr> out;
    collectNamed(root, name, visibleOnly, false, out);
    return out;
}

std::vector<std::string> labelTexts(engine::Node& root, bool visibleOnly) {
    std::vector<std::string> out;
    collectTexts(root, visibleOnly, out);
    return out;
}

std::vector<std::string> visibleLabelTexts(engine::Node& root) { return labelTexts(root, true); }

std::shared_ptr<engine::Label> findLabel(engine::Node& root, const std::string& text, bool visibleOnly) {
    for (auto& label : findAll<engine::Label>(root, visibleOnly))
        if (label->string() == text) return label;
    return nullptr;
}

bool showsText(engine::Node& root, const std::string& text) { return findLabel(root, text, true) != nullptr; }

engine::Vec2 designToScreen(engine::Vec2 design) {
    auto& d = engine::Director::instance();
    const float f = d.contentScaleFactor();
    // Design y grows upwards and screen y downwards, hence the flip. With height 480, origin 0 and
    // factor 2, (100, 400) becomes (200, 160).
    return {(design.x - d.visibleOrigin().x) * f, (d.designSize().height - design.y) * f};
}

engine::Vec2 centreOf(const engine::Node& node) {
    const engine::Size s = node.contentSize();
    // Going through world space takes in the node's own transform and those of its parents; a 60 x
    // 20 node starts from its local point (30, 10).
    return node.convertToWorldSpace({s.width / 2, s.height / 2});
}

void touchAt(engine::TouchEvent::Phase phase, engine::Vec2 design, int id) {
    engine::TouchEvent e;
    e.phase = phase;
    e.id = id;
    e.screen = designToScreen(design);
    engine::Director::instance().handleTouch(e);
}

void tap(engine::Vec2 design) {
    touchAt(engine::TouchEvent::Phase::Began, design);
    touchAt(engine::TouchEvent::Phase::Ended, design);
}

void tap(const engine::Node& node) { tap(centreOf(node)); }

void drag(engine::Vec2 from, engine::Vec2 to, int steps) {
    touchAt(engine::TouchEvent::Phase::Began, from);
    for (int i = 1; i <= steps; ++i) {
        // With 5 steps t runs 0.2, 0.4 up to 1, so the last move already lands on `to` before the
        // touch ends. Zero steps send no moves at all.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        touchAt(engine::TouchEvent::Phase::Moved, from + (to - from) * t);
    }
    touchAt(engine::TouchEvent::Phase::Ended, to);
}

void drag(const engine::Node& node, engine::Vec2 by, int steps) {
    // The centre is read once, so a node that follows the finger doesn't bend the path.
    const engine::Vec2 from = centreOf(node);
    drag(from, from + by, steps);
}

void pressBack() {
    engine::KeyEvent e;
    e.key = engine::KeyEvent::Key::Back;
    // Only the release is sent, with no press before it.
    e.released = true;
    engine::Director::instance().handleKey(e);
}

}  // namespace testsupport
