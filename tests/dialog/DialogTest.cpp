/*
 * Drives the message dialogs with simulated touches and checks their look, which steps a tap runs,
 * in what order, and whether the dialog closes. Dialogs hang on the fixture's overlay, and touches
 * go in through tap and touchAt. Steps made by record() append their names to one shared list,
 * which is compared with the expected sequence. A dialog counts as closed once it has no parent.
 * Tests that run several cases clear the list and take the old dialog away in between, so that one
 * case cannot affect the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LanguageConfig.h"
#include "Tag.h"
#include "config_extend.h"
#include "const.h"
#include "dialog/DialogFixture.h"
#include "dialog/DialogBack.h"
#include "dialog/DialogControlBack.h"
#include "dialog/LayerDialog.h"
#include "dialog/NoticeBack.h"
#include "game.h"
#include "hall/LayerShop.h"
#include "support/SceneQuery.h"
#include "user/LayerFriendRelevant.h"

using namespace engine;
using testsupport::tap;
using testsupport::touchAt;
using Phase = engine::TouchEvent::Phase;

namespace {

// The middle of the 800 x 480 design area, where the boxes are expected to be centred.
constexpr Vec2 kScreenCentre{400, 240};
// A 400 x 250 box around the centre covers x 200 to 600 and y 115 to 365, and the 400 x 375
// central area covers y 52.5 to 427.5, so this point misses both.
constexpr Vec2 kFarOutside{20, 20};                 // outside every box and the central area
// Close under the top edge, which is at y 365 for a box 250 high.
constexpr Vec2 kInBoxAwayFromButtons{400, 350};     // inside every box, above the text

class DialogTest : public DialogFixture {
protected:
    // A step that records its name.
    dialog::Step record(const std::string& name) {
        // The name is copied into the step, but the list is reached through the fixture, so a step
        // must not run after its test has ended.
        return [this, name] { steps.push_back(name); };
    }

    // Holds names in the order the steps ran; a step that runs twice appears twice, which is how
    // double handling shows up.
    std::vector<std::string> steps;
};

// --- look -------------------------------------------------------------------------------

TEST_F(DialogTest, EachDialogHasItsDimmingBoxTextAndButtons) {
    // buttons and titles run in parallel: titles[i] belongs to buttons[i], so both need the same
    // length and order.
    struct Case {
        const char* name;
        std::shared_ptr<dialog::DialogFrame> dialog;
        std::uint8_t dim;
        Size box;
        std::vector<std::shared_ptr<Button>> buttons;  // left to right
        std::vector<std::string> titles;
        float textSize;
        Size textBounds;
    };
    auto one = DialogBack::create(nullptr, "金币不足", "取消");  // label 2 without step 2: one button
    auto two = DialogBack::create(nullptr, "是否补充金币？", "补充金币", [] {}, 0, "继续准备");
    auto confirm = DialogControlBack::create(nullptr, "确定离开牌桌吗？", DOUBLE_BUTTON);
    auto confirmOne = DialogControlBack::create(nullptr, "订单处理中");
    // This one attaches itself to the layer it is given. The four above are never shown, since
    // their look can be read without a parent.
    auto notice = LayerDialog::create(tipLayer, "您的金币太多了", LayerDialog::kGoThere);
    const std::vector<Case> cases = {
        {"DialogBack one button", one, 150, {400, 250}, {one->blueButton()}, {"确 定"}, 20, {360, 165}},
        {"DialogBack two buttons", two, 150, {400, 250}, {two->blueButton(), two->orangeButton()},
         {"继续准备", "补充金币"}, 20, {360, 165}},
        {"DialogControlBack two buttons", confirm, 0, {400, 250}, {confirm->okButton(), confirm->cancelButton()},
         {"确 定", "取 消"}, 22, {360, 130}},
        {"DialogControlBack one button", confirmOne, 0, {400, 250}, {confirmOne->okButton()}, {"确 定"}, 22,
         {360, 130}},
        {"LayerDialog", notice, 120, {400, 250}, {notice->button()}, {"现在过去"}, 22, {360, 165}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.dialog->opacity(), c.dim);
        EXPECT_EQ(c.dialog->color(), (Color3B{0, 0, 0}));
        EXPECT_EQ(c.dialog->box()->contentSize(), c.box);
        EXPECT_EQ(c.dialog->box()->position(), kScreenCentre);
        EXPECT_EQ(c.dialog->box()->source(), "texture/common/pop_bg.png");
        // Catches a surplus button as well as a missing one. ASSERT is used because the loop below
        // relies on the list.
        ASSERT_EQ(testsupport::findAll<Button>(*c.dialog).size(), c.buttons.size());
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            ASSERT_NE(c.buttons[i], nullptr);
            EXPECT_EQ(c.buttons[i]->titleText(), c.titles[i]);
            const Rect box = c.dialog->box()->boundingBox();
            EXPECT_TRUE(box.contains(c.buttons[i]->position()));
            if (i > 0) { EXPECT_LT(c.buttons[i - 1]->positionX(), c.buttons[i]->positionX()); }
        }
        // A lone button must sit in the middle instead of keeping its place from the two-button
        // layout.
        if (c.buttons.size() == 1) { EXPECT_FLOAT_EQ(c.buttons[0]->positionX(), kScreenCentre.x); }
    }
    // Blue buttons carry the blue label colour, orange ones the yellow one.
    EXPECT_EQ(two->blueButton()->imageFor(Button::State::Normal), "texture/common/blueBtn.png");
    EXPECT_EQ(two->orangeButton()->imageFor(Button::State::Normal), "texture/common/orangeBtn.png");
    EXPECT_EQ(two->blueButton()->titleLabel()->color(), BTN_BLUE_LAB);
    EXPECT_EQ(two->orangeButton()->titleLabel()->color(), BTN_YELLOW_LAB);
    EXPECT_EQ(confirm->cancelButton()->imageFor(Button::State::Normal), "texture/common/orangeBtn.png");

    // Texts: size and wrapping bounds in design points.
    auto checkText = [](const std::shared_ptr<display::TTFLabel>& label, const std::string& text, float size,
                        Size bounds) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->string(), text);
        // The style holds the size after scaling, so it is divided back to design points: with a
        // factor of 2, a style size of 40 would be 20 points. The bounds below are treated the
        // same way.
        EXPECT_FLOAT_EQ(label->style().size / label->scaleFactor(), size);
        EXPECT_FLOAT_EQ(label->style().dimensions.width / label->scaleFactor(), bounds.width);
        EXPECT_FLOAT_EQ(label->style().dimensions.height / label->scaleFactor(), bounds.height);
        EXPECT_EQ(label->style().hAlign, TextStyle::HAlign::Center);
    };
    checkText(two->textLabel(), "是否补充金币？", 20, {360, 165});
    checkText(confirm->textLabel(), "确定离开牌桌吗？", 22, {360, 130});
    checkText(notice->textLabel(), "您的金币太多了", 22, {360, 165});
}

// --- DialogBack -------------------------------------------------------------------------

TEST_F(DialogTest, DialogBackCloseRuleDecidesWhatClosesAndWhichStepsRun) {
    // Absent, -1 and 0 close the dialog on the taps tried here; 1 and 2 keep it open. Step 3
    // follows step 1 on the blue button but does not follow step 2 on the orange one. An outside
    // tap runs steps 2 and 3 when the rule is absent or -1, and step 3 alone from 0 up.
    enum class Act { Blue, Orange, Outside };
    struct Case {
        // Optional because an absent rule is not the same as 0: on an outside tap the first also
        // runs step 2.
        std::optional<int> rule;
        Act act;
        std::vector<std::string> steps;
        bool closed;
    };
    const Case cases[] = {
        {std::nullopt, Act::Blue, {"1", "3"}, true},
        {std::nullopt, Act::Orange, {"2"}, true},
        {std::nullopt, Act::Outside, {"2", "3"}, true},  // outside counts as the orange button
        {-1, Act::Outside, {"2", "3"}, true},
        {0, Act::Blue, {"1", "3"}, true},
        {0, Act::Orange, {"2"}, true},
        {0, Act::Outside, {"3"}, true},  // only step 3
        {1, Act::Blue, {"1", "3"}, false},
        {1, Act::Orange, {"2"}, false},
        {1, Act::Outside, {"3"}, false},
        {2, Act::Outside, {"3"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << (c.rule ? std::to_string(*c.rule) : "absent") << " act "
                                        << static_cast<int>(c.act));
        steps.clear();
        // Built anew for each case, since a closed dialog has already left the overlay.
        auto dialog = show(DialogBack::create(record("1"), "text", "立即购买", record("2"), c.rule, "暂不购买", record("3")));
        switch (c.act) {
            case Act::Blue: tap(*dialog->blueButton()); break;
            case Act::Orange: tap(*dialog->orangeButton()); break;
            case Act::Outside: tap(kFarOutside); break;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(!isOpen(dialog), c.closed);
        // Rules 1 and 2 leave the dialog up; without this it would stay on the overlay and could
        // take the touches of the next case.
        dialog->removeFromParent();
    }
}

TEST_F(DialogTest, DialogBackThatStaysOpenRunsItsStepAgainAtEveryTap) {
    // Rule 1 keeps it open, so the guard against double taps has to be released once a step has
    // finished.
    auto dialog = show(DialogBack::create(record("1"), "维护中", std::nullopt, nullptr, 1));
    tap(*dialog->blueButton());
    tap(*dialog->blueButton());
    EXPECT_EQ(steps, (std::vector<std::string>{"1", "1"}));
    EXPECT_TRUE(isOpen(dialog));
}

TEST_F(DialogTest, DialogBackWithLabelTwoButNoStepTwoShowsOnlyTheCentredBlueButton) {
    // The absent rule would send an outside tap to step 2, so this also covers a tap whose step is
    // null.
    auto dialog = show(DialogBack::create(nullptr, "您被请出了牌桌", "确 定"));
    EXPECT_EQ(dialog->orangeButton(), nullptr);
    EXPECT_FLOAT_EQ(dialog->blueButton()->positionX(), kScreenCentre.x);
    tap(kFarOutside);  // no step 2 to run; the dialog just closes
    EXPECT_FALSE(isOpen(dialog));
}

// A press counts only if it is released on the button. The clean tap at the end shows that the
// abandoned press leaves nothing behind that blocks or doubles the next one.
TEST_F(DialogTest, APressThatSlidesOffAButtonDoesNothing) {
    auto dialog = show(DialogBack::create(record("1"), "text", "立即购买", record("2"), 1));
    const Vec2 onButton = testsupport::centreOf(*dialog->blueButton());
    touchAt(Phase::Began, onButton);
    touchAt(Phase::Moved, onButton + Vec2{0, 120});
    touchAt(Phase::Moved, kFarOutside);
    touchAt(Phase::Ended, kFarOutside);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(isOpen(dialog));

    tap(*dialog->blueButton());  // the next tap acts, once
    EXPECT_EQ(steps, std::vector<std::string>{"1"});
}

TEST_F(DialogTest, ATouchOutsideCountsOnceHoweverItMoves) {
    // Rule 1 keeps the dialog open, so any extra handling of the same touch would add another
    // entry to the list. The touch reports two moves and a release outside, yet step 3 may run
    // once only.
    auto dialog = show(DialogBack::create(record("1"), "text", "立即购买", record("2"), 1, std::nullopt, record("3")));
    // Begins inside the box away from the buttons, slides out and about, ends outside.
    touchAt(Phase::Began, kInBoxAwayFromButtons);
    // Beginning inside the box runs nothing; the touch counts as outside only after it has left.
    EXPECT_TRUE(steps.empty());
    touchAt(Phase::Moved, kInBoxAwayFromButtons + Vec2{0, 60});
    touchAt(Phase::Moved, kFarOutside);
    touchAt(Phase::Moved, kFarOutside + Vec2{5, 5});
    touchAt(Phase::Ended, kFarOutside);
    EXPECT_EQ(steps, std::vector<std::string>{"3"});

    tap(kFarOutside);  // a new touch counts again
    EXPECT_EQ(steps, (std::vector<std::string>{"3", "3"}));

    tap(kInBoxAwayFromButtons);  // inside the box: nothing
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(DialogTest, TwoFingersOrATapDuringTheStepActOnlyOnce) {
    auto dialog = show(DialogBack::create(record("1"), "text", "立即购买", record("2")));
    // The last argument is the finger id. Both fingers are down before either lifts, so both
    // buttons are pressed when the first release runs step 1 and closes the dialog; the second
    // release must then do nothing.
    touchAt(Phase::Began, testsupport::centreOf(*dialog->blueButton()), 0);
    touchAt(Phase::Began, testsupport::centreOf(*dialog->orangeButton()), 1);
    touchAt(Phase::Ended, testsupport::centreOf(*dialog->blueButton()), 0);
    touchAt(Phase::Ended, testsupport::centreOf(*dialog->orangeButton()), 1);
    EXPECT_EQ(steps, std::vector<std::string>{"1"});
    EXPECT_FALSE(isOpen(dialog));

    // A dialog that stays open: a tap that arrives while its step still runs is dropped.
    steps.clear();
    // Declared before it is assigned because the step below captures it by reference and uses it
    // only once the dialog exists.
    std::shared_ptr<DialogBack> open;
    open = show(DialogBack::create(
        [&] {
            // The two taps that follow arrive while this step is still running. If the blue one
            // were accepted, the step would call itself without end; if the outside one were, a
            // second "3" would be recorded.
            steps.push_back("1");
            tap(*open->blueButton());
            tap(kFarOutside);
        },
        "text", std::nullopt, nullptr, 1, std::nullopt, record("3")));
    tap(*open->blueButton());
    EXPECT_EQ(steps, (std::vector<std::string>{"1", "3"}));  // step 3 of the same tap only
}

TEST_F(DialogTest, TheDialogSwallowsTouchesMeantForWhatLiesBelow) {
    // Fills the whole screen at order 0, below the overlay at order 10, so either tap would click
    // it if the dialog let touches through.
    auto below = Button::create("texture/common/blueBtn.png");
    below->setScale9Enabled(true);
    below->setContentSize({800, 480});
    below->setPosition(kScreenCentre);
    int belowClicks = 0;
    below->setClickCallback([&](Widget&) { ++belowClicks; });
    scene->addChild(below, 0);
    // Rule 1 keeps the dialog up after the first tap, so the second one meets it as well.
    show(DialogBack::create(nullptr, "text", std::nullopt, nullptr, 1));
    tap(kFarOutside);
    tap(kInBoxAwayFromButtons);
    EXPECT_EQ(belowClicks, 0);
}

// --- NoticeBack -------------------------------------------------------------------------

TEST_F(DialogTest, NoticeBackCloseRules) {
    // The yellow button runs step 1; the green one and an outside tap run step 2. An absent rule
    // closes in all three cases. With 0 the buttons still close but an outside tap only runs its
    // step, unlike DialogBack, where 0 closes on an outside tap too. With 1 the dialog stays open.
    enum class Act { Yellow, Green, Outside };
    struct Case {
        std::optional<int> rule;
        Act act;
        std::vector<std::string> steps;
        bool closed;
    };
    const Case cases[] = {
        {std::nullopt, Act::Yellow, {"1"}, true},
        {std::nullopt, Act::Green, {"2"}, true},
        {std::nullopt, Act::Outside, {"2"}, true},
        {0, Act::Yellow, {"1"}, true},
        {0, Act::Green, {"2"}, true},
        {0, Act::Outside, {"2"}, false},  // 0 keeps it open against outside taps
        {1, Act::Yellow, {"1"}, false},
        {1, Act::Outside, {"2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << (c.rule ? std::to_string(*c.rule) : "absent") << " act "
                                        << static_cast<int>(c.act));
        steps.clear();
        auto dialog = show(NoticeBack::create(record("1"), "停服公告", c.rule, "稍后", record("2")));
        switch (c.act) {
            case Act::Yellow: tap(*dialog->yellowButton()); break;
            case Act::Green: tap(*dialog->greenButton()); break;
            case Act::Outside: tap(kFarOutside); break;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(!isOpen(dialog), c.closed);
        // Clears away a dialog that its rule kept open, so that the next case's taps reach the new
        // one.
        dialog->removeFromParent();
    }
}

TEST_F(DialogTest, NoticeBackTextsAndButtons) {
    // Maintenance: empty first and second texts, the server's text third, one yellow button.
    auto maintenance = show(NoticeBack::create(record("hall"), "", 1, std::nullopt, nullptr, std::nullopt, "",
                                               "服务器维护中，请稍后再来"));
    // With neither a label nor a step for it, the second button is not created, and the yellow one
    // takes the centre.
    EXPECT_EQ(maintenance->greenButton(), nullptr);
    EXPECT_EQ(maintenance->yellowButton()->titleText(), "确 定");
    EXPECT_EQ(maintenance->yellowButton()->imageFor(Button::State::Normal), "splash/button_yellow.png");
    EXPECT_EQ(maintenance->yellowButton()->titleLabel()->color(), (Color3B{0, 0, 0}));
    EXPECT_FLOAT_EQ(maintenance->yellowButton()->positionX(), kScreenCentre.x);
    auto third = testsupport::findLabel(*maintenance, "服务器维护中，请稍后再来");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->position(), (Vec2{400, 180}));
    EXPECT_EQ(maintenance->firstText()->anchorPoint(), (Vec2{0.5f, 1}));  // centred: a second text is given
    EXPECT_FLOAT_EQ(maintenance->firstText()->positionY(), 350);

    // A single long first text: left-aligned and shrunk to 370 points.
    auto notice = show(NoticeBack::create(nullptr, std::string(60, 'W'), std::nullopt, "取消"));
    auto first = notice->firstText();
    // An anchor of (0, 1) pins the top left corner, so a long text grows to the right and
    // downwards from its position.
    EXPECT_EQ(first->anchorPoint(), (Vec2{0, 1}));
    EXPECT_EQ(first->style().hAlign, TextStyle::HAlign::Left);
    // The text is shrunk by scaling the node, and contentSize does not include that scale, so the
    // shown width is the product of the two.
    EXPECT_NEAR(first->contentSize().width * first->scale(), 370, 0.01);
    // A label alone is enough to get the green button here, although no step is given; DialogBack
    // would drop its orange button in that case.
    EXPECT_EQ(notice->greenButton()->imageFor(Button::State::Normal), "splash/button_green.png");
    EXPECT_LT(notice->yellowButton()->positionX(), notice->greenButton()->positionX());
}

// --- DialogControlBack -----------------------------------------------------------------

TEST_F(DialogTest, DialogControlBackCancelsOnATouchBegunOutsideItsCentralArea) {
    // What decides is where the touch begins, not where it ends, and the area that counts as
    // inside is larger than the visible box.
    auto dialog = show(DialogControlBack::create(record("ok"), "确定退出吗？", 0, record("cancel")));
    tap(kInBoxAwayFromButtons);
    // The box ends at y 365 and the central area at 427.5, so 420 lies in the strip between them.
    tap({400, 420});  // outside the box but inside the central 400 x 375 area: swallowed
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(isOpen(dialog));

    // The press alone must not cancel. The release then happens at the centre of the box and still
    // cancels, because the touch began outside.
    touchAt(Phase::Began, kFarOutside);  // counts on release, wherever that is
    EXPECT_TRUE(steps.empty());
    touchAt(Phase::Ended, kScreenCentre);
    EXPECT_EQ(steps, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(isOpen(dialog));
}

TEST_F(DialogTest, DialogControlBackRunsItsOkStepOnlyOnTheButtonAndClosesFirst) {
    // Filled by the steps themselves: each notes whether the dialog still had a parent while it
    // ran. False means it was closed before its step.
    std::vector<bool> openDuringStep;
    std::shared_ptr<DialogControlBack> dialog;
    auto note = [&](const char* name) {
        // The name is copied because the parameter is gone once note() returns. The dialog is
        // taken by reference because it is assigned only after create() has received the step.
        return [&, name] {
            steps.push_back(name);
            openDuringStep.push_back(isOpen(dialog));
        };
    };
    dialog = show(DialogControlBack::create(note("ok"), "确定离开牌桌吗？", DOUBLE_BUTTON, note("cancel")));
    tap(*dialog->okButton());
    EXPECT_EQ(steps, std::vector<std::string>{"ok"});
    EXPECT_EQ(openDuringStep, std::vector<bool>{false});

    steps.clear();
    openDuringStep.clear();
    // The last two labels run the other way round from the steps: the first goes to the cancel
    // button and the second to the ok button, while the ok step is passed before the cancel step.
    dialog = show(DialogControlBack::create(note("ok"), "确定离开牌桌吗？", DOUBLE_BUTTON, note("cancel"), "离开", "留下"));
    EXPECT_EQ(dialog->cancelButton()->titleText(), "离开");
    EXPECT_EQ(dialog->okButton()->titleText(), "留下");
    tap(*dialog->cancelButton());
    EXPECT_EQ(steps, std::vector<std::string>{"cancel"});
    EXPECT_EQ(openDuringStep, std::vector<bool>{false});
}

// --- LayerDialog ------------------------------------------------------------------------

TEST_F(DialogTest, LayerDialogAddsItselfAndLabelsItsButtonByKind) {
    // Kinds 2 and 4 share a label but not their behaviour: 4 runs the step it is given, 2 does
    // not.
    const std::pair<int, const char*> kinds[] = {{1, "现在过去"}, {2, "现在充值"}, {3, "确定"}, {4, "现在充值"}};
    for (auto [kind, label] : kinds) {
        // No show() here, because create() adds the dialog to the layer itself, with order 999 and
        // the given tag.
        auto dialog = LayerDialog::create(tipLayer, "text", kind, nullptr, nullptr, TAG::BROKEN_TIP);
        EXPECT_EQ(dialog->parent(), tipLayer.get());
        EXPECT_EQ(dialog->localZOrder(), 999);
        EXPECT_EQ(tipLayer->getChildByTag(TAG::BROKEN_TIP), dialog);
        EXPECT_EQ(dialog->button()->titleText(), label);
        // Each round uses the same tag, so a dialog left behind could be found by the next lookup.
        dialog->removeFromParent();
    }
    // Without a layer to attach to, create() hands back null, so callers have to check the result
    // if their layer may be missing.
    EXPECT_EQ(LayerDialog::create(nullptr, "text", 1), nullptr);
}

TEST_F(DialogTest, LayerDialogStepsByKindAndOutsideTap) {
    struct Case {
        int kind;
        bool outside;
        std::vector<std::string> steps;
    };
    // The button of kind 2 leaves the passed step unused, hence the empty list. An outside tap
    // runs the cancel step for both kinds tried, and the dialog closes in all six cases.
    const Case cases[] = {
        {1, false, {"step"}}, {3, false, {"step"}}, {4, false, {"step"}}, {2, false, {}},
        {1, true, {"cancel"}}, {2, true, {"cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.outside ? " outside" : " button"));
        steps.clear();
        auto dialog = LayerDialog::create(tipLayer, "text", c.kind, record("step"), record("cancel"));
        if (c.outside) tap(kFarOutside);
        else tap(*dialog->button());
        EXPECT_EQ(steps, c.steps);
        EXPECT_FALSE(isOpen(dialog));
    }
}

TEST_F(DialogTest, LayerDialogOfKindTwoOpensTheShopAsTheMainLayersBigScreen) {
    // The shop is recorded in this layer's layerview, so a current layer has to exist before the
    // tap.
    game.curLayer = std::make_shared<MainLayer>();
    // Set to a value first, so that the last check proves the tap cleared it.
    game.tableLevel = 3;
    auto dialog = LayerDialog::create(tipLayer, "金币不足，请充值", LayerDialog::kRecharge);  // no step
    tap(*dialog->button());
    EXPECT_FALSE(isOpen(dialog));
    auto shops = testsupport::findAll<LayerShop>(*tipLayer);
    // Exactly one shop must be on the overlay; ASSERT protects the shops[0] lookups that follow.
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0]->localZOrder(), 999);
    EXPECT_EQ(shops[0]->tabIndex(), 1);
    EXPECT_EQ(game.curLayer->layerview, shops[0]);
    EXPECT_FALSE(game.tableLevel.has_value());
}

}  // namespace

namespace {

// --- friend confirm popup ---------------------------------------------------------------

TEST_F(DialogTest, FriendConfirmRunsTheSecondCallbackOnTheLeftAndTheFirstOnTheRight) {
    // The callbacks and labels are passed in opposite orders. The first callback belongs to the
    // right button and the second to the left, while the labels come left first, so "accept" pairs
    // with the second label. The buttons also differ in timing: the left one runs its callback and
    // then closes, the right one closes first.
    std::vector<bool> openDuringStep;
    std::shared_ptr<LayerFriendRelevant> popup;
    auto note = [&](const char* name) {
        return [&, name] {
            // Looks at whatever popup holds when the step runs, so the same helper also works for
            // the second popup assigned below.
            steps.push_back(name);
            openDuringStep.push_back(isOpen(popup));
        };
    };
    popup = show(LayerFriendRelevant::create(note("accept"), note("refuse"), "拒绝", "同意", "玩家小明请求加你为好友"));
    EXPECT_EQ(popup->opacity(), 80);
    EXPECT_EQ(popup->box()->contentSize(), (Size{400, 240}));
    EXPECT_EQ(popup->leftButton()->titleText(), "拒绝");
    EXPECT_EQ(popup->rightButton()->titleText(), "同意");
    EXPECT_LT(popup->leftButton()->positionX(), popup->rightButton()->positionX());
    auto text = testsupport::findLabel(*popup, "玩家小明请求加你为好友");
    ASSERT_NE(text, nullptr);
    // The scale factor is read through TTFLabel, so the found label is cast to that type before
    // its size is turned back into design points.
    EXPECT_FLOAT_EQ(text->style().size / std::static_pointer_cast<display::TTFLabel>(text)->scaleFactor(), 22);

    tap(*popup->leftButton());
    EXPECT_EQ(steps, std::vector<std::string>{"refuse"});
    EXPECT_EQ(openDuringStep, std::vector<bool>{true});  // runs, then closes
    EXPECT_FALSE(isOpen(popup));

    steps.clear();
    openDuringStep.clear();
    popup = show(LayerFriendRelevant::create(note("accept"), note("refuse"), "拒绝", "同意", "邀请你一起游戏"));
    tap(*popup->rightButton());
    EXPECT_EQ(steps, std::vector<std::string>{"accept"});
    EXPECT_EQ(openDuringStep, std::vector<bool>{false});  // closes, then runs

    popup = show(LayerFriendRelevant::create(nullptr, nullptr, "拒绝", "同意", "text"));
    tap(*popup->rightButton());  // without callbacks it just closes
    EXPECT_FALSE(isOpen(popup));
}

}  // namespace
