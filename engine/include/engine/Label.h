#pragma once
// Text on screen: Label (a TTF or system font, measured and drawn through the renderer's
// text engine) and LabelAtlas (characters cut from a character-map image).
//
// A label's content size is its text's measured size; with dimensions the width (and the
// height, when given) are the dimensions. The text colour is the node colour.

#include <string>

#include "engine/Node.h"
#include "engine/Renderer.h"

namespace engine {

// Size of a text without a text engine: ASCII characters half the font size wide, others
// the full size; lines of the font size, wrapped at the width of the dimensions if any.
Size estimateTextSize(const std::string& utf8, const TextStyle& style);

class Label : public Node {
public:
    using HAlign = TextStyle::HAlign;
    using VAlign = TextStyle::VAlign;

    static std::shared_ptr<Label> create(const std::string& text, const std::string& font, float size,
                                         Size dimensions = {}, HAlign hAlign = HAlign::Left,
                                         VAlign vAlign = VAlign::Top);
    Label();

    const std::string& string() const { return text_; }
    void setString(const std::string& text);
    const TextStyle& style() const { return style_; }
    void setFontName(const std::string& font);
    void setFontSize(float size);
    void setDimensions(Size dimensions);
    void setHorizontalAlignment(HAlign align);
    void setVerticalAlignment(VAlign align);
    void setTextColor(Color3B color) { setColor(color); }

    void draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) override;

protected:
    void onContentSizeChanged() override { placeDirty_ = true; }

private:
    void relayout();

    // First: what drawing reads each frame. The rendered text's size and its place in the
    // content box are kept, so drawing neither asks the texture nor reads the style.
    TexturePtr rendered_;
    Size renderedSize_;
    Vec2 renderedOrigin_;
    bool renderedDirty_ = true;
    bool placeDirty_ = true;
    std::string text_;
    TextStyle style_;
};

class LabelAtlas : public Node {
public:
    // Character c is the item (c - startChar) of the map, items row by row.
    static std::shared_ptr<LabelAtlas> create(const std::string& text, const std::string& charMapFile,
                                              float itemWidth, float itemHeight, char startChar);
    LabelAtlas() = default;

    const std::string& string() const { return text_; }
    void setString(const std::string& text);
    const std::string& charMapFile() const { return charMap_; }

    void draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) override;

private:
    std::string text_;
    std::string charMap_;
    float itemW_ = 0, itemH_ = 0;
    unsigned char start_ = 0;
    TexturePtr texture_;
};

}  // namespace engine
