// The SDL2 backend keeps the finished frame and draws again only where this frame's draw
// calls differ from the last one's. These tests draw the same frames through a renderer that
// does and one that draws everything, and demand the same pixels after every change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Actions.h"
#include "engine/Clock.h"
#include "engine/ParticleSystem.h"
#include "support/PngImage.h"

using engine::AffineTransform;
using engine::Color4B;
using engine::Rect;
using engine::Renderer;
using engine::Size;
using test_support::loadPng;
using test_support::PngImage;

namespace {

constexpr Color4B kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// Multiplies a translation, a turn and a scale, in that order. With the defaults the last two
// factors are the identity, so at(x, y) only moves and at(0, 0, d) only turns. Degrees become
// radians here: 33 is about 0.576.
AffineTransform at(float x, float y, float degrees = 0, float sx = 1, float sy = 1) {
    const float r = degrees * 3.14159265f / 180;
    return AffineTransform{1, 0, 0, 1, x, y} * AffineTransform{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0} *
           AffineTransform{sx, 0, 0, sy, 0, 0};
}

// One draw call of a test frame. Images are named, so each renderer draws its own copy.
struct Op {
    // Frames are written as positional lists (kind, name, transform, quad, tint, source, flips),
    // so a field added in the middle would shift the values after it.
    enum Kind { Image, Fill, Text, PushClip, PopClip } kind = Image;
    std::string name;  // image path or text
    AffineTransform toWorld;
    Size quad{60, 40};
    Color4B tint = kWhite;
    Rect source;
    bool flipX = false, flipY = false;
    Rect clip;
};
using Frame = std::vector<Op>;

// Plays op lists through one offscreen renderer of its own and keeps the textures made there, so
// two painters can draw the same frame without sharing anything.
class Painter {
public:
    explicit Painter(bool changesOnly, int width, int height) {
        engine::RenderSettings settings;
        settings.width = width;
        settings.height = height;
        settings.offscreen = true;
        settings.drawChangesOnly = changesOnly;
        renderer = engine::makeSdlRenderer(settings);
    }
    // Draws one whole frame. Nothing here balances the clips: a list with a PushClip has to bring
    // its own PopClip.
    void draw(const Frame& frame, Color4B clear = kBlack) {
        renderer->beginFrame(clear);
        for (const Op& op : frame) {
            switch (op.kind) {
            case Op::Image:
                renderer->drawTexture(*image(op.name, op.quad), op.source, op.toWorld, op.quad, op.tint, op.flipX,
                                      op.flipY);
                break;
            case Op::Fill:
                renderer->fillRect(op.toWorld, op.quad, op.tint);
                break;
            case Op::Text: {
                // A reference to the map's slot, so a string is rendered once and later frames
                // pass the same texture again. The text is stretched to the op's quad, whatever
                // size it was rendered at.
                auto& t = texts[op.name];
                if (!t) {
                    engine::TextStyle style;
                    style.size = 18;
                    t = renderer->text().render(op.name, style);
                }
                renderer->drawTexture(*t, {}, op.toWorld, op.quad, op.tint);
                break;
            }
            case Op::PushClip:
                renderer->pushClip(op.clip);
                break;
            case Op::PopClip:
                renderer->popClip();
                break;
            }
        }
        renderer->endFrame();
    }
    // Textures are keyed by path alone: the quad counts only at the first load. A sprite that
    // later grows from 37 x 23 to 52.3 x 31.9 still draws the texture it had.
    engine::TexturePtr image(const std::string& path, Size quad) {
        auto& t = images[path];
        if (!t) t = renderer->loadTexture(path, quad);
        return t;
    }
    // Declared before the maps: members are destroyed in reverse order, so the textures are
    // released while their renderer still exists.
    std::unique_ptr<Renderer> renderer;
    std::map<std::string, engine::TexturePtr> images, texts;
};

// The first pixel where two frames differ, or "" when they are the same.
std::string firstDifference(const PngImage& a, const PngImage& b) {
    // Must come first, as the loops below read both images within the bounds of the first.
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(a.at(x, y) == b.at(x, y))) {
                auto c = [](Color4B p) {
                    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
                           std::to_string(p.a);
                };
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + c(a.at(x, y)) + " against " +
                       c(b.at(x, y));
            }
    return "";
}

class ChangedAreas : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Only when unset, so a driver chosen by the caller wins. It has to happen before the
        // first renderer is made.
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        dir = test_support::testOutputDir("changed-areas");
        // Odd sizes and partial alpha, so scaling and blending show any slip.
        gradient = dir + "/gradient.png";
        // Alpha runs from 120 to 255, so each pixel blends and none vanishes: at (36, 22) it is
        // 120 + 246 % 136 = 230. Blue, x * y, passes 255 and wraps in the cast.
        ASSERT_TRUE(test_support::writePng(gradient, 37, 23, [](int x, int y) {
            return Color4B{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), static_cast<uint8_t>(x * y),
                           static_cast<uint8_t>(120 + (x * 5 + y * 3) % 136)};
        }));
        backdrop = dir + "/backdrop.png";
        ASSERT_TRUE(test_support::writePng(backdrop, 100, 60, [](int x, int y) {
            return Color4B{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(60 + y), static_cast<uint8_t>((x ^ y) * 3),
                           255};
        }));
    }

    // Saves the painter's last finished frame and reads it back. The old file goes first, so a
    // failed save can't pass off an earlier picture as this one; the callers then stop on
    // loaded().
    PngImage shot(Painter& p, const std::string& name) {
        const std::string path = dir + "/" + name;
        std::filesystem::remove(path);
        EXPECT_TRUE(engine::saveFramePng(*p.renderer, path));
        return loadPng(path);
    }

    static inline std::string dir, gradient, backdrop;
};

// A lobby-like frame: a scaled backdrop, sprites upright, turned, flipped and sheared,
// tinted boxes, text, a missing image, and a clipped strip.
Frame baseFrame(const std::string& gradient, const std::string& backdrop) {
    // The changes in the first test address these ops by index, so their order matters: 0
    // backdrop, 1 box, 2 upright, 3 turned, 4 flipped, 5 sheared, 6 text, 7 missing image, 8 to 11
    // the clipped strip, 12 part of an image.
    Frame f;
    f.push_back({Op::Image, backdrop, at(0, 0), {800, 480}});
    f.push_back({Op::Fill, "", at(40, 300), {200, 120}, {20, 40, 200, 160}});
    f.push_back({Op::Image, gradient, at(60.3f, 310.7f), {75.5f, 47.2f}});
    f.push_back({Op::Image, gradient, at(300, 200, 33), {90, 60}});
    f.push_back({Op::Image, gradient, at(420.5f, 120.25f), {37, 23}, {255, 200, 100, 180}, {}, true, false});
    f.push_back({Op::Image, gradient, at(500, 300) * AffineTransform{1, 0, 0.4f, 1, 0, 0}, {80, 50}});
    f.push_back({Op::Text, "筹码 12345", at(100, 80), {110, 24}, {255, 220, 0, 255}});
    f.push_back({Op::Image, "art/no-such-picture.png", at(600, 60), {150, 90}});
    Op clip{Op::PushClip};
    clip.clip = Rect(200, 20, 180, 70);
    f.push_back(clip);
    // Spans x 190 to 310 and y 10 to 100, so the clip, 200 to 380 by 20 to 90, cuts it on three
    // sides.
    f.push_back({Op::Image, gradient, at(190, 10), {120, 90}});
    f.push_back({Op::Fill, "", at(330, 40, 10), {80, 30}, {255, 0, 0, 128}});
    f.push_back({Op::PopClip});
    f.push_back({Op::Image, gradient, at(250.4f, 250.6f, 0, 1.7f, 1.3f), {40, 30}, kWhite, Rect(5, 3, 20, 15)});
    return f;
}

TEST_F(ChangedAreas, EveryChangeGivesTheSamePixelsAsDrawingEverything) {
    // Both painters live through all the changes. A new one for each step would have no last frame
    // to compare with, and the kept path would go untested.
    Painter kept(true, 640, 384), whole(false, 640, 384);
    ASSERT_TRUE(kept.renderer && whole.renderer);
    Frame frame = baseFrame(gradient, backdrop);
    // Each change applies to the frame as the rows before left it.
    struct Change {
        const char* name;
        std::function<void(Frame&)> apply;
        Color4B clear = kBlack;
    } changes[] = {
        {"nothing", [](Frame&) {}},
        {"move an upright sprite by a fraction of a pixel", [](Frame& f) { f[2].toWorld.tx += 0.37f; }},
        {"move it across the clipped strip", [](Frame& f) { f[2].toWorld = at(210.2f, 60.9f); }},
        {"turn the turned sprite", [](Frame& f) { f[3].toWorld = at(300, 200, 47); }},
        {"grow the flipped sprite", [](Frame& f) { f[4].quad = {52.3f, 31.9f}; }},
        {"fade and tint", [](Frame& f) { f[4].tint = {90, 255, 255, 60}; }},
        {"flip the other way", [](Frame& f) { f[4].flipX = false, f[4].flipY = true; }},
        {"shear further", [](Frame& f) { f[5].toWorld = at(500, 300) * AffineTransform{1, 0.2f, 0.7f, 1, 0, 0}; }},
        {"new text", [](Frame& f) { f[6].name = "筹码 99"; }},
        {"move the missing image", [](Frame& f) { f[7].toWorld.tx -= 13.5f; }},
        {"widen the clip", [](Frame& f) { f[8].clip = Rect(150, 0, 300, 120); }},
        {"turn the clipped box", [](Frame& f) { f[10].toWorld = at(330, 40, 25); }},
        {"another part of the image", [](Frame& f) { f[12].source = Rect(12, 6, 20, 15); }},
        {"hide a sprite", [](Frame& f) { f.erase(f.begin() + 5); }},
        {"show it again on top", [&](Frame& f) { f.push_back({Op::Image, gradient, at(480, 280, 0, 1.2f, 1.2f), {80, 50}}); }},
        {"two overlapping sprites swap order", [](Frame& f) { std::swap(f[1], f[2]); }},
        // With a change before and after, so the lists are aligned in between.
        {"a burst of small sprites in the middle",
         [&](Frame& f) {
             // Each insert lands in front of the one before, so the sprite of i = 6 ends at index
             // 4 and that of i = 0 at index 10.
             for (int i = 0; i < 7; ++i)
                 f.insert(f.begin() + 4, {Op::Image, gradient, at(100 + i * 61.7f, 150 + i * 9.3f, i * 20.0f), {12, 8}});
             f[1].tint.a = 200;
             f.back().toWorld.ty += 2;
         }},
        {"some of them gone, others moved",
         [](Frame& f) {
             // Indices 5 to 7 hold the sprites of i = 5, 4 and 3; the other four stay. The two
             // lines below change an op on either side of the gap again.
             f.erase(f.begin() + 5, f.begin() + 8);
             f[1].tint.a = 160;
             f.back().toWorld.ty -= 2;
         }},
        {"many sprites change at once",
         [](Frame& f) {
             // Clips, boxes and text stay put while the images move, the backdrop too, so the
             // change reaches over the whole screen.
             for (Op& op : f)
                 if (op.kind == Op::Image) op.toWorld.tx += 1.25f;
         }},
        {"the backdrop scrolls off the left edge", [](Frame& f) { f[0].toWorld.tx = -37.6f; }},
        {"another clear colour", [](Frame&) {}, {30, 10, 50, 255}},
    };
    int step = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(frame);
        kept.draw(frame, change.clear);
        whole.draw(frame, change.clear);
        const std::string name = "step-" + std::to_string(step++);
        PngImage a = shot(kept, name + "-kept.png"), b = shot(whole, name + "-whole.png");
        // Stops the test, since an image that did not load has no pixels to compare. The
        // comparison itself is an EXPECT, so one bad change doesn't hide the later ones.
        ASSERT_TRUE(a.loaded() && b.loaded());
        EXPECT_EQ(firstDifference(a, b), "");
    }
}

// A turning image under two changed areas at once (a spinning ring crossed by a scrolling
// strip, as in the lobby), whose overlap is drawn in one of them only: frame by frame, while
// it turns, stops, moves, fades and grows, the kept frame must equal the frame drawn whole.
TEST_F(ChangedAreas, AnImageTurningUnderTwoAreasDrawsTheSameFramesEitherWay) {
    Painter kept(true, 640, 384), whole(false, 640, 384);
    ASSERT_TRUE(kept.renderer && whole.renderer);
    Frame frame;
    frame.push_back({Op::Image, backdrop, at(0, 0), {800, 480}});
    frame.push_back({Op::Image, gradient, at(330.3f, 240.6f, 10), {90.4f, 61.2f}});
    // Sinks by 1.5 before each draw, in every step: over the 17 frames it goes from y 270 to
    // 244.5.
    frame.push_back({Op::Fill, "", at(40, 270), {700, 8}, {250, 240, 20, 170}});
    struct Step {
        const char* name;
        int frames;
        // Applied once a frame to the transform the last frame left, so five frames turn the image
        // by 21.5 degrees, from 10 to 31.5.
        std::function<void(Frame&)> apply;
    } steps[] = {
        {"turning while the strip scrolls across it", 5, [](Frame& f) { f[1].toWorld = f[1].toWorld * at(0, 0, 4.3f); }},
        {"the turn stops, the strip goes on", 3, [](Frame&) {}},
        {"turning again and moving", 3,
         [](Frame& f) { f[1].toWorld = at(1.7f, -0.6f) * f[1].toWorld * at(0, 0, -6.1f); }},
        {"turning and fading", 3,
         [](Frame& f) {
             f[1].toWorld = f[1].toWorld * at(0, 0, 3.7f);
             // Three frames take alpha from 255 to 215, 175 and 135, well clear of wrapping below
             // zero.
             f[1].tint.a = static_cast<std::uint8_t>(f[1].tint.a - 40);
         }},
        {"turning and growing", 3,
         [](Frame& f) {
             f[1].toWorld = f[1].toWorld * at(0, 0, 5.2f);
             f[1].quad = {f[1].quad.width * 1.1f, f[1].quad.height * 1.1f};
         }},
    };
    int shot_ = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int n = 0; n < step.frames; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            step.apply(frame);
            frame[2].toWorld.ty -= 1.5f;
            kept.draw(frame);
            whole.draw(frame);
            // Two names in turn: when the assertion below stops the test, the pictures of the
            // differing frame and of the one before it are both still there.
            const std::string name = "turning-" + std::to_string(shot_++ % 2);
            PngImage a = shot(kept, name + "-kept.png"), b = shot(whole, name + "-whole.png");
            ASSERT_TRUE(a.loaded() && b.loaded());
            ASSERT_EQ(firstDifference(a, b), "");
        }
    }
}

// Nodes and actions through the director: a turning ring, a pulsing light, a particle
// flame and a counting label, drawn for a second by both renderers, frame for frame.
TEST_F(ChangedAreas, AnAnimatedSceneDrawsTheSameFramesEitherWay) {
    engine::Director& director = engine::Director::instance();
    // The director is shared by the whole process, so it is reset here and again at the end, while
    // the clock still exists.
    director.reset();
    engine::FakeClock clock;
    director.setClock(clock);
    Painter kept(true, 640, 384), whole(false, 640, 384);
    ASSERT_TRUE(kept.renderer && whole.renderer);

    std::vector<std::shared_ptr<engine::Label>> counters;
    // Builds one copy of the scene with its own renderer set on the director; the loop below
    // visits it with that same renderer. Both copies must be built alike, or the frames differ for
    // reasons that have nothing to do with changed areas.
    auto build = [&](Renderer& r) {
        director.setRenderer(&r);
        auto scene = engine::Scene::create();
        auto back = engine::Sprite::create(backdrop);
        back->setAnchorPoint({0, 0});
        back->setScale(8);
        scene->addChild(back);
        auto ring = engine::Sprite::create(gradient);
        ring->setPosition({200, 240});
        ring->setScale(2.5f);
        // 360 degrees in 1.3 seconds is about 9.2 degrees a frame, so the ring is at a new angle
        // in each of the 30 frames.
        ring->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.3, 360)));
        scene->addChild(ring);
        auto light = engine::Sprite::create(gradient);
        light->setPosition({520.5f, 130.3f});
        // The four parts last 1.2 seconds together; the second played here covers the first three.
        light->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::ScaleTo::create(0.4, 1.8f), engine::FadeTo::create(0.3, 90), engine::ScaleTo::create(0.3, 1),
             engine::FadeTo::create(0.2, 255)})));
        scene->addChild(light);
        // The frames can match only if both flames emit the same particles for the same clock
        // steps, in spite of the variances below.
        engine::ParticleConfig flame;
        flame.texture = gradient;
        flame.maxParticles = 40;
        flame.life = 0.6, flame.lifeVar = 0.3;
        flame.speed = 60, flame.speedVar = 20, flame.angleVar = 25;
        flame.startSize = 14, flame.startSizeVar = 6, flame.endSize = 3;
        flame.startSpinVar = 90;
        flame.positionVar = {12, 3};
        auto fire = engine::ParticleSystem::create(flame);
        fire->setPosition({400, 100});
        scene->addChild(fire);
        auto counter = engine::Label::create("0", "", 20);
        counter->setPosition({650, 400});
        scene->addChild(counter);
        counters.push_back(counter);
        return scene;
    };
    // Declared after the painters, so the scenes are destroyed first, while both renderers exist.
    auto sceneKept = build(*kept.renderer);
    auto sceneWhole = build(*whole.renderer);
    director.setRenderer(nullptr);
    // Neither scene is run by the director, so they are entered by hand, both before the clock
    // first moves, to start at the same time.
    sceneKept->onEnter();
    sceneWhole->onEnter();
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        clock.advance(1.0 / 30);
        // Frames 3, 10, 17 and 24 set new text (411, 1370, 2329, 3288) in both labels; in between,
        // the labels stay as they are.
        if (frame % 7 == 3)
            for (auto& c : counters) c->setString(std::to_string(frame * 137));
        // The clock has already moved for this frame, so both scenes are drawn at the same moment.
        for (auto [scene, painter] : {std::pair{sceneKept.get(), &kept}, std::pair{sceneWhole.get(), &whole}}) {
            painter->renderer->beginFrame(kBlack);
            scene->visit(*painter->renderer, AffineTransform{}, 255);
            painter->renderer->endFrame();
        }
        PngImage a = shot(kept, "scene-kept.png"), b = shot(whole, "scene-whole.png");
        ASSERT_TRUE(a.loaded() && b.loaded());
        ASSERT_EQ(firstDifference(a, b), "");
    }
    sceneKept->onExit();
    sceneWhole->onExit();
    director.reset();
}

}  // namespace
