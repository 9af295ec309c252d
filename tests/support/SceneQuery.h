#pragma once
// Looking into the node tree from tests, and driving it like a player: taps and drags at
// nodes (through Director::handleTouch, in screen pixels) and the back key.

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Node.h"

namespace testsupport {

// The running scene (nullptr when none).
engine::Node* runningScene();

// Follows child tags from `root`: {10, 3} is the child tagged 3 of root's child tagged 10.
engine::NodePtr findByTagPath(engine::Node& root, const std::vector<int>& path);
// First node named `name` in the subtree (depth first, in draw order), root excluded.
engine::NodePtr findByName(engine::Node& root, const std::string& name, bool visibleOnly = false);
std::vector<engine::NodePtr> findAllByName(engine::Node& root, const std::string& name, bool visibleOnly = false);

template <typename T>
std::vector<std::shared_ptr<T>> findAll(engine::Node& root, bool visibleOnly = false) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& child : root.children()) {
        if (visibleOnly && !child->isVisible()) continue;
        if (auto typed = std::dynamic_pointer_cast<T>(child)) out.push_back(typed);
        auto below = findAll<T>(*child, visibleOnly);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// Texts of all labels (Label and LabelAtlas) in draw order.
std::vector<std::string> labelTexts(engine::Node& root, bool visibleOnly = false);
std::vector<std::string> visibleLabelTexts(engine::Node& root);
// A label showing exactly `text`.
std::shared_ptr<engine::Label> findLabel(engine::Node& root, const std::string& text, bool visibleOnly = false);
bool showsText(engine::Node& root, const std::string& text);  // visible labels only

// Design point -> window pixels (top-left origin), the inverse of Director::screenToDesign.
engine::Vec2 designToScreen(engine::Vec2 design);
engine::Vec2 centreOf(const engine::Node& node);  // world centre of the node's content box

void touchAt(engine::TouchEvent::Phase phase, engine::Vec2 design, int id = 0);
// Began and ended at the node's centre (or a design point).
void tap(const engine::Node& node);
void tap(engine::Vec2 design);
// Began at `from`, `steps` moves, ended at `to` (design points).
void drag(engine::Vec2 from, engine::Vec2 to, int steps = 5);
void drag(const engine::Node& node, engine::Vec2 by, int steps = 5);
void pressBack();

}  // namespace testsupport
