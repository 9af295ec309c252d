/*
 * Stands in for a real renderer by turning each draw and clip call into an entry of one ordered
 * list, which tests read after the frame. Textures are stubs with a path, a size and a placeholder
 * flag but no pixels. loadTexture serves them from a cache by path, fed by the sizes given to
 * addImage. Clips are recorded and not applied, so draws outside a clip are listed too.
 */
#include "support/RecordingRenderer.h"

#include <algorithm>

#include "engine/Label.h"

namespace testsupport {
namespace {

class FakeTexture : public engine::Texture {
public:
    FakeTexture(std::string path, engine::Size size, bool placeholder)
        : path_(std::move(path)), size_(size), placeholder_(placeholder) {}
    const std::string& path() const override { return path_; }
    engine::Size pixelSize() const override { return size_; }
    bool isPlaceholder() const override { return placeholder_; }

private:
    std::string path_;
    engine::Size size_;
    bool placeholder_;
};

}  // namespace

engine::Size RecordingTextEngine::measure(const std::string& utf8, const engine::TextStyle& style) {
    return engine::estimateTextSize(utf8, style);
}

engine::TexturePtr RecordingTextEngine::render(const std::string& utf8, const engine::TextStyle& style) {
    // The size comes from measure, so rendered text and layout agree; it is not marked as a
    // placeholder.
    return std::make_shared<FakeTexture>("text:" + utf8, measure(utf8, style), false);
}

engine::Rect RecordingRenderer::Call::worldBox() const {
    // All four corners are transformed because under rotation any of them can be the extreme: a 10
    // x 4 quad turned by 90 degrees has a box 4 wide and 10 high.
    const engine::Vec2 c[4] = {toWorld.apply({0, 0}), toWorld.apply({quad.width, 0}), toWorld.apply({0, quad.height}),
                               toWorld.apply({quad.width, quad.height})};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (auto& p : c) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void RecordingRenderer::addImage(const std::string& path, engine::Size size) {
    images_[path] = size;
    // Drops the cached stub so that the next load sees the new size. Textures already handed out
    // keep their old one.
    cache_.erase(path);
}

// Clearing at the start, not in endFrame, keeps the finished frame readable until the next begins.
void RecordingRenderer::beginFrame(engine::Color4B) { calls_.clear(); }

void RecordingRenderer::drawTexture(const engine::Texture& texture, const engine::Rect& source,
                                    const engine::AffineTransform& toWorld, engine::Size quad, engine::Color4B tint,
                                    bool flipX, bool flipY) {
    calls_.push_back({Call::Kind::Texture, texture.path(), source, toWorld, quad, tint, flipX, flipY, {}});
}

void RecordingRenderer::fillRect(const engine::AffineTransform& toWorld, engine::Size quad, engine::Color4B color) {
    // The fill colour is stored in tint, and the texture path stays empty.
    calls_.push_back({Call::Kind::Fill, "", {}, toWorld, quad, color, false, false, {}});
}

void RecordingRenderer::pushClip(const engine::Rect& world) {
    calls_.push_back({Call::Kind::PushClip, "", {}, {}, {}, {}, false, false, world});
}

void RecordingRenderer::popClip() { calls_.push_back({Call::Kind::PopClip, "", {}, {}, {}, {}, false, false, {}}); }

engine::TexturePtr RecordingRenderer::loadTexture(const std::string& path, engine::Size wanted) {
    // A hit ignores `wanted` and isn't counted: an unregistered path first asked for at 32 x 32
    // stays 32 x 32 when later asked for at 100 x 50.
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    ++loads_;
    engine::TexturePtr texture;
    if (auto it = images_.find(path); it != images_.end()) {
        texture = std::make_shared<FakeTexture>(path, it->second, false);
    } else {
        // Both sides must be positive; a wanted size of 100 x 0 falls back to 64 x 64.
        const engine::Size size = wanted.width > 0 && wanted.height > 0 ? wanted : engine::Size{64, 64};
        texture = std::make_shared<FakeTexture>(path, size, true);
    }
    cache_[path] = texture;
    return texture;
}

std::vector<RecordingRenderer::Call> RecordingRenderer::drawsOf(const std::string& path) const {
    std::vector<Call> out;
    for (auto& c : calls_)
        if (c.kind == Call::Kind::Texture && c.texture == path) out.push_back(c);
    return out;
}

}  // namespace testsupport
