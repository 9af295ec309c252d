/*
 * Takes the updater's start-up from its parameters to the start of the game. Running a LoadApp
 * shows a loading scene, loader events change that scene's labels and bar, and the end of the
 * update starts the game, whether it succeeded or failed. The fixture holds the director, clock,
 * server and folders these tests share, so a test installs its files before it makes the updater
 * and then pumps the clock to move the update on. The LoaderFileTest cases need none of this and
 * call the path, number, text and folder helpers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Md5.h"
#include "engine/ZipFixture.h"
#include "loader/LoadScene.h"
#include "support/SceneQuery.h"
#include "UpdaterFixture.h"

namespace {

using namespace loadertest;

class LoadAppTest : public UpdaterFixture {
protected:
    // The cast gives null when the running scene is of another type or there is none, so callers
    // can also use the result as a check that the loading scene is showing.
    std::shared_ptr<LoadScene> loadScene() const {
        return std::dynamic_pointer_cast<LoadScene>(director.runningScene());
    }
};

TEST_F(LoadAppTest, TheSceneShowsProgressAsTextAndBarAndAFailureAsItsMessageBeforeTheGameStartsOnce) {
    install({{"res/a.txt", "a"}}, 1);  // the server publishes nothing: the version file is missing
    makeUpdater();
    engine::Network::shared().setType(engine::NetworkType::None);  // holds the update at its first step
    updaterApp->run(true);
    auto scene = loadScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->name(), "LoadScene");
    ASSERT_TRUE(scene->background() && scene->bar() && scene->barBackground());
    EXPECT_EQ(scene->percentLabel()->string(), "载入中... 0％");
    EXPECT_EQ(scene->messageLabel()->string(), "");

    // Events are handed to the scene directly while the update is held, so the values on screen
    // come from these calls and not from real progress.
    scene->onLoaderEvent("progress", 37);
    EXPECT_EQ(scene->percentLabel()->string(), "载入中... 37％");  // U+FF05, the full-width sign
    EXPECT_FLOAT_EQ(scene->bar()->percent(), 37);
    scene->onLoaderEvent("state", "downFiles");
    EXPECT_EQ(scene->messageLabel()->string(), "") << "states show only in debug builds";
    // The log level is shared state. It is raised only for the second, identical event and then
    // reset, so that later events do not write their state into the message label.
    loader_file::setLogLevel(1);
    scene->onLoaderEvent("state", "downFiles");
    EXPECT_EQ(scene->messageLabel()->string(), "state@downFiles");
    loader_file::resetLogLevel();
    // Clears the state text, so that the message checked after the update has to come from the
    // update itself.
    scene->messageLabel()->setString("");
    EXPECT_EQ(appRuns, 0);

    // The network has to be back before the retry button is pressed, or the update would be held
    // at the same step again.
    engine::Network::shared().setType(engine::NetworkType::WiFi);
    ASSERT_TRUE(loader_device::pressAlertButton(1));  // "重试"
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return scene->ended(); }));
    // A missing version file ends the update as a failure, yet the bar is filled and the game
    // starts: a failed update does not keep the player out.
    EXPECT_EQ(scene->messageLabel()->string(), "download version fail");
    EXPECT_EQ(scene->percentLabel()->string(), "载入中... 100％");
    EXPECT_FLOAT_EQ(scene->bar()->percent(), 100);
    EXPECT_EQ(appRuns, 1);
    // A second ending event after the first must be ignored. The second of clock time that follows
    // gives a delayed start the chance to show up in appRuns.
    scene->onLoaderEvent("success", "noNewVersion");
    test_support::pumpFor(clock, 1);
    EXPECT_EQ(appRuns, 1) << "the scene's update ends once";
    EXPECT_TRUE(updaterApp->application());
}

TEST_F(LoadAppTest, EmptyImageNamesLeaveOutTheBackgroundOrTheWholeBar) {
    // An unset name means the default image, an empty name leaves the image out, and other text is
    // used as the image name.
    struct Case {
        const char* name;
        std::optional<std::string> bg, barBg, barFg;
        bool background, bar;
    };
    // The bar and its background stand or fall together: leaving out either image removes both,
    // while the scene background is independent of them.
    const Case cases[] = {
        {"defaults", {}, {}, {}, true, true},
        {"own images", "own/bg.png", "own/bar_bg.png", "own/bar.png", true, true},
        {"no background", "", {}, {}, false, true},
        {"no bar image", {}, {}, "", true, false},
        {"no bar background", {}, "", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadAppParams params = startupParams();
        params.bg_sprite_name = c.bg;
        params.progress_bg_name = c.barBg;
        params.progress_fg_name = c.barFg;
        auto scene = LoadScene::create(params);
        EXPECT_EQ(scene->background() != nullptr, c.background);
        EXPECT_EQ(scene->bar() != nullptr, c.bar);
        EXPECT_EQ(scene->barBackground() != nullptr, c.bar);
        if (c.bg && !c.bg->empty()) { EXPECT_EQ(scene->background()->source(), *c.bg); }
        if (c.barFg && !c.barFg->empty()) { EXPECT_EQ(scene->bar()->image(), *c.barFg); }
        EXPECT_TRUE(scene->percentLabel() && scene->messageLabel()) << "the texts are always there";
    }

    // A downloaded version that replaces the background draws it from its folder.
    install({{"splash/splash_bg.jpg", "packaged"}}, 1);
    installCurrent({{"splash/splash_bg.jpg", "updated"}}, 2);
    makeUpdater();
    // The loader is initialised before the scene is created, so that the folder of version 2 is
    // already in use when the background name is looked up. The bar image is not part of that
    // version and keeps its default name.
    loader::init();
    auto scene = LoadScene::create(startupParams());
    EXPECT_EQ(scene->background()->source(), work() + "2/splash/splash_bg.jpg");
    EXPECT_EQ(scene->bar()->image(), LoadScene::kBar);
}

TEST_F(LoadAppTest, ARecordLackingAMemberStopsTheStartUpWithALogLine) {
    using Edit = void (*)(LoadAppParams&);
    // Each edit empties one member of an otherwise complete record. Zero counts as lacking for the
    // numbers, just as an empty value does for texts, lists and parameter groups.
    const std::pair<const char*, Edit> cases[] = {
        {"app_entrance", [](LoadAppParams& p) { p.app_entrance.clear(); }},
        {"work_path", [](LoadAppParams& p) { p.work_path.clear(); }},
        {"preload_zips", [](LoadAppParams& p) { p.preload_zips.clear(); }},
        {"design_height", [](LoadAppParams& p) { p.design_height = 0; }},
        {"seconds", [](LoadAppParams& p) { p.seconds = 0; }},
        {"java_env_params", [](LoadAppParams& p) { p.java_env_params = {}; }},
        {"oc_channel_params", [](LoadAppParams& p) { p.oc_channel_params = {}; }},
    };
    std::string logged;
    // The capture writes into a local string, so it has to be taken off again before this test
    // returns.
    engine::log::setCapture(&logged);
    for (const auto& [member, edit] : cases) {
        SCOPED_TRACE(member);
        // Without this, a line logged for an earlier member would still be in the text that is
        // searched.
        logged.clear();
        LoadAppParams params = startupParams();
        edit(params);
        LoadApp app(params, &host);
        EXPECT_FALSE(app.valid());
        // A refused record does not register itself as the current updater, and the run() below
        // then does nothing: no scene, no loader state and no start of the game.
        EXPECT_EQ(updater, nullptr);
        app.run(true);
        EXPECT_FALSE(director.runningScene());
        EXPECT_EQ(loader::state(), "");
        EXPECT_EQ(appRuns, 0);
        EXPECT_NE(logged.find(std::string("lacks ") + member), std::string::npos);
    }
    engine::log::setCapture(nullptr);
}

TEST_F(LoadAppTest, ANewerUpdaterPackageOfTheCurrentVersionIsLoadedOnceAndADamagedOneNever) {
    const std::string zipPath = folder / "made.zip";
    // A real archive is needed here, because the whole case mounts it and reads the marker file
    // back through the game's file lookup.
    ASSERT_TRUE(zipfixture::makeZip(zipPath, {{"loader/marker.txt", "reloaded"}}));
    const std::string zip = scratch::readBytes(zipPath);
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        install({{"loader.zip", "the packaged updater"}}, 1);
        installCurrent({{"loader.zip", zip}}, 2);
        // The damage is done after the version is installed. A zip archive keeps its directory at
        // the end, so the first half of the bytes has no directory to open.
        if (damaged) scratch::writeBytes(work() + "2/loader.zip", zip.substr(0, zip.size() / 2));
        makeUpdater();
        updaterApp->run(true);

        // A whole package gives a successor that takes over as the current updater; with a damaged
        // one the first updater stays in charge and finishes the update itself.
        const LoadApp* reloaded = updaterApp->successor();
        if (damaged) {
            EXPECT_EQ(reloaded, nullptr);
            EXPECT_EQ(updater, updaterApp.get());
        } else {
            ASSERT_NE(reloaded, nullptr);
            EXPECT_EQ(updater, reloaded);
            EXPECT_EQ(reloaded->reloadedFrom(), work() + "2/loader.zip");
            EXPECT_EQ(reloaded->successor(), nullptr) << "the reloaded copy does not look again";
            EXPECT_EQ(gameReads("loader/marker.txt"), "reloaded") << "the package is mounted";
        }
        EXPECT_TRUE(loadScene()) << "either copy shows the loading scene";
        // The scene is looked up again on each turn, and the null check covers turns on which no
        // loading scene is running.
        ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return loadScene() && loadScene()->ended(); }));
        EXPECT_EQ(appRuns, 1);
        EXPECT_TRUE(updaterApp->application());

        // Prepares the shared state for the next case. The updater goes first, while the director
        // and the loader still stand. Resetting the director and the file system drops their
        // set-up, so the clock, the writable path and the search path are given again, and the
        // count of game starts returns to zero.
        updaterApp.reset();
        director.reset();
        director.setClock(clock);
        loader::reset();
        files().reset();
        files().setWritablePathOverride(folder.path());
        files().addSearchPath(packageDir());
        appRuns = 0;
    }
}

TEST(LoaderFileTest, HelpersReadPathsNumbersAndPiecesAsTheUpdaterNeedsThem) {
    struct PathCase {
        const char* path;
        const char* dirname;
        const char* filename;
        const char* basename;
        const char* extname;
    };
    // The last slash ends the folder part, which keeps that slash, and the last dot starts the
    // extension: "c.tar.gz" splits into "c.tar" and ".gz". A path that ends in a slash has no file
    // name at all.
    const PathCase paths[] = {
        {"a/b/c.tar.gz", "a/b/", "c.tar.gz", "c.tar", ".gz"},
        {"a/b/README", "a/b/", "README", "README", ""},
        {"file.txt", "", "file.txt", "file", ".txt"},
        {"/abs/dir/", "/abs/dir/", "", "", ""},
    };
    for (const PathCase& c : paths) {
        SCOPED_TRACE(c.path);
        const auto info = loader_file::pathinfo(c.path);
        EXPECT_EQ(info.dirname, c.dirname);
        EXPECT_EQ(info.filename, c.filename);
        EXPECT_EQ(info.basename, c.basename);
        EXPECT_EQ(info.extname, c.extname);
    }

    // Halves round upwards, as in floor(x + 0.5): 2.5 gives 3 and -2.5 gives -2. Number texts may
    // have spaces around them but no other characters, so "12abc" gives 0. So do 1e300, which is
    // outside the 64-bit range, and values that are neither number nor text. The value 2^40 shows
    // that more than 32 bits survive.
    const std::pair<json, std::int64_t> numbers[] = {
        {"2.5", 3}, {2.5, 3}, {"abc", 0}, {"12abc", 0}, {"", 0}, {-2.5, -2}, {" 7 ", 7},
        {1099511627776LL, 1099511627776LL}, {1e300, 0}, {nullptr, 0}, {json::array({1}), 0}, {true, 0},
    };
    for (const auto& [value, expected] : numbers) EXPECT_EQ(loader_file::checkint(value), expected) << value.dump();

    // Empty pieces are kept, so a separator at the start or end, or two in a row, yields an empty
    // string. An empty separator gives no list at all.
    EXPECT_EQ(loader_file::stringSplit("/a//b", "/"), (std::vector<std::string>{"", "a", "", "b"}));
    EXPECT_EQ(loader_file::stringSplit("a.b", "."), (std::vector<std::string>{"a", "b"})) << "plain, not a pattern";
    EXPECT_EQ(loader_file::stringSplit("a--b--", "--"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_FALSE(loader_file::stringSplit("abc", ""));

    // Members of an object and elements of an array are counted; a plain text counts as 0, not as
    // its length.
    EXPECT_EQ(loader_file::tableCount(json{{"a", 1}, {"b", 2}}), 2u);
    EXPECT_EQ(loader_file::tableCount(json::array({1, 2, 3})), 3u);
    EXPECT_EQ(loader_file::tableCount("text"), 0u);
}

TEST(LoaderFileTest, FoldersAreMadeLevelByLevelAndRemovedWithTheirContent) {
    scratch::ScratchFolder folder;
    const std::string deep = folder / "x/y/z/";
    // The parents x and y do not exist yet, so making only the last level has to fail.
    EXPECT_FALSE(loader_file::mkdir(deep)) << "not recursive: one level only";
    EXPECT_TRUE(loader_file::mkdir(deep, true));
    EXPECT_TRUE(loader_file::exists(deep));
    EXPECT_TRUE(loader_file::mkdir(deep)) << "an existing folder";
    // The size is passed along because the data starts with a NUL, at which a plain C string would
    // end. Reading it back shows that files are handled as raw bytes.
    ASSERT_TRUE(loader_file::writeFile(deep + "f.bin", std::string("\0\x01\xff", 3)));
    EXPECT_EQ(loader_file::readFile(deep + "f.bin"), std::string("\0\x01\xff", 3));
    EXPECT_TRUE(loader_file::copyFile(deep + "f.bin", folder / "x/g.bin"));
    // A copy without a source must not leave an empty target behind, which the next line checks.
    EXPECT_FALSE(loader_file::copyFile(folder / "missing", folder / "x/h.bin"));
    EXPECT_FALSE(loader_file::exists(folder / "x/h.bin"));
    EXPECT_TRUE(loader_file::rmdir(folder / "x/"));
    EXPECT_FALSE(loader_file::exists(folder / "x/"));
    EXPECT_TRUE(loader_file::rmdir(folder / "x/")) << "always true";
    // A missing file and one that does not parse give the same empty result, so a caller handles
    // both in one way.
    EXPECT_FALSE(loader_file::loadJsonFile(folder / "nothing.txt"));
    loader_file::writeFile(folder / "bad.txt", "{not json");
    EXPECT_FALSE(loader_file::loadJsonFile(folder / "bad.txt"));
}

TEST_F(LoadAppTest, AVersionFileServedAsGbkReachesTheProtocolAsUtf8AndTheLogFileOnlyInDebug) {
    // "desc" in GBK: 更新 = B8 FC D0 C2
    install({{"res/big.bin", "old"}}, 1);
    server.publish(2, {{"res/big.bin", std::string(3 * 1024 * 1024, 'b')}});
    json version = server.versionFile();
    // The GBK bytes are not valid UTF-8 and the JSON library refuses to dump such text, so a
    // placeholder is dumped first and its two characters are then replaced in the finished body.
    version["desc"] = "@@";
    std::string body = version.dump();
    body.replace(body.find("@@"), 2, "\xb8\xfc\xd0\xc2");
    // This route replaces the version file of the published update. The charset in its content
    // type is what names the encoding of the body.
    server.http().route("GET", "/version.txt", test_support::TestHttpReply{200, {}, "text/plain; charset=GBK", body});
    // On mobile data the update asks before it downloads, and that prompt shows the description
    // together with the size: 3 * 1024 * 1024 bytes read as 3.0M.
    engine::Network::shared().setType(engine::NetworkType::Mobile4G);
    loader_file::setLogLevel(1);
    ASSERT_TRUE(runUpdate());
    const auto* alert = loader_device::openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, "更新\n大小：3.0M");
    EXPECT_NE(scratch::readBytes(loader_file::logPath()).find("downFiles"), std::string::npos);
    loader_device::pressAlertButton(1);
    loader_file::resetLogLevel();
    // Taken after the level is back to normal, so the comparison below covers just the one quiet
    // call.
    const std::string logged = scratch::readBytes(loader_file::logPath());
    loader_file::logFile({"quiet"});
    EXPECT_EQ(scratch::readBytes(loader_file::logPath()), logged) << "DEBUG 0 writes no log";
}

}  // namespace
