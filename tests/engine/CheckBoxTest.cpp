/*
 * Checks single check boxes and groups in which at most one box is selected. The fixture's helpers
 * make boxes that append their name with + or - to log, and groups that append the new and
 * previous index to picks. Tests then tap or call setters and compare both records, so the order
 * and number of callbacks count as well as the final state. Layout is checked twice, by the boxes'
 * positions and by tapping where a box should be.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/CheckBoxGroup.h"
#include "support/EngineTest.h"
#include "support/SceneQuery.h"

using namespace engine;
using testsupport::centreOf;
using testsupport::tap;

namespace {

class CheckBoxTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        renderer.addImage("off.png", {40, 30});
        renderer.addImage("on.png", {40, 30});
        scene = Scene::create();
        director.runWithScene(scene);
    }

    std::shared_ptr<CheckBox> box(const std::string& name) {
        auto b = CheckBox::create("off.png", "on.png");
        b->setName(name);
        // The name is captured by value because the callback outlives this call; log holds entries
        // such as "b1+" and "b1-" in the order they were reported.
        b->setSelectionCallback([this, name](CheckBox&, bool on) { log.push_back(name + (on ? "+" : "-")); });
        return b;
    }

    std::shared_ptr<CheckBoxGroup> group(int n, CheckBoxGroup::Direction d = CheckBoxGroup::Direction::LeftToRight) {
        auto g = CheckBoxGroup::create(d);
        for (int i = 0; i < n; ++i) g->addCheckBox(box("b" + std::to_string(i)));
        // Each entry in picks is (new index, previous index), with -1 standing for no selection.
        g->setSelectionCallback([this](CheckBoxGroup&, int now, int before) { picks.emplace_back(now, before); });
        g->setPosition(100, 100);
        scene->addChild(g);
        return g;
    }

    static int selectedCount(const CheckBoxGroup& g) {
        int n = 0;
        // Adds the bool as 0 or 1, counting from the boxes themselves so that the result does not
        // lean on the group's own index.
        for (std::size_t i = 0; i < g.count(); ++i) n += g.checkBoxAt(i)->isSelected();
        return n;
    }

    std::shared_ptr<Scene> scene;
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> picks;
};

TEST_F(CheckBoxTest, TapsToggleAndEveryChangeCallsBackWhoeverMadeIt) {
    auto b = box("b");
    b->setPosition(200, 200);
    scene->addChild(b);
    tap(*b);
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(b->shownImage(), "on.png");
    tap(*b);
    EXPECT_FALSE(b->isSelected());
    b->setSelected(true);
    b->setSelected(true);  // no change, no call
    b->setEnabled(false);
    tap(*b);
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(log, (std::vector<std::string>{"b+", "b-", "b+"}));
}

TEST_F(CheckBoxTest, AGroupKeepsExactlyOneBoxSelected) {
    auto g = group(3);
    EXPECT_EQ(g->selectedIndex(), -1);
    EXPECT_EQ(selectedCount(*g), 0);

    // The sequence holds two repeats. The changes are (1, -1), (0, 1), (2, 0) and (1, 2), hence
    // the four picks expected after the loop.
    const int taps[] = {1, 1, 0, 2, 2, 1};
    int previous = -1;
    for (int t : taps) {
        SCOPED_TRACE(t);
        tap(*g->checkBoxAt(t));
        EXPECT_EQ(g->selectedIndex(), t);
        EXPECT_EQ(selectedCount(*g), 1);
        EXPECT_TRUE(g->checkBoxAt(t)->isSelected());
        // A repeated tap adds no pick, so the last entry would still describe the earlier change
        // and must not be compared.
        if (t != previous) { EXPECT_EQ(picks.back(), std::make_pair(t, previous)); }
        previous = t;
    }
    // Tapping the selected box changed nothing: one pick per actual change.
    EXPECT_EQ(picks.size(), 4u);

    g->setSelectedIndex(0);  // the program selects like a tap does
    EXPECT_EQ(selectedCount(*g), 1);
    EXPECT_EQ(picks.back(), std::make_pair(0, 1));
    g->setSelectedIndex(7);  // out of range: nothing
    EXPECT_EQ(g->selectedIndex(), 0);
    // The newly selected box reports before the one it replaces.
    log.clear();
    tap(*g->checkBoxAt(2));
    EXPECT_EQ(log, (std::vector<std::string>{"b2+", "b0-"}));
}

TEST_F(CheckBoxTest, TheGroupSwitchEnablesAndDisablesEveryBox) {
    auto g = group(2);
    g->setSelectedIndex(0);
    // A tap on box 1 must now leave index 0 selected: disabling blocks the tap but keeps the
    // selection.
    g->setEnabled(false);
    tap(*g->checkBoxAt(1));
    EXPECT_EQ(g->selectedIndex(), 0);
    for (std::size_t i = 0; i < g->count(); ++i) EXPECT_FALSE(g->checkBoxAt(i)->isEnabled());
    g->setEnabled(true);
    tap(*g->checkBoxAt(1));
    EXPECT_EQ(g->selectedIndex(), 1);
}

TEST_F(CheckBoxTest, LayoutPlacesBoxesInTheDirectionWithTheirMargins) {
    using D = CheckBoxGroup::Direction;
    // Boxes are 40 x 30; margins top 1, right 2, bottom 3, left 4: slots of 46 x 34.
    struct Case {
        D direction;
        Size size;
        std::vector<Vec2> centres;  // in the group's coordinates
    } cases[] = {
        {D::LeftToRight, {138, 34}, {{24, 18}, {70, 18}, {116, 18}}},
        {D::RightToLeft, {138, 34}, {{116, 18}, {70, 18}, {24, 18}}},
        {D::TopToBottom, {46, 102}, {{24, 86}, {24, 52}, {24, 18}}},
        {D::BottomToTop, {46, 102}, {{24, 18}, {24, 52}, {24, 86}}},
    };
    // A slot is 4 + 40 + 2 = 46 wide and 1 + 30 + 3 = 34 high. The first centre from the left is 4
    // + 20 = 24, and the lowest is 3 + 15 = 18. Going down, three slots make 102, so the first box
    // sits at 2 * 34 + 18 = 86.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        auto g = group(3, c.direction);
        g->setMargin({1, 2, 3, 4});
        EXPECT_EQ(g->contentSize(), c.size);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(g->checkBoxAt(i)->position(), c.centres[i]) << i;
        // Taps land where the layout put the boxes.
        tap(g->convertToWorldSpace(c.centres[2]));
        EXPECT_EQ(g->selectedIndex(), 2);
        // The next case places its group at the same position, so this one has to go or it could
        // take that tap.
        g->removeFromParent();
    }
}

TEST_F(CheckBoxTest, RemovingTheSelectedBoxLeavesNoneSelectedAndIndicesFollow) {
    auto g = group(3);
    g->setSelectedIndex(2);
    // Removing a box before the selected one shifts the index from 2 to 1 with the same box still
    // selected; removing that box then gives -1.
    g->removeCheckBox(0);
    EXPECT_EQ(g->selectedIndex(), 1);
    g->removeCheckBox(1);
    EXPECT_EQ(g->selectedIndex(), -1);
    EXPECT_EQ(g->count(), 1u);
    EXPECT_EQ(g->contentSize(), Size(40, 30));
}

}  // namespace
