#pragma once
// Display additions: scene changes by module name and the label factory of the client.
//
// Scenes are made by factories that the screens register under their module names
// ("hall.SceneHall"). switchScene always builds a fresh scene and replaces the running one,
// also when a scene of the same kind runs; callers that must not rebuild the scene they are
// in check the scene state of `game` themselves.
//
// Every label of the client comes from newTTFLabel: the text is rendered at the screen's
// pixel size (size times the content scale factor f = frame height / 480) and the label is
// scaled back by 1/f, so it stays sharp on dense screens. Its content size is in those
// scaled-up units; width() and height() give its size in design points.
//
// The on/off switch for a whole check-box group is the group widget's own setEnabled
// (engine/CheckBoxGroup.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Geometry.h"
#include "engine/Label.h"
#include "engine/Node.h"

namespace display {

inline constexpr const char* kSceneHall = "hall.SceneHall";
inline constexpr const char* kSceneTable = "table.SceneTable";
inline constexpr const char* kSceneLogin = "login.SceneLogin";
inline constexpr const char* kSceneHundredTable = "hundredTable.SceneHundredTable";

using SceneParams = nlohmann::json;
using SceneFactory = std::function<std::shared_ptr<engine::Scene>(const SceneParams& params)>;

// Replaces any factory registered under the name. `sceneName` is the name() its scenes carry,
// so the running scene can be told by module; `rebuild` rebuilds a running scene of the module
// in place (absent: it has no rebuild).
using SceneRebuild = std::function<void(engine::Scene& scene)>;
void registerScene(const std::string& moduleName, SceneFactory factory, std::string sceneName = {},
                   SceneRebuild rebuild = nullptr);
bool hasScene(const std::string& moduleName);
// The module of the running scene; empty when no scene runs or it belongs to no module
// registered with its scene name.
std::string runningSceneModule();
// Rebuilds the running scene through its module's rebuild: false when it has none.
bool rebuildRunningScene();
// Builds the scene now (its constructor runs inside the call) and hands it to the director,
// which makes it the running scene at the next frame. False, with an error in the log and
// the running scene kept, when no factory is registered under the name or it makes nothing.
bool switchScene(const std::string& moduleName, const SceneParams& params = SceneParams::object());

// A screen that must stay up for a while (the splash while its bar makes its last move) holds
// the scene change that a login makes: until `seconds` from now, afterSceneHold keeps its step
// (the newest one) on `owner` and runs it when the time is up; once the time is up, or the
// owner is gone, steps run at once. A step kept by an owner that goes away is dropped.
void holdSceneChanges(const engine::NodePtr& owner, double seconds);
void afterSceneHold(std::function<void()> step);

// An empty overlay node (popups, toasts, alerts, animations) added to the scene at z.
engine::NodePtr addOverlay(engine::Node& scene, int z);
void resetScenes();  // forgets every factory (tests)

struct LabelOptions {
    std::string font;  // a font file among the resources, else a system font name; empty: default
    engine::Color3B color{255, 255, 255};
    engine::TextStyle::HAlign align = engine::TextStyle::HAlign::Left;
    engine::TextStyle::VAlign valign = engine::TextStyle::VAlign::Top;
    std::optional<float> x, y;  // the position is applied only when both are given
    engine::Size dimensions;    // bounds of the text in design points; 0 x 0: unbounded
};

class TTFLabel : public engine::Label {
public:
    explicit TTFLabel(float scaleFactor) : scaleFactor_(scaleFactor) {}
    // Size in design points (the content size divided by the scale factor it was made for).
    float width() const { return contentSize().width / scaleFactor_; }
    float height() const { return contentSize().height / scaleFactor_; }
    float scaleFactor() const { return scaleFactor_; }

private:
    float scaleFactor_;
};

std::shared_ptr<TTFLabel> newTTFLabel(const std::string& text, float size, const LabelOptions& options = {});

// A popup's label placed by its anchor at `at`: left-aligned when anchored at its left edge,
// else centred, and centred from top to bottom within `bounds` (0 x 0: unbounded).
std::shared_ptr<TTFLabel> newPlacedLabel(const std::string& text, float size, engine::Color3B colour, engine::Vec2 at,
                                         engine::Vec2 anchor, engine::Size bounds);

}  // namespace display
