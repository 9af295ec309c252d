#pragma once
// A scroll view: a view rectangle (the widget's content size) that shows part of an inner
// container. Content goes into innerContainer(). A drag along the scroll direction moves
// the container with the finger (also when it starts on a widget inside the view: see
// Widget); a release after a quick drag glides on and slows down; with bounce on the
// container can be pulled past its ends and springs back on release, with bounce off it
// stops at them. Clipping (on by default) hides content outside the view rectangle and
// keeps touches there from reaching it. While it clips, a frame draws (and a touch looks
// at) only the children of the container whose extent, with all they hold, reaches into the
// view: a long list costs its rows in view. The extents are kept between frames and taken
// again for a row only when something in it moved, resized, showed, hid or changed children.
//
// Container position: its bottom left corner in the view's coordinates. The container is at
// least as large as the view; x runs from 0 (left end shown) down to view width - inner
// width (right end), y from view height - inner height (top shown) up to 0 (bottom).
// A new container starts with its top left corner shown.
//
// Time is the director's scheduler time, so a FakeClock drives glides and animations.
// The view's anchor is its bottom left corner.

#include <deque>
#include <functional>

#include "engine/Widget.h"

namespace engine {

class ScrollView : public Widget {
public:
    enum class Direction { None, Vertical, Horizontal, Both };
    enum class Event {
        Scrolling,         // the container moved
        ScrolledToTop,     // reached an end (reported when it gets there)
        ScrolledToBottom,
        ScrolledToLeft,
        ScrolledToRight,
        BounceTop,         // springs back from past an end
        BounceBottom,
        BounceLeft,
        BounceRight,
        ScrollEnded,       // a drag, glide or animated scroll came to rest
    };
    using EventCallback = std::function<void(ScrollView& view, Event event)>;

    static constexpr float kDragThreshold = 7;       // points a touch moves before it drags
    static constexpr double kBounceDuration = 0.3;   // seconds of the spring back

    static std::shared_ptr<ScrollView> create(Size viewSize, Direction direction = Direction::Vertical);
    ScrollView();

    Direction direction() const { return direction_; }
    void setDirection(Direction direction) { direction_ = direction; }
    bool isBounceEnabled() const { return bounce_; }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isInertiaEnabled() const { return inertia_; }
    void setInertiaEnabled(bool enabled) { inertia_ = enabled; }
    bool isClippingEnabled() const { return clipping_; }
    // What the view shows of its rows changes: its extent as a row of another list too.
    void setClippingEnabled(bool enabled) {
        if (enabled == clipping_) return;
        changeLook(clipping_, enabled);
        noteChange();
    }

    Node& innerContainer() const { return *container_; }
    Size innerContainerSize() const { return container_->contentSize(); }
    // Grown to the view size where smaller. The content's top stays where it is on screen
    // (the position is then kept within its range).
    void setInnerContainerSize(Size size);
    Vec2 innerContainerPosition() const { return container_->position(); }
    // Moves the container at once (not limited to its range).
    void setInnerContainerPosition(Vec2 position);
    Vec2 minContainerPosition() const;
    Vec2 maxContainerPosition() const;

    // Animated over `seconds` (0: at once); targets are kept within range.
    void scrollToTop(double seconds);
    void scrollToBottom(double seconds);
    void scrollToLeft(double seconds);
    void scrollToRight(double seconds);
    // 0 is the top (left) end, 100 the bottom (right) end.
    void scrollToPercentVertical(float percent, double seconds);
    void scrollToPercentHorizontal(float percent, double seconds);
    void scrollToPosition(Vec2 position, double seconds);
    void jumpToTop() { scrollToTop(0); }
    void jumpToBottom() { scrollToBottom(0); }
    void jumpToLeft() { scrollToLeft(0); }
    void jumpToRight() { scrollToRight(0); }
    // Stops a glide or an animated scroll where it is.
    void stopScroll();

    bool isDragging() const { return dragging_; }
    // Gliding, springing back or animating.
    bool isAutoScrolling() const { return moving_ != Motion::None; }

    void setEventCallback(EventCallback callback) { callback_ = std::move(callback); }

    // Also lets go of a drag in progress (and of the widget it came through).
    void cancelPress() override;
    void interceptTouch(TouchEventType type, Widget& sender, const Touch& touch) override;
    std::optional<Rect> touchClipRect() const override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
               Color3B parentColor = {}) override;
    void update(double dt) override;

    // Points around the view within which a row still counts as in it: drawing a little
    // past its box (a shadow, an outline) must still show.
    static constexpr float kViewMargin = 8;
    // The container's children (indices into innerContainer().children()) drawn and offered
    // touches now; all of them while clipping is off.
    std::vector<std::uint32_t> rowsInView() const;

protected:
    // The container moved (by any means).
    virtual void onContainerMoved() {}
    // A drag ended; the default springs back when past an end, else glides on.
    virtual void onDragReleased(Vec2 velocity);
    // A touch ended that did not drag (it may have stopped a glide or an animation); the
    // default springs back when past an end.
    virtual void onReleasedWithoutDrag();
    // An animated scroll (not a glide) reached its target.
    virtual void onAutoScrollFinished() {}
    // Whether this view takes drags now.
    virtual bool acceptsDrags() const { return direction_ != Direction::None; }

    bool onPressBegan(const Touch& touch) override;
    void onPressMoved(const Touch& touch) override;
    void onPressEnded(const Touch& touch, bool inside) override;
    void onPressCancelled() override;
    void onContentSizeChanged() override;

    void dispatchEvent(Event event);
    Vec2 clampToRange(Vec2 position) const;
    bool isPastEnd() const;
    void startAutoScroll(Vec2 target, double seconds, bool bounce);
    bool allowsX() const { return direction_ == Direction::Horizontal || direction_ == Direction::Both; }
    bool allowsY() const { return direction_ == Direction::Vertical || direction_ == Direction::Both; }

private:
    enum class Motion { None, Animate, Glide };
    struct Sample {
        double time;
        Vec2 point;
    };

    bool dragBegan(Widget& source, const Touch& touch);
    void dragMoved(Widget& source, const Touch& touch);
    void dragEnded(Widget& source, const Touch& touch);
    void moveBy(Vec2 delta);
    void letGo(Vec2 velocity);
    Vec2 releaseVelocity(Vec2 point) const;
    void finishMotion();
    void updateEnds(bool report);
    void ensureUpdates();

    class Container;
    // The view's rectangle in the container's coordinates, widened by kViewMargin.
    Rect viewInContainer() const;

    std::shared_ptr<Node> container_;
    Container* rows_ = nullptr;  // the container, as what knows its rows' extents
    Direction direction_ = Direction::Vertical;
    bool bounce_ = true;
    bool inertia_ = true;
    bool clipping_ = true;
    EventCallback callback_;

    // The touch being followed and where it came from (this view or a widget inside).
    bool tracking_ = false;
    int touchId_ = 0;
    std::weak_ptr<Node> source_;
    Widget* sourceRaw_ = nullptr;
    bool dragging_ = false;
    Vec2 touchStart_, lastPoint_;
    std::deque<Sample> samples_;

    Motion moving_ = Motion::None;
    Vec2 from_, to_, velocity_;
    double duration_ = 0, elapsed_ = 0;
    bool updating_ = false;

    // Which ends the container is at, to report arrivals once.
    bool atTop_ = false, atBottom_ = false, atLeft_ = false, atRight_ = false;
};

}  // namespace engine
