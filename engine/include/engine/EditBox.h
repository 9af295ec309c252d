#pragma once
// A single-line edit box: a 9-slice background of a given size, the text (or, while it is
// empty, a placeholder) in a font and size, a maximum length counted in characters (a
// Chinese character counts as one), an input mode that limits what can be typed, and a
// password flag under which the box shows one dot per character: the real text is never
// put into a label.
//
// A tap on the box starts editing (TextInput focuses it): the keyboard's text arrives
// through insertText / deleteBackward. Events: Began when editing starts, Changed after
// each change made by typing, Ended when editing ends (return key, a touch outside, the
// box leaving the screen or being disabled), then Return with the confirmed text.
// setText changes the text without events and without the length limit.
//
// A box can have a second background, its hint background, drawn instead of the first while
// the box shows its placeholder or while the caller marks its text as a hint (setHinting),
// so hint text can be drawn in a colour that reads on that face only.

#include <functional>
#include <string>

#include "engine/ClippingNode.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"

namespace engine {

class LayerColor;

class EditBox : public Widget {
public:
    enum class InputMode { Any, EmailAddress, Numeric, PhoneNumber };
    enum class EventType { Began, Changed, Ended, Return };
    // What the platform keyboard is asked for; typed text is taken as it comes either way.
    enum class InputFlag { Default, InitialCapsAllCharacters };
    using EventCallback = std::function<void(EditBox& box, EventType event)>;

    static constexpr std::size_t kNoLimit = 0;
    static constexpr float kPadding = 6;         // points between the frame and the text
    static const char* const kPasswordDot;       // shown once per character

    static std::shared_ptr<EditBox> create(Size size, const std::string& background, Rect capInsets = {});
    EditBox();

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // Characters (not bytes) in the text.
    std::size_t length() const;

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& text);

    void setFontName(const std::string& font);
    void setFontSize(float size);
    void setFontColor(Color3B color);
    void setPlaceholderFontColor(Color3B color);
    void setHintBackground(const std::string& image, Rect capInsets = {});
    bool isHinting() const { return hinting_; }
    void setHinting(bool hinting);

    std::size_t maxLength() const { return maxLength_; }
    void setMaxLength(std::size_t characters) { maxLength_ = characters; }
    InputMode inputMode() const { return mode_; }
    void setInputMode(InputMode mode) { mode_ = mode; }
    InputFlag inputFlag() const { return flag_; }
    void setInputFlag(InputFlag flag) { flag_ = flag; }
    bool isPasswordEnabled() const { return password_; }
    void setPasswordEnabled(bool enabled);

    void setEventCallback(EventCallback callback) { callback_ = std::move(callback); }

    // Editing (the keyboard focus).
    void attachWithIME();
    void detachWithIME();
    bool isEditing() const;

    // What the keyboard types: characters the input mode does not allow are dropped, and
    // so is everything past the maximum length; a line break ends editing. Returns the
    // number of characters taken.
    std::size_t insertText(const std::string& utf8);
    // Removes the last character.
    void deleteBackward();

    std::shared_ptr<Label> textLabel() const { return label_; }
    std::shared_ptr<Label> placeholderLabel() const { return placeholderLabel_; }
    std::shared_ptr<Sprite> background() const { return background_; }
    Color3B caretColor() const;
    // Null until setHintBackground.
    std::shared_ptr<Sprite> hintBackground() const { return hintBackground_; }

    void setEnabled(bool enabled) override;
    void onExit() override;

protected:
    void onPressEnded(const Touch& touch, bool inside) override;
    void onContentSizeChanged() override { layoutChildren(); }

private:
    friend class TextInput;
    void editingBegan();
    void editingEnded();
    void fire(EventType event);
    bool allows(const std::string& character) const;
    void refreshText();
    void layoutChildren();

    std::string text_;
    std::string placeholder_;
    std::size_t maxLength_ = kNoLimit;
    InputMode mode_ = InputMode::Any;
    InputFlag flag_ = InputFlag::Default;
    bool password_ = false;
    bool hinting_ = false;
    EventCallback callback_;

    std::shared_ptr<Scale9Sprite> background_;
    std::shared_ptr<Scale9Sprite> hintBackground_;
    std::shared_ptr<ClippingNode> clip_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<Label> placeholderLabel_;
    std::shared_ptr<LayerColor> caret_;
};

}  // namespace engine
