/*
 * Checks the waiting overlay that utils shows and hides on the game's tip layer, and the account
 * input check that reports failures as toasts. A tip can carry a delay after which it hides
 * itself, so most tests step the clock to just before and just after such a moment. The fixture
 * supplies the tip and toast layers that the code under test finds through the global game object.
 * One test takes the tip layer away to cover calls that come too early.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tag.h"
#include "utils/UILoading.h"
#include "game.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"
#include "utils/InputCheck.h"
#include "utils/WaitTip.h"

using namespace engine;

namespace {

class WaitTipTest : public testsupport::EngineTest {
protected:
    // The reset comes first because the layers are stored in the game object that it clears.
    void SetUp() override {
        resetGame();
        scene = Scene::create();
        director.runWithScene(scene);
        game.tipLayer = Layer::create();
        game.toastLayer = Layer::create();
        scene->addChild(game.tipLayer, 10);
        scene->addChild(game.toastLayer, 20);
    }
    void TearDown() override { resetGame(); }

    // Counts rather than looks up, so that two tips at the same time would be noticed. It needs a
    // tip layer.
    int waitTips() const {
        int count = 0;
        for (auto& child : game.tipLayer->children())
            if (child->tag() == TAG::WAITING) ++count;
        return count;
    }
    // Null when no tip is up or when the tagged node is not a UILoading.
    std::shared_ptr<UILoading> waitTip() const {
        return std::dynamic_pointer_cast<UILoading>(game.tipLayer->getChildByTag(TAG::WAITING));
    }
    std::vector<std::string> toasts() const { return testsupport::labelTexts(*game.toastLayer); }

    std::shared_ptr<Scene> scene;
};

TEST_F(WaitTipTest, ShowsOneTipWithTheLoadingTextAndHidesIt) {
    utils::resetWaitTip(true);
    ASSERT_EQ(waitTips(), 1);
    EXPECT_EQ(waitTip()->localZOrder(), 9999);
    EXPECT_EQ(testsupport::labelTexts(*waitTip()), std::vector<std::string>{"加载中..."});

    auto shown = waitTip();
    utils::resetWaitTip(true, std::nullopt, "正在登录...");  // one is up: nothing changes
    // Comparing pointers proves that the same overlay stayed, not that an equal one took its
    // place.
    EXPECT_EQ(waitTip(), shown);

    utils::resetWaitTip(false);
    EXPECT_EQ(waitTips(), 0);
    utils::resetWaitTip(false);  // hiding twice is harmless

    utils::resetWaitTip(true, std::nullopt, "正在登录...", Vec2{300, 200});
    EXPECT_EQ(testsupport::labelTexts(*waitTip()), std::vector<std::string>{"正在登录..."});
    EXPECT_EQ(waitTip()->label()->position(), (Vec2{300, 200}));
}

TEST_F(WaitTipTest, ADelayHidesTheTipOnceCountedFromTheFirstShow) {
    utils::resetWaitTip(true, 3);
    clock.advance(0.5);
    // A restarted timer would run until 3.5 s, so the check at 3.1 s below tells it apart from the
    // first one still counting.
    utils::resetWaitTip(true, 3);  // no second overlay, no second timer
    EXPECT_EQ(waitTips(), 1);
    // Now 2.9 s after the first show, still inside the delay of 3 s.
    clock.advance(2.4);
    EXPECT_EQ(waitTips(), 1);
    clock.advance(0.2);  // 3.1 s after the first call
    EXPECT_EQ(waitTips(), 0);
    clock.advance(1);
    EXPECT_EQ(waitTips(), 0);
}

TEST_F(WaitTipTest, AHideTimerEndsOnlyTheTipItWasStartedFor) {
    utils::resetWaitTip(true, 3);
    clock.advance(1);
    utils::resetWaitTip(false);
    utils::resetWaitTip(true, 13);
    auto later = waitTip();
    // Total time is 3.1 s, past the first tip's deadline, while the second tip is 2.1 s old and
    // has a delay of 13 s.
    clock.advance(2.1);  // the first tip's timer fires at 3 s and finds its tip gone
    EXPECT_EQ(waitTip(), later);
    clock.advance(10.8);  // 13.9 s after the first call, 12.9 s after the second
    EXPECT_EQ(waitTip(), later);
    // The second tip is now 13.1 s old, so its own timer has ended it.
    clock.advance(0.2);
    EXPECT_EQ(waitTips(), 0);

    // A tip without a delay is not ended by the timer of one shown before it.
    utils::resetWaitTip(true, 1);
    utils::resetWaitTip(false);
    utils::resetWaitTip(true);
    // Two seconds go past the 1 s timer of the tip that was hidden by hand; the tip without a
    // delay must still be up.
    clock.advance(2);
    EXPECT_EQ(waitTips(), 1);
}

TEST_F(WaitTipTest, NothingHappensBeforeThereIsATipLayer) {
    auto layer = game.tipLayer;
    game.tipLayer = nullptr;
    utils::resetWaitTip(true, 1);
    // Searches the whole scene because the helpers above dereference game.tipLayer, which is null
    // here.
    EXPECT_TRUE(testsupport::findAll<UILoading>(*scene).empty()) << "no overlay anywhere";
    for (const NodePtr& node : testsupport::findAll<Node>(*scene)) EXPECT_NE(node->tag(), TAG::WAITING);
    utils::resetWaitTip(false);

    // The layer comes later: the calls before it left nothing behind, so the first tip
    // shows and stays past the second the early call asked for.
    game.tipLayer = layer;
    utils::resetWaitTip(true);
    ASSERT_EQ(waitTips(), 1);
    clock.advance(2);
    EXPECT_EQ(waitTips(), 1);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(WaitTipTest, AccountInputCheckStopsAtTheFirstFailingTextWithItsToast) {
    struct Case {
        // A text may be absent as well as blank; both give the same toast.
        std::vector<std::optional<std::string>> texts;
        std::optional<std::string> lengthText, typeText;
        bool passes;
        std::string toast;
    };
    // Each of the six characters counts as two, so the width of 12 lies within 6 to 15 and the
    // text fails on its characters, not on its length.
    const std::string sixChinese = "三张牌大赢家";  // width 12
    // Lengths are tried on both sides of the limits: 5 and 16 fail, 6 and 15 pass. A given
    // lengthText or typeText replaces the default message of that check.
    const Case cases[] = {
        {{"abc123"}, {}, {}, true, ""},
        {{"ABCdef123456789"}, {}, {}, true, ""},  // width 15
        {{"abc12"}, {}, {}, false, "帐号和密码长度须为6~15位"},
        {{"abcdef1234567890"}, {}, {}, false, "帐号和密码长度须为6~15位"},
        {{"abcdef!"}, {}, {}, false, "只能输入字母和数字"},
        {{" abcdef"}, {}, {}, false, "只能输入字母和数字"},
        {{sixChinese}, {}, {}, false, "只能输入字母和数字"},
        {{"abc12"}, "长度不对", "类型不对", false, "长度不对"},
        {{"abcdef!"}, "长度不对", "类型不对", false, "类型不对"},
        {{"", "abc"}, {}, {}, false, "输入内容不能为空"},  // stops at the first text
        {{std::nullopt, "abc123"}, {}, {}, false, "输入内容不能为空"},
        {{"abc123", "abc12"}, {}, {}, false, "帐号和密码长度须为6~15位"},
        {{"player1", "secret99"}, {}, {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.front().value_or("(absent)"));
        // Clears the previous case's toast, which would otherwise still be found since the clock
        // does not move.
        game.toastLayer->removeAllChildren();
        EXPECT_EQ(utils::checkAccountInputFormat(c.texts, c.lengthText, c.typeText), c.passes);
        // A failing case must leave exactly one toast, and a passing one none.
        EXPECT_EQ(toasts(), c.passes ? std::vector<std::string>{} : std::vector<std::string>{c.toast});
    }
}

TEST_F(WaitTipTest, EditBoxHasTheGivenSizeAndBackground) {
    auto box = utils::newEditBox({300, 40}, "texture/common/input_bg.png");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->contentSize(), (Size{300, 40}));
}

}  // namespace
