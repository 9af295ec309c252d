/*
 * Draws a button from one sprite per state plus an optional title, and shows the sprite that fits
 * the current state. Changes to the images or the scale-9 setting go through rebuildImages(),
 * which replaces the sprites, may size the button, and then redoes layout and visibility. The
 * button follows the normal image's size until its size is changed from elsewhere.
 */
#include "engine/Button.h"

namespace engine {

namespace {
// These must equal the numeric values of State, because imageFor() and imageNode() index the same
// arrays by casting it.
constexpr int kNormal = 0, kPressed = 1, kDisabled = 2;
}

std::shared_ptr<Button> Button::create(const std::string& normal, const std::string& pressed,
                                       const std::string& disabled) {
    auto button = std::make_shared<Button>();
    button->loadTextures(normal, pressed, disabled);
    return button;
}

Button::Button() = default;

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    images_[kNormal] = normal;
    // An empty name falls back to the normal image, which also lets the states share one sprite.
    images_[kPressed] = pressed.empty() ? normal : pressed;
    images_[kDisabled] = disabled.empty() ? normal : disabled;
    rebuildImages();
}

const std::string& Button::imageFor(State state) const { return images_[static_cast<int>(state)]; }

Button::State Button::state() const {
    // Disabled is tested first, so it wins over a highlight.
    if (!isEnabled()) return State::Disabled;
    return isHighlighted() ? State::Pressed : State::Normal;
}

std::shared_ptr<Sprite> Button::imageNode(State state) const { return nodes_[static_cast<int>(state)]; }

void Button::setScale9Enabled(bool enabled, Rect capInsets) {
    scale9_ = enabled;
    capInsets_ = capInsets;
    rebuildImages();
}

std::shared_ptr<Sprite> Button::makeImage(const std::string& source) const {
    if (source.empty()) return nullptr;
    // While the image decides the button's size, an empty size is passed; otherwise the sprite is
    // made to fit the current size.
    if (scale9_) return Scale9Sprite::create(source, capInsets_, sizedByImage_ ? Size{} : contentSize());
    return Sprite::create(source);
}

void Button::rebuildImages() {
    for (auto& node : nodes_) {
        if (node) removeChild(node);
        node.reset();
    }
    for (int i = 0; i < 3; ++i) {
        // States sharing an image share one sprite.
        for (int j = 0; j < i && !nodes_[i]; ++j)
            if (images_[j] == images_[i]) nodes_[i] = nodes_[j];
        // Only a slot that found no match creates a sprite, so a shared one is added as a child
        // once. An empty source leaves the slot null.
        if (!nodes_[i]) {
            nodes_[i] = makeImage(images_[i]);
            if (nodes_[i]) addChild(nodes_[i], kImageZOrder);
        }
    }
    if (sizedByImage_ && nodes_[kNormal]) {
        // The flag makes onContentSizeChanged() ignore this change; otherwise it would clear
        // sizedByImage_ and later images would no longer set the size.
        inLayout_ = true;
        setContentSize(nodes_[kNormal]->contentSize());
        inLayout_ = false;
    }
    layoutChildren();
    onVisualStateChanged();
}

void Button::onContentSizeChanged() {
    if (inLayout_) return;
    sizedByImage_ = false;
    layoutChildren();
}

void Button::layoutChildren() {
    const Size size = contentSize();
    const Vec2 centre{size.width / 2, size.height / 2};
    for (auto& node : nodes_) {
        if (!node) continue;
        // Only scale-9 sprites stretch to the button; plain ones keep their own size and are just
        // centred.
        if (scale9_) node->setContentSize(size);
        node->setAnchorPoint({0.5f, 0.5f});
        node->setPosition(centre);
    }
    if (title_) title_->setPosition(centre + titleOffset_);
}

void Button::onVisualStateChanged() {
    const int shown = static_cast<int>(state());
    // Visibility is compared by sprite, not by slot: a sprite shared by all three states would
    // otherwise be hidden again by the slots that are not shown.
    std::shared_ptr<Sprite> visible = nodes_[shown];
    for (auto& node : nodes_)
        if (node) node->setVisible(node == visible);
    // With zoomScale_ at 0.1 a pressed button is drawn at 1.1; any other state sets the scale back
    // to 1.
    const float zoom = zoomOnPress_ && state() == State::Pressed ? 1 + zoomScale_ : 1;
    if (visible) visible->setScale(zoom);
    if (title_) title_->setScale(zoom);
}

std::shared_ptr<Label> Button::titleLabel() {
    // The label is created on first use, so each title setter may add it, while titleText() only
    // reads and returns an empty string without one.
    if (!title_) {
        title_ = Label::create("", "", 20);
        addChild(title_, kTitleZOrder);
        layoutChildren();
    }
    return title_;
}

void Button::setTitleText(const std::string& text) { titleLabel()->setString(text); }
std::string Button::titleText() const { return title_ ? title_->string() : std::string(); }
void Button::setTitleFontName(const std::string& font) { titleLabel()->setFontName(font); }
void Button::setTitleFontSize(float size) { titleLabel()->setFontSize(size); }
void Button::setTitleColor(Color3B color) { titleLabel()->setColor(color); }

void Button::setTitleOffset(Vec2 offset) {
    titleOffset_ = offset;
    layoutChildren();
}

}  // namespace engine
