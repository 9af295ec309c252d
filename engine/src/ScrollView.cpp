/*
 * Shows a window onto a larger inner container and moves that container by touch, by program or by
 * its own momentum. Touches, from the view itself or from widgets inside it, go through dragBegan,
 * dragMoved and dragEnded; the release leads to a glide, a spring back or rest. Movement ends up
 * in setInnerContainerPosition, which reports it and the ends reached, while update() advances the
 * motion named by moving_. Container caches the children's extents so that drawing a clipped view
 * can be limited to those near it.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

namespace {

constexpr float kEndTolerance = 0.5f;     // points: closer than this counts as at the end
constexpr double kSampleWindow = 0.1;     // seconds of touch history behind a release speed
constexpr float kMinGlideSpeed = 60;      // points per second
constexpr float kStopGlideSpeed = 20;
constexpr double kGlideDecay = 4;         // the glide speed falls by e^-4 per second
constexpr float kPastEndResistance = 0.5f;

// The scheduler's clock stands still between frames, so touches handled in the same frame get
// equal times; releaseVelocity allows for that.
double now() { return Director::instance().scheduler().now(); }

// The box around a node's content and all its visible descendants', in the coordinates
// that `toSpace` maps the node's own into. A clipping scroll view shows nothing outside its
// own box, so its rows are not walked (a page holding a long list costs its own box).
Rect extentOf(const Node& node, const AffineTransform& toSpace) {
    const Size size = node.contentSize();
    Rect box = toSpace.applyToRect({0, 0, size.width, size.height});
    if (const auto* view = dynamic_cast<const ScrollView*>(&node); view && view->isClippingEnabled()) return box;
    for (const NodePtr& child : node.children()) {
        if (!child->isVisible()) continue;
        const Rect c = extentOf(*child, toSpace * child->nodeToParentTransform());
        const float minX = std::min(box.minX(), c.minX()), minY = std::min(box.minY(), c.minY());
        box = {minX, minY, std::max(box.maxX(), c.maxX()) - minX, std::max(box.maxY(), c.maxY()) - minY};
    }
    return box;
}

}  // namespace

// The inner container. It keeps each child's extent (in its own coordinates) with the epoch
// it was taken at, and takes it again only for a child stamped later; from those it lists
// the children that reach into a rectangle, for the draw and for touches.
class ScrollView::Container : public Node {
public:
    explicit Container(ScrollView& owner) : owner_(&owner) {}

    // Gives indices into children(), in ascending order. The vector belongs to the container and
    // is refilled by the next call, so a caller must not hold the reference across one.
    const std::vector<std::uint32_t>& listInView(const Rect& area) {
        const auto& kids = children();
        if (kids.size() != extents_.size() || changeStamp() > takenAt_) refresh(kids);
        inView_.clear();
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (extents_[i].shown && extents_[i].box.intersects(area)) inView_.push_back(static_cast<std::uint32_t>(i));
        return inView_;
    }
    // The next visits draw only the children that reach into `area`.
    void drawInView(const Rect& area) { visitOnly_ = &listInView(area); }
    void stopDrawingInView() { visitOnly_ = nullptr; }

    const std::vector<std::uint32_t>* childrenInView() override {
        // The list is right only while the container sits directly in its own view and that view
        // clips; otherwise null is returned.
        if (parent() != owner_ || !owner_->isClippingEnabled()) return nullptr;
        return &listInView(owner_->viewInContainer());
    }

private:
    struct Extent {
        // Only compared, never followed, as the child may be gone by now.
        const Node* node = nullptr;
        std::uint32_t takenAt = 0;
        bool shown = false;
        Rect box;
        AffineTransform placed;  // the child's transform when the box was taken
        Size size;               // and its content size
    };

    // Lines the extents up with the present list of children, then measures again only those that
    // changed.
    void refresh(const std::vector<NodePtr>& kids) {
        const std::uint32_t epoch = takeChangeEpoch();
        // A child whose place in the list changed (one was added or removed before it)
        // keeps the extent it had. The old list is followed along the new one, stepping over
        // a few removed children; only where that loses its way are the rest looked up.
        const bool reordered = kids.size() != extents_.size() ||
                               !std::equal(kids.begin(), kids.end(), extents_.begin(),
                                           [](const NodePtr& k, const Extent& e) { return k.get() == e.node; });
        if (reordered) {
            std::vector<Extent> before(kids.size());
            // Leaves extents_ with blank entries and before with the old ones; an entry still
            // blank in the second loop has a null node and is measured there. With B removed from
            // A B C D, A matches at once, C is found by stepping over B, and D follows.
            before.swap(extents_);
            std::unordered_map<const Node*, std::size_t> rest;
            bool lost = false;
            std::size_t next = 0;
            for (std::size_t i = 0; i < kids.size(); ++i) {
                const Node* kid = kids[i].get();
                std::size_t j = next;
                while (j < before.size() && j < next + kStepOver && before[j].node != kid) ++j;
                if (j < before.size() && before[j].node == kid) {
                    extents_[i] = before[j];
                    next = j + 1;
                    continue;
                }
                // The map is built at most once, from the old entries not yet passed. next stays
                // where it is, so after an inserted child the following ones match in order again.
                if (!lost) {
                    for (std::size_t k = next; k < before.size(); ++k) rest.emplace(before[k].node, k);
                    lost = true;
                }
                if (auto kept = rest.find(kid); kept != rest.end()) extents_[i] = before[kept->second];
            }
        }
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const Node& kid = *kids[i];
            Extent& e = extents_[i];
            if (e.node == &kid && kid.changeStamp() <= e.takenAt) continue;
            const bool shown = kid.isVisible();
            const AffineTransform& placed = kid.nodeToParentTransform();
            // Turning, scaling, resizing, showing or hiding a child, or a change inside it, rules
            // the shortcut out: its box could not be corrected by a shift alone.
            if (e.node == &kid && kid.innerStamp() <= e.takenAt && shown == e.shown && kid.contentSize() == e.size &&
                placed.a == e.placed.a && placed.b == e.placed.b && placed.c == e.placed.c && placed.d == e.placed.d) {
                // Only moved, as a whole: the box moves with it (rows shifted by a line
                // added or dropped above them are not walked again).
                e.box.origin.x += placed.tx - e.placed.tx;
                e.box.origin.y += placed.ty - e.placed.ty;
                e.placed = placed;
                e.takenAt = epoch;
                continue;
            }
            // A hidden child is not walked; when it is shown again, the differing flag brings it
            // back here.
            e = {&kid, epoch, shown, shown ? extentOf(kid, placed) : Rect{}, placed, kid.contentSize()};
        }
        takenAt_ = epoch;
    }

    static constexpr std::size_t kStepOver = 8;

    ScrollView* owner_;
    std::vector<Extent> extents_;
    std::vector<std::uint32_t> inView_;
    std::uint32_t takenAt_ = 0;
};

namespace {


}  // namespace

std::shared_ptr<ScrollView> ScrollView::create(Size viewSize, Direction direction) {
    auto view = std::make_shared<ScrollView>();
    view->setDirection(direction);
    view->setContentSize(viewSize);
    return view;
}

ScrollView::ScrollView() {
    setAnchorPoint({0, 0});
    auto rows = std::make_shared<Container>(*this);
    rows_ = rows.get();
    container_ = std::move(rows);
    container_->setAnchorPoint({0, 0});
    addChild(container_);
}

// --- geometry ----------------------------------------------------------------------------

Vec2 ScrollView::minContainerPosition() const {
    // A view 200 high over content 500 high gives a range of -300 to 0. With y pointing up, -300
    // shows the top and 0 the bottom; for x, 0 is the left end. Content no larger than the view
    // leaves the single position 0.
    const Size view = contentSize(), inner = container_->contentSize();
    return {std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height)};
}

Vec2 ScrollView::maxContainerPosition() const { return {0, 0}; }

Vec2 ScrollView::clampToRange(Vec2 p) const {
    const Vec2 lo = minContainerPosition(), hi = maxContainerPosition();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

bool ScrollView::isPastEnd() const {
    const Vec2 p = container_->position(), c = clampToRange(p);
    return std::abs(p.x - c.x) > 0.01f || std::abs(p.y - c.y) > 0.01f;
}

// The container is never made smaller than the view. Growing from 500 to 600 under a view of 200
// with y at -300 gives -400, again the top. The size is set before clamping, since clampToRange
// reads it.
void ScrollView::setInnerContainerSize(Size size) {
    const Size view = contentSize();
    const Size grown{std::max(size.width, view.width), std::max(size.height, view.height)};
    const Size old = container_->contentSize();
    Vec2 p = container_->position();
    p.y += old.height - grown.height;  // the content's top stays in place
    container_->setContentSize(grown);
    setInnerContainerPosition(clampToRange(p));
}

void ScrollView::onContentSizeChanged() { setInnerContainerSize(container_->contentSize()); }

// The order is position, Scrolling, then the ends, so callbacks read the new position. Without a
// move the end flags are still refreshed, but no event is sent.
void ScrollView::setInnerContainerPosition(Vec2 position) {
    const bool moved = !(container_->position() == position);
    container_->setPosition(position);
    if (moved) dispatchEvent(Event::Scrolling);
    updateEnds(moved);
    onContainerMoved();
}

void ScrollView::updateEnds(bool report) {
    const Vec2 p = container_->position(), lo = minContainerPosition(), hi = maxContainerPosition();
    const bool top = p.y <= lo.y + kEndTolerance, bottom = p.y >= hi.y - kEndTolerance;
    const bool left = p.x >= hi.x - kEndTolerance, right = p.x <= lo.x + kEndTolerance;
    // Built before the flags are overwritten, as it needs their old values: an event goes out on
    // arriving at an end, not while resting there. The flags are set before dispatch because a
    // callback may scroll and come back in here.
    const struct {
        bool allowed, now, before;
        Event event;
    } ends[] = {
        {allowsY(), top, atTop_, Event::ScrolledToTop},
        {allowsY(), bottom, atBottom_, Event::ScrolledToBottom},
        {allowsX(), left, atLeft_, Event::ScrolledToLeft},
        {allowsX(), right, atRight_, Event::ScrolledToRight},
    };
    atTop_ = top;
    atBottom_ = bottom;
    atLeft_ = left;
    atRight_ = right;
    if (!report) return;
    for (const auto& end : ends)
        if (end.allowed && end.now && !end.before) dispatchEvent(end.event);
}

void ScrollView::dispatchEvent(Event event) {
    if (!callback_) return;
    // A copy, so the callback may replace or clear callback_ while it runs.
    auto keep = callback_;
    keep(*this, event);
}

// --- scrolling by the program --------------------------------------------------------------

void ScrollView::scrollToPosition(Vec2 position, double seconds) { startAutoScroll(clampToRange(position), seconds, false); }
void ScrollView::scrollToTop(double seconds) {
    scrollToPosition({container_->position().x, minContainerPosition().y}, seconds);
}
void ScrollView::scrollToBottom(double seconds) {
    scrollToPosition({container_->position().x, maxContainerPosition().y}, seconds);
}
void ScrollView::scrollToLeft(double seconds) {
    scrollToPosition({maxContainerPosition().x, container_->position().y}, seconds);
}
void ScrollView::scrollToRight(double seconds) {
    scrollToPosition({minContainerPosition().x, container_->position().y}, seconds);
}

void ScrollView::scrollToPercentVertical(float percent, double seconds) {
    const float f = std::clamp(percent, 0.0f, 100.0f) / 100;
    const float lo = minContainerPosition().y, hi = maxContainerPosition().y;
    // For a range of -300 to 0, 25 percent gives -225: 0 percent is the top and 100 the bottom.
    scrollToPosition({container_->position().x, lo + (hi - lo) * f}, seconds);
}

void ScrollView::scrollToPercentHorizontal(float percent, double seconds) {
    const float f = std::clamp(percent, 0.0f, 100.0f) / 100;
    const float lo = minContainerPosition().x, hi = maxContainerPosition().x;
    // Runs the other way from the vertical case, as x is 0 at the left end: for -400 to 0, 25
    // percent gives -100.
    scrollToPosition({hi + (lo - hi) * f, container_->position().y}, seconds);
}

// With no time to spend the jump is made at once, and onAutoScrollFinished is called without a
// ScrollEnded event. An animated scroll that runs to its end gives both, from finishMotion.
void ScrollView::startAutoScroll(Vec2 target, double seconds, bool bounce) {
    if (seconds <= 0) {
        moving_ = Motion::None;
        unscheduleUpdate();
        setInnerContainerPosition(target);
        onAutoScrollFinished();
        return;
    }
    if (bounce) {
        const Vec2 p = container_->position();
        if (p.y < target.y) dispatchEvent(Event::BounceTop);
        if (p.y > target.y) dispatchEvent(Event::BounceBottom);
        if (p.x > target.x) dispatchEvent(Event::BounceLeft);
        if (p.x < target.x) dispatchEvent(Event::BounceRight);
    }
    moving_ = Motion::Animate;
    from_ = container_->position();
    to_ = target;
    duration_ = seconds;
    elapsed_ = 0;
    ensureUpdates();
}

// Ends a motion silently, unlike finishMotion, which sends ScrollEnded.
void ScrollView::stopScroll() {
    if (moving_ == Motion::None) return;
    moving_ = Motion::None;
    unscheduleUpdate();
}

void ScrollView::ensureUpdates() { scheduleUpdate(); }

void ScrollView::finishMotion() {
    const Motion was = moving_;
    // Cleared before the hook and the event, so that either can start a new motion without it
    // being wiped out here.
    moving_ = Motion::None;
    unscheduleUpdate();
    if (was == Motion::Animate) onAutoScrollFinished();
    dispatchEvent(Event::ScrollEnded);
}

void ScrollView::update(double dt) {
    switch (moving_) {
    case Motion::None:
        unscheduleUpdate();
        return;
    case Motion::Animate: {
        elapsed_ += dt;
        const double t = duration_ > 0 ? std::min(1.0, elapsed_ / duration_) : 1.0;
        const float eased = static_cast<float>(1 - std::pow(1 - t, 3));  // slows down towards the end
        setInnerContainerPosition(t >= 1 ? to_ : from_ + (to_ - from_) * eased);
        if (t >= 1) finishMotion();
        return;
    }
    case Motion::Glide: {
        const Vec2 next = container_->position() + velocity_ * static_cast<float>(dt);
        const Vec2 kept = clampToRange(next);
        const bool hitEnd = !(kept == next);
        setInnerContainerPosition(kept);
        // Scaling by the exponential of dt makes the loss of speed independent of the frame rate.
        // From 600 points per second a glide reaches the stop speed of 20 after ln(30) / 4, about
        // 0.85 seconds.
        velocity_ = velocity_ * static_cast<float>(std::exp(-kGlideDecay * dt));
        if (hitEnd || velocity_.length() < kStopGlideSpeed) finishMotion();
        return;
    }
    }
}

// --- dragging ------------------------------------------------------------------------------

bool ScrollView::onPressBegan(const Touch& touch) { return dragBegan(*this, touch); }
void ScrollView::onPressMoved(const Touch& touch) { dragMoved(*this, touch); }
void ScrollView::onPressEnded(const Touch& touch, bool) { dragEnded(*this, touch); }

void ScrollView::onPressCancelled() {
    // Only a drag begun on the view itself ends here. Released with no speed, it cannot glide but
    // still springs back from past an end.
    if (tracking_ && sourceRaw_ == this) {
        tracking_ = false;
        letGo({0, 0});
    }
}

void ScrollView::cancelPress() {
    Widget::cancelPress();
    if (!tracking_) return;
    // Cleared first, so a cancel that comes back here from the source finds no drag left to end.
    tracking_ = false;
    if (sourceRaw_ != this && !source_.expired()) sourceRaw_->cancelPress();
    letGo({0, 0});
}

void ScrollView::interceptTouch(TouchEventType type, Widget& sender, const Touch& touch) {
    // Callbacks run below may drop the last reference to this view, which passToAncestor still
    // needs.
    auto keepAlive = weak_from_this().lock();
    switch (type) {
    case TouchEventType::Began:
        dragBegan(sender, touch);
        break;
    case TouchEventType::Moved:
        dragMoved(sender, touch);
        break;
    case TouchEventType::Ended:
    case TouchEventType::Canceled:
        dragEnded(sender, touch);
        break;
    }
    passToAncestor(type, touch);
}

bool ScrollView::dragBegan(Widget& source, const Touch& touch) {
    if (!isEnabled() || !acceptsDrags()) return false;
    // The same touch offered twice (a widget inside that does not swallow): keep the first.
    if (tracking_ && touch.id == touchId_ && !source_.expired() && touch.startLocation == touchStart_) return false;
    stopScroll();
    tracking_ = true;
    dragging_ = false;
    touchId_ = touch.id;
    // sourceRaw_ serves for comparing; it is followed only after source_ shows that the widget
    // still exists.
    source_ = source.weak_from_this();
    sourceRaw_ = &source;
    touchStart_ = lastPoint_ = touch.location;
    samples_.clear();
    samples_.push_back({now(), touch.location});
    return true;
}

void ScrollView::dragMoved(Widget& source, const Touch& touch) {
    if (!tracking_ || touch.id != touchId_ || &source != sourceRaw_) return;
    // Movement along an axis the view does not scroll counts for nothing, neither towards the
    // threshold nor in the shift.
    const Vec2 filter{allowsX() ? 1.0f : 0.0f, allowsY() ? 1.0f : 0.0f};
    if (!dragging_) {
        const Vec2 d = touch.location - touchStart_;
        if (Vec2{d.x * filter.x, d.y * filter.y}.length() <= kDragThreshold) return;
        dragging_ = true;
        // The drag is ours now: the widget it started on must not click.
        if (sourceRaw_ != this && !source_.expired()) sourceRaw_->cancelPress();
        // Cancelling the source may have led to the end of this drag.
        if (!tracking_) return;
    }
    // lastPoint_ did not move while the drag was under the threshold, so the first shift covers
    // the whole distance from the start and the content catches up with the finger.
    const Vec2 d = touch.location - lastPoint_;
    lastPoint_ = touch.location;
    moveBy({d.x * filter.x, d.y * filter.y});
    const double t = now();
    samples_.push_back({t, touch.location});
    while (samples_.size() > 2 && samples_.front().time < t - kSampleWindow) samples_.pop_front();
}

void ScrollView::dragEnded(Widget& source, const Touch& touch) {
    if (!tracking_ || touch.id != touchId_ || &source != sourceRaw_) return;
    tracking_ = false;
    Vec2 velocity{0, 0};
    if (dragging_) velocity = releaseVelocity(touch.location);
    letGo(velocity);
}

void ScrollView::letGo(Vec2 velocity) {
    if (dragging_) {
        dragging_ = false;
        onDragReleased(velocity);
    } else {
        onReleasedWithoutDrag();
    }
}

void ScrollView::onReleasedWithoutDrag() {
    // The press may have stopped a spring back halfway; without this the container would stay past
    // its end.
    if (isPastEnd()) startAutoScroll(clampToRange(container_->position()), kBounceDuration, true);
}

void ScrollView::moveBy(Vec2 delta) {
    const Vec2 p = container_->position();
    Vec2 next = p + delta;
    if (bounce_) {
        // Past an end the container follows the finger at half the speed.
        const Vec2 kept = clampToRange(next);
        // At y 0, the bottom, a shift of 10 moves the container to 5. A shift of -10 from there
        // gives -5, inside the range, but p was past the end, so it too is halved and lands on 0.
        if (kept.x != next.x || p.x != clampToRange(p).x) next.x = p.x + delta.x * kPastEndResistance;
        if (kept.y != next.y || p.y != clampToRange(p).y) next.y = p.y + delta.y * kPastEndResistance;
    } else {
        next = clampToRange(next);
    }
    setInnerContainerPosition(next);
}

Vec2 ScrollView::releaseVelocity(Vec2 point) const {
    // Takes the oldest sample of the last 0.1 seconds that is strictly before now, so the span is
    // above zero: 30 points in 0.05 seconds give 600 points per second. A finger that rested
    // longer than the window before lifting leaves no sample, and so no speed.
    const double t = now();
    const Sample* oldest = nullptr;
    for (const Sample& s : samples_)
        if (s.time >= t - kSampleWindow && s.time < t) {
            oldest = &s;
            break;
        }
    if (!oldest) return {0, 0};  // no movement over time that can be measured
    const float span = static_cast<float>(t - oldest->time);
    const Vec2 v = (point - oldest->point) * (1 / span);
    return {allowsX() ? v.x : 0, allowsY() ? v.y : 0};
}

void ScrollView::onDragReleased(Vec2 velocity) {
    // Being past an end comes before speed: a fast release there springs back instead of gliding.
    // A glide sends ScrollEnded when it finishes, a slow release sends it right away.
    if (isPastEnd()) {
        startAutoScroll(clampToRange(container_->position()), kBounceDuration, true);
        return;
    }
    if (inertia_ && velocity.length() >= kMinGlideSpeed) {
        moving_ = Motion::Glide;
        velocity_ = velocity;
        ensureUpdates();
        return;
    }
    dispatchEvent(Event::ScrollEnded);
}

// --- drawing and touches -------------------------------------------------------------------

std::optional<Rect> ScrollView::touchClipRect() const {
    if (!clipping_) return std::nullopt;
    return nodeToWorldTransform().applyToRect({0, 0, contentSize().width, contentSize().height});
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
                       Color3B parentColor) {
    if (!isVisible()) return;
    if (!clipping_) {
        Widget::visit(renderer, parentToWorld, parentOpacity, parentColor);
        return;
    }
    const AffineTransform world = parentToWorld * nodeToParentTransform();
    renderer.pushClip(world.applyToRect({0, 0, contentSize().width, contentSize().height}));
    rows_->drawInView(viewInContainer());
    Widget::visit(renderer, parentToWorld, parentOpacity, parentColor);
    rows_->stopDrawingInView();
    renderer.popClip();
}

Rect ScrollView::viewInContainer() const {
    const Rect view{-kViewMargin, -kViewMargin, contentSize().width + 2 * kViewMargin,
                    contentSize().height + 2 * kViewMargin};
    // The view as seen from the container: with the container at y -300, a view 200 high covers
    // 300 to 500, plus the margin on each side.
    return container_->nodeToParentTransform().inverse().applyToRect(view);
}

std::vector<std::uint32_t> ScrollView::rowsInView() const {
    if (!clipping_) {
        std::vector<std::uint32_t> all(container_->childCount());
        for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
        return all;
    }
    return rows_->listInView(viewInContainer());
}

}  // namespace engine
