/*
 * Checks how actions change a node over time: values at half way and at the end, order within
 * sequences, time carried across steps, stopping, removal and the memory actions live in. The
 * fixture runs a scene with one node on it; tests give nodes actions, advance the clock and read
 * the nodes back. Many tests set the clock's largest step, which decides whether an advance
 * arrives as many frames or as one long one, since an action must come out the same either way.
 * The last test needs no scene and works on the action allocator directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ActionArena.h"
#include "engine/Actions.h"
#include "engine/Node.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class ActionTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    std::shared_ptr<Scene> scene;
    NodePtr node;
};

TEST_F(ActionTest, FadeOutIsHalfWayAtHalfItsDurationAndExactAtTheEnd) {
    node->runAction(FadeOut::create(0.5));
    clock.advance(0.25);
    // Half of 255 is 127.5 and the opacity is a whole number, so the tolerance accepts 127 or 128.
    EXPECT_NEAR(node->opacity(), 127.5, 0.6);
    clock.advance(0.25);
    EXPECT_EQ(node->opacity(), 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, DelayThenCallbackFiresOnceOnTimeInFramesAndInOneOvershootingStep) {
    // With 1/30 s the delay is crossed in small frames. With 5.0 each advance is one step, so the
    // second one jumps from 0.99 s to 3.99 s, far over the end, and the callback must still fire
    // once.
    for (double maxStep : {1.0 / 30.0, 5.0}) {
        SCOPED_TRACE(maxStep);
        clock.setMaxStep(maxStep);
        std::vector<double> firedAt;
        const double start = director.scheduler().now();
        // The callback holds references to locals of this loop round, so the sequence has to
        // finish within the round; the last check of the round confirms that it did.
        node->runAction(Sequence::create(
            {DelayTime::create(1.0), CallFunc::create([&] { firedAt.push_back(director.scheduler().now() - start); })}));
        clock.advance(0.99);
        if (maxStep < 1) {
            EXPECT_TRUE(firedAt.empty());
            clock.advance(0.02);
            ASSERT_EQ(firedAt.size(), 1u);
            EXPECT_NEAR(firedAt[0], 1.0, 0.04);  // within the frame that reaches 1 s
        }
        clock.advance(3.0);
        EXPECT_EQ(firedAt.size(), 1u);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, FramesThatAddUpToTheDelayEndItInTheLastOfThemDespiteRounding) {
    // Ten steps of 0.1 s sum to 0.9999999999999999 s in floating point.
    for (int frames : {30, 10, 7}) {
        SCOPED_TRACE(frames);
        int calls = 0;
        node->runAction(Sequence::create({DelayTime::create(1.0), CallFunc::create([&] { ++calls; })}));
        // All frames but the last: with ten frames this stops at about 0.9 s, where the callback
        // must not have run yet. The one remaining frame has to end the delay even if the sum
        // falls a hair short of 1 s.
        for (int i = 0; i < frames - 1; ++i) clock.advance(1.0 / frames);
        EXPECT_EQ(calls, 0);
        clock.advance(1.0 / frames);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ActionTest, ActionStartedByATimerMidFrameCountsFromItsStart) {
    // A limit of 1 s lets the advance below pass as a single frame. The move covers 100 in 1 s, so
    // 0.5 s gives 50; charged with the whole frame it would stand at 75, and begun only at the
    // frame's end at 0.
    clock.setMaxStep(1.0);
    director.scheduler().scheduleOnce([&] { node->runAction(MoveTo::create(1.0, {100, 0})); }, 0.25);
    clock.advance(0.75);  // one frame: the timer at 0.25 s, the move then runs 0.5 s of it
    EXPECT_NEAR(node->positionX(), 50, 0.01);
}

TEST_F(ActionTest, SequenceRunsEveryStepOnceInOrderWhenOneStepCrossesThemAll) {
    std::vector<std::string> log;
    clock.setMaxStep(10.0);
    // The steps last 0.3 + 0.2 + 0.1 = 0.6 s, well inside the single 5 s step. The callbacks log
    // the position and opacity they see, which proves that each timed step reached its end value
    // before the next step began, also across the nested sequence.
    node->runAction(Sequence::create({
        CallFunc::create([&] { log.push_back("a"); }),
        MoveBy::create(0.3, {10, 0}),
        CallFunc::create([&] { log.push_back("b:" + std::to_string(int(node->positionX()))); }),
        DelayTime::create(0.2),
        Sequence::create({CallFunc::create([&] { log.push_back("c"); }), FadeTo::create(0.1, 100)}),
        CallFunc::create([&] { log.push_back("d:" + std::to_string(node->opacity())); }),
    }));
    clock.advance(5.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b:10", "c", "d:100"}));
}

TEST_F(ActionTest, RepeatAndRepeatForeverCarryOverTimeBetweenRounds) {
    int rounds = 0;
    // Three rounds of 0.3 s end at 0.9 s, before the first check, and the later advance must not
    // add a fourth.
    node->runAction(Repeat::create(Sequence::create({DelayTime::create(0.3), CallFunc::create([&] { ++rounds; })}), 3));
    auto spinner = Node::create();
    scene->addChild(spinner);
    // Half a turn each 0.5 s makes 360 after 1.0 s and 450 after 1.25 s; the angle keeps growing
    // and is not wrapped. A round ends at 0.5 s, inside the frame from 0.4 to 0.6 s, and dropping
    // the 0.1 s left over would leave the angle short.
    spinner->runAction(RepeatForever::create(RotateBy::create(0.5, 180)));
    clock.setMaxStep(0.2);  // frames that never line up with the rounds
    clock.advance(1.0);
    EXPECT_EQ(rounds, 3);
    EXPECT_NEAR(spinner->rotation(), 360, 0.01);
    clock.advance(0.25);
    EXPECT_EQ(rounds, 3);
    EXPECT_NEAR(spinner->rotation(), 450, 0.01);
}

TEST_F(ActionTest, SpawnRunsSideBySideAndLastsAsLongAsItsLongestPart) {
    node->runAction(Spawn::create({MoveTo::create(1.0, {100, 0}), ScaleTo::create(0.5, 2.0f)}));
    clock.advance(0.5);
    EXPECT_NEAR(node->positionX(), 50, 0.01);
    EXPECT_FLOAT_EQ(node->scale(), 2.0f);
    // The spawn counts as one action and stays until its longest part ends, though the scaling is
    // already done.
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    clock.advance(0.5);
    EXPECT_FLOAT_EQ(node->positionX(), 100);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ValueActionsReachTheirTargets) {
    // One row of the table: make builds the action, before sets the node's starting state, and
    // reached tests the state once the action is over.
    struct Case {
        const char* name;
        std::function<ActionPtr()> make;
        std::function<void(Node&)> before;
        std::function<bool(const Node&)> reached;
    };
    // Relative actions build on the starting state: ScaleBy 3 on a scale of 2 gives 6. RotateTo
    // 350 from 10 turns back by 20 and rests at -10, not at 350.
    const std::vector<Case> cases = {
        {"MoveBy", [] { return MoveBy::create(0.2, {5, -5}); }, [](Node& n) { n.setPosition(1, 1); },
         [](const Node& n) { return n.position() == Vec2{6, -4}; }},
        {"ScaleBy", [] { return ScaleBy::create(0.2, 3.0f); }, [](Node& n) { n.setScale(2); },
         [](const Node& n) { return std::abs(n.scale() - 6.0f) < 1e-5; }},
        {"RotateTo shorter way", [] { return RotateTo::create(0.2, 350); }, [](Node& n) { n.setRotation(10); },
         [](const Node& n) { return std::abs(n.rotation() - -10.0f) < 1e-4; }},
        {"FadeIn", [] { return FadeIn::create(0.2); }, [](Node& n) { n.setOpacity(0); },
         [](const Node& n) { return n.opacity() == 255; }},
        {"TintTo", [] { return TintTo::create(0.2, Color3B{10, 20, 30}); }, [](Node&) {},
         [](const Node& n) { return n.color() == Color3B{10, 20, 30}; }},
        {"Blink restores visibility", [] { return Blink::create(0.2, 3); }, [](Node& n) { n.setVisible(true); },
         [](const Node& n) { return n.isVisible(); }},
        {"Hide", [] { return Hide::create(); }, [](Node& n) { n.setVisible(true); },
         [](const Node& n) { return !n.isVisible(); }},
        {"eased move", [] { return EaseBackOut(MoveTo::create(0.2, {30, 0})); }, [](Node&) {},
         [](const Node& n) { return n.position() == Vec2{30, 0}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = Node::create();
        scene->addChild(n);
        // The starting state has to be set before the action runs, since the relative ones work
        // from it.
        c.before(*n);
        n->runAction(c.make());
        // Longer than the 0.2 s of the timed actions, so each has ended and its final value is
        // what gets compared.
        clock.advance(0.3);
        EXPECT_TRUE(c.reached(*n));
    }
}

TEST_F(ActionTest, EasingsStartAtZeroEndAtOneAndShapeTheMiddle) {
    using C = EaseAction::Curve;
    struct Case {
        C curve;
        double param;
        double mid;  // value at t = 0.5
    };
    // In with 2 squares the time, 0.5 * 0.5 = 0.25, and Out takes the root, about 0.707. BackIn
    // dips below 0 while BackOut and ElasticOut pass 1, so the eased value must not be clamped to
    // the range 0 to 1.
    const Case cases[] = {{C::In, 2, 0.25},        {C::Out, 2, std::sqrt(0.5)}, {C::InOut, 2, 0.5},
                          {C::SineIn, 0, 1 - std::cos(M_PI / 4)}, {C::SineOut, 0, std::sin(M_PI / 4)},
                          {C::SineInOut, 0, 0.5},  {C::BackIn, 0, -0.0876975},  {C::BackOut, 0, 1.0876975},
                          {C::BounceOut, 0, 0.765625}, {C::ElasticOut, 0.3, 1.015625}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.curve));
        EXPECT_NEAR(EaseAction::apply(c.curve, c.param, 0.0), 0.0, 1e-6);
        EXPECT_NEAR(EaseAction::apply(c.curve, c.param, 1.0), 1.0, 1e-6);
        EXPECT_NEAR(EaseAction::apply(c.curve, c.param, 0.5), c.mid, 1e-4);
    }
}

TEST_F(ActionTest, StopByTagStopsOnlyThatActionAndStopAllStopsTimersAndAnimationsAlike) {
    auto move = MoveBy::create(1.0, {100, 0});
    move->setTag(7);
    node->runAction(move);
    int fired = 0;
    node->runAction(Sequence::create({DelayTime::create(0.5), CallFunc::create([&] { ++fired; })}));
    clock.advance(0.2);
    EXPECT_EQ(node->getActionByTag(7), move);
    node->stopActionByTag(7);
    // The move is stopped at 0.2 s, and its place is kept to show that it stays there. The
    // untagged sequence goes on and fires at 0.5 s, within the next advance.
    const float x = node->positionX();
    clock.advance(0.4);
    EXPECT_FLOAT_EQ(node->positionX(), x);
    EXPECT_EQ(fired, 1);

    node->runAction(RepeatForever::create(RotateBy::create(1.0, 90)));
    node->runAction(Sequence::create({DelayTime::create(0.5), CallFunc::create([&] { ++fired; })}));
    // Stopped before a single tick, so the spin has not turned the node at all and the second
    // callback stays unfired.
    node->stopAllActions();
    clock.advance(1.0);
    EXPECT_EQ(fired, 1);
    EXPECT_FLOAT_EQ(node->rotation(), 0);
}

TEST_F(ActionTest, AnActionStoppedThroughTheManagerStopsWhicheverNodeRunsIt) {
    int fired = 0;
    auto timer = node->runAction(Sequence::create({DelayTime::create(0.5), CallFunc::create([&] { ++fired; })}));
    // The manager gets only the action, without its node, and has to find the node that runs it.
    director.actionManager().removeAction(timer);
    director.actionManager().removeAction(timer);  // again: harmless
    clock.advance(1.0);
    EXPECT_EQ(fired, 0);
}

TEST_F(ActionTest, RemoveSelfEndsTheNodesOtherActionsAndLaterStepsOfItsSequenceStillRun) {
    int after = 0, other = 0;
    node->runAction(Sequence::create({DelayTime::create(0.1), CallFunc::create([&] { ++other; })}));
    std::weak_ptr<Node> weak = node;
    node->runAction(Sequence::create({RemoveSelf::create(), CallFunc::create([&] { ++after; })}));
    // Lets go of the fixture's own pointer, so the scene's hold on the node is the last one and
    // removal can free it. The weak pointer watches for that.
    node.reset();
    clock.advance(0.5);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(scene->childCount(), 0u);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(other, 0);
}

TEST_F(ActionTest, ANodeItsOwnActionRemovesLivesUntilTheActionTickIsOver) {
    std::weak_ptr<Node> weak = node;
    Node* raw = node.get();
    // Starts false, so the check below also fails if the second callback does not run at all.
    bool aliveAfterRemoval = false;
    // Captures a raw pointer, because a shared one inside the node's own action would keep the
    // node alive and spoil the check.
    node->runAction(Sequence::create({CallFunc::create([raw] { raw->removeFromParent(); }),
                                      CallFunc::create([&] { aliveAfterRemoval = !weak.expired(); })}));
    node.reset();
    clock.advance(0.1);
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(director.actionManager().numberOfRunningActions(), 0u);
}

// Targets live in one array that closes up when one ends and grows when a step adds new
// ones; every node must still find, count and step its own actions afterwards.
TEST_F(ActionTest, NodesKeepTheirActionsWhenAnEarlierNodeEndsOrAStepAddsManyNodes) {
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(Node::create());
        scene->addChild(nodes.back());
        // Each node moves at its own speed, 10 to 40 a second, so a node stepped with another's
        // action would show up in its position.
        auto move = MoveBy::create(1.0, {10.0f * (i + 1), 0});
        move->setTag(i);
        nodes.back()->runAction(move);
    }
    nodes[0]->runAction(FadeTo::create(0.1, 50));  // ends first: its target stays
    nodes[1]->stopAllActions();                         // this one goes from the middle
    std::vector<NodePtr> added;
    // Adds 64 targets from inside a running step, while the manager is still going through its
    // targets.
    nodes[2]->runAction(CallFunc::create([&] {
        for (int i = 0; i < 64; ++i) {
            added.push_back(Node::create());
            scene->addChild(added.back());
            added.back()->runAction(MoveBy::create(0.5, {1, 0}));
        }
    }));
    clock.advance(0.5);
    EXPECT_EQ(nodes[0]->opacity(), 50);
    EXPECT_FLOAT_EQ(nodes[1]->positionX(), 0);
    // After half of the 1 s moves the nodes stand at 5, 15 and 20. One running action each means
    // that the fade and the callback were dropped and the moves kept.
    for (int i : {0, 2, 3}) {
        EXPECT_NEAR(nodes[i]->positionX(), 5.0f * (i + 1), 0.01f) << i;
        ASSERT_TRUE(nodes[i]->getActionByTag(i)) << i;
        EXPECT_EQ(nodes[i]->numberOfRunningActions(), 1u) << i;
    }
    ASSERT_EQ(added.size(), 64u);
    nodes[3]->stopActionByTag(3);
    // A node whose actions were all stopped has to be accepted again as a target.
    nodes[1]->runAction(MoveBy::create(0.5, {4, 0}));
    clock.advance(0.5);
    EXPECT_NEAR(nodes[3]->positionX(), 20, 0.01f);
    EXPECT_NEAR(nodes[2]->positionX(), 30, 0.01f);
    EXPECT_FLOAT_EQ(nodes[1]->positionX(), 4);
    for (auto& n : added) EXPECT_FLOAT_EQ(n->positionX(), 1);
    EXPECT_EQ(director.actionManager().numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, NodesTornDownOutsideATickReleaseTheirActionsAtOnceAndTheRestRunOn) {
    // Counts the living callbacks: each holds one copy, so the use count is this pointer plus the
    // callbacks not yet freed.
    auto held = std::make_shared<int>(7);
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 1000; ++i) {
        nodes.push_back(Node::create());
        nodes.back()->runAction(Sequence::create({DelayTime::create(1.0), CallFunc::create([held] {})}));
    }
    auto survivor = Node::create();
    scene->addChild(survivor);
    survivor->runAction(MoveBy::create(1.0, {10, 0}));
    // Frees all nodes but the last, with no tick in between, so the actions have to go together
    // with their nodes.
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].reset();
    EXPECT_EQ(held.use_count(), 2);  // only the last node's callback still holds it
    nodes.back()->stopAllActions();
    EXPECT_EQ(held.use_count(), 1);
    auto newcomer = Node::create();  // may take a freed node's address
    scene->addChild(newcomer);
    // An entry left behind under the same address would pass its old actions to this node or hide
    // the new one.
    newcomer->runAction(MoveBy::create(0.5, {4, 0}));
    clock.advance(1.0);
    EXPECT_NEAR(survivor->positionX(), 10, 0.01f);
    EXPECT_NEAR(newcomer->positionX(), 4, 0.01f);
    EXPECT_EQ(director.actionManager().numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ActionsOfANodeOffTheSceneWaitAndResumeWithoutCountingTheTimeAway) {
    auto loose = Node::create();
    // Started off the scene, where it waits. Only the two spells of 0.5 s on the scene count
    // towards its 1 s, giving 50 and then 100.
    loose->runAction(MoveTo::create(1.0, {100, 0}));
    clock.advance(2.0);
    EXPECT_FLOAT_EQ(loose->positionX(), 0);
    scene->addChild(loose);
    clock.advance(0.5);
    EXPECT_NEAR(loose->positionX(), 50, 0.01);
    loose->removeFromParent(false);  // kept, not cleaned up: paused
    clock.advance(3.0);
    EXPECT_NEAR(loose->positionX(), 50, 0.01);
    scene->addChild(loose);
    clock.advance(0.5);
    EXPECT_FLOAT_EQ(loose->positionX(), 100);
}

TEST_F(ActionTest, ClonesRunIndependently) {
    auto original = Sequence::create({MoveBy::create(0.5, {10, 0}), MoveBy::create(0.5, {0, 10})});
    auto other = Node::create();
    scene->addChild(other);
    node->runAction(original);
    clock.advance(0.5);
    // Cloned when the original is half done. The clone must begin at the first move; had it copied
    // the progress, the other node would miss the 10 to the right.
    other->runAction(original->clone());
    clock.advance(1.0);
    EXPECT_EQ(node->position(), (Vec2{10, 10}));
    EXPECT_EQ(other->position(), (Vec2{10, 10}));
}

// Actions come from blocks of their own, sorted by size, with freed places reused: whatever
// the sizes made and freed in between, no two live actions may share a byte.
TEST(ActionMemoryTest, LiveActionsNeverShareMemoryWhateverSizesComeAndGo) {
    // The size is kept beside the address because freeing a block needs the same size it was asked
    // for with.
    struct Piece {
        unsigned char* at;
        std::size_t size;
    };
    std::vector<Piece> live;
    const std::size_t sizes[] = {1, 15, 16, 17, 40, 72, 136, 500, 512, 513, 4000};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) {
            // 7 and 11 share no factor, so any 11 allocations in a row use each size once. Round 0
            // begins with 1, 500 and 17, and the round number shifts the order.
            const std::size_t size = sizes[(i * 7 + round) % std::size(sizes)];
            auto* p = static_cast<unsigned char*>(detail::allocateAction(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
            std::memset(p, 0xab, size);
            live.push_back({p, size});
        }
        // Sorted as a copy, so that freeing below still goes by the order of allocation. Once
        // sorted, comparing each block's end with the next one's start is enough to rule out any
        // overlap.
        std::vector<Piece> byAddress = live;
        std::sort(byAddress.begin(), byAddress.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
        for (std::size_t i = 1; i < byAddress.size(); ++i)
            ASSERT_LE(byAddress[i - 1].at + byAddress[i - 1].size, byAddress[i].at) << "round " << round;
        // Free every other one, so the next round reuses places among live neighbours.
        std::vector<Piece> kept;
        for (std::size_t i = 0; i < live.size(); ++i) {
            if (i % 2 == 0) {
                detail::deallocateAction(live[i].at, live[i].size);
            } else {
                kept.push_back(live[i]);
            }
        }
        live = std::move(kept);
    }
    for (auto& piece : live) detail::deallocateAction(piece.at, piece.size);
}

}  // namespace
