/*
 * Keeps the scene tree: parents own children through shared pointers, while a child holds a plain
 * pointer back. What drawing reads (transform, size, colour, z-order, image) sits in a frame
 * record apart from the node, and childFrames_ mirrors children_ index by index so visit() can
 * draw plain images from the records. Setters mark a transform dirty and rebuildTransform()
 * computes it when it is next needed. Adding a child to a running node starts it with onEnter(),
 * which resumes its timers and actions; removal runs onExit() and, if asked, cleanup() before the
 * parent link is cut.
 */
#include "engine/Node.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <numbers>

#include "engine/Action.h"
#include "engine/ActionManager.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/TouchDispatcher.h"

namespace engine {
namespace {

// Shared by all nodes and raised on construction, insertion and z-order change; it breaks ties
// between siblings of equal z.
std::uint64_t g_arrival = 0;

Rect unite(const Rect& a, const Rect& b) {
    float minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    float maxX = std::max(a.maxX(), b.maxX()), maxY = std::max(a.maxY(), b.maxY());
    return {minX, minY, maxX - minX, maxY - minY};
}

// The product is taken as int, so 255 * 255 does not overflow; the division rounds down: 128 with
// 128 gives 16384 / 255 = 64, and 255 leaves the other factor unchanged.
std::uint8_t mul(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a * b / 255); }
Color3B mul(Color3B a, Color3B b) { return {mul(a.r, b.r), mul(a.g, b.g), mul(a.b, b.b)}; }

// Colours travel as the word of a Color4B (r lowest, opacity highest), read straight from
// a record's colour and opacity: a colour put together byte by byte makes the compiler go
// through the stack on every node. A parent word of all ones changes nothing.
static_assert(std::endian::native == std::endian::little, "r is the lowest byte of a colour word");
constexpr std::uint32_t kNoTint = 0xffffffffu;

std::uint32_t ownWord(const Node::FrameRecord& f) {
    std::uint32_t word;
    // Copies four bytes starting at the three-byte colour, so the opacity must stay the byte right
    // after it in FrameRecord.
    std::memcpy(&word, &f.color, sizeof word);
    return word;
}

std::uint32_t wordOf(Color3B color, std::uint8_t opacity) {
    // Colour {1, 2, 3} with opacity 255 gives 0xff030201. The opacity is widened first because
    // shifting it by 24 as an int could reach the sign bit.
    return color.r | color.g << 8 | color.b << 16 | static_cast<std::uint32_t>(opacity) << 24;
}

// Multiplies the four channels one by one: 0x80ffffff under 0x80ffffff gives 0x40ffffff, as 128 *
// 128 / 255 is 64.
std::uint32_t mulWord(std::uint32_t own, std::uint32_t parent) {
    if (parent == kNoTint) return own;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= static_cast<std::uint32_t>(mul(static_cast<std::uint8_t>(own >> shift),
                                              static_cast<std::uint8_t>(parent >> shift)))
               << shift;
    return out;
}

}  // namespace

// Frame records handed out in address order from blocks that are never given back, so the
// records of nodes made one after another are neighbours; a freed record is reused first.
class Node::RecordStore {
public:
    static RecordStore& instance() {
        static RecordStore* store = new RecordStore();  // never destroyed, like the director
        return *store;
    }
    // The record is reset to its defaults on the way out, so nothing of a former owner shows
    // through.
    FrameRecord* acquire() {
        if (free_.empty()) grow();
        FrameRecord* r = free_.back();
        free_.pop_back();
        *r = FrameRecord{};
        return r;
    }
    void release(FrameRecord* r) { free_.push_back(r); }

private:
    static constexpr std::size_t kBlock = 512;
    void grow() {
        blocks_.push_back(std::make_unique<FrameRecord[]>(kBlock));
        FrameRecord* block = blocks_.back().get();
        // Pushed from the highest address down, because acquire() takes from the back: the first
        // record handed out is block + 0, then block + 1.
        for (std::size_t i = kBlock; i-- > 0;) free_.push_back(block + i);
    }
    std::vector<std::unique_ptr<FrameRecord[]>> blocks_;
    std::vector<FrameRecord*> free_;
};

namespace {

Scheduler& scheduler() { return Director::instance().scheduler(); }
ActionManager& actions() { return Director::instance().actionManager(); }

}  // namespace

std::shared_ptr<Node> Node::create() { return std::make_shared<Node>(); }

// The node owns its record from here until the destructor gives it back.
Node::Node() : frame_(RecordStore::instance().acquire()), arrival_(++g_arrival) {}

// The scheduler and the action manager know the node by address, so both must forget it before it
// goes. Children that someone else still holds lose their parent pointer, which would otherwise
// dangle. The record goes back last.
Node::~Node() {
    if (schedulerUsed_) scheduler().unscheduleAllFor(this);
    actions().removeAllActionsFromTarget(*this);
    for (auto& child : children_) child->parent_ = nullptr;
    RecordStore::instance().release(frame_);
}

// Rarely used data is allocated on first write. Readers test cold_ themselves and fall back to a
// shared empty value, so that asking for a name or a listener list allocates nothing.
Node::Cold& Node::cold() {
    if (!cold_) cold_ = std::make_unique<Cold>();
    return *cold_;
}

const std::string& Node::name() const {
    static const std::string none;
    return cold_ ? cold_->name : none;
}

void Node::setName(const std::string& name) {
    // Clearing the name of a node without cold data needs no allocation, since name() already
    // returns an empty string for it.
    if (cold_ || !name.empty()) cold().name = name;
}

void Node::setOnEnterCallback(std::function<void()> hook) { cold().onEnterHook = std::move(hook); }
void Node::setOnExitCallback(std::function<void()> hook) { cold().onExitHook = std::move(hook); }

const std::vector<std::shared_ptr<TouchListener>>& Node::touchListeners() const {
    static const std::vector<std::shared_ptr<TouchListener>> none;
    return cold_ ? cold_->touchListeners : none;
}

const std::vector<std::shared_ptr<KeyListener>>& Node::keyListeners() const {
    static const std::vector<std::shared_ptr<KeyListener>> none;
    return cold_ ? cold_->keyListeners : none;
}

// --- tree -------------------------------------------------------------------------------

void Node::addChild(NodePtr child) {
    if (child) insertChild(child, child->frame_->zOrder);
}
void Node::addChild(NodePtr child, int zOrder) { insertChild(std::move(child), zOrder); }
// The tag is set before the insertion, so an enter hook run by insertChild() already sees it. The
// name in the next overload follows the same order.
void Node::addChild(NodePtr child, int zOrder, int tag) {
    if (!child) return;
    child->tag_ = tag;
    insertChild(std::move(child), zOrder);
}
void Node::addChild(NodePtr child, int zOrder, const std::string& name) {
    if (!child) return;
    child->setName(name);
    insertChild(std::move(child), zOrder);
}

// The other addChild() forms end here. A null child, the node itself and a child that already has
// a parent are refused with the tree left as it was; to move a node, remove it from its old parent
// first.
void Node::insertChild(NodePtr child, int zOrder) {
    if (!child || child.get() == this) return;
    if (child->parent_) {
        ENGINE_LOG(Error) << "addChild: the node already has a parent";
        return;
    }
    // A child that sorts after the last one (the newest of the highest z) keeps a sorted list
    // sorted: a layer that grows on top, child by child, is not sorted again for each child.
    if (!children_.empty() && children_.back()->frame_->zOrder > zOrder) childrenDirty_ = true;
    child->parent_ = this;
    child->frame_->zOrder = zOrder;
    child->arrival_ = ++g_arrival;
    // Both lists grow together; visit() and removeChild() rely on the same index meaning the same
    // child in each.
    childFrames_.push_back(child->frame_);
    children_.push_back(child);
    frame_->hasChildren = true;
    redraw::request();
    // The child counts as new to whatever kept the extent of another node at its address.
    child->changeStamp_ = child->innerStamp_ = detail::g_changeEpoch;
    noteChange();
    // Comes last, because the enter hook may read or change the tree and must find the child fully
    // linked.
    if (running_ && !child->running_) child->onEnter();
}

void Node::removeChild(const NodePtr& child, bool cleanup) { removeChild(child.get(), cleanup); }

// Order matters here: the child leaves while it still has its parent, then the lists are edited,
// then the link is cut. A pointer that is null or belongs to another parent is ignored.
void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    // Dropping the entry in children_ may drop the last other owner, so this reference keeps the
    // child alive to the end of the function.
    NodePtr keep = child->shared_from_this();
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    if (child->parent_ != this) return;  // its exit hook moved it elsewhere
    // Looked up after the hooks have run, since they may have added, removed or sorted children
    // and so moved the index.
    auto it = std::find(children_.begin(), children_.end(), keep);
    if (it != children_.end()) {
        childFrames_.erase(childFrames_.begin() + (it - children_.begin()));
        children_.erase(it);
    }
    frame_->hasChildren = !children_.empty();
    child->parent_ = nullptr;
    redraw::request();
    noteChange();
    actions().keepUntilUpdateEnds(std::move(keep));  // an action may still be stepping it
}

// The ancestors given an inner stamp in this epoch already have their ancestors stamped too.
void Node::stampChange() {
    const std::uint32_t epoch = detail::g_changeEpoch;
    // Climbs from this node to the root and stops at the first one already stamped in this epoch,
    // so repeated changes deep in one branch do not walk the whole path again.
    for (Node* n = this; n && n->innerStamp_ != epoch; n = n->parent_) n->changeStamp_ = n->innerStamp_ = epoch;
}

// A node's own move changes what lies inside its ancestors, not inside itself.
void Node::stampMove() {
    changeStamp_ = detail::g_changeEpoch;
    if (parent_) parent_->stampChange();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (auto child = getChildByTag(tag)) removeChild(child.get(), cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (auto child = getChildByName(name)) removeChild(child.get(), cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // removeChild() edits children_ and may run hooks that do so too, hence the loop over a copy.
    // A child that a hook has already taken away is skipped by the parent check there.
    auto copy = children_;
    for (auto& child : copy) removeChild(child.get(), cleanup);
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

// Sorting is put off until someone needs the order, so several changes cost one sort. Lower z
// comes first and equal z goes by arrival: (z 1, arrival 7), (z 0, arrival 9), (z 1, arrival 3)
// becomes 9, 3, 7.
void Node::sortChildren() const {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const NodePtr& a, const NodePtr& b) {
        return a->frame_->zOrder != b->frame_->zOrder ? a->frame_->zOrder < b->frame_->zOrder : a->arrival_ < b->arrival_;
    });
    // The records are lined up again with the sorted nodes; without this, visit() would draw one
    // child with the record of another.
    for (std::size_t i = 0; i < children_.size(); ++i) childFrames_[i] = children_[i]->frame_;
    childrenDirty_ = false;
}

// Returns the live list, not a copy: a caller that adds or removes children while looping over it
// must copy it first.
const std::vector<NodePtr>& Node::children() const {
    sortChildren();
    return children_;
}

NodePtr Node::getChildByTag(int tag) const {
    for (auto& child : children())
        if (child->tag_ == tag) return child;
    return nullptr;
}

NodePtr Node::getChildByName(const std::string& name) const {
    for (auto& child : children())
        if (child->name() == name) return child;
    return nullptr;
}

NodePtr Node::sharedParent() const { return parent_ ? parent_->shared_from_this() : nullptr; }

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

void Node::setLocalZOrder(int z) {
    frame_->zOrder = z;
    // The new arrival number puts the node after siblings of the same z, even when z itself did
    // not change.
    arrival_ = ++g_arrival;
    if (parent_) parent_->childrenDirty_ = true;
    redraw::request();
}

// --- geometry ---------------------------------------------------------------------------

void Node::setAnchorPoint(Vec2 anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    markTransformDirty();
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (ignore == frame_->ignoreAnchor) return;
    frame_->ignoreAnchor = ignore;
    markTransformDirty();
}
void Node::setContentSize(Size size) {
    if (size == frame_->size) return;
    frame_->size = size;
    // The anchor is a fraction of the size, so a new size shifts the transform too. The hook comes
    // after the size is stored, and setting an equal size does not reach it.
    markTransformDirty();
    onContentSizeChanged();
}
void Node::setScale(float s) { setScale(s, s); }
void Node::setScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_) return;
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}
void Node::setScaleX(float s) { setScale(s, scaleY_); }
void Node::setScaleY(float s) { setScale(scaleX_, s); }
void Node::setSkewX(float degrees) {
    if (degrees == skewX_) return;
    skewX_ = degrees;
    markTransformDirty();
}
void Node::setSkewY(float degrees) {
    if (degrees == skewY_) return;
    skewY_ = degrees;
    markTransformDirty();
}

bool Node::isVisibleOnScreen() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->frame_->visible) return false;
    return true;
}

// Recurses upward for as long as the parent cascades its opacity. The node's own cascade flag has
// no say here; it concerns its children. Opacity 128 under a cascading parent shown at 128 gives
// 64.
std::uint8_t Node::displayedOpacity() const {
    std::uint8_t inherited = 255;
    if (parent_ && parent_->frame_->cascadeOpacity) inherited = parent_->displayedOpacity();
    return mul(frame_->opacity, inherited);
}

Color3B Node::displayedColor() const {
    Color3B inherited;
    if (parent_ && parent_->frame_->cascadeColor) inherited = parent_->displayedColor();
    return mul(frame_->color, inherited);
}

// Position (plus the anchor when the anchor is ignored), then rotation (clockwise), scale
// and skew about the anchor.
const AffineTransform& Node::rebuildTransform() const {
    FrameRecord& f = *frame_;
    const float sx = scaleX_, sy = scaleY_;
    const float apx = anchor_.x * f.size.width, apy = anchor_.y * f.size.height;
    float x = position_.x, y = position_.y;
    // At scale 1 this shift cancels the one by the anchor below, so the node's corner lands on the
    // position, while scale and rotation still turn about the anchor.
    if (f.ignoreAnchor) {
        x += apx;
        y += apy;
    }
    if (rotation_ == 0 && skewX_ == 0 && skewY_ == 0) {
        // Size 100 x 50, anchor (0.5, 0.5), scale 2 and position (200, 100) give an offset of 200
        // - 50 * 2 = 100 and 100 - 25 * 2 = 50. This shortcut spares unrotated nodes the
        // trigonometry.
        f.transform = {sx, 0, 0, sy, x - apx * sx, y - apy * sy};
    } else {
        // Cosine and sine are kept between rebuilds, so moving or scaling a turned node does not
        // compute them again. The angle is negated because positive rotation is clockwise.
        if (rotationTrigDirty_) {
            // The angle is rounded to single precision once; its cosine and sine are then
            // single-precision too, as everything else in the transform is.
            const float rad = static_cast<float>(-rotation_ * std::numbers::pi / 180.0);
            rotationCos_ = std::cos(rad);
            rotationSin_ = std::sin(rad);
            rotationTrigDirty_ = false;
        }
        const float c = rotationCos_, s = rotationSin_;
        AffineTransform rs{c * sx, s * sx, -s * sy, c * sy, x, y};
        if (skewX_ != 0 || skewY_ != 0) {
            AffineTransform skew{1, static_cast<float>(std::tan(skewY_ * std::numbers::pi / 180.0)),
                                 static_cast<float>(std::tan(skewX_ * std::numbers::pi / 180.0)), 1, 0, 0};
            // The skew stands on the right, so it acts on a point before scale and rotation do. It
            // has no offset, which leaves x and y as they were.
            rs = rs * skew;
        }
        // rs, then back by the anchor
        rs.tx -= rs.a * apx + rs.c * apy;
        rs.ty -= rs.b * apx + rs.d * apy;
        f.transform = rs;
    }
    f.transformDirty = false;
    return f.transform;
}

// Parents are multiplied on the left while climbing, so a point passes through the node's own
// transform first and the root's last. Nothing is cached beyond the transform of each node to its
// parent.
AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

AffineTransform Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
Vec2 Node::convertToWorldSpace(Vec2 p) const { return nodeToWorldTransform().apply(p); }
Vec2 Node::convertToNodeSpace(Vec2 p) const { return worldToNodeTransform().apply(p); }

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, frame_->size.width, frame_->size.height});
}

// World-space box around the node and its visible descendants. The node's own visible flag is not
// looked at; a hidden child is skipped with all below it.
Rect Node::cascadeBoundingBox() const {
    const AffineTransform world = nodeToWorldTransform();
    bool any = frame_->size.width > 0 || frame_->size.height > 0;
    Rect box = any ? world.applyToRect({0, 0, frame_->size.width, frame_->size.height}) : Rect{};
    for (auto& child : children_) {
        if (!child->frame_->visible) continue;
        Rect c = child->cascadeBoundingBox();
        // Until something has given a box there is nothing to unite with: starting from an empty
        // rectangle at the origin would stretch the result to (0, 0).
        box = any ? unite(box, c) : c;
        any = true;
    }
    // No size and no visible child: an empty box at the node's world origin. A parent still takes
    // that point into its own box.
    if (!any) {
        Vec2 p = world.apply({0, 0});
        return {p.x, p.y, 0, 0};
    }
    return box;
}

Rect Node::hitArea() const { return {0, 0, frame_->size.width, frame_->size.height}; }

// The world point is brought into the node's own space, so rotation and scale need no special
// care, and a subclass changes its touchable shape by overriding hitArea().
bool Node::hitTest(Vec2 worldPoint) const { return hitArea().contains(convertToNodeSpace(worldPoint)); }

std::optional<Rect> Node::touchClipRect() const { return std::nullopt; }

// --- lifecycle --------------------------------------------------------------------------

void Node::onEnter() {
    running_ = true;
    resumeOwnWork();
    if (cold_ && cold_->onEnterHook) cold_->onEnterHook();
    sortChildren();
    auto copy = children_;
    for (auto& child : copy)
        if (child->parent_ == this && !child->running_ && running_) child->onEnter();
}

// Mirrors onEnter(): the flag falls first, so whatever the hook schedules or runs on this node
// starts paused. Timers and actions are paused, not dropped, and go on if the node enters again.
void Node::onExit() {
    running_ = false;
    pauseOwnWork();
    if (cold_ && cold_->onExitHook) cold_->onExitHook();
    auto copy = children_;
    for (auto& child : copy)
        if (child->parent_ == this && child->running_) child->onExit();
}

void Node::pauseOwnWork() {
    // Nodes that never scheduled anything skip the scheduler altogether.
    if (schedulerUsed_) scheduler().pauseTarget(this);
    actions().pauseTarget(*this);
}

void Node::resumeOwnWork() {
    if (schedulerUsed_) scheduler().resumeTarget(this);
    actions().resumeTarget(*this);
}

// Drops actions and timers of the whole subtree for good, unlike onExit(). A node to be added
// again with its actions intact must be removed with cleanup set to false.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    auto copy = children_;
    for (auto& child : copy) child->cleanup();
}

// --- timers -----------------------------------------------------------------------------

TimerHandle Node::schedule(std::function<void(double)> callback, double interval, unsigned repeat,
                           double delay) {
    schedulerUsed_ = true;
    // A timer made before the node enters the stage waits; onEnter() resumes it through
    // resumeOwnWork().
    if (!running_) scheduler().pauseTarget(this);
    std::weak_ptr<Node> weak = weak_from_this();
    // False when no shared pointer owns the node yet, as in a constructor. The callback then runs
    // without the lifetime check and relies on the destructor to unschedule it.
    const bool managed = !weak.expired();
    return scheduler().schedule(
        [weak, managed, cb = std::move(callback)](double dt) {
            auto keep = weak.lock();  // keeps the node alive while its callback runs
            if (managed && !keep) return;
            cb(dt);
        },
        interval, repeat, delay, this);
}

TimerHandle Node::scheduleOnce(std::function<void()> callback, double delay) {
    // A repeat of 0 means one call; the delay serves as both interval and initial delay.
    return schedule([cb = std::move(callback)](double) { cb(); }, delay, 0, delay);
}

void Node::unschedule(TimerHandle handle) {
    // Forgets the handle if it was the update timer's, so that unscheduleUpdate() does not later
    // cancel a handle already given up. Zero stands for no update timer.
    if (cold_ && handle == cold_->updateHandle) cold_->updateHandle = 0;
    scheduler().unschedule(handle);
}

void Node::unscheduleAllCallbacks() {
    if (!schedulerUsed_) return;
    scheduler().unscheduleAllFor(this);
    if (cold_) cold_->updateHandle = 0;
}

// A node has at most one update timer: a second call replaces the first, for instance to change
// its priority.
void Node::scheduleUpdate(int priority) {
    unscheduleUpdate();
    schedulerUsed_ = true;
    if (!running_) scheduler().pauseTarget(this);
    std::weak_ptr<Node> weak = weak_from_this();
    Node* self = this;
    const bool managed = !weak.expired();
    cold().updateHandle = scheduler().scheduleUpdate(
        [weak, self, managed](double dt) {
            auto keep = weak.lock();
            if (managed && !keep) return;
            // Called through the raw pointer because keep is empty for a node no shared pointer
            // owned at scheduling time.
            self->update(dt);
        },
        priority, this);
}

void Node::unscheduleUpdate() {
    if (!cold_ || !cold_->updateHandle) return;
    scheduler().unschedule(cold_->updateHandle);
    cold_->updateHandle = 0;
}

// --- actions ----------------------------------------------------------------------------

ActionPtr Node::runAction(ActionPtr action) {
    // On a node off the stage the action is added paused and starts with onEnter(). The action is
    // handed back so the caller can stop it later; null passes through.
    if (action) actions().addAction(action, *this, !running_);
    return action;
}
void Node::stopAction(const ActionPtr& action) {
    // An action running on another node is left alone.
    if (action && action->target() == this) actions().removeAction(action);
}
void Node::stopActionByTag(int tag) { actions().removeActionByTag(tag, *this); }
void Node::stopAllActions() { actions().removeAllActionsFromTarget(*this); }
ActionPtr Node::getActionByTag(int tag) const { return actions().getActionByTag(tag, *this); }
std::size_t Node::numberOfRunningActions() const { return actions().numberOfRunningActions(*this); }

// --- input ------------------------------------------------------------------------------

void Node::addTouchListener(std::shared_ptr<TouchListener> listener) {
    if (listener) cold().touchListeners.push_back(std::move(listener));
}
void Node::removeTouchListener(const std::shared_ptr<TouchListener>& listener) {
    if (cold_) std::erase(cold_->touchListeners, listener);
}
void Node::addKeyListener(std::shared_ptr<KeyListener> listener) {
    if (listener) cold().keyListeners.push_back(std::move(listener));
}
void Node::removeKeyListener(const std::shared_ptr<KeyListener>& listener) {
    if (cold_) std::erase(cold_->keyListeners, listener);
}

// --- drawing ----------------------------------------------------------------------------

// What visit() and Sprite::draw() do for a plain sprite whose transform is up to date, read
// from its record alone.
inline void Node::drawImageLeaf(Renderer& renderer, const FrameRecord& f, const AffineTransform& parentToWorld,
                                std::uint32_t parentTint) {
    if (!f.visible) return;
    const AffineTransform world = parentToWorld * f.transform;
    renderer.drawTexture(*f.image, {0, 0, f.imageSize.width, f.imageSize.height}, world, f.size,
                         std::bit_cast<Color4B>(mulWord(ownWord(f), parentTint)), f.flipX, f.flipY);
}

// Draws the subtree back to front. Transform, opacity and colour come down from the parent as
// arguments, and a hidden node cuts off everything below it.
void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
                 Color3B parentColor) {
    const FrameRecord& f = *frame_;
    if (!f.visible) return;
    const AffineTransform world = parentToWorld * (f.transformDirty ? rebuildTransform() : f.transform);
    const std::uint32_t word = mulWord(ownWord(f), wordOf(parentColor, parentOpacity));
    const Color4B tint = std::bit_cast<Color4B>(word);
    if (!f.hasChildren) {
        draw(renderer, world, tint);
        return;
    }
    // What the children inherit: channels that do not cascade are replaced by ones, which multiply
    // to no change. Word 0x80402010 with opacity cascading and colour not gives 0x80ffffff; with
    // both off it is kNoTint and the children keep their own words.
    const std::uint32_t pass =
        (f.cascadeColor ? word & 0xffffffu : 0xffffffu) | (f.cascadeOpacity ? word & 0xff000000u : 0xff000000u);
    const std::uint8_t passOpacity = static_cast<std::uint8_t>(pass >> 24);
    const Color3B passColor{static_cast<std::uint8_t>(pass), static_cast<std::uint8_t>(pass >> 8),
                            static_cast<std::uint8_t>(pass >> 16)};
    sortChildren();
    // Sorted by z: the children behind the node come first. Plain images are drawn from
    // their records (which lie side by side) without a call into the child. The lists are
    // read again after each child, which may change them. Inlined into both loops: a call
    // per child costs more than the drawing of a plain one.
    auto visitChild = [&](std::size_t i) __attribute__((always_inline)) {
        // A child that is visited through its object: ask for that object early.
        if (i + 2 < childFrames_.size() && !childFrames_[i + 2]->image) __builtin_prefetch(children_[i + 2].get());
        const FrameRecord& c = *childFrames_[i];
        // An image with children of its own takes the full visit(), which sorts and draws those as
        // well.
        if (c.image && !c.hasChildren) {
            if (c.transformDirty) children_[i]->rebuildTransform();
            drawImageLeaf(renderer, c, world, pass);
        } else {
            children_[i]->visit(renderer, world, passOpacity, passColor);
        }
    };
    // Holds indices into the sorted list, so it is read after sortChildren() and must be in
    // ascending order for the split at z 0 to hold. With entries 0, 3, 4 and only child 0 below
    // zero, the order is child 0, the node, 3, 4. Indices beyond the list draw nothing.
    if (const std::vector<std::uint32_t>* only = visitOnly_) {
        std::size_t k = 0;
        for (; k < only->size() && (*only)[k] < children_.size() && childFrames_[(*only)[k]]->zOrder < 0; ++k)
            visitChild((*only)[k]);
        draw(renderer, world, tint);
        for (; k < only->size(); ++k)
            if ((*only)[k] < children_.size()) visitChild((*only)[k]);
        return;
    }
    std::size_t i = 0;
    // Children with negative z lie behind the node's own drawing, those from 0 up in front. The
    // second loop goes on from the same i.
    for (; i < children_.size() && childFrames_[i]->zOrder < 0; ++i) visitChild(i);
    draw(renderer, world, tint);
    for (; i < children_.size(); ++i) visitChild(i);
}

// --- containers -------------------------------------------------------------------------

std::shared_ptr<Scene> Scene::create() { return std::make_shared<Scene>(); }

Scene::Scene() {
    // The position then names the corner, while scaling and turning use the middle set on the next
    // line.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::instance().designSize());
}

std::shared_ptr<Layer> Layer::create() { return std::make_shared<Layer>(); }

Layer::Layer() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    // The base version is called by name because Layer::setContentSize() would clear fullScreen_,
    // and this default size must leave it set.
    Node::setContentSize(Director::instance().designSize());
}

void Layer::setContentSize(Size size) {
    // An explicit size ends the full-screen touch area, even if it equals the current size.
    fullScreen_ = false;
    Node::setContentSize(size);
}

// The visible screen, expressed in this layer's coordinates.
Rect Layer::hitArea() const {
    if (!fullScreen_) return Node::hitArea();
    const Director& d = Director::instance();
    const Vec2 o = d.visibleOrigin();
    const Size s = d.visibleSize();
    // The inverse transform keeps the area on the visible screen even when the layer itself has
    // been moved or scaled.
    return worldToNodeTransform().applyToRect({o.x, o.y, s.width, s.height});
}

std::shared_ptr<LayerColor> LayerColor::create(Color4B color) { return std::make_shared<LayerColor>(color); }

std::shared_ptr<LayerColor> LayerColor::create(Color4B color, Size size) {
    auto layer = std::make_shared<LayerColor>(color);
    layer->setContentSize(size);
    return layer;
}

LayerColor::LayerColor(Color4B color) {
    // The colour is stored as the node's own colour and opacity, so the tint that reaches draw()
    // already contains it, combined with what the parents pass on.
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) {
    const Rect area = hitArea();
    // fillRect() is given just a size, so the area's corner goes in as a translation applied
    // before toWorld. For a full-screen layer this fills the visible screen, not its content size.
    renderer.fillRect(toWorld * AffineTransform{1, 0, 0, 1, area.minX(), area.minY()}, area.size, tint);
}

}  // namespace engine
