#pragma once
// The scene graph: Node and the plain containers Scene, Layer and LayerColor.
//
// A parent owns its children (std::shared_ptr); create nodes with create() or
// std::make_shared so that timers and delayed callbacks can hold weak handles.
// Children are kept sorted by z-order, ties in insertion order; drawing visits
// children with z < 0, then the node itself, then children with z >= 0.
//
// Timers and actions belong to their node: they run only while the node is part of
// the running scene (paused on exit, resumed on enter) and are dropped when the node
// is cleaned up (removal with cleanup, or the node's destruction).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Redraw.h"
#include "engine/Scheduler.h"

namespace engine {

class Renderer;
class Texture;
class Action;
class Node;
struct TouchListener;
struct KeyListener;

using NodePtr = std::shared_ptr<Node>;
using ActionPtr = std::shared_ptr<Action>;

namespace detail {
inline std::uint32_t g_changeEpoch = 1;
}

class Node : public std::enable_shared_from_this<Node> {
public:
    static constexpr int kInvalidTag = -1;

    static std::shared_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- tree ---------------------------------------------------------------------
    void addChild(NodePtr child);
    void addChild(NodePtr child, int zOrder);
    void addChild(NodePtr child, int zOrder, int tag);
    void addChild(NodePtr child, int zOrder, const std::string& name);
    // Detaches a child; with cleanup its (and its subtree's) timers and actions end.
    void removeChild(const NodePtr& child, bool cleanup = true);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);

    // First child (in draw order) with that tag / name; tags are unique only under a parent.
    NodePtr getChildByTag(int tag) const;
    NodePtr getChildByName(const std::string& name) const;
    // Children in draw order (z-order, then insertion order).
    const std::vector<NodePtr>& children() const;
    std::size_t childCount() const { return children_.size(); }
    Node* parent() const { return parent_; }
    NodePtr sharedParent() const;
    // The node at the top of this node's tree (a scene when the node is on screen).
    Node* root();

    // --- identity -------------------------------------------------------------------
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& name() const;
    void setName(const std::string& name);
    int localZOrder() const { return frame_->zOrder; }
    // Re-sorts the parent; the node goes last among siblings of the same z-order.
    void setLocalZOrder(int z);

    // --- geometry ---------------------------------------------------------------------
    Vec2 position() const { return position_; }
    // Setting a value the node already has leaves its transform as it is.
    void setPosition(Vec2 p) {
        if (p == position_) return;
        position_ = p;
        markTransformDirty();
    }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    float positionX() const { return position_.x; }
    float positionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }

    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 anchor);
    Vec2 anchorPointInPoints() const { return {anchor_.x * frame_->size.width, anchor_.y * frame_->size.height}; }
    // When set, the position places the node's origin rather than its anchor (scenes, layers).
    bool isIgnoreAnchorPointForPosition() const { return frame_->ignoreAnchor; }
    void setIgnoreAnchorPointForPosition(bool ignore);

    Size contentSize() const { return frame_->size; }
    virtual void setContentSize(Size size);

    // scale() is scaleX (meaningful when both are equal).
    float scale() const { return scaleX_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float s);
    void setScaleY(float s);

    // Degrees, clockwise.
    float rotation() const { return rotation_; }
    void setRotation(float degrees) {
        if (degrees == rotation_) return;
        rotation_ = degrees;
        rotationTrigDirty_ = true;
        markTransformDirty();
    }
    float skewX() const { return skewX_; }
    float skewY() const { return skewY_; }
    void setSkewX(float degrees);
    void setSkewY(float degrees);

    // Mirrors the node's own image (sprites and image-based nodes); children are not flipped.
    bool isFlippedX() const { return frame_->flipX; }
    bool isFlippedY() const { return frame_->flipY; }
    void setFlippedX(bool flip) { changeLook(frame_->flipX, flip); }
    void setFlippedY(bool flip) { changeLook(frame_->flipY, flip); }

    bool isVisible() const { return frame_->visible; }
    void setVisible(bool visible) {
        if (visible == frame_->visible) return;
        changeLook(frame_->visible, visible);
        noteChange();
    }
    // Visible itself and all ancestors visible.
    bool isVisibleOnScreen() const;

    // --- opacity and colour ---------------------------------------------------------
    std::uint8_t opacity() const { return frame_->opacity; }
    virtual void setOpacity(std::uint8_t opacity) { changeLook(frame_->opacity, opacity); }
    // With cascade on, this node's displayed opacity multiplies into its children's.
    bool isCascadeOpacityEnabled() const { return frame_->cascadeOpacity; }
    void setCascadeOpacityEnabled(bool on) { changeLook(frame_->cascadeOpacity, on); }
    // Own opacity times the cascading ancestors' displayed opacity.
    std::uint8_t displayedOpacity() const;

    Color3B color() const { return frame_->color; }
    virtual void setColor(Color3B color) { changeLook(frame_->color, color); }
    bool isCascadeColorEnabled() const { return frame_->cascadeColor; }
    void setCascadeColorEnabled(bool on) { changeLook(frame_->cascadeColor, on); }
    Color3B displayedColor() const;

    // --- transforms -----------------------------------------------------------------
    const AffineTransform& nodeToParentTransform() const {
        return frame_->transformDirty ? rebuildTransform() : frame_->transform;
    }
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    // The content rectangle (0,0)-(contentSize) in the parent's coordinates.
    Rect boundingBox() const;
    // World-space box around this node's content and all its visible descendants' boxes.
    Rect cascadeBoundingBox() const;
    // The local area that touches hit (the content rectangle; full-screen layers widen it).
    virtual Rect hitArea() const;
    bool hitTest(Vec2 worldPoint) const;
    // A world rectangle outside of which this node's descendants get no touches (clipping).
    virtual std::optional<Rect> touchClipRect() const;

    // --- lifecycle ------------------------------------------------------------------
    // onEnter runs when the node joins the running scene (after its parent's), onExit when
    // it leaves (children first). Overrides must call the base. The hooks run from there.
    virtual void onEnter();
    virtual void onExit();
    void setOnEnterCallback(std::function<void()> hook);
    void setOnExitCallback(std::function<void()> hook);
    bool isRunning() const { return running_; }
    // Ends this subtree's timers and actions.
    virtual void cleanup();

    // --- timers (on the director's scheduler, with this node as target) ---------------
    TimerHandle schedule(std::function<void(double dt)> callback, double interval,
                         unsigned repeat = Scheduler::kRepeatForever, double delay = -1.0);
    TimerHandle scheduleOnce(std::function<void()> callback, double delay);
    void unschedule(TimerHandle handle);
    void unscheduleAllCallbacks();
    // Calls update(dt) every frame while the node runs.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(double dt) {}

    // --- actions --------------------------------------------------------------------
    ActionPtr runAction(ActionPtr action);
    void stopAction(const ActionPtr& action);
    void stopActionByTag(int tag);
    void stopAllActions();
    ActionPtr getActionByTag(int tag) const;
    std::size_t numberOfRunningActions() const;

    // --- input ----------------------------------------------------------------------
    // Listeners take part in dispatch while the node runs and (for touches) is visible on
    // screen; a node with touch disabled offers none of its touch listeners.
    void addTouchListener(std::shared_ptr<TouchListener> listener);
    void removeTouchListener(const std::shared_ptr<TouchListener>& listener);
    const std::vector<std::shared_ptr<TouchListener>>& touchListeners() const;
    bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    void addKeyListener(std::shared_ptr<KeyListener> listener);
    void removeKeyListener(const std::shared_ptr<KeyListener>& listener);
    const std::vector<std::shared_ptr<KeyListener>>& keyListeners() const;

    // --- drawing --------------------------------------------------------------------
    // Draws the subtree: children with z < 0, self, then z >= 0; invisible subtrees are
    // skipped. `parentOpacity` / `parentColor` are what the parent passes down: its
    // displayed values when it cascades them, else full.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld,
                       std::uint8_t parentOpacity, Color3B parentColor = {});
    // Draws the node itself; `tint` is the displayed colour and opacity.
    virtual void draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) {}
    // The children (indices into children()) that can show or take a touch now, when the
    // node knows that some cannot (a scroll view's rows out of its view); null: all of them.
    virtual const std::vector<std::uint32_t>* childrenInView() { return nullptr; }

    // --- change stamps ----------------------------------------------------------------
    // A change of a node's geometry (transform, content size), visibility or children stamps
    // it and its ancestors with the current epoch, so a cache of a subtree's extent taken at
    // epoch E is stale once its node's stamp is above E. takeChangeEpoch() answers the
    // current epoch and begins the next one: a change after it is stamped higher.
    std::uint32_t changeStamp() const { return changeStamp_; }
    // The same, less the changes of the node's own transform and content size: a subtree whose
    // inner stamp is not above E only moved, turned or resized as a whole since E.
    std::uint32_t innerStamp() const { return innerStamp_; }
    static std::uint32_t takeChangeEpoch() { return detail::g_changeEpoch++; }

    // What a visit reads of every node each frame. The records of all nodes sit side by
    // side in blocks (in order of creation), so that a frame walks a few runs of memory
    // instead of reaching into every node object; one record is one cache line.
    struct alignas(64) FrameRecord {
        AffineTransform transform;
        Size size;
        // Set by plain sprites whose image is drawn whole: such a leaf is drawn from its record
        // alone, without a call into the node.
        const Texture* image = nullptr;
        Size imageSize;
        int zOrder = 0;
        Color3B color;              // colour and opacity side by side: the word of a Color4B
        std::uint8_t opacity = 255;
        bool visible = true;
        bool transformDirty = true;
        bool cascadeOpacity = false;
        bool cascadeColor = false;
        bool flipX = false, flipY = false;
        bool ignoreAnchor = false;
        bool hasChildren = false;
    };
    static_assert(sizeof(FrameRecord) == 64);
    static_assert(offsetof(FrameRecord, opacity) == offsetof(FrameRecord, color) + 3);

protected:
    // Called when the content size changes (subclasses lay out their content).
    virtual void onContentSizeChanged() {}
    void sortChildren() const;
    void markTransformDirty() {
        frame_->transformDirty = true;
        redraw::request();
        if (changeStamp_ != detail::g_changeEpoch) stampMove();
    }
    void noteChange() {
        if (innerStamp_ != detail::g_changeEpoch) stampChange();
    }
    // Set by a node that draws only some of its children (from childrenInView): the visit
    // then draws those, in that order; null draws them all.
    const std::vector<std::uint32_t>* visitOnly_ = nullptr;
    // Sets a member that only changes how the node looks (no layout).
    template <class T>
    void changeLook(T& member, const T& value) {
        if (member == value) return;
        member = value;
        redraw::request();
    }

    const FrameRecord& frameRecord() const { return *frame_; }
    void setDrawnImage(const Texture* image, Size pixels) {
        frame_->image = image;
        frame_->imageSize = pixels;
    }

private:
    class RecordStore;
    void insertChild(NodePtr child, int zOrder);
    void stampChange();
    void stampMove();
    const AffineTransform& rebuildTransform() const;
    static void drawImageLeaf(Renderer& renderer, const FrameRecord& leaf, const AffineTransform& parentToWorld,
                              std::uint32_t parentTint);
    void pauseOwnWork();
    void resumeOwnWork();

    // Rarely used parts of a node, allocated the first time one is set, so that the part
    // every frame reads stays small and the nodes of a big tree share fewer cache lines.
    struct Cold {
        std::string name;
        std::function<void()> onEnterHook, onExitHook;
        TimerHandle updateHandle = 0;
        std::vector<std::shared_ptr<TouchListener>> touchListeners;
        std::vector<std::shared_ptr<KeyListener>> keyListeners;
    };
    Cold& cold();

    FrameRecord* const frame_;  // first: the visit reads it right after the vtable
    mutable std::vector<NodePtr> children_;
    // The children's records in the same order, so the visit reads a child's record (and
    // draws a plain image) without reaching into the child's object.
    mutable std::vector<FrameRecord*> childFrames_;
    mutable bool childrenDirty_ = false;
    std::uint32_t changeStamp_ = 0;
    std::uint32_t innerStamp_ = 0;

    // The rest of the geometry: read when the transform is rebuilt and by actions.
    mutable bool rotationTrigDirty_ = false;
    bool running_ = false;
    bool schedulerUsed_ = false;
    bool touchEnabled_ = true;
    Vec2 position_;
    Vec2 anchor_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    mutable float rotationCos_ = 1, rotationSin_ = 0;  // of rotation_, kept until it changes
    float skewX_ = 0, skewY_ = 0;
    int tag_ = kInvalidTag;
    Node* parent_ = nullptr;
    std::uint64_t arrival_ = 0;
    std::unique_ptr<Cold> cold_;
};

// The root of a screen. Placed by its origin; its content is the design area.
class Scene : public Node {
public:
    static std::shared_ptr<Scene> create();
    Scene();
};

// A full-screen container: placed by its origin with the design size as content; until a
// content size is set, touches hit it anywhere on the visible screen.
class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();
    Layer();
    void setContentSize(Size size) override;
    Rect hitArea() const override;
    bool isFullScreen() const { return fullScreen_; }

private:
    bool fullScreen_ = true;
};

// A layer filled with one colour (its opacity is the colour's alpha); a full-screen one
// fills the whole visible screen.
class LayerColor : public Layer {
public:
    static std::shared_ptr<LayerColor> create(Color4B color);
    static std::shared_ptr<LayerColor> create(Color4B color, Size size);
    explicit LayerColor(Color4B color);
    void draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) override;
};

}  // namespace engine
