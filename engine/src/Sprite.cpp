/*
 * Reads atlas descriptions into a shared cache of named frames, and draws plain images, atlas
 * frames and images stretched in nine parts. The sprite setters end in Sprite::apply, which clears
 * the old texture state; ensureTexture then loads the texture, either at once for a plain image
 * when a renderer exists or when it is first needed. After a load, keepSourceRect fixes the pixel
 * region that the drawing code uses. A source starting with '#' names a cached frame and is looked
 * up when it is set, so the atlas has to be loaded before that.
 */
#include "engine/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Plist.h"
#include "engine/Redraw.h"
#include "engine/Resources.h"

namespace engine {
namespace {

// "{1,2}" / "{{1,2},{3,4}}" as written in atlas descriptions.
std::vector<float> numbers(const std::string& text) {
    // Any character that cannot belong to a number ends the current one, so nesting is flattened:
    // "{{1,2},{3,4}}" gives 1, 2, 3, 4. Callers check the count, not the braces.
    std::vector<float> out;
    std::string cur;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+') {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(std::strtof(cur.c_str(), nullptr));
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(std::strtof(cur.c_str(), nullptr));
    return out;
}

// A missing key and a value of the wrong type both read as empty, so an odd entry falls back to
// defaults instead of throwing. number and flag follow the same rule.
std::string text(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

float number(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_number() ? it->get<float>() : 0.0f;
}

bool flag(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// Keeps the final slash so a file name can be appended directly: "ui/a.plist" gives "ui/", and a
// bare "a.plist" gives an empty string.
std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Format 0 stores separate numbers, while the other formats store them as bracketed text, with
// format 3 using its own key names. Returns null when the rectangle has fewer than four numbers,
// and the caller then skips that frame.
SpriteFramePtr frameFrom(const nlohmann::json& f, int format, const std::string& texture) {
    auto frame = std::make_shared<SpriteFrame>();
    frame->texturePath = texture;
    if (format == 0) {
        frame->rect = {number(f, "x"), number(f, "y"), number(f, "width"), number(f, "height")};
        frame->offset = {number(f, "offsetX"), number(f, "offsetY")};
        frame->originalSize = {number(f, "originalWidth"), number(f, "originalHeight")};
    } else {
        const bool v3 = format == 3;
        auto r = numbers(text(f, v3 ? "textureRect" : "frame"));
        auto o = numbers(text(f, v3 ? "spriteOffset" : "offset"));
        auto s = numbers(text(f, v3 ? "spriteSourceSize" : "sourceSize"));
        if (r.size() < 4) return nullptr;
        frame->rect = {r[0], r[1], r[2], r[3]};
        if (o.size() >= 2) frame->offset = {o[0], o[1]};
        if (s.size() >= 2) frame->originalSize = {s[0], s[1]};
        frame->rotated = flag(f, v3 ? "textureRotated" : "rotated");
    }
    // Without a usable untrimmed size the frame counts as untrimmed, so its box is the stored
    // rectangle itself.
    if (frame->originalSize.width <= 0 || frame->originalSize.height <= 0)
        frame->originalSize = frame->rect.size;
    return frame;
}

}  // namespace

// --- frame cache ------------------------------------------------------------------------

SpriteFrameCache& SpriteFrameCache::instance() {
    // Never deleted, so the cache can still be used while other static objects are destroyed at
    // exit.
    static SpriteFrameCache* cache = new SpriteFrameCache();
    return *cache;
}

// True means the description was readable, not that each entry was: malformed frames are skipped.
// A name that is already cached is replaced, while sprites showing the earlier frame keep it
// through their own pointer.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistPath, const std::string& texturePath) {
    auto data = resources::read(plistPath);
    if (!data) {
        ENGINE_LOG(Warn) << "sprite frames: cannot read " << plistPath;
        return false;
    }
    auto doc = parsePlist(*data);
    if (!doc || !doc->is_object() || !doc->contains("frames") || !(*doc)["frames"].is_object()) {
        ENGINE_LOG(Warn) << "sprite frames: not an atlas description: " << plistPath;
        return false;
    }
    int format = 0;
    // The texture path is chosen in order: the caller's argument, the name in the metadata taken
    // relative to the description's directory, then the description's own path with its extension
    // swapped, as in "ui/a.plist" to "ui/a.png".
    std::string texture = texturePath;
    if (auto meta = doc->find("metadata"); meta != doc->end() && meta->is_object()) {
        format = static_cast<int>(number(*meta, "format"));
        if (texture.empty()) {
            std::string named = text(*meta, "realTextureFileName");
            if (named.empty()) named = text(*meta, "textureFileName");
            if (!named.empty()) texture = directoryOf(plistPath) + named;
        }
    }
    if (texture.empty()) {
        auto dot = plistPath.find_last_of('.');
        texture = (dot == std::string::npos ? plistPath : plistPath.substr(0, dot)) + ".png";
    }
    for (auto& [name, f] : (*doc)["frames"].items()) {
        if (!f.is_object()) continue;
        if (auto frame = frameFrom(f, format, texture)) frames_[name] = frame;
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFramePtr frame, const std::string& name) {
    if (frame) frames_[name] = std::move(frame);
}

SpriteFramePtr SpriteFrameCache::getSpriteFrame(const std::string& name) const {
    // The leading '#' used in sprite sources is not part of the stored key, so "#coin" and "coin"
    // find the same frame.
    auto it = frames_.find(!name.empty() && name[0] == '#' ? name.substr(1) : name);
    return it == frames_.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeSpriteFrame(const std::string& name) { frames_.erase(name); }
void SpriteFrameCache::removeAll() { frames_.clear(); }

// --- sprite -----------------------------------------------------------------------------

std::shared_ptr<Sprite> Sprite::create() { return std::make_shared<Sprite>(); }

std::shared_ptr<Sprite> Sprite::create(const std::string& source, Size size) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setTexture(source, size);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithFrame(SpriteFramePtr frame) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setSpriteFrame(std::move(frame));
    return sprite;
}

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

// A frame that is not found is still applied under its '#' name, which apply turns into the
// missing state. Loading the atlas afterwards does not repair this sprite; the source has to be
// set again.
void Sprite::setTexture(const std::string& source, Size size) {
    if (!source.empty() && source[0] == '#') {
        auto frame = SpriteFrameCache::instance().getSpriteFrame(source.substr(1));
        if (!frame) ENGINE_LOG(Warn) << "sprite: no frame " << source;
        apply(source, frame, size);
        return;
    }
    apply(source, nullptr, size);
}

void Sprite::setSpriteFrame(const std::string& name) {
    setTexture(!name.empty() && name[0] == '#' ? name : "#" + name);
}

// A null frame clears the sprite: it ends with an empty source, no frame and an empty size.
void Sprite::setSpriteFrame(SpriteFramePtr frame) { apply(frame ? frame->texturePath : "", frame, {}); }

// Rebuilds the image state from scratch, so nothing of the previous source survives. Atlas frames
// know their size already and leave loading for later; a plain image may need its texture before
// its size is known.
void Sprite::apply(const std::string& source, SpriteFramePtr frame, Size size) {
    redraw::request();
    source_ = source;
    // The drawn-image record is given a raw pointer from texture_, so it is cleared before the
    // texture is released.
    setDrawnImage(nullptr, {});
    texture_.reset();
    sourceRect_ = {};
    wholeTexture_ = true;
    missing_ = false;
    frameFromTexture_ = false;
    frame_ = frame;
    const bool sized = size.width > 0 && size.height > 0;
    if (frame_) {
        setContentSize(sized ? size : frame_->originalSize);
        return;
    }
    if (source.empty()) {
        setContentSize(size);
        return;
    }
    if (source[0] == '#') {  // a frame nobody loaded: drawn as a placeholder of the given size
        missing_ = true;
        setContentSize(size);
        return;
    }
    // This frame belongs to the sprite alone. ensureTexture later overwrites its rectangle and
    // size, which must not happen to a frame shared through the cache; frameFromTexture_ marks the
    // difference.
    frame_ = std::make_shared<SpriteFrame>();
    frame_->texturePath = source;
    // Until the image is loaded the frame holds the size asked for (empty: none).
    if (!sized) size = {};
    frame_->rect = {0, 0, size.width, size.height};
    frame_->originalSize = size;
    frameFromTexture_ = true;
    setContentSize(size);
    // Loading now lets the caller read the image's size straight away. Without a renderer, a
    // source given no size stays empty until a later ensureTexture.
    if (Renderer* r = Director::instance().renderer()) ensureTexture(*r);
}

TexturePtr Sprite::texture() {
    if (Renderer* r = Director::instance().renderer()) ensureTexture(*r);
    return texture_;
}

// Returns at once when a texture is held, so callers may ask before each use. After a failed load
// texture_ stays null and the next call tries again.
bool Sprite::ensureTexture(Renderer& renderer) {
    if (texture_) return true;
    if (missing_) {
        texture_ = renderer.loadTexture(source_, contentSize());
        if (!texture_) return false;
        keepSourceRect();
        return true;
    }
    if (!frame_) return false;
    Size wanted = frameFromTexture_ ? contentSize() : frame_->originalSize;
    texture_ = renderer.loadTexture(frame_->texturePath, wanted);
    if (!texture_) return false;
    if (frameFromTexture_) {
        const Size px = texture_->pixelSize();
        // Saved before originalSize is overwritten with the pixel size. For a 64x32 image set
        // without a size, the content becomes 64x32; if 100x50 was asked for, the content keeps
        // that and only the source rectangle becomes 64x32.
        const Size requested = frame_->originalSize;
        frame_->rect = {0, 0, px.width, px.height};
        frame_->originalSize = px;
        // A size given with the source holds; else the image (or its placeholder) decides.
        if (requested == Size{}) setContentSize(px);
    }
    if (texture_->isPlaceholder()) missing_ = true;
    keepSourceRect();
    return true;
}

// The texture's size and kind do not change once loaded, so the pixels drawn are worked
// out once per texture rather than asked of the texture every frame.
void Sprite::keepSourceRect() {
    // Needs texture_ to be set. A placeholder has none of the atlas's layout, so it is drawn whole
    // instead of being cut by the frame's rectangle.
    wholeTexture_ = !frame_ || frameFromTexture_ || texture_->isPlaceholder();
    if (wholeTexture_) {
        const Size px = texture_->pixelSize();
        sourceRect_ = {0, 0, px.width, px.height};
        // Only a plain sprite: a subclass may draw differently or visit its own way.
        if (typeid(*this) == typeid(Sprite)) setDrawnImage(texture_.get(), px);
    } else {
        sourceRect_ = frame_->rect;
    }
}

// Empty until a texture is loaded, so drawing code calls ensureTexture first.
Rect Sprite::sourceRect() const { return texture_ ? sourceRect_ : Rect{}; }

// Takes the first path that fits: the image recorded on the node, the whole texture, or an atlas
// frame placed inside its untrimmed box.
void Sprite::draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) {
    // An image drawn whole needs nothing beyond the node's frame record.
    const FrameRecord& r = frameRecord();
    if (r.image) {
        renderer.drawTexture(*r.image, {0, 0, r.imageSize.width, r.imageSize.height}, toWorld, r.size, tint, r.flipX,
                             r.flipY);
        return;
    }
    if (!texture_) {
        if (source_.empty() && !frame_) return;
        if (!ensureTexture(renderer)) return;
    }
    if (wholeTexture_) {
        renderer.drawTexture(*texture_, sourceRect_, toWorld, contentSize(), tint, isFlippedX(), isFlippedY());
        return;
    }
    const SpriteFrame& f = *frame_;
    // Trimmed frames sit at their offset inside the untrimmed box.
    const float ox = (f.originalSize.width - f.rect.size.width) / 2 + f.offset.x;
    // For an untrimmed box of 100x80, a stored 60x40 and an offset of (5, -10), the frame starts
    // at x = 20 + 5 = 25 and y = 20 - 10 = 10.
    const float oy = (f.originalSize.height - f.rect.size.height) / 2 + f.offset.y;
    // A frame drawn at another size than its own is stretched to it.
    const Size cs = contentSize();
    const float kx = f.originalSize.width > 0 ? cs.width / f.originalSize.width : 1;
    const float ky = f.originalSize.height > 0 ? cs.height / f.originalSize.height : 1;
    // The rightmost transform acts first, so the trim offset is in the frame's own units and is
    // scaled along with it. At twice the width, an offset of 25 lands at 50.
    AffineTransform place = toWorld * AffineTransform{kx, 0, 0, ky, 0, 0} * AffineTransform{1, 0, 0, 1, ox, oy};
    if (!f.rotated) {
        renderer.drawTexture(*texture_, f.rect, place, f.rect.size, tint, isFlippedX(), isFlippedY());
        return;
    }
    // Stored a quarter turn clockwise: draw the stored (h x w) region turned back.
    const float w = f.rect.size.width, h = f.rect.size.height;
    const Rect stored{f.rect.origin.x, f.rect.origin.y, h, w};
    // The turn maps (x, y) to (w - y, x), so the stored h x w region fills 0..w by 0..h again. The
    // stored x axis ends up vertical, which is why the two flip flags are passed in swapped order.
    renderer.drawTexture(*texture_, stored, place * AffineTransform{0, 1, -1, 0, w, 0}, {h, w}, tint,
                         isFlippedY(), isFlippedX());
}

// The part is given in fractions of the sprite, measured from the bottom left. The bottom quarter,
// {0, 0, 1, 0.25}, of a texture 64 high reads rows 48 to 64 and is drawn from y = 0.
void Sprite::drawPart(Renderer& renderer, const AffineTransform& toWorld, const Rect& part, Color4B tint) {
    if (!ensureTexture(renderer) || part.size.width <= 0 || part.size.height <= 0) return;
    const Rect src = sourceRect();
    const Size cs = contentSize();
    // Texture rows run top down, the part's fractions bottom up.
    const Rect sub{src.minX() + part.minX() * src.size.width, src.minY() + (1 - part.maxY()) * src.size.height,
                   part.size.width * src.size.width, part.size.height * src.size.height};
    renderer.drawTexture(*texture_, sub,
                         toWorld * AffineTransform{1, 0, 0, 1, part.minX() * cs.width, part.minY() * cs.height},
                         {part.size.width * cs.width, part.size.height * cs.height}, tint, isFlippedX(),
                         isFlippedY());
}

// --- 9-slice ----------------------------------------------------------------------------

std::shared_ptr<Scale9Sprite> Scale9Sprite::create(const std::string& source, Rect capInsets, Size size) {
    auto sprite = std::make_shared<Scale9Sprite>();
    sprite->setTexture(source, size);
    sprite->capInsets_ = capInsets;
    if (size.width > 0 && size.height > 0) sprite->setContentSize(size);
    return sprite;
}

// Cuts the source into a 3x3 grid around the cap rectangle, which is the middle cell in source
// pixels. Corners keep their size, edges stretch along one axis and the middle stretches along
// both.
void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) {
    if (!ensureTexture(renderer)) return;
    const Rect src = sourceRect();
    const float sw = src.size.width, sh = src.size.height;
    Rect caps = capInsets_;
    // A rectangle without area cannot be the middle cell. If it has an origin, the middle runs
    // from there to the far edges; otherwise the image is cut into thirds.
    if (caps.size.width <= 0 || caps.size.height <= 0) {
        if (caps.origin.x > 0 || caps.origin.y > 0)
            caps = {caps.origin.x, caps.origin.y, sw - caps.origin.x, sh - caps.origin.y};  // no right or bottom cap
        else
            caps = {sw / 3, sh / 3, sw / 3, sh / 3};
    }
    // Source columns / rows (texture space, top down) and their drawn sizes.
    const float sx[4] = {0, caps.minX(), caps.maxX(), sw};
    const float sy[4] = {0, caps.minY(), caps.maxY(), sh};
    const Size cs = contentSize();
    // With caps of 10 and 10, a total of 100 gives 10, 80, 10. A total of 10 leaves the middle at
    // -10, so both caps are halved to 5, 0, 5 and still fill the width exactly.
    auto spans = [](float total, float first, float last, float out[3]) {
        float middle = total - first - last;
        if (middle < 0) {  // too small for the caps: shrink them proportionally
            const float k = (first + last) > 0 ? total / (first + last) : 0;
            first *= k;
            last *= k;
            middle = 0;
        }
        out[0] = first;
        out[1] = middle;
        out[2] = last;
    };
    float dw[3], dh[3];
    spans(cs.width, sx[1], sw - sx[2], dw);
    spans(cs.height, sy[1], sh - sy[2], dh);
    // Source rows count down from the top while node y grows upward, so y starts at the full
    // height and drops by a row before that row is drawn.
    float y = cs.height;
    for (int row = 0; row < 3; ++row) {
        y -= dh[row];
        float x = 0;
        for (int col = 0; col < 3; ++col) {
            const Rect part{src.minX() + sx[col], src.minY() + sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            if (dw[col] > 0 && dh[row] > 0 && part.size.width > 0 && part.size.height > 0)
                renderer.drawTexture(*texture_, part, toWorld * AffineTransform{1, 0, 0, 1, x, y}, {dw[col], dh[row]},
                                     tint);
            x += dw[col];
        }
    }
}

}  // namespace engine
