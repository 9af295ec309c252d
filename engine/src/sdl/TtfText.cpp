/*
 * Breaks text into lines that fit a box, measures them, and draws them in white through SDL_ttf.
 * layout() does the breaking; measure() returns just its box, and renderSurface() draws the very
 * lines and widths it gives, so measured and drawn text agree. render() passes that surface to the
 * upload callback. Fonts are opened on demand per file and point size, and both open fonts and
 * failures stay cached for the engine's lifetime.
 */
#include "sdl/TtfText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/LineBreak.h"
#include "engine/Log.h"

namespace engine::sdl {

namespace {

// Judges by the name alone, in any letter case; the file need not exist. The lambda takes unsigned
// char because tolower is undefined for negative values.
bool isFontFileName(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".ttc";
}

// In one read of its size: a font file is megabytes, and a stream iterator takes it a byte at a
// time. Empty when it cannot be read whole.
std::vector<unsigned char> readWholeFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, so an unreadable size and an empty file both end here.
    if (size <= 0) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return {};
    return bytes;
}

// Rounds to the nearest whole size but never below 1: 12.5 gives 13, 0.3 gives 1.
int pointsOf(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

// A stray continuation byte counts as a character of one byte, so a walk over malformed text still
// moves forward.
size_t codepointLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

std::vector<std::string> codepoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        // A sequence cut short by the end of the string gives a shorter last piece.
        size_t n = std::min(codepointLength(static_cast<unsigned char>(s[i])), s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Starts with one empty paragraph, so "a\n" gives "a" and "", and text without a newline gives one
// entry. Carriage returns are dropped, which makes "\r\n" count as one break.
std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n') out.emplace_back();
        else if (c != '\r') out.back() += c;
    }
    return out;
}

}  // namespace

TtfTextEngine::TtfTextEngine(const std::string& defaultFont, std::vector<std::string> roots)
    : roots_(std::move(roots)) {
    if (!defaultFont.empty()) {
        defaultFont_ = resolveFile(defaultFont, roots_);
        if (defaultFont_.empty()) {
            ENGINE_LOG(Warn) << "text: default font " << defaultFont << " not found, using " << kInstalledCjkFont;
        }
    }
    if (defaultFont_.empty()) defaultFont_ = kInstalledCjkFont;
}

// The body runs before any member is destroyed, so the fonts close while libraries_ and the bytes
// in fontData_ still exist.
TtfTextEngine::~TtfTextEngine() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

// A name without a font extension is not looked up at all; it goes straight to the default font
// and is logged the first time.
std::string TtfTextEngine::fontFileFor(const std::string& name) {
    if (name.empty()) return defaultFont_;
    if (isFontFileName(name)) {
        std::string file = resolveFile(name, roots_);
        if (!file.empty()) return file;
    }
    if (reported_.insert(name).second) {
        ENGINE_LOG(Debug) << "text: no font file " << name << ", using the default font";
    }
    return defaultFont_;
}

// A failure is stored as null under the same key, so a font that did not open is not tried again
// at that size.
TTF_Font* TtfTextEngine::openFont(const std::string& file, int points) {
    auto key = std::make_pair(file, points);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = nullptr;
    if (libraries_.fontsReady()) {
        // FreeType reads glyphs from memory instead of seeking in the file for each one, which
        // made measuring text cost several system calls per character.
        auto data = fontData_.find(file);
        if (data == fontData_.end()) {
            // An unreadable file leaves an empty entry and is not read again. Map entries do not
            // move when others are added, so the pointer handed to SDL below stays valid, and one
            // copy of the bytes serves every size.
            data = fontData_.emplace(file, readWholeFile(file)).first;
        }
        if (!data->second.empty()) {
            SDL_RWops* rw = SDL_RWFromConstMem(data->second.data(), static_cast<int>(data->second.size()));
            // The 1 lets SDL_ttf close the stream with the font, or at once on failure; the bytes
            // remain ours. Index 0 is the first face of a collection.
            f = rw ? TTF_OpenFontIndexRW(rw, 1, points, 0) : nullptr;
        }
    }
    if (!f && reported_.insert(file).second) {
        ENGINE_LOG(Warn) << "text: cannot open font " << file << ": " << TTF_GetError();
    }
    fonts_[key] = f;
    return f;
}

// A file that exists but does not open falls back to the default font at the same size. The result
// is null when that fails too, and callers must allow for it.
TTF_Font* TtfTextEngine::font(const std::string& name, float size) {
    int points = pointsOf(size);
    std::string file = fontFileFor(name);
    TTF_Font* f = openFont(file, points);
    if (!f && file != defaultFont_) f = openFont(defaultFont_, points);
    return f;
}

// Without any usable font, text still takes room: half an em per ASCII character, a full
// em per other character, so layouts stay sensible.
int TtfTextEngine::width(TTF_Font* f, int points, const std::string& text) const {
    if (text.empty()) return 0;
    int w = 0, h = 0;
    if (f && TTF_SizeUTF8(f, text.c_str(), &w, &h) == 0) return w;
    int total = 0;
    // At 20 points one ASCII letter and one Chinese character take 10 + 20 = 30. This estimate
    // also serves when SDL_ttf fails to measure.
    for (const auto& cp : codepoints(text)) total += cp.size() == 1 ? points / 2 : points;
    return total;
}

TextLayout TtfTextEngine::layout(const std::string& utf8, const TextStyle& style) {
    TextLayout out;
    int points = pointsOf(style.size);
    TTF_Font* f = font(style.font, style.size);
    // Without a font a line is 1.2 times the size: 20 points give 24.
    out.lineHeight = f ? std::max(TTF_FontLineSkip(f), TTF_FontHeight(f)) : static_cast<int>(std::lround(points * 1.2));
    const float wrap = style.dimensions.width;
    // Measures the whole candidate line, since with kerning the width of joined pieces need not be
    // the sum of theirs.
    auto fits = [&](const std::string& s) { return width(f, points, s) <= wrap; };

    if (!utf8.empty()) {
        for (const auto& para : paragraphs(utf8)) {
            if (wrap <= 0) {
                out.lines.push_back(para);
                continue;
            }
            std::string line;
            // Set after the first wrap, so spaces at a wrapped line's start are dropped while a
            // paragraph's own indent is kept.
            bool continuation = false;
            auto flush = [&] {
                out.lines.push_back(trimRight(line));
                line.clear();
                continuation = true;
            };
            for (const auto& piece : lineBreakUnits(para)) {
                if (piece.space && line.empty() && continuation) continue;
                if (fits(line + piece.text)) {
                    line += piece.text;
                    continue;
                }
                if (!line.empty()) {
                    flush();
                    // The space that did not fit is replaced by the break itself.
                    if (piece.space) continue;
                }
                if (fits(piece.text)) {
                    line = piece.text;
                    continue;
                }
                // A word wider than the box breaks between characters.
                for (const auto& cp : codepoints(piece.text)) {
                    // The check for an empty line lets a character wider than the box stand alone
                    // instead of flushing empty lines before it. What is left in line afterwards
                    // can still take the next word.
                    if (!line.empty() && !fits(line + cp)) flush();
                    line += cp;
                }
            }
            // Pushed even when empty, so a blank paragraph keeps its height. Unlike wrapped lines,
            // it keeps its trailing spaces.
            out.lines.push_back(line);
        }
    }

    int widest = 0;
    for (const auto& line : out.lines) {
        out.widths.push_back(width(f, points, line));
        widest = std::max(widest, out.widths.back());
    }
    float height = static_cast<float>(out.lines.size() * out.lineHeight);
    // A positive dimension in the style wins over the text's own size, even when the text is
    // larger.
    out.box = {style.dimensions.width > 0 ? style.dimensions.width : static_cast<float>(widest),
               style.dimensions.height > 0 ? style.dimensions.height : height};
    return out;
}

Size TtfTextEngine::measure(const std::string& utf8, const TextStyle& style) { return layout(utf8, style).box; }

SurfacePtr TtfTextEngine::renderSurface(const std::string& utf8, const TextStyle& style) {
    TextLayout lay = layout(utf8, style);
    int w = static_cast<int>(std::ceil(lay.box.width)), h = static_cast<int>(std::ceil(lay.box.height));
    if (w <= 0 || h <= 0) return nullptr;
    SurfacePtr canvas = makeRgbaSurface(w, h);
    TTF_Font* f = font(style.font, style.size);
    // Without a font the empty canvas is still returned, so the texture keeps its measured size.
    if (!canvas || !f) return canvas;

    int textHeight = static_cast<int>(lay.lines.size()) * lay.lineHeight;
    int y = 0;
    // Negative when the text is taller than the box: 60 in a box of 40 starts at -10, and the blit
    // cuts off both ends evenly.
    if (style.vAlign == TextStyle::VAlign::Center) y = (h - textHeight) / 2;
    else if (style.vAlign == TextStyle::VAlign::Bottom) y = h - textHeight;
    const SDL_Color white{255, 255, 255, 255};
    // y advances in the loop header so that a skipped line still takes up its height.
    for (size_t i = 0; i < lay.lines.size(); ++i, y += lay.lineHeight) {
        if (lay.lines[i].empty()) continue;
        SurfacePtr line(TTF_RenderUTF8_Blended(f, lay.lines[i].c_str(), white));
        if (!line) continue;
        int x = 0;
        if (style.hAlign == TextStyle::HAlign::Center) x = (w - lay.widths[i]) / 2;
        else if (style.hAlign == TextStyle::HAlign::Right) x = w - lay.widths[i];
        // Copies colour and alpha unchanged. Blending would already scale the colour of
        // half-covered edge pixels by their alpha here, before the texture is ever drawn.
        SDL_SetSurfaceBlendMode(line.get(), SDL_BLENDMODE_NONE);
        SDL_Rect at{x, y, line->w, line->h};
        SDL_BlitSurface(line.get(), nullptr, canvas.get(), &at);
    }
    return canvas;
}

TexturePtr TtfTextEngine::render(const std::string& utf8, const TextStyle& style) {
    if (!upload_) return nullptr;
    SurfacePtr surface = renderSurface(utf8, style);
    return surface ? upload_(std::move(surface)) : nullptr;
}

}  // namespace engine::sdl
