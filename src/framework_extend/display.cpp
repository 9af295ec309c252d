/*
 * Keeps two tables under the same module names, one of factories that make scenes and one of the
 * scene names and rebuild steps, and hands finished scenes to the director. registerScene fills
 * both tables together; switchScene reads the first, while runningSceneModule and
 * rebuildRunningScene go through the second by way of runningKind. A single hold record, shared by
 * holdSceneChanges and afterSceneHold, can put off a step for a while. The label functions stand
 * apart from this and work from the director's content scale factor.
 */
#include "framework_extend/display.h"

#include <map>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace display {
namespace {

std::map<std::string, SceneFactory>& factories() {
    static std::map<std::string, SceneFactory> registry;
    return registry;
}

struct SceneKind {
    std::string sceneName;
    SceneRebuild rebuild;
};

std::map<std::string, SceneKind>& kinds() {
    static std::map<std::string, SceneKind> registry;
    return registry;
}

// Compares the running scene's name with each registered one in module-name order, so if two
// modules share a scene name the alphabetically first is taken. Modules registered without a scene
// name never match. The pointer leads into the registry and holds until resetScenes empties it.
const SceneKind* runningKind(std::string* module = nullptr) {
    auto scene = engine::Director::instance().runningScene();
    if (!scene) return nullptr;
    for (const auto& [name, kind] : kinds()) {
        if (!kind.sceneName.empty() && kind.sceneName == scene->name()) {
            if (module) *module = name;
            return &kind;
        }
    }
    return nullptr;
}

// The owner is held weakly so that a hold never keeps a screen alive. A pending of 0 means that no
// step is waiting.
struct SceneHold {
    std::weak_ptr<engine::Node> owner;
    double until = 0;  // on the scheduler's clock
    engine::TimerHandle pending = 0;
};

SceneHold& sceneHold() {
    static SceneHold hold;
    return hold;
}

double schedulerNow() { return engine::Director::instance().scheduler().now(); }

}  // namespace

void registerScene(const std::string& moduleName, SceneFactory factory, std::string sceneName, SceneRebuild rebuild) {
    factories()[moduleName] = std::move(factory);
    kinds()[moduleName] = {std::move(sceneName), std::move(rebuild)};
}

std::string runningSceneModule() {
    std::string module;
    runningKind(&module);
    return module;
}

bool rebuildRunningScene() {
    const SceneKind* kind = runningKind();
    if (!kind || !kind->rebuild) return false;
    auto scene = engine::Director::instance().runningScene();
    kind->rebuild(*scene);
    return true;
}

bool hasScene(const std::string& moduleName) { return factories().count(moduleName) > 0; }

bool switchScene(const std::string& moduleName, const SceneParams& params) {
    auto it = factories().find(moduleName);
    if (it == factories().end() || !it->second) {
        ENGINE_LOG(Error) << "switchScene: no scene module " << moduleName;
        return false;
    }
    auto scene = it->second(params);
    if (!scene) {
        ENGINE_LOG(Error) << "switchScene: " << moduleName << " made no scene";
        return false;
    }
    engine::Director::instance().replaceScene(std::move(scene));
    return true;
}

void resetScenes() {
    factories().clear();
    kinds().clear();
    sceneHold() = {};
}

// A step still waiting from an earlier hold is cancelled, not carried over to the new one.
void holdSceneChanges(const engine::NodePtr& owner, double seconds) {
    SceneHold& hold = sceneHold();
    if (auto old = hold.owner.lock(); old && hold.pending) old->unschedule(hold.pending);
    hold = {owner, schedulerNow() + seconds, 0};
}

void afterSceneHold(std::function<void()> step) {
    if (!step) return;
    SceneHold& hold = sceneHold();
    auto owner = hold.owner.lock();
    // A hold of 2 seconds set at clock 10 ends at 12: a step that comes at 11.5 waits 0.5, one
    // that comes at 12 runs at once.
    const double left = hold.until - schedulerNow();
    if (!owner || left <= 0) {
        step();
        return;
    }
    if (hold.pending) owner->unschedule(hold.pending);
    hold.pending = owner->scheduleOnce(
        [step = std::move(step)] {
            // Cleared before the step runs, so a step that starts a new hold or queues another
            // step does not try to cancel the timer that has just fired.
            sceneHold().pending = 0;
            step();
        },
        left);
}

std::shared_ptr<TTFLabel> newPlacedLabel(const std::string& text, float size, engine::Color3B colour, engine::Vec2 at,
                                         engine::Vec2 anchor, engine::Size bounds) {
    LabelOptions look;
    look.color = colour;
    look.dimensions = bounds;
    look.align = anchor.x == 0 ? engine::TextStyle::HAlign::Left : engine::TextStyle::HAlign::Center;
    look.valign = engine::TextStyle::VAlign::Center;
    auto label = newTTFLabel(text, size, look);
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    return label;
}

// With f = 2, a size of 20 is rendered at 40 and bounds of 100 x 30 become 200 x 60; the scale of
// 0.5 then brings the label back to 100 x 30 on screen. Bounds of 0 x 0 stay 0 x 0, hence
// unbounded.
std::shared_ptr<TTFLabel> newTTFLabel(const std::string& text, float size, const LabelOptions& options) {
    const float f = engine::Director::instance().contentScaleFactor();

    std::string font = options.font;
    if (!font.empty()) {
        std::string file = engine::FileUtils::shared().fullPathForFilename(font);
        // When no file is found the name is left as given, so that it can still serve as a system
        // font name.
        if (!file.empty()) font = file;
    }

    auto label = std::make_shared<TTFLabel>(f);
    label->setHorizontalAlignment(options.align);
    label->setVerticalAlignment(options.valign);
    label->setFontName(font);
    label->setFontSize(size * f);
    label->setDimensions({options.dimensions.width * f, options.dimensions.height * f});
    label->setString(text);
    label->setColor(options.color);
    if (options.x && options.y) label->setPosition(*options.x, *options.y);
    label->setScale(1 / f);
    return label;
}

engine::NodePtr addOverlay(engine::Node& scene, int z) {
    engine::NodePtr node = engine::Node::create();
    scene.addChild(node, z);
    return node;
}

}  // namespace display
