/*
 * Checks what drawable nodes hand to the renderer: picture regions, world boxes, tints and clip
 * calls, together with the file readers, timers and actions that feed them. A typical test adds a
 * node to the running scene, lets textureDraws() render a frame, and compares the recorded
 * rectangles with numbers worked out by hand. Actions and particles are stepped with
 * clock.advance(), so they are looked at at chosen moments. Source rectangles count y down from
 * the top of the picture while world boxes count y up, so a piece from the top of a picture has a
 * small source y and a large world y.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/ClippingNode.h"
#include "engine/Label.h"
#include "engine/ParticleSystem.h"
#include "engine/Plist.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "support/EngineTest.h"

using namespace engine;
using Call = testsupport::RecordingRenderer::Call;

namespace {

// Gives each test a running scene and a directory of its own for description files. Nodes must be
// added to the scene before a frame is rendered, otherwise they leave no draw calls.
class DrawableNodeTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        // The test's name is part of the path, so a file written by one test is not found by
        // another that uses the same file name, such as table.plist.
        dir = std::filesystem::temp_directory_path() /
              ("drawables-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary that closes at the end of its statement, so the text is completely
    // on disk before the path is returned to a reader.
    std::string write(const std::string& name, const std::string& text) {
        auto path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    // Renders first and then filters, so a change made to a node just before the call is already
    // in the result. Clip calls are left out, and the draws are copied, which keeps them usable
    // after the next frame replaces the record.
    std::vector<Call> textureDraws() {
        frame();
        std::vector<Call> out;
        for (auto& c : renderer.calls())
            if (c.kind == Call::Kind::Texture) out.push_back(c);
        return out;
    }
    std::shared_ptr<Scene> scene;
    std::filesystem::path dir;
};

// Two frames for the atlas tests. The chip's size is written as it looks when shown, 30 x 20;
// being rotated, it takes up 20 x 30 in the texture. Its sourceSize is larger than its frame, so
// the offset matters for where it lands. The texture name is relative to the plist's own
// directory.
const char* kAtlas = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>frames</key>
  <dict>
    <key>card_back.png</key>
    <dict>
      <key>frame</key><string>{{2,4},{60,80}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/>
      <key>sourceSize</key><string>{60,80}</string>
    </dict>
    <key>chip.png</key>
    <dict>
      <key>frame</key><string>{{100,0},{30,20}}</string>
      <key>offset</key><string>{1,-1}</string>
      <key>rotated</key><true/>
      <key>sourceSize</key><string>{34,24}</string>
    </dict>
  </dict>
  <key>metadata</key>
  <dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>table.png</string>
    <!-- comments are skipped -->
  </dict>
</dict>
</plist>)";

// A size given with the picture is the size it is drawn at, also when the picture's own size
// is known (a 16 x 1 separator stretched along a whole row); without one the picture decides.
TEST_F(DrawableNodeTest, SpriteIsDrawnAtTheGivenSizeElseAtThePicturesOwn) {
    renderer.addImage("real.png", {120, 40});
    renderer.addImage("line.png", {16, 1});
    EXPECT_EQ(Sprite::create("real.png")->contentSize(), (Size{120, 40}));
    EXPECT_EQ(Sprite::create("real.png", {10, 10})->contentSize(), (Size{10, 10}));
    EXPECT_EQ(Sprite::create("real.png", {10, 0})->contentSize(), (Size{120, 40}));  // half a size is none
    EXPECT_EQ(Sprite::create("missing.png", {30, 20})->contentSize(), (Size{30, 20}));  // placeholder as asked
    auto missing = Sprite::create("missing2.png", {30, 20});
    // A placeholder has a proper size, so the size alone does not tell that the picture is
    // missing; this flag does.
    EXPECT_TRUE(missing->isMissingImage());

    auto separator = Sprite::create("line.png", {400, 1});
    // With the anchor at the lower left corner the world box starts at the node's position, here
    // the origin, so the expected box needs no half sizes.
    separator->setAnchorPoint({0, 0});
    scene->addChild(separator);
    auto draws = textureDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].source, (Rect{0, 0, 16, 1}));
    EXPECT_EQ(draws[0].worldBox(), (Rect{0, 0, 400, 1}));
    // Taken out so that the draw count of 2 further down covers just the two new sprites.
    separator->removeFromParent();

    // Made before any renderer: the given size holds once the image loads, else the image's.
    director.setRenderer(nullptr);
    auto sized = Sprite::create("real.png", {50, 60});
    auto unsized = Sprite::create("real.png");
    EXPECT_EQ(sized->contentSize(), (Size{50, 60}));
    // The renderer has to be back before the next frame, since the unsized sprite learns its 120 x
    // 40 from the image that the renderer supplies.
    director.setRenderer(&renderer);
    scene->addChild(sized);
    scene->addChild(unsized);
    draws = textureDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(sized->contentSize(), (Size{50, 60}));
    EXPECT_EQ(unsized->contentSize(), (Size{120, 40}));

    // An atlas frame stretches the same way.
    sized->removeFromParent();
    unsized->removeFromParent();
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile(write("table.plist", kAtlas)));
    // Registered under the full path, because the atlas looks for table.png beside the plist that
    // names it.
    renderer.addImage((dir / "table.png").string(), {256, 256});
    auto card = Sprite::create("#card_back.png", {30, 160});
    EXPECT_EQ(card->contentSize(), (Size{30, 160}));
    card->setPosition(100, 100);
    scene->addChild(card);
    draws = textureDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].source, (Rect{2, 4, 60, 80}));
    // The sprite is centred on its position: 100 - 30 / 2 = 85 and 100 - 160 / 2 = 20. The source
    // stays 60 x 80, so the width is halved and the height doubled.
    const Rect box = draws[0].worldBox();
    EXPECT_NEAR(box.minX(), 85, 1e-4);
    EXPECT_NEAR(box.minY(), 20, 1e-4);
    EXPECT_NEAR(box.size.width, 30, 1e-4);
    EXPECT_NEAR(box.size.height, 160, 1e-4);
}

TEST_F(DrawableNodeTest, AtlasFramesGiveSpritesTheirRegionSizeAndTexture) {
    const auto plist = write("table.plist", kAtlas);
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile(plist));
    // Without a renderer no image can be measured, so the size checked next can come only from the
    // plist.
    director.setRenderer(nullptr);
    auto card = Sprite::create("#card_back.png");
    EXPECT_EQ(card->contentSize(), (Size{60, 80}));  // known without any renderer
    director.setRenderer(&renderer);
    renderer.addImage((dir / "table.png").string(), {256, 256});
    card->setPosition(100, 100);
    scene->addChild(card);
    auto chip = Sprite::create("#chip.png");
    chip->setPosition(300, 300);
    scene->addChild(chip);
    auto draws = textureDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].texture, (dir / "table.png").string());
    EXPECT_EQ(draws[0].source, (Rect{2, 4, 60, 80}));
    // Centred on (100, 100), a 60 x 80 frame starts at 100 - 30 = 70 and 100 - 40 = 60.
    EXPECT_EQ(draws[0].worldBox(), (Rect{70, 60, 60, 80}));
    // The rotated frame is stored 20 x 30 in the atlas and shows 30 x 20, offset inside 34 x 24.
    EXPECT_EQ(draws[1].source, (Rect{100, 0, 20, 30}));
    const Rect box = draws[1].worldBox();
    EXPECT_NEAR(box.size.width, 30, 1e-4);
    EXPECT_NEAR(box.size.height, 20, 1e-4);
    // From the centre go back half the untrimmed size (17, 12), then in by the margin of the
    // centred frame, (34 - 30) / 2 = 2 and (24 - 20) / 2 = 2, then add the offset (1, -1). That
    // gives 286 and 289; a negative y offset moves the picture down.
    EXPECT_NEAR(box.minX(), 300 - 17 + 2 + 1, 1e-4);
    EXPECT_NEAR(box.minY(), 300 - 12 + 2 - 1, 1e-4);

    EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile((dir / "none.plist").string()));
    // An unknown frame name still yields a sprite, a placeholder of the requested size, so callers
    // get a node to lay out instead of null.
    auto unknown = Sprite::create("#nope.png", {40, 40});
    EXPECT_TRUE(unknown->isMissingImage());
    EXPECT_EQ(unknown->contentSize(), (Size{40, 40}));
}

TEST_F(DrawableNodeTest, PlistReaderReadsTheValueKindsAndRejectsBrokenInput) {
    auto doc = parsePlist(R"(<plist><dict><key>a</key><integer>-3</integer><key>b</key><real>1.5</real>
        <key>c</key><true/><key>d</key><array><string>x &amp; y</string><string/></array>
        <key>e</key><dict/></dict></plist>)");
    ASSERT_TRUE(doc);
    // Comparing the whole document also pins down the finer points: the integer keeps its sign,
    // the entity &amp; is decoded, and an empty string or dict stays in place as an empty value
    // instead of vanishing.
    EXPECT_EQ(*doc, nlohmann::json::parse(R"({"a":-3,"b":1.5,"c":true,"d":["x & y",""],"e":{}})"));
    // Three ways to fail: elements left open at the end of the input, a dict value with no key
    // before it, and text without any element. Each gives a false result, not a partly filled
    // document.
    EXPECT_FALSE(parsePlist("<plist><dict><key>a</key><integer>1</integer>"));
    EXPECT_FALSE(parsePlist("<plist><dict><string>no key</string></dict></plist>"));
    EXPECT_FALSE(parsePlist("not xml at all"));
}

TEST_F(DrawableNodeTest, Scale9KeepsTheCornersAndStretchesTheMiddle) {
    renderer.addImage("box.png", {30, 30});
    // The rectangle holds the insets left, top, right and bottom. Taking 10 from each side of a 30
    // x 30 picture leaves a middle of 10 x 10.
    auto box = Scale9Sprite::create("box.png", Rect{10, 10, 10, 10}, {100, 60});
    box->setAnchorPoint({0, 0});
    scene->addChild(box);
    auto draws = textureDraws();
    // The nine pieces come row by row from the top left, so index 0 is the top left corner, 4 the
    // centre and 8 the bottom right corner.
    ASSERT_EQ(draws.size(), 9u);
    // Top-left corner: texture (0,0) 10x10, drawn unscaled at the top left.
    EXPECT_EQ(draws[0].source, (Rect{0, 0, 10, 10}));
    EXPECT_EQ(draws[0].worldBox(), (Rect{0, 50, 10, 10}));
    // The centre stretches to fill.
    EXPECT_EQ(draws[4].source, (Rect{10, 10, 10, 10}));
    // The caps keep their 10 units on each side, which leaves 100 - 20 = 80 by 60 - 20 = 40 for
    // the middle.
    EXPECT_EQ(draws[4].worldBox(), (Rect{10, 10, 80, 40}));
    EXPECT_EQ(draws[8].worldBox(), (Rect{90, 0, 10, 10}));
    // Smaller than its caps: the caps shrink, nothing is drawn inverted.
    box->setContentSize({10, 10});
    // Two caps of 10 need 20 units but the box has 10. Without shrinking, the middle would get a
    // width of 10 - 20 = -10 and the right cap would reach past the box.
    for (auto& c : textureDraws()) {
        EXPECT_GE(c.quad.width, 0);
        EXPECT_LE(c.worldBox().maxX(), 10 + 1e-4);
    }
}

TEST_F(DrawableNodeTest, Scale9WithOnlyLeftAndTopCapsStretchesTheRestToTheEdges) {
    // A frame with a tab column 15 wide and a title bar 8 high (insets left 15, top 8, right and
    // bottom 0): the column and bar keep their size, the rest of the picture fills the screen.
    renderer.addImage("frame.png", {40, 30});
    auto frame = Scale9Sprite::create("frame.png", Rect{15, 8, 0, 0}, {100, 60});
    frame->setAnchorPoint({0, 0});
    scene->addChild(frame);
    // The checks on the middle sit inside a condition, so without this flag the test would also
    // pass if that piece were never drawn.
    bool sawMiddle = false;
    for (auto& d : textureDraws()) {
        EXPECT_LE(d.source.maxX(), 40 + 1e-4);
        EXPECT_LE(d.source.maxY(), 30 + 1e-4);
        // Pieces are found by their source, not by index, so the test does not depend on how many
        // strips a zero inset leaves. The middle is 40 - 15 = 25 by 30 - 8 = 22 in the picture and
        // 100 - 15 = 85 by 60 - 8 = 52 on screen.
        if (d.source == Rect{15, 8, 25, 22}) {
            sawMiddle = true;
            EXPECT_EQ(d.worldBox(), (Rect{15, 0, 85, 52}));
        }
        if (d.source.minX() == 0 && d.source.minY() == 0) {
            // The top left cap keeps its 15 x 8 and sits under the top edge, at y 60 - 8 = 52.
            EXPECT_EQ(d.worldBox(), (Rect{0, 52, 15, 8}));
        }
    }
    EXPECT_TRUE(sawMiddle);
}

TEST_F(DrawableNodeTest, LabelMeasuresItsTextAndAlignsItInsideItsDimensions) {
    auto free = Label::create("ab中", "", 20);
    // At size 20 a Latin letter counts as half the size and a Chinese character as the full size:
    // 10 + 10 + 20 = 40.
    EXPECT_EQ(free->contentSize(), (Size{40, 20}));
    auto bounded = Label::create("hi", "", 20, {100, 50}, Label::HAlign::Right, Label::VAlign::Bottom);
    EXPECT_EQ(bounded->contentSize(), (Size{100, 50}));
    bounded->setAnchorPoint({0, 0});
    bounded->setColor({1, 2, 3});
    scene->addChild(bounded);
    auto draws = textureDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, "text:hi");
    // "hi" is 20 wide, so right alignment puts it at 100 - 20 = 80, and bottom alignment at y 0.
    // Just the text's own box is drawn, not the 100 x 50 of the dimensions.
    EXPECT_EQ(draws[0].worldBox(), (Rect{80, 0, 20, 20}));
    EXPECT_EQ(draws[0].tint, (Color4B{1, 2, 3, 255}));
    bounded->setString("longer text");
    EXPECT_EQ(textureDraws().at(0).texture, "text:longer text");
    // Wrapping at the width of the dimensions without a renderer.
    TextStyle style;
    style.size = 10;
    style.dimensions = {20, 0};
    // At size 10 a letter is 5 wide, so 4 fit into 20. The eight letters fill two lines and the
    // line break starts a third, 3 x 10 = 30 high; the height of 0 in the dimensions sets no
    // limit.
    EXPECT_EQ(estimateTextSize("aaaaaaaa\nb", style), (Size{20, 30}));
}

TEST_F(DrawableNodeTest, LabelAtlasCutsEachCharacterFromTheMap) {
    renderer.addImage("digits.png", {50, 30});  // 5 columns x 3 rows of 10 x 10
    auto number = LabelAtlas::create("07:/", "digits.png", 10, 10, '0');
    // The width counts the characters of the string, 4 x 10, including the '/' that is not drawn.
    EXPECT_EQ(number->contentSize(), (Size{40, 10}));
    scene->addChild(number);
    auto draws = textureDraws();
    ASSERT_EQ(draws.size(), 3u);  // '/' lies before the map's first character: skipped
    EXPECT_EQ(draws[0].source, (Rect{0, 0, 10, 10}));
    // An item's number is its distance from '0'. With 5 columns, 7 lies in row 7 / 5 = 1 and
    // column 7 % 5 = 2, hence (20, 10).
    EXPECT_EQ(draws[1].source, (Rect{20, 10, 10, 10}));  // item 7: second row, third column
    EXPECT_EQ(draws[2].source, (Rect{0, 20, 10, 10}));   // ':' is item 10
    EXPECT_EQ(draws[2].worldBox(), (Rect{20, 0, 10, 10}));
    number->setString("5");
    EXPECT_EQ(textureDraws().at(0).worldBox(), (Rect{0, 0, 10, 10}));
}

TEST_F(DrawableNodeTest, BarTimerShowsThePartTheDirectionAsks) {
    // The midpoint is where the bar grows from, and the rate names the axis along which it grows;
    // the other axis stays full. Parts are fractions of the picture with y upwards. Growing from
    // the right at 25 % therefore starts at 1 - 0.25 = 0.75.
    struct Case {
        Vec2 midpoint, rate;
        Rect part;  // at 25 %
    };
    const Case cases[] = {
        {{0, 0.5f}, {1, 0}, {0, 0, 0.25f, 1}},       // left to right
        {{1, 0.5f}, {1, 0}, {0.75f, 0, 0.25f, 1}},   // right to left
        {{0.5f, 1}, {0, 1}, {0, 0.75f, 1, 0.25f}},   // top to bottom
        {{0.5f, 0}, {0, 1}, {0, 0, 1, 0.25f}},       // bottom to top
    };
    for (const auto& c : cases) {
        auto timer = ProgressTimer::create(Sprite::create("bar.png", {200, 20}));
        timer->setType(ProgressTimer::Type::Bar);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(25);
        const Rect p = timer->barPart();
        EXPECT_NEAR(p.minX(), c.part.minX(), 1e-5);
        EXPECT_NEAR(p.minY(), c.part.minY(), 1e-5);
        EXPECT_NEAR(p.size.width, c.part.size.width, 1e-5);
        EXPECT_NEAR(p.size.height, c.part.size.height, 1e-5);
    }
    renderer.addImage("bar.png", {200, 20});
    // No size is given this time, so the 200 x 20 of the image just registered applies and the
    // drawn region can be checked in picture units.
    auto timer = ProgressTimer::create(Sprite::create("bar.png"));
    timer->setType(ProgressTimer::Type::Bar);
    timer->setMidpoint({0, 0.5f});
    timer->setBarChangeRate({1, 0});
    timer->setAnchorPoint({0, 0});
    scene->addChild(timer);
    timer->runAction(ProgressTo::create(1.0, 50));
    clock.advance(0.5);
    // Half of a one second run towards 50 has passed, hence 25. After the second half, 50 % of 200
    // leaves a region 100 wide.
    EXPECT_NEAR(timer->percentage(), 25, 0.01);
    clock.advance(0.5);
    auto draws = textureDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].source, (Rect{0, 0, 100, 20}));
    EXPECT_EQ(draws[0].worldBox(), (Rect{0, 0, 100, 20}));
}

TEST_F(DrawableNodeTest, RadialTimerSweepsClockwiseFromTwelve) {
    auto timer = ProgressTimer::create(Sprite::create("ring.png", {100, 100}));
    // No type is set, so this relies on radial being the default. Points are fractions of the
    // picture with y upwards and the centre at (0.5, 0.5); 25 % is a sweep of 90 degrees.
    timer->setPercentage(25);  // the upper-right quarter
    EXPECT_TRUE(timer->radialCovers({0.6f, 0.9f}));
    EXPECT_TRUE(timer->radialCovers({0.9f, 0.6f}));
    EXPECT_FALSE(timer->radialCovers({0.9f, 0.4f}));
    EXPECT_FALSE(timer->radialCovers({0.4f, 0.9f}));
    timer->setReverseDirection(true);  // the upper-left quarter
    EXPECT_TRUE(timer->radialCovers({0.4f, 0.9f}));
    EXPECT_FALSE(timer->radialCovers({0.6f, 0.9f}));
    // Values above 100 are cut to 100, so the sweep cannot run past a full circle.
    timer->setPercentage(150);
    EXPECT_FLOAT_EQ(timer->percentage(), 100);
    // Drawn as pieces that stay inside the upper-right quarter.
    timer->setReverseDirection(false);
    timer->setPercentage(25);
    timer->setAnchorPoint({0, 0});
    scene->addChild(timer);
    auto draws = textureDraws();
    ASSERT_FALSE(draws.empty());
    float area = 0;
    for (auto& c : draws) {
        EXPECT_GE(c.worldBox().minX(), 50 - 1e-3);
        EXPECT_GE(c.worldBox().minY(), 50 - 1e-3);
        area += c.quad.width * c.quad.height;
    }
    // A quarter of 100 x 100 is 2500. The sum shows that the pieces fill the quarter and do not
    // merely stay inside it; the tolerance allows for an edge built from rectangles.
    EXPECT_NEAR(area, 2500, 100);
}

TEST_F(DrawableNodeTest, ClippingNodeWrapsItsChildrenInTheStencilsRectangle) {
    auto clip = ClippingNode::create();
    auto stencil = Node::create();
    stencil->setContentSize({50, 40});
    stencil->setPosition(10, 20);
    clip->setStencil(stencil);
    // The stencil's position is relative to the clipping node, so the clip starts at 100 + 10 and
    // 100 + 20.
    clip->setPosition(100, 100);
    clip->addChild(Sprite::create("inside.png", {10, 10}));
    scene->addChild(clip);
    scene->addChild(Sprite::create("after.png", {10, 10}));
    frame();
    const auto& calls = renderer.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, Call::Kind::PushClip);
    EXPECT_EQ(calls[0].clip, (Rect{110, 120, 50, 40}));
    EXPECT_EQ(calls[1].texture, "inside.png");
    // The pop must come before the next sibling is drawn, otherwise "after.png" would be clipped
    // too.
    EXPECT_EQ(calls[2].kind, Call::Kind::PopClip);
    EXPECT_EQ(calls[3].texture, "after.png");
    clip->setVisible(false);
    frame();
    // Hiding the node drops its child and both clip calls together, leaving just the sibling's
    // draw. A push without its pop would clip the rest of the frame.
    EXPECT_EQ(renderer.calls().size(), 1u);
}

TEST_F(DrawableNodeTest, FullScreenColourLayerCoversTheWholeVisibleArea) {
    director.setFrameSize({1280, 600});
    scene->addChild(LayerColor::create({0, 0, 0, 150}));
    scene->addChild(LayerColor::create({0, 0, 0, 150}, {400, 250}));
    frame();
    ASSERT_EQ(renderer.calls().size(), 2u);
    // The height of 600 pixels shows 480 units, 1.25 pixels each, so the width shows 1280 / 1.25 =
    // 1024 units. That is 112 more on each side than the 800 in the middle, so the layer must
    // start at -112. The layer with a size of its own starts at 0.
    EXPECT_EQ(renderer.calls()[0].worldBox(), (Rect{-112, 0, 1024, 480}));
    EXPECT_EQ(renderer.calls()[0].tint, (Color4B{0, 0, 0, 150}));
    EXPECT_EQ(renderer.calls()[1].worldBox(), (Rect{0, 0, 400, 250}));
}

TEST_F(DrawableNodeTest, AnimateShowsFramesOnTimeAndCanRestoreTheFirst) {
    auto& frames = SpriteFrameCache::instance();
    for (int i = 0; i < 3; ++i) {
        auto f = std::make_shared<SpriteFrame>();
        f->texturePath = "anim.png";
        f->rect = {static_cast<float>(i * 10), 0, 10, 10};
        f->originalSize = {10, 10};
        frames.addSpriteFrame(f, "f" + std::to_string(i));
    }
    // The unknown name is skipped, not kept as an empty step, so three frames of 0.1 s make a run
    // of 0.3 s.
    auto animation = Animation::createWithFrameNames({"f0", "f1", "missing", "f2"}, 0.1);
    ASSERT_EQ(animation->frames().size(), 3u);
    AnimationCache::instance().addAnimation(animation, "walk");
    auto sprite = Sprite::create("#f0");
    scene->addChild(sprite);
    auto original = sprite->spriteFrame();
    // Set after the animation went into the cache; the last check would see f2 instead of the
    // first frame if the cached one had missed the change.
    animation->setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(AnimationCache::instance().getAnimation("walk")));
    // The moments lie in the middle of a step to stay clear of rounding at its edges: 0.15 s falls
    // in the second frame, 0.25 s in the third, and 0.35 s is past the end.
    clock.advance(0.15);
    EXPECT_EQ(sprite->spriteFrame(), frames.getSpriteFrame("f1"));
    clock.advance(0.1);
    EXPECT_EQ(sprite->spriteFrame(), frames.getSpriteFrame("f2"));
    clock.advance(0.1);
    EXPECT_EQ(sprite->spriteFrame(), original);
}

TEST_F(DrawableNodeTest, ParticleSystemFromADescriptionEmitsAndRemovesItselfWhenDone) {
    const auto file = write("burst.plist", R"(<plist><dict>
        <key>maxParticles</key><integer>20</integer>
        <key>duration</key><real>0.5</real>
        <key>particleLifespan</key><real>0.5</real>
        <key>speed</key><real>100</real>
        <key>angle</key><real>90</real>
        <key>startParticleSize</key><real>8</real>
        <key>textureFileName</key><string>coin.png</string>
    </dict></plist>)");
    auto particles = ParticleSystem::create(file);
    EXPECT_EQ(particles->config().maxParticles, 20);
    // The texture name is resolved against the directory of the description, as for atlases.
    EXPECT_EQ(particles->config().texture, (dir / "coin.png").string());
    particles->setAutoRemoveOnFinish(true);
    scene->addChild(particles);
    clock.advance(0.25);
    EXPECT_GT(particles->particleCount(), 5u);
    EXPECT_LE(particles->particleCount(), 20u);
    auto draws = textureDraws();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].texture, (dir / "coin.png").string());
    EXPECT_GT(draws.back().worldBox().minY(), 0);  // launched upwards
    // In total 1.75 s have passed, beyond 0.5 s of emission plus 0.5 s of life for the last
    // particle. The local pointer keeps the node alive, so its parent can still be asked for after
    // the removal.
    clock.advance(1.5);
    EXPECT_EQ(particles->parent(), nullptr);

    const auto json = write("smoke.json", R"({"maxParticles": 5, "particleLifespan": 1})");
    EXPECT_EQ(ParticleSystem::create(json)->config().maxParticles, 5);
    // A description that cannot be found still gives a node that can be added and updated; it just
    // emits nothing.
    auto none = ParticleSystem::create((dir / "absent.plist").string());
    scene->addChild(none);
    clock.advance(0.5);
    EXPECT_EQ(none->particleCount(), 0u);
}

}  // namespace
