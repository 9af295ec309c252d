#pragma once
// A renderer for tests: records every draw call of the last frame, hands out placeholder
// textures of the wanted size (or the size registered for a path with addImage), and
// measures text the same simple way labels do without a renderer.

#include <map>
#include <string>
#include <vector>

#include "engine/Renderer.h"

namespace testsupport {

class RecordingTextEngine : public engine::TextEngine {
public:
    engine::Size measure(const std::string& utf8, const engine::TextStyle& style) override;
    // A texture named "text:" + the text, of the measured size.
    engine::TexturePtr render(const std::string& utf8, const engine::TextStyle& style) override;
};

class RecordingRenderer : public engine::Renderer {
public:
    struct Call {
        enum class Kind { Texture, Fill, PushClip, PopClip } kind;
        std::string texture;  // path ("text:..." for rendered text)
        engine::Rect source;
        engine::AffineTransform toWorld;
        engine::Size quad;
        engine::Color4B tint;
        bool flipX = false, flipY = false;
        engine::Rect clip;  // push
        // The quad's box in world coordinates.
        engine::Rect worldBox() const;
    };

    // Registers an image that "exists": loading it gives a real (non-placeholder) texture.
    void addImage(const std::string& path, engine::Size size);

    void beginFrame(engine::Color4B clear) override;
    void endFrame() override { ++frames_; }
    void drawTexture(const engine::Texture& texture, const engine::Rect& source, const engine::AffineTransform& toWorld,
                     engine::Size quad, engine::Color4B tint, bool flipX, bool flipY) override;
    void fillRect(const engine::AffineTransform& toWorld, engine::Size quad, engine::Color4B color) override;
    void pushClip(const engine::Rect& world) override;
    void popClip() override;
    engine::TexturePtr loadTexture(const std::string& path, engine::Size wanted) override;
    engine::TextEngine& text() override { return text_; }

    const std::vector<Call>& calls() const { return calls_; }
    // Texture draws of the last frame whose path is `path`.
    std::vector<Call> drawsOf(const std::string& path) const;
    int framesDrawn() const { return frames_; }
    int texturesLoaded() const { return loads_; }

private:
    RecordingTextEngine text_;
    std::vector<Call> calls_;
    std::map<std::string, engine::Size> images_;
    std::map<std::string, engine::TexturePtr> cache_;
    int frames_ = 0;
    int loads_ = 0;
};

}  // namespace testsupport
