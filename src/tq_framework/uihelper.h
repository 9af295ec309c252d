#pragma once
// The framework's node builder: trees of screen nodes made from description records, plus
// position arithmetic in design units, a masked image and a touch handler that turns any
// node into a touch target which swallows its touches.
//
// A description is a JSON object. JSON rather than a C++ struct because each node type
// reads its own set of optional keys (and nested option maps), the framework's slider takes
// a whole description as its options, and a tree of descriptions written as a JSON literal
// reads like the screen it builds. Every key but `type` is optional:
//   type        a value of TYPES
//   children    list of child descriptions, built in order under this node
//   var         name under which the node is kept on the root of render() (see var())
//   parentVar   name under which the node is kept on its parent
//   ppx, ppy    position as a fraction of the parent's content width / height
//   size {width, height}, ap [x, y], x, y, px, py, scale, scaleX, scaleY, flipX, flipY,
//   rotate (degrees), align [anchor, x, y], visible, opacity, touchEnabled:
//               the common properties, applied in that order (later ones win)
// Points and sizes may be written as [a, b] or as {"x", "y"} / {"width", "height"}; colours
// as [r, g, b] or [r, g, b, a]; directions as the DIRECTION names. The keys each type reads
// are listed at its creator below.
//
// Errors in a description are logged and the faulty subtree is skipped; a missing required
// value of a type is a programming error and throws std::logic_error.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ClippingNode.h"
#include "engine/Geometry.h"
#include "engine/ListView.h"
#include "engine/Node.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"

namespace tq::uihelper {

using Description = nlohmann::json;

namespace TYPES {
inline constexpr int ROOT = 0;  // top of a description tree only (builds no node)
inline constexpr int LAYER = 1;
inline constexpr int NODE = 2;
inline constexpr int SPRITE = 3;
inline constexpr int BUTTON = 4;
inline constexpr int LOADING_BAR = 5;
inline constexpr int SLIDER = 6;  // the engine's slider
inline constexpr int CHECK_BOX = 7;
inline constexpr int BM_FONT_LABEL = 8;
inline constexpr int LABEL = 9;
inline constexpr int LABEL_ATLAS = 10;
inline constexpr int EDIT_BOX = 11;
inline constexpr int SCROLL_VIEW = 12;
inline constexpr int LIST_VIEW = 13;
inline constexpr int PAGE_VIEW = 14;
inline constexpr int CHECK_BOX_GROUP = 15;
inline constexpr int CUSTOM = 16;
inline constexpr int PROGRESS_TIMER = 17;
inline constexpr int TQ_SLIDER = 18;  // tq::TQSlider
inline constexpr int LAYER_COLOR = 19;
}  // namespace TYPES

namespace DIRECTION {
inline constexpr const char* LEFT_TO_RIGHT = "left_to_right";  // the default everywhere
inline constexpr const char* RIGHT_TO_LEFT = "right_to_left";
inline constexpr const char* BOTTOM_TO_TOP = "bottom_to_top";
inline constexpr const char* TOP_TO_BOTTOM = "top_to_bottom";
// Scroll views.
inline constexpr const char* VERTICAL = "vertical";
inline constexpr const char* HORIZONTAL = "horizontal";
inline constexpr const char* BOTH = "both";
}  // namespace DIRECTION

inline constexpr float DESIGN_WIDTH = 800;
inline constexpr float DESIGN_HEIGHT = 480;

// The sprite the builder makes for `isGray`: its image drawn in grey. The renderer can only
// multiply colours, so the grey is a neutral dimming tint rather than a desaturation.
class GraySprite : public engine::Sprite {
public:
    static constexpr engine::Color3B kTint{140, 140, 140};
    static std::shared_ptr<GraySprite> create(const std::string& source);
    void draw(engine::Renderer& renderer, const engine::AffineTransform& toWorld, engine::Color4B tint) override;
};

// A list view filled with item nodes made by a registered class (see appendListItems).
class ItemListView : public engine::ListView {
public:
    using ItemFactory = std::function<engine::NodePtr()>;
    static std::shared_ptr<ItemListView> create(engine::Size viewSize, Direction direction = Direction::Vertical);
    void appendItem(ItemFactory make) { items_.push_back(std::move(make)); }
    std::size_t entryCount() const { return items_.size(); }

private:
    std::vector<ItemFactory> items_;
};

// --- classes by module name (CUSTOM nodes and list items) --------------------------------
// `args`: a JSON array (the description's classParams; for a list item: the entry, then the
// extra arguments).
using ClassFactory = std::function<engine::NodePtr(const nlohmann::json& args)>;
void registerClass(const std::string& moduleName, ClassFactory factory);
void resetClasses();

// --- building -----------------------------------------------------------------------------
using Creator = std::function<engine::NodePtr(const Description& data)>;
// The creator of every type but ROOT.
const std::map<int, Creator>& handlers();

// Builds `data` (a ROOT description) under `parent`, or under `root` when parent is null;
// `var` names are kept on root.
void render(engine::Node& root, const Description& data, engine::Node* parent = nullptr);
// One node and its subtree, without a parent; `parentVar` names are kept, `var` names not.
engine::NodePtr createObject(const Description& data);
// The steps of render; `root` may be null (no `var` names are kept then).
void appendChildren(engine::Node* root, engine::Node& parent, const Description& children);
engine::NodePtr appendChild(engine::Node* root, engine::Node& parent, const Description& data);
void setCommonProperties(engine::Node& node, const Description& data);

// The node kept under `name` on `owner` (null when none, or when it is gone).
engine::NodePtr var(const engine::Node& owner, const std::string& name);
template <class T>
std::shared_ptr<T> varAs(const engine::Node& owner, const std::string& name) {
    return std::dynamic_pointer_cast<T>(var(owner, name));
}

// --- creators -----------------------------------------------------------------------------
engine::NodePtr createLayer(const Description& data);       // touch off unless touchEnabled
engine::NodePtr createLayerColor(const Description& data);  // color [r, g, b, a] (required)
engine::NodePtr createNode(const Description& data);
// filename ("#frame" or a file); isGray: a GraySprite; else scale9 with capInsets
// [x, y, w, h] gives a 9-slice image. Anchored at the centre.
engine::NodePtr createSprite(const Description& data);
// normal, pressed, disabled; options {scale9, capInsets}; size; labels {state: label
// options}; offset; with any of autoGray / autoScale / autoOpacity a TQPushButton.
engine::NodePtr createButton(const Description& data);
engine::NodePtr createLoadingBar(const Description& data);  // options {image, percent, direction}
// direction; images {bar, progress, button}; options {percent}; size.
engine::NodePtr createSlider(const Description& data);
// images {off, on, off_pressed, on_pressed, off_disabled, on_disabled}; options {selected};
// labels {normal: label options}; offset. Applies its own common properties.
engine::NodePtr createCheckBox(const Description& data);
// direction; buttons (check-box descriptions, false entries skipped); margin [t, r, b, l].
engine::NodePtr createCheckBoxGroup(const Description& data);
// options: {text, size (20), color, font, align, valign, dimensions}.
engine::NodePtr createBMFontLabel(const Description& data);
engine::NodePtr createLabel(const Description& data);
engine::NodePtr createLabelAtlas(const Description& data);  // filename; options {text, w, h, startChar}
// options {image (required), size, placeHolder, font, fontSize (20), text, isPassword, maxLength (100)}.
engine::NodePtr createEditBox(const Description& data);
engine::NodePtr createScrollView(const Description& data);  // options {viewRect, direction, bounceable}
// options {direction}; bounceable; viewRect; itemParams {class, data, width, height, margin}.
engine::NodePtr createListView(const Description& data);
engine::NodePtr createPageView(const Description& data);    // options {viewRect}
engine::NodePtr createCustomClass(const Description& data);  // class; classParams
// bar (image); progressType "bar" (default) or "radial"; direction; percent (100); reverse.
engine::NodePtr createProgressTimer(const Description& data);
engine::NodePtr createTQSlider(const Description& data);  // the description is the slider's options

// Fills the list from `data` (a list of entries) with items of `params.class`, each
// `width` x `height` (default: the view's size) inside `margin` [t, r, b, l]; `extraArgs`
// follow the entry in each item's arguments. Then the list reloads.
void appendListItems(ItemListView& list, const Description& params, const nlohmann::json& data,
                     const nlohmann::json& extraArgs = nlohmann::json::array());
// The present ones among normal, pressed and disabled.
std::map<std::string, std::string> getButtonStateImages(const Description& options);
// Each entry: [atlas description file] or [atlas description file, texture file].
void loadTextures(const nlohmann::json& textures);

// --- position arithmetic ------------------------------------------------------------------
float percentX(float x);
float percentY(float y);
// The value itself when strictly between -2 and 2, else a fraction of the design size.
float calcPx(float px);
float calcPy(float py);
// The left (bottom) and right (top) edges of a box of width w (height h) whose anchor is
// at x (y), moved inwards by `offset`.
float calcLeftX(float x, float w, float offset = 0, float anchorX = 0.5f);
float calcRightX(float x, float w, float offset = 0, float anchorX = 0.5f);
float calcLeftY(float y, float h, float offset = 0, float anchorY = 0.5f);
float calcRightY(float y, float h, float offset = 0, float anchorY = 0.5f);
// posInfo {x, y, px, py}: the node's bottom left corner.
engine::Vec2 calcLeftBottomPosition(const nlohmann::json& posInfo, float w, float h, float offsetX = 0,
                                    float offsetY = 0, float anchorX = 0.5f, float anchorY = 0.5f);
// Right margin defaults to the left one, top to the bottom one.
engine::Rect calcScrollRect(float x, float y, float w, float h, float leftMargin = 0, float bottomMargin = 0,
                            std::optional<float> rightMargin = {}, std::optional<float> topMargin = {},
                            float anchorX = 0.5f, float anchorY = 0.5f);

// --- images -------------------------------------------------------------------------------
// True for "#frame" names; otherwise whether the renderer can decode the file.
bool checkSupportFormat(const std::string& filename);
struct MaskedImage {
    std::shared_ptr<engine::ClippingNode> clip;
    engine::NodePtr empty;  // set (an empty node) only when the image could not be used
};
MaskedImage makeImageWithMask(const std::string& imageName, const std::string& maskName);

// --- touch --------------------------------------------------------------------------------
struct TouchHandlerEvent {
    std::string name;  // "began", "moved", "ended" or "cancelled"
    engine::Touch touch;
};
using TouchHandlerCallback = std::function<void(const TouchHandlerEvent&)>;
// Turns touch on for the node and makes it take and swallow every touch that begins on it.
// onBegan gets the press; onMoved a move inside the node's cascade bounding box; onEnded
// an end or cancel inside it. Returns the listener (remove it with the node's
// removeTouchListener).
std::shared_ptr<engine::TouchListener> setTouchHandler(engine::Node& node, TouchHandlerCallback onEnded = nullptr,
                                                       TouchHandlerCallback onBegan = nullptr,
                                                       TouchHandlerCallback onMoved = nullptr);

}  // namespace tq::uihelper
