/*
 * Checks the network tip as a layer over the scene: its dimming, its looping five-frame animation
 * and its letting touches through. The fixture fills the shared sprite frame cache first, and the
 * animation test then recognises the frame on show by looking it up there under the same names.
 */
#include <gtest/gtest.h>

#include <string>

#include "dialog/UINetTip.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"
#include "tq_framework/uihelper.h"

using namespace engine;

namespace {

class UINetTipTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        // The atlas frames, as the art package provides them.
        for (int i = 1; i <= 5; ++i) {
            auto frame = std::make_shared<SpriteFrame>();
            frame->texturePath = UINetTip::kAtlasImage;
            // Frames lie side by side, 40 wide: frame 3 starts at x = 80.
            frame->rect = Rect{static_cast<float>(40 * (i - 1)), 0, 40, 40};
            frame->originalSize = {40, 40};
            SpriteFrameCache::instance().addSpriteFrame(frame, "net_tip_" + std::to_string(i) + ".png");
        }
    }
    std::shared_ptr<Scene> scene;
};

TEST_F(UINetTipTest, DimsTheScreenAndLoopsItsFiveFramesHalfASecondEach) {
    auto tip = UINetTip::create();
    scene->addChild(tip, 990);
    EXPECT_EQ(tip->color(), (Color3B{0, 0, 0}));
    EXPECT_EQ(tip->opacity(), 50);
    EXPECT_EQ(tip->background()->source(), UINetTip::kBackground);
    EXPECT_EQ(tip->background()->position(), (Vec2{400, 240}));
    EXPECT_EQ(tip->animation()->position(), (Vec2{400, 260}));

    // Gives the number of the frame on show, 1 to 5, or 0 when it is none of the cached ones.
    auto shown = [&] {
        for (int i = 1; i <= 5; ++i)
            if (tip->animation()->spriteFrame() ==
                SpriteFrameCache::instance().getSpriteFrame("net_tip_" + std::to_string(i) + ".png"))
                return i;
        return 0;
    };
    EXPECT_EQ(shown(), 1);
    const int expected[] = {1, 2, 3, 4, 5, 1, 2};
    // Samples fall at 0.25, 0.75 and so on to 3.25 s. The sixth, at 2.75 s, is past the 2.5 s loop
    // and so back on frame 1.
    for (int step = 0; step < 7; ++step) {
        clock.advance(step == 0 ? 0.25 : 0.5);  // sample in the middle of each frame
        EXPECT_EQ(shown(), expected[step]) << step;
    }
}

TEST_F(UINetTipTest, TouchesPassThroughToTheTable) {
    auto table = Layer::create();
    scene->addChild(table);
    int touches = 0;
    tq::uihelper::setTouchHandler(*table, [&](const tq::uihelper::TouchHandlerEvent&) { ++touches; });
    // The tip lies above the table at the tapped point, so the count reaches 1 only if it does not
    // swallow the touch.
    scene->addChild(UINetTip::create(), 990);
    testsupport::tap(Vec2{400, 240});
    EXPECT_EQ(touches, 1);
}

}  // namespace
