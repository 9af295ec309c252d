/*
 * Turns the raw touches of one listener into presses, highlights, clicks and callbacks, following
 * one touch id at a time. Two flags carry the state: tracking_ lasts until the touch ends or the
 * widget leaves the scene, while pressing_ may end sooner through cancelPress(). After such a
 * cancel the widget itself stays quiet, yet the ancestor widgets still receive the touch through
 * passToAncestor().
 */
#include "engine/Widget.h"

#include "engine/ErrorBoundary.h"

namespace engine {

Widget::Widget() {
    setAnchorPoint({0.5f, 0.5f});
    listener_ = TouchListener::create();
    listener_->swallow = true;
    listener_->onBegan = [this](const Touch& t) { return began(t); };
    listener_->onMoved = [this](const Touch& t) { moved(t); };
    listener_->onEnded = [this](const Touch& t) { ended(t); };
    listener_->onCancelled = [this](const Touch& t) { cancelled(t); };
    addTouchListener(listener_);
}

void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Only the press ends here; tracking_ stays set, so ancestors still learn of the rest of the
    // touch.
    if (!enabled_) cancelPress();
    onVisualStateChanged();
}

bool Widget::isSwallowTouches() const { return listener_->swallow; }
void Widget::setSwallowTouches(bool swallow) { listener_->swallow = swallow; }

Widget* Widget::ancestorWidget() const {
    for (Node* p = parent(); p; p = p->parent())
        if (auto* w = dynamic_cast<Widget*>(p)) return w;
    return nullptr;
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    onVisualStateChanged();
}

void Widget::cancelPress() {
    if (!pressing_) return;
    // Cleared first, so a callback that leads back here returns at once and Canceled is reported a
    // single time.
    pressing_ = false;
    setHighlighted(false);
    onPressCancelled();
    fire(TouchEventType::Canceled);
}

void Widget::onExit() {
    cancelPress();
    tracking_ = false;
    Node::onExit();
}

// By default the touch climbs on to the next widget above, with this widget as the new sender. An
// override that does not pass it on ends the chain.
void Widget::interceptTouch(TouchEventType type, Widget& sender, const Touch& touch) {
    passToAncestor(type, touch);
}

void Widget::passToAncestor(TouchEventType type, const Touch& touch) {
    if (!propagate_) return;
    if (Widget* up = ancestorWidget()) up->interceptTouch(type, *this, touch);
}

// For use after callbacks have run: the handle was taken earlier and may have expired. The cast
// holds because ancestorHandle() makes handles from widgets only.
void Widget::passToAncestor(const std::weak_ptr<Node>& ancestor, TouchEventType type, const Touch& touch) {
    if (!propagate_) return;
    auto up = ancestor.lock();
    if (up) static_cast<Widget&>(*up).interceptTouch(type, *this, touch);
}

std::weak_ptr<Node> Widget::ancestorHandle() const {
    Widget* up = ancestorWidget();
    return up ? up->weak_from_this() : std::weak_ptr<Node>{};
}

void Widget::fire(TouchEventType type) {
    if (touchCallback_) {
        auto keep = touchCallback_;  // the callback may replace itself
        // Guarded here so a failing callback cannot leave the widget half way through a press.
        errors::guard("widget touch", [&] { keep(*this, type); });
    }
}

bool Widget::began(const Touch& touch) {
    // A second finger is refused while the first is tracked, even if the press of the first was
    // cancelled.
    if (!enabled_ || tracking_ || !isVisibleOnScreen()) return false;
    // The subclass can refuse before any state changes, so there is nothing to undo.
    if (!onPressBegan(touch)) return false;
    tracking_ = true;
    pressing_ = true;
    touchId_ = touch.id;
    began_ = moved_ = ended_ = touch.location;
    setHighlighted(true);
    fire(TouchEventType::Began);
    passToAncestor(TouchEventType::Began, touch);
    return true;
}

void Widget::moved(const Touch& touch) {
    if (!tracking_ || touch.id != touchId_) return;
    moved_ = touch.location;
    if (pressing_) {
        // The highlight goes off when the finger slides out and returns when it slides back in;
        // the press itself goes on.
        setHighlighted(containsPoint(touch.location));
        onPressMoved(touch);
        fire(TouchEventType::Moved);
    }
    passToAncestor(TouchEventType::Moved, touch);
}

void Widget::ended(const Touch& touch) {
    if (!tracking_ || touch.id != touchId_) return;
    tracking_ = false;
    ended_ = touch.location;
    // Callbacks may take this widget out of its parent: the ancestor is looked up first.
    auto self = weak_from_this().lock();
    // The strong reference in self keeps the widget alive to the end of this method, even if a
    // callback drops its last other owner.
    const auto ancestor = ancestorHandle();
    if (pressing_) {
        // Cleared before the callbacks: if one of them disables the widget, cancelPress() finds no
        // press and does not send Canceled after Ended.
        pressing_ = false;
        const bool inside = enabled_ && containsPoint(touch.location);
        setHighlighted(false);
        onPressEnded(touch, inside);
        if (inside) {
            fire(TouchEventType::Ended);
            if (clickCallback_) {
                auto keep = clickCallback_;
                errors::guard("widget click", [&] { keep(*this); });
            }
        } else {
            fire(TouchEventType::Canceled);
        }
    }
    passToAncestor(ancestor, TouchEventType::Ended, touch);
}

void Widget::cancelled(const Touch& touch) {
    if (!tracking_ || touch.id != touchId_) return;
    tracking_ = false;
    ended_ = touch.location;
    // As in ended(), self and the ancestor are taken before cancelPress() runs callbacks that may
    // detach the widget.
    auto self = weak_from_this().lock();
    const auto ancestor = ancestorHandle();
    cancelPress();
    passToAncestor(ancestor, TouchEventType::Canceled, touch);
}

}  // namespace engine
