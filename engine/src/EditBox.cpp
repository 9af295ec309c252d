/*
 * A single line text field made of a background, a clipped label, a placeholder and a caret. Typed
 * text enters through insertText() and deleteBackward(), which change text_, refresh the label and
 * fire Changed. refreshText() picks text or dots and ends in layoutChildren(), which places the
 * parts and chooses the visible ones by whether text_ is empty. Editing belongs to the shared
 * TextInput, which holds the focused box; attachWithIME() and detachWithIME() ask it to move the
 * focus.
 */
#include "engine/EditBox.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/TextInput.h"

namespace engine {

const char* const EditBox::kPasswordDot = "\xE2\x97\x8F";  // U+25CF BLACK CIRCLE

namespace {

// The characters of a UTF-8 text, each as its bytes; malformed or overlong sequences and
// surrogates are dropped byte by byte.
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length, and 0 marks a byte that cannot start a
        // character, such as a stray continuation byte.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > n) {
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (std::size_t k = 1; k < len && ok; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 97 8F gives 2, then 0x97, then 0x25CF.
            cp = (cp << 6) | (b & 0x3F);
        }
        // The least code point that needs each length, indexed by that length. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= kLeast[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            // Skips one byte rather than len, so a good character right after a broken lead byte
            // is still found.
            ++i;
            continue;
        }
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

bool isDigit(const std::string& ch) { return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9'; }

}  // namespace

std::shared_ptr<EditBox> EditBox::create(Size size, const std::string& background, Rect capInsets) {
    auto box = std::make_shared<EditBox>();
    box->background_->setTexture(background, size);
    box->background_->setCapInsets(capInsets);
    box->setContentSize(size);
    return box;
}

EditBox::EditBox() {
    background_ = std::make_shared<Scale9Sprite>();
    addChild(background_, -1);
    clip_ = ClippingNode::create();
    clip_->setAnchorPoint({0, 0});
    addChild(clip_);
    label_ = Label::create("", "", 20);
    label_->setAnchorPoint({0, 0.5f});
    // Label, placeholder and caret are children of the clip, so text wider than the box is cut at
    // the padding.
    clip_->addChild(label_);
    placeholderLabel_ = Label::create("", "", 20);
    placeholderLabel_->setAnchorPoint({0, 0.5f});
    placeholderLabel_->setColor({128, 128, 128});
    clip_->addChild(placeholderLabel_);
    caret_ = LayerColor::create({255, 255, 255, 255}, {2, 20});
    caret_->setVisible(false);
    clip_->addChild(caret_, 1);
}

// --- text ----------------------------------------------------------------------------------

void EditBox::setText(const std::string& text) {
    // Taken as it is: the input mode and length limit are not applied and no event is fired,
    // unlike in insertText().
    text_ = text;
    refreshText();
}

std::size_t EditBox::length() const { return characters(text_).size(); }

void EditBox::setPlaceholder(const std::string& text) {
    placeholder_ = text;
    placeholderLabel_->setString(text);
    layoutChildren();
}

void EditBox::setFontName(const std::string& font) {
    label_->setFontName(font);
    placeholderLabel_->setFontName(font);
    layoutChildren();
}

void EditBox::setFontSize(float size) {
    label_->setFontSize(size);
    placeholderLabel_->setFontSize(size);
    caret_->setContentSize({2, size});
    layoutChildren();
}

void EditBox::setFontColor(Color3B color) {
    label_->setColor(color);
    layoutChildren();
}

void EditBox::setPlaceholderFontColor(Color3B color) {
    placeholderLabel_->setColor(color);
    layoutChildren();
}

void EditBox::setHintBackground(const std::string& image, Rect capInsets) {
    // Made on first use; a box without a hint background keeps showing its normal one.
    if (!hintBackground_) {
        hintBackground_ = std::make_shared<Scale9Sprite>();
        addChild(hintBackground_, -1);
    }
    hintBackground_->setTexture(image, contentSize());
    hintBackground_->setCapInsets(capInsets);
    layoutChildren();
}

void EditBox::setHinting(bool hinting) {
    hinting_ = hinting;
    layoutChildren();
}

Color3B EditBox::caretColor() const { return caret_->color(); }

void EditBox::setPasswordEnabled(bool enabled) {
    password_ = enabled;
    refreshText();
}

void EditBox::refreshText() {
    if (password_) {
        std::string dots;
        // One dot for each character, not each byte, so the caret stands where the length
        // suggests.
        for (std::size_t i = 0, n = length(); i < n; ++i) dots += kPasswordDot;
        label_->setString(dots);
    } else {
        label_->setString(text_);
    }
    layoutChildren();
}

void EditBox::layoutChildren() {
    const Size size = contentSize();
    background_->setContentSize(size);
    background_->setPosition(size.width / 2, size.height / 2);
    if (hintBackground_) {
        // The two backgrounds take turns: the hint one shows while hinting or while the box is
        // empty.
        const bool hint = hinting_ || text_.empty();
        hintBackground_->setContentSize(size);
        hintBackground_->setPosition(size.width / 2, size.height / 2);
        hintBackground_->setVisible(hint);
        background_->setVisible(!hint);
    }
    const float inner = std::max(0.0f, size.width - 2 * kPadding);
    clip_->setContentSize({inner, size.height});
    clip_->setPosition(kPadding, 0);
    // The end of a text wider than the box stays in view, where typing happens.
    const float width = label_->contentSize().width;
    // With 100 inside, a text of 130 and a caret of 2, x is -32 and the caret stands at 98, just
    // inside the right edge. A short text stays at 0.
    const float x = std::min(0.0f, inner - width - caret_->contentSize().width);
    label_->setPosition(x, size.height / 2);
    placeholderLabel_->setPosition(0, size.height / 2);
    const bool empty = text_.empty();
    label_->setVisible(!empty);
    placeholderLabel_->setVisible(empty);
    caret_->setPosition(empty ? 0 : x + width, (size.height - caret_->contentSize().height) / 2);
    // In the colour of the text it stands at, which reads on the face shown under it.
    caret_->setColor(empty ? placeholderLabel_->color() : label_->color());
}

bool EditBox::allows(const std::string& ch) const {
    // Control characters are refused in every mode. This also keeps a zero byte from strchr below,
    // which would match the string's end.
    if (ch.size() == 1 && (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F)) return false;
    switch (mode_) {
    case InputMode::Numeric: return isDigit(ch);
    case InputMode::PhoneNumber: return isDigit(ch) || (ch.size() == 1 && std::strchr("+-*#() ", ch[0]));
    case InputMode::Any:
    case InputMode::EmailAddress: return true;
    }
    return true;
}

std::size_t EditBox::insertText(const std::string& utf8) {
    // Holds the box while its callbacks run, as they may drop the last outside reference.
    auto keepAlive = weak_from_this().lock();
    std::size_t count = length(), taken = 0;
    bool endEditing = false;
    for (const std::string& ch : characters(utf8)) {
        // A line break ends the editing and the rest of the text is dropped; what came before it
        // is kept.
        if (ch == "\n" || ch == "\r") {
            endEditing = true;
            break;
        }
        // A character the mode refuses is skipped and does not count towards the limit: "1a2" in
        // Numeric mode inserts "12".
        if (!allows(ch)) continue;
        if (maxLength_ != kNoLimit && count >= maxLength_) break;
        text_ += ch;
        ++count;
        ++taken;
    }
    if (taken > 0) {
        refreshText();
        // Fired once for the whole insertion, and before editing ends, so listeners see Changed
        // before Ended.
        fire(EventType::Changed);
    }
    if (endEditing) detachWithIME();
    return taken;
}

void EditBox::deleteBackward() {
    auto chars = characters(text_);
    if (chars.empty()) {
        if (text_.empty()) return;
        text_.clear();  // nothing but malformed bytes
    } else {
        // Removes a whole character, however many bytes it has. Rebuilding the text also drops
        // malformed bytes.
        chars.pop_back();
        text_.clear();
        for (auto& ch : chars) text_ += ch;
    }
    refreshText();
    fire(EventType::Changed);
}

// --- editing -------------------------------------------------------------------------------

void EditBox::attachWithIME() {
    if (!isEnabled()) return;
    TextInput::instance().focus(*this);
}

void EditBox::detachWithIME() {
    if (isEditing()) TextInput::instance().blur();
}

bool EditBox::isEditing() const { return TextInput::instance().focused().get() == this; }

void EditBox::editingBegan() {
    caret_->setVisible(true);
    layoutChildren();
    fire(EventType::Began);
}

void EditBox::editingEnded() {
    caret_->setVisible(false);
    fire(EventType::Ended);
    fire(EventType::Return);
}

void EditBox::fire(EventType event) {
    if (!callback_) return;
    // A copy, so the callback may replace callback_ while it runs.
    auto keep = callback_;
    keep(*this, event);
}

void EditBox::onPressEnded(const Touch&, bool inside) {
    if (inside) attachWithIME();
}

void EditBox::setEnabled(bool enabled) {
    // Gives up the focus first, so that a disabled box is not left editing.
    if (!enabled) detachWithIME();
    Widget::setEnabled(enabled);
}

void EditBox::onExit() {
    // A box that leaves the scene must not keep receiving typed text.
    detachWithIME();
    Widget::onExit();
}

}  // namespace engine
