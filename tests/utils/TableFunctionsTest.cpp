/*
 * Checks the helpers that merge, append, compare and group JSON tables. Several of them change
 * their first argument in place, so the tests look at that argument as well as at the returned
 * value. Inputs are small literals and no engine or game state is involved.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "utils/TableFunctions.h"

using nlohmann::json;

namespace {

TEST(TableFunctions, MergeCopiesEveryEntryAndValueTableTakesOnlySharedKeys) {
    json a = {{"a", 1}, {"b", 2}};
    EXPECT_EQ(utils::mergeTable(a, {{"b", 3}, {"c", 4}}), (json{{"a", 1}, {"b", 3}, {"c", 4}}));
    // Lists merge by index, so a longer second list overwrites the three old items and adds a
    // fourth.
    json list = {1, 2, 3};
    EXPECT_EQ(utils::mergeTable(list, {9, 8, 7, 6}), (json{9, 8, 7, 6}));
    // A null value is accepted as the target and becomes an object.
    json none;
    EXPECT_EQ(utils::mergeTable(none, {{"uid", 5}}), (json{{"uid", 5}}));

    json record = {{"a", 1}, {"b", 2}};
    EXPECT_EQ(utils::toValueTable(record, {{"b", 3}, {"c", 4}}), (json{{"a", 1}, {"b", 3}}));
    EXPECT_EQ(record, (json{{"a", 1}, {"b", 3}}));  // in place
}

TEST(TableFunctions, ContactAppendsInPlaceAndJoinLeavesBothListsAlone) {
    json a = {1, 2};
    // The result is the address of the first argument, not a new table; a null result means that
    // nothing was appended.
    ASSERT_EQ(utils::contactTable(a, {3, 4}), &a);
    EXPECT_EQ(a, (json{1, 2, 3, 4}));

    json absent;
    ASSERT_NE(utils::contactTable(absent, {{"x", 7}}), nullptr);  // an object's values
    // Braces around a single number build a one-item list here, not the number 7.
    EXPECT_EQ(absent, (json{7}));

    json kept = {1};
    EXPECT_EQ(utils::contactTable(kept, 5), nullptr);  // b is not a table: nothing
    EXPECT_EQ(utils::contactTable(kept, "text"), nullptr);
    EXPECT_EQ(kept, (json{1}));

    const json first = {1, 2}, second = {3};
    EXPECT_EQ(utils::joinTable(first, second), (json{1, 2, 3}));
    EXPECT_EQ(first, (json{1, 2}));
    EXPECT_EQ(second, (json{3}));
}

TEST(TableFunctions, CompareFriendInfoTakesPresentDifferentValuesAndReportsAChange) {
    struct Case {
        json a, b;
        json after;
        bool changed;
    };
    // In the first case "level" is missing from the result: a field that a lacks is not taken over
    // from b.
    const Case cases[] = {
        {{{"uid", 7}, {"vm", 10}, {"avatar", "a.png"}}, {{"vm", 20}, {"level", 3}},
         {{"uid", 7}, {"vm", 20}, {"avatar", "a.png"}}, true},
        {{{"uid", 7}, {"vm", 10}, {"avatar", "a.png"}}, {{"vm", 10}}, {{"uid", 7}, {"vm", 10}, {"avatar", "a.png"}},
         false},
        {{{"uid", 7}, {"vm", 10}, {"avatar", "a.png"}}, {{"vm", nullptr}},
         {{"uid", 7}, {"vm", 10}, {"avatar", "a.png"}}, false},  // null is not present
        {{{"uid", 7}}, {{"uid", 7}}, {{"uid", 7}}, true},          // no avatar: refresh anyway
        {{{"uid", 7}, {"avatar", nullptr}}, {{"avatar", "b.png"}}, {{"uid", 7}, {"avatar", "b.png"}}, true},
    };
    for (const Case& c : cases) {
        // Works on a copy because the call writes into its first argument and the cases are const.
        json a = c.a;
        EXPECT_EQ(utils::compareFriendInfo(a, c.b), c.changed) << c.a.dump();
        EXPECT_EQ(a, c.after) << c.a.dump();
    }
}

TEST(TableFunctions, ListsAreGroupedByAFieldInListOrder) {
    const json tasks = {
        {{"id", 1}, {"type", 1}}, {{"id", 2}, {"type", 2}}, {{"id", 3}}, {{"id", 4}, {"type", 1}},
        {{"id", 5}, {"type", "vip"}},
    };
    const json groups = utils::getTableListType(tasks, "type");
    // Group keys are strings even for numeric fields, so type 1 lands under "1". Task 3 has no
    // type and appears in no group.
    EXPECT_EQ(groups, (json{{"1", {tasks[0], tasks[3]}}, {"2", {tasks[1]}}, {"vip", {tasks[4]}}}));
    EXPECT_EQ(utils::getTableListType(json::array(), "type"), json::object());
}

}  // namespace
