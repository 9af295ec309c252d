/*
 * Checks how a push button changes its picture and labels as it is pressed, released, disabled and
 * enabled again. The fixture starts a fresh scene with three images of 80 x 40. A test puts its
 * button at one fixed point, drives it with touches sent to that same point or with setEnabled,
 * then reads the image or labels on show. The loops empty the scene before each case, so the
 * button under test is the one at the touch point.
 */
#include <gtest/gtest.h>

#include <optional>

#include "support/EngineTest.h"
#include "support/SceneQuery.h"
#include "tq_framework/TQPushButton.h"
#include "tq_framework/uihelper.h"

using namespace engine;
using tq::TQPushButton;
using P = TouchEvent::Phase;

namespace {

class TQPushButtonTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        director.runWithScene(scene);
        renderer.addImage("btn/normal.png", {80, 40});
        renderer.addImage("btn/pressed.png", {80, 40});
        renderer.addImage("btn/disabled.png", {80, 40});
    }
    // The position must stay equal to the point used by press() and release(). With an 80 x 40
    // image the button then covers x 360 to 440 and y 220 to 260.
    std::shared_ptr<TQPushButton> add(std::shared_ptr<TQPushButton> button) {
        button->setPosition(400, 240);
        scene->addChild(button);
        return button;
    }
    void press() { testsupport::touchAt(P::Began, {400, 240}); }
    void release() { testsupport::touchAt(P::Ended, {400, 240}); }

    std::shared_ptr<Scene> scene;
};

TEST_F(TQPushButtonTest, PressShrinksAndDimsTheImageByItsFactorsAndReleaseRestoresIt) {
    struct Case {
        std::optional<float> scale, opacity;
        float pressedScale;
        int pressedOpacity;
    } cases[] = {
        {std::nullopt, std::nullopt, 1, 255},  // as the engine's button
        {0.9f, std::nullopt, 0.9f, 255},
        {std::nullopt, 0.5f, 1, 127},
        {0.8f, 0.5f, 0.8f, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale.value_or(-1) << " " << c.opacity.value_or(-1));
        scene->removeAllChildren();
        auto button = add(TQPushButton::create("btn/normal.png", "btn/pressed.png"));
        button->setAutoScale(c.scale);
        button->setAutoOpacity(c.opacity);
        // The factors are set before the press, because the press is what applies them.
        press();
        ASSERT_EQ(button->state(), Button::State::Pressed);
        EXPECT_EQ(button->shownImage(), button->imageNode(Button::State::Pressed));
        EXPECT_TRUE(button->shownImage()->isVisible());
        EXPECT_FLOAT_EQ(button->shownImage()->scale(), c.pressedScale);
        // Half of 255 is 127.5, and the opacity is a whole number cut down to 127.
        EXPECT_EQ(button->shownImage()->opacity(), c.pressedOpacity);
        release();
        EXPECT_EQ(button->state(), Button::State::Normal);
        // After the release the button is back in its normal state, so the pressed image is
        // fetched by its state to see that it was restored as well.
        EXPECT_FLOAT_EQ(button->imageNode(Button::State::Pressed)->scale(), 1);
        EXPECT_EQ(button->imageNode(Button::State::Pressed)->opacity(), 255);
    }
}

// The image is a child of the button: a scaled button must not have its own scale multiplied
// into the image a second time, or it would grow with every press.
TEST_F(TQPushButtonTest, ScaledButtonKeepsItsImageSizeAcrossPresses) {
    auto button = add(TQPushButton::create("btn/normal.png"));
    button->setScale(2);
    button->setAutoScale(0.9f);
    // The second round catches a scale that is carried over. If the button's own 2 were multiplied
    // in, the pressed image would read 1.8 instead of 0.9.
    for (int i = 0; i < 2; ++i) {
        testsupport::touchAt(P::Began, {400, 240});
        EXPECT_FLOAT_EQ(button->shownImage()->scale(), 0.9f);
        testsupport::touchAt(P::Ended, {400, 240});
        EXPECT_FLOAT_EQ(button->shownImage()->scale(), 1);
    }
}

TEST_F(TQPushButtonTest, AutoGrayShowsTheStateImageInGreyWhileDisabled) {
    struct Case {
        const char* disabled;
        const char* greyImage;
    } cases[] = {
        {"", "btn/normal.png"},  // no disabled image: the normal one, greyed
        {"btn/disabled.png", "btn/disabled.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disabled);
        scene->removeAllChildren();
        auto button = add(TQPushButton::create("btn/normal.png", "btn/pressed.png", c.disabled));
        button->setAutoGray(true);
        button->setEnabled(false);
        // The cast gives null for an ordinary sprite, so the assertion after it must stop the case
        // before the grey sprite is read.
        auto grey = std::dynamic_pointer_cast<tq::uihelper::GraySprite>(button->shownImage());
        ASSERT_NE(grey, nullptr);
        EXPECT_EQ(grey->source(), c.greyImage);
        EXPECT_EQ(grey->parent(), button.get());
        for (auto state : {Button::State::Normal, Button::State::Pressed, Button::State::Disabled})
            EXPECT_EQ(button->imageNode(state)->parent(), nullptr);  // the button's own sprites are out
        frame();
        auto draws = renderer.drawsOf(c.greyImage);
        // Exactly one draw shows that the grey copy replaces the plain sprite instead of lying on
        // top of it.
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].tint.r, tq::uihelper::GraySprite::kTint.r);
        // The box is the button's centre less half the image: 400 - 40 = 360 and 240 - 20 = 220.
        EXPECT_EQ(draws[0].worldBox(), (Rect{360, 220, 80, 40}));  // covers the button as before

        // Enabling again must bring back the plain sprites, and the press after it proves that the
        // pressed image still works once grey was shown.
        button->setEnabled(true);
        EXPECT_EQ(std::dynamic_pointer_cast<tq::uihelper::GraySprite>(button->shownImage()), nullptr);
        EXPECT_EQ(button->shownImage()->source(), "btn/normal.png");
        press();
        EXPECT_EQ(button->shownImage()->source(), "btn/pressed.png");
        release();
    }
}

TEST_F(TQPushButtonTest, EachStateShowsItsOwnLabelAndFallsBackToTheNormalOne) {
    auto button = add(TQPushButton::create("btn/normal.png"));
    auto normal = Label::create("开始", "", 20);
    auto pressed = Label::create("按下", "", 20);
    button->setButtonLabel(Button::State::Normal, normal);
    button->setButtonLabel(Button::State::Pressed, pressed);
    EXPECT_EQ(testsupport::visibleLabelTexts(*button), (std::vector<std::string>{"开始"}));
    press();
    EXPECT_EQ(testsupport::visibleLabelTexts(*button), (std::vector<std::string>{"按下"}));
    release();
    // No label was given for the disabled state, so the normal one has to show.
    button->setEnabled(false);
    EXPECT_EQ(testsupport::visibleLabelTexts(*button), (std::vector<std::string>{"开始"}));
}

TEST_F(TQPushButtonTest, AutoGrayIsRefusedForNineSliceButtons) {
    auto button = add(TQPushButton::create("btn/normal.png"));
    // Nine-slice mode is switched on first, since the refusal depends on the mode the button is
    // already in.
    button->setScale9Enabled(true);
    EXPECT_THROW(button->setAutoGray(true), std::logic_error);
}

}  // namespace
