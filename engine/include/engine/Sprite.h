#pragma once
// Images on screen: Sprite (an image file, or "#name" for a frame of the sprite-frame
// cache) and Scale9Sprite (cap insets keep the corners, the middle stretches).
//
// Textures come from the director's renderer (which caches them by path). Without a
// renderer a sprite still has a size when one is given or its frame knows it; the texture
// is then loaded when the sprite is first drawn.

#include <map>
#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/Renderer.h"

namespace engine {

struct SpriteFrame {
    std::string texturePath;
    Rect rect;            // the image in the texture: pixels, origin top left, upright size
    bool rotated = false; // stored turned a quarter clockwise in the atlas
    Vec2 offset;          // centre of the trimmed image relative to the untrimmed centre (y up)
    Size originalSize;    // untrimmed size: the sprite's content size
};
using SpriteFramePtr = std::shared_ptr<SpriteFrame>;

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    // Loads the frames of an atlas description (plist: frames + metadata). The texture is
    // `texturePath`, else the one the description names, else the description's name with
    // ".png". False when the file is missing or unreadable.
    bool addSpriteFramesWithFile(const std::string& plistPath, const std::string& texturePath = "");
    void addSpriteFrame(SpriteFramePtr frame, const std::string& name);
    SpriteFramePtr getSpriteFrame(const std::string& name) const;  // name without '#'
    void removeSpriteFrame(const std::string& name);
    void removeAll();
    std::size_t size() const { return frames_.size(); }

private:
    std::map<std::string, SpriteFramePtr> frames_;
};

class Sprite : public Node {
public:
    static std::shared_ptr<Sprite> create();
    // `source`: an image path, or "#name" for a cached frame. `size` (both sides > 0): the size it
    // is drawn at, stretched to it from its own size; else the picture's own size.
    static std::shared_ptr<Sprite> create(const std::string& source, Size size = {});
    static std::shared_ptr<Sprite> createWithFrame(SpriteFramePtr frame);
    Sprite();

    void setTexture(const std::string& source, Size size = {});
    void setSpriteFrame(const std::string& name);  // with or without the leading '#'
    void setSpriteFrame(SpriteFramePtr frame);

    // The image path or "#frame" name it shows ("" for an empty sprite).
    const std::string& source() const { return source_; }
    SpriteFramePtr spriteFrame() const { return frame_; }
    // The texture, loaded now when a renderer is there (nullptr otherwise).
    TexturePtr texture();
    bool isMissingImage() const { return missing_; }

    void draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) override;
    // Draws the part of the image that covers `part` (fractions of the content size, y up).
    void drawPart(Renderer& renderer, const AffineTransform& toWorld, const Rect& part, Color4B tint);

protected:
    void apply(const std::string& source, SpriteFramePtr frame, Size size);
    bool ensureTexture(Renderer& renderer);
    // The texture pixels drawn: the frame's region, or the whole texture for image files
    // and placeholders.
    Rect sourceRect() const;
    void keepSourceRect();

    // What drawing reads each frame first.
    TexturePtr texture_;
    Rect sourceRect_;                // what sourceRect() gives, set with the texture
    bool wholeTexture_ = true;       // drawn: the whole texture (else the frame's region)
    bool frameFromTexture_ = false;  // the frame covers a whole image file
    bool missing_ = false;
    SpriteFramePtr frame_;
    std::string source_;
};

class Scale9Sprite : public Sprite {
public:
    // `capInsets`: the stretchable middle in image pixels (origin top left); empty: the
    // middle third each way. An empty middle placed away from the corner ({left, top, 0, 0})
    // keeps caps on the left and top only: the middle runs to the right and bottom edges.
    static std::shared_ptr<Scale9Sprite> create(const std::string& source, Rect capInsets = {}, Size size = {});
    Scale9Sprite() = default;

    Rect capInsets() const { return capInsets_; }
    void setCapInsets(Rect insets) {
        capInsets_ = insets;
        redraw::request();
    }
    // Same as setContentSize: the size the image is stretched to.
    void setPreferredSize(Size size) { setContentSize(size); }

    void draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) override;

private:
    Rect capInsets_;
};

}  // namespace engine
