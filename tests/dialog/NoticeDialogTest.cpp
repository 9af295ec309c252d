/*
 * Checks four small message dialogs that share the DialogFrame base: their dimming, box and
 * button, the size and order of their texts, and which touches close them. The first test inspects
 * the dialogs as built, without adding them to the scene, while the others put them on tipLayer
 * and send touches where needed. Three of them close on an outside tap as well as by their button;
 * LayerPopInfo closes only by its button and then runs an optional step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "const.h"
#include "dialog/DialogFixture.h"
#include "dialog/Dialog.h"
#include "dialog/LayerPop.h"
#include "dialog/LayerPopInfo.h"
#include "dialog/LayerVipDialog.h"
#include "game.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::tap;
using testsupport::touchAt;
using Phase = engine::TouchEvent::Phase;

namespace {

constexpr Vec2 kScreenCentre{400, 240};
constexpr Vec2 kFarOutside{20, 20};
// The boxes are at least 400 x 250 around (400, 240), so they cover y 115 to 365. This point lies
// 60 above the centre, over the text and clear of the buttons.
constexpr Vec2 kInBoxAwayFromButtons{400, 300};

class NoticeDialogTest : public DialogFixture {
protected:
    // A label's style holds the font size after scaling, so dividing by the scale factor gives the
    // size in design units. A style size of 44 at a scale of 2 is a design size of 22. Wrap
    // dimensions need the same division.
    static float designSize(const std::shared_ptr<display::TTFLabel>& label) {
        return label->style().size / label->scaleFactor();
    }
};

TEST_F(NoticeDialogTest, EachDialogHasItsDimmingBoxAndButton) {
    struct Case {
        const char* name;
        std::shared_ptr<dialog::DialogFrame> dialog;
        std::uint8_t dim;
        Size box;
        std::shared_ptr<Button> button;
        std::string title;
    };
    auto vip = LayerVipDialog::create("恭喜您获得VIP积分");
    auto info = LayerPopInfo::create("账号：abc123", "密码：123456", "请牢记");
    auto plain = Dialog::create("网络连接失败");
    auto pop = LayerPop::create();
    // The button is stored beside the frame because the dialogs reach it through differently named
    // getters, button() and closeButton(), while the rest is checked through the common base.
    const Case cases[] = {
        {"LayerVipDialog", vip, 150, {400, 250}, vip->button(), "确  认"},
        {"LayerPopInfo", info, 150, {450, 250}, info->button(), "确 定"},
        {"Dialog", plain, 150, {400, 250}, plain->button(), "确  认"},
        {"LayerPop", pop, 200, {400, 250}, pop->closeButton(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.dialog->opacity(), c.dim);
        EXPECT_EQ(c.dialog->color(), (Color3B{0, 0, 0}));
        EXPECT_EQ(c.dialog->box()->contentSize(), c.box);
        EXPECT_EQ(c.dialog->box()->position(), kScreenCentre);
        EXPECT_EQ(c.dialog->box()->source(), "texture/common/pop_bg.png");
        // Exactly one button in the whole tree. This is an assertion because the lines below use
        // the button.
        ASSERT_EQ(testsupport::findAll<Button>(*c.dialog).size(), 1u);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->titleText(), c.title);
    }
    // LayerPop is left out: its close button is not on the centre line and uses another picture.
    for (const auto& button : {vip->button(), info->button(), plain->button()}) {
        EXPECT_FLOAT_EQ(button->positionX(), kScreenCentre.x);
        // Button and box positions are compared directly, both in the dialog's coordinates. The
        // 400-wide box of LayerVipDialog serves for all three, which is the stricter test for
        // LayerPopInfo with its 450.
        EXPECT_TRUE(vip->box()->boundingBox().contains(button->position()));
        EXPECT_EQ(button->imageFor(Button::State::Normal), "texture/common/blueBtn.png");
        EXPECT_EQ(button->titleLabel()->color(), BTN_BLUE_LAB);
    }
    // The close button sits on the box's top-right corner.
    EXPECT_EQ(pop->closeButton()->imageFor(Button::State::Normal), "texture/common/pop_close.png");
    // The box centre (400, 240) plus half of 400 x 250 gives (600, 365).
    EXPECT_EQ(pop->closeButton()->position(), (Vec2{600, 365}));
    EXPECT_TRUE(testsupport::labelTexts(*pop).empty());
}

TEST_F(NoticeDialogTest, TextsKeepTheirSizesAndPlaces) {
    // LayerVipDialog: the title over a centred text wrapped to 360 x 130, both over the button.
    auto vip = show(LayerVipDialog::create("您的VIP积分已到账"));
    EXPECT_EQ(vip->titleLabel()->string(), "通知");
    EXPECT_FLOAT_EQ(designSize(vip->titleLabel()), 28);
    EXPECT_EQ(vip->textLabel()->string(), "您的VIP积分已到账");
    EXPECT_FLOAT_EQ(designSize(vip->textLabel()), 22);
    EXPECT_FLOAT_EQ(vip->textLabel()->style().dimensions.width / vip->textLabel()->scaleFactor(), 360);
    EXPECT_FLOAT_EQ(vip->textLabel()->style().dimensions.height / vip->textLabel()->scaleFactor(), 130);
    EXPECT_EQ(vip->textLabel()->style().hAlign, TextStyle::HAlign::Center);
    EXPECT_GT(vip->titleLabel()->positionY(), vip->textLabel()->positionY());
    EXPECT_GT(vip->textLabel()->positionY(), vip->button()->positionY());
    EXPECT_TRUE(vip->box()->boundingBox().contains(vip->titleLabel()->position()));

    // LayerPopInfo: three single lines of size 20, top to bottom, above the button; an absent
    // text leaves its line empty.
    auto info = show(LayerPopInfo::create("账号：abc123", std::nullopt, "请牢记"));
    // The absent second text still has a label, so the line count and the places of the others do
    // not change.
    const auto& lines = info->lines();
    EXPECT_EQ(lines[0]->string(), "账号：abc123");
    EXPECT_EQ(lines[1]->string(), "");
    EXPECT_EQ(lines[2]->string(), "请牢记");
    for (const auto& line : lines) {
        EXPECT_FLOAT_EQ(designSize(line), 20);
        EXPECT_EQ(line->style().dimensions, (Size{}));  // one line, never wrapped
        EXPECT_TRUE(info->box()->boundingBox().contains(line->position()));
        // Compares with the button's top edge, not its centre: half the button height is added to
        // its position.
        EXPECT_GT(line->positionY(), info->button()->positionY() + dialog::kButtonSize.height / 2);
    }
    EXPECT_GT(lines[0]->positionY(), lines[1]->positionY());
    EXPECT_GT(lines[1]->positionY(), lines[2]->positionY());

    // Dialog: a line of size 22 that starts near the box's left edge, wrapped at the text
    // field's right edge so that a long message stays on the box.
    auto plain = show(Dialog::create("网络连接失败，请稍后再试"));
    const auto text = plain->textLabel();
    EXPECT_EQ(text->string(), "网络连接失败，请稍后再试");
    EXPECT_FLOAT_EQ(designSize(text), 22);
    EXPECT_EQ(text->style().hAlign, TextStyle::HAlign::Left);
    EXPECT_FLOAT_EQ(text->style().dimensions.width / text->scaleFactor(),
                    Dialog::kBoxSize.width - Dialog::kTextInset - 3 * dialog::kFieldMargin);
    // A height of 0 sets no limit, so a long message gets more lines instead of being cut to a
    // fixed area.
    EXPECT_EQ(text->style().dimensions.height, 0);
    const Rect box = plain->box()->boundingBox();
    // The left edge is taken from the bounding box, so the check holds whatever anchor point the
    // label uses.
    EXPECT_NEAR(text->boundingBox().origin.x, box.origin.x + Dialog::kTextInset, 0.01);
    EXPECT_GT(text->positionY(), plain->button()->positionY());
}

TEST_F(NoticeDialogTest, ButtonsAndOutsideTapsClose) {
    enum class Act { Button, Outside, InsideBox };
    struct Case {
        const char* name;
        // Builds a new dialog for its case and hands the button back through the reference, since
        // the returned base type does not tell which getter to call.
        std::function<std::shared_ptr<dialog::DialogFrame>(std::shared_ptr<Button>&)> make;
        Act act;
        bool closed;
    };
    // Each case names one action and whether the dialog must be gone afterwards. A tap inside the
    // box but off the button must leave it open, which separates the outside rule from a rule that
    // closes on any touch.
    const Case cases[] = {
        {"LayerVipDialog button",
         [](auto& b) { auto d = LayerVipDialog::create("t"); b = d->button(); return d; }, Act::Button, true},
        {"LayerVipDialog outside",
         [](auto& b) { auto d = LayerVipDialog::create("t"); b = d->button(); return d; }, Act::Outside, true},
        {"LayerVipDialog inside", [](auto& b) { auto d = LayerVipDialog::create("t"); b = d->button(); return d; },
         Act::InsideBox, false},
        {"Dialog button", [](auto& b) { auto d = Dialog::create("t"); b = d->button(); return d; }, Act::Button, true},
        {"Dialog outside", [](auto& b) { auto d = Dialog::create("t"); b = d->button(); return d; }, Act::Outside,
         true},
        {"Dialog inside", [](auto& b) { auto d = Dialog::create("t"); b = d->button(); return d; }, Act::InsideBox,
         false},
        {"LayerPop button", [](auto& b) { auto d = LayerPop::create(); b = d->closeButton(); return d; },
         Act::Button, true},
        {"LayerPop outside", [](auto& b) { auto d = LayerPop::create(); b = d->closeButton(); return d; },
         Act::Outside, true},
        {"LayerPop inside", [](auto& b) { auto d = LayerPop::create(); b = d->closeButton(); return d; },
         Act::InsideBox, false},
        // LayerPopInfo has no outside rule: only its button closes it.
        {"LayerPopInfo button", [](auto& b) { auto d = LayerPopInfo::create("a", "b", "c"); b = d->button(); return d; },
         Act::Button, true},
        {"LayerPopInfo outside",
         [](auto& b) { auto d = LayerPopInfo::create("a", "b", "c"); b = d->button(); return d; }, Act::Outside, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Button> button;
        auto dialog = c.make(button);
        tipLayer->addChild(dialog);
        switch (c.act) {
            case Act::Button: tap(*button); break;
            case Act::Outside: tap(kFarOutside); break;
            case Act::InsideBox: tap(kInBoxAwayFromButtons); break;
        }
        EXPECT_EQ(!isOpen(dialog), c.closed);
        // Dialogs that were meant to stay open would otherwise remain on tipLayer and could catch
        // the touches of the next case.
        dialog->removeFromParent();
    }
}

TEST_F(NoticeDialogTest, LayerPopInfoClosesBeforeItsStepAndRunsItOncePerTap) {
    std::vector<bool> openDuringStep;
    // Declared before the dialog is made because the step refers to it. The step runs only on a
    // tap, when the assignment is long done, so it sees the finished dialog.
    std::shared_ptr<LayerPopInfo> info;
    info = show(LayerPopInfo::create("账号：abc123", "密码：123456", "请牢记", [&] {
        openDuringStep.push_back(isOpen(info));
    }));

    // Outside taps and a press that slides off the button do nothing.
    tap(kFarOutside);
    const Vec2 onButton = testsupport::centreOf(*info->button());
    // A press that begins on the button and ends elsewhere must not count as a tap, nor as an
    // outside touch.
    touchAt(Phase::Began, onButton);
    touchAt(Phase::Moved, kFarOutside);
    touchAt(Phase::Ended, kFarOutside);
    EXPECT_TRUE(openDuringStep.empty());
    EXPECT_TRUE(isOpen(info));

    // Two fingers on the button: one step, run after the dialog has gone.
    touchAt(Phase::Began, onButton, 0);
    // The second finger goes down before the first lifts, so its release arrives after the first
    // has already closed the dialog.
    touchAt(Phase::Began, onButton, 1);
    touchAt(Phase::Ended, onButton, 0);
    touchAt(Phase::Ended, onButton, 1);
    // One entry means that the step ran once for both fingers; its value false means that the
    // dialog was already closed at that moment.
    EXPECT_EQ(openDuringStep, std::vector<bool>{false});
    EXPECT_FALSE(isOpen(info));

    // Texts and step can all be omitted; the button must still close the dialog when there is no
    // step to run.
    auto noStep = show(LayerPopInfo::create());
    tap(*noStep->button());
    EXPECT_FALSE(isOpen(noStep));
}

TEST_F(NoticeDialogTest, TheCloseButtonTakesTapsOnItsPartOutsideTheBox) {
    // The close button hangs over the box's corner; its outer part is still the button.
    auto pop = show(LayerPop::create());
    const Rect button = pop->closeButton()->boundingBox();
    // With a width of 0 the point computed below would lie on the button's centre line and prove
    // nothing.
    ASSERT_GT(button.size.width, 0);
    // Nine tenths along both sides is 40 percent of the button's size to the right of and above
    // its centre. As that centre is the box's corner, the point falls outside the box.
    const Vec2 outerPart{button.origin.x + button.size.width * 0.9f, button.origin.y + button.size.height * 0.9f};
    // Secures the premise: if the point were inside the box, the test would pass without touching
    // the overhanging part.
    ASSERT_FALSE(pop->box()->boundingBox().contains(outerPart));
    touchAt(Phase::Began, outerPart);
    EXPECT_TRUE(isOpen(pop));  // a press on the button is no outside tap
    touchAt(Phase::Ended, outerPart);
    // The release closes the dialog, so the overhanging part acts as the button and not as the
    // area around the box.
    EXPECT_FALSE(isOpen(pop));
}

}  // namespace
