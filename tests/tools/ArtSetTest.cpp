#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <engine/FileUtils.h>
#include <engine/Label.h>
#include <engine/Node.h>
#include <engine/Plist.h>
#include <engine/Sprite.h>

#include "MainLayer.h"
#include "config_extend.h"
#include "const.h"
#include "dialog/DialogFrame.h"
#include "engine/ScratchFolder.h"
#include "support/ArtSet.h"
#include "game.h"
#include "support/EngineTest.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"
#include "support/ScreenInspector.h"
#include "table/TableUtils.h"
#include "support/BuildPaths.h"

namespace {

using engine::Color4B;
using test_support::PngImage;

const std::string& artFolder() { return test_support::artSetFolder(); }

struct AtlasFrame {
    int x, y, w, h;
};

std::map<std::string, AtlasFrame> atlasFrames(const std::string& plistPath) {
    std::map<std::string, AtlasFrame> frames;
    auto doc = engine::parsePlist(scratch::readBytes(plistPath));
    if (!doc || !doc->contains("frames")) return frames;
    for (auto& [name, f] : (*doc)["frames"].items())
        frames[name] = {f.value("x", -1), f.value("y", -1), f.value("width", 0), f.value("height", 0)};
    return frames;
}

// The pixels of one frame, row by row, as a text: equal texts are equal pictures.
std::string pixelsOf(const PngImage& sheet, const AtlasFrame& f) {
    std::string bytes;
    for (int y = f.y; y < f.y + f.h; ++y)
        for (int x = f.x; x < f.x + f.w; ++x) {
            const Color4B c = sheet.at(x, y);
            bytes += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b), static_cast<char>(c.a)};
        }
    return bytes;
}

int countIn(const PngImage& image, int x0, int y0, int x1, int y1, const std::function<bool(Color4B)>& test) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) n += test(image.at(x, y));
    return n;
}

bool isInk(Color4B c) { return c.a > 200 && c.r < 90 && c.g < 90 && c.b < 110; }
bool isRed(Color4B c) { return c.a > 200 && c.r > 150 && c.g < 90 && c.b < 90; }
bool isWhite(Color4B c) { return c.r > 245 && c.g > 245 && c.b > 245; }

TEST(ArtSet, CardFacesBacksAndChipsAreDrawnReadableAndDistinct) {
    const std::string& art = artFolder();
    ASSERT_FALSE(art.empty()) << "the art tool failed";

    const PngImage cards = test_support::loadPng(art + "texture/cards.png");
    ASSERT_TRUE(cards.loaded());
    const auto cardFrames = atlasFrames(art + "texture/cards.plist");
    std::set<std::string> faces;
    for (int suit = 1; suit <= 4; ++suit) {
        for (int rank = 1; rank <= 13; ++rank) {
            const std::string name = "card_" + std::to_string(suit) + "_" + std::to_string(rank) + ".png";
            ASSERT_TRUE(cardFrames.contains(name)) << name;
            const AtlasFrame f = cardFrames.at(name);
            ASSERT_EQ(f.w, 72) << name;
            ASSERT_EQ(f.h, 96) << name;
            ASSERT_LE(f.x + f.w, cards.width);
            ASSERT_LE(f.y + f.h, cards.height);
            // Rank and suit in the top-left corner, in the suit's colour, on a white face.
            const auto ink = suit == 1 || suit == 3 ? isRed : isInk;
            EXPECT_GT(countIn(cards, f.x + 2, f.y + 2, f.x + 25, f.y + 46, ink), 40) << name;
            EXPECT_GT(countIn(cards, f.x, f.y, f.x + f.w, f.y + f.h, isWhite), f.w * f.h / 3) << name;
            faces.insert(pixelsOf(cards, f));
        }
    }
    EXPECT_EQ(faces.size(), 52u) << "every card has a face of its own";
    for (const char* name : {"card_back.png", "card_lose.png"}) {
        ASSERT_TRUE(cardFrames.contains(name)) << name;
        const AtlasFrame f = cardFrames.at(name);
        EXPECT_EQ(f.w, 72);
        EXPECT_EQ(f.h, 96);
        EXPECT_FALSE(faces.contains(pixelsOf(cards, f))) << name;
    }
    EXPECT_NE(pixelsOf(cards, cardFrames.at("card_back.png")), pixelsOf(cards, cardFrames.at("card_lose.png")));

    const PngImage chips = test_support::loadPng(art + "texture/chips.png");
    ASSERT_TRUE(chips.loaded());
    const auto chipFrames = atlasFrames(art + "texture/chips.plist");
    std::set<std::string> chipFaces;
    for (long long value : CHIP_VM) {
        const std::string name = "chip_" + std::to_string(value) + ".png";
        ASSERT_TRUE(chipFrames.contains(name)) << name;
        const AtlasFrame f = chipFrames.at(name);
        EXPECT_EQ(f.w, 48);
        EXPECT_EQ(f.h, 48);
        // The value is written dark on the chip's light middle.
        const Color4B middle = chips.at(f.x + f.w / 2, f.y + 8);
        EXPECT_GT(middle.r + middle.g + middle.b, 3 * 170) << name;
        EXPECT_GT(countIn(chips, f.x + 8, f.y + 14, f.x + 40, f.y + 34,
                          [](Color4B c) { return c.a > 200 && c.r + c.g + c.b < 3 * 140; }),
                  20)
            << name;
        chipFaces.insert(pixelsOf(chips, f));
    }
    EXPECT_EQ(chipFaces.size(), CHIP_VM.size());
    for (int i = 2; i <= 5; ++i) EXPECT_TRUE(chipFrames.contains("chip_fill_" + std::to_string(i) + ".png")) << i;

    const auto tableFrames = atlasFrames(art + "texture/table/tables.plist");
    for (const char* name : {"table_user_bg.png", "table_user_bg_self.png", "table_banker.png", "table_status_giveup.png",
                             "table_status_look.png", "table_status_lose.png", "table_ready_icon.png", "table_allin.png",
                             "table_win_border.png", "table_win_border2.png", "table_countdown1.png", "table_icon_vm.png",
                             "table_fllowvm_bg.png", "table_btn_follow_1.png", "table_btn_allin_3.png",
                             "table_button_ready.png", "table_button_change.png", "table_menu.png", "table_girl.png"})
        EXPECT_TRUE(tableFrames.contains(name)) << name;

    // The pot's digit atlas: glyphs 21 x 28 from "+" to "9", each glyph drawn.
    const PngImage digits = test_support::loadPng(art + "texture/common/num_yellow.png");
    ASSERT_EQ(digits.width, 21 * 15);
    ASSERT_EQ(digits.height, 28);
    for (int g = 0; g < 15; ++g)
        EXPECT_GT(countIn(digits, g * 21, 0, g * 21 + 21, 28, [](Color4B c) { return c.a > 128; }), 10) << g;

    for (const char* file : {"texture/table/table_bg.jpg", "texture/table/table_table.png", "texture/table/table_light.png",
                             "texture/common/off_line_icon.png", "texture/table/private_owner.png",
                             "texture/common/icon_male.png", "texture/common/icon_female.png",
                             "texture/table/table_btn_follow_all_on.png", "texture/common/pop_bg.png",
                             "texture/common/box_bg.png", "texture/common/blueBtn.png",
                             "texture/common/orangeBtn.png"}) {
        const PngImage image = test_support::loadPng(art + file);
        EXPECT_TRUE(image.loaded()) << file;
        EXPECT_GT(image.countNot(image.at(0, 0)), 0) << file;
    }
}

// A corner of a table mid-hand drawn from the art set, and the same without it: the faces
// and chip values are readable with the set; without it every picture is a labelled box.
class ArtRender : public ::testing::Test {
protected:
    ArtRender() { resetGame(); }
    ~ArtRender() override {
        engine::FileUtils::shared().reset();
        resetGame();
    }

    // Draws the scene with images from `art` (empty: none) and returns the saved frame.
    PngImage draw(const std::string& art, const std::string& file) {
        engine::FileUtils::shared().reset();
        test_support::ScopedArtSet artSet(art);
        testsupport::ScopedDirector env(false);
        test_support::OffscreenScreen screen(env.director, art.empty() ? std::vector<std::string>{} : std::vector{art});
        if (!screen.ready()) return {};
        artSet.loadTableAtlases();
        env.director.runWithScene(tableScene());
        const std::string path = test_support::testOutputDir("table") + "/" + file;
        if (!screen.drawAndSave(path)) return {};
        return test_support::loadPng(path);
    }

    std::shared_ptr<engine::Scene> tableScene() {
        auto scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(kFelt));
        auto layer = std::make_shared<MainLayer>();
        layer->playerNode = engine::Node::create();
        layer->addChild(layer->playerNode);
        scene->addChild(layer);
        auto add = [&](const std::string& source, engine::Size size, engine::Vec2 at, float scale = 1) {
            auto sprite = engine::Sprite::create(source, size);
            sprite->setPosition(at);
            sprite->setScale(scale);
            layer->addChild(sprite);
            return sprite;
        };
        add("texture/table/table_bg.jpg", {800, 480}, {400, 240});
        add("texture/table/table_table.png", {620, 300}, {400, 240});
        add("#table_user_bg_self.png", {220, 84}, game.playerPositions[5]);
        add("#table_user_bg.png", {96, 124}, game.playerPositions[1]);
        add("#table_user_bg.png", {96, 124}, game.playerPositions[3]);
        add("#table_banker.png", {34, 34}, *TableUtils::getBankerPosition(*layer, 1));
        const int own[] = {0x21, 0x3D, 0x0A}, right[] = {0x12, 0x25, 0x3B};
        for (int i = 1; i <= 3; ++i) {
            add("#" + TableUtils::getCardSpriteFrameName(own[i - 1]), TableUtils::CARD_SIZE,
                *TableUtils::getCardPos(*layer, 5, i, true));
            add("#" + TableUtils::getCardSpriteFrameName(right[i - 1]), TableUtils::CARD_SIZE,
                *TableUtils::getCardPos(*layer, 1, i, true), 0.8f);
            add("#card_back.png", TableUtils::CARD_SIZE, *TableUtils::getCardPos(*layer, 3, i, false), 0.8f);
        }
        for (auto [value, at] : kPotChips)
            add("#chip_" + std::to_string(value) + ".png", TableUtils::CHIP_SIZE, at);
        auto pot = engine::LabelAtlas::create("+1200", "texture/common/num_yellow.png", 21, 28, '+');
        pot->setPosition(420, 330);
        layer->addChild(pot);
        return scene;
    }

    static constexpr Color4B kFelt{20, 90, 60, 255};
    static constexpr std::pair<long long, engine::Vec2> kPotChips[] = {
        {500, {330, 250}}, {1000, {390, 250}}, {100000, {450, 250}}, {5000000, {510, 250}}};
};

// Design point (x, y) to the pixel row-and-column of the saved frame (rows run top down).
int row(float y) { return 480 - static_cast<int>(y); }

TEST_F(ArtRender, TableCornerWithTheArtSetShowsFacesAndChipValues) {
    const std::string& art = artFolder();
    ASSERT_FALSE(art.empty());
    const PngImage png = draw(art, "art-set-cards-chips.png");
    ASSERT_TRUE(png.loaded());

    // Own cards, face up at full size: A of hearts in red, K of spades in black, each
    // with its rank in the top-left corner.
    for (auto [i, ink] : {std::pair{1, &isRed}, std::pair{2, &isInk}}) {
        MainLayer probe;
        probe.playerNode = engine::Node::create();
        const engine::Vec2 centre = *TableUtils::getCardPos(probe, 5, i, true);
        const int left = static_cast<int>(centre.x) - 36, top = row(centre.y) - 48;
        EXPECT_GT(countIn(png, left + 2, top + 2, left + 25, top + 46, ink), 40) << "card " << i;
        EXPECT_GT(countIn(png, left, top, left + 60, top + 96, isWhite), 1500) << "card " << i;
    }
    // The right seat's first card shows only its left strip under the next card: the
    // corner index (2 of clubs) is there.
    {
        MainLayer probe;
        probe.playerNode = engine::Node::create();
        const engine::Vec2 centre = *TableUtils::getCardPos(probe, 1, 1, true);
        const int left = static_cast<int>(centre.x - 36 * 0.8f), top = row(centre.y) - static_cast<int>(48 * 0.8f);
        EXPECT_GT(countIn(png, left + 1, top + 1, left + 20, top + 36, isInk), 25);
    }
    // Chips: a light middle with dark value text on it.
    for (auto [value, at] : kPotChips) {
        const int x = static_cast<int>(at.x), y = row(at.y);
        EXPECT_GT(countIn(png, x - 14, y - 10, x + 14, y + 10, [](Color4B c) { return c.r + c.g + c.b > 3 * 200; }), 60)
            << value;
        EXPECT_GT(countIn(png, x - 14, y - 8, x + 14, y + 8, [](Color4B c) { return c.r + c.g + c.b < 3 * 140; }), 20)
            << value;
    }
    // The pot amount in yellow digits.
    EXPECT_GT(countIn(png, 420 - 60, row(330) - 14, 420 + 60, row(330) + 14,
                      [](Color4B c) { return c.r > 200 && c.g > 160 && c.b < 120; }),
              80);
}

TEST_F(ArtRender, TableCornerWithoutTheArtSetShowsLabelledPlaceholders) {
    const PngImage png = draw("", "art-placeholders.png");
    ASSERT_TRUE(png.loaded());
    MainLayer probe;
    probe.playerNode = engine::Node::create();
    const engine::Vec2 centre = *TableUtils::getCardPos(probe, 5, 2, true);
    const int left = static_cast<int>(centre.x) - 36, top = row(centre.y) - 48;
    // A faint box with a light outline and the frame's name instead of a white face.
    EXPECT_LT(countIn(png, left, top, left + 72, top + 96, isWhite), 50);
    EXPECT_GT(countIn(png, left, top, left + 72, top + 96, [](Color4B c) { return c.r > 150 && c.g > 150 && c.b > 150; }),
              150);
    EXPECT_GT(png.countNot(kFelt), 5000);
}

TEST(ArtSet, TheCompareSettlementAndHandTypePicturesAreDrawnAndDistinct) {
    const std::string& art = artFolder();
    ASSERT_FALSE(art.empty()) << "the art tool failed";
    struct Atlas {
        const char* base;
        std::vector<std::string> names;
    };
    std::vector<std::string> compare = {"cmp_bg.png", "cmp_vs.png"};
    for (int i = 1; i <= 3; ++i) compare.push_back("anim_cmp_" + std::to_string(i) + ".png");
    for (int i = 1; i <= 7; ++i) compare.push_back("anim_cmp_lost_" + std::to_string(i) + ".png");
    std::vector<std::string> handTypes;
    for (int type = 1; type <= 6; ++type) handTypes.push_back("tigger-result0" + std::to_string(type) + ".png");
    for (const Atlas& a : {Atlas{"texture/anim/anim_cmps", compare}, Atlas{"texture/pullslot/tigger", handTypes},
                           Atlas{"texture/table/tables", {"chestbox.png", "chestbox2.png"}}}) {
        SCOPED_TRACE(a.base);
        const PngImage sheet = test_support::loadPng(art + a.base + ".png");
        ASSERT_TRUE(sheet.loaded());
        const auto frames = atlasFrames(art + a.base + ".plist");
        std::set<std::string> pictures;
        for (const std::string& name : a.names) {
            ASSERT_TRUE(frames.contains(name)) << name;
            pictures.insert(pixelsOf(sheet, frames.at(name)));
        }
        EXPECT_EQ(pictures.size(), a.names.size()) << "every frame its own picture";
    }
    for (int isWin = 0; isWin <= 1; ++isWin) {
        std::vector<std::string> files = {"texture/hundredTable/banker_win_" + std::to_string(isWin) + ".png"};
        for (int type = 1; type <= 6; ++type)
            files.push_back("texture/hundredTable/type_" + std::to_string(isWin) + "_" + std::to_string(type) + ".png");
        for (const std::string& file : files) {
            const PngImage image = test_support::loadPng(art + file);
            EXPECT_TRUE(image.loaded()) << file;
            EXPECT_GT(image.countNot(image.at(0, 0)), 0) << file;
        }
    }
    for (const char* file : {"texture/hundredTable/cardTypeBg.png", "texture/common/p_jb2.png"})
        EXPECT_TRUE(test_support::loadPng(art + file).loaded()) << file;

    // The coin shower of an own win: a particle description with its picture beside it.
    auto shower = engine::parsePlist(scratch::readBytes(art + "texture/common/coin01.plist"));
    ASSERT_TRUE(shower);
    EXPECT_GT(shower->value("maxParticles", 0.0), 0);
    EXPECT_GT(shower->value("emissionRate", 0.0), 0);
    ASSERT_TRUE((*shower)["textureFileName"].is_string());
    EXPECT_TRUE(test_support::loadPng(art + "texture/common/" + (*shower)["textureFileName"].get<std::string>()).loaded());
}

// Every picture a screen names in the code, as a file path or an atlas frame, is in the art set,
// so no screen shows a labelled box. Names built at run time are checked with their first
// number ("%d" as 1); a literal that is only a piece of a name ("_1.png", ".png") is skipped.
TEST(ArtSet, EveryPictureTheCodeNamesIsDrawn) {
    const std::string& art = artFolder();
    ASSERT_FALSE(art.empty()) << "the art tool failed";
    namespace fs = std::filesystem;
    std::set<std::string> files, baseNames, frames;
    for (const auto& entry : fs::recursive_directory_iterator(art)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = fs::relative(entry.path(), art).generic_string();
        files.insert(relative);
        baseNames.insert(entry.path().filename().string());
        if (entry.path().extension() == ".plist")
            for (const auto& [name, frame] : atlasFrames(entry.path().string())) frames.insert(name);
    }
    // Not drawn by a screen: the picture the host's share sheet is handed, from the app bundle.
    const std::set<std::string> notScreens = {"res/splash/logo.png"};

    const std::string kClientSources = std::string(CLIENT_SOURCE_DIR) + "/src";
    const std::regex literal(R"re("([#A-Za-z0-9_/.%-]*\.(?:png|jpg))")re");
    std::map<std::string, std::string> missing;  // name -> where it is named
    int named = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kClientSources)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string code = text.str();
        for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m) {
            std::string name = (*m)[1];
            if (name.empty() || name[0] == '_' || name[0] == '/' || name[0] == '.' || notScreens.contains(name)) continue;
            for (auto [format, first] : {std::pair{"%02d", "01"}, std::pair{"%d", "1"}})
                for (std::size_t at; (at = name.find(format)) != std::string::npos;) name.replace(at, std::strlen(format), first);
            ++named;
            const bool found = name[0] == '#'                        ? frames.contains(name.substr(1))
                               : name.find('/') != std::string::npos ? files.contains(name)
                                                                     : frames.contains(name) || baseNames.contains(name);
            if (!found) missing[name] = fs::relative(entry.path(), kClientSources).generic_string();
        }
    }
    EXPECT_GT(named, 300) << "the sources were not read";
    for (const auto& [name, where] : missing) ADD_FAILURE() << name << " (named in " << where << ") is not in the art set";
}

bool loadedOpaqueIn(const PngImage& image, int x0, int y0, int x1, int y1) {
    return countIn(image, x0, y0, x1, y1, [](Color4B c) { return c.a < 255; }) == 0;
}

// Panels, plates and pills are solid where text sits on them: nothing of the screen behind
// shows through their middle.
TEST(ArtSet, PanelsArePaintedSolid) {
    const std::string& art = artFolder();
    ASSERT_FALSE(art.empty()) << "the art tool failed";
    for (const char* file : {"texture/login/lr_dk.png", "texture/common/pop_bg.png", "texture/common/box_bg.png",
                             "texture/common/net_tip_bg.png", "texture/table/table_start_tip.png",
                             "texture/table/inviteBg.png", "texture/hall/more_bg.png", "texture/common/list_bg.png",
                             "texture/recharge/bg.png", "texture/common/randTipBg.png", "texture/common/player_tip.png",
                             "texture/hundredTable/jb_bg.png", "texture/broadcast/broadcast_bg.png"}) {
        const PngImage image = test_support::loadPng(art + file);
        ASSERT_TRUE(image.loaded()) << file;
        const int mx = image.width / 4, my = image.height / 4;
        EXPECT_TRUE(loadedOpaqueIn(image, mx, my, image.width - mx, image.height - my)) << file;
    }
}

// The shared faces carry at 4.5:1 the inks their screens write on them: the yellow and the blue
// dialog buttons their dark label colours, the light box its dark ink, the dark inner box light
// ink and the engine's grey placeholder, the dark plate the password links' blue, the private
// list's rows a full table's red.
TEST(ArtSet, SharedFacesCarryTheInksTheirScreensWriteOnThem) {
    const std::string& art = artFolder();
    ASSERT_FALSE(art.empty()) << "the art tool failed";
    const struct {
        const char* file;
        float v;  // the height of the face sampled, 0..1 from the top (below a button's sheen)
        engine::Color3B ink;
        const char* what;
    } cases[] = {
        {"texture/common/orangeBtn.png", 0.75f, BTN_YELLOW_LAB, "a yellow button's caption"},
        {"texture/common/blueBtn.png", 0.75f, BTN_BLUE_LAB, "a blue button's caption"},
        {"texture/common/pop_bg.png", 0.5f, dialog::kBoxInk, "text on the box"},
        {"texture/common/box_bg.png", 0.5f, {128, 128, 128}, "a placeholder on the inner box"},
        {"texture/common/box_bg.png", 0.5f, {250, 235, 200}, "text on the inner box"},
        {"texture/common/player_tip.png", 0.5f, {72, 140, 253}, "a password link on its plate"},
        {"texture/private/row_bg.png", 0.5f, {255, 0, 0}, "a full table's count"},
    };
    for (const auto& c : cases) {
        const PngImage image = test_support::loadPng(art + c.file);
        ASSERT_TRUE(image.loaded()) << c.file;
        const Color4B face = image.at(image.width / 2, static_cast<int>(static_cast<float>(image.height) * c.v));
        EXPECT_GE(test_support::contrastRatio(c.ink, {face.r, face.g, face.b}), 4.5) << c.what << " on " << c.file;
    }
}

// The gifts are drawn as things, not as filled tiles with a name: the ground shows around
// each shape. Each expression has the frames its animation plays, and they move: no two
// frames in a row are the same picture.
TEST(ArtSet, GiftsAreIllustrationsAndExpressionFramesMove) {
    const std::string& art = artFolder();
    ASSERT_FALSE(art.empty()) << "the art tool failed";
    std::set<std::string> gifts;
    for (int id = 1; id <= 5; ++id) {
        const std::string file = "texture/gift/gift_" + std::to_string(id) + ".png";
        const PngImage image = test_support::loadPng(art + file);
        ASSERT_TRUE(image.loaded()) << file;
        const int clear = countIn(image, 0, 0, image.width, image.height, [](Color4B c) { return c.a < 20; });
        EXPECT_GT(clear, image.width * image.height / 4) << file << " fills its box like a tile";
        gifts.insert(pixelsOf(image, {0, 0, image.width, image.height}));
    }
    EXPECT_EQ(gifts.size(), 5u);

    struct Animation {
        const char* atlas;
        const char* prefix;
        int frames;
    };
    for (const Animation& a : {Animation{"texture/gift/interactive", "feiwen", 14}, Animation{"texture/gift/interactive", "gou", 9},
                               Animation{"texture/gift/interactive", "shouqiang", 10},
                               Animation{"texture/gift/interactive", "sqdankong", 9},
                               Animation{"texture/gift/interactive", "zadan", 10}, Animation{"texture/gift/interactive", "zhuka", 10},
                               Animation{"texture/gift/egg", "egg", 5}}) {
        SCOPED_TRACE(a.prefix);
        const PngImage sheet = test_support::loadPng(art + a.atlas + ".png");
        ASSERT_TRUE(sheet.loaded());
        const auto frames = atlasFrames(art + a.atlas + ".plist");
        std::string previous;
        for (int n = 1; n <= a.frames; ++n) {
            const std::string name = std::string(a.prefix) + "_" + std::to_string(n) + ".png";
            ASSERT_TRUE(frames.contains(name)) << name;
            const std::string pixels = pixelsOf(sheet, frames.at(name));
            EXPECT_TRUE(pixels != previous) << name << " is the frame before it again";
            previous = pixels;
        }
        EXPECT_FALSE(frames.contains(std::string(a.prefix) + "_" + std::to_string(a.frames + 1) + ".png"));
    }
}

// Nine-slice pictures are large enough for the cap insets their screens give, so the corners
// and the middle each come from their own part of the picture.
TEST(ArtSet, NineSlicePicturesHoldTheirInsets) {
    const std::string& art = artFolder();
    ASSERT_FALSE(art.empty()) << "the art tool failed";
    const struct {
        const char* file;
        int inset;  // the same on all four sides
    } pictures[] = {{"texture/common/box_bg.png", 20}, {"texture/common/pop_bg.png", 30},
                    {"texture/myinfo/gift_slot.png", 16}, {"texture/myinfo/tip_bg.png", 12},
                    {"texture/task/share/bg_3.png", 10}};
    for (const auto& p : pictures) {
        const PngImage image = test_support::loadPng(art + p.file);
        ASSERT_TRUE(image.loaded()) << p.file;
        EXPECT_GT(image.width, 2 * p.inset) << p.file;
        EXPECT_GT(image.height, 2 * p.inset) << p.file;
    }
}

}  // namespace
