/*
 * Checks which startup steps run on a platform and in what order. Installers that only note their
 * step's name are put into the slots, init runs them, and the noted list is compared with the
 * expected one. Slots, the initialised state and the platform are shared by the whole process, so
 * they are reset around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Device.h"
#include "framework_extend/init.h"

namespace {

using framework_extend::StartupStep;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { framework_extend::reset(); }
    // The installers capture the fixture, so they are dropped here before it is destroyed.
    void TearDown() override {
        framework_extend::reset();
        engine::Device::shared().reset();
    }

    // Fills every slot with an installer that notes its step.
    void recordEveryStep() {
        for (const auto& info : framework_extend::startupSteps())
            framework_extend::setInstaller(info.step, [this, name = std::string(info.name)] { ran.push_back(name); });
    }

    std::vector<std::string> ran;
};

TEST_F(StartupTest, RunsThePlatformsStepsInOrder) {
    // Shared by the three platforms; only android has a step ahead of these.
    const std::vector<std::string> common = {"node helpers", "network helpers", "string helpers", "global tables",
                                             "native placeholder"};
    struct Case {
        const char* platform;
        std::vector<std::string> tail;  // after the common steps
    };
    const Case cases[] = {
        {"linux", {"desktop definitions", "device paths", "device name", "bridge", "archive extraction"}},
        {"android", {"device paths", "android definitions", "device name", "bridge", "archive extraction"}},
        {"ios", {"device paths", "device name", "bridge", "archive extraction"}},
    };
    for (const auto& c : cases) {
        // init works once per reset, so without this the second and third platform would record
        // nothing.
        framework_extend::reset();
        ran.clear();
        engine::Device::shared().setPlatform(c.platform);
        // Slots of other platforms' steps are filled too, so a step run on the wrong platform
        // would show up in the comparison.
        recordEveryStep();
        framework_extend::init();

        std::vector<std::string> expected;
        if (std::string(c.platform) == "android") expected.push_back("android static bridge");
        expected.insert(expected.end(), common.begin(), common.end());
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(ran, expected) << c.platform;
    }
}

TEST_F(StartupTest, EmptySlotsArePassedOverAndASecondRunDoesNothing) {
    // Installed in the reverse of the running order, to show that the step and not the time of
    // installing decides.
    framework_extend::setInstaller(StartupStep::DevicePaths, [this] { ran.push_back("device paths"); });
    framework_extend::setInstaller(StartupStep::NodeHelpers, [this] { ran.push_back("node helpers"); });
    framework_extend::init();
    framework_extend::init();
    EXPECT_TRUE(framework_extend::isInitialised());
    EXPECT_EQ(ran, (std::vector<std::string>{"node helpers", "device paths"}));
}

}  // namespace
