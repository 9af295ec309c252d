/*
 * Simulates touches and program calls on a three-page view and checks the shown page, the
 * container offset, the reported turns and the button clicks. Input goes through the drag, tap and
 * touchAt helpers, and advancing the clock lets the turning animation finish. Page n rests at an
 * offset of -400 * n, so the offset shows whether the view has settled. The callbacks set up by
 * the fixture append to two lists, which accumulate through a test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Button.h"
#include "engine/PageView.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::drag;
using testsupport::tap;
using testsupport::touchAt;
using Phase = TouchEvent::Phase;

namespace {

// Three pages of 400 x 200 in a view at (100, 100); each page holds a button at its centre.
class PageViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        renderer.addImage("btn.png", {80, 30});
        scene = Scene::create();
        director.runWithScene(scene);
        pages = PageView::create({400, 200});
        pages->setPosition(100, 100);
        for (int i = 0; i < 3; ++i) {
            auto page = Layer::create();
            page->setContentSize({400, 200});
            auto b = Button::create("btn.png");
            // The centre of the page, which is (300, 200) on screen when the page is shown. Drags
            // start and taps land there.
            b->setPosition(200, 100);
            // i is copied, so each button reports its own page after the loop has ended.
            b->setClickCallback([this, i](Widget&) { clicked.push_back(i); });
            page->addChild(b);
            pages->addPage(page);
        }
        pages->setPageTurnedCallback([this](PageView&, std::size_t p) { turned.push_back(p); });
        scene->addChild(pages);
    }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<PageView> pages;
    std::vector<std::size_t> turned;
    std::vector<int> clicked;
};

// The steps share one view, so each starts from the page the step before left, and their order
// matters.
TEST_F(PageViewTest, ASwipeTurnsOnePageAndAShortDragSpringsBack) {
    struct Step {
        const char* name;
        float dx;            // finger movement
        std::size_t page;    // page shown afterwards
    } steps[] = {
        {"left by 150 turns to the next page", -150, 1},
        {"left by 60 is too short", -60, 1},
        {"right by 100 goes back", 100, 0},
        {"right at the first page stays", 200, 0},
        {"left twice", -120, 1},
        {"to the last page", -120, 2},
        {"left at the last page stays", -300, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        drag({300, 200}, {300 + s.dx, 200});
        clock.advance(1);
        EXPECT_EQ(pages->currentPageIndex(), s.page);
        EXPECT_FLOAT_EQ(pages->innerContainerPosition().x, -400.0f * s.page);
    }
    // Only real changes are reported: seven drags give four entries, as the short drag and the two
    // pulls past an end add none.
    EXPECT_EQ(turned, (std::vector<std::size_t>{1, 0, 1, 2}));
}

// The finger moves 60 points in all, the distance that springs back as a plain drag above, so it
// is the speed that turns the page.
TEST_F(PageViewTest, AQuickFlickTurnsEvenWhenShort) {
    touchAt(Phase::Began, {300, 200});
    for (int i = 1; i <= 3; ++i) {
        clock.advance(1.0 / 30);
        touchAt(Phase::Moved, {300.0f - 20 * i, 200});  // 600 points per second
    }
    touchAt(Phase::Ended, {240, 200});
    clock.advance(1);
    EXPECT_EQ(pages->currentPageIndex(), 1u);
}

TEST_F(PageViewTest, WithSwipingOffOnlyTheProgramTurnsPagesAndTheirButtonsStillWork) {
    pages->setSwipeEnabled(false);
    // 200 points would be enough to turn the page with swiping on.
    drag({300, 200}, {100, 200});
    clock.advance(1);
    EXPECT_EQ(pages->currentPageIndex(), 0u);
    tap(Vec2{300, 200});
    EXPECT_EQ(clicked, (std::vector<int>{0}));

    pages->setCurrentPageIndex(2);  // a tab: at once
    EXPECT_FLOAT_EQ(pages->innerContainerPosition().x, -800);
    tap(Vec2{300, 200});
    pages->setCurrentPageIndex(2);
    // Neither the page already shown nor an index past the last of three pages changes anything,
    // so the turn list holds a single 2.
    pages->setCurrentPageIndex(9);  // no such page
    EXPECT_EQ(clicked, (std::vector<int>{0, 2}));
    EXPECT_EQ(turned, (std::vector<std::size_t>{2}));

    pages->scrollToPage(1);
    EXPECT_EQ(pages->currentPageIndex(), 2u);  // reported on arrival
    // The small extra time lets the animation end even if its last frame falls just after the
    // duration.
    clock.advance(PageView::kTurnDuration + 0.05);
    EXPECT_EQ(pages->currentPageIndex(), 1u);
    EXPECT_EQ(turned, (std::vector<std::size_t>{2, 1}));
}

TEST_F(PageViewTest, ADragOverAButtonTurnsThePageWithoutAClick) {
    drag({300, 200}, {150, 200});
    clock.advance(1);
    EXPECT_EQ(pages->currentPageIndex(), 1u);
    EXPECT_TRUE(clicked.empty());
}

// The index follows the shown page: inserting before it moves 1 to 2, removing before it moves 2
// back to 1.
TEST_F(PageViewTest, InsertingAndRemovingPagesKeepsTheShownPage) {
    pages->setCurrentPageIndex(1);
    auto shown = pages->page(1);
    pages->insertPage(Layer::create(), 0);
    EXPECT_EQ(pages->currentPageIndex(), 2u);
    EXPECT_EQ(pages->page(2), shown);
    EXPECT_FLOAT_EQ(pages->innerContainerPosition().x, -800);
    pages->removePage(0);
    EXPECT_EQ(pages->currentPageIndex(), 1u);
    // Fetched before the removal, since this page then moves from index 2 to 1.
    auto next = pages->page(2);
    pages->removePage(1);  // the shown page goes: the next one takes its place
    EXPECT_EQ(pages->currentPageIndex(), 1u);
    EXPECT_EQ(pages->page(1), next);
    EXPECT_EQ(pages->pageCount(), 2u);
    EXPECT_EQ(pages->innerContainerSize(), Size(800, 200));
    pages->removePage(1);  // the last one goes: the one before it shows
    EXPECT_EQ(pages->currentPageIndex(), 0u);
    EXPECT_FLOAT_EQ(pages->innerContainerPosition().x, 0);
}

}  // namespace
