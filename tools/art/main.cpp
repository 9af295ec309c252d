// Draws the client's own plain art set into a resource folder:
//
//   art OUT_FOLDER [--sheet=CONTACT_SHEET.png] [FONT_FILE]
//
// Card faces and backs, chips with their values, seat frames, the felt and desk, the table
// marks, the pot's number atlas, the default avatars, and the lobby's and the login form's
// backgrounds, room cards, buttons and badges, as image files and atlases (an
// atlas is a PNG with a property list of its frames, format 0) under the names the screens
// ask for. Everything is drawn from code and the system CJK font, so the set is the same on
// every build.
//
// The set is one table of pictures (path, size, how it is drawn), filled section by section
// from small shared drawing functions; the table is then drawn, written, and laid out on the
// contact sheet.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

#include "Canvas.h"
#include "Illustrations.h"
#include "Palette.h"
#include "Shapes.h"

namespace fs = std::filesystem;
using namespace art;

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// ---- the picture table -----------------------------------------------------------------
// Every picture of the set is one entry: its path, its size, and how it is drawn on a canvas
// of that size. A frame of an atlas has the path "ATLAS.plist#FRAME"; the frames of one atlas
// are packed into ATLAS.png in the order of their entries. A path may appear only once.

struct Picture {
    std::string path;
    int w, h;
    Draw draw;
};

std::vector<Picture>& pictures() {
    static std::vector<Picture> table;
    return table;
}

void add(const std::string& path, int w, int h, Draw draw) { pictures().push_back({path, w, h, std::move(draw)}); }

// The frames of one atlas, gathered by a section before it adds them under the atlas's name.
struct Frame {
    std::string name;
    int w, h;
    Draw draw;
};

void atlas(const std::string& base, std::vector<Frame> frames) {
    for (auto& f : frames) add(base + ".plist#" + f.name, f.w, f.h, std::move(f.draw));
}

// ---- output --------------------------------------------------------------------------

std::string outRoot;
int failures = 0;

std::string prepare(const std::string& relative) {
    const fs::path path = fs::path(outRoot) / relative;
    fs::create_directories(path.parent_path());
    return path.string();
}

void writeImage(const Canvas& image, const std::string& relative) {
    const std::string path = prepare(relative);
    const bool jpg = relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".jpg") == 0;
    if (!(jpg ? image.saveJpg(path) : image.savePng(path))) {
        std::fprintf(stderr, "art: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        ++failures;
    }
}

struct DrawnFrame {
    std::string name;
    const Canvas* image;
};

// Packs the frames in shelves into one image and writes it with its frame list.
void writeAtlas(const std::string& base, const std::vector<DrawnFrame>& frames) {
    constexpr int kMaxWidth = 1024, kGap = 2;
    struct Spot {
        int x, y;
    };
    std::vector<Spot> spots;
    int x = 0, y = 0, shelf = 0, width = 0;
    for (const auto& f : frames) {
        if (x > 0 && x + f.image->width() > kMaxWidth) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        spots.push_back({x, y});
        x += f.image->width() + kGap;
        width = std::max(width, x);
        shelf = std::max(shelf, f.image->height());
    }
    Canvas sheet(std::max(width, 1), std::max(y + shelf, 1));
    for (std::size_t i = 0; i < frames.size(); ++i) sheet.place(*frames[i].image, spots[i].x, spots[i].y);
    writeImage(sheet, base + ".png");

    const std::string imageName = fs::path(base).filename().string() + ".png";
    std::ofstream plist(prepare(base + ".plist"));
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        auto entry = [&](const char* key, int value) {
            plist << "      <key>" << key << "</key><integer>" << value << "</integer>\n";
        };
        plist << "    <key>" << f.name << "</key>\n    <dict>\n";
        entry("x", spots[i].x);
        entry("y", spots[i].y);
        entry("width", f.image->width());
        entry("height", f.image->height());
        entry("offsetX", 0);
        entry("offsetY", 0);
        entry("originalWidth", f.image->width());
        entry("originalHeight", f.image->height());
        plist << "    </dict>\n";
    }
    plist << "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>0</integer>\n"
          << "    <key>textureFileName</key><string>" << imageName << "</string>\n  </dict>\n</dict>\n</plist>\n";
    if (!plist) {
        std::fprintf(stderr, "art: cannot write %s.plist\n", base.c_str());
        ++failures;
    }
}


// ---- cards ---------------------------------------------------------------------------

constexpr int kCardW = 72, kCardH = 96;

// Suit 1..4 as the card byte's high nibble + 1 gives it: diamonds, clubs, hearts, spades.
bool insideSuit(int suit, float u, float v) { return art::insideSuitShape(suit, u, v); }

void drawSuit(Canvas& c, int suit, float x, float y, float size, Rgba colour) {
    c.paint([=](float px, float py) { return insideSuit(suit, (px - x) / size, (py - y) / size); }, colour);
}

Rgba suitColour(int suit) { return suit == 1 || suit == 3 ? kRed : kInk; }

Draw cardFace(int suit, int rank) {
    return [=](Canvas& c) {
        static const char* const kRanks[] = {"", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
        c.roundRect(0, 0, kCardW, kCardH, 7, Rgba{150, 150, 160});
        c.roundRect(1.5f, 1.5f, kCardW - 3, kCardH - 3, 6, kWhite);
        const Rgba ink = suitColour(suit);
        // The corner index stays readable where shown cards overlap (the left 25 points).
        c.text(kRanks[rank], 24, ink, 13, 15, true, 24);
        drawSuit(c, suit, 5, 29, 16, ink);
        drawSuit(c, suit, 28, 42, 38, ink);
        c.text(kRanks[rank], 14, ink, kCardW - 11, kCardH - 11, true, 18);
    };
}

Draw cardBack(Rgba base) {
    return [=](Canvas& c) {
        c.roundRect(0, 0, kCardW, kCardH, 7, kWhite);
        c.roundRect(4, 4, kCardW - 8, kCardH - 8, 4, base);
        const Rgba stripe = lighter(base, 0.25f);
        c.paint(
            [](float x, float y) {
                if (x < 6 || y < 6 || x > kCardW - 6 || y > kCardH - 6) return false;
                const int a = static_cast<int>(std::floor((x + y) / 8)), b = static_cast<int>(std::floor((x - y + 200) / 8));
                return ((a + b) & 1) == 0;
            },
            stripe);
        c.roundFrame(8, 8, kCardW - 16, kCardH - 16, 3, 1.5f, lighter(base, 0.6f));
    };
}

void cardsPictures() {
    std::vector<Frame> frames;
    for (int suit = 1; suit <= 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank)
            frames.push_back({"card_" + std::to_string(suit) + "_" + std::to_string(rank) + ".png", kCardW, kCardH, cardFace(suit, rank)});
    frames.push_back({"card_back.png", kCardW, kCardH, cardBack({40, 80, 170})});
    frames.push_back({"card_lose.png", kCardW, kCardH, cardBack({120, 120, 125})});
    atlas("texture/cards", frames);
}

// ---- chips ---------------------------------------------------------------------------

constexpr long long kChipValues[] = {10,    20,    50,     100,    200,    500,     1000,    2000,    3000,   5000,
                                     10000, 20000, 50000, 100000, 200000, 500000, 1000000, 2000000, 5000000};
constexpr Rgba kChipColours[] = {{120, 120, 130}, {60, 140, 200}, {60, 170, 90},  {200, 60, 60},  {140, 70, 180},
                                 {230, 130, 40},  {30, 90, 170},  {20, 130, 110}, {170, 40, 110}, {200, 160, 30},
                                 {90, 60, 160},   {0, 150, 170},  {180, 80, 30},  {40, 40, 50},   {150, 30, 30},
                                 {30, 110, 50},   {190, 150, 40}, {110, 30, 130}, {20, 60, 120}};

std::string chipText(long long v) {
    if (v >= 10000) return std::to_string(v / 10000) + "万";
    if (v >= 1000) return std::to_string(v / 1000) + "千";
    return std::to_string(v);
}

Draw chip(Rgba colour, const std::string& label) {
    return [=](Canvas& c) {
        const int size = c.width();
        const float r = size / 2.0f, cx = r, cy = r;
        c.circle(cx, cy, r - 0.5f, darker(colour, 0.7f));
        c.circle(cx, cy, r - 2, colour);
        // Six edge marks, as on a real chip.
        c.paint(
            [=](float x, float y) {
                const float dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
                if (d < r * 0.72f || d > r - 2.5f) return false;
                const float angle = std::atan2(dy, dx) + 3.14159265f;
                return std::fmod(angle / (2 * 3.14159265f) * 6 + 0.25f, 1.0f) < 0.45f;
            },
            kWhite);
        c.circle(cx, cy, r * 0.66f, lighter(colour, 0.85f));
        if (!label.empty()) c.text(label, static_cast<int>(size * 0.36f), darker(colour, 0.55f), cx, cy, true, r * 1.25f);
    };
}

void chipsPictures() {
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < std::size(kChipValues); ++i)
        frames.push_back({"chip_" + std::to_string(kChipValues[i]) + ".png", 48, 48, chip(kChipColours[i], chipText(kChipValues[i]))});
    // The raise picker's steps 2..5 carry their amounts as labels of their own.
    const Rgba fills[] = {{60, 140, 200}, {60, 170, 90}, {230, 130, 40}, {200, 60, 60}};
    for (int i = 2; i <= 5; ++i) frames.push_back({"chip_fill_" + std::to_string(i) + ".png", 72, 72, chip(fills[i - 2], "")});
    atlas("texture/chips", frames);
}

// ---- table frames and marks ------------------------------------------------------------

Draw seatFrame() {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundRect(0, 0, w, h, 10, Rgba{0, 0, 0, 140});
        c.roundFrame(0, 0, w, h, 10, 2, kGold);
    };
}

Draw border(Rgba colour, float thickness) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundFrame(0, 0, w, h, 12, thickness, colour);
    };
}








// The dealer behind the pot: a plain bust with a name plate.
Draw dealer() {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundRect(w * 0.22f, h * 0.45f, w * 0.56f, h * 0.55f, 18, Rgba{150, 30, 40});  // jacket
        c.roundRect(w * 0.42f, h * 0.45f, w * 0.16f, h * 0.3f, 4, kWhite);              // collar
        c.circle(w / 2.0f, h * 0.28f, h * 0.22f, Rgba{60, 35, 25});                     // hair
        c.circle(w / 2.0f, h * 0.31f, h * 0.17f, Rgba{245, 210, 180});                  // face
        c.roundRect(w * 0.3f, h * 0.72f, w * 0.4f, h * 0.2f, 6, kGold);
        c.text("荷官", static_cast<int>(h * 0.15f), Rgba{90, 40, 20}, w / 2.0f, h * 0.82f, true, w * 0.38f);
    };
}


Draw checkBox(bool on) {
    return [=](Canvas& c) {
        const int size = c.width();
        c.roundRect(0, 0, size, size, 5, Rgba{60, 60, 60});
        c.roundRect(2, 2, size - 4, size - 4, 4, kWhite);
        if (on)
            c.paint(
                [size](float x, float y) {
                    const float u = x / size, v = y / size;
                    auto nearLine = [&](float x0, float y0, float x1, float y1) {
                        const float dx = x1 - x0, dy = y1 - y0;
                        const float t = std::clamp(((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                        const float px = x0 + t * dx - u, py = y0 + t * dy - v;
                        return px * px + py * py <= 0.09f * 0.09f;
                    };
                    return nearLine(0.22f, 0.52f, 0.42f, 0.74f) || nearLine(0.42f, 0.74f, 0.8f, 0.28f);
                },
                Rgba{40, 160, 60});
    };
}

// The own action bar's six buttons in their three states, the ready and change buttons,
// and the header's menu entries.
void addButtons(std::vector<Frame>& frames) {
    struct Op {
        const char* name;
        const char* label;
        Rgba fill;
    } ops[] = {{"follow", "跟注", {40, 140, 210}}, {"add", "加注", {230, 140, 30}}, {"look", "看牌", {60, 160, 90}},
               {"giveup", "弃牌", {120, 120, 130}}, {"cmp", "比牌", {160, 70, 180}}, {"allin", "全押", {210, 50, 40}}};
    for (const auto& op : ops)
        for (int state = 1; state <= 3; ++state)
            frames.push_back({std::string("table_btn_") + op.name + "_" + std::to_string(state) + ".png", 124, 46, button(op.fill, op.label, state)});
    frames.push_back({"table_button_ready.png", 150, 56, button(kGreen, "准备")});
    frames.push_back({"table_button_change.png", 150, 56, button(kBlue, "换桌")});
    struct Entry {
        const char* name;
        const char* label;
    } entries[] = {{"table_exit", "退出"}, {"table_setting", "设置"}, {"table_change", "换桌"}, {"table_paixing", "牌型"}};
    const Rgba entry{70, 60, 50};
    for (const auto& e : entries) {
        frames.push_back({std::string(e.name) + ".png", 120, 44, button(entry, e.label)});
        frames.push_back({std::string(e.name) + "2.png", 120, 44, button(entry, e.label, 2)});
    }
    frames.push_back({"table_change3.png", 120, 44, button(entry, "换桌", 3)});
    frames.push_back({"table_menu.png", 56, 56, disc(kWood, "菜单", kWhite)});
    frames.push_back({"table_chat.png", 50, 50, disc(kBlue, "聊天", kWhite)});
}

// ---- compare, settlement and hand types -------------------------------------------------

// A star of `points` rays around the middle, for the compare flash.
Draw flash(int points, float inner, Rgba colour) {
    return [=](Canvas& c) {
        const int size = c.width();
        const float m = size / 2.0f;
        c.paint(
            [=](float x, float y) {
                const float dx = x - m, dy = y - m;
                const float r = std::sqrt(dx * dx + dy * dy) / m;
                const float a = std::atan2(dy, dx) * points / 2;
                return r <= inner + (1 - inner) * std::fabs(std::cos(a));
            },
            colour);
        c.circle(m, m, m * inner, Rgba{255, 255, 230});
    };
}

// The treasure chest of an own win: the box and its open lid.
Draw chest(bool lid) {
    return [=](Canvas& c) {
        if (lid) {
            c.roundRect(6, 4, 108, 30, 10, Rgba{150, 80, 30});
            c.roundFrame(6, 4, 108, 30, 10, 3, kGold);
            return;
        }
        c.roundRect(10, 30, 100, 56, 8, Rgba{130, 65, 25});
        c.roundFrame(10, 30, 100, 56, 8, 3, kGold);
        c.roundRect(52, 40, 16, 20, 3, kGold);
        c.text("宝箱", 16, kGold, 60, 74, true, 90);
    };
}

// Appended to the table atlas: the chest of the own win.
void addSettlementFrames(std::vector<Frame>& frames) {
    frames.push_back({"chestbox.png", 120, 90, chest(false)});
    frames.push_back({"chestbox2.png", 120, 90, chest(true)});
}

// The compare panel, its "VS", the flash frames and the loser's mark, growing frame by frame.
void compareFramesPictures() {
    std::vector<Frame> frames;
    frames.push_back({"cmp_bg.png", 420, 220, [](Canvas& c) {
                          c.roundRect(0, 0, 420, 220, 18, Rgba{30, 20, 50, 230});
                          c.roundFrame(0, 0, 420, 220, 18, 4, kGold);
                      }});
    frames.push_back({"cmp_vs.png", 90, 60, [](Canvas& c) {
                          for (auto [dx, dy] : {std::pair{-2, 0}, std::pair{2, 0}, std::pair{0, -2}, std::pair{0, 2}})
                              c.text("VS", 44, Rgba{120, 20, 10}, 45.0f + dx, 30.0f + dy, true, 86);
                          c.text("VS", 44, kGold, 45, 30, true, 86);
                      }});
    frames.push_back({"anim_cmp_1.png", 100, 100, flash(8, 0.25f, Rgba{255, 230, 120, 200})});
    frames.push_back({"anim_cmp_2.png", 100, 100, flash(12, 0.3f, Rgba{255, 210, 80, 220})});
    frames.push_back({"anim_cmp_3.png", 100, 100, flash(16, 0.35f, Rgba{255, 250, 180, 230})});
    for (int i = 1; i <= 7; ++i) {
        const int size = 40 + i * 8;
        frames.push_back({"anim_cmp_lost_" + std::to_string(i) + ".png", size, size, disc(Rgba{170, 30, 30, static_cast<std::uint8_t>(120 + i * 19)}, "输", kWhite)});
    }
    atlas("texture/anim/anim_cmps", frames);
}

// Hand-type names by the server's type byte.
constexpr const char* kHandTypes[] = {"", "单张", "对子", "顺子", "金花", "顺金", "豹子"};

// The own hand-type badges of the card table and the hand-type and area marks of the
// hundred-player table.
void handTypesPictures() {
    std::vector<Frame> frames;
    for (int type = 1; type <= 6; ++type)
        frames.push_back({"tigger-result0" + std::to_string(type) + ".png", 120, 40, badge(kPurple, kHandTypes[type], kGold)});
    atlas("texture/pullslot/tigger", frames);

    add("texture/hundredTable/cardTypeBg.png", 120, 36, panel(Rgba{0, 0, 0, 170}, 10));
    for (int isWin = 0; isWin <= 1; ++isWin) {
        const Rgba fill = isWin ? Rgba{200, 60, 30} : Rgba{90, 90, 100};
        for (int type = 1; type <= 6; ++type)
            add("texture/hundredTable/type_" + std::to_string(isWin) + "_" + std::to_string(type) + ".png", 90, 30, badge(fill, kHandTypes[type], isWin ? kGold : kWhite));
        add("texture/hundredTable/banker_win_" + std::to_string(isWin) + ".png", 60, 30, badge(fill, isWin ? "赢" : "输"));
    }
    add("texture/common/p_jb2.png", 30, 30, disc(kGold, "金", Rgba{150, 80, 0}));
}

// The shower of coins over an own win: a particle description (property list) of falling
// gold coins, drawn with the coin picture beside it.
void coinShowerPictures() {
    const std::string base = "texture/common/coin01";
    add(base + ".png", 24, 24, disc(kGold, "", Rgba{150, 80, 0}));
    std::ofstream plist(prepare(base + ".plist"));
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const std::pair<const char*, double> values[] = {
        {"maxParticles", 40}, {"duration", 1.5}, {"particleLifespan", 1.4}, {"particleLifespanVariance", 0.3},
        {"emissionRate", 28}, {"angle", 270}, {"angleVariance", 25}, {"speed", 90}, {"speedVariance", 30},
        {"gravityx", 0}, {"gravityy", -160}, {"sourcePositionVariancex", 160}, {"sourcePositionVariancey", 10},
        {"startParticleSize", 22}, {"startParticleSizeVariance", 6}, {"finishParticleSize", 18},
        {"rotationStart", 0}, {"rotationEnd", 360}, {"startColorRed", 1}, {"startColorGreen", 1},
        {"startColorBlue", 1}, {"startColorAlpha", 1}, {"finishColorRed", 1}, {"finishColorGreen", 1},
        {"finishColorBlue", 1}, {"finishColorAlpha", 0.4}};
    for (const auto& [key, value] : values) plist << "  <key>" << key << "</key><real>" << value << "</real>\n";
    plist << "  <key>textureFileName</key><string>coin01.png</string>\n</dict>\n</plist>\n";
    if (!plist) {
        std::fprintf(stderr, "art: cannot write %s.plist\n", base.c_str());
        ++failures;
    }
}

void tableFramesPictures() {
    std::vector<Frame> frames;
    frames.push_back({"table_user_bg.png", 96, 124, seatFrame()});
    frames.push_back({"table_user_bg_self.png", 220, 84, seatFrame()});
    frames.push_back({"table_win_border.png", 104, 132, border(kGold, 4)});
    frames.push_back({"table_win_border2.png", 228, 92, border(kGold, 4)});
    frames.push_back({"table_countdown1.png", 228, 92, border(Rgba{90, 220, 90}, 5)});
    frames.push_back({"table_countdown2.png", 104, 132, border(Rgba{90, 220, 90}, 5)});
    frames.push_back({"table_banker.png", 34, 34, disc(kGold, "庄", kRed)});
    frames.push_back({"table_icon_vm.png", 24, 24, disc(kGold, "", kInk)});
    frames.push_back({"table_status_giveup.png", 72, 28, badge(kSteel, "弃牌")});
    frames.push_back({"table_status_look.png", 72, 28, badge(kBlue, "已看牌")});
    frames.push_back({"table_status_lose.png", 72, 28, badge(kDeepRed, "比牌输")});
    frames.push_back({"table_ready_icon.png", 56, 28, badge(kGreen, "准备")});
    frames.push_back({"table_allin.png", 140, 56, badge(kCrimson, "全押", kGold)});
    frames.push_back({"table_allin2.png", 64, 64, disc(kOrange, "全押", kWhite)});
    frames.push_back({"table_fllowvm_bg.png", 40, 30, panel(Rgba{0, 0, 0, 150}, 12)});
    frames.push_back({"table_vm_bg.png", 120, 30, panel(Rgba{0, 0, 0, 150}, 12)});
    frames.push_back({"table_girl.png", 110, 90, dealer()});
    addButtons(frames);
    addSettlementFrames(frames);
    atlas("texture/table/tables", frames);
}

// ---- felt, desk and single images -------------------------------------------------------

// A fixed pseudo-random grain, so the felt is the same on every build.
float grain(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFF) / 255.0f;
}

void feltPictures() {
    add("texture/table/table_bg.jpg", 800, 480, [=](Canvas& felt) {
        felt.shade([](int x, int y) {
            const float dx = (x - 400) / 400.0f, dy = (y - 240) / 240.0f;
            const float light = 1.0f - 0.45f * std::min(1.0f, dx * dx * 0.6f + dy * dy * 0.8f) + (grain(x, y) - 0.5f) * 0.06f;
            auto v = [light](float base) { return static_cast<std::uint8_t>(std::clamp(base * light, 0.0f, 255.0f)); };
            return Rgba{v(20), v(95), v(60), 255};
        });
    });

    add("texture/table/table_table.png", 620, 300, [=](Canvas& desk) {
        desk.ellipse(310, 150, 309, 149, Rgba{95, 55, 25});
        desk.ellipse(310, 150, 300, 140, Rgba{150, 95, 45});
        desk.ellipse(310, 150, 288, 128, Rgba{25, 115, 70});
        desk.paint(
            [](float x, float y) {
                const float dx = (x - 310) / 270, dy = (y - 150) / 110;
                const float d = dx * dx + dy * dy;
                return d <= 1 && d >= 0.97f;
            },
            Rgba{255, 255, 255, 60});
    });

    add("texture/table/table_light.png", 220, 300, [=](Canvas& light) {
        light.paint([](float x, float y) { return y >= 0 && std::fabs(x - 110) <= 15 + y * 0.3f; }, Rgba{255, 250, 210, 45});
    });
}

void singlesPictures() {
    add("texture/common/off_line_icon.png", 44, 22, badge(kSteel, "离线"));
    add("texture/table/private_owner.png", 44, 22, badge(kOrange, "房主"));
    add("texture/table/liwuBtn.png", 36, 36, disc(kPink, "礼", kWhite));
    add("texture/table/table_btn_follow_all_on.png", 34, 34, checkBox(true));
    add("texture/table/table_btn_follow_all_off.png", 34, 34, checkBox(false));

    for (auto [file, fill] : {std::pair{"texture/common/icon_male.png", Rgba{60, 110, 180}},
                              std::pair{"texture/common/icon_female.png", Rgba{200, 90, 140}}}) {
        add(file, 64, 64, [fill = fill](Canvas& c) {
            c.roundRect(0, 0, 64, 64, 8, fill);
            c.circle(32, 24, 12, lighter(fill, 0.8f));
            c.ellipse(32, 62, 22, 20, lighter(fill, 0.8f));
        });
    }
}

// The common dialog pictures, stretched by nine-slice: the box, the text field and the two
// button faces. Their corners stay inside a third of each side. The box is cream for dark
// ink; the field is a dark well in which light and grey text reads (grey at 128 needs one
// this dark); the blue and the yellow button faces are light, for their dark captions.
void dialogFramesPictures() {
    // Large enough for the insets the screens give (30 for the box, 20 for the field).
    add("texture/common/pop_bg.png", 90, 90, framed(14, 5, Rgba{150, 95, 40}, Rgba{250, 236, 205}));
    add("texture/common/box_bg.png", 60, 60, framed(8, 2, Rgba{110, 70, 40}, kWell));
    add("texture/common/blueBtn.png", 45, 30, framed(9, 2, Rgba{30, 90, 160}, kLightBlue));
    add("texture/common/orangeBtn.png", 45, 30, framed(9, 2, Rgba{180, 100, 20}, kYellow));
}

// The pot's digit atlas: glyphs of 21 x 28 from "+" (43) to "9" (57), one row.
void numbersPictures() {
    constexpr int kW = 21, kH = 28;
    const std::string glyphs = "+,-./0123456789";
    add("texture/common/num_yellow.png", kW * static_cast<int>(glyphs.size()), kH, [=](Canvas& strip) {
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const float cx = kW * (i + 0.5f);
            const std::string g(1, glyphs[i]);
            for (auto [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
                strip.text(g, 26, Rgba{120, 60, 0}, cx + dx, kH / 2.0f + dy, true, kW - 2);
            strip.text(g, 26, Rgba{255, 215, 60}, cx, kH / 2.0f, true, kW - 2);
        }
    });
}


// The updater's loading scene's alert button; its background and bar are the splash's
// (startupArtPictures).
void loaderPictures() {
    add("splash/alert_button.png", 140, 44, framed(10, 3, Rgba{180, 100, 20}, kYellow));
}

// The pay windows, the purchase offers and the payment notice: plain button faces (the
// screens put their titles on them), the title, badges, the prize cells and marks.
void payPictures() {
    add("texture/pay/pay_title.png", 240, 50, badge(kCrimson, "充值中心", kGold));
    add("texture/pay/pay_close.png", 44, 44, disc(kCrimson, "X", kWhite));
    add("texture/pay/pay_help.png", 40, 40, disc(kBlue, "?", kWhite));
    add("texture/pay/pay_tab.png", 170, 50, plain(kWood));
    add("texture/pay/pay_tab_selected.png", 170, 50, plain(kGold));
    add("texture/pay/pay_badge_hot.png", 34, 22, badge(kCrimson, "热"));
    add("texture/pay/pay_badge_discount.png", 34, 22, badge(kGreen, "惠"));
    add("texture/pay/pay_buy_now.png", 140, 58, plain(kOrange));
    const Rgba methods[] = {kBlue, kGreen, kCrimson, kOrange, kPurple, kSteel};
    for (int m = 1; m <= 6; ++m) add("texture/pay/pay_method_" + std::to_string(m) + ".png", 140, 58, plain(methods[m - 1]));
    add("texture/pay/first_pay_offer.png", 300, 80, badge(kCrimson, "首充大礼包", kGold));
    add("texture/pay/prize_gold.png", 64, 64, disc(kAmber, "金", kInk));
    add("texture/pay/prize_diamond.png", 64, 64, disc(Rgba{80, 170, 240}, "钻", kWhite));
    add("texture/pay/prize_vip.png", 64, 64, disc(kPurple, "VIP", kWhite));
    add("texture/pay/prize_ticket.png", 64, 64, disc(kOrange, "券", kWhite));
    add("texture/pay/first_pay_obtain.png", 180, 60, plain(kOrange));
    add("texture/pay/quick_buy.png", 120, 50, plain(kBlue));
    add("texture/pay/quick_cell.png", 250, 60, [=](Canvas& cell) {
        cell.roundRect(0, 0, 250, 60, 10, Rgba{120, 70, 40, 90});
    });
    add("texture/pay/diamond_mark.png", 24, 24, [=](Canvas& diamond) {
        diamond.paint([](float x, float y) { return std::fabs(x - 12) / 10 + std::fabs(y - 12) / 11 <= 1; },
                       Rgba{120, 210, 255});
    });
}

// The start-up screens: the splash picture, its bar, the yellow and green dialog buttons, the
// update dialog's logo, bar and close button, the external-login button and the lobby's
// animated update button.
void startupArtPictures() {
    add("splash/splash_bg.jpg", 800, 480, [=](Canvas& splash) {
        // A glow in the middle that fades to a plain green well inside the edges.
        splash.shade([](int x, int y) {
            const float glow = std::max(0.0f, 1.0f - std::hypot(x - 400.0f, y - 200.0f) / 420.0f);
            return Rgba{static_cast<std::uint8_t>(20 + 60 * glow), static_cast<std::uint8_t>(70 + 80 * glow),
                        static_cast<std::uint8_t>(45 + 30 * glow)};
        });
        for (int i = 0; i < 4; ++i) drawSuit(splash, i + 1, 250.0f + 100 * i, 120, 46, Rgba{255, 255, 255, 70});
        splash.text("三张牌", 84, kGold, 400, 215, true, 600);
        splash.text("好友同桌 · 比牌赢金币", 26, Rgba{235, 235, 220}, 400, 290, false, 600);
    });

    add("splash/button_yellow.png", 150, 54, shinyFace(kAmber));
    add("splash/button_green.png", 150, 54, shinyFace(kGreen));

    for (const char* folder : {"splash", "texture/common"}) {
        const int w = std::string(folder) == "splash" ? 360 : 500;
        add(std::string(folder) + "/loading_bar_bg.png", w, 22, bar(Rgba{40, 30, 25, 220}));
        add(std::string(folder) + "/loading_bar.png", w - 8, 14, bar(Rgba{250, 190, 40}));
    }

    add("texture/common/gameLogo.png", 72, 72, [=](Canvas& logo) {
        logo.roundRect(0, 0, 72, 72, 16, Rgba{150, 30, 40});
        logo.roundRect(4, 4, 64, 64, 13, Rgba{200, 50, 50});
        drawSuit(logo, 4, 36, 26, 24, kGold);
        logo.text("三张", 20, kWhite, 36, 54, true, 64);
    });
    add("texture/common/pop_close.png", 40, 40, disc(kCrimson, "×", kWhite));
    add("texture/login/thirdLogin.png", 160, 56, button(kBlue, "渠道登录"));

    std::vector<Frame> frames;
    for (int i = 1; i <= 5; ++i) {
        frames.push_back({"updateVersion" + std::to_string(i) + ".png", 72, 72, [=](Canvas& c) {
            c.circle(36, 36, 35, Rgba{255, 230, 120, static_cast<std::uint8_t>(40 + 30 * i)});
            c.circle(36, 36, 28, Rgba{210, 60, 40});
            c.text("更新", 20, kWhite, 36, 36, true, 50);
        }});
    }
    atlas("texture/hall/updateVersion", frames);
}

// ---- lobby and login ------------------------------------------------------------------

// A warm gradient behind the lobby and the login form.
Draw backdrop(Rgba top, Rgba bottom) {
    return [=](Canvas& c) {
        const int h = c.height();
        c.shade([=](int, int y) {
            const float t = static_cast<float>(y) / static_cast<float>(h);
            auto mix = [t](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a + (b - a) * t); };
            return Rgba{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255};
        });
    };
}

// A room card of the lobby: its colour, its name, a lighter band where the stakes are drawn;
// rooms without stakes show their own picture in the band.
constexpr int kRoomW = 220, kRoomH = 220;

Draw roomCard(Rgba fill, const std::string& name, const Draw& band = {}) {
    return [=](Canvas& c) {
        constexpr int kW = kRoomW, kH = kRoomH;
        c.roundRect(0, 0, kW, kH, 22, darker(fill, 0.55f));
        c.roundRect(4, 4, kW - 8, kH - 8, 18, fill);
        c.roundRect(14, 98, kW - 28, 96, 12, darker(fill, 0.7f));
        c.text(name, 34, kWhite, kW / 2.0f, 58, true, kW - 30);
        if (band) band(c);
    };
}

// The band pictures of the rooms without stakes.
void privateRoomBand(Canvas& c) {
    c.roundFrame(72, 112, 34, 34, 17, 6, Rgba{230, 230, 235});
    c.roundRect(62, 128, 54, 44, 6, kGold);
    c.circle(89, 146, 5, Rgba{110, 60, 10});
    c.roundRect(87, 146, 4, 14, 1, Rgba{110, 60, 10});
    c.text("好友约局", 20, kWhite, 158, 146, true, 80);
}

void hundredRoomBand(Canvas& c) {
    for (int k = 0; k < 4; ++k) {
        const float x = 48 + k * 20.0f;
        for (int j = 0; j < 4 - k % 2; ++j) {
            c.ellipse(x, 172 - j * 8.0f, 14, 6, Rgba{150, 90, 10});
            c.ellipse(x, 170 - j * 8.0f, 14, 6, kGold);
        }
    }
    c.text("百人同桌", 20, kWhite, 160, 128, true, 80);
    c.text("押庄闲", 18, Rgba{255, 230, 150}, 160, 160, true, 80);
}

void wheelBand(Canvas& c) {
    const float cx = 110, cy = 146, r = 42;
    c.circle(cx, cy, r + 3, Rgba{150, 60, 20});
    const Rgba slices[] = {{240, 200, 80}, {230, 90, 60}, {250, 235, 200}, {80, 160, 220}};
    c.paint([=](float x, float y) { return std::hypot(x - cx, y - cy) <= r; }, slices[0]);
    for (int k = 0; k < 8; ++k)
        c.paint([=](float x, float y) {
            const float a = std::atan2(y - cy, x - cx) + 3.14159265f;
            return std::hypot(x - cx, y - cy) <= r && static_cast<int>(a / (3.14159265f / 4)) == k;
        }, slices[k % 4]);
    c.circle(cx, cy, 10, kRed);
    const float px[] = {cx - 7, cx + 7, cx};
    const float py[] = {cy - r - 8, cy - r - 8, cy - r + 10};
    art::polygon(c, px, py, 3, kGold);
}

void entertainmentRoomBand(Canvas& c) {
    for (int k = 0; k < 3; ++k) {
        const float x = 34 + k * 52.0f;
        c.roundRect(x, 108, 46, 74, 6, Rgba{110, 60, 10});
        c.roundRect(x + 3, 111, 40, 68, 5, kWhite);
        c.text("7", 40, kRed, x + 23, 145, true);
    }
    c.roundRect(194, 112, 6, 50, 3, Rgba{200, 200, 210});
    c.circle(197, 110, 8, kRed);
}

void lobbyPictures() {
    add("texture/hall/hall_bg.jpg", 800, 480, backdrop(Rgba{120, 40, 30}, Rgba{40, 12, 10}));

    const std::vector<std::tuple<int, Rgba, const char*>> rooms = {
        {1, Rgba{60, 150, 80}, "初级场"}, {2, Rgba{40, 110, 180}, "中级场"}, {3, Rgba{150, 70, 170}, "高级场"},
        {4, Rgba{190, 120, 30}, "私人场"}, {5, Rgba{200, 60, 90}, "娱乐场"},  {6, Rgba{180, 40, 40}, "百人场"},
        {7, Rgba{200, 160, 30}, "土豪场"}, {8, Rgba{90, 90, 100}, "至尊场"},
    };
    const std::map<int, std::function<void(Canvas&)>> bands = {
        {4, privateRoomBand}, {5, entertainmentRoomBand}, {6, hundredRoomBand}};
    for (const auto& [level, fill, name] : rooms) {
        const auto band = bands.find(level);
        add("texture/hall/hall_level_" + std::to_string(level) + ".png", kRoomW, kRoomH, roomCard(fill, name, band == bands.end() ? std::function<void(Canvas&)>{} : band->second));
    }
    add("texture/hall/hall_entry_w1.png", 44, 24, badge(kWood, "底注"));
    add("texture/hall/hall_entry_w2.png", 44, 24, badge(kWood, "准入"));
    {
        add("texture/hall/hall_entry_fire.png", 22, 28, [=](Canvas& fire) {
            fire.ellipse(11, 18, 9, 10, Rgba{230, 80, 20});
            fire.ellipse(11, 13, 6, 11, Rgba{250, 150, 30});
            fire.ellipse(11, 19, 4, 6, Rgba{255, 230, 120});
        });
    }
    // The lobby's digit font: glyphs of 14 x 30 from "0", one row.
    {
        constexpr int kW = 14, kH = 30;
        add("texture/common/num_img.png", kW * 10, kH, [=](Canvas& strip) {
            for (int d = 0; d < 10; ++d)
                strip.text(std::string(1, static_cast<char>('0' + d)), 26, Rgba{255, 225, 90}, kW * (d + 0.5f), kH / 2.0f,
                           true, kW - 1);
        });
    }
    add("texture/common/hall_entry_wan.png", 24, 24, badge(kOrange, "万"));
    add("texture/common/hall_entry_qian.png", 24, 24, badge(kOrange, "千"));

    const std::vector<std::pair<const char*, const char*>> topRow = {
        {"texture/hall/bank.png", "银行"},     {"texture/hall/vipBtn.png", "VIP"},
        {"texture/hall/extensionBtn.png", "邀请"}, {"texture/hall/jiaoyi.png", "交易"},
        {"texture/hall/moreBtn.png", "更多"},
    };
    for (const auto& [file, label] : topRow) add(file, 56, 56, disc(kCrimson, label, kWhite));
    // At the left edge, beside the lucky wheel 150 left of the centre: narrow enough to leave it clear.
    add("texture/hall/backhall.png", 132, 56, button(kBlue, "返回大厅"));
    add("texture/hall/pullba.png", kRoomW, kRoomH, roomCard(Rgba{200, 60, 90}, "摇摇乐", entertainmentRoomBand));
    add("texture/hall/luckdraw.png", kRoomW, kRoomH, roomCard(Rgba{40, 140, 150}, "幸运转盘", wheelBand));
    {
        // No wider than the other top buttons, so the ring stays clear of the ticker below.
        add("texture/pay/firstpacks/firstPay1.png", 58, 58, [=](Canvas& ring) {
            ring.paint([](float x, float y) {
                const float d = std::hypot(x - 29, y - 29);
                return d <= 28.5f && d >= 23 && std::fmod(std::atan2(y - 29, x - 29) + 4, 0.8f) < 0.45f;
            }, kGold);
        });
        add("texture/pay/firstpacks/firstPay2.png", 44, 44, disc(kCrimson, "首充", kWhite));
    }
    {
        add("texture/common/player_icon_border.png", 128, 128, [=](Canvas& frame) {
            frame.roundFrame(0, 0, 128, 128, 16, 8, kGold);
        });
    }
    add("texture/common/gold.png", 26, 26, disc(kAmber, "金", Rgba{120, 60, 0}));
    add("texture/common/zs.png", 24, 24, disc(kBlue, "钻", kWhite));
    add("texture/shop/jiangjuan/bg_2.png", 130, 26, panel(Rgba{0, 0, 0, 120}, 13));
    add("texture/common/zsdt.png", 130, 26, panel(Rgba{0, 0, 0, 120}, 13));
    add("texture/common/pay.png", 24, 24, disc(kGreen, "+", kWhite));
    for (int level = 0; level <= 11; ++level)
        add("texture/vip/VIP" + std::to_string(level) + ".png", 46, 22, badge(level ? Rgba{200, 150, 30} : Rgba{110, 110, 115}, "VIP" + std::to_string(level)));
    add("texture/profile/tips_2.png", 250, 42, panel(Rgba{0, 0, 0, 150}, 10));
    {
        add("texture/common/player_tip.png", 60, 40, [](Canvas& c) {  // the toasts' strip
            panel(kPlateRim, 12)(c);
            c.roundRect(2, 2, 56, 36, 10, kPlate);
        });
    }
    {
        add("texture/common/input_white_bg.png", 30, 30, [=](Canvas& box) {
            box.roundRect(0, 0, 30, 30, 6, Rgba{150, 150, 150});
            box.roundRect(1.5f, 1.5f, 27, 27, 5, kWhite);
        });
        // The same box while it shows grey hint text, which reads on a dark face only.
        add("texture/common/input_hint_bg.png", 30, 30, [=](Canvas& box) {
            box.roundRect(0, 0, 30, 30, 6, Rgba{150, 150, 150});
            box.roundRect(1.5f, 1.5f, 27, 27, 5, kPlate);
        });
    }

    std::vector<Frame> hall;
    const std::vector<std::tuple<const char*, Rgba, const char*>> bottom = {
        {"hall_btn_shop.png", Rgba{200, 120, 30}, "商城"},   {"hall_btn_activity.png", Rgba{200, 60, 90}, "活动"},
        {"hall_btn_task.png", Rgba{60, 140, 80}, "任务"},    {"hall_btn_friend.png", Rgba{50, 110, 190}, "好友"},
        {"hall_btn_rank.png", Rgba{150, 80, 170}, "排行"},
    };
    for (const auto& [name, fill, label] : bottom) hall.push_back({name, 70, 70, disc(fill, label, kWhite)});
    hall.push_back({"notice.png", 28, 28, disc(kCrimson, "", kWhite)});
    hall.push_back({"startgame_bg.png", 240, 100, panel(Rgba{0, 0, 0, 110}, 20)});
    hall.push_back({"hall_quick_start.png", 200, 76, button(kOrange, "快速开始")});
    // The activity popup's title and side tabs, and the check box of the shared check-box button.
    hall.push_back({"activity_title.png", 220, 50, badge(kCrimson, "精彩活动", kGold)});
    hall.push_back({"left_btn.png", 150, 56, button(kWood, "")});
    hall.push_back({"left_btn_on.png", 150, 56, button(kOrange, "")});
    hall.push_back({"setting_btn_off.png", 34, 34, checkBox(false)});
    hall.push_back({"setting_btn_on.png", 34, 34, checkBox(true)});
    atlas("texture/hall/halls", hall);

    std::vector<Frame> stars;
    for (int i = 1; i <= 2; ++i) {
        stars.push_back({"star" + std::to_string(i) + ".png", 48, 48, [=](Canvas& star) {
            const float r = i == 1 ? 22.0f : 16.0f;
            star.paint([r](float x, float y) {
                const float dx = std::fabs(x - 24), dy = std::fabs(y - 24);
                return dx * dy <= r * 2 && dx + dy <= r;
            }, Rgba{255, 230, 90});
        }});
    }
    atlas("texture/star", stars);
}

// The account popups: the login folder's close button (the gender boxes use the settings
// screen's mode switches).
void accountPopupsPictures() {
    add("texture/login/lr_close.png", 36, 36, disc(kWood, "×", kWhite));
}

}  // namespace

// The hundred-player table: its room, desk, buttons, betting areas, chips, coin, seats and the
// pictures of its popups.
void hundredTablePictures() {
    const std::string d = "texture/hundredTable/";
    add(d + "bg.jpg", 800, 480, [=](Canvas& room) {
        room.shade([](int, int y) { return Rgba{static_cast<std::uint8_t>(70 - y / 16), 20, 32}; });
    });
    add(d + "desk.png", 700, 300, panel(Rgba{20, 100, 60}, 60));
    const std::pair<const char*, const char*> buttons[] = {
        {"btn_back", "返回"}, {"btn_help", "帮助"}, {"btn_pay", "充值"},    {"btn_banker", "上庄"}, {"btn_chat", "聊天"},
        {"btn_chart", "走势"}, {"btn_repeat", "续压"}, {"btn_pool", "奖池"}};
    for (const auto& [name, label] : buttons) add(d + name + ".png", 64, 40, button(kDeepRed, label));
    // The count of players without a seat is written along this button's foot: its title keeps
    // to the upper part.
    add(d + "btn_offsit.png", 64, 40, [](Canvas& c) {
        plain(kDeepRed)(c);
        c.text("无座", 16, kWhite, c.width() / 2.0f, c.height() * 0.34f, true, c.width() - 12);
    });
    const char* areas[] = {"天", "地", "玄", "黄"};
    for (int i = 1; i <= 4; ++i) {
        add(d + "xz_" + std::to_string(i) + ".png", 120, 110, badge(kNavy, areas[i - 1], kGold));
        add(d + "xz_press_" + std::to_string(i) + ".png", 120, 110, badge(kBlue, areas[i - 1], kGold));
        add(d + "chart/type" + std::to_string(i) + ".png", 50, 36, badge(kNavy, areas[i - 1], kGold));
    }
    add(d + "xz_bg.png", 120, 26, panel(Rgba{0, 0, 0, 160}, 8));
    // The chips the screens' data and the development server's hundred-player room offer.
    for (const int value : {1000, 5000, 10000, 50000, 80000, 100000, 150000, 400000, 500000})
        add(d + "chips/game_chip" + std::to_string(value) + ".png", 96, 96,
            chip(Rgba{180, 40, 40}, value % 10000 == 0 ? std::to_string(value / 10000) + "万" : std::to_string(value)));
    add(d + "chips/chooseRound.png", 64, 64, border(kGold, 4));
    add(d + "hundredCoin.png", 40, 40, disc(kGold, "", Rgba{150, 80, 0}));
    add(d + "coin.png", 20, 20, disc(kGold, "", Rgba{150, 80, 0}));
    add(d + "player_bg.png", 90, 120, seatFrame());
    add(d + "jb_bg.png", 100, 22, panel(Rgba{30, 20, 24}, 8));
    add(d + "sit_btn.png", 70, 70, disc(Rgba{40, 40, 60, 200}, "坐", kGold));
    add(d + "sit_btn_Bg.png", 70, 70, disc(Rgba{0, 0, 0, 90}, "", kGold));
    add(d + "myHead.png", 50, 50, disc(kSteel, "我", kWhite));
    add(d + "help_title.png", 200, 40, badge(kDeepRed, "玩法说明", kGold));
    add(d + "leave_notice.png", 300, 60, badge(kDeepRed, "确定要离开吗？", kWhite));
    add(d + "banker_title.png", 200, 40, badge(kDeepRed, "上庄列表", kGold));
    add(d + "banker_mark.png", 30, 30, disc(kGold, "庄", kRed));
    add(d + "offsit_title.png", 200, 40, badge(kDeepRed, "无座玩家", kGold));
    add(d + "chat_bubble.png", 300, 44, panel(Rgba{250, 250, 240}, 12));
    add(d + "balance/win.png", 300, 70, badge(kCrimson, "胜利", kGold));
    add(d + "balance/lose.png", 300, 70, badge(kSteel, "失败", kWhite));
    // The reward pool's figures, written on the cream of the dialog box: a deep red that reads there.
    add(d + "balance/lab.png", 30 * 10, 32, [=](Canvas& digits) {
        for (int i = 0; i < 10; ++i) digits.text(std::to_string(i), 28, Rgba{180, 40, 20}, 30 * (i + 0.5f), 16, true, 28);
    });
    add(d + "chart/win.png", 32, 32, disc(kCrimson, "胜", kWhite));
    add(d + "chart/lose.png", 32, 32, disc(kNavy, "负", kWhite));
    add(d + "chart/arrow.png", 16, 16, badge(kGold, "v", kInk));
    add(d + "chart/light.png", 40, 200, panel(Rgba{255, 255, 200, 70}, 8));
}

// The hundred-player round: the pool counter's digits, the banker's head frame and flash
// border, the seven frames of the banker's light.
void hundredRoundPictures() {
    const std::string d = "texture/hundredTable/";
    add(d + "rewardFnt.png", 14 * 10, 16, [=](Canvas& digits) {
        for (int i = 0; i < 10; ++i) digits.text(std::to_string(i), 15, Rgba{255, 215, 60}, 14 * (i + 0.5f), 8, true, 14);
    });
    add(d + "banker_head.png", 80, 80, seatFrame());
    add(d + "banker_flash.png", 96, 96, border(Rgba{255, 230, 120}, 6));
    std::vector<Frame> light;
    for (int i = 1; i <= 7; ++i) {
        const std::uint8_t a = static_cast<std::uint8_t>(60 + 25 * (i <= 4 ? i : 8 - i));
        light.push_back({"button_light" + std::to_string(i) + ".png", 120, 120, disc(Rgba{255, 240, 160, a}, "", kGold)});
    }
    atlas(d + "bankerLight", light);
}

// The lobby's daily popups: the sign-in boxes and buttons, the sign-in wheel with its pointer
// and lights, the gold rise's digits, the promotion and the task screen's frame and tabs.
void dailyPictures() {
    const Rgba wood{120, 60, 30}, cream{250, 235, 200};
    {
        add("texture/login/lr_dk.png", 760, 440, [=](Canvas& frame) {
            panel(Rgba{200, 150, 60}, 24)(frame);
            frame.roundRect(4, 4, 752, 432, 21, Rgba{90, 40, 25});
            frame.roundFrame(10, 10, 740, 420, 17, 2, Rgba{150, 95, 40});
        });
    }
    add("texture/login/lr_title.png", 220, 50, badge(kCrimson, "每日签到"));
    add("texture/login/lr_bg1.png", 96, 96, panel(Rgba{110, 70, 40}, 12));
    add("texture/login/lr_bg2.png", 96, 96, panel(Rgba{220, 150, 50}, 12));
    for (int d = 1; d <= 7; ++d)
        add("texture/login/day_" + std::to_string(d) + ".png", 70, 22, badge(wood, "第" + std::to_string(d) + "天", cream));
    add("texture/login/day_8_1.png", 70, 22, badge(wood, "商城", cream));
    add("texture/login/day_8_2.png", 76, 40, button(kBlue, "去商城"));
    add("texture/login/lr_gold.png", 36, 36, disc(kGold, "金", Rgba{120, 70, 0}));
    add("texture/login/lr_ok.png", 48, 48, disc(kGreen, "√", kWhite));
    add("texture/login/signin_btn.png", 150, 50, button(kOrange, ""));
    add("texture/login/signin_ok_btn.png", 150, 50, button(kSteel, ""));
    add("texture/login/free_luckdraw_btn.png", 150, 50, button(kPink, ""));
    add("texture/login/add_vip_btn.png", 100, 34, button(kOrange, ""));
    add("texture/login/add.png", 30, 30, disc(kGold, "+", Rgba{150, 60, 0}));
    add("texture/login/gold.png", 40, 40, disc(kGold, "金", Rgba{120, 70, 0}));
    {
        constexpr int kW = 28, kH = 39;
        add("texture/login/num.png", kW * 10, kH, [=](Canvas& strip) {
            for (int d = 0; d < 10; ++d)
                strip.text(std::string(1, static_cast<char>('0' + d)), 34, Rgba{255, 215, 60}, kW * (d + 0.5f), kH / 2.0f,
                           true, kW - 2);
        });
    }
    {
        // The rim carries 24 lamps, drawn unlit on the plate so they stay while the wheel turns;
        // the idle frames light every third one in turn, the spin light lights them all.
        auto lamp = [](int k) {
            const float a = static_cast<float>(k * 15 * M_PI / 180.0);
            return std::pair{210 + 202 * std::sin(a), 210 - 202 * std::cos(a)};
        };
        add("texture/luckdraw/chassis_bg.png", 420, 420, [=](Canvas& plate) {
            plate.circle(210, 210, 209, Rgba{90, 25, 10});
            plate.circle(210, 210, 206, Rgba{170, 60, 25});
            plate.circle(210, 210, 197, Rgba{90, 25, 10});
            plate.circle(210, 210, 195, Rgba{150, 50, 30});  // dark enough for the white prize names
            plate.circle(210, 210, 60, Rgba{200, 80, 40});
            for (int k = 0; k < 24; ++k) {
                const auto [x, y] = lamp(k);
                plate.circle(x, y, 4.5f, Rgba{120, 70, 20});
                plate.circle(x, y, 3.5f, Rgba{200, 150, 70});
            }
        });
        add("texture/luckdraw/chassis_aperture.png", 420, 420, [=](Canvas& ring) {
            for (int k = 0; k < 24; ++k) {
                const auto [x, y] = lamp(k);
                ring.circle(x, y, 8, Rgba{255, 240, 150, 90});
                ring.circle(x, y, 4.5f, Rgba{255, 255, 210});
            }
        });
        std::vector<Frame> frames;
        for (int i = 1; i <= 3; ++i) {
            frames.push_back({"chassis_aperture_" + std::to_string(i) + ".png", 420, 420, [=](Canvas& light) {
                for (int k = 0; k < 24; ++k) {
                    const auto [x, y] = lamp(k);
                    if (k % 3 == i - 1) {
                        light.circle(x, y, 8, Rgba{255, 240, 150, 90});
                        light.circle(x, y, 4.5f, Rgba{255, 255, 210});
                    }
                }
            }});
        }
        atlas("texture/luckdraw/chassis_apertures", frames);
        add("texture/luckdraw/pointer.png", 80, 120, [=](Canvas& pointer) {
            pointer.paint([](float x, float y) { return y < 60 && std::fabs(x - 40) < (60 - y) * 0.35f + 4; }, kRed);
            pointer.circle(40, 70, 36, Rgba{200, 40, 40});
            pointer.circle(40, 70, 28, kGold);
            pointer.text("抽奖", 20, Rgba{120, 30, 20}, 40, 70, true, 56);
        });
    }
    {
        // The promotion: a gold rim, and on the left (above the group button) a chest of gold
        // with a gift box and coins; the words and the pay button take the right half.
        add("texture/recharge/bg.png", 600, 380, [=](Canvas& promo) {
            backdrop(Rgba{200, 60, 60}, Rgba{120, 20, 40})(promo);
            promo.roundFrame(0, 0, 600, 380, 14, 4, Rgba{240, 200, 80});
            promo.paint([](float x, float y) {
                const float d = std::hypot(x - 150, y - 130);
                return d < 125 && std::fmod(std::atan2(y - 130, x - 150) + 7, 0.35f) < 0.12f;
            }, Rgba{255, 220, 120, 60});
            promo.circle(150, 130, 80, Rgba{255, 230, 150, 50});
            art::drawChest(promo, 80, 90, 140, 110);
            for (auto [x, y, r] : {std::tuple{95.0f, 95.0f, 16.0f}, std::tuple{130.0f, 84.0f, 18.0f}, std::tuple{168.0f, 88.0f, 17.0f},
                                   std::tuple{200.0f, 98.0f, 15.0f}, std::tuple{60.0f, 190.0f, 16.0f}, std::tuple{238.0f, 186.0f, 18.0f}})
                art::drawCoin(promo, x, y, r);
            art::drawGiftBox(promo, 222, 120, 56, 62, Rgba{60, 130, 220}, Rgba{240, 200, 80});
            promo.text("VIP", 22, Rgba{240, 200, 80}, 150, 40, true);
        });
    }
    {
        add("texture/recharge/wenzi.png", 260, 140, [=](Canvas& words) {
            words.text("充值送豪礼", 40, kGold, 130, 45, true, 250);
            words.text("升级VIP 每日多领金币", 20, kWhite, 130, 100, true, 250);
        });
    }
    add("texture/recharge/payBtn.png", 170, 56, button(kOrange, "立即充值"));
    add("texture/recharge/addqqun_btn.png", 150, 50, button(kBlue, "加入玩家群"));
    {
        add("texture/common/list_bg.png", 400, 300, [=](Canvas& frame) {
            frame.roundRect(0, 0, 400, 300, 0, Rgba{60, 25, 15});
            frame.roundRect(150, 80, 250, 220, 0, Rgba{84, 44, 28});
            frame.roundRect(150, 78, 250, 2, 0, Rgba{200, 150, 60});
            frame.roundRect(148, 80, 2, 220, 0, Rgba{200, 150, 60});
        });
    }
    add("texture/common/list_close.png", 56, 56, disc(kCrimson, "返回", kWhite));
    add("texture/common/listBtn_off.png", 130, 56, button(kWood, ""));
    add("texture/common/listBtn_on.png", 130, 56, button(kOrange, ""));  // the selected tab; white captions
    {
        add("texture/hall/list_line.png", 16, 1, [=](Canvas& line) {
            line.roundRect(0, 0, 16, 1, 0, Rgba{200, 160, 100, 160});
        });
    }
    add("texture/hall/task_received.png", 80, 34, badge(kSteel, "已领取"));
    add("texture/task/task_received.png", 80, 34, badge(kGreen, "已领取"));
}

// Private tables: the list's rows and password marks, the payment step's radio faces. The
// list shows "lock.png" for a table open to all and "unlock.png" for one with a password, so
// the first reads "open" and the second carries the padlock.
void privateTablesPictures() {
    auto row = [](Rgba fill, Rgba rim) {
        return [=](Canvas& c) {
            c.roundRect(0, 0, 40, 30, 6, rim);
            c.roundRect(1.5f, 1.5f, 37, 27, 5, fill);
        };
    };
    add("texture/private/row_bg.png", 40, 30, row(kWell, Rgba{110, 80, 50}));  // dark enough for a full table's red count
    add("texture/private/row_pressed.png", 40, 30, row(Rgba{120, 85, 45}, Rgba{200, 150, 70}));
    add("texture/private/lock.png", 56, 56, badge(kGreen, "开"));
    add("texture/private/unlock.png", 56, 56, badge(kCrimson, "锁"));
    add("texture/private/radio_off.png", 36, 36, disc(kCream, "", kWhite));
    add("texture/private/radio_on.png", 36, 36, disc(kBlue, "", kWhite));
}

// The shop: the balance strip of its pages, the ground of a gold-page row, the strip's plus
// buttons and the ticket mark.
void shopPictures() {
    add("texture/shop/header_bg.png", 200, 56, panel(Rgba{40, 25, 15, 230}, 12));
    add("texture/shop/row_bg.png", 200, 72, panel(Rgba{70, 40, 25, 220}, 12));
    add("texture/shop/plus.png", 36, 36, disc(kGreen, "+", kWhite));
    add("texture/shop/ticket.png", 36, 36, disc(kOrange, "券", kWhite));
}

// Invite and share, rank lists, settings, help, mail, activity and the new-version popup.
void lobbyMorePictures() {
    add("texture/common/bg.jpg", 800, 480, backdrop(Rgba{90, 35, 25}, Rgba{35, 12, 10}));
    add("texture/task/share/title.png", 300, 50, badge(kOrange, "邀请好友 一起赢金币"));
    add("texture/task/share/bg_3.png", 120, 120, panel(Rgba{250, 235, 205, 235}, 12));
    add("texture/task/share/share_bg1.png", 800, 218, panel(Rgba{240, 240, 240, 250}, 6));
    add("texture/task/share/share_bg2.png", 800, 44, button(kSteel, ""));  // the cancel bar, white caption
    const struct {
        const char* file;
        Rgba colour;
        const char* mark;
    } logos[] = {
        {"logo_sinaweibo", Rgba{220, 60, 50}, "微博"}, {"logo_qzone", Rgba{240, 180, 30}, "空间"},
        {"logo_wechatmoments", Rgba{90, 180, 60}, "朋友圈"}, {"logo_wechat", Rgba{60, 170, 60}, "微信"},
        {"logo_qq", Rgba{40, 140, 220}, "QQ"}, {"logo_shortmessage", Rgba{120, 200, 80}, "短信"},
    };
    for (const auto& l : logos) add(std::string("texture/task/share/") + l.file + ".png", 80, 80, disc(l.colour, l.mark, kWhite));

    add("texture/common/randTipBg.png", 600, 46, panel(Rgba{40, 20, 12}, 10));
    const Rgba medals[] = {kGold, Rgba{200, 205, 215}, Rgba{205, 130, 60}};
    for (int place = 1; place <= 3; ++place)
        add("texture/hall/rank_" + std::to_string(place) + ".png", 50, 50, disc(medals[place - 1], std::to_string(place), Rgba{90, 40, 10}));
    add("texture/hall/rankNumBg.png", 50, 40, panel(Rgba{90, 60, 40}, 8));

    add("texture/hall/setting_1.png", 70, 34, button(kGreen, "开"));
    add("texture/hall/setting_2.png", 70, 34, button(kSteel, "关"));
    add("texture/hall/setting_3.png", 120, 36, button(kWood, ""));  // white captions
    add("texture/hall/setting_4.png", 120, 36, button(kOrange, ""));  // the selected mode

    for (const char* file : {"texture/hall/helpLine.png", "texture/hall/notice_line.png", "texture/hall/line.png"}) {
        add(file, 16, 2, [=](Canvas& line) {
            line.roundRect(0, 0, 16, 2, 0, Rgba{220, 180, 120, 200});
        });
    }
    add("version.png", 160, 40, badge(kBlue, "发现新版本"));
    {
        add("texture/activity/activity_03.jpg", 460, 110, [=](Canvas& picture) {
            backdrop(Rgba{200, 60, 60}, Rgba{120, 20, 40})(picture);
            picture.text("元旦大奖赛", 36, kGold, 230, 55, true, 440);
        });
    }
}

// The gifts and paid expressions: the five gift pictures, the expression icons, the frames
// the expressions play (the interactive atlas) and the egg's splash (the egg atlas). Frame k
// of n is the illustration at t = (k - 1) / (n - 1), so the frames play as one movement.
void giftsAndExpressionsPictures() {
    void (*const gifts[])(Canvas&) = {art::drawFlower, art::drawEgg, art::drawCar, art::drawHouse, art::drawPlane};
    for (int id = 1; id <= 5; ++id) {
        add("texture/gift/gift_" + std::to_string(id) + ".png", 80, 80, [=](Canvas& c) {
            gifts[id - 1](c);
        });
    }
    const struct {
        const char* prefix;
        int frames;
        void (*draw)(Canvas&, float);
    } expressions[] = {{"feiwen", 14, art::drawKiss}, {"gou", 9, art::drawDog}, {"shouqiang", 10, art::drawPistol},
                       {"zadan", 10, art::drawEggSmash}, {"zhuka", 10, art::drawPig}};
    auto frameT = [](int n, int count) { return count > 1 ? static_cast<float>(n - 1) / static_cast<float>(count - 1) : 0.0f; };
    std::vector<Frame> frames;
    for (int id = 1; id <= 5; ++id) {
        const auto& e = expressions[id - 1];
        // The picker's icon: the expression's first frame on a round tile.
        add("texture/gift/express_" + std::to_string(id) + ".png", 60, 60, [=](Canvas& icon) {
            icon.circle(30, 30, 29.5f, kWoodRim);
            icon.circle(30, 30, 27.5f, kCream);
            Canvas inner(52, 52);
            e.draw(inner, id == 3 ? 0.6f : id == 4 ? 0.8f : 0.0f);  // the pistol smoking, the egg broken
            icon.blendScaled(inner, 4, 4, 52, 52);
        });
        for (int n = 1; n <= e.frames; ++n) {
            frames.push_back({std::string(e.prefix) + "_" + std::to_string(n) + ".png", 80, 80, [=](Canvas& c) {
                e.draw(c, frameT(n, e.frames));
            }});
        }
    }
    for (int n = 1; n <= 9; ++n) {
        frames.push_back({"sqdankong_" + std::to_string(n) + ".png", 50, 50, [=](Canvas& c) {
            art::drawBulletHole(c, frameT(n, 9));
        }});
    }
    atlas("texture/gift/interactive", frames);
    std::vector<Frame> splash;
    for (int n = 1; n <= 5; ++n) {
        splash.push_back({"egg_" + std::to_string(n) + ".png", 90, 90, [=](Canvas& c) {
            art::drawEggSplash(c, frameT(n, 5));
        }});
    }
    atlas("texture/gift/egg", splash);
}

// The card slot machine: the machine with its reel windows and pay table, its buttons,
// badges, lights, result images and win effect, its help; the broadcast tickers' bar and horn.
void slotMachinePictures() {
    const std::string d = "texture/pullba/";
    const Rgba body{110, 30, 60}, trim{60, 15, 35}, cream{250, 235, 200};
    static const char* const rows[] = {"一花", "二花", "对子", "金花", "顺子", "地龙", "顺金", "豹子", "王牌"};
    add(d + "pullba_bg.png", 800, 480, [=](Canvas& machine) {
        machine.roundRect(10, 60, 780, 410, 30, trim);
        machine.roundRect(16, 66, 768, 398, 26, body);
        for (int n = 0; n < 3; ++n) {
            const float x = 400 + 120.0f * static_cast<float>(n - 1) - 60;
            machine.roundRect(x - 4, 118, 128, 164, 10, kGold);
            machine.roundRect(x, 122, 120, 156, 8, Rgba{245, 245, 240});
        }
        machine.roundRect(640, 118, 140, 236, 10, trim);
        for (int t = 1; t <= 9; ++t) {
            const float row = 340 - 25.0f * static_cast<float>(t - 1);
            machine.text(rows[t - 1], 16, cream, 690, row, true, 80);
            machine.text("x" + std::to_string(t), 14, kGold, 752, row, false, 40);
        }
        machine.roundRect(56, 66, 190, 30, 14, trim);
        machine.text("金币", 16, kGold, 44, 80, true, 40);
        machine.roundRect(330, 336, 140, 30, 14, trim);
    });

    const std::pair<const char*, const char*> buttons[] = {
        {"pullba_shop", "商城"}, {"pullba_help_btn", "帮助"}, {"pullba_sub", "-"},   {"pullba_add", "+"},
        {"pullba_max", "最大"}, {"pullba_start", "开始"},    {"pullba_end", "收分"}, {"pullba_swap", "换牌"}};
    for (const auto& [name, label] : buttons) {
        const bool big = std::string(name) == "pullba_start" || std::string(name) == "pullba_end";
        add(d + name + ".png", big ? 140 : 64, big ? 50 : 36, button(kOrange, label));
    }
    add(d + "pullba_close.png", 44, 44, disc(kDeepRed, "X", kWhite));
    const Rgba colours[] = {kRed, kInk, kRed, kInk};
    const char* suits[] = {"方块", "梅花", "红桃", "黑桃"};
    for (int c = 1; c <= 4; ++c)
        add(d + "pullba_color_" + std::to_string(c) + ".png", 90, 30, badge(kCream, std::string("幸运") + suits[c - 1], colours[c - 1]));
    add(d + "pullba_color_0.png", 90, 30, badge(kCream, "幸运", kInk));
    for (int n = 0; n <= 3; ++n)
        add(d + "pullba_times_" + std::to_string(n) + ".png", 80, 28, badge(kNavy, "换牌" + std::to_string(n) + "次"));
    for (int f = 1; f <= 4; ++f) {
        add(d + "pullba_light_" + std::to_string(f) + ".png", 400, 180, [=](Canvas& lights) {
            lights.roundFrame(0, 0, 400, 180, 16, 6, Rgba{255, 210, 80, 140});
            for (int i = 0; i < 20; ++i) {
                const bool lit = (i + f) % 4 == 0;
                const float x = 10 + 19.0f * static_cast<float>(i);
                lights.circle(x, 5, 4, lit ? kGold : Rgba{120, 80, 40});
                lights.circle(390 - (x - 10), 175, 4, lit ? kGold : Rgba{120, 80, 40});
            }
        });
    }
    for (int t = 1; t <= 9; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "pullba_result_%02d.png", 10 - t);
        add(d + name, 220, 70, badge(kCrimson, rows[t - 1], kGold));
    }
    add(d + "pullba_ring.png", 240, 240, [=](Canvas& ring) {
        for (int i = 0; i < 12; ++i) {
            const float a = static_cast<float>(i) * 3.14159f / 6;
            ring.circle(120 + 100 * std::cos(a), 120 + 100 * std::sin(a), 14, Rgba{255, 230, 120, 160});
        }
    });
    add(d + "pullba_winmoney.png", 110, 50, badge(kCrimson, "赢得", kGold));
    add(d + "pullba_marker.png", 16, 20, badge(kGold, ">", kRed));
    add(d + "pullba_help.png", 560, 360, [=](Canvas& help) {
        panel(Rgba{250, 240, 220}, 20)(help);
        help.text("摇摇乐玩法", 26, Rgba{150, 40, 40}, 280, 36, true);
        const char* lines[] = {"选择下注金额，点击开始，三张牌滚动后停下。", "每局可换牌三次，分别花费1.5倍、1倍、0.5倍下注额。",
                               "按牌型获得奖励，点击收分结束本局。", "资产超过4万金币才可下注。"};
        for (int i = 0; i < 4; ++i) help.text(lines[i], 18, kInk, 280, 100 + 50.0f * static_cast<float>(i), false, 520);
    });

    add("texture/broadcast/broadcast_bg.png", 200, 36, [=](Canvas& bar) {
        panel(Rgba{240, 200, 80}, 18)(bar);
        bar.roundRect(2, 2, 196, 32, 16, Rgba{40, 30, 70});
    });
    add("texture/broadcast/broadcast_horn.png", 30, 30, disc(kGold, "喇", Rgba{150, 40, 40}));
}

// The card table's chat picker and faces, the online chest and recharge badge, and the
// card-type lottery's panel, buttons, cards tray, highlight and fireworks.
void tableChatAndSideGamesPictures() {
    std::vector<Frame> chat;
    // Dark enough for the record page's orange-red lines.
    chat.push_back({"chat_bg.png", 400, 440, framed(16, 4, Rgba{90, 60, 30}, Rgba{14, 10, 8, 245})});
    chat.push_back({"chat_btn_send.png", 90, 44, button(kOrange, "发送")});
    const char* tabs[] = {"表情", "短语", "记录"};
    for (int i = 0; i < 3; ++i) {
        chat.push_back({"chat_btn" + std::to_string(i + 1) + ".png", 40, 96, button(kWood, tabs[i])});
        chat.push_back({"chat_btn" + std::to_string(i + 1) + "_on.png", 40, 96, button(kOrange, tabs[i])});
    }
    chat.push_back({"chat_word_bg1.png", 60, 38, framed(12, 2, Rgba{120, 120, 120}, kWhite)});
    chat.push_back({"chat_word_bg2.png", 40, 32, framed(12, 2, Rgba{120, 120, 120}, kWhite)});
    chat.push_back({"chat_word_bg3.png", 40, 32, framed(12, 2, Rgba{120, 120, 120}, kWhite)});
    atlas("texture/chat/chats", chat);

    // Faces: sixteen looks of their own (eyes, mouth, a tear or a blush), no numbers.
    std::vector<Frame> faces;
    for (int i = 1; i <= 16; ++i) {
        faces.push_back({"game_face" + std::to_string(i) + ".png", 60, 60, [=](Canvas& c) {
            art::drawChatFace(c, i);
        }});
    }
    atlas("texture/chat_face_icon", faces);

    std::vector<Frame> side;
    {
        side.push_back({"table_treasure.png", 70, 60, [=](Canvas& c) {
            c.roundRect(6, 22, 58, 36, 6, Rgba{130, 65, 25});
            c.roundFrame(6, 22, 58, 36, 6, 2, kGold);
            c.roundRect(4, 10, 62, 16, 6, Rgba{150, 80, 30});
            c.roundFrame(4, 10, 62, 16, 6, 2, kGold);
            c.roundRect(30, 24, 10, 12, 2, kGold);
        }});
    }
    side.push_back({"pay1.png", 60, 60, disc(kCrimson, "充值", kWhite)});
    // A deep orange glow, so the seat's white stake figure beside it stays readable.
    side.push_back({"pay2.png", 96, 96, flash(12, 0.55f, Rgba{190, 90, 10, 230})});
    atlas("texture/table/tabless", side);
    add("texture/common/jialiangbg.png", 320, 40, panel(Rgba{255, 200, 80, 110}, 8));

    // The lottery.
    add("texture/lottery/lotterybtn1.png", 80, 80, disc(kPink, "彩", kGold));
    add("texture/lottery/lottery_bg.png", 640, 400, framed(20, 5, Rgba{150, 95, 40}, Rgba{60, 25, 60, 245}));
    add("texture/lottery/bottom_ui.png", 260, 120, framed(14, 3, Rgba{110, 80, 40}, Rgba{30, 90, 50}));
    add("texture/lottery/btn_0.png", 86, 56, button(kCrimson, "", 1));
    add("texture/lottery/btn_1.png", 86, 56, button(kCrimson, "", 2));
    add("texture/lottery/btn_2.png", 86, 56, button(kCrimson, "", 3));
    add("texture/lottery/bet_times.png", 44, 24, badge(kBlue, ""));
    add("texture/lottery/lotteryWinning.png", 400, 160, framed(20, 5, kGold, Rgba{150, 30, 40}));
    add("texture/common/windowClose.png", 60, 60, disc(kCrimson, "×", kWhite));
    {
        constexpr int kW = 30, kH = 56;
        add("texture/lottery/lotteryCoin.png", kW * 10, kH, [=](Canvas& strip) {
            for (int i = 0; i < 10; ++i) strip.text(std::to_string(i), 48, kGold, kW * (i + 0.5f), kH / 2.0f, true, kW - 2);
        });
    }
    std::vector<Frame> glow;
    for (int i = 0; i < 3; ++i) glow.push_back({"anim_" + std::to_string(i) + ".png", 100, 70, border(Rgba{255, 230, 80, static_cast<std::uint8_t>(140 + 50 * i)}, 3.0f + 2 * i)});
    atlas("texture/lottery/animlotterys", glow);
    std::vector<Frame> fire;
    const Rgba fireColours[] = {{255, 90, 60}, {255, 200, 60}, {120, 220, 255}, {255, 120, 220}};
    for (int i = 1; i <= 8; ++i)
        fire.push_back({"fire_two_" + std::to_string(i) + ".png", 80, 80, flash(10, std::min(0.9f, 0.15f + 0.1f * i), fireColours[i % 4])});
    atlas("texture/lottery/fireTwos", fire);
}

// ---- the card table in play: chat bubbles and faces, operation tips, the pickers' images ----

// A white speech bubble whose tail points down at `tailX` (0..1 of the width).
Draw speechBubble(float tailX, Rgba fill) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        const float body = h - 8.0f;
        c.roundRect(0, 0, w, body, 9, darker(fill, 0.7f));
        c.roundRect(1.5f, 1.5f, w - 3, body - 3, 8, fill);
        const float tx = tailX * w;
        c.paint(
            [tx, body, h](float x, float y) {
                if (y < body - 2 || y > h) return false;
                const float half = 7 * (1 - (y - (body - 2)) / (h - body + 2));
                return std::abs(x - tx) <= half;
            },
            fill);
    };
}

Draw face(int index) {
    return [=](Canvas& c) {
        art::drawChatFace(c, index);
    };
}

// The compare picker's marker: a disc pointing right at its tip. No text: the picker writes
// "比" over it, so the marker can be mirrored for the left-hand seats while the text is not.
Draw comparePointer() {
    return [=](Canvas& c) {
        const int size = c.width();
        const float cy = size / 2.0f, tip = size - 1.0f, base = size * 0.62f, half = size * 0.3f;
        c.paint(
            [=](float x, float y) { return x >= base && x <= tip && std::abs(y - cy) <= (tip - x) / (tip - base) * half; },
            darker(kGold, 0.6f));
        c.circle(size * 0.42f, cy, size * 0.4f, darker(kGold, 0.6f));
        c.circle(size * 0.42f, cy, size * 0.4f - 2, kGold);
    };
}

void tablePlayPictures() {
    std::vector<Frame> frames;
    frames.push_back({"chat_word_bg1.png", 72, 38, speechBubble(0.5f, kWhite)});
    frames.push_back({"chat_word_bg2.png", 60, 32, speechBubble(0.85f, kWhite)});
    frames.push_back({"chat_word_bg3.png", 60, 32, speechBubble(0.15f, kWhite)});
    for (int i = 1; i <= 16; ++i) frames.push_back({"game_face" + std::to_string(i) + ".png", 60, 60, face(i)});
    const Rgba tips[] = {{60, 160, 90}, {230, 140, 30}, {40, 140, 210}, {120, 120, 130}, {160, 70, 180}};
    for (int i = 1; i <= 5; ++i) frames.push_back({"msg" + std::to_string(i) + ".png", 80, 44, speechBubble(0.3f, tips[i - 1])});
    frames.push_back({"table_add_vm_bg.png", 120, 72, panel(Rgba{0, 0, 0, 170}, 14)});
    frames.push_back({"icon_hand.png", 60, 60, comparePointer()});
    atlas("texture/table/tablemsg", frames);
}

// The VIP tab: the progress bar and its ground, the level strip's entries (plain and
// selected) and one picture per level.
void shopVipPictures() {
    add("texture/shop/vip_bar_bg.png", 200, 28, panel(Rgba{30, 15, 10, 230}, 13));
    add("texture/shop/vip_bar.png", 200, 22, panel(kOrange, 10));  // under the white progress figures
    add("texture/shop/vip_entry.png", 128, 100, panel(Rgba{70, 40, 25, 220}, 12));
    add("texture/shop/vip_entry_on.png", 128, 100, panel(Rgba{200, 120, 30, 240}, 12));
    for (int level = 1; level <= 18; ++level) {
        add("texture/shop/vip" + std::to_string(level) + ".png", 96, 60, [=](Canvas& c) {
            panel(Rgba{static_cast<std::uint8_t>(120 + level * 7), 40, 30}, 14)(c);
            c.text("VIP" + std::to_string(level), 26, kGold, 48, 30, true, 88);
        });
    }
}

// The sell dialog: the drop and fold buttons of its amount box and the option radios.
void goldSellPictures() {
    add("texture/shop/drop.png", 40, 40, disc(kBlue, "▼", kWhite));
    add("texture/shop/fold.png", 40, 40, disc(kBlue, "▲", kWhite));
    add("texture/shop/radio_off.png", 28, 28, disc(kSteel, "", kWhite));
    add("texture/shop/radio_on.png", 28, 28, disc(kOrange, "●", kWhite));
    // The mall pictures' stand-in while a picture is downloaded: nothing to see.
    add("texture/common/transparent.png", 8, 8, panel(Rgba{0, 0, 0, 0}, 0));
}

// The gold market: the drop button beside its price-range box, square to sit flush with it.
void shopMarketPictures() { add("texture/shop/filter_drop.png", 40, 40, badge(kBlue, "▼")); }

// The own info centre: the level stars (whole and half), the bind-reward tip's bubble and
// the avatar's settings button.
bool insideStar(float x, float y, float size) {
    constexpr float kPi = 3.14159265f;
    const float cx = size / 2, cy = size / 2 + size * 0.04f, outer = size * 0.48f, inner = outer * 0.42f;
    float px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + i * kPi / 5;
        const float r = i % 2 ? inner : outer;
        px[i] = cx + r * std::cos(a);
        py[i] = cy + r * std::sin(a);
    }
    bool in = false;
    for (int i = 0, j = 9; i < 10; j = i++)
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
    return in;
}

void myInfoPictures() {
    constexpr int kStar = 40;
    add("texture/myinfo/star.png", kStar, kStar, [=](Canvas& full) {
        full.paint([](float x, float y) { return insideStar(x, y, kStar); }, kGold);
    });
    add("texture/myinfo/star_half.png", kStar, kStar, [=](Canvas& half) {
        half.paint([](float x, float y) { return insideStar(x, y, kStar) && x >= kStar / 2.0f; }, Rgba{110, 90, 70});
        half.paint([](float x, float y) { return insideStar(x, y, kStar) && x < kStar / 2.0f; }, kGold);
    });
    add("texture/myinfo/tip_bg.png", 64, 40, panel(Rgba{255, 240, 200, 240}, 10));
    add("texture/myinfo/settings.png", 32, 32, disc(kBlue, "设", kWhite));
}

// The card table's header and its chart: the card-type chart, the battery frame and bar, the
// horn, the play-record and promotion buttons.
void tableChromePictures() {
    std::vector<Frame> frames;
    // The card-type chart: each kind with three small cards of an example hand, strongest first.
    frames.push_back({"table_card_type.png", 264, 400, [=](Canvas& chart) {
        chart.roundRect(0, 0, 264, 400, 12, Rgba{150, 110, 50});
        chart.roundRect(2, 2, 260, 396, 11, Rgba{28, 36, 48});
        chart.text("牌型大小", 22, kGold, 132, 24, true, 240);
        const struct {
            const char* name;
            const char* ranks[3];
            int suits[3];
        } kinds[] = {{"豹子", {"A", "A", "A"}, {4, 3, 2}},   {"顺金", {"Q", "K", "A"}, {3, 3, 3}},
                     {"金花", {"2", "5", "J"}, {4, 4, 4}},   {"顺子", {"3", "4", "5"}, {1, 4, 3}},
                     {"对子", {"5", "5", "K"}, {2, 3, 4}},   {"单张", {"2", "9", "J"}, {1, 2, 4}},
                     {"特殊", {"2", "3", "5"}, {3, 2, 1}}};
        for (int i = 0; i < 7; ++i) {
            const float top = 46 + i * 50.0f;
            if (i % 2 == 0) chart.roundRect(8, top, 248, 48, 6, Rgba{255, 255, 255, 18});
            chart.text(kinds[i].name, 20, kWhite, 50, top + 24, true, 80);
            for (int k = 0; k < 3; ++k)
                art::drawSmallCard(chart, 112 + k * 46.0f, top + 5, 34, 38, kinds[i].ranks[k], kinds[i].suits[k]);
        }
    }});
    frames.push_back({"table_dianchi01.png", 44, 18, [=](Canvas& frame) {
        panel(Rgba{0, 0, 0, 0}, 3)(frame);
        frame.roundFrame(0, 0, 41, 18, 3, 2, kWhite);
        frame.roundRect(41, 5, 3, 8, 1, kWhite);
    }});
    frames.push_back({"table_dianchi02.png", 37, 12, panel(Rgba{90, 220, 90}, 2)});
    frames.push_back({"broadcast.png", 56, 56, disc(kOrange, "喇叭", kWhite)});
    atlas("texture/table/tablechrome", frames);
    add("texture/table/playrecord.png", 56, 56, disc(kBlue, "战绩", kWhite));
    add("texture/table/activity.png", 64, 64, disc(kPink, "活动", kWhite));
}

// The lucky wheel's prize popups: the light and star burst, the prize box and the prize icons
// of gold, phone credit and tickets (cars and planes use the gift pictures).
void luckyPrizesPictures() {
    add("texture/luckdraw/flash_light.png", 260, 260, flash(16, 0.3f, Rgba{255, 230, 120, 160}));
    add("texture/luckdraw/flash_star.png", 160, 160, flash(5, 0.45f, Rgba{255, 250, 200, 230}));
    add("texture/luckdraw/prize_box.png", 120, 110, panel(Rgba{255, 240, 210}, 16));
    add("texture/luckdraw/prize_gold.png", 56, 56, disc(kGold, "金", kInk));
    add("texture/luckdraw/prize_telfare.png", 64, 44, badge(kBlue, "话费"));
    add("texture/luckdraw/prize_jiangquan.png", 64, 44, badge(kOrange, "奖券"));
}

// The info centre's property and messages pages: the gift slot, the mail separator and the
// unread-mail badge.
void myInfoPagesPictures() {
    add("texture/myinfo/gift_slot.png", 104, 140, [=](Canvas& slot) {
        panel(Rgba{50, 30, 20, 220}, 14)(slot);
        slot.roundFrame(0, 0, 104, 140, 14, 2, kGold);
    });
    add("texture/myinfo/mail_line.png", 400, 2, panel(Rgba{200, 170, 120, 200}, 0));
    add("texture/myinfo/mail_badge.png", 28, 28, disc(kRed, "", kWhite));
}

// The friend chat: its background with the title and input bars, the two bubbles (the tail
// in a corner third, so the 9-slice stretch keeps it whole), the time plate, the input box,
// the close, clear and send buttons, and the customer-service contact's picture.
Draw sideBubble(bool tailLeft, Rgba fill) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        constexpr float kTail = 9;
        const float x0 = tailLeft ? kTail : 0;
        c.roundRect(x0, 0, w - kTail, h, 10, darker(fill, 0.7f));
        c.roundRect(x0 + 1.5f, 1.5f, w - kTail - 3, h - 3, 9, fill);
        c.paint(
            [w, tailLeft](float x, float y) {
                if (y < 6 || y > 18) return false;
                const float reach = kTail * (1 - std::abs(y - 12) / 6);  // from the body's edge outwards
                return tailLeft ? x >= kTail - reach && x <= kTail + 2 : x <= w - kTail + reach && x >= w - kTail - 2;
            },
            fill);
    };
}

void friendChatPictures() {
    const std::string d = "texture/friend/";
    add(d + "chat_bg.png", 800, 480, [=](Canvas& bg) {
        bg.roundRect(0, 0, 800, 480, 0, Rgba{236, 228, 212});
        bg.roundRect(0, 0, 800, 70, 0, Rgba{120, 70, 40});
        bg.roundRect(0, 68, 800, 3, 0, kGold);
        bg.roundRect(0, 425, 800, 55, 0, Rgba{200, 185, 160});
    });
    add(d + "bubble_left.png", 66, 48, sideBubble(true, kWhite));
    add(d + "bubble_right.png", 66, 48, sideBubble(false, Rgba{160, 225, 110}));
    add(d + "time_plate.png", 48, 24, panel(Rgba{0, 0, 0, 220}, 10));  // dark enough for grey time stamps
    add(d + "input_bg.png", 60, 40, [=](Canvas& input) {
        input.roundRect(0, 0, 60, 40, 8, Rgba{150, 130, 110});
        input.roundRect(2, 2, 56, 36, 7, kWhite);
    });
    add(d + "btn_close.png", 56, 48, button(kOrange, "关闭"));
    add(d + "btn_clear.png", 56, 48, button(kBlue, "清空"));
    add(d + "btn_send.png", 100, 44, button(kOrange, ""));
    add("texture/common/kefu.jpg", 80, 80, [=](Canvas& keFu) {
        keFu.roundRect(0, 0, 80, 80, 0, Rgba{250, 235, 240});
        keFu.circle(40, 40, 38, Rgba{230, 90, 130});
        keFu.circle(40, 40, 35, Rgba{255, 170, 190});
        keFu.text("客服", 26, kWhite, 40, 40, true, 68);
    });
}

// The friends screen: the gender marks and the unread badge's red point (the customer-service
// contact's picture comes with the friend chat).
void friendsPictures() {
    add("texture/friend/sex_boy.png", 24, 24, disc(kBlue, "男", kWhite));
    add("texture/friend/sex_girl.png", 24, 24, disc(kPink, "女", kWhite));
    add("texture/friend/msg_point.png", 28, 28, disc(kCrimson, "", kWhite));
}

// The lucky wheel's screen: backdrop, top bar and its buttons, the draw buttons, the multiple
// boxes, the winners panel with its badges, and the diamond button's eight light frames.
void luckyWheelPictures() {
    add("texture/luckdraw/luck_bg.png", 800, 480, backdrop(Rgba{90, 30, 110}, Rgba{30, 10, 50}));
    add("texture/luckdraw/top_bar.png", 800, 60, panel(Rgba{20, 10, 30, 200}, 0));
    add("texture/luckdraw/btn_back.png", 70, 44, button(kPurple, "返回"));
    add("texture/luckdraw/icon_gold.png", 34, 34, disc(kGold, "金", Rgba{120, 70, 0}));
    add("texture/luckdraw/icon_diamond.png", 34, 34, disc(Rgba{80, 180, 240}, "钻", kWhite));
    add("texture/luckdraw/icon_ticket.png", 34, 34, disc(kOrange, "券", kWhite));
    add("texture/luckdraw/btn_topup.png", 30, 30, disc(kGreen, "+", kWhite));
    add("texture/luckdraw/btn_help.png", 44, 44, disc(kBlue, "?", kWhite));
    add("texture/luckdraw/btn_record.png", 100, 40, button(kOrange, ""));
    add("texture/luckdraw/btn_free.png", 140, 60, button(kGreen, "免费抽奖"));
    add("texture/luckdraw/btn_gold.png", 140, 60, button(kOrange, "金币抽奖"));
    add("texture/luckdraw/btn_diamond.png", 140, 60, button(kBlue, "钻石十连"));
    add("texture/luckdraw/multiple_off.png", 56, 32, badge(kSteel, ""));
    add("texture/luckdraw/multiple_on.png", 56, 32, badge(kOrange, ""));
    add("texture/luckdraw/rank_bg.png", 300, 250, panel(Rgba{40, 20, 60, 220}, 14));
    const Rgba medals[] = {kGold, Rgba{200, 200, 210}, Rgba{200, 130, 70}};
    for (int i = 1; i <= 3; ++i)
        add("texture/luckdraw/rank_" + std::to_string(i) + ".png", 26, 26, disc(medals[i - 1], std::to_string(i), kInk));
    add("texture/luckdraw/rank_line.png", 280, 2, panel(Rgba{255, 255, 255, 90}, 0));
    add("texture/luckdraw/head_bg.png", 56, 56, disc(kGold, "", kInk));
    // The wheel face's phone-credit and ticket pictures.
    add("texture/luckdraw/tel_fare.png", 50, 34, badge(kBlue, "话费"));
    add("texture/luckdraw/jiangquan.png", 50, 34, badge(kOrange, "奖券"));
    std::vector<Frame> frames;
    for (int i = 1; i <= 8; ++i) {
        frames.push_back({"diamond_light_" + std::to_string(i) + ".png", 160, 80, [=](Canvas& light) {
            const float reach = 0.25f + 0.09f * static_cast<float>(i);
            light.paint([reach](float x, float y) {
                const float u = (x - 80) / 80, v = (y - 40) / 40;
                return u * u + v * v < reach * reach;
            }, Rgba{120, 200, 255, static_cast<std::uint8_t>(200 - 18 * i)});
        }});
    }
    atlas("texture/luckdraw/diamond_lights", frames);
}

// The malls' goods pictures, as the operator's picture server hands them out (the development
// server serves these files): phone credit, a shopping card and the two VIP cards.
void mallGoodsPictures() {
    const struct {
        const char* file;
        Rgba fill;
        const char* label;
    } goods[] = {
        {"jq_telfare10.png", Rgba{60, 140, 220}, "10元话费"},
        {"jq_telfare50.png", Rgba{40, 110, 200}, "50元话费"},
        {"jq_card100.png", Rgba{220, 120, 40}, "购物卡"},
        {"svip_week.png", Rgba{150, 70, 200}, "周卡"},
        {"svip_month.png", Rgba{200, 60, 90}, "月卡"},
    };
    for (const auto& g : goods) add(std::string("texture/shop/") + g.file, 110, 90, badge(g.fill, g.label));
}

// ---- lobby menus, tips, stay offers and task icons ------------------------------------------

// A round icon tile of the lobby's menus with its caption under it.
void menuButton(Canvas& c, void (*icon)(Canvas&, Rgba), Rgba fill, const char* caption) {
    c.roundRect(0, 0, c.width(), c.height(), 12, kWoodRim);
    c.roundRect(2, 2, c.width() - 4, c.height() - 4, 10, kCream);
    Canvas glyph(40, 40);
    icon(glyph, fill);
    c.blendScaled(glyph, c.width() / 2.0f - 20, 4, 40, 40);
    c.text(caption, 16, kOnCream, c.width() / 2.0f, c.height() - 13.0f, true, c.width() - 8.0f);
}

// A task icon: a round tile with the task's own picture.
void taskIcon(Canvas& c, Rgba fill, const std::function<void(Canvas&)>& picture) {
    c.circle(28, 28, 27.5f, darker(fill, 0.6f));
    c.circle(28, 28, 25.5f, fill);
    c.circle(28, 28, 21, lighter(fill, 0.25f));
    picture(c);
}

void stayOffer(Canvas& c, Rgba fill, const std::function<void(Canvas&)>& picture) {
    c.roundRect(0, 0, c.width(), c.height(), 14, darker(fill, 0.55f));
    c.roundRect(3, 3, c.width() - 6, c.height() - 6, 12, fill);
    c.roundRect(8, 6, c.width() - 16, c.height() / 2.0f - 8, 10, Rgba{255, 255, 255, 40});
    picture(c);
}

void trophy(Canvas& c, float cx, float top, float size) {
    c.paint([=](float x, float y) {
        const float v = (y - top) / size;
        return v >= 0 && v <= 0.55f && std::fabs(x - cx) <= size * (0.34f - v * 0.3f);
    }, kGold);
    c.roundFrame(cx - size * 0.5f, top + size * 0.05f, size * 0.3f, size * 0.3f, size * 0.15f, 2, kGold);
    c.roundFrame(cx + size * 0.2f, top + size * 0.05f, size * 0.3f, size * 0.3f, size * 0.15f, 2, kGold);
    c.roundRect(cx - size * 0.05f, top + size * 0.55f, size * 0.1f, size * 0.2f, 1, Rgba{220, 170, 50});
    c.roundRect(cx - size * 0.25f, top + size * 0.75f, size * 0.5f, size * 0.14f, 2, Rgba{150, 90, 30});
}

void threeCards(Canvas& c, float cx, float cy, float w, float h, const char* rank, int suit) {
    for (int k = -1; k <= 1; ++k) art::drawSmallCard(c, cx - w / 2 + k * w * 0.55f, cy - h / 2 + std::abs(k) * 2.0f, w, h, rank, k == 0 ? suit : 4 - k);
}

void menusTipsAndTasksPictures() {
    const std::vector<Picture> entries = {
        // The lobby's "more" menu: its bubble (pointer at the foot) and three buttons.
        {"texture/hall/more_bg.png", 96, 236,
         [](Canvas& c) {
             c.roundRect(0, 0, 96, 222, 14, kWoodRim);
             c.roundRect(3, 3, 90, 216, 12, Rgba{70, 35, 20});
             const float px[] = {36, 60, 48}, py[] = {220, 220, 236};
             art::polygon(c, px, py, 3, kWoodRim);
         }},
        {"texture/hall/help_btn.png", 84, 66, [](Canvas& c) { menuButton(c, art::drawQuestionIcon, Rgba{60, 130, 210}, "帮助"); }},
        {"texture/hall/notice_btn.png", 84, 66, [](Canvas& c) { menuButton(c, art::drawBellIcon, Rgba{220, 120, 30}, "公告"); }},
        {"texture/hall/setting_btn.png", 84, 66, [](Canvas& c) { menuButton(c, art::drawGearIcon, Rgba{90, 140, 90}, "设置"); }},
        // The hundred-player panels' close button.
        {"texture/common/closeBtn.png", 44, 44, [](Canvas& c) { art::drawCloseIcon(c, Rgba{200, 60, 40}); }},
        // The network tip: its plate and, in the atlas, the signal rising bar by bar.
        {"texture/common/net_tip_bg.png", 240, 150,
         [](Canvas& c) {
             c.roundRect(0, 0, 240, 150, 16, kPlateRim);
             c.roundRect(2, 2, 236, 146, 15, kPlate);
             c.text("网络连接中…", 20, kOnPlate, 120, 120, true, 220);
         }},
        {"texture/common/vm_icon.png", 26, 26, [](Canvas& c) { art::drawCoin(c, 13, 13, 12.5f); }},
        {"texture/loading.png", 64, 64, [](Canvas& c) { art::drawSpinner(c); }},
        // The hundred-player multiples: glyphs 30 x 32 from "0".
        {"texture/hundredTable/multiplyNum.png", 300, 32,
         [](Canvas& c) {
             for (int d = 0; d < 10; ++d) {
                 const std::string g(1, static_cast<char>('0' + d));
                 const float cx = 30 * (d + 0.5f);
                 for (auto [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
                     c.text(g, 28, Rgba{110, 40, 0}, cx + dx, 16.0f + dy, true, 28);
                 c.text(g, 28, Rgba{255, 220, 70}, cx, 16, true, 28);
             }
         }},
        // The stay offers of the leave dialog: task rewards, activities, first recharge, tasks.
        {"texture/stay/stay_1.png", 150, 100,
         [](Canvas& c) { stayOffer(c, Rgba{200, 70, 60}, [](Canvas& k) { art::drawGiftBox(k, 45, 14, 60, 74, Rgba{240, 190, 40}, Rgba{200, 30, 40}); }); }},
        {"texture/stay/stay_2.png", 150, 100,
         [](Canvas& c) {
             stayOffer(c, Rgba{60, 120, 200}, [](Canvas& k) {
                 k.roundRect(40, 18, 70, 66, 6, Rgba{250, 245, 235});
                 k.roundRect(40, 18, 70, 18, 6, Rgba{220, 50, 50});
                 k.text("活动", 22, Rgba{200, 40, 40}, 75, 60, true, 64);
                 for (float x : {52.0f, 98.0f}) k.roundRect(x - 3, 12, 6, 14, 2, Rgba{90, 90, 100});
             });
         }},
        {"texture/stay/stay_3.png", 150, 100,
         [](Canvas& c) {
             stayOffer(c, Rgba{210, 120, 30}, [](Canvas& k) {
                 art::drawChest(k, 30, 22, 70, 60);
                 art::drawCoin(k, 108, 70, 14);
                 art::drawCoin(k, 118, 50, 11);
             });
         }},
        {"texture/stay/stay_4.png", 150, 100,
         [](Canvas& c) {
             stayOffer(c, Rgba{60, 150, 80}, [](Canvas& k) {
                 k.roundRect(45, 12, 60, 78, 5, Rgba{250, 245, 230});
                 for (int i = 0; i < 3; ++i) {
                     k.roundFrame(52, 24 + i * 21.0f, 12, 12, 2, 2, Rgba{60, 150, 80});
                     art::line(k, 70, 30 + i * 21.0f, 98, 30 + i * 21.0f, 3, Rgba{150, 130, 110});
                 }
                 art::line(k, 54, 30, 58, 34, 2.5f, Rgba{40, 140, 60});
                 art::line(k, 58, 34, 64, 22, 2.5f, Rgba{40, 140, 60});
             });
         }},
        // The private table's time plate and invite button.
        {"texture/table/inviteBg.png", 80, 46,
         [](Canvas& c) {
             c.roundRect(0, 0, 80, 46, 12, kPlateRim);
             c.roundRect(2, 2, 76, 42, 11, kPlate);
         }},
        {"texture/table/private_invite_btn.png", 60, 60,
         [](Canvas& c) {
             c.circle(30, 30, 29.5f, Rgba{20, 90, 50});
             c.circle(30, 30, 27, Rgba{60, 170, 90});
             c.circle(26, 22, 8, kWhite);
             c.ellipse(26, 42, 13, 9, kWhite);
             c.roundRect(40, 30, 14, 4, 1, kGold);
             c.roundRect(45, 25, 4, 14, 1, kGold);
         }},
        // The table's tips: a dark plate for a yellow line of text.
        {"texture/table/table_start_tip.png", 300, 40,
         [](Canvas& c) {
             c.roundRect(0, 0, 300, 40, 20, kPlateRim);
             c.roundRect(2, 2, 296, 36, 18, Rgba{30, 28, 36, 250});
         }},
        // Task icons by what the task asks.
        {"texture/task/task_1.png", 56, 56,
         [](Canvas& c) { taskIcon(c, Rgba{60, 120, 180}, [](Canvas& k) { threeCards(k, 28, 29, 16, 22, "K", 3); }); }},
        {"texture/task/task_2.png", 56, 56, [](Canvas& c) { taskIcon(c, Rgba{200, 70, 50}, [](Canvas& k) { trophy(k, 28, 12, 34); }); }},
        {"texture/task/task_3.png", 56, 56,
         [](Canvas& c) {
             taskIcon(c, Rgba{220, 130, 30}, [](Canvas& k) {
                 const float px[] = {16, 26, 42, 42, 26, 16}, py[] = {23, 23, 13, 43, 33, 33};
                 art::polygon(k, px, py, 6, kWhite);
                 k.roundRect(12, 22, 6, 12, 2, kWhite);
             });
         }},
        {"texture/task/task_5.png", 56, 56,
         [](Canvas& c) {
             taskIcon(c, Rgba{130, 70, 170}, [](Canvas& k) {
                 const float px[] = {14, 20, 28, 36, 42, 40, 16}, py[] = {22, 30, 16, 30, 22, 40, 40};
                 art::polygon(k, px, py, 7, kGold);
                 for (float x : {14.0f, 28.0f, 42.0f}) k.circle(x, x == 28 ? 15.0f : 21.0f, 3, kGold);
             });
         }},
        {"texture/task/task_8.png", 56, 56,
         [](Canvas& c) { taskIcon(c, Rgba{180, 40, 60}, [](Canvas& k) { threeCards(k, 28, 29, 16, 22, "A", 4); }); }},
        {"texture/task/task_11.png", 56, 56,
         [](Canvas& c) {
             taskIcon(c, Rgba{50, 140, 160}, [](Canvas& k) {
                 k.roundRect(12, 20, 32, 22, 4, kWhite);
                 k.roundRect(21, 16, 14, 6, 2, kWhite);
                 k.circle(28, 31, 7, Rgba{50, 140, 160});
                 k.circle(28, 31, 4, kWhite);
             });
         }},
        {"texture/task/task_bind.png", 56, 56,
         [](Canvas& c) {
             taskIcon(c, Rgba{60, 150, 80}, [](Canvas& k) {
                 k.roundRect(19, 11, 18, 34, 4, kInk);
                 k.roundRect(21, 15, 14, 24, 1, Rgba{150, 210, 245});
                 k.circle(28, 42, 1.5f, kWhite);
                 k.roundFrame(30, 26, 16, 16, 8, 2.5f, kGold);
             });
         }},
    };
    for (const Picture& p : entries) pictures().push_back(p);
}

// The network tip's five frames: no signal, then one more bar each.
void netTipPictures() {
    std::vector<Frame> frames;
    for (int i = 1; i <= 5; ++i) {
        frames.push_back({"net_tip_" + std::to_string(i) + ".png", 80, 64, [=](Canvas& c) {
            art::drawWifi(c, i - 1, Rgba{250, 200, 60});
        }});
    }
    atlas("texture/net/net_tip", frames);
}

// The table, section by section, in the order of the atlases' frames.
void buildTable() {
    cardsPictures();
    chipsPictures();
    tableFramesPictures();
    feltPictures();
    singlesPictures();
    dialogFramesPictures();
    numbersPictures();
    compareFramesPictures();
    handTypesPictures();
    loaderPictures();
    payPictures();
    coinShowerPictures();
    startupArtPictures();
    lobbyPictures();
    hundredTablePictures();
    accountPopupsPictures();
    dailyPictures();
    privateTablesPictures();
    shopPictures();
    lobbyMorePictures();
    hundredRoundPictures();
    giftsAndExpressionsPictures();
    slotMachinePictures();
    tableChatAndSideGamesPictures();
    tablePlayPictures();
    shopVipPictures();
    goldSellPictures();
    myInfoPictures();
    tableChromePictures();
    luckyPrizesPictures();
    myInfoPagesPictures();
    friendChatPictures();
    friendsPictures();
    luckyWheelPictures();
    shopMarketPictures();
    mallGoodsPictures();
    netTipPictures();
    menusTipsAndTasksPictures();
}

// Every picture drawn, by its path, for the contact sheet.
std::map<std::string, std::unique_ptr<Canvas>> drawn;

// Draws every entry of the table and writes the pictures and atlases.
bool drawTable() {
    buildTable();
    std::set<std::string> paths;
    for (const Picture& p : pictures())
        if (!paths.insert(p.path).second) {
            std::fprintf(stderr, "art: %s is in the table twice\n", p.path.c_str());
            ++failures;
        }
    if (failures) return false;
    std::vector<std::string> atlasOrder;
    std::map<std::string, std::vector<DrawnFrame>> atlases;
    for (const Picture& p : pictures()) {
        auto image = std::make_unique<Canvas>(p.w, p.h);
        p.draw(*image);
        const auto mark = p.path.find(".plist#");
        if (mark == std::string::npos) {
            writeImage(*image, p.path);
        } else {
            const std::string base = p.path.substr(0, mark);
            if (!atlases.count(base)) atlasOrder.push_back(base);
            atlases[base].push_back({p.path.substr(mark + 7), image.get()});
        }
        drawn[p.path] = std::move(image);
    }
    for (const std::string& base : atlasOrder) writeAtlas(base, atlases[base]);
    return true;
}

// The contact sheet: every picture on a checkered ground (so see-through parts show), scaled
// to fit its cell, with its name and size under it, in name order.
bool writeContactSheet(const std::string& path) {
    constexpr int kCellW = 168, kCellH = 150, kImageH = 118, kColumns = 14;
    const int rows = static_cast<int>((drawn.size() + kColumns - 1) / kColumns);
    Canvas sheet(kCellW * kColumns, std::max(1, rows * kCellH));
    // One pass for the ground: the cells' checkers, grey between them.
    sheet.shade([](int px, int py) {
        const int cx = px % kCellW, cy = py % kCellH;
        if (cx < 4 || cy < 4 || cx >= kCellW - 4 || cy > kImageH) return Rgba{60, 60, 66};
        return (cx / 8 + cy / 8) % 2 ? Rgba{150, 150, 158} : Rgba{200, 200, 205};
    });
    int i = 0;
    for (const auto& [name, image] : drawn) {
        const float x = static_cast<float>(i % kColumns * kCellW), y = static_cast<float>(i / kColumns * kCellH);
        ++i;
        const float room = kCellW - 8.0f, roomH = kImageH - 4.0f;
        const float scale = std::min({1.0f, room / image->width(), roomH / image->height()});
        const float w = image->width() * scale, h = image->height() * scale;
        sheet.blendScaled(*image, x + 4 + (room - w) / 2, y + 4 + (roomH - h) / 2, w, h);
        const std::string shortName = fs::path(name.substr(name.find('#') + 1)).filename().string();
        sheet.text(shortName, 11, kWhite, x + kCellW / 2.0f, y + kImageH + 10, false, kCellW - 6.0f);
        sheet.text(std::to_string(image->width()) + " x " + std::to_string(image->height()), 10, Rgba{200, 200, 200},
                   x + kCellW / 2.0f, y + kImageH + 24, false, kCellW - 6.0f);
    }
    fs::create_directories(fs::path(path).parent_path());
    return sheet.savePng(path);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: art OUT_FOLDER [--sheet=CONTACT_SHEET.png] [FONT_FILE]\n");
        return 2;
    }
    outRoot = argv[1];
    std::string fontPath = kDefaultFont, sheetPath;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sheet=", 0) == 0) sheetPath = arg.substr(8);
        else fontPath = arg;
    }
    if (SDL_Init(0) != 0 || !art::initText(fontPath)) {
        std::fprintf(stderr, "art: cannot open the font %s: %s\n", fontPath.c_str(), SDL_GetError());
        return 1;
    }
    if (!drawTable()) return 1;
    if (!sheetPath.empty() && !writeContactSheet(sheetPath)) {
        std::fprintf(stderr, "art: cannot write %s: %s\n", sheetPath.c_str(), SDL_GetError());
        ++failures;
    }
    art::closeText();
    SDL_Quit();
    if (failures) return 1;
    std::printf("art: drew the art set into %s\n", outRoot.c_str());
    return 0;
}
