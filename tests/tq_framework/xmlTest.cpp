/*
 * Checks two readers of XML text against tables of cases. ListToTable gets one shared sample and a
 * path of element names, and must give the records found there or no value. parseOldAccountInfo
 * gets its own text in each case and must give a single record of attributes, empty if nothing
 * fits. The loops add the case's name or text to a failure, so the broken row can be found.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tq_framework/xml.h"

namespace {

using tq::xml::Record;
using Records = std::vector<Record>;

// The ids tell where a record came from: 0 is in head, 1 and 2 in the first list, 3 in the second
// list, 4 in items.
const char* kNotices = R"(<?xml version="1.0"?>
<root>
  <head><item><id>0</id></item></head>
  <list count="2">
    <item><id>1</id><title>新版本</title></item>
    <item type="x"><id>2</id><title></title><url>http://a/b?c=1</url></item>
  </list>
  <list><item><id>3</id></item></list>
  <items><item><id>4</id></item></items>
</root>)";

TEST(XmlListToTable, NarrowsAlongThePathThenReadsEveryRecord) {
    struct Case {
        const char* name;
        std::vector<std::string> path;
        // No value means that the path leads nowhere, which is not the same as an empty list of
        // records.
        std::optional<Records> expected;
    };
    const Case cases[] = {
        {"two records in the first list",
         {"list", "item"},
         Records{{{"id", "1"}, {"title", "新版本"}}, {{"id", "2"}, {"title", ""}, {"url", "http://a/b?c=1"}}}},
        {"a longer path", {"root", "head", "item"}, Records{{{"id", "0"}}}},
        {"same prefix, other element", {"items", "item"}, Records{{{"id", "4"}}}},
        {"missing element on the way", {"table", "item"}, std::nullopt},
        {"no element of the last name", {"list", "row"}, std::nullopt},
        {"empty path", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tq::xml::ListToTable(kNotices, c.path), c.expected) << c.name;
    }
    const auto everyItem = tq::xml::ListToTable(kNotices, {"item"});
    // Must stop the test on no value, since the next line dereferences it.
    ASSERT_TRUE(everyItem);
    EXPECT_EQ(everyItem->size(), 5u) << "one name: the whole text";
}

TEST(XmlOldAccountInfo, ReadsTheFirstEmptyAccElement) {
    struct Case {
        const char* text;
        Record expected;
    };
    const Case cases[] = {
        {R"(<user><acc name="tom" pwd="abc123"/></user>)", {{"name", "tom"}, {"pwd", "abc123"}}},
        {R"(<acc  name="a"   last="1" />)", {{"name", "a"}, {"last", "1"}}},
        {R"(<acc name="a" bad="x=y" flag />)", {{"name", "a"}}},  // pieces with no or two "="
        {R"(<acc name="skip">text</acc><acc name="b"/>)", {{"name", "b"}}},  // not empty: skipped
        {R"(<account name="c"/><acc name="d"/><acc name="e"/>)", {{"name", "d"}}},
        {R"(<accounts/>)", {}},
        {"no element", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tq::xml::parseOldAccountInfo(c.text), c.expected) << c.text;
}

}  // namespace
