#pragma once
// Text measured and rasterised with SDL_ttf. Both backends use it, so text measures the
// same with or without a window. Sizes are design points: a font opened at N points is
// N pixels per em, and a rendered texture has one pixel per design point of its measure.

#include <SDL_ttf.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Renderer.h"
#include "sdl/SdlSupport.h"

namespace engine::sdl {

inline constexpr const char* kInstalledCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The lines a text breaks into and where they go in its box.
struct TextLayout {
    std::vector<std::string> lines;
    std::vector<int> widths;  // of each line
    int lineHeight = 0;
    Size box;                 // the measured size
};

class TtfTextEngine final : public TextEngine {
public:
    // Turns a rendered surface into a texture of the backend; unset: render() gives nullptr.
    using Upload = std::function<TexturePtr(SurfacePtr surface)>;

    // `defaultFont` is used for an empty font name and for names that are not font files;
    // empty: the installed CJK font. Relative font paths are looked up under `roots` too.
    TtfTextEngine(const std::string& defaultFont, std::vector<std::string> roots);
    ~TtfTextEngine() override;

    void setUpload(Upload upload) { upload_ = std::move(upload); }

    Size measure(const std::string& utf8, const TextStyle& style) override;
    TexturePtr render(const std::string& utf8, const TextStyle& style) override;

    TextLayout layout(const std::string& utf8, const TextStyle& style);
    // White text on a transparent surface of the measured size; null for an empty box.
    SurfacePtr renderSurface(const std::string& utf8, const TextStyle& style);

private:
    TTF_Font* font(const std::string& name, float size);
    TTF_Font* openFont(const std::string& file, int points);
    std::string fontFileFor(const std::string& name);
    int width(TTF_Font* font, int points, const std::string& text) const;

    MediaLibraries libraries_;
    std::string defaultFont_;
    std::vector<std::string> roots_;
    Upload upload_;
    std::map<std::string, std::vector<unsigned char>> fontData_;  // font files read whole; kept while fonts are open
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // null: could not be opened
    std::set<std::string> reported_;                           // names already logged
};

}  // namespace engine::sdl
