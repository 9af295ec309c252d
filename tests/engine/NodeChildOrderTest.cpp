// Children are kept in draw order (z, then the order they were added or re-ordered in)
// however they come: in order, out of order, with equal z, re-ordered or removed between.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Node.h"
#include "support/EngineTest.h"

namespace {

using namespace engine;

class NodeChildOrder : public testsupport::EngineTest {};

// Each case is played on a real parent and on a simple list of expected entries at once. The list
// is sorted afresh by z and arrival for each comparison, so it does not depend on how the parent
// keeps its children in order.
TEST_F(NodeChildOrder, ChildrenFollowZThenArrivalHoweverTheyCome) {
    struct Step {
        enum { Add, Reorder, Remove } what;
        int z = 0;
        // Counts from 0 in the order of adding, and removals do not shift it.
        std::size_t which = 0;  // the nth child added (reorder, remove)
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        // Reading after each step would hide mistakes that show only when several changes pile up
        // before the first read.
        bool readBetween = true;  // the children read after every step, else only at the end
    } cases[] = {
        {"rising", {{Step::Add, 0}, {Step::Add, 1}, {Step::Add, 2}, {Step::Add, 3}}},
        {"falling", {{Step::Add, 3}, {Step::Add, 2}, {Step::Add, 1}}},
        {"equal", {{Step::Add, 1}, {Step::Add, 1}, {Step::Add, 1}}},
        {"mixed", {{Step::Add, 2}, {Step::Add, 0}, {Step::Add, 2}, {Step::Add, 1}, {Step::Add, 5}, {Step::Add, -1}}},
        {"removed between adds",
         {{Step::Add, 4}, {Step::Add, 5}, {Step::Remove, 0, 1}, {Step::Add, 4}, {Step::Add, 6}, {Step::Add, 0}}},
        {"re-ordered, then rising again",
         {{Step::Add, 0}, {Step::Add, 1}, {Step::Add, 2}, {Step::Reorder, 0, 2}, {Step::Add, 2}, {Step::Add, 3}}},
        {"the last child re-ordered below",
         {{Step::Add, 1}, {Step::Add, 2}, {Step::Reorder, -1, 1}, {Step::Add, 2}}},
        {"unread: falling after rising", {{Step::Add, 0}, {Step::Add, 3}, {Step::Add, 1}, {Step::Add, 3}}, false},
        {"unread: re-ordered below, then added on top",
         {{Step::Add, 1}, {Step::Add, 2}, {Step::Reorder, -1, 1}, {Step::Add, 0}, {Step::Add, 4}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = Node::create();
        struct Expected {
            NodePtr node;
            int z;
            int arrival;
        };
        // Holds on to removed nodes as well, which keeps the indices in the steps valid.
        std::vector<NodePtr> added;
        std::vector<Expected> expected;
        int arrival = 0;
        for (const Step& s : c.steps) {
            if (s.what == Step::Add) {
                added.push_back(Node::create());
                parent->addChild(added.back(), s.z);
                expected.push_back({added.back(), s.z, arrival++});
            } else {
                auto it = std::find_if(expected.begin(), expected.end(),
                                       [&](const Expected& e) { return e.node == added[s.which]; });
                ASSERT_NE(it, expected.end());
                if (s.what == Step::Reorder) {
                    added[s.which]->setLocalZOrder(s.z);
                    it->z = s.z;
                    // Re-ordering counts as a new arrival, so the node goes last among its equals.
                    // In "re-ordered, then rising again" the third child gets z 0 and arrival 3,
                    // behind the first child with z 0 and arrival 0.
                    it->arrival = arrival++;
                } else {
                    added[s.which]->removeFromParent();
                    expected.erase(it);
                }
            }
            // Compares addresses to find the last step, so s has to stay a reference into the
            // list.
            if (!c.readBetween && &s != &c.steps.back()) continue;
            std::vector<Expected> order = expected;
            // std::sort may swap equal elements, but arrivals are unique, so there are no ties.
            std::sort(order.begin(), order.end(),
                      [](const Expected& a, const Expected& b) { return a.z != b.z ? a.z < b.z : a.arrival < b.arrival; });
            std::vector<NodePtr> want;
            for (const auto& e : order) want.push_back(e.node);
            ASSERT_EQ(parent->children(), want);
        }
    }
}

}  // namespace
