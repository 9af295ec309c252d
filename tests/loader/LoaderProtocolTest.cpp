/*
 * Runs whole updates of the loader module against a live local server and checks how they end. A
 * test lays out a package and perhaps an already downloaded version on disk, publishes an offer,
 * runs the update, then looks at the outcome, the states passed, the requests the server counted
 * and the bytes the game would read. Loader, file, device and network state is shared by the
 * process, so a test that runs several updates has to drop the updater and reset the loader in
 * between. The two table tests do so at the foot of their loops.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Md5.h"
#include "UpdaterFixture.h"

namespace {

using namespace loadertest;

const Files kPackaged = {{"res/a.txt", "packaged a"}, {"res/b.txt", "packaged b"}};
// Against kPackaged this changes b.txt and adds c/d.txt while a.txt stays the same, so going from
// one to the other takes two downloads, or one when a downloaded version already holds the new
// b.txt.
const Files kNew = {{"res/a.txt", "packaged a"}, {"res/b.txt", "new b"}, {"res/c/d.txt", "new d"}};
// downIndexEnd stands here twice because a run that gets through reports it twice. An index that
// fails its signature check stops after the first, as the row for it below expects.
const std::vector<std::string> kFullRun = {"start",        "downVersion", "downVersionEnd", "downIndex",
                                           "downIndexEnd", "downIndexEnd", "downFiles",     "downFilesEnd",
                                           "end"};
// Fits a run that finds nothing newer as well as one that fails at the version file, so the
// outcome has to tell the two apart.
const std::vector<std::string> kVersionOnly = {"start", "downVersion", "downVersionEnd", "end"};

class LoaderProtocolTest : public UpdaterFixture {};

// One row of the table. setup is called without a test for emptiness and must be set, while an
// empty check is skipped.
struct Case {
    const char* name;
    std::function<void(LoaderProtocolTest&)> setup;
    std::string outcome;
    std::vector<std::string> states;  // empty: not checked
    std::function<void(LoaderProtocolTest&)> check;
};

// A second version file at another address of the same server.
void serveVersionAt(LoaderProtocolTest& t, const std::string& path, const json& patch) {
    // Starts from the version file as it is at this call, so publish has to come first, and a
    // later patchVersion does not reach the copy served here.
    json version = t.server.versionFile();
    for (const auto& [k, v] : patch.items()) version[k] = v;
    t.server.http().route("GET", path, test_support::TestHttpReply{200, {}, "text/plain", version.dump()});
}

std::size_t requestsTo(LoaderProtocolTest& t, const std::string& path) {
    std::size_t n = 0;
    // The comparison adds 1 or 0. The query is kept apart from path, so the time added to an
    // address does not hide a match.
    for (const auto& r : t.server.http().requests()) n += r.path == path;
    return n;
}

// All rows share one fixture, so a row starts from what the foot of the loop restores: no package,
// no downloaded version, no version file on the server, and Android as the platform. A failed
// ASSERT leaves the whole test, and the rows after it do not run.
TEST_F(LoaderProtocolTest, EveryWayAnUpdateEndsWithItsStatesAndWhatItLeaves) {
    const std::vector<Case> cases = {
        {"same version as the packaged one",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(1, kPackaged); },
         "success: noNewVersion", kVersionOnly,
         [](auto& t) {
             EXPECT_EQ(t.files().searchPaths(), std::vector<std::string>{t.packageDir()}) << "nothing added";
         }},
        {"newer version: only what changed is fetched and the new folder goes first",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(2, kNew); },
         "success: updateSuccess", kFullRun,
         [](auto& t) {
             // With the new folder in front, b.txt is found there first, while a.txt, which that
             // folder lacks, falls through to the package.
             EXPECT_EQ(t.files().searchPaths().front(), t.work() + "2/");
             EXPECT_EQ(t.gameReads("res/b.txt"), "new b");
             EXPECT_EQ(t.gameReads("res/a.txt"), "packaged a");
             EXPECT_FALSE(loader_file::exists(t.work() + "2/res/a.txt")) << "the packaged copy serves";
             EXPECT_EQ(t.server.requestsFor("res/a.txt"), 0u);
             EXPECT_EQ(t.server.fileRequests(), 2u);
             EXPECT_EQ(loader_file::checkint(loader::currIndex()["scriptVersion"]), 2);
             EXPECT_EQ(t.progress().back(), 100);
         }},
        {"current 10 above packaged 9: offered 11 replaces folder 10, unchanged files are copied",
         [](auto& t) {
             t.install(kPackaged, 9);
             // Three sources meet here: a.txt matches the package, b.txt matches folder 10, and
             // c/d.txt has to come from the server, which leaves one request.
             t.installCurrent({{"res/b.txt", "new b"}}, 10);
             t.server.publish(11, kNew);
         },
         "success: updateSuccess", kFullRun,
         [](auto& t) {
             // b.txt has to be copied into folder 11 before folder 10 goes, since no request is
             // made for it.
             EXPECT_FALSE(loader_file::exists(t.work() + "10/")) << "the previous folder is gone";
             EXPECT_EQ(scratch::readBytes(t.work() + "11/res/b.txt"), "new b");
             EXPECT_EQ(t.server.requestsFor("res/b.txt"), 0u) << "copied from the current folder";
             EXPECT_EQ(t.server.fileRequests(), 1u);
             EXPECT_EQ(t.files().searchPaths().front(), t.work() + "11/");
         }},
        {"a current 7 below packaged 9 is stale: offered 8 is not newer than the package",
         [](auto& t) {
             t.install(kPackaged, 9);
             // The stale 7 must not be the base of the comparison: 8 > 7 would count as newer, 8 >
             // 9 does not.
             t.installCurrent({{"res/b.txt", "old b"}}, 7);
             t.server.publish(8, kNew);
         },
         "success: noNewVersion", kVersionOnly,
         [](auto& t) {
             // The index of version 7 is removed as well, so the next start does not take it up
             // again.
             EXPECT_FALSE(loader_file::exists(t.work() + "resindex.txt.curr"));
             EXPECT_FALSE(loader_file::exists(t.work() + "8/"));
             EXPECT_EQ(t.gameReads("res/b.txt"), "packaged b") << "the package's file, not version 7's";
         }},
        {"a current index of another main version is stale too",
         [](auto& t) {
             t.install(kPackaged, 1);
             // Current and offered are both 5. Were this index kept, 5 > 5 would mean no new
             // version; with it dropped the base is the packaged 1, and 5 > 1 updates. Folder 5
             // already holds the old b.txt, so the new bytes have to take its place.
             t.installCurrent({{"res/b.txt", "old b"}}, 5, {{"mainVersion", "1.0"}});
             t.server.publish(5, kNew);
         },
         "success: updateSuccess", kFullRun,
         [](auto& t) { EXPECT_EQ(t.gameReads("res/b.txt"), "new b"); }},
        {"channel 4 outside open [3, 5] follows the redirect for every channel",
         [](auto& t) {
             t.install(kPackaged, 1);
             t.server.publish(2, kNew);
             // Copied before the channel rules are patched in, so the second file has no
             // openChannels and lets channel 4 through.
             serveVersionAt(t, "/other.txt", json::object());
             // 3 and 5 are members of a list, not the ends of a range: 4 lies between them and is
             // still kept out. With no redirectChannels given, the redirect applies whatever the
             // channel.
             t.server.patchVersion({{"openChannels", {3, "5"}}, {"redirectURL", t.server.http().url("/other.txt")}});
         },
         "success: updateSuccess",
         {"start", "downVersion", "downVersionEnd", "downVersion", "downVersionEnd", "downIndex", "downIndexEnd",
          "downIndexEnd", "downFiles", "downFilesEnd", "end"},
         [](auto& t) { EXPECT_EQ(requestsTo(t, "/other.txt"), 1u); }},
        {"a channel listed in redirectChannels is redirected",
         [](auto& t) {
             t.install(kPackaged, 1);
             t.server.publish(2, kNew);
             // The first file offers version 2 and this one the packaged 1, so the noNewVersion
             // outcome shows that the second file decided.
             serveVersionAt(t, "/other.txt", {{"scriptVersion", 1}});
             // The list holds the text "4" while the fixture's host reports the number 4, and the
             // two have to match.
             t.server.patchVersion({{"redirectChannels", {"4"}}, {"redirectURL", t.server.http().url("/other.txt")}});
         },
         "success: noNewVersion", {}, [](auto& t) { EXPECT_EQ(requestsTo(t, "/other.txt"), 1u); }},
        {"a redirect to a version file that redirects again",
         [](auto& t) {
             t.install(kPackaged, 1);
             t.server.publish(2, kNew);
             const std::string other = t.server.http().url("/other.txt");
             // This file keeps channel 4 out as well and points at itself. One redirect is
             // followed and needing a second is a failure, so such a loop ends instead of running
             // on.
             serveVersionAt(t, "/other.txt", {{"openChannels", {3}}, {"redirectURL", other}});
             t.server.patchVersion({{"openChannels", {3, 5}}, {"redirectURL", other}});
         },
         "fail: CAN'T REDIRECT IN REDIRECT", {}, {}},
        {"a redirect address of 7 characters is none",
         [](auto& t) {
             t.install(kPackaged, 1);
             t.server.publish(2, kNew);
             t.server.patchVersion({{"openChannels", {3, 5}}, {"redirectURL", "http://"}});
         },
         "fail: NOT IN OPEN OR REDIRECT", kVersionOnly, {}},
        {"redirectChannels that do not list the channel keep it out",
         [](auto& t) {
             t.install(kPackaged, 1);
             t.server.publish(2, kNew);
             // Once redirectChannels is present, a usable address is not enough: 4 is in neither
             // list, so the run fails instead of following the redirect.
             t.server.patchVersion({{"openChannels", {3}}, {"redirectChannels", {9}},
                                    {"redirectURL", t.server.http().url("/other.txt")}});
         },
         "fail: NOT IN OPEN OR REDIRECT", {}, {}},
        {"the channel among the open ones",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(2, kNew); t.server.patchVersion({{"openChannels", {"4"}}}); },
         "success: updateSuccess", {}, {}},
        {"another desktop platform",
         [](auto& t) { t.install(kPackaged, 1); engine::Device::shared().setPlatform("linux"); },
         "fail: LOADER NOT SUPPORT THIS PLATFORM.", std::vector<std::string>{"start", "end"}, {}},
        {"no index at all", [](auto&) {}, "fail: No version Info or not init!", {}, {}},
        {"a package for another environment",
         [](auto& t) { t.install(kPackaged, 1, {{"envId", "t"}}); }, "fail: raw env id not equal ENV_ID", {}, {}},
        {"no version address", [](auto& t) { t.install(kPackaged, 1, {{"versionURL", nullptr}}); },
         "fail: get Version URL fail", std::vector<std::string>{"start", "downVersion", "end"}, {}},
        {"the version file is missing", [](auto& t) { t.install(kPackaged, 1); }, "fail: download version fail",
         kVersionOnly, {}},
        {"a version file for another environment",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(2, kNew); t.server.patchVersion({{"envId", "w"}}); },
         "fail: result.envId not equal ENV_ID", {}, {}},
        {"another main version",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(2, kNew); t.server.patchVersion({{"mainVersion", "9.9"}}); },
         "fail: MAIN VERSION IS NOT EQUAL!", {}, {}},
        {"another game or branch",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(2, kNew); t.server.patchVersion({{"branchId", "ios"}}); },
         "fail: PARAMS CHECK FAIL!", {}, {}},
        {"an index that does not match its signature",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(2, kNew); t.server.patchVersion({{"indexSign", "0"}}); },
         "fail: check new index file sign fail",
         std::vector<std::string>{"start", "downVersion", "downVersionEnd", "downIndex", "downIndexEnd", "end"}, {}},
        {"the index is missing",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(2, kNew); t.server.patchVersion({{"indexURL", t.server.http().url("/gone")}}); },
         "fail: download index file fail", {}, {}},
        {"an index of another version than the version file names",
         [](auto& t) {
             t.install(kPackaged, 1);
             t.server.publish(2, kNew);
             // The version file still names 2 while this index says 3. That is reported as a
             // decode failure, not a signature one, and it comes before a file is requested or an
             // index is installed.
             t.server.setIndexBody(t.server.indexOf(kNew, 3).dump());
         },
         "fail: decode new index file fail", {},
         [](auto& t) {
             EXPECT_FALSE(loader_file::exists(t.work() + "resindex.txt.curr"));
             EXPECT_EQ(t.server.fileRequests(), 0u);
         }},
        {"an index whose every file is packaged or current: an empty list",
         [](auto& t) { t.install(kPackaged, 1); t.server.publish(2, kPackaged); },
         "success: updateSuccess", kFullRun,
         [](auto& t) {
             // Having nothing to fetch still counts as an update: version 2 becomes current, so
             // the next start compares against 2 and not against the packaged 1.
             EXPECT_EQ(t.server.fileRequests(), 0u);
             EXPECT_EQ(loader_file::checkint(loader::currIndex()["scriptVersion"]), 2);
             EXPECT_TRUE(loader_file::exists(t.work() + "resindex.txt.curr"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup(*this);
        // The updater is built in here, after setup, so a platform or index that setup changed is
        // already in place.
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(outcome(), c.outcome);
        if (!c.states.empty()) { EXPECT_EQ(states(), c.states); }
        if (c.check) c.check(*this);
        // Failed runs finish in this state too, not just successful ones.
        EXPECT_EQ(loader::state(), "end");

        // A fresh start of the app for the next case.
        updaterApp.reset();
        // The updater is dropped before this because runUpdate builds one only when there is none;
        // an old one would carry over into the next row.
        loader::reset();
        tq::HTTP::reset();
        server.clearCounts();
        server.clearFaults();
        server.setVersionBody(std::nullopt);
        // Without this route the version file of an earlier row would still be served, and the row
        // that installs a package but publishes nothing would not fail at its download.
        server.http().route("GET", "/version.txt", test_support::TestHttpReply{404, {}, "text/plain", ""});
        // The reset drops the writable path and the search paths, so both are set again before the
        // next row installs.
        files().reset();
        files().setWritablePathOverride(folder.path());
        files().addSearchPath(packageDir());
        // The row with no index at all relies on the package being gone. Removing .data/ below
        // takes the downloaded versions and the current index with it.
        loader_file::rmdir(packageDir());
        loader_file::rmdir(folder / ".data/");
        // Undoes the row that plays linux.
        engine::Device::shared().setPlatform("android");
    }
}

TEST_F(LoaderProtocolTest, MobileDataAsksFirstAndTheTimeLimitStartsWhenThePlayerSaysDownload) {
    install(kPackaged, 1);
    // 3 * 1024 * 1024 bytes divided twice by 1024 gives the 3.0M in the alert text.
    server.publish(2, {{"res/big.bin", std::string(3 * 1024 * 1024, 'x')}});
    engine::Network::shared().setType(engine::NetworkType::Mobile3G);
    // True here does not mean the update ended: the pump also stops at an open alert.
    ASSERT_TRUE(runUpdate());
    const auto* alert = loader_device::openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "温馨提示");
    EXPECT_EQ(alert->message, "发现新的资源包需要下载，建议您立即下载。\n大小：3.0M");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"取消", "下载"}));
    EXPECT_EQ(loader::state(), "downFiles");

    // 70 s at the prompt, then "下载": the download still gets its whole minute.
    test_support::pumpFor(clock, 70);
    // 70 s is past the one-minute limit, so a limit counted from the start of the update would
    // have ended the run by now.
    EXPECT_FALSE(ended());
    // Buttons count from 1 in the order of alert->buttons, so 2 is the download and 1 the cancel.
    ASSERT_TRUE(loader_device::pressAlertButton(2));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcome(), "success: updateSuccess");
    EXPECT_EQ(gameReads("res/big.bin").size(), 3u * 1024 * 1024);

    // "取消" on the next start of a newer version ends the update on the current one.
    server.publish(3, {{"res/big.bin", std::string(3 * 1024 * 1024, 'y')}});
    // The files on disk stay, so this start has version 2 as its current one. Version 3 differs in
    // its bytes, which makes big.bin due again and brings the alert back.
    updaterApp.reset();
    loader::reset();
    ASSERT_TRUE(runUpdate());
    ASSERT_TRUE(loader_device::pressAlertButton(1));
    // No pump runs between the press and this check: cancelling ends the update within the call.
    EXPECT_EQ(outcome(), "fail: user cancel in WWAN.");
    EXPECT_EQ(server.fileRequests(), 1u) << "only the first update fetched";
    EXPECT_EQ(gameReads("res/big.bin"), std::string(3 * 1024 * 1024, 'x'));
    EXPECT_EQ(files().searchPaths().front(), work() + "2/");
}

TEST_F(LoaderProtocolTest, WithoutNetworkTheRetryAlertRepeatsUntilThereIsOneAndASecondUpdateDoesNothing) {
    install(kPackaged, 1);
    server.publish(2, kNew);
    // The delay keeps the download going, so that the second update call below arrives while the
    // first run is still busy.
    server.setFault("res/b.txt", {.delaySeconds = 0.05});
    engine::Network::shared().setType(engine::NetworkType::None);
    makeUpdater();
    loader::init();
    loader::update(handler());
    // Two presses without a network, each answered by an open alert. The one left open after the
    // loop is pressed once WiFi is there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto* alert = loader_device::openAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "网络错误");
        EXPECT_EQ(alert->message, "当前无可用的网络连接，请检查后再重试！");
        EXPECT_EQ(alert->buttons, std::vector<std::string>{"重试"});
        EXPECT_TRUE(events.empty()) << "nothing starts without a network";
        ASSERT_TRUE(loader_device::pressAlertButton(1));
    }
    engine::Network::shared().setType(engine::NetworkType::WiFi);
    ASSERT_TRUE(loader_device::pressAlertButton(1));
    EXPECT_FALSE(loader_device::openAlert());
    ASSERT_TRUE(test_support::pumpUntil(clock, [] { return loader::state() == "downFiles"; }));

    // A call during a run is ignored: its own handler hears nothing, the first handler gets no
    // extra event, and the first run still ends normally.
    const std::size_t before = events.size();
    std::vector<Event> second;
    loader::update([&](const std::string& name, const json& value) { second.push_back({name, value}); });
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(events.size(), before);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcome(), "success: updateSuccess");
    EXPECT_EQ(server.http().requests().front().query.size(), 1u) << "the version file carries the time";
}

TEST_F(LoaderProtocolTest, BadInputFromTheServerEndsTheUpdateAndInstallsNothing) {
    struct BadCase {
        const char* name;
        std::function<void(LoaderProtocolTest&)> serve;
        std::string outcome;
    };
    // Makes a setup that swaps the asset list and leaves the rest of the index valid for version
    // 2, so a failure can be put down to the list. The inner lambda has its own copy of assets,
    // because the parameter is gone by the time the row runs.
    auto indexWith = [](json assets) {
        return [assets](LoaderProtocolTest& t) {
            json index = t.server.indexOf(kNew, 2);
            index["assets"] = assets;
            t.server.setIndexBody(index.dump());
        };
    };
    // The outcome tells where the input is caught. A one-byte body counts as a failed download,
    // longer nonsense and a JSON null as a failed decode. A scriptVersion of abc or -1 is no
    // error, just not newer than 1. 2^40 is newer, so the run goes on to the index, whose 2 does
    // not match 1099511627776, and fails there.
    const std::vector<BadCase> cases = {
        {"version file not JSON", [](auto& t) { t.server.setVersionBody("<html>"); }, "fail: decode version file fail"},
        {"version file null", [](auto& t) { t.server.setVersionBody("null"); }, "fail: decode version file fail"},
        {"version file of 1 byte", [](auto& t) { t.server.setVersionBody("{"); }, "fail: download version fail"},
        {"version file without mainVersion", [](auto& t) { t.server.patchVersion({{"mainVersion", nullptr}}); },
         "fail: decode version file fail"},
        {"scriptVersion abc", [](auto& t) { t.server.patchVersion({{"scriptVersion", "abc"}}); },
         "success: noNewVersion"},
        {"scriptVersion -1", [](auto& t) { t.server.patchVersion({{"scriptVersion", -1}}); }, "success: noNewVersion"},
        {"scriptVersion 2^40 and an index of 2",
         [](auto& t) { t.server.patchVersion({{"scriptVersion", 1099511627776LL}}); },
         "fail: decode new index file fail"},
        {"assets not an object", indexWith(json::array({"res/b.txt"})), "fail: decode new index file fail"},
        {"an entry of wrong types", indexWith({{"res/b.txt", {"5", 7}}}), "fail: decode new index file fail"},
        {"an entry without its digest", indexWith({{"res/b.txt", {5}}}), "fail: decode new index file fail"},
        {"a negative size", indexWith({{"res/b.txt", {-5, "abc"}}}), "fail: decode new index file fail"},
        {"a path climbing out", indexWith({{"../x", {1, "abc"}}}), "fail: decode new index file fail"},
        {"an absolute path", indexWith({{"/abs", {1, "abc"}}}), "fail: decode new index file fail"},
        {"a back slash", indexWith({{"a\\b", {1, "abc"}}}), "fail: decode new index file fail"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        install(kPackaged, 1);
        // Has to come before serve, which spoils one part of this valid offer. It also replaces
        // what the row before spoiled.
        server.publish(2, kNew);
        c.serve(*this);
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(outcome(), c.outcome);
        // This holds for the noNewVersion rows too. As no row may leave a current index, the loop
        // does not clear the writable folder between rows.
        EXPECT_FALSE(loader_file::exists(work() + "resindex.txt.curr"));
        EXPECT_EQ(server.fileRequests(), 0u);
        EXPECT_EQ(gameReads("res/b.txt"), "packaged b");
        EXPECT_FALSE(loader_file::exists(folder / "x"));
        updaterApp.reset();
        loader::reset();
        server.clearCounts();
        files().reset();
        files().setWritablePathOverride(folder.path());
        files().addSearchPath(packageDir());
    }
}

TEST_F(LoaderProtocolTest, TheVersionFileSettingStandsInForThePackagedAddressButNotForADownloadedOne) {
    // The packaged index names a server that is not there; the setting names the real one.
    install(kPackaged, 1, {{"versionURL", "http://127.0.0.1:1/version.txt"}});
    server.publish(2, kNew);
    struct Setting {
        // A destructor also runs when a failed ASSERT leaves the test early; otherwise the
        // variable would stay set for later tests in the same process.
        ~Setting() { unsetenv("CLIENT_UPDATE_VERSION_URL"); }
    } unsetAtEnd;
    auto versionRequests = [&] {
        std::size_t n = 0;
        for (const auto& r : server.http().requests()) n += r.path == "/version.txt";
        return n;
    };
    setenv("CLIENT_UPDATE_VERSION_URL", server.versionURL().c_str(), 1);
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(outcome(), "success: updateSuccess");
    EXPECT_EQ(versionRequests(), 1u);

    // Once updated, the current index's own address is asked, whatever the setting says.
    setenv("CLIENT_UPDATE_VERSION_URL", "http://127.0.0.1:1/version.txt", 1);
    // Clears the request log too, so the count of 1 below belongs to the second run alone.
    server.clearCounts();
    updaterApp.reset();
    loader::reset();
    // The setting now names the absent server, so a run that followed it would fail at the version
    // download instead of finding no new version.
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(outcome(), "success: noNewVersion");
    EXPECT_EQ(versionRequests(), 1u);
}

TEST_F(LoaderProtocolTest, AddressesWithAQueryGetTheTimeAfterAnAmpersandAndFilesGoWithoutOne) {
    // The request ends in ?channel=4&<time>, which splits into the pair channel and 4, then a pair
    // with the time as its name and an empty value.
    install(kPackaged, 1, {{"versionURL", server.versionURL() + "?channel=4"}});
    server.publish(2, kNew);
    // The digest is joined straight to the md5= at the end of downloadURL, so a file request is
    // /get with one pair, whose value is the 32 characters of an MD5 in hex.
    server.patchVersion({{"indexURL", server.versionFile()["indexURL"].get<std::string>() + "?v=2"},
                         {"downloadURL", server.http().url("/get?md5=")}});
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(outcome(), "success: updateSuccess");
    EXPECT_EQ(gameReads("res/c/d.txt"), "new d");
    for (const auto& r : server.http().requests()) {
        SCOPED_TRACE(r.path);
        if (r.path == "/get") {
            ASSERT_EQ(r.query.size(), 1u) << "files carry only their digest";
            EXPECT_EQ(r.query[0].second.size(), 32u);
        } else {
            ASSERT_EQ(r.query.size(), 2u);
            EXPECT_NE(r.query[0].first, "") << "the address's own query stays first";
            EXPECT_EQ(r.query[1].second, "") << "the time is a bare name after &";
            EXPECT_FALSE(r.query[1].first.empty());
        }
    }
}

}  // namespace

namespace {

using namespace loadertest;

TEST_F(LoaderProtocolTest, NoMoreThanFiveThousandFilesAreFetchedInOneUpdate) {
    install({{"res/a.txt", "packaged a"}}, 1);
    Files offered;
    // i runs from 0 to 5000, one file over the limit. A file holds its own number, so no two share
    // their contents and none matches the package.
    for (int i = 0; i < 5001; ++i) offered["res/" + std::to_string(i)] = std::to_string(i);
    server.publish(2, offered);
    // Error pages: nothing is written, so the count is all this test pays for.
    for (const auto& [path, bytes] : offered) server.setFault(path, {.notFound = true});
    LoadAppParams params = startupParams();
    // A limit this high keeps the clock from ending the run before the 5000 requests are made.
    params.seconds = 100000;
    // Made by hand because runUpdate would build one with the default limit; it keeps an updater
    // that is already there.
    makeUpdater(params);
    // The 60 is real time for the pump, apart from the updater's own limit in params.
    ASSERT_TRUE(runUpdate(60));
    EXPECT_EQ(outcome(), "fail: errorUnknown");
    EXPECT_EQ(server.fileRequests(), 5000u);
}

}  // namespace
