/*
 * Draws text in two ways: as a texture rendered from a font style, and as fixed-size cells cut
 * from a character map image. For the first, setters only mark the cached texture stale and ask
 * for a redraw, while the content size is updated at once wherever the text or its measurements
 * change. The next draw renders the texture if needed, works out its place inside the content box
 * and reuses both until something changes. The second keeps no rendered text and looks up each
 * byte's cell on every draw.
 */
#include "engine/Label.h"

#include <algorithm>

#include "engine/Director.h"

namespace engine {
namespace {

// Byte length of the UTF-8 sequence starting with `lead`.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    // A stray continuation byte or invalid lead counts as one byte, so a caller stepping through
    // the text still moves forward.
    return 1;
}

}  // namespace

// Approximates layout without a font: one-byte characters are half the font size wide, longer ones
// the full size, and each line is one font size high. With size 20 and wrap width 50, "abcdef"
// puts five letters of 10 on the first line and wraps the sixth, giving {50, 40}. Wrapping may
// fall inside a word.
Size estimateTextSize(const std::string& utf8, const TextStyle& style) {
    const float size = style.size;
    const float wrap = style.dimensions.width;
    float widest = 0, line = 0;
    int lines = 1;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // A sequence cut off at the end of the string is clamped to the bytes that remain.
        const std::size_t len = std::min(sequenceLength(c), utf8.size() - i);
        i += len;
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        const float w = len == 1 ? size / 2 : size;
        // The line > 0 test lets a character wider than the wrap width stay on its line instead of
        // leaving an empty line before it.
        if (wrap > 0 && line > 0 && line + w > wrap) {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        }
        line += w;
    }
    // The last line has no newline to close it, so its width is counted here.
    widest = std::max(widest, line);
    return {widest, lines * size};
}

// --- Label ------------------------------------------------------------------------------

std::shared_ptr<Label> Label::create(const std::string& text, const std::string& font, float size, Size dimensions,
                                     HAlign hAlign, VAlign vAlign) {
    auto label = std::make_shared<Label>();
    // The fields are set directly rather than through the setters, so the text is measured once,
    // after the whole style is in place.
    label->text_ = text;
    label->style_.font = font;
    label->style_.size = size;
    label->style_.dimensions = dimensions;
    label->style_.hAlign = hAlign;
    label->style_.vAlign = vAlign;
    label->relayout();
    return label;
}

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

void Label::setString(const std::string& text) {
    // Unchanged text keeps the rendered texture and asks for no redraw.
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontName(const std::string& font) {
    style_.font = font;
    relayout();
}

void Label::setFontSize(float size) {
    style_.size = size;
    relayout();
}

void Label::setDimensions(Size dimensions) {
    style_.dimensions = dimensions;
    relayout();
}

void Label::setHorizontalAlignment(HAlign align) {
    style_.hAlign = align;
    // The content size is kept, so alignment needs a new render but no new measurement.
    renderedDirty_ = true;
    redraw::request();
}

void Label::setVerticalAlignment(VAlign align) {
    style_.vAlign = align;
    renderedDirty_ = true;
    redraw::request();
}

// Common step after a change of text, font, size or dimensions. Without a renderer the size is
// estimated, so a label can be laid out before one exists. A positive dimension replaces the
// measured one: {200, 0} gives width 200 and the measured height.
void Label::relayout() {
    renderedDirty_ = true;
    redraw::request();
    Renderer* r = Director::instance().renderer();
    Size measured = r ? r->text().measure(text_, style_) : estimateTextSize(text_, style_);
    if (style_.dimensions.width > 0) measured.width = style_.dimensions.width;
    if (style_.dimensions.height > 0) measured.height = style_.dimensions.height;
    setContentSize(measured);
}

void Label::draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) {
    // Rendering waits until the label is drawn, so several setter calls between two frames cost
    // one render. A new texture may have another size, so its place is worked out again too.
    if (renderedDirty_) {
        rendered_ = text_.empty() ? nullptr : renderer.text().render(text_, style_);
        renderedSize_ = rendered_ ? rendered_->pixelSize() : Size{};
        renderedDirty_ = false;
        placeDirty_ = true;
    }
    if (!rendered_) return;
    if (placeDirty_) {
        const Size px = renderedSize_;
        const Size box = contentSize();
        // The rendered text is drawn at its own size, aligned inside the content box.
        float x = 0, y = box.height - px.height;
        // Positions are measured from the bottom of the box, and the starting values mean left and
        // top. A 60x20 texture in a 100x40 box lands at {0, 20} by default and at {20, 10} when
        // centred both ways.
        if (style_.hAlign == HAlign::Center) x = (box.width - px.width) / 2;
        if (style_.hAlign == HAlign::Right) x = box.width - px.width;
        if (style_.vAlign == VAlign::Center) y = (box.height - px.height) / 2;
        if (style_.vAlign == VAlign::Bottom) y = 0;
        renderedOrigin_ = {x, y};
        placeDirty_ = false;
    }
    const Size px = renderedSize_;
    renderer.drawTexture(*rendered_, {0, 0, px.width, px.height},
                         toWorld * AffineTransform{1, 0, 0, 1, renderedOrigin_.x, renderedOrigin_.y}, px, tint);
}

// --- LabelAtlas -------------------------------------------------------------------------

std::shared_ptr<LabelAtlas> LabelAtlas::create(const std::string& text, const std::string& charMapFile,
                                               float itemWidth, float itemHeight, char startChar) {
    auto label = std::make_shared<LabelAtlas>();
    label->charMap_ = charMapFile;
    label->itemW_ = itemWidth;
    label->itemH_ = itemHeight;
    // Kept unsigned, like the bytes in draw, so characters above 127 do not give negative
    // differences.
    label->start_ = static_cast<unsigned char>(startChar);
    label->setString(text);
    return label;
}

void LabelAtlas::setString(const std::string& text) {
    if (text != text_) redraw::request();
    text_ = text;
    // One cell per byte, so a multi-byte UTF-8 character takes several cells.
    setContentSize({itemW_ * static_cast<float>(text_.size()), itemH_});
}

void LabelAtlas::draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) {
    // The cell size divides the texture size below, so it must be positive.
    if (text_.empty() || itemW_ <= 0 || itemH_ <= 0) return;
    // A missing map gets a placeholder one row of ten items wide.
    if (!texture_) texture_ = renderer.loadTexture(charMap_, {itemW_ * 10, itemH_});
    if (!texture_) return;
    const Size px = texture_->pixelSize();
    // A map smaller than one cell still counts as one column and one row.
    const int columns = std::max(1, static_cast<int>(px.width / itemW_));
    const int rows = std::max(1, static_cast<int>(px.height / itemH_));
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const int index = static_cast<unsigned char>(text_[i]) - start_;
        // A byte outside the map draws nothing, but its cell stays as a gap because later
        // positions depend on i. With start '0' and 4 columns, '7' has index 7, which is column 3
        // of row 1.
        if (index < 0 || index >= columns * rows) continue;
        const Rect src{(index % columns) * itemW_, (index / columns) * itemH_, itemW_, itemH_};
        renderer.drawTexture(*texture_, src, toWorld * AffineTransform{1, 0, 0, 1, i * itemW_, 0}, {itemW_, itemH_},
                             tint);
    }
}

}  // namespace engine
