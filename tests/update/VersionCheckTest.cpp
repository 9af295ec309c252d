/*
 * Drives the version check at start-up against a scripted HTTP server and a scripted native host,
 * from the request to the download and opening of the package. A test publishes an answer, starts
 * the check on a bare scene or through the splash, and pumps frames until a callback, a dialog or
 * a host call appears. LayerUpdate is one shared object, so tests that run several checks reset it
 * in between. Results are read from the recorded callbacks, the game state, the user settings and
 * the recorded host calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Md5.h>

#include "dialog/NoticeBack.h"
#include "hall/SceneHall.h"
#include "libs/GameState.h"
#include "startupdate/DesktopInstallBridge.h"
#include "startupdate/DialogBack.h"
#include "startupdate/StartupFixture.h"
#include "update/LayerLoading.h"
#include "update/UpdateNotes.h"
#include "utils/UserSettings.h"

namespace {

using nlohmann::json;
using startup_test::StartupFixture;
using Published = test_support::startup_http_script::Published;
using testsupport::showsText;

constexpr const char* kBridge = "common/InstallApkBridge";

// Base of both groups of tests. Its helpers look at the current state on each call, so a dialog
// list kept in a variable can be out of date after the next frame.
class VersionCheckTest : public StartupFixture {
protected:
    // The installed version. The forced answer offers 2.3 by default, which counts as newer than
    // this.
    VersionCheckTest() { VERSION_HOST = "2.2"; }

    // A plain scene with a tip layer, the version check's callbacks counted.
    void checkWithoutSplash() {
        // Some tests call this once per row, so the app is made only if there is none yet, while
        // the scene and its two layers are new each time.
        if (!myApp) makeApp();
        auto scene = engine::Scene::create();
        game.tipLayer = display::addOverlay(*scene, 3);
        game.toastLayer = display::addOverlay(*scene, 4);
        director.runWithScene(scene);
        frame();
        const auto& update = LayerUpdate::shared();
        // The callbacks go in before start() so that no event is missed, and again on each call
        // because tests reset the shared object between checks.
        update->endLoadCallBack = [this](int code) { ends.push_back(code); };
        update->apkLoadCallBack = [this](std::optional<double> s) { apkEvents.push_back(s); };
        update->progressLoadCallBack = [this] { ++progressEvents; };
        update->start();
    }
    // Waits for an end code only. A forced update that holds the start sends none, so tests of
    // that case wait for a dialog, a host call or an apkEvents entry instead.
    bool checkEnded() { return pumpUntil([&] { return !ends.empty(); }); }
    // Takes JSON only. A test that needs a body which does not parse sets p.versionBody itself.
    void publishVersion(const json& version) {
        publish([&](Published& p) { p.version = version; });
    }
    // The link leads to the test server and the installer's bytes are passed along, so the
    // downloaded package fits the digest in the answer. Tests then change or erase single fields,
    // such as strong_md5.
    json forced(const std::string& host = "2.3") {
        return test_support::startup_http_script::forcedVersion(host, startup.installerUrl(), installerBytes());
    }
    std::string installerBytes() {
        return startup.state->with([](Published& p) { return p.installer; });
    }
    // Null while no update dialog is open, so test it before use.
    std::shared_ptr<LayerLoading> dialog() { return LayerUpdate::shared()->loading(); }
    // Gives an empty list before there is a tip layer, which lets a test poll it while the app is
    // still starting.
    std::vector<std::shared_ptr<startupdate::DialogBack>> startupDialogs() {
        return game.tipLayer ? testsupport::findAll<startupdate::DialogBack>(*game.tipLayer)
                             : std::vector<std::shared_ptr<startupdate::DialogBack>>{};
    }
    // Holds all downFile calls recorded so far. A test that checks several runs has to call
    // host.clearCalls() between them to count one run alone.
    std::vector<engine::NativeCall> downloads() { return host.callsTo(kBridge, "downFile"); }
    std::vector<engine::NativeCall> opens() { return host.callsTo(kBridge, "openFile"); }
    // The name is joined on directly, so folder.path() has to end with a separator. The stream is
    // a temporary that is closed at the end of its statement, so the bytes are in the file before
    // the path is returned. An existing file is replaced, which the digest tests use to alter a
    // package.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = folder.path() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Gives the last label found on the toast layer, or empty text if there is none. The layer
    // itself must exist, as it is dereferenced.
    std::string toastText() {
        auto texts = testsupport::labelTexts(*game.toastLayer);
        return texts.empty() ? std::string() : texts.back();
    }

    // End codes in the order they came: -1 when the answer leads to no forced update, -2 when the
    // tries are used up.
    std::vector<int> ends;
    // One entry per call of apkLoadCallBack. The tests look at how many there are, not at the
    // values.
    std::vector<std::optional<double>> apkEvents;
    int progressEvents = 0;
};

TEST_F(VersionCheckTest, RequestIsTheVersionQueryByteForByte) {
    engine::Device::shared().setPlatform("android");
    checkWithoutSplash();
    ASSERT_TRUE(checkEnded());
    const auto requests = startup.http.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/index.php");
    // A list of pairs, not a map, so the order of the parameters is compared as well as their
    // values.
    const std::vector<std::pair<std::string, std::string>> query = {
        {"m", "Version"}, {"a", "ver"},      {"host", "2.2"},        {"oVersion", "1"},
        {"cVersion", "1"}, {"channel", "4"}, {"platform", "android"}};
    EXPECT_EQ(requests[0].query, query);
}

TEST_F(VersionCheckTest, ThreeFailedTriesEndWithMinusTwoAndAnEmptyAnswer) {
    publish([](Published& p) { p.versionStatus = 500; });
    checkWithoutSplash();
    ASSERT_TRUE(checkEnded());
    // Runs on for five seconds after the end code, so that a fourth request or a second end code
    // would show up below.
    test_support::pumpFor(clock, 5);
    EXPECT_EQ(ends, std::vector<int>{-2});
    EXPECT_EQ(startup.state->versionRequests(), 3);
    EXPECT_EQ(game.respData, json::object());
}

TEST_F(VersionCheckTest, RefusedOrUnusableAnswersEndWithMinusOne) {
    // The first body holds a forced flag, a newer version and a link. If its negative code were
    // overlooked, the check would hold the start and send no end code at all.
    const std::vector<std::pair<const char*, std::string>> bodies = {
        {"negative code", R"({"code":-1,"info":{"Max_full_version":"9.9","strong_flag":1,"strong_src":"x"}})"},
        {"negative code as text", R"({"code":"-3","info":{"strong_flag":1}})"},
        {"no info", R"({"code":0})"},
        {"info a text", R"({"code":0,"info":"update"})"},
        {"info a list", R"({"code":0,"info":[1,2]})"},
        {"not JSON", "<html>maintenance</html>"},
        {"a bare list", "[]"},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        // Without this, checkEnded() would return at once on the code left by the row before.
        ends.clear();
        LayerUpdate::reset();
        // The init capture gives the lambda its own copy, since C++17 does not let a structured
        // binding be captured by name.
        publish([&, text = body](Published& p) { p.versionBody = text; });
        checkWithoutSplash();
        ASSERT_TRUE(checkEnded());
        EXPECT_EQ(ends, std::vector<int>{-1});
        EXPECT_EQ(game.respData, json::object());
    }
}

TEST_F(VersionCheckTest, AtTheSplashOnlyAForcedNewerPackageWithALinkHoldsTheStart) {
    struct Case {
        const char* name;
        json info;
        // True if the check must hold the start: one apkEvents entry and no end code. False means
        // the end code -1 and no dialog.
        bool holds;
        // Stands last with a default, so only the row that compares 2.10 with 2.9 has to name
        // another version.
        const char* installed = "2.2";
    };
    const std::string link = startup.installerUrl();
    // Each row that does not hold breaks one condition and meets the others, so it shows that this
    // condition alone is enough to let the start go on. Versions are compared as text: in 2.10 and
    // 2.9 the first difference is 1 against 9, so 2.10 counts as the older one.
    const std::vector<Case> cases = {
        {"no forced flag", {{"Max_full_version", "9.0"}, {"strong_src", link}}, false},
        {"forced flag as text 0", {{"Max_full_version", "9.0"}, {"strong_flag", "0"}, {"strong_src", link}}, false},
        {"forced flag 0", {{"Max_full_version", "9.0"}, {"strong_flag", 0}, {"strong_src", link}}, false},
        {"empty link", {{"Max_full_version", "9.0"}, {"strong_flag", 1}, {"strong_src", ""}}, false},
        {"no link", {{"Max_full_version", "9.0"}, {"strong_flag", 1}}, false},
        {"no newest version", {{"strong_flag", 1}, {"strong_src", link}}, false},
        {"same version", {{"Max_full_version", "2.2"}, {"strong_flag", 1}, {"strong_src", link}}, false},
        {"2.10 is below 2.9 as text", {{"Max_full_version", "2.10"}, {"strong_flag", 1}, {"strong_src", link}}, false, "2.9"},
        {"forced flag as text 1", {{"Max_full_version", "2.3"}, {"strong_flag", "1"}, {"strong_src", link}}, true},
        {"forced", {{"Max_full_version", "2.3"}, {"strong_flag", true}, {"strong_src", link}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        apkEvents.clear();
        LayerUpdate::reset();
        VERSION_HOST = c.installed;
        publishVersion({{"code", 0}, {"info", c.info}});
        checkWithoutSplash();
        // Either outcome ends the wait, so a wrong one fails in the comparisons below and not by
        // running out of time.
        ASSERT_TRUE(pumpUntil([&] { return !ends.empty() || !apkEvents.empty(); }));
        // One more second, so that a late second event would change the counts.
        test_support::pumpFor(clock, 1);
        EXPECT_EQ(ends, c.holds ? std::vector<int>{} : std::vector<int>{-1});
        EXPECT_EQ(apkEvents.size(), c.holds ? 1u : 0u);
        EXPECT_EQ(dialog() != nullptr, c.holds);
        // No row sends strong_size, so the value has been filled in: 10 * 1024 * 1024 = 10485760
        // bytes. The size test shows the same default as 10M.
        if (!c.holds) { EXPECT_EQ(game.respData["strong_size"], 10485760) << "a usable answer is kept"; }
    }
}

TEST_F(VersionCheckTest, SizeLimitAsksOnlyOn3GAndItsButtonGoesOnWithTheUpdate) {
    engine::Device::shared().setPlatform("android");
    struct Case {
        const char* name;
        engine::NetworkType network;
        // Null means that strong_size is erased from the answer, not sent as null.
        json size;
        // The size as the dialog writes it, or no value if the download must start without a
        // question.
        std::optional<std::string> shown;
    };
    // A size has to be above 512000 bytes to ask, so 512000 itself passes. The text is the size
    // divided by 1048576: 512001 gives 0.488, shown as 0.49M, and 600000 gives 0.572, shown as
    // 0.57M. Whole results carry no decimals, as in 3M.
    const std::vector<Case> cases = {
        {"3G one byte over", engine::NetworkType::Mobile3G, 512001, "0.49M"},
        {"3G size as text", engine::NetworkType::Mobile3G, "600000", "0.57M"},
        {"3G no size", engine::NetworkType::Mobile3G, nullptr, "10M"},
        {"3G a round size", engine::NetworkType::Mobile3G, 3 * 1024 * 1024, "3M"},
        {"3G at the limit", engine::NetworkType::Mobile3G, 512000, std::nullopt},
        {"WiFi", engine::NetworkType::WiFi, 99999999, std::nullopt},
        {"2G", engine::NetworkType::Mobile2G, 99999999, std::nullopt},
        {"4G", engine::NetworkType::Mobile4G, 99999999, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerUpdate::reset();
        game.inLoadApk = false;  // nothing answers the download here
        // Calls of the row before would end the wait below at once and spoil the counts.
        host.clearCalls();
        engine::Network::shared().setType(c.network);
        json version = forced();
        // The first %s takes the version and the second the size, as the text compared below
        // shows.
        version["info"]["Update_msg"] = "最新版本%s，大小%s";
        if (c.size.is_null())
            version["info"].erase("strong_size");
        else
            version["info"]["strong_size"] = c.size;
        publishVersion(version);
        checkWithoutSplash();
        ASSERT_TRUE(pumpUntil([&] { return !startupDialogs().empty() || !downloads().empty(); }));
        auto asked = startupDialogs();
        if (!c.shown) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(downloads().size(), 1u);
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(showsText(*asked[0], "最新版本2.3，大小" + *c.shown));
        EXPECT_EQ(asked[0]->yellowButton()->titleText(), "确 定");
        EXPECT_FALSE(asked[0]->greenButton());
        // Nothing may be fetched before the player has agreed.
        EXPECT_TRUE(downloads().empty());
        testsupport::tap(engine::Vec2{10, 10});
        frame();
        EXPECT_EQ(startupDialogs().size(), 1u) << "a tap outside does nothing";
        testsupport::tap(*asked[0]->yellowButton());
        frame();
        EXPECT_TRUE(startupDialogs().empty());
        EXPECT_EQ(downloads().size(), 1u) << "the button goes on with the update, past the size check";
        ASSERT_TRUE(dialog());
    }
}

TEST_F(VersionCheckTest, OnIOSAForcedUpdateOpensTheLinkAndTheDialogWaits) {
    engine::Device::shared().setPlatform("ios");
    std::vector<std::string> opened;
    // Records the link in the local list, so the test can see which address would be opened and
    // how often.
    utils::openUrlHook() = [&](const std::string& url) { opened.push_back(url); };
    publishVersion(forced());
    checkWithoutSplash();
    ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }));
    // Forty seconds give the progress ample time to run on. With no package behind it, it has to
    // stay at 95 or below and the button has to stay disabled.
    test_support::pumpFor(clock, 40);
    EXPECT_EQ(opened, std::vector<std::string>{startup.installerUrl()});
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(dialog()->loadButton->isEnabled());
    EXPECT_LE(dialog()->percentage(), 95);
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(downloads().empty());
}

TEST_F(VersionCheckTest, ANetworkChangeSinceTheLastCheckIsToasted) {
    engine::Device::shared().setPlatform("android");
    publishVersion(forced());
    // A stored value that differs from the 4G set next, which is what brings the toast. The check
    // then stores 4 in its place.
    game.netType = 1;
    engine::Network::shared().setType(engine::NetworkType::Mobile4G);
    checkWithoutSplash();
    ASSERT_TRUE(pumpUntil([&] { return !downloads().empty(); }));
    EXPECT_EQ(toastText(), "当前网络状态网络:4G");
    EXPECT_EQ(game.netType, 4);
}

TEST_F(VersionCheckTest, UpdateNotesSplitAfterTheFirstColon) {
    struct Case {
        std::string notes, title, body;
    };
    // A full-width colon wins over a plain one before it, so 甲:乙：丙 splits after the second mark.
    // With plain colons only, the first one splits, and "Notes: a: b" leaves a body that starts
    // with a space. The colon stays with the title, and text without a colon is all body.
    for (const Case& c : {Case{"更新内容：新的牌桌", "更新内容：", "新的牌桌"}, Case{"Notes: a: b", "Notes:", " a: b"},
                          Case{"甲:乙：丙", "甲:乙：", "丙"}, Case{"没有冒号", "", "没有冒号"}, Case{"", "", ""}}) {
        SCOPED_TRACE(c.notes);
        const UpdateNotes notes = splitUpdateNotes(c.notes);
        EXPECT_EQ(notes.title, c.title);
        EXPECT_EQ(notes.body, c.body);
    }
}

// Adds the desktop install bridge to the host, so that a downFile call leads to a package under
// the test folder. The platform is android because these tests expect host calls, while on iOS a
// forced update opens the link.
class ForcedUpdateTest : public VersionCheckTest {
protected:
    ForcedUpdateTest() {
        engine::Device::shared().setPlatform("android");
        startupdate::installDesktopInstallBridge(host);
    }
    // Null if the running scene is not the splash.
    std::shared_ptr<LayerSplash> splashLayer() {
        auto scene = std::dynamic_pointer_cast<SceneSplash>(director.runningScene());
        return scene ? scene->layer() : nullptr;
    }
    // An enabled install button is the sign of a ready package. dialog() is tested first in each
    // round because it is null until the dialog opens.
    bool packageReady() {
        return pumpUntil([&] { return dialog() && dialog()->loadButton->isEnabled(); });
    }
};

TEST_F(ForcedUpdateTest, DownloadsThePackageBehindTheDialogAndInstallsItWhenItsDigestMatches) {
    json version = forced();
    // Sent along so that the NoticeBack check at the end of the test has a notice to miss.
    version["info"]["Ting_msg"] = "停服维护";
    publishVersion(version);
    runSplash();
    // Returns on the first sight of the dialog, while the package is still on its way. Waiting
    // longer would break the checks for a disabled button below.
    ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr; }));
    auto splash = splashLayer();
    EXPECT_FALSE(splash->loadingLayer->isVisible()) << "the dialog covers the splash";
    EXPECT_FALSE(splash->loadDetailLb->isVisible());
    ASSERT_EQ(downloads().size(), 1u);
    EXPECT_EQ(downloads()[0].args[0], startup.installerUrl());
    // The JNI form of a method that takes a String and an int and returns nothing.
    EXPECT_EQ(downloads()[0].signature, "(Ljava/lang/String;I)V");
    EXPECT_FALSE(dialog()->loadButton->isEnabled());
    EXPECT_EQ(dialog()->loadButton->opacity(), 150);
    EXPECT_TRUE(showsText(*dialog(), "最新版本 : 2.3"));
    EXPECT_TRUE(showsText(*dialog(), "您的版本 : 2.2"));
    EXPECT_TRUE(showsText(*dialog(), "更新内容："));
    EXPECT_TRUE(showsText(*dialog(), "新的牌桌和大厅"));

    ASSERT_TRUE(packageReady());
    const std::string path = folder.path() + "apk/threecard-dev.apk";
    EXPECT_EQ(game.apkFilePath, path);
    // Path and version are stored together, and a later check reads both to find out whether the
    // package can be used again.
    EXPECT_EQ(utils::userDefault().get("apkFilePath"), path);
    EXPECT_EQ(utils::userDefault().get("apkFileHost"), "2.3");
    EXPECT_FLOAT_EQ(dialog()->percentage(), 100);
    EXPECT_FALSE(dialog()->progressRunning());
    EXPECT_EQ(dialog()->loadButton->opacity(), 255);
    test_support::pumpFor(clock, 1);
    EXPECT_NE(dialog()->loadButton->scale(), 1.0f) << "the install button pulses";

    testsupport::tap(*dialog()->loadButton);
    ASSERT_EQ(opens().size(), 1u);
    EXPECT_EQ(opens()[0].args, json::array({path}));
    EXPECT_EQ(starts, 0) << "a forced update never starts the game";
    EXPECT_TRUE(testsupport::findAll<NoticeBack>(*game.tipLayer).empty()) << "the stop notice never shows";
}

TEST_F(ForcedUpdateTest, InstallChecksTheDigestAndRefusesASecondStartWithinTwoSeconds) {
    publishVersion(forced());
    runSplash();
    ASSERT_TRUE(packageReady());
    const std::string path = game.apkFilePath;

    utils::openFileByJava(path);
    EXPECT_EQ(opens().size(), 1u);
    // Counted from the first start, this call comes after 1 s and is refused. The next comes after
    // 1 + 1.5 = 2.5 s, beyond the two seconds, and goes through.
    test_support::pumpFor(clock, 1);
    utils::openFileByJava(path);
    EXPECT_EQ(opens().size(), 1u);
    EXPECT_EQ(toastText(), "正在打开安装文件");
    test_support::pumpFor(clock, 1.5);
    utils::openFileByJava(path);
    EXPECT_EQ(opens().size(), 2u);

    // Three seconds leave the lock behind, so the refusals that follow cannot come from it.
    test_support::pumpFor(clock, 3);
    writeFile("apk/threecard-dev.apk", "altered package");
    utils::openFileByJava(path);
    // Neither this call nor the one before reaches openFile: that file has another digest, and
    // here there is no path.
    utils::openFileByJava("");
    EXPECT_EQ(opens().size(), 2u);
    EXPECT_EQ(toastText(), "找不到该安装文件");
    // The reports reach the test server some time after the calls, so they have to be waited for.
    ASSERT_TRUE(pumpUntil([&] { return startup.errorReports().size() == 2; }));
    EXPECT_EQ(startup.errorReports()[0], "wrong md5Code in md5ApkCode");
}

TEST_F(ForcedUpdateTest, AFailedDownloadOffersOneRetryPerDialog) {
    json version = forced();
    // A path on the test server with no package behind it, so the download itself fails while the
    // version answer stays usable.
    version["info"]["strong_src"] = startup.http.url("/apk/missing.apk");
    publishVersion(version);
    runSplash();
    ASSERT_TRUE(pumpUntil([&] { return !startupDialogs().empty(); }));
    auto failed = startupDialogs();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(showsText(*failed[0], "网络状况不好，更新失败!"));
    EXPECT_EQ(failed[0]->yellowButton()->titleText(), "退出游戏");
    EXPECT_EQ(failed[0]->greenButton()->titleText(), "继续更新");
    EXPECT_EQ(downloads().size(), 1u);

    testsupport::tap(*failed[0]->greenButton());
    frame();
    EXPECT_EQ(downloads().size(), 2u) << "continuing downloads once";
    EXPECT_TRUE(startupDialogs().empty());
    ASSERT_TRUE(pumpUntil([&] { return !startupDialogs().empty(); }));
    // Gives a second dialog time to appear, in case one failure were handled twice.
    test_support::pumpFor(clock, 2);
    ASSERT_EQ(startupDialogs().size(), 1u) << "one dialog for one failure";

    // Taps beside the dialog neither retry nor close it: the exit choice stays on screen.
    testsupport::tap(engine::Vec2{10, 10});
    testsupport::tap(engine::Vec2{10, 10});
    frame();
    test_support::pumpFor(clock, 2);
    ASSERT_EQ(startupDialogs().size(), 1u);
    EXPECT_EQ(downloads().size(), 2u);
    testsupport::tap(*startupDialogs()[0]->yellowButton());
    EXPECT_EQ(exits, 1);
}

TEST_F(ForcedUpdateTest, AFailedDownloadStartsNoRetryWhileAnotherRuns) {
    // Removes the scripts the constructor installed, which would otherwise fetch the package and
    // answer by themselves.
    host.clearScripts();
    host.script(kBridge, "downFile", engine::NativeResult{true, nullptr});  // answered by the test
    publishVersion(forced());
    checkWithoutSplash();
    // The call must be recorded before it is answered, because the answer is addressed by the
    // index of the last call.
    ASSERT_TRUE(pumpUntil([&] { return downloads().size() == 1; }));
    // The host answers the running download with a failure, and a second download is under way.
    host.answerLater(host.calls().size() - 1, json(R"({"status":0})").get<std::string>());
    // Checks both sides of the delay: 0.5 s is too early for the dialog, and 0.5 + 0.2 = 0.7 s is
    // past it.
    test_support::pumpFor(clock, 0.5);
    EXPECT_TRUE(startupDialogs().empty()) << "the dialog comes 0.6 s after the failure";
    test_support::pumpFor(clock, 0.2);
    ASSERT_EQ(startupDialogs().size(), 1u);
    // Set by hand to act as the second download. The green button has to see it and start nothing,
    // so the count stays at 1.
    game.inLoadApk = true;
    testsupport::tap(*startupDialogs()[0]->greenButton());
    frame();
    EXPECT_EQ(downloads().size(), 1u);
}

TEST_F(ForcedUpdateTest, HostAnswersThatAreNoPackageCountAsAFailedDownload) {
    // A package needs an object with status 1 and a filePath that is not empty. Each answer here
    // lacks at least one of these.
    for (const char* answer : {"not json", R"({"status":1})", R"({"status":1,"filePath":""})",
                               R"({"status":"x","filePath":"/tmp/p"})", R"({"status":0,"filePath":"/tmp/p"})",
                               "[1]"}) {
        SCOPED_TRACE(answer);
        std::vector<int> statuses;
        // Drops the script of the row before, so that only this row's answer, sent 0.1 s after the
        // call, can arrive.
        host.clearScripts();
        host.script(kBridge, "downFile", engine::NativeResult{true, nullptr}, json(answer), 0.1);
        utils::downFileByJava("http://127.0.0.1:1/p.apk", [&](int s) { statuses.push_back(s); });
        ASSERT_TRUE(pumpUntil([&] { return !statuses.empty(); }));
        EXPECT_EQ(statuses, std::vector<int>{0});
        // Nothing of a refused answer may be kept, not even the path that came along with status
        // 0.
        EXPECT_TRUE(game.apkFilePath.empty());
        EXPECT_TRUE(utils::userDefault().get("apkFilePath").is_null());
    }
}

TEST_F(ForcedUpdateTest, AStoredPackageForTheSameVersionIsReusedOnlyWhenItsDigestMatches) {
    const std::string good = writeFile("kept.apk", installerBytes());
    // The same version as in the published answer, here and in the second half, so the digest
    // alone decides whether the file is used.
    utils::userDefault().set("apkFileHost", "2.3");
    utils::userDefault().set("apkFilePath", good);
    publishVersion(forced());
    checkWithoutSplash();
    ASSERT_TRUE(packageReady());
    EXPECT_TRUE(downloads().empty()) << "the stored package is used";
    EXPECT_EQ(game.apkFilePath, good);

    // Begins a second run within the test. The host is connected again after the reset, and its
    // old calls are cleared so that the count below covers this run only.
    resetGame();
    game.nativeHost = &host;
    LayerUpdate::reset();
    host.clearCalls();
    // Overwrites the first file, so the path stays the same and only the bytes differ.
    const std::string bad = writeFile("kept.apk", "half a package");
    utils::userDefault().set("apkFileHost", "2.3");
    utils::userDefault().set("apkFilePath", bad);
    checkWithoutSplash();
    ASSERT_TRUE(packageReady());
    EXPECT_EQ(downloads().size(), 1u) << "a package with another digest is downloaded again";
    ASSERT_TRUE(pumpUntil([&] { return !startup.errorReports().empty(); }));
    EXPECT_EQ(startup.errorReports()[0], "wrong md5Code in md5ApkCode");
}

TEST_F(ForcedUpdateTest, WithoutADigestInTheAnswerNothingCountsAsThePackage) {
    json version = forced();
    version["info"].erase("strong_md5");
    publishVersion(version);
    checkWithoutSplash();
    ASSERT_TRUE(packageReady());
    // The download has finished and the button is enabled, yet opening is refused, because there
    // is no digest the file could match.
    utils::openFileByJava(game.apkFilePath);
    EXPECT_TRUE(opens().empty());
    EXPECT_EQ(toastText(), "找不到该安装文件");
}

TEST_F(ForcedUpdateTest, LobbyLooksOnceForAReadyPackageAndOffersItsButton) {
    const std::string good = writeFile("kept.apk", installerBytes());
    // The answer below offers 9.9 as well, and the file holds the installer's own bytes, so
    // version and digest both fit.
    utils::userDefault().set("apkFileHost", "9.9");
    utils::userDefault().set("apkFilePath", good);
    json version = forced("9.9");
    version["info"].erase("strong_flag");  // optional: the splash goes on
    publishVersion(version);
    runSplash();
    ASSERT_TRUE(pumpUntil([&] { return starts == 1; }));
    EXPECT_FALSE(game.addUpdateAnim) << "the splash does not look for an optional package";

    auto hall = SceneHall::create();
    director.replaceScene(hall);
    frame();
    EXPECT_TRUE(game.checkUpdate);
    EXPECT_EQ(game.update, LayerUpdate::shared());
    EXPECT_TRUE(game.addUpdateAnim);
    EXPECT_TRUE(downloads().empty()) << "the lobby never downloads";
    EXPECT_FALSE(hall->layer()->getChildByName("updatebtn"));
    // A little more than the 0.5 s delay. Straight after the first frame the button must still be
    // missing.
    test_support::pumpFor(clock, 0.6);
    auto button = std::dynamic_pointer_cast<engine::Button>(hall->layer()->getChildByName("updatebtn"));
    ASSERT_TRUE(button) << "the button comes 0.5 s after the package is found";
    // A second call while the button is there must not add another one.
    hall->layer()->addUpdateAnim();
    EXPECT_EQ(testsupport::findAllByName(*hall->layer(), "updatebtn").size(), 1u);

    testsupport::tap(*button);
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(dialog()->loadButton->isEnabled());
    EXPECT_FLOAT_EQ(dialog()->percentage(), 100);
    EXPECT_TRUE(dialog()->closeButton) << "outside the splash the dialog can be closed";
    EXPECT_FALSE(button->isEnabled());
    // The tap disables the button for a while, and after 1.1 s it has to work again.
    test_support::pumpFor(clock, 1.1);
    EXPECT_TRUE(button->isEnabled());
    testsupport::tap(*dialog()->loadButton);
    EXPECT_EQ(opens().size(), 1u);
    testsupport::tap(*dialog()->closeButton);
    frame();
    EXPECT_FALSE(dialog());

    // Back from a table the lobby checks no more, but shows the button at once. (The lobby's
    // player bar asks the host for its avatar folder; only the installer's calls count here.)
    auto installerCalls = [&] {
        return std::count_if(host.calls().begin(), host.calls().end(),
                             [](const engine::NativeCall& c) { return c.className == "common/InstallApkBridge"; });
    };
    // Taken before the second lobby exists, so that any installer call it makes shows up as a
    // difference.
    const auto calls = installerCalls();
    auto again = SceneHall::create();
    director.replaceScene(again);
    // One frame has to be enough this time, as the game state already knows of the package and no
    // delay is waited out.
    frame();
    EXPECT_TRUE(again->layer()->getChildByName("updatebtn"));
    EXPECT_EQ(installerCalls(), calls);
    EXPECT_TRUE(downloads().empty());
}

}  // namespace
