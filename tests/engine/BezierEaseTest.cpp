// The Bezier flight and the exponential ease-out that chip flights use.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/BezierTo.h"
#include "engine/EaseExponentialOut.h"
#include "engine/Node.h"

namespace {

using engine::BezierConfig;
using engine::BezierTo;
using engine::EaseExponentialOut;
using engine::Vec2;

// The config holds two control points and then the end; the start is passed separately. The four
// points are weighted (1-t)^3, 3(1-t)^2 t, 3(1-t)t^2 and t^3. At t 0.5 that is 1/8, 3/8, 3/8, 1/8,
// so x = 37.5 + 12.5 = 50 and y = 200 * 3/8 = 75.
TEST(BezierTo, PassesThroughItsEndsAndWeighsTheControlPoints) {
    const BezierConfig c{{0, 0}, {100, 200}, {100, 0}};
    struct Case {
        double t;
        Vec2 expected;
    };
    // Start (0, 0) = first control point, as a chip flight sets it.
    const Case cases[] = {{0, {0, 0}}, {1, {100, 0}}, {0.5, {50, 75}}, {0.25, {15.625f, 28.125f}}};
    for (const Case& k : cases) {
        const Vec2 p = BezierTo::pointAt({0, 0}, c, k.t);
        EXPECT_NEAR(p.x, k.expected.x, 1e-3) << "t " << k.t;
        EXPECT_NEAR(p.y, k.expected.y, 1e-3) << "t " << k.t;
    }
}

TEST(BezierTo, MovesTheNodeFromWhereItStartsAndEndsExactlyOnTarget) {
    auto node = engine::Node::create();
    node->setPosition(10, 20);
    auto flight = EaseExponentialOut::create(BezierTo::create(1.0, {{10, 20}, {60, 200}, {110, 20}}));
    flight->startWithTarget(node.get());
    // The steps add up to 1.1 seconds of a one-second flight, so the last one overshoots and must
    // still land on the end point, which is why that position is compared exactly.
    flight->step(0);
    flight->step(0.5);
    // Easing bends time, not the path: the curve is read at ease(0.5) = 1 - 2^-5 = 0.96875.
    const Vec2 half = BezierTo::pointAt({10, 20}, {{10, 20}, {60, 200}, {110, 20}}, EaseExponentialOut::ease(0.5));
    EXPECT_NEAR(node->position().x, half.x, 1e-3);
    EXPECT_NEAR(node->position().y, half.y, 1e-3);
    flight->step(0.6);
    EXPECT_TRUE(flight->isDone());
    EXPECT_EQ(node->position().x, 110);
    EXPECT_EQ(node->position().y, 20);

    // A clone flies the same curve from its own node's position.
    auto other = engine::Node::create();
    other->setPosition(10, 20);
    auto again = std::static_pointer_cast<engine::ActionInterval>(flight->clone());
    again->startWithTarget(other.get());
    again->step(0);
    again->step(1.0);
    EXPECT_EQ(other->position().x, 110);
}

TEST(EaseExponentialOut, RisesFastAndSettlesOnOne) {
    EXPECT_EQ(EaseExponentialOut::ease(0), 0);
    EXPECT_EQ(EaseExponentialOut::ease(1), 1);
    // Here 1 - 2^(-10 * 0.1) = 0.5. The same formula gives about 0.9990 at t 1, so the exact 1
    // above matters: without it a flight would stop short of its target.
    EXPECT_NEAR(EaseExponentialOut::ease(0.1), 0.5, 1e-9);
    EXPECT_GT(EaseExponentialOut::ease(0.5), 0.96);
    double last = 0;
    for (int i = 1; i <= 10; ++i) {
        const double v = EaseExponentialOut::ease(i / 10.0);
        EXPECT_GT(v, last);
        last = v;
    }
}

}  // namespace
