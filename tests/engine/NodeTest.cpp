/*
 * Checks the scene tree through what can be seen from outside: draw calls recorded by the
 * renderer, world coordinates, displayed colours, and the enter and exit hooks. Nodes are added to
 * a running scene, so they enter at once, and a test then draws a frame or advances the clock
 * before it looks at the result. The last test builds two equal sprite trees that are drawn in
 * different ways, puts both through the same changes and compares their draw calls after each one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class NodeTest : public testsupport::EngineTest {
protected:
    // The scene has to be running before nodes are added: only then do they enter and do their
    // timers and actions run.
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
    }
    // Draws a frame first, then lists the textures in the order they were drawn, leaving out other
    // kinds of call.
    std::vector<std::string> drawnTextures() {
        frame();
        std::vector<std::string> out;
        for (auto& c : renderer.calls())
            if (c.kind == testsupport::RecordingRenderer::Call::Kind::Texture) out.push_back(c.texture);
        return out;
    }
    std::shared_ptr<Scene> scene;
};

TEST_F(NodeTest, DrawOrderFollowsZThenInsertionWithTheParentBetweenNegativeAndOtherChildren) {
    auto parent = Sprite::create("parent.png", {10, 10});
    scene->addChild(parent);
    parent->addChild(Sprite::create("z1-first.png", {1, 1}), 1);
    parent->addChild(Sprite::create("z-1.png", {1, 1}), -1);
    parent->addChild(Sprite::create("z1-second.png", {1, 1}), 1);
    parent->addChild(Sprite::create("z0.png", {1, 1}));
    auto moved = Sprite::create("moved.png", {1, 1});
    parent->addChild(moved, 5);
    moved->setLocalZOrder(1);  // re-ordering puts it last among z 1
    auto hidden = Sprite::create("hidden.png", {1, 1});
    // Hiding a node takes its subtree along: the child below is visible itself but must not be
    // drawn either.
    hidden->setVisible(false);
    hidden->addChild(Sprite::create("under-hidden.png", {1, 1}));
    parent->addChild(hidden);
    EXPECT_EQ(drawnTextures(), (std::vector<std::string>{"z-1.png", "parent.png", "z0.png", "z1-first.png",
                                                         "z1-second.png", "moved.png"}));
}

TEST_F(NodeTest, TagsAndNamesAreLookedUpAmongDirectChildren) {
    auto a = Node::create();
    auto b = Node::create();
    scene->addChild(a, 0, 10);
    a->addChild(b, 0, 10);  // the same tag under another parent
    b->setName("inner");
    EXPECT_EQ(scene->getChildByTag(10), a);
    EXPECT_EQ(a->getChildByTag(10), b);
    // The node of that name is a grandchild of the scene, and the search does not go down that
    // far.
    EXPECT_EQ(scene->getChildByName("inner"), nullptr);
    EXPECT_EQ(a->getChildByName("inner"), b);
    scene->removeChildByTag(10);
    EXPECT_EQ(scene->getChildByTag(10), nullptr);
    EXPECT_EQ(a->parent(), nullptr);
}

// The second addChild changes neither parent. To move a node, take it from its old parent first.
TEST_F(NodeTest, AddingANodeThatHasAParentIsRefused) {
    auto a = Node::create(), b = Node::create(), child = Node::create();
    a->addChild(child);
    b->addChild(child);
    EXPECT_EQ(child->parent(), a.get());
    EXPECT_EQ(b->childCount(), 0u);
}

TEST_F(NodeTest, TransformsPlaceTheAnchorAtThePositionAndRoundTrip) {
    auto parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    scene->addChild(parent);
    auto child = Node::create();
    child->setContentSize({40, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    child->setRotation(90);  // clockwise
    parent->addChild(child);

    // The anchor (20, 10) sits at the position, 10,10 in the parent -> 120,70 in the world.
    EXPECT_NEAR(child->convertToWorldSpace({20, 10}).x, 120, 1e-4);
    EXPECT_NEAR(child->convertToWorldSpace({20, 10}).y, 70, 1e-4);
    // Clockwise: the node's +x points down in the world.
    const Vec2 right = child->convertToWorldSpace({30, 10});
    // The point is 10 to the right of the anchor. A clockwise quarter turn makes that 10 down, the
    // parent's scale of 2 makes it 20, and 70 - 20 = 50.
    EXPECT_NEAR(right.x, 120, 1e-4);
    EXPECT_NEAR(right.y, 50, 1e-4);
    // An arbitrary point away from the anchor, so that rotation, scale and offset all have to be
    // undone.
    const Vec2 back = child->convertToNodeSpace(child->convertToWorldSpace({3, 7}));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 7, 1e-4);
    // Turned a quarter, the 40 x 20 box is 20 x 40 in the parent.
    const Rect box = child->boundingBox();
    EXPECT_NEAR(box.size.width, 20, 1e-4);
    EXPECT_NEAR(box.size.height, 40, 1e-4);
    // The box is in the parent's space, so the parent's scale does not count. Around the position
    // 10,10 it reaches from 0 to 20 across and from -10 to 30 up.
    EXPECT_NEAR(box.minX(), 0, 1e-4);
    EXPECT_NEAR(box.minY(), -10, 1e-4);
}

TEST_F(NodeTest, IgnoredAnchorPlacesTheOriginYetScalesAboutTheAnchor) {
    auto layer = Layer::create();
    layer->setContentSize({100, 100});
    layer->setPosition(10, 0);
    scene->addChild(layer);
    EXPECT_EQ(layer->convertToWorldSpace({0, 0}), (Vec2{10, 0}));
    // The scale holds the middle of the layer still, which is at 10 + 50 = 60 across and 50 up.
    // The origin, 50 away from it on both axes, is now 25 away: 60 - 25 = 35 and 50 - 25 = 25.
    layer->setScale(0.5f);
    const Vec2 origin = layer->convertToWorldSpace({0, 0});
    EXPECT_NEAR(origin.x, 35, 1e-4);
    EXPECT_NEAR(origin.y, 25, 1e-4);
}

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhereSwitchedOn) {
    auto outer = Sprite::create("outer.png", {1, 1});
    auto middle = Sprite::create("middle.png", {1, 1});
    auto inner = Sprite::create("inner.png", {1, 1});
    scene->addChild(outer);
    outer->addChild(middle);
    middle->addChild(inner);
    outer->setOpacity(128);
    middle->setOpacity(128);
    outer->setColor({255, 0, 0});

    // The switch belongs to the parent and governs what it passes down: middle now dims inner,
    // while outer still leaves middle alone.
    middle->setCascadeOpacityEnabled(true);  // outer does not cascade
    EXPECT_EQ(middle->displayedOpacity(), 128);
    EXPECT_EQ(inner->displayedOpacity(), 128);
    outer->setCascadeOpacityEnabled(true);
    outer->setCascadeColorEnabled(true);
    // 128 * 128 / 255 is about 64.
    EXPECT_EQ(middle->displayedOpacity(), 64);
    EXPECT_EQ(inner->displayedOpacity(), 64);  // its own 255 times middle's displayed 64
    EXPECT_EQ(middle->displayedColor(), (Color3B{255, 0, 0}));
    EXPECT_EQ(inner->displayedColor(), (Color3B{255, 255, 255}));  // middle does not cascade colour

    frame();
    // Throws if the texture was not drawn, so a missing sprite fails the test instead of going
    // unnoticed.
    auto tintOf = [&](const std::string& path) { return renderer.drawsOf(path).at(0).tint; };
    EXPECT_EQ(tintOf("outer.png"), (Color4B{255, 0, 0, 128}));
    EXPECT_EQ(tintOf("middle.png"), (Color4B{255, 0, 0, 64}));
    EXPECT_EQ(tintOf("inner.png"), (Color4B{255, 255, 255, 64}));

    // A fade on a cascading parent dims the whole subtree.
    outer->runAction(FadeOut::create(0.5));
    // The full length of the fade: outer is at 0, which makes middle's displayed opacity 0 and
    // inner's with it.
    clock.advance(0.5);
    EXPECT_EQ(inner->displayedOpacity(), 0);
}

TEST_F(NodeTest, EnterAndExitReachTheSubtreeAndHooksMayChangeTheTree) {
    std::vector<std::string> log;
    auto parent = Node::create();
    auto a = Node::create(), b = Node::create();
    parent->addChild(a);
    parent->addChild(b);
    parent->setOnEnterCallback([&] { log.push_back("parent+"); });
    a->setOnEnterCallback([&] {
        log.push_back("a+");
        // The parent is going through its children at this moment, so that walk has to cope with a
        // shorter list and must not enter b any more.
        b->removeFromParent();  // a sibling goes while the parent is entering its children
    });
    b->setOnEnterCallback([&] { log.push_back("b+"); });
    a->setOnExitCallback([&] { log.push_back("a-"); });
    scene->addChild(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"parent+", "a+"}));
    EXPECT_TRUE(a->isRunning());
    EXPECT_FALSE(b->isRunning());
    // Removing the parent also takes its child out of the running scene, so a gets its exit hook
    // without being removed itself.
    parent->removeFromParent();
    EXPECT_EQ(log.back(), "a-");
    EXPECT_FALSE(a->isRunning());
}

TEST_F(NodeTest, RemoveAllChildrenEndsTheirWorkAndLeavesThemUsable) {
    auto a = Node::create();
    scene->addChild(a);
    int fired = 0;
    a->scheduleOnce([&] { ++fired; }, 0.1);
    a->runAction(MoveBy::create(1, {10, 0}));
    // Removal ends timers and actions as well, but the node lives on because the test still holds
    // a pointer to it.
    scene->removeAllChildren();
    EXPECT_EQ(scene->childCount(), 0u);
    EXPECT_EQ(a->numberOfRunningActions(), 0u);
    // Far beyond the delay of 0.1, so a timer that survived the removal would have fired by now.
    clock.advance(0.5);
    EXPECT_EQ(fired, 0);
    scene->addChild(a);  // re-added after cleanup: new work runs
    a->scheduleOnce([&] { ++fired; }, 0.1);
    clock.advance(0.2);
    EXPECT_EQ(fired, 1);
}

TEST_F(NodeTest, CascadeBoundingBoxCoversVisibleDescendantsInWorldSpace) {
    auto panel = Node::create();
    panel->setContentSize({100, 50});
    panel->setPosition(10, 10);
    scene->addChild(panel);
    auto sticking = Node::create();
    sticking->setContentSize({20, 20});
    sticking->setPosition(90, 40);
    panel->addChild(sticking);
    auto hidden = Node::create();
    hidden->setContentSize({500, 500});
    hidden->setVisible(false);
    panel->addChild(hidden);
    // The panel covers 10 to 110 across and 10 to 60 up. The sticking child ends at 90 + 20 = 110
    // and 40 + 20 = 60 inside the panel, which is 120 and 70 in the world, so the union measures
    // 110 x 60. The hidden 500 x 500 child does not count.
    EXPECT_EQ(panel->cascadeBoundingBox(), (Rect{10, 10, 110, 60}));
}


// Plain sprites are drawn straight from their frame records by the parent; a subclass goes
// through its own visit and draw. Two copies of one tree, one of each kind, must draw the
// same calls after every change that reaches a record: geometry, look, image, children.
class OwnDrawSprite : public Sprite {
public:
    // Has to build the subclass itself: the inherited create would return a plain Sprite, and both
    // trees would then be drawn the same way.
    static std::shared_ptr<OwnDrawSprite> create(const std::string& source, Size size) {
        auto s = std::make_shared<OwnDrawSprite>();
        s->setTexture(source, size);
        return s;
    }
};

// The leaves are kept in the order they were made, so a change can name one by index even after it
// was re-ordered or removed from the tree.
struct SpriteTree {
    NodePtr root;
    std::vector<std::shared_ptr<Sprite>> leaves;
};

// The two trees differ only in the class of the leaves and in the texture prefix, which later
// tells their draw calls apart.
template <class S>
SpriteTree makeSpriteTree(const std::string& prefix) {
    SpriteTree t;
    t.root = Node::create();
    t.root->setPosition(100, 50);
    for (int i = 0; i < 5; ++i) {
        auto leaf = S::create(prefix + "leaf" + std::to_string(i) + ".png", {10.0f + i, 8});
        leaf->setPosition(static_cast<float>(i) * 12, static_cast<float>(i % 2) * 5);
        // Gives z values of -1, 0, 1, -1, 0, so the draw order differs from the order of adding
        // and has ties in it.
        t.root->addChild(leaf, i % 3 - 1);
        t.leaves.push_back(leaf);
    }
    return t;
}

TEST_F(NodeTest, PlainSpritesDrawLikeSpritesThatDrawThemselvesThroughEveryChange) {
    // One image of the same size for each tree; a later change switches a leaf to it without
    // giving a size.
    renderer.addImage("a/real.png", {30, 20});
    renderer.addImage("b/real.png", {30, 20});
    SpriteTree a = makeSpriteTree<Sprite>("a/"), b = makeSpriteTree<OwnDrawSprite>("b/");
    scene->addChild(a.root);
    scene->addChild(b.root);

    using Change = std::function<void(SpriteTree&, const std::string& prefix)>;
    // The changes add up, since the trees are not rebuilt between them; each step starts from what
    // the earlier ones left.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"as built", [](SpriteTree&, const std::string&) {}},
        {"moved", [](SpriteTree& t, const std::string&) { t.leaves[1]->setPosition(40, 30); }},
        {"rotated and scaled",
         [](SpriteTree& t, const std::string&) {
             t.leaves[2]->setRotation(30);
             t.leaves[2]->setScale(1.5f, 0.5f);
         }},
        {"flipped", [](SpriteTree& t, const std::string&) { t.leaves[3]->setFlippedX(true); }},
        {"tinted under a cascading parent",
         [](SpriteTree& t, const std::string&) {
             t.root->setCascadeOpacityEnabled(true);
             t.root->setCascadeColorEnabled(true);
             t.root->setOpacity(128);
             t.root->setColor({200, 100, 50});
             t.leaves[0]->setColor({10, 20, 30});
             t.leaves[0]->setOpacity(100);
         }},
        {"hidden", [](SpriteTree& t, const std::string&) { t.leaves[4]->setVisible(false); }},
        {"re-ordered, removed and added",
         [](SpriteTree& t, const std::string& prefix) {
             t.leaves[0]->setLocalZOrder(5);
             t.leaves[1]->removeFromParent();
             // A plain Sprite in both trees, so the second tree mixes the two ways of drawing from
             // here on.
             auto late = Sprite::create(prefix + "late.png", {4, 4});
             late->setPosition(3, 3);
             t.root->addChild(late, -2);
         }},
        {"new image and stretched",
         [](SpriteTree& t, const std::string& prefix) {
             t.leaves[2]->setTexture(prefix + "real.png");
             t.leaves[3]->setContentSize({50, 5});
         }},
        {"a leaf with a child", [](SpriteTree& t, const std::string& prefix) {
             // An earlier step hid this leaf, and its child would not be drawn under a hidden
             // parent.
             t.leaves[4]->setVisible(true);
             t.leaves[4]->addChild(Sprite::create(prefix + "child.png", {2, 2}));
         }},
    };

    using Call = testsupport::RecordingRenderer::Call;
    // Picks out one tree's texture calls and cuts the prefix off, so that "a/leaf0.png" and
    // "b/leaf0.png" compare as equal.
    auto drawsOfTree = [&](const std::string& prefix) {
        std::vector<Call> out;
        for (auto c : renderer.calls()) {
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the name begins with the prefix.
            if (c.kind != Call::Kind::Texture || c.texture.rfind(prefix, 0) != 0) continue;
            // Works on a copy, because the loop takes each call by value; the renderer's record
            // keeps the full name.
            c.texture = c.texture.substr(prefix.size());
            // Both trees sit at the same place, so their world transforms match.
            out.push_back(c);
        }
        return out;
    };
    for (auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change(a, "a/");
        change(b, "b/");
        frame();
        const auto drawnA = drawsOfTree("a/"), drawnB = drawsOfTree("b/");
        // Has to stop the test on a difference, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(drawnA.size(), drawnB.size());
        // Two empty lists would compare as equal and prove nothing.
        ASSERT_FALSE(drawnA.empty());
        for (std::size_t i = 0; i < drawnA.size(); ++i) {
            SCOPED_TRACE(drawnA[i].texture);
            EXPECT_EQ(drawnA[i].texture, drawnB[i].texture);
            EXPECT_EQ(drawnA[i].source, drawnB[i].source);
            EXPECT_EQ(drawnA[i].quad, drawnB[i].quad);
            EXPECT_EQ(drawnA[i].tint, drawnB[i].tint);
            EXPECT_EQ(drawnA[i].flipX, drawnB[i].flipX);
            const AffineTransform& ta = drawnA[i].toWorld;
            const AffineTransform& tb = drawnB[i].toWorld;
            // Compared exactly, with no tolerance: both ways of drawing have to arrive at the same
            // floats.
            EXPECT_EQ((std::vector<float>{ta.a, ta.b, ta.c, ta.d, ta.tx, ta.ty}),
                      (std::vector<float>{tb.a, tb.b, tb.c, tb.d, tb.tx, tb.ty}));
        }
    }
}

}  // namespace
