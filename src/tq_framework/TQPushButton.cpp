/*
 * Extends the engine's button through its two hooks, one for state changes and one for size
 * changes. On a state change the engine's handling runs first; then, with autoGray, one sprite of
 * this class replaces the engine's own, the press effect is set or undone, and the labels are
 * switched. Image, effect and labels are all derived again from the current state, so the setters
 * for scale, opacity and labels simply rerun the matching part.
 */
#include "tq_framework/TQPushButton.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Log.h"
#include "tq_framework/uihelper.h"

namespace tq {

namespace {
constexpr engine::Button::State kStates[] = {engine::Button::State::Normal, engine::Button::State::Pressed,
                                             engine::Button::State::Disabled};
}

std::shared_ptr<TQPushButton> TQPushButton::create(const std::string& normal, const std::string& pressed,
                                                   const std::string& disabled) {
    auto button = std::make_shared<TQPushButton>();
    button->loadTextures(normal, pressed, disabled);
    return button;
}

// Only the flag changes here; the image follows at the next onVisualStateChanged(). Switching off
// is allowed on 9-slice buttons too.
void TQPushButton::setAutoGray(bool gray) {
    if (gray && isScale9Enabled()) throw std::logic_error("TQPushButton: autoGray is not for 9-slice buttons");
    autoGray_ = gray;
}

void TQPushButton::setAutoScale(std::optional<float> scale) {
    autoScale_ = scale;
    onVisualStateChanged();
}

void TQPushButton::setAutoOpacity(std::optional<float> opacity) {
    autoOpacity_ = opacity;
    onVisualStateChanged();
}

std::shared_ptr<engine::Sprite> TQPushButton::shownImage() const { return image_ ? image_ : imageNode(state()); }

void TQPushButton::onVisualStateChanged() {
    Button::onVisualStateChanged();
    const State shown = state();
    if (autoGray_) {
        // imageState_ is empty until the first rebuild, so the first pass with autoGray always
        // builds.
        const bool changed = !imageState_ || *imageState_ != shown;
        const std::string& wanted = imageFor(shown).empty() ? imageFor(State::Normal) : imageFor(shown);
        // The second test catches a new image file set while the state stayed the same.
        if (changed || (image_ && image_->source() != wanted)) rebuildImage(shown == State::Disabled);
    }
    // Must follow the base call and the rebuild, so that the engine's sprites are taken out only
    // once image_ can stand in for them.
    if (image_)  // the button's own sprites stay out while ours shows the image
        for (State s : kStates)
            if (auto own = imageNode(s); own && own->parent() == this) removeChild(own);
    applyPressEffect(shown == State::Pressed);
    layoutLabels();
}

void TQPushButton::rebuildImage(bool gray) {
    // Recorded before the early returns, so while there is no image_ a 9-slice button logs its
    // error once per state change, not at every refresh.
    imageState_ = state();
    if (isScale9Enabled()) {
        ENGINE_LOG(Error) << "TQPushButton: cannot rebuild the image of a 9-slice button";
        return;
    }
    const std::string& own = imageFor(state());
    // A disabled state without its own file uses the normal image, which is then shown grey.
    const std::string source = own.empty() ? imageFor(State::Normal) : own;
    if (source.empty()) return;
    if (image_) removeChild(image_);
    image_ = gray ? std::static_pointer_cast<engine::Sprite>(uihelper::GraySprite::create(source))
                  : engine::Sprite::create(source);
    // A new sprite knows nothing of the button's flips, so they are copied at each rebuild.
    if (isFlippedX()) image_->setFlippedX(true);
    if (isFlippedY()) image_->setFlippedY(true);
    addChild(image_, kImageZOrder);
    // Placed by the button's anchor, so it covers the button as its own images do.
    image_->setAnchorPoint(anchorPoint());
    image_->setPosition(anchorPointInPoints());
}

// Factors apply to the image as it shows while released: its scale is relative to the
// button (a child), so the button's own scale is not multiplied in a second time.
void TQPushButton::applyPressEffect(bool pressed) {
    if (!autoScale_ && !autoOpacity_) return;
    // With cascading, the button's opacity already reaches the image, so full is 255; otherwise
    // the image must carry it itself. At button opacity 200 and factor 0.5 the pressed image gets
    // 127 with cascading and 100 without.
    const float full = isCascadeOpacityEnabled() ? 255.0f : static_cast<float>(opacity());
    if (pressed) {
        auto image = shownImage();
        if (!image) return;
        // Set, not multiplied, so repeated calls while pressed do not shrink the image further.
        if (autoScale_) image->setScale(*autoScale_);
        if (autoOpacity_) image->setOpacity(static_cast<std::uint8_t>(std::clamp(full * *autoOpacity_, 0.0f, 255.0f)));
        return;
    }
    // Released: every image the press may have touched (the pressed one is hidden now).
    std::shared_ptr<engine::Sprite> images[] = {image_, imageNode(State::Normal), imageNode(State::Pressed),
                                                imageNode(State::Disabled)};
    // Resetting only the shown image would leave the pressed sprite scaled for its next
    // appearance.
    for (auto& image : images)
        if (image) {
            image->setScale(1);
            image->setOpacity(static_cast<std::uint8_t>(full));
        }
}

// A null label clears the state but leaves an empty entry in the map, which is why layoutLabels()
// skips nulls.
void TQPushButton::setButtonLabel(State state, std::shared_ptr<engine::Label> label) {
    if (auto old = labels_[state]) removeChild(old);
    labels_[state] = label;
    if (label) addChild(label, kTitleZOrder);
    layoutLabels();
}

std::shared_ptr<engine::Label> TQPushButton::buttonLabel(State state) const {
    auto it = labels_.find(state);
    return it == labels_.end() ? nullptr : it->second;
}

void TQPushButton::setLabelOffset(engine::Vec2 offset) {
    labelOffset_ = offset;
    layoutLabels();
}

void TQPushButton::layoutLabels() {
    auto shown = buttonLabel(state());
    // With labels for normal and disabled only, a pressed button shows the normal one. If that is
    // missing too, all labels are hidden.
    if (!shown) shown = buttonLabel(State::Normal);
    const engine::Size size = contentSize();
    for (auto& [state, label] : labels_) {
        if (!label) continue;
        label->setAnchorPoint({0.5f, 0.5f});
        // For a 100 by 40 button and an offset of (0, 2) the centre lies at (50, 22).
        label->setPosition(engine::Vec2{size.width / 2, size.height / 2} + labelOffset_);
        label->setVisible(label == shown);
    }
}

void TQPushButton::onContentSizeChanged() {
    Button::onContentSizeChanged();
    // The anchor in points depends on the size, so the image has to be placed again.
    if (image_) image_->setPosition(anchorPointInPoints());
    layoutLabels();
}

}  // namespace tq
