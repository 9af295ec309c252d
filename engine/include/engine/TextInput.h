#pragma once
// Keyboard focus for edit boxes: at most one edit box is being edited at a time, and the
// keyboard's input goes to it. The platform's keyboard feeds insertText, deleteBackward
// and pressReturn (on the desktop the SDL event loop does; tests call them directly).
//
// While a box is focused, a touch that begins anywhere outside it ends the editing (the
// touch itself still goes where it would have gone).

#include <functional>
#include <memory>
#include <string>

namespace engine {

class EditBox;
class Node;

class TextInput {
public:
    static TextInput& instance();

    // The box being edited, or nullptr.
    std::shared_ptr<EditBox> focused() const { return focused_.lock(); }
    // The box that was being edited ends first.
    void focus(EditBox& box);
    // Ends the editing of the focused box (if any).
    void blur();

    // Keyboard entry for the focused box; nothing happens without one.
    void insertText(const std::string& utf8);
    void deleteBackward();
    void pressReturn();

    // Called with true when a box starts being edited and false when editing ends, so the
    // platform can open and close its keyboard.
    void setKeyboardHandler(std::function<void(bool open)> handler);

private:
    TextInput() = default;
    void removeCatcher();

    std::weak_ptr<EditBox> focused_;
    std::weak_ptr<Node> catcher_;
    std::function<void(bool)> keyboard_;
};

}  // namespace engine
