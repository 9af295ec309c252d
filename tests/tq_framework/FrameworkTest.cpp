/*
 * Tests how the tq framework loads its modules and where that falls in the game's start-up.
 * Loaders and a step observer append to a vector, and the order of its entries is what gets
 * checked. The loaders, the loaded flag and the game state are global, so the fixture resets them
 * around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <engine/Device.h>

#include "config.h"
#include "framework_extend/display.h"
#include "game.h"
#include "init.h"
#include "support/EngineTest.h"
#include "tq_framework/tq.h"

namespace {

class TqFrameworkTest : public testsupport::EngineTest {
protected:
    // Resets on both sides: before, against state left by other fixtures, and after, so that
    // loaders capturing a test's local vectors do not remain.
    TqFrameworkTest() { resetAll(); }
    ~TqFrameworkTest() override { resetAll(); }
    void resetAll() {
        tq::reset();
        init::reset();
        display::resetScenes();
        resetGame();
        resetConfig();
        engine::Device::shared().reset();
    }
};

TEST_F(TqFrameworkTest, ModulesLoadOnceInRegistrationOrder) {
    std::vector<std::string> ran;
    EXPECT_TRUE(tq::setLoader("TQSocket", [&] { ran.push_back("TQSocket"); }));
    EXPECT_TRUE(tq::setLoader("LocalStorage", [&] { ran.push_back("LocalStorage"); }));
    EXPECT_TRUE(tq::setLoader("uihelper", [&] { ran.push_back("uihelper"); }));
    EXPECT_FALSE(tq::setLoader("IAPWrapper", [&] { ran.push_back("IAPWrapper"); })) << "not registered";
    // An empty loader clears the one set before. The call still returns true because the name is
    // registered, and the module still shows up in the names below.
    EXPECT_TRUE(tq::setLoader("LocalStorage", {}));  // removed again

    std::vector<std::string> names;
    tq::load([&](std::string_view name) { names.emplace_back(name); });
    // The second load must add nothing: names holds each module once and each loader ran once.
    tq::load([&](std::string_view name) { names.emplace_back(name); });
    EXPECT_TRUE(tq::loaded());
    // Set as TQSocket, then uihelper, but run the other way round: the registered order decides,
    // not the order of the setLoader calls.
    EXPECT_EQ(ran, (std::vector<std::string>{"uihelper", "TQSocket"}));
    EXPECT_EQ(names, (std::vector<std::string>{"TYPES", "uihelper", "utils", "xml", "utf8", "TQSocket", "HTTP",
                                               "NumberRoller", "LocalStorage", "DiskCache", "SoundManager",
                                               "TQQueue", "TQSlider", "TQPushButton", "BaseView", "EventUtils",
                                               "TQModelBase", "log", "AsyncLoader", "TQStore"}));
}

TEST_F(TqFrameworkTest, StartUpLoadsTheFrameworkAfterThePurchaseStoreAndBeforeTheGameModules) {
    // Only the framework's own loader runs; the other modules need nothing here.
    for (const init::ModuleInfo& info : init::moduleOrder())
        if (info.module != init::Module::TqFramework) init::setLoader(info.module, {});
    std::vector<std::string> steps;
    init::setStepObserver([&](std::string_view step) { steps.emplace_back(step); });
    // Writes into the same vector as the observer, so the loader's place among the steps becomes
    // visible.
    tq::setLoader("utils", [&] { steps.push_back("tq utils"); });

    ASSERT_TRUE(init::run(nullptr));
    EXPECT_TRUE(tq::loaded());
    // Guards the iterators below, which read entries 2 to 5 and would run past the end of a
    // shorter vector.
    ASSERT_GE(steps.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(steps.begin() + 2, steps.begin() + 6),
              (std::vector<std::string>{"in-app purchase store", "tq", "tq utils", "const"}));
}

}  // namespace
