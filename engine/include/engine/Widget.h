#pragma once
// The base of the touchable controls (buttons, check boxes, sliders, scroll views, edit
// boxes): an enabled flag, a press that follows one touch, and callbacks for the touch
// phases and for a click (a press released on the widget).
//
// A widget claims a touch that begins on it while it is enabled (a disabled widget lets
// the touch pass to what lies below) and, by default, swallows it. While pressed it is
// highlighted as long as the touch stays on it; released there it clicks, released
// elsewhere it reports Canceled. Every phase is also offered to the nearest ancestor
// widget (interceptTouch) unless propagation is off: that is how a scroll view scrolls
// when a drag starts on a button inside it, and then ends the button's press (cancelPress)
// so that the button does not click.
//
// Anchor: the centre by default.

#include <functional>
#include <memory>

#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

namespace engine {

// Space kept around an item in layouts (groups, lists), in points.
struct Margin {
    float top = 0, right = 0, bottom = 0, left = 0;
};

class Widget : public Node {
public:
    enum class TouchEventType { Began, Moved, Ended, Canceled };
    using TouchCallback = std::function<void(Widget& sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Widget& sender)>;

    Widget();

    bool isEnabled() const { return enabled_; }
    // Disabling ends a press in progress (without a click).
    virtual void setEnabled(bool enabled);
    // Pressed with the touch currently on the widget.
    bool isHighlighted() const { return highlighted_; }
    bool isPressed() const { return pressing_; }

    bool isSwallowTouches() const;
    void setSwallowTouches(bool swallow);
    bool isPropagateTouchEvents() const { return propagate_; }
    void setPropagateTouchEvents(bool propagate) { propagate_ = propagate; }

    // One callback of each kind; a new one replaces the old (nullptr removes it).
    void setTouchCallback(TouchCallback callback) { touchCallback_ = std::move(callback); }
    void setClickCallback(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // Ends the press in progress without a click; the widget keeps passing the touch's
    // later phases to its ancestors. Harmless when not pressed.
    virtual void cancelPress();

    // World points of the current (or last) press.
    Vec2 touchBeganPosition() const { return began_; }
    Vec2 touchMovePosition() const { return moved_; }
    Vec2 touchEndPosition() const { return ended_; }

    // The nearest ancestor that is a widget, or nullptr.
    Widget* ancestorWidget() const;

    void onExit() override;

    // Called with the phases of a touch that a descendant widget holds. The default
    // passes it on to this widget's own ancestor widget.
    virtual void interceptTouch(TouchEventType type, Widget& sender, const Touch& touch);

protected:
    // Hooks for subclasses; the defaults do nothing. onPressBegan may refuse the touch.
    virtual bool onPressBegan(const Touch& touch) { return true; }
    virtual void onPressMoved(const Touch& touch) {}
    virtual void onPressEnded(const Touch& touch, bool inside) {}
    virtual void onPressCancelled() {}
    // The look may depend on these: enabled, highlighted.
    virtual void onVisualStateChanged() {}
    // Whether a world point counts as on the widget while pressed (default: hitTest).
    virtual bool containsPoint(Vec2 worldPoint) const { return hitTest(worldPoint); }

    void passToAncestor(TouchEventType type, const Touch& touch);
    void passToAncestor(const std::weak_ptr<Node>& ancestor, TouchEventType type, const Touch& touch);
    std::weak_ptr<Node> ancestorHandle() const;
    void setHighlighted(bool highlighted);

private:
    bool began(const Touch& touch);
    void moved(const Touch& touch);
    void ended(const Touch& touch);
    void cancelled(const Touch& touch);
    void fire(TouchEventType type);

    std::shared_ptr<TouchListener> listener_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool pressing_ = false;  // the press counts (not cancelled)
    bool tracking_ = false;  // this widget holds a touch
    int touchId_ = 0;
    bool propagate_ = true;
    Vec2 began_, moved_, ended_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
};

}  // namespace engine
