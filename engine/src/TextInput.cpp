/*
 * Sends keyboard input to the one edit box that has focus. focus() keeps the box weakly, adds a
 * touch watcher to a running tree, opens the keyboard and tells the box; blur() takes these steps
 * back. Text and deletions reach the box only while it is visible on screen and enabled.
 */
#include "engine/TextInput.h"

#include <limits>

#include "engine/EditBox.h"
#include "engine/TouchDispatcher.h"

namespace engine {

TextInput& TextInput::instance() {
    static TextInput input;
    return input;
}

void TextInput::setKeyboardHandler(std::function<void(bool open)> handler) { keyboard_ = std::move(handler); }

void TextInput::focus(EditBox& box) {
    auto current = focused_.lock();
    if (current.get() == &box) return;
    if (current) blur();
    auto shared = std::static_pointer_cast<EditBox>(box.weak_from_this().lock());
    if (!shared) return;  // only boxes owned by the tree can be edited
    focused_ = shared;

    // Watches touches from the top of the box's tree without taking them: one that begins
    // outside the box ends the editing.
    if (box.isRunning()) {
        auto catcher = Node::create();
        auto listener = TouchListener::create();
        // With no hit test of its own, the catcher hears touches wherever they land, whatever its
        // size.
        listener->hitTest = false;
        listener->swallow = false;
        std::weak_ptr<EditBox> watched = shared;
        listener->onBegan = [this, watched](const Touch& touch) {
            auto edited = watched.lock();
            if (edited && focused_.lock() == edited && !edited->hitTest(touch.location)) blur();
            return false;
        };
        catcher->addTouchListener(listener);
        // The highest z-order puts it last in draw order, so the dispatcher reaches it before a
        // node that would swallow the touch.
        box.root()->addChild(catcher, std::numeric_limits<int>::max());
        catcher_ = catcher;
    }
    if (keyboard_) keyboard_(true);
    shared->editingBegan();
}

void TextInput::removeCatcher() {
    if (auto catcher = catcher_.lock()) catcher->removeFromParent();
    catcher_.reset();
}

void TextInput::blur() {
    auto box = focused_.lock();
    // Cleared before the handlers run, so a blur() made from one of them finds no box and returns
    // early.
    focused_.reset();
    removeCatcher();
    if (!box) return;
    if (keyboard_) keyboard_(false);
    box->editingEnded();
}

void TextInput::insertText(const std::string& utf8) {
    auto box = focused_.lock();
    if (box && box->isVisibleOnScreen() && box->isEnabled()) box->insertText(utf8);
}

void TextInput::deleteBackward() {
    auto box = focused_.lock();
    if (box && box->isVisibleOnScreen() && box->isEnabled()) box->deleteBackward();
}

void TextInput::pressReturn() {
    if (focused_.lock()) blur();
}

}  // namespace engine
