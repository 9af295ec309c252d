#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/ListView.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::drag;
using testsupport::findAll;
using testsupport::tap;

namespace {

// A vertical list of 300 x 200 at (100, 100) with rows of 300 x 40: five rows in view.
class ListViewTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        renderer.addImage("row.png", {120, 30});
        scene = Scene::create();
        director.runWithScene(scene);
        list = ListView::create({300, 200});
        list->setPosition(100, 100);
        list->setItemSize({300, 40});
        list->setItemVisibleCallback([this](ListView&, std::size_t i) { appeared.push_back(i); });
        scene->addChild(list);
    }

    // Rows show "row <index>"; a reused item keeps its label and gets the new text.
    void fillWithLabels(std::size_t count) {
        rows = count;
        ListViewDelegate d;
        d.count = [this] { return rows; };
        d.fillItem = [this](ListItem& item, std::size_t index) {
            ++fills;
            auto label = std::dynamic_pointer_cast<Label>(item.content());
            if (!label) {
                label = Label::create("", "", 20);
                item.setContent(label);
            }
            label->setString("row " + std::to_string(index));
        };
        list->setDelegate(d);
        list->reloadData();
    }

    std::string textOf(std::size_t index) const {
        auto item = list->itemAt(index);
        auto label = item ? std::dynamic_pointer_cast<Label>(item->content()) : nullptr;
        return label ? label->string() : "";
    }

    static std::vector<std::size_t> range(std::size_t from, std::size_t to) {
        std::vector<std::size_t> out;
        for (std::size_t i = from; i <= to; ++i) out.push_back(i);
        return out;
    }

    std::shared_ptr<Scene> scene;
    std::shared_ptr<ListView> list;
    std::size_t rows = 0;
    int fills = 0;
    std::vector<std::size_t> appeared;
};

TEST_F(ListViewTest, AThousandEntriesMakeNodesOnlyForTheRowsInView) {
    fillWithLabels(1000);
    EXPECT_EQ(list->innerContainerSize(), Size(300, 40000));
    EXPECT_EQ(list->visibleIndices(), range(0, 4));
    EXPECT_EQ(findAll<ListItem>(*scene).size(), 5u);
    EXPECT_EQ(list->itemsCreated(), 5u);
    EXPECT_EQ(appeared, range(0, 4));
    EXPECT_EQ(textOf(4), "row 4");

    // Up by 100: rows 2 (partly) to 7 (partly) are in view; 5, 6 and 7 are reported.
    drag({250, 150}, {250, 250});
    EXPECT_EQ(list->visibleIndices(), range(2, 7));
    EXPECT_EQ(appeared, range(0, 7));
    EXPECT_EQ(textOf(7), "row 7");
    EXPECT_LE(list->itemsCreated(), 6u);

    // Through the whole list, a little at a time: every row is reported once, in order,
    // and the items in existence stay those of one screen.
    for (std::size_t i = 3; i < 1000; i += 3) {
        list->jumpToItem(i);
        ASSERT_LE(findAll<ListItem>(*scene).size(), 6u) << i;
        ASSERT_EQ(textOf(i), "row " + std::to_string(i));
    }
    EXPECT_EQ(appeared, range(0, 999));
    EXPECT_LE(list->itemsCreated(), 7u);
    EXPECT_EQ(list->visibleIndices(), range(995, 999));  // the end: the last row at the bottom
    EXPECT_LT(fills, 1100);
}

TEST_F(ListViewTest, RowsSitInTheirSlotsWithMarginsAndTapsReachTheRightRow) {
    list->setItemMargin({5, 0, 5, 10});  // slots of 50: four rows in view
    list->setItemSize({280, 40});
    std::vector<std::size_t> tapped;
    ListViewDelegate d;
    d.count = [] { return 30; };
    d.fillItem = [&](ListItem& item, std::size_t index) {
        auto button = std::dynamic_pointer_cast<Button>(item.content());
        if (!button) {
            button = Button::create("row.png");
            item.setContent(button);
        }
        button->setClickCallback([&tapped, index](Widget&) { tapped.push_back(index); });
    };
    list->setDelegate(d);
    list->reloadData();
    EXPECT_EQ(list->visibleIndices(), range(0, 3));
    // Row i's item: left edge at 100 + 10, top at 300 - 50 i - 5.
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec2 corner = list->itemAt(i)->convertToWorldSpace({0, 40});
        EXPECT_EQ(corner, (Vec2{110, 295.0f - 50 * i})) << i;
        EXPECT_EQ(testsupport::centreOf(*list->itemAt(i)->content()), (Vec2{250, 275.0f - 50 * i}));
    }
    tap(Vec2{250, 175});  // row 2
    list->jumpToItem(10);
    tap(Vec2{250, 275});  // now row 10 is at the top
    EXPECT_EQ(tapped, (std::vector<std::size_t>{2, 10}));
}

TEST_F(ListViewTest, ALastRowComingIntoViewCanLoadMoreAndTheRowsOnScreenStayPut) {
    // Like a friend list: six rows at first, then three more each time the last one shows.
    const std::size_t all = 20;
    list->setItemVisibleCallback([&](ListView& l, std::size_t index) {
        appeared.push_back(index);
        if (index + 1 == rows && rows < all) {
            rows = std::min(all, rows + 3);
            l.reloadData();
        }
    });
    fillWithLabels(6);
    EXPECT_EQ(list->visibleIndices(), range(0, 4));
    const Vec2 rowThree = list->itemAt(3)->convertToWorldSpace({0, 0});

    drag({250, 150}, {250, 190});  // row 5 comes into view: three more rows load
    EXPECT_EQ(rows, 9u);
    EXPECT_EQ(list->itemCount(), 9u);
    EXPECT_EQ(list->visibleIndices(), range(1, 5));
    EXPECT_EQ(list->itemAt(3)->convertToWorldSpace({0, 0}), (rowThree + Vec2{0, 40}));

    // Going to the end loads batch after batch, never past the last row there is.
    for (int i = 0; i < 10; ++i) list->jumpToBottom();
    EXPECT_EQ(rows, all);
    EXPECT_EQ(list->visibleIndices(), range(15, 19));
    EXPECT_EQ(appeared, range(0, 19));

    // A reload keeps what is on screen where it was and fills it again.
    list->jumpToItem(3);
    const Vec2 at = list->itemAt(3)->convertToWorldSpace({0, 0});
    const int fillsBefore = fills;
    list->reloadData();
    EXPECT_EQ(list->itemAt(3)->convertToWorldSpace({0, 0}), at);
    EXPECT_EQ(fills - fillsBefore, 5);
    EXPECT_EQ(textOf(3), "row 3");
}

TEST_F(ListViewTest, HorizontalListsRunLeftToRightAndRowsMayDifferInSize) {
    auto strip = ListView::create({240, 60}, ScrollView::Direction::Horizontal);
    strip->setPosition(100, 300);
    scene->addChild(strip);
    ListViewDelegate d;
    d.count = [] { return 10; };
    d.itemSize = [](std::size_t i) { return Size(i % 2 ? 40.0f : 80.0f, 60); };  // 80, 40, 80, 40...
    d.fillItem = [](ListItem& item, std::size_t) {
        if (!item.content()) item.setContent(Node::create());
    };
    strip->setDelegate(d);
    strip->reloadData();
    EXPECT_EQ(strip->innerContainerSize(), Size(600, 60));
    EXPECT_EQ(strip->visibleIndices(), range(0, 3));  // 0..240: 80 + 40 + 80 + 40
    EXPECT_EQ(strip->itemAt(2)->convertToWorldSpace({0, 0}), (Vec2{220, 300}));
    drag({300, 330}, {250, 330});  // left by 50
    EXPECT_EQ(strip->visibleIndices(), range(0, 4));
    strip->jumpToItem(8);  // starts at 480 of 600: the end stops the view at 360
    EXPECT_EQ(strip->innerContainerPosition(), (Vec2{-360, 0}));
    EXPECT_EQ(strip->visibleIndices(), range(6, 9));
}

}  // namespace
