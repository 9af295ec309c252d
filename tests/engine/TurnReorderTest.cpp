// The turn about the vertical axis and the reordering step that card animations use.

#include <gtest/gtest.h>

#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/ReorderSelf.h"
#include "engine/VerticalTurn.h"

namespace {

using engine::VerticalTurn;

TEST(VerticalTurn, WidthFollowsTheAngleAndAFullTurnEndsAsItStarted) {
    auto card = engine::Node::create();
    card->setScale(0.8f);
    auto turn = VerticalTurn::create(1.2, 360);
    turn->startWithTarget(card.get());
    struct Case {
        double elapsed;
        float scaleX;
    };
    // 0.3 s of 1.2 s is a quarter turn: edge-on; half way the back faces us (mirrored).
    const Case cases[] = {{0.0, 0.8f}, {0.3, 0.0f}, {0.3, -0.8f}, {0.6, 0.8f}};
    for (const Case& k : cases) {
        turn->step(k.elapsed);
        EXPECT_NEAR(card->scaleX(), k.scaleX, 1e-4) << "after " << turn->elapsed() << " s";
    }
    EXPECT_TRUE(turn->isDone());
    EXPECT_FLOAT_EQ(card->scaleY(), 0.8f) << "the height never changes";

    auto half = VerticalTurn::create(1.0, 90);  // stopped early: lands on its end pose
    half->startWithTarget(card.get());
    half->step(0.2);
    half->stop();
    EXPECT_NEAR(card->scaleX(), 0.0f, 1e-4);
}

TEST(ReorderSelf, BringsTheNodeForwardAtItsPlaceInASequence) {
    auto parent = engine::Node::create();
    auto a = engine::Node::create(), b = engine::Node::create();
    parent->addChild(a, 1);
    parent->addChild(b, 2);
    auto steps = engine::Sequence::create({engine::DelayTime::create(0.18), engine::ReorderSelf::create(5)});
    steps->startWithTarget(a.get());
    steps->step(0.1);
    EXPECT_EQ(a->localZOrder(), 1);
    steps->step(0.1);
    EXPECT_EQ(a->localZOrder(), 5);
    EXPECT_EQ(parent->children().back(), a) << "drawn above its sibling now";
}

}  // namespace
