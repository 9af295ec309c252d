/*
 * Covers the life of the global game object: its defaults, start-up, the identity of the device,
 * and the connection it drives through Net. Start-up opens a JSON store in the writable folder,
 * and later starts read the device id and device record back from it. The tests imitate such a
 * start by resetting game while keeping the files and the native host. The connection tests add a
 * local game server, which advances only when polled, and the tests on leaving and returning to
 * the app move a simulated clock.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include <engine/Device.h>
#include <engine/FileUtils.h>
#include <engine/Log.h>
#include <engine/Md5.h>
#include <engine/NativeHost.h>

#include "engine/ScratchFolder.h"
#include "game.h"
#include "net/Net.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestGameServer.h"

namespace {

using engine::Device;
using engine::FileUtils;
using nlohmann::json;

// Points the store at a scratch folder and supplies a scriptable native host. The tests attach
// that host to game themselves or through restart().
class GameTest : public testsupport::EngineTest {
protected:
    GameTest() {
        FileUtils::shared().setWritablePathOverride(folder.path());
        resetGame();
    }
    // This body runs before the base fixture is torn down, so Net is reset while the scheduler it
    // may have been given still exists.
    ~GameTest() override {
        Net.reset();
        resetGame();
        FileUtils::shared().reset();
        Device::shared().reset();
        engine::log::setCapture(nullptr);
    }

    std::string userDefaultPath() const { return folder / "userDefault.txt"; }
    // Reads the file from disk each time, so it shows what was really saved and not what the store
    // holds in memory.
    json userDefaultFile() const { return json::parse(scratch::readBytes(userDefaultPath())); }

    // Starts the app over on the same device: a fresh `game` and store, same files.
    void restart() {
        // The reset comes first because it replaces the whole game state, including the host
        // pointer.
        resetGame();
        game.nativeHost = &host;
    }

    scratch::ScratchFolder folder;
    // The host takes the scheduler of the base fixture, which is already built when this member is
    // initialised.
    engine::DesktopNativeHost host{director.scheduler(), Device::shared()};
};

TEST_F(GameTest, ResetBringsBackTheDefaults) {
    // The fields are given values that differ from their defaults, so a field the reset forgets is
    // noticed.
    game.player = {{"uid", 7}};
    game.tableId = 12;
    game.tableLevel = 3;
    game.brokeType = 1;
    game.taskNumTb[2] = 4;
    game.lottery["mybets"][0] = 9;
    game.connectStarted = true;
    game.currentScene = 2;
    game.payOther = true;
    resetGame();

    EXPECT_EQ(game.player, json({{"wonCount", 0}, {"lostCount", 0}}));
    EXPECT_EQ(game.tableId, 0);
    EXPECT_FALSE(game.tableLevel);
    EXPECT_FALSE(game.currentScene);
    EXPECT_EQ(game.gameState, 0);
    EXPECT_EQ(game.enterPlayingRoomSecond, 0);
    EXPECT_EQ(game.brokeType, 2);
    EXPECT_EQ(game.drawVersion, 2);
    EXPECT_TRUE(game.myBankswitch);
    EXPECT_EQ(game.privatePageroomCount, 10);
    EXPECT_EQ(game.taskNumTb, (std::map<int, int>{{1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(game.lottery, json({{"mybet", 0}, {"mybets", {0, 0, 0, 0, 0, 0}}}));
    EXPECT_TRUE(game.configBase.is_object() && game.configBase.empty());
    EXPECT_TRUE(game.friendList.is_array() && game.friendList.empty());
    EXPECT_FALSE(game.connectStarted);
    EXPECT_FALSE(isSet(game.payOther));
    // No store is open after a reset. It is opened again by the start-up code.
    EXPECT_FALSE(game.UserDefault);
}

// A slot can hold false or a null window, and both count as unset, so testing only whether the
// slot holds something would not be enough.
TEST_F(GameTest, PaymentSlotCountsAsSetOnlyForAWindowOrTrue) {
    EXPECT_FALSE(isSet(PaySlot{}));
    EXPECT_FALSE(isSet(PaySlot{false}));
    EXPECT_FALSE(isSet(PaySlot{engine::NodePtr()}));
    EXPECT_TRUE(isSet(PaySlot{true}));
    EXPECT_TRUE(isSet(PaySlot{engine::Node::create()}));
}

TEST_F(GameTest, SeatsArePlacedOnTheVisibleScreen) {
    // Set before init(), which works out the seats from the visible size at that moment.
    director.setFrameSize({1040, 480});  // wider than the design: more visible width
    const engine::Size visible = director.visibleSize();
    const float width = visible.width, cx = width / 2, cy = visible.height / 2;
    // Were the screen no wider than the design, seats measured from the right edge could not be
    // told from seats at fixed positions.
    ASSERT_GT(width, 800);
    ASSERT_TRUE(game.init());

    EXPECT_EQ(game.playerPositions.at(1), engine::Vec2(width - 50, cy - 60));
    EXPECT_EQ(game.playerPositions.at(2), engine::Vec2(width - 50, cy + 100));
    EXPECT_EQ(game.playerPositions.at(4), engine::Vec2(50, cy - 60));
    EXPECT_EQ(game.playerPositions.at(5), engine::Vec2(cx, 105));
    EXPECT_EQ(game.BankerPlayerPositions.at(2), engine::Vec2(width - 50, cy - 45));
    EXPECT_EQ(game.BankerPlayerPositions.at(4), engine::Vec2(45, cy + 80));
    // Half the height above the centre is the top edge, so this seat lies 115 below the top.
    EXPECT_EQ(game.BankerPositions.at(5), engine::Vec2(cx, cy + visible.height / 2 - 115));
}

TEST_F(GameTest, InitOpensThePlainUserDefaultStoreAndReadsItsValues) {
    // Written before init(), as if left by an earlier run. The fraction .9 shows that the time
    // stamp is cut to 1700000000 and not rounded up.
    scratch::writeBytes(userDefaultPath(), R"({"notice.ts": 1700000000.9, "setting.vibrat": true})");
    // The hook uses game.UserDefault, so init() has to open the store before it asks for the
    // settings.
    game.hooks.getAllSettings = [] { return game.UserDefault->getAllByPrefix("setting."); };
    ASSERT_TRUE(game.init());

    EXPECT_EQ(game.noticeTs, 1700000000);
    EXPECT_EQ(game.setting, json({{"vibrat", true}}));
    EXPECT_EQ(game.deviceId.size(), 15u);
    const json stored = userDefaultFile();  // plain JSON in the writable folder
    EXPECT_EQ(stored["deviceId"], game.deviceId);
    EXPECT_EQ(stored["deviceInfo.cached"], 1);
    // The entry that was there before is kept when init() adds its own values to the file.
    EXPECT_EQ(stored["setting.vibrat"], true);
}

TEST_F(GameTest, EnvironmentLetterPicksTheServerHosts) {
    struct Case {
        std::string verType;
        std::string hostsOf;
    };
    // An empty letter selects the same hosts as "w".
    for (const Case& c : std::vector<Case>{{"n", "n"}, {"t", "t"}, {"w", "w"}, {"", "w"}}) {
        SCOPED_TRACE(c.verType);
        // Starts each case from a clean state, so hosts chosen by the case before cannot pass for
        // this one's.
        resetGame();
        game.VerType = c.verType;
        ASSERT_TRUE(game.init());
        EXPECT_EQ(game.serverHosts.LOGIN_URL, CONFIG_URL.at(c.hostsOf).LOGIN_URL);
        EXPECT_EQ(game.serverHosts.LOGIN_BANK_URL, CONFIG_URL.at(c.hostsOf).LOGIN_BANK_URL);
    }
}

TEST_F(GameTest, EnvironmentWithoutEndpointsStopsTheStartUp) {
    std::string log;
    engine::log::setCapture(&log);
    game.VerType = "x";
    EXPECT_FALSE(game.init());
    EXPECT_NE(log.find("HTTP URL CONFIG ERROR!"), std::string::npos);

    std::vector<std::string> asked;
    // The hook replaces the selection of the HTTP addresses. Its refusal has to stop init() even
    // for "n", which starts normally in the test above.
    game.hooks.selectHttpUrls = [&](const std::string& verType) {
        asked.push_back(verType);
        return false;
    };
    game.VerType = "n";
    EXPECT_FALSE(game.init());
    EXPECT_EQ(asked, std::vector<std::string>{"n"});
}

TEST_F(GameTest, DesktopDeviceIdIsRandomOnceThenRemembered) {
    game.nativeHost = &host;
    const std::string id = getDeviceId();
    ASSERT_EQ(id.size(), 15u);
    // The cast is needed because isxdigit() is undefined for negative char values.
    for (char c : id) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << id;
    EXPECT_EQ(getDeviceId(), id);
    // After the restart the id can only come from the file, since the in-memory state is gone.
    restart();
    EXPECT_EQ(getDeviceId(), id);

    std::remove(userDefaultPath().c_str());
    restart();
    EXPECT_NE(getDeviceId(), id);  // time and a random number: a new installation, a new id
}

TEST_F(GameTest, AndroidDeviceIdIsTheDigestOfTheDeviceValues) {
    Device::shared().setPlatform("android");
    host.setHostInfo({{"device",
                       {{"model", "MI 8"}, {"imsi", "460001"}, {"imei", "86123"}, {"mac", "aa:bb"}}}});
    game.nativeHost = &host;
    const std::string id = getDeviceId();
    // The text digested is "android" followed by model, IMSI, IMEI and MAC without separators, and
    // the first 15 hex digits are the id. Changing the order or adding a separator would give
    // different ids.
    EXPECT_EQ(id, engine::md5Hex("androidMI 846000186123aa:bb").substr(0, 15));

    // Later starts read the stored id even when the device values change.
    host.setHostInfo({{"device", {{"model", "other"}}}});
    restart();
    EXPECT_EQ(getDeviceId(), id);
}

TEST_F(GameTest, AndroidDeviceIdTakesMissingValuesAsEmptyAndDigitModelsAsTheProduct) {
    Device::shared().setPlatform("android");
    host.setHostInfo({{"device", {{"model", "2014813"}, {"product", "HM2"}, {"imei", "86"}}}});
    game.nativeHost = &host;
    // The model consists of digits, so the product "HM2" takes its place. IMSI and MAC are absent
    // and add nothing, leaving "android" + "HM2" + "86".
    EXPECT_EQ(getDeviceId(), engine::md5Hex("androidHM286").substr(0, 15));
}

TEST_F(GameTest, DeviceRecordByPlatform) {
    struct Case {
        const char* platform;
        json hostInfo;
        std::string type;
        int platformNumber;
        std::string model, imsi, imei, mac;  // "<id>": the device id
        bool macCallFails = false;
    };
    // A desktop start reports itself as android with a fixed model and an empty MAC, and ios gets
    // fixed IMSI and MAC values. On android the host's own values are used where it has them.
    const std::vector<Case> cases = {
        {"linux", json::object(), "android", 1, "windows", "<id>", "<id>", ""},
        {"android",
         {{"device", {{"model", "MI 8"}, {"imsi", "4600"}, {"imei", "861"}, {"mac", "aa"}}}},
         "android", 1, "MI 8", "4600", "861", "aa"},
        // An empty IMSI and a MAC the host cannot give fall back to the device id; an empty
        // IMEI is kept.
        {"android", {{"device", {{"model", "MI 8"}, {"imsi", ""}, {"imei", ""}}}},
         "android", 1, "MI 8", "<id>", "", "<id>", true},
        {"ios", {{"device", {{"name", "iPhone"}}}, {"keychain", {{"UDID_KEY", "KEYCHAINID00001"}}}},
         "ios", 2, "iPhone", "0000", "KEYCHAINID00001", "1111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform + c.hostInfo.dump());
        // Without the stored file each row is a first start, so the record is built from the host
        // and not read back from the row before.
        std::remove(userDefaultPath().c_str());
        Device::shared().setPlatform(c.platform);
        host.setHostInfo(c.hostInfo);
        // Scripted answers stay on the host until cleared, so this has to come before the row's
        // own script.
        host.clearScripts();
        if (c.macCallFails) host.script("common/Bridge", "getMacAddr", engine::NativeResult{false, nullptr});
        restart();
        ASSERT_TRUE(game.init());
        // The device id is looked up when the lambda is called, after init() has set the id for
        // this row.
        auto expect = [&](const std::string& v) { return v == "<id>" ? game.deviceId : v; };
        const DeviceInfo& info = game.deviceInfo;
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.platform, c.platformNumber);
        EXPECT_EQ(info.model, c.model);
        EXPECT_EQ(info.imsi, expect(c.imsi));
        EXPECT_EQ(info.imei, expect(c.imei));
        EXPECT_EQ(info.mac, expect(c.mac));

        // Rebuilt from the store at the next start, whatever the host says then.
        host.setHostInfo({{"device", {{"model", "changed"}, {"name", "changed"}}}});
        restart();
        ASSERT_TRUE(game.init());
        EXPECT_EQ(game.deviceInfo.type, c.type);
        EXPECT_EQ(game.deviceInfo.platform, c.platformNumber);
        EXPECT_EQ(game.deviceInfo.model, c.model);
        EXPECT_EQ(game.deviceInfo.imei, info.imei);
    }
}

TEST_F(GameTest, IosKeyChainIdOutlivesTheUserDefaultStore) {
    Device::shared().setPlatform("ios");
    game.nativeHost = &host;
    ASSERT_TRUE(game.init());
    // The key chain lives in the host object, which restart() keeps, while the store is a file
    // that can be deleted separately.
    const std::string keychain = game.deviceInfo.imei;
    ASSERT_EQ(keychain.size(), 15u);
    // A fresh key-chain id becomes the device id too.
    EXPECT_EQ(userDefaultFile()["deviceId"], keychain);

    std::remove(userDefaultPath().c_str());  // the app is reinstalled; the key chain stays
    restart();
    ASSERT_TRUE(game.init());
    EXPECT_EQ(game.deviceInfo.imei, keychain);
}

TEST_F(GameTest, IosKeyChainFailureStillGivesAFreshIdButDoesNotKeepIt) {
    Device::shared().setPlatform("ios");
    // Both the read and the write fail, so no id is found in the key chain and a new one cannot be
    // saved there.
    host.script("iOSBridge", "getDataInKeyChain", engine::NativeResult{false, nullptr});
    host.script("iOSBridge", "setDataInKeyChain", engine::NativeResult{false, nullptr});
    game.nativeHost = &host;
    const DeviceInfo info = getDeviceInfo();
    EXPECT_EQ(info.imei.size(), 15u);
    // The store may be without a device id, in which case the empty default is compared. What
    // matters is that the unsaved key-chain id was not written as the device id.
    EXPECT_NE(userDefaultFile().value("deviceId", ""), info.imei);
}

// --- connection -----------------------------------------------------------------------------

class GameConnectionTest : public GameTest {
protected:
    // The base fixture has already reset game, so the host set here stays in force. The hook
    // counts standard logins, which a callback passed to startNetConnect() replaces.
    GameConnectionTest() {
        Net.create(director.scheduler());
        Net.hooks.login = [this] { ++logins; };
        game.serverHosts.LOGIN_URL = server.host();
        PORT = server.port();
    }
    // PORT is a plain global changed by the constructor, so it is set back here.
    ~GameConnectionTest() override { PORT = 9001; }

    // Client and server share the thread, so the server is polled while the clock advances.
    // Without that no connection would be accepted.
    bool pumpUntil(const std::function<bool()>& done) {
        return test_support::pumpUntil(clock, done, [this] { server.poll(); });
    }
    void pumpFor(double seconds) { test_support::pumpFor(clock, seconds, [this] { server.poll(); }); }

    test_support::TestGameServer server;
    int logins = 0;
};

TEST_F(GameConnectionTest, StartNetConnectResetsTheMarksAndConnects) {
    // These are marks left over from an earlier connection, and starting a new one has to clear
    // them first.
    game.onLineTime = 120;
    game.hadLoad = true;
    Net.isConnect = true;
    Net.belogin = true;
    int callbacks = 0;
    Net.startNetConnect([&] { ++callbacks; });

    EXPECT_TRUE(game.connectStarted);
    EXPECT_FALSE(game.hadLoad);
    EXPECT_FALSE(game.onLineTime);
    // Net.isConnect was set by hand above, so the server's own count is needed to prove that a
    // connection was made.
    ASSERT_TRUE(pumpUntil([&] { server.poll(); return Net.isConnect && server.connectionsAccepted() == 1; }));
    // The login mark was cleared, so the new connection logs in, with the callback instead
    // of the standard login.
    EXPECT_TRUE(Net.belogin);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(logins, 0);
}

TEST_F(GameConnectionTest, NoConnectAfterALoginElsewhere) {
    std::string log;
    engine::log::setLevel(engine::log::Level::Debug);
    engine::log::setCapture(&log);
    game.inOtherPlaceLogin = true;
    Net.startNetConnect();
    // Gives a connection attempt a second to show itself before its absence is checked.
    pumpFor(1.0);
    EXPECT_EQ(server.connectionsAccepted(), 0);
    EXPECT_FALSE(Net.isInConnecting());
    EXPECT_NE(log.find("login in other place, connect stop!"), std::string::npos);
    engine::log::setLevel(engine::log::Level::Info);
}

TEST_F(GameConnectionTest, RestartClosesAndConnectsAfreshWithTheStandardLogin) {
    std::vector<std::string> counted;
    game.hooks.countUsage = [&](const std::string& name) { counted.push_back(name); };
    // The empty callback takes the place of the standard login, so the single login counted at the
    // end belongs to the second connection.
    Net.startNetConnect([] {});
    ASSERT_TRUE(pumpUntil([&] { return Net.isConnect; }));

    Net.restartNet();
    EXPECT_EQ(counted, std::vector<std::string>{"restartNet"});
    // The count covers both connections. Waiting for Net.isConnect alone could be met by the mark
    // of the first one.
    ASSERT_TRUE(pumpUntil([&] { return server.connectionsAccepted() == 2 && Net.isConnect; }));
    EXPECT_EQ(logins, 1);  // no callback this time
}

TEST_F(GameConnectionTest, StopNetScheduleClosesOnlyAConnectionMarkedUp) {
    Net.startNetConnect();
    ASSERT_TRUE(pumpUntil([&] { return Net.isConnect; }));

    // isConnect is only a mark, while isConnected() tells the real state. Setting the mark by hand
    // shows that stopNetSchedule() goes by the mark and leaves an unmarked connection open.
    Net.isConnect = false;
    Net.stopNetSchedule();
    EXPECT_TRUE(Net.isConnected());

    Net.isConnect = true;
    Net.stopNetSchedule();
    EXPECT_FALSE(Net.isConnected());
}

TEST_F(GameConnectionTest, BackgroundClosesTheConnectionOnlyInExternalLoginMode) {
    Net.startNetConnect();
    ASSERT_TRUE(pumpUntil([&] { return Net.isConnect; }));

    Net.onEnterBackground();  // own login: nothing happens
    EXPECT_FALSE(game.enterBackground);
    EXPECT_TRUE(Net.isConnected());

    // The same call closes the connection once the external login mode is on.
    game.THREELOGIN = true;
    Net.onEnterBackground();
    EXPECT_TRUE(game.enterBackground);
    EXPECT_FALSE(Net.isConnected());
}

TEST_F(GameTest, ForegroundRestartsAfterALongStayAndResumesAfterAShortOne) {
    struct Case {
        std::optional<int> scene;
        double away;
        bool restarts;  // else the resume request
    };
    // Scene 1 changes from resuming to restarting somewhere between 14 and 20 seconds. Scene 2
    // still resumes after 20 and restarts after 61, as does a start without a scene.
    const std::vector<Case> cases = {
        {1, 20, true}, {1, 14, false}, {2, 20, false}, {2, 61, true}, {std::nullopt, 61, true},
        {0, 59, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scene.value_or(-1)) + " " + std::to_string(c.away));
        resetGame();
        // The starting values differ from the -20 and 1 expected after a restart, so the checks
        // below cannot pass by accident.
        Net.failTime = 0;
        Net.hearBeatTime = -3;
        Net.belogin = true;
        int restarts = 0, resumes = 0;
        // A restart reports itself through the usage counter, which makes it countable without a
        // server.
        game.hooks.countUsage = [&](const std::string&) { ++restarts; };
        game.hooks.reconnect = [&] { ++resumes; };
        // Set after resetGame(), which would otherwise switch the mode off again and make both
        // calls do nothing.
        game.THREELOGIN = true;
        game.currentScene = c.scene;

        Net.onEnterBackground();
        clock.advance(c.away);
        Net.onEnterForeground();

        EXPECT_EQ(restarts, c.restarts ? 1 : 0);
        EXPECT_EQ(resumes, c.restarts ? 0 : 1);
        EXPECT_FALSE(game.enterBackground);
        // Both times come from the simulated clock, so their difference is exactly the time
        // advanced.
        EXPECT_DOUBLE_EQ(game.onEnterForegroundTime - game.enterBackgroundTime, c.away);
        if (c.restarts) {
            EXPECT_EQ(Net.failTime, -20);
            EXPECT_EQ(Net.hearBeatTime, 1);
            EXPECT_TRUE(game.connectStarted);
        } else {
            // Resuming sends a request only and must not begin a new connection.
            EXPECT_FALSE(game.connectStarted);
        }
    }
}

TEST_F(GameTest, ForegroundInOwnLoginModeChangesNothing) {
    int calls = 0;
    game.hooks.countUsage = [&](const std::string&) { ++calls; };
    game.hooks.reconnect = [&] { ++calls; };
    Net.onEnterBackground();
    // A stay of 70 seconds is longer than the 61 that cause a restart above, so only the login
    // mode can explain that nothing happens.
    clock.advance(70);
    Net.onEnterForeground();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(game.connectStarted);
    // Not even the times are recorded in this mode, so both stay at their default of 0.
    EXPECT_EQ(game.enterBackgroundTime, 0);
    EXPECT_EQ(game.onEnterForegroundTime, 0);
}

}  // namespace
