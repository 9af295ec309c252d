/*
 * Plays a whole app start twice through entry::run: the first downloads version 2 and hands over
 * to the splash, the second finds it on disk and goes on without fetching a file. The loading
 * scene drives the update here, so the test watches the running scene and the server's counts
 * instead of loader events. Game, scenes and addresses are process-wide state and have to be reset
 * before each start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Http_url_config.h"
#include "MyApp.h"
#include "framework_extend/display.h"
#include "framework_extend/init.h"
#include "game.h"
#include "init.h"
#include "main_entry.h"
#include "net/Net.h"
#include "startupdate/SceneSplash.h"
#include "support/StartupHttp.h"
#include "UpdaterFixture.h"
#include "engine/ZipFixture.h"

namespace {

using namespace loadertest;

// The whole start of an Android phone: entry, updater with its loading scene, then the splash.
class StartupUpdateTest : public UpdaterFixture {
public:
    StartupUpdateTest() {
        resetAll();
    }
    ~StartupUpdateTest() override {
        // The loader goes before the state it ran on is reset, and before the base class destroys
        // the host it was given.
        loaderOfRun.reset();
        resetAll();
    }
    void resetAll() {
        init::reset();
        entry::reset();
        framework_extend::reset();
        display::resetScenes();
        Net.reset();
        resetGame();
        resetConfig();
        resetHttpUrls();
        startup.pointEndpointSets();  // the splash's switches and version check answer on loopback
    }
    bool splashRuns() const { return std::dynamic_pointer_cast<SceneSplash>(director.runningScene()) != nullptr; }

    test_support::StartupHttp startup;
    std::unique_ptr<LoadApp> loaderOfRun;
};

TEST_F(StartupUpdateTest, AnAndroidStartDownloadsTheNewVersionBeforeTheGameAndTheGameReadsIt) {
    const std::string zipPath = folder / "game.zip";
    ASSERT_TRUE(zipfixture::makeZip(zipPath, {{"game/rules.txt", "rules of 2"}}));
    install({{"res/a.txt", "packaged a"}, {"res/b.txt", "packaged b"}}, 1);
    // b.txt and game.zip differ from the package and a.txt does not, hence the two file requests
    // expected below.
    server.publish(2, {{"res/a.txt", "packaged a"}, {"res/b.txt", "new b"}, {"game.zip", scratch::readBytes(zipPath)}});
    files().reset();  // the entry sets the search path itself
    files().setWritablePathOverride(folder.path());

    loaderOfRun = entry::run({packageDir()}, &host);
    EXPECT_EQ(director.runningScene()->name(), "LoadScene");
    EXPECT_EQ(app, nullptr) << "the game waits for the update";
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return splashRuns(); }));

    ASSERT_NE(app, nullptr);
    const auto paths = files().searchPaths();
    // A path that is not listed gets the position past the end, so a missing version folder fails
    // the comparison.
    const auto at = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
    EXPECT_LT(at(work() + "2/"), at(packageDir())) << "the new version is searched before the package";
    EXPECT_EQ(gameReads("res/b.txt"), "new b");
    EXPECT_EQ(loader::state(), "") << "the loading scene cleaned up as it left";
    EXPECT_EQ(server.fileRequests(), 2u);
    // The downloaded package is the one loaded before the game.
    EXPECT_EQ(loaderOfRun->mountedPackages(), std::vector<std::string>{work() + "2/game.zip"});
    EXPECT_EQ(gameReads("game/rules.txt"), "rules of 2");

    // The next start finds nothing newer and starts on version 2 at once.
    loaderOfRun.reset();
    // What is in memory starts afresh, but the files on disk stay, since version 2 has to be found
    // there.
    resetAll();
    director.reset();
    // Set again after the reset so that the scenes run on the clock the pump advances.
    director.setClock(clock);
    files().reset();
    files().setWritablePathOverride(folder.path());
    server.clearCounts();
    loaderOfRun = entry::run({packageDir()}, &host);
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return splashRuns(); }));
    EXPECT_EQ(gameReads("res/b.txt"), "new b");
    EXPECT_EQ(server.fileRequests(), 0u);
    EXPECT_EQ(server.http().requestCount(), 1u) << "only the version file";
}

}  // namespace
