/*
 * Checks a rolling number counter in three parts: the list of values it passes through, the text
 * made from a value, and the timed run that shows those texts on a label. The first two need no
 * engine. The run tests use a scene and a clock moved by hand, so the label's text can be read at
 * exact moments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <engine/Label.h>
#include <engine/Node.h>

#include "support/EngineTest.h"
#include "tq_framework/NumberRoller.h"

namespace {

using tq::NumberRoller;
using Values = std::vector<std::int64_t>;

// Both ends are included and the direction follows from the arguments: 3 to 1 gives 3, 2, 1, and
// equal ends give one value.
Values range(std::int64_t from, std::int64_t to) {
    Values out;
    for (std::int64_t v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1) out.push_back(v);
    return out;
}

Values join(Values a, const Values& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(NumberRollerValues, FastPartThenSlowPartThenOneByOne) {
    struct Case {
        std::int64_t from, to;
        Values expected;
    };
    // For 0 to 100 a fast step is 100/17, about 5.88, cut to whole numbers: 5, 11, 17 and so on up
    // to 94. The slow part and the single steps follow, and 95 appears twice where they meet.
    // Counting down mirrors this.
    const Case cases[] = {
        {0, 100, {0, 5, 11, 17, 23, 29, 35, 41, 47, 52, 58, 64, 70, 76, 82, 88, 94, 95, 95, 96, 97, 98, 99, 100}},
        {100, 0, {100, 94, 88, 82, 76, 70, 64, 58, 52, 47, 41, 35, 29, 23, 17, 11, 5, 4, 4, 3, 2, 1, 0}},
        {0, 18, join(range(0, 16), {16, 17, 18})},  // steps of 1.06: no slow part
        {0, 10, range(0, 10)},                       // within total_times: every number
        {0, 17, range(0, 17)},
        {-3, 3, range(-3, 3)},
        {7, 7, {7}},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberRoller::values(c.from, c.to), c.expected) << c.from << " -> " << c.to;

    const Values down = NumberRoller::values(1000, 0);
    ASSERT_GE(down.size(), 5u);
    EXPECT_EQ(Values(down.end() - 5, down.end()), (Values{3, 3, 2, 1, 0}));
    // Seventeen fast values, then the five compared above.
    EXPECT_EQ(down.size(), 17u + 5u);
}

TEST(NumberRollerSettings, AbsentArgumentsKeepTheSettings) {
    NumberRoller roller;
    roller.setSlowSteps(2).setStepTime(0.1).setTotalTimes(5).setFormatString("共%s元");
    roller.setSlowSteps(std::nullopt).setStepTime(std::nullopt).setTotalTimes(std::nullopt).setFormatString(std::nullopt);
    // An empty handler must leave the grouping by thousands in place, as the text below shows.
    roller.setFormatHandler({});
    EXPECT_EQ(roller.slowSteps(), 2);
    EXPECT_EQ(roller.stepTime(), 0.1);
    EXPECT_EQ(roller.totalTimes(), 5);
    EXPECT_EQ(roller.text(1234567), "共1,234,567元");

    struct Case {
        const char* format;
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {"%s", -1000, "-1,000"},
        {"%s", 999, "999"},
        {"100%% %s", 1000, "100% 1,000"},
        {"%s/%s", 5, "5/%s"},  // one value to fill
        {"%d", 5, "%d"},       // never given to printf
    };
    for (const Case& c : cases) EXPECT_EQ(NumberRoller().setFormatString(c.format).text(c.value), c.text) << c.format;

    roller.setFormatHandler([](std::int64_t v) { return std::to_string(v * 2); });
    // The handler turns 21 into 42, and the format string is still applied around its result.
    EXPECT_EQ(roller.text(21), "共42元");
}

class NumberRollerRun : public testsupport::EngineTest {
protected:
    void SetUp() override {
        auto scene = engine::Scene::create();
        director.runWithScene(scene);
        label = engine::Label::create("", "", 20);
        scene->addChild(label);
    }
    // The label's text at the middle of each step of `step` seconds.
    std::vector<std::string> sample(int steps, double step) {
        std::vector<std::string> seen;
        // Half a step first, so that no reading falls on a change of value. Four samples of 1 s
        // read at 0.5, 1.5, 2.5 and 3.5 s and leave the clock at 4.5 s, past the end of a
        // four-value run.
        clock.advance(step / 2);
        for (int i = 0; i < steps; ++i) {
            seen.push_back(label->string());
            clock.advance(step);
        }
        return seen;
    }
    std::shared_ptr<engine::Label> label;
};

TEST_F(NumberRollerRun, ShowsEachValueForOneStepAndReplacesARunningCount) {
    NumberRoller roller;
    roller.setStepTime(1.0).setFormatString("$%s");
    roller.run(label, 0, 100000);  // interrupted by the next run
    clock.advance(2.5);
    roller.run(label, 998, 1001);
    EXPECT_EQ(sample(4, 1.0), (std::vector<std::string>{"$998", "$999", "$1,000", "$1,001"}));
    EXPECT_EQ(label->numberOfRunningActions(), 0u) << "done after one step per value";
    // The first count would still be running by now, so it would overwrite the label here if the
    // second run had not replaced it.
    clock.advance(5);
    EXPECT_EQ(label->string(), "$1,001");

    roller.run(std::shared_ptr<engine::Label>(), 0, 5);  // no label: nothing
}

TEST_F(NumberRollerRun, DefaultCountTakesTwentyFourStepsOfFiftyMilliseconds) {
    NumberRoller().run(label, 0, 100);
    clock.advance(0.025);
    EXPECT_EQ(label->string(), "0");
    // The clock is now at 1.125 s, inside step 23 of 24, which shows 99; the last step ends at 1.2
    // s.
    clock.advance(1.1);
    EXPECT_EQ(label->string(), "99");
    clock.advance(0.1);
    EXPECT_EQ(label->string(), "100");
    EXPECT_EQ(label->numberOfRunningActions(), 0u);
}

}  // namespace
