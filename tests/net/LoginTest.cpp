/*
 * Runs the client's login conversation against a test server over a real local socket, from the
 * connection to the scene that opens afterwards. The fixture points the client at the server,
 * replaces the follow-up steps and dialogs with recorders, and scripts the server's replies
 * through script and mailbox. A test sets up a reply, connects, pumps frames until a recorded
 * result appears, and then checks the requests the server received together with the state in
 * game, Net and the stored account. The server is polled inside the pump, so waiting has to go
 * through pumpUntil or pumpFor. game, Net and the configuration values are globals, which the
 * fixture sets up and resets around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <engine/FileUtils.h>
#include <engine/Log.h>

#include "LanguageConfig.h"
#include "Tag.h"
#include "config.h"
#include "dialog/DialogBack.h"
#include "engine/Node.h"
#include "engine/ScratchFolder.h"
#include "framework_extend/display.h"
#include "game.h"
#include "hall/SceneHall.h"
#include "hundredTable/SceneHundredTable.h"
#include "libs/GameState.h"
#include "login/SceneLogin.h"
#include "net/ErrorText.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"
#include "sim/scripts/LoginScript.h"
#include "sim/scripts/MailScript.h"
#include "table/SceneTable.h"
#include "utils/Account.h"
#include "utils/Login.h"
#include "utils/UserSettings.h"
#include "utils/WaitTip.h"

namespace {

using namespace std::string_literals;
using engine::FileUtils;
using nlohmann::json;
using test_support::TestGameServer;
namespace login_script = test_support::login_script;
namespace mail_script = test_support::mail_script;

constexpr int kLogin = NET_CONFIG::MSG_REQ_LOGIN;
constexpr int kEnterRoom = NET_CONFIG::MSG_REQ_ENTER_ROOM;
constexpr int kTaskList = NET_CONFIG::MSG_REQ_TASK_LIST;
constexpr int kMailList = NET_CONFIG::MSG_REQ_EMAIL_LIST;
constexpr int kHeartbeat = NET_CONFIG::MSG_REQ_HEARTBEAT;

// Shared by the scripted account and the client's logins. The reconnect test searches the stored
// files and the log for exactly this text.
constexpr const char* kPassword = "s3cretPass";

class LoginRoadTest : public testsupport::EngineTest {
protected:
    // The writable path is redirected to the scratch folder first, so that what the later steps
    // store lands there. The server already exists at this point, being a member, and supplies the
    // host and port.
    LoginRoadTest() {
        FileUtils::shared().setWritablePathOverride(folder.path());
        engine::log::setCapture(&log);
        resetGame();
        Net.reset();
        Net.create();
        game.serverHosts.LOGIN_URL = server.host();
        PORT = server.port();
        SceneHall::registerModule();
        SceneLogin::registerModule();
        SceneTable::registerModule();
        SceneHundredTable::registerModule();
        // These values come back byte for byte in the request that the guest login test expects:
        // channel 4 as 04 00, and the host version as the length 03 00 followed by its three
        // characters.
        GAME_CHANNEL_ID = 4;
        VERSION_HOST = "2.2";
        game.deviceInfo = {"android", 1, "Pixel 7", "460011234567890", "865432109876543", "02:00:00:aa:bb:cc"};
        director.runWithScene(engine::Scene::create());
        frame();
        installRecordingHooks();
        // The follow-up task-list and mail-list requests go out for real and are answered.
        server.reply(kTaskList, NET_CONFIG::MSG_RESP_TASK_LIST);
    }
    // The log capture points at a member and the HTTP login hook captures this, so both are taken
    // off here, while the members still exist. PORT goes back to 9001 because the constructor
    // replaced it with the server's own port.
    ~LoginRoadTest() override {
        engine::log::setCapture(nullptr);
        utils::setHttpLogin(nullptr);
        Net.reset();
        resetGame();
        display::resetScenes();
        resetConfig();
        PORT = 9001;
        FileUtils::shared().reset();
    }

    // Hooks made with record() only note their name and the scheduler time. The task-list and
    // mail-list hooks also send the real request, so a test can check both when the step ran and
    // what reached the server.
    void installRecordingHooks() {
        auto record = [this](const char* name) {
            return [this, name] { followUps.emplace_back(name, director.scheduler().now()); };
        };
        NetLogin::LoginHooks& h = Net.loginHooks;
        h.reqTaskList = [this] {
            followUps.emplace_back("task list", director.scheduler().now());
            Net.SocketSendLuaData(kTaskList);
        };
        h.getMailReq = [this] {
            followUps.emplace_back("mail list", director.scheduler().now());
            // Copied before the request leaves, so a test can see what the list held at that
            // moment and not what the reply made of it.
            mailsWhenAsked.push_back(game.mailInfo);
            Net.getMailReq();
        };
        h.getFriendResponse = record("friend list");
        h.getFriendChat = record("friend chat");
        h.startBroadcastPoll = record("broadcast poll");
        h.getBlackListResponse = record("mute list");
        h.getKeFuResponse = record("customer service");
        h.saveFriendChat = record("chat save");
        h.getLocalIp = record("ip region");
        // Keeps the text and the first callback, so a test can press the dialog's button itself.
        // The second callback is dropped.
        h.showFreezeDialog = [this](const std::string& text, std::function<void()> ok, std::function<void()>) {
            freezeTexts.push_back(text);
            freezeOk = std::move(ok);
        };
        Net.hooks.showToast = [this](const std::string& text) { toasts.push_back(text); };
        utils::setHttpLogin([this](const std::string& name) { httpLogins.push_back(name); });
        // An event with 95 percent counts as a finished login. Its time is what waitForLogin
        // counts and what the follow-up delays are measured from; an event without a percent reads
        // as 0 and is passed over.
        Net.addEventListener(NetConnection::LOGIN_EVENT, [this](const json& e) {
            if (e.value("percent", 0) == 95) loggedInAt.push_back(director.scheduler().now());
        });
        Net.addEventListener(NetConnection::LOGIN_ERROR_EVENT, [this](const json& e) { loginErrors.push_back(e); });
        Net.addEventListener(NetConnection::GUEST_ERROR_EVENT, [this](const json&) { ++guestErrors; });
    }

    bool pumpUntil(const std::function<bool()>& done) {
        return test_support::pumpUntil(clock, done, [this] { server.poll(); });
    }
    void pumpFor(double seconds) { test_support::pumpFor(clock, seconds, [this] { server.poll(); }); }

    // Connects as the app does; `step` replaces the standard login (the login form's way).
    // The form also lifts the hold that the login scene puts on the watchdog's connections,
    // before connecting: a connection on 127.0.0.1 may stand within the call.
    void connect(std::function<void()> step = nullptr) {
        if (step) game.switchAccount = false;
        Net.startNetConnect(std::move(step));
    }
    // count is the total since the test began, not the number of new logins: after one login, a
    // test waits for the next with 2.
    bool waitForLogin(std::size_t count = 1) {
        return pumpUntil([&] { return loggedInAt.size() >= count; });
    }

    std::string runningSceneName() { return director.runningScene() ? director.runningScene()->name() : ""; }
    // Returns a copy of the list as it stands, so call it again after pumping to see later
    // requests.
    std::vector<login_script::LoginRequest> loginRequests() const { return script->loginRequests; }
    // Opens the store again from its path, so the check does not depend on an object that the
    // client holds.
    json storedAccountFile() const {
        return GameState(utils::accountStorePath(), GameState::storeSecret()).getAll();
    }

    scratch::ScratchFolder folder;
    std::string log;
    // Has to stay above script and mailbox: members are initialized in the order of declaration,
    // and both of these install their replies on server.
    TestGameServer server;
    // The lambda runs at once and leaves alice as the one account in the script at the start.
    std::shared_ptr<login_script::State> script = login_script::installReplies(server, [] {
        login_script::Script s;
        s.accounts = {{"alice", kPassword}};
        return s;
    }());

    std::shared_ptr<mail_script::State> mailbox = mail_script::installReplies(server);

    std::vector<std::pair<std::string, double>> followUps;
    std::vector<json> mailsWhenAsked;  // mailInfo of `game` as each mail-list request left
    std::vector<double> loggedInAt;
    std::vector<std::string> toasts, httpLogins, freezeTexts;
    std::vector<json> loginErrors;
    std::function<void()> freezeOk;
    int guestErrors = 0;
};

// A guest login on a fresh store. The reply is filled with values that are easily damaged on the
// way, and the test then follows them into game.player, the room list, the stored account and the
// next scene.
TEST_F(LoginRoadTest, GuestLoginWithNothingStoredSendsTheDeviceBlockAndFillsTheSession) {
    login_script::LoginReply& reply = script->script.reply;
    // A double holds 53 significant bits, so a detour through floating point would round 2^53 + 3
    // to 2^53 + 4 and fail the comparison below.
    reply.player.vm = (1ULL << 53) + 3;  // not representable as a double
    // The line break has to be gone from the stored nickname, which is expected as 游客.
    reply.player.nickname = "游\n客";
    reply.sessionId = 90017;
    reply.newMailCount = 3;
    reply.daily->dailyBonus = {100, 200, 300};
    reply.daily->depositGold = (1ULL << 60) + 1;
    game.newAvatar = "upload-77";  // changed before the connection dropped, not confirmed yet
    std::vector<std::string> headIcons;
    Net.loginHooks.updateHeadIconReq = [&](const std::string& avatar) { headIcons.push_back(avatar); };

    connect();
    ASSERT_TRUE(waitForLogin());

    ASSERT_EQ(server.count(kLogin), 1u);
    // The login is the first request on the connection, hence index 0.
    const Bytes body = server.requests()[0].body;
    // The empty account and password take one zero byte each. The later strings carry a two-byte
    // length, low byte first, so the 15 characters of the IMSI follow 0f 00. The s suffix keeps
    // the zero bytes, where a plain literal would be cut off.
    const std::string expected =
        "\0"s "\0"s                               // account, password: a guest
        "\x01"s "\x04\x00"s                       // platform, channel
        "\x03\x00"s "2.2"                         // host version
        "\x0f\x00"s "460011234567890"             // IMSI
        "\x0f\x00"s "865432109876543"             // IMEI
        "\x07\x00"s "Pixel 7"                     // model
        "\x01\x00"s "1"                           // script version
        "\x11\x00"s "02:00:00:aa:bb:cc";          // MAC
    EXPECT_EQ(body, bytesOf(expected));

    EXPECT_EQ(game.sessionId, 90017);
    EXPECT_EQ(game.player["vm"].get<std::uint64_t>(), (1ULL << 53) + 3);
    EXPECT_EQ(game.player["nickname"], "游客");
    EXPECT_EQ(game.player["uid"], 10000);
    EXPECT_EQ(game.uid, 10000);
    EXPECT_EQ(game.player["newMailCount"], 3);
    EXPECT_EQ(game.player["roomId"], 0);
    EXPECT_EQ(game.player["dailyBonus"], json({100, 200, 300}));
    EXPECT_EQ(game.player["depositGold"].get<std::uint64_t>(), (1ULL << 60) + 1);
    EXPECT_EQ(game.player["todayLoginTimes"], 1);
    // An avatar change that is still pending wins over the avatar in the reply: it is requested
    // again and stays in the player record.
    EXPECT_EQ(headIcons, std::vector<std::string>{"upload-77"});
    EXPECT_EQ(game.player["avatar"], "upload-77");

    ASSERT_TRUE(game.roomsIndex);
    EXPECT_EQ(*game.roomsIndex, (std::vector<int>{1, 2, 3, 6}));
    const json& room = game.rooms.at(2);
    EXPECT_EQ(room["roomName"], "中级场");
    EXPECT_EQ(room["cellVm"], 500) << "the first stake";
    EXPECT_EQ(room["topCellVm"], 5000) << "the fifth stake";
    EXPECT_EQ(room["maxRound"], 20);
    EXPECT_EQ(room["actionTime"], 20);

    EXPECT_TRUE(Net.belogin);
    EXPECT_TRUE(game.switchAccount);
    EXPECT_FALSE(Net.callBack);
    EXPECT_EQ(game.account, "");
    EXPECT_EQ(httpLogins, std::vector<std::string>{""});
    // An empty stored name counts as no account, so getAccount() gives nothing although the file
    // still has a player record.
    EXPECT_FALSE(utils::getAccount()) << "a guest leaves an empty account";
    EXPECT_EQ(storedAccountFile()["player"], (json{{"name", ""}, {"pwd", "846"}}));

    // The scene change shows with the next frame, so the running scene is read only after it.
    frame();
    EXPECT_EQ(runningSceneName(), "SceneHall");
    EXPECT_EQ(game.currentScene, 1);
}

// The first login comes from a step, as the login form does it. The reconnect passes no step, so
// the second login's name and password can only come from what the first one stored.
TEST_F(LoginRoadTest, AccountLoginThenReconnectLogsInFromTheStoreWithoutThePasswordInFilesOrLog) {
    connect([] { utils::login("alice", kPassword); });
    ASSERT_TRUE(waitForLogin());
    ASSERT_EQ(loginRequests().size(), 1u);
    EXPECT_EQ(loginRequests()[0].account, "alice");
    EXPECT_EQ(loginRequests()[0].password, kPassword);
    EXPECT_EQ(game.account, "alice");
    EXPECT_EQ(game.player["nickname"], "alice");
    EXPECT_EQ(httpLogins, std::vector<std::string>{"alice"});
    ASSERT_TRUE(utils::getAccount());
    EXPECT_EQ(utils::getAccount()->pwd, kPassword);

    // The connection drops; the next one logs in by itself with what the store holds.
    ASSERT_TRUE(pumpUntil([&] { return server.count(kTaskList) == 1 && !game.switchAccount; }));
    // By now the task list has been asked for and switchAccount is false again, so this is a drop
    // in normal running. A drop right after the login has its own test.
    server.dropConnection();
    ASSERT_TRUE(pumpUntil([&] { return !Net.isConnected(); }));
    Net.restartNet();
    ASSERT_TRUE(waitForLogin(2));
    ASSERT_EQ(loginRequests().size(), 2u);
    EXPECT_EQ(loginRequests()[1].account, "alice");
    EXPECT_EQ(loginRequests()[1].password, kPassword);

    const auto files = FileUtils::shared().listDirectory(folder.path());
    ASSERT_TRUE(files);
    // The file has to exist, or the search below would also pass on an empty folder.
    EXPECT_TRUE(std::any_of(files->begin(), files->end(), [](const auto& f) { return f.name == "account.txt"; }));
    for (const auto& entry : *files) {
        if (entry.isDirectory) continue;
        // Searches the raw bytes of the file, not the decoded store.
        EXPECT_EQ(scratch::readBytes(folder / entry.name).find(kPassword), std::string::npos) << entry.name;
    }
    // The log has been captured since the constructor, so this covers both logins.
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}

// Checks when each follow-up runs after a first login, then logs in again and checks which ones
// are repeated.
TEST_F(LoginRoadTest, FollowUpsRunAtTheirDelaysAndTheBroadcastPollOnlyAfterTheFirstLogin) {
    // A first login of the run: no mail list, no pay notice pending.
    mailbox->mails = {{120, 0, 0, "2026-12-27 10:00:00", "欢迎"}, {119, 1, 1, "2026-12-26 09:00:00", "你好"}};
    connect();
    ASSERT_TRUE(waitForLogin());
    const double t0 = loggedInAt[0];
    pumpFor(3.5);

    const std::map<std::string, double> delays = {
        {"task list", 0.2},  {"mail list", 0.4}, {"friend list", 0.6},
        {"broadcast poll", 1}, {"mute list", 2},   {"customer service", 3},
    };
    std::map<std::string, std::vector<double>> seen;
    // Grouped by name, so a follow-up that ran twice shows up as two times and fails the size
    // check.
    for (const auto& [name, at] : followUps) seen[name].push_back(at - t0);
    for (const auto& [name, delay] : delays) {
        ASSERT_EQ(seen[name].size(), 1u) << name;
        // Timers fire on frames, so a step may come up to a thirtieth of a second late: 0.2 s may
        // be seen as about 0.233 s.
        EXPECT_NEAR(seen[name][0], delay, 1.0 / 30 + 1e-9) << name;
    }
    EXPECT_EQ(seen["friend chat"], std::vector<double>{0}) << "loaded with the reply itself";
    EXPECT_EQ(server.count(kTaskList), 1u);
    EXPECT_EQ(server.count(kMailList), 1u);
    // The reply comes over a real socket: wait for it rather than for a number of frames.
    ASSERT_TRUE(pumpUntil([] { return game.mailInfo.is_array(); }));
    ASSERT_EQ(game.mailInfo.size(), 2u);
    EXPECT_EQ(game.mailInfo[0]["id"], 120);
    EXPECT_EQ(game.lastMailId, 120);

    // The friend-chat and mail-count saver runs every 60 s.
    pumpFor(57);
    // The 3.5 s and 57 s pumped so far pass the 60-second mark once and stay far from the second
    // one, so exactly one save is expected.
    EXPECT_EQ(std::count_if(followUps.begin(), followUps.end(), [](const auto& f) { return f.first == "chat save"; }),
              1);

    // A second login: the follow-ups again, but no second broadcast poll; a known task list
    // is not asked for again. A pay notice's record waiting at the head of the mail list goes
    // before the list is asked for again.
    game.taskList = json::array();
    // Sets up a pending pay notice: the flag, and a record without an id at the head of the local
    // list. The server has the same notice as mail 121. The local record must be gone when the
    // request leaves, which leaves 120 and 119 in the list.
    game.notifyAddEmail = true;
    game.mailInfo.insert(game.mailInfo.begin(), json{{"type", 2}, {"content", "充值成功"}});
    mailbox->mails.insert(mailbox->mails.begin(), {121, 0, 2, "2026-12-27 11:00:00", "充值成功"});
    followUps.clear();
    // Logs in again over the same connection, as a guest.
    Net.loginHandle("", "");
    ASSERT_TRUE(waitForLogin(2));
    pumpFor(3.5);
    seen.clear();
    // These times are absolute, unlike those above, because only the number of runs matters here.
    for (const auto& [name, at] : followUps) seen[name].push_back(at);
    EXPECT_EQ(seen.count("broadcast poll"), 0u);
    EXPECT_EQ(seen.count("task list"), 0u);
    EXPECT_EQ(seen["mail list"].size(), 1u);
    EXPECT_EQ(seen["mute list"].size(), 1u);
    EXPECT_EQ(seen["customer service"].size(), 1u);
    EXPECT_FALSE(game.notifyAddEmail);
    ASSERT_EQ(mailsWhenAsked.size(), 2u);
    ASSERT_EQ(mailsWhenAsked[1].size(), 2u);
    EXPECT_EQ(mailsWhenAsked[1][0]["id"], 120) << "the notice's record was taken off first";
    EXPECT_EQ(server.count(kMailList), 2u);
    EXPECT_EQ(game.lastMailId, 121);
}

TEST_F(LoginRoadTest, AConnectionThatDropsRightAfterTheLoginLogsInAgainOnTheNextOneAndHeartbeats) {
    // The app's heartbeat (5 s) and reconnect watchdog (1.5 s).
    director.scheduler().schedule([](double) { Net.heartBeatTick(); }, NetConnection::HEARTBEAT_TIME);
    director.scheduler().schedule(
        [](double) {
            // Restarts only once connecting has begun, with no connection standing or being made,
            // and not after a login elsewhere. Without the isInConnecting check, an attempt slower
            // than 1.5 s would be restarted on each tick.
            if (game.connectStarted && !Net.isConnected() && !Net.isInConnecting() && !game.inOtherPlaceLogin)
                Net.restartNet();
        },
        1.5);
    connect();
    ASSERT_TRUE(waitForLogin());
    // Secures the case that this test is about: the connection has to drop while switchAccount is
    // still true.
    ASSERT_TRUE(game.switchAccount) << "no frame after the login reply yet";
    server.dropConnection();

    ASSERT_TRUE(waitForLogin(2));
    ASSERT_EQ(loginRequests().size(), 2u);
    EXPECT_EQ(server.connectionsAccepted(), 2);
    // The server's list covers both connections, so the requests are filtered by connection
    // number; those of the first login must not count here.
    auto onSecond = [&](int id) {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const auto& r) { return r.connection == 2 && r.id == id; });
    };
    EXPECT_EQ(onSecond(kLogin), 1);
    // A little more than two heartbeat periods, so at least two beats fall inside whatever the
    // timer's phase is at the start.
    pumpFor(NetConnection::HEARTBEAT_TIME * 2 + 0.1);
    EXPECT_GE(onSecond(kHeartbeat), 2);
    EXPECT_EQ(onSecond(kMailList), 1) << "the second login has its follow-ups too";
    EXPECT_TRUE(Net.belogin);
    EXPECT_EQ(loginRequests().size(), 2u) << "one login per connection";
}

// Three logins on one connection, each with a different report of where the player sits. Game
// state carries over from one to the next, so the order of the steps matters.
TEST_F(LoginRoadTest, SceneAfterLoginFollowsTheTableTheServerReports) {
    // At a card table: back to it with the table entry; at the hundred table: its scene and
    // the lobby's entry; nowhere: the lobby, and a table entry left without answer is resent.
    login_script::LoginReply& reply = script->script.reply;

    reply.tableId = 77;
    reply.roomId = 2;
    connect();
    ASSERT_TRUE(waitForLogin());
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == 1; }));
    const Bytes& entry = server.requests().back().body;
    // Numbers are sent low byte first: 0x59 0x1b is 0x1b59, which is 7001, the session id, and the
    // four bytes from 77 on are the table.
    const Bytes expectedEntry = {2, 0, 0, 0, 0x59, 0x1b, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(entry, expectedEntry) << "level 2, session 7001, table 77, no follow, no password";
    EXPECT_EQ(toasts, std::vector<std::string>{std::string(Language::get("REENTER_ROOM"))});
    EXPECT_EQ(game.firstEntryTable, false);
    EXPECT_EQ(game.tableLevel, 2);

    reply.tableId = 0;
    reply.roomId = 6;
    Net.loginHandle("", "");
    ASSERT_TRUE(waitForLogin(2));
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == 2; }));
    frame();
    EXPECT_EQ(runningSceneName(), SceneHundredTable::kName);
    // Gathers the bodies of the enter-room requests in the order they arrived, so entries()[1] is
    // the second one.
    auto entries = [&] {
        std::vector<Bytes> bodies;
        for (const auto& r : server.requests())
            if (r.id == kEnterRoom) bodies.push_back(r.body);
        return bodies;
    };
    const Bytes hundred = entries()[1];
    // Compares only the first four bytes, the level; the other fields are left open.
    EXPECT_EQ(Bytes(hundred.begin(), hundred.begin() + 4), (Bytes{6, 0, 0, 0}))
        << "the lobby's entry to the hundred-player level";

    // tableId is still 0 from the previous step, so this reply reports no table to return to.
    reply.roomId = 1;
    Net.enterTableHandle(3, game.sessionId, 0);  // never answered
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == 3; }));
    game.currentScene = 2;
    Net.loginHandle("", "");
    ASSERT_TRUE(waitForLogin(3));
    ASSERT_TRUE(pumpUntil([&] { return server.count(kEnterRoom) == 4; }));
    const std::vector<Bytes> bodies = entries();
    EXPECT_EQ(bodies[3], bodies[2]) << "the unanswered entry is sent again";
    frame();
    EXPECT_EQ(runningSceneName(), SceneHall::kName);
}

TEST_F(LoginRoadTest, ARoomListAlreadyKnownIsKeptAndAShortReplyChangesNothing) {
    // Level 5 is not among the levels 1, 2, 3 and 6 that the guest login test gets from the
    // scripted reply, so finding it alone afterwards shows that the reply's list was not taken
    // over.
    game.roomsIndex = std::vector<int>{5};
    game.rooms[5] = {{"tableLevel", 5}};
    script->script.reply.daily.reset();
    connect();
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(*game.roomsIndex, std::vector<int>{5});
    EXPECT_EQ(game.rooms.size(), 1u);
    EXPECT_FALSE(game.player.contains("todayLoginTimes")) << "no daily block, no daily fields";
    EXPECT_EQ(game.player["newMailCount"], 0);

    // A reply cut inside the player record: that frame is dropped, the session stays.
    const json before = game.player;
    // Only the body is shortened, by 20 bytes, so the client runs out of data while reading the
    // fields. It must then leave game.player as it was and raise no second login event.
    Bytes cut = login_script::loginReplyBody(script->script.reply);
    cut.resize(cut.size() - 20);
    server.send(NET_CONFIG::MSG_RESP_LOGIN, cut);
    // Nothing is supposed to happen, so there is no condition to wait for; the fixed time lets the
    // reply arrive.
    pumpFor(0.3);
    EXPECT_EQ(game.player, before);
    EXPECT_EQ(loggedInAt.size(), 1u);
}

// Each row refuses one login, from the lobby or from the login scene, and follows the toast, the
// error event, the stored account and the scene. From the lobby the login scene opens a second
// later; on the login scene nothing is reopened.
TEST_F(LoginRoadTest, RefusedLoginsTakeTheRoadOfTheirCode) {
    const std::string wrongPassword(*ERROR_MSG.find(2));
    struct Case {
        const char* what;
        std::uint32_t code;
        bool onLoginScene;
        std::string password;
        std::string toast;           // empty: none
        double switchAfter;          // 0: the scene stays
        // The stored account survives a refused login by name but is removed by a refused guest
        // login.
        bool accountKept;
    };
    const Case cases[] = {
        {"wrong password in the lobby", 2, false, kPassword, wrongPassword, 1.0, true},
        {"guest refused in the lobby", 2, false, "", wrongPassword, 1.0, false},
        {"code without text", 99, false, kPassword, "登录失败, 请重试", 1.0, true},
        {"wrong password on the login scene", 2, true, kPassword, wrongPassword, 0, true},
        {"guest refused on the login scene", 2, true, "", wrongPassword, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored anew for each row, because a refused guest login in an earlier row removes it.
        utils::setAccount("alice", kPassword);
        if (c.onLoginScene) {
            director.replaceScene(SceneLogin::create());
        } else {
            director.replaceScene(SceneHall::create());
        }
        frame();
        toasts.clear();
        loginErrors.clear();
        script->script.refuseEvery = c.code;
        utils::resetWaitTip(true);  // the form waits for the answer
        ASSERT_TRUE(game.tipLayer->getChildByTag(TAG::WAITING));
        // The request list grows over the rows, so the check is for one more than before rather
        // than for a fixed number.
        const std::size_t before = loginRequests().size();
        // Depending on the row before and the scene now running, the connection may still stand or
        // be closed. Either way exactly one login must go out.
        if (Net.isConnected()) {
            utils::login("alice", c.password);
        } else {
            connect([password = c.password] { utils::login("alice", password); });
        }
        ASSERT_TRUE(pumpUntil([&] { return !loginErrors.empty(); }));
        EXPECT_EQ(loginRequests().size(), before + 1);
        EXPECT_FALSE(game.tipLayer->getChildByTag(TAG::WAITING));
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
        EXPECT_EQ(loginErrors[0]["code"], c.code);
        EXPECT_EQ(utils::getAccount().has_value(), c.accountKept);
        const std::string sceneBefore = runningSceneName();
        if (c.switchAfter > 0) {
            // Checks both sides of the delay: after 0.9 s the old scene still runs, and after 1.1
            // s the login scene is open and carries the toast's text.
            pumpFor(c.switchAfter - 0.1);
            EXPECT_EQ(runningSceneName(), sceneBefore);
            pumpFor(0.2);
            // An ASSERT because the cast on the next line does not check the scene's type.
            ASSERT_EQ(runningSceneName(), SceneLogin::kName);
            EXPECT_EQ(std::static_pointer_cast<SceneLogin>(director.runningScene())->text(), c.toast);
        } else {
            // Waits half a second beyond the lobby's delay, so a scene change on that timer would
            // have happened. A login scene opened by the refusal would carry its text, so an empty
            // text means that the old one is still there.
            pumpFor(1.5);
            EXPECT_EQ(runningSceneName(), SceneLogin::kName);
            EXPECT_EQ(std::static_pointer_cast<SceneLogin>(director.runningScene())->text(), "") << "not reopened";
        }
    }
    EXPECT_EQ(game.account, "") << "no refused login is recorded";
}

// The stored account is refused with code 100, and the client follows with an empty name and
// password by itself. No toast or error event may appear, and the stored account is gone
// afterwards.
TEST_F(LoginRoadTest, CodeOneHundredLogsInAgainAsAGuestAtOnceAndQuietly) {
    utils::setAccount("alice", kPassword);
    script->script.refuseEvery = 100;
    connect();
    ASSERT_TRUE(pumpUntil([&] { return loginRequests().size() == 2; }));
    script->script.refuseEvery.reset();
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(loginRequests()[0].account, "alice");
    EXPECT_EQ(loginRequests()[1].account, "");
    EXPECT_EQ(loginRequests()[1].password, "");
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(loginErrors.empty());
    EXPECT_FALSE(utils::getAccount());
}

// Code 47 comes with the name of the account bound to the device. The toast contains that name,
// unlike the general text that ERROR_MSG has for 47.
TEST_F(LoginRoadTest, BoundDeviceStoresTheBoundAccountAndGoesToTheLoginForm) {
    script->script.refuseEvery = 47;
    script->script.boundAccount = "13800138000";
    const std::string text = "该机器已被帐号 13800138000 绑定，请使用帐号登录";

    // From the lobby: the login scene half a second later.
    director.replaceScene(SceneHall::create());
    frame();
    connect();
    ASSERT_TRUE(pumpUntil([&] { return !loginErrors.empty(); }));
    // The lobby asked for the online count before the connection stood: the network toast first.
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), text);
    EXPECT_TRUE(Net.isBindAccount);
    EXPECT_EQ(utils::userDefault().get("deviceInfo.bind"), "2");
    ASSERT_TRUE(utils::getAccount());
    EXPECT_EQ(utils::getAccount()->name, "13800138000");
    // The reply is scripted with an account name only, and the word "bind" is stored in the
    // password's place. accountBinding() reports true in this state.
    EXPECT_EQ(utils::getAccount()->pwd, "bind");
    EXPECT_TRUE(utils::accountBinding());
    // Checks both sides of the half second: still the lobby after 0.4 s, and the login scene after
    // 0.6 s.
    pumpFor(0.4);
    EXPECT_EQ(runningSceneName(), SceneHall::kName);
    pumpFor(0.2);
    EXPECT_EQ(runningSceneName(), SceneLogin::kName);
    EXPECT_EQ(guestErrors, 0);

    // On the login scene (which closed the socket): the guest-error event, the scene stays.
    loginErrors.clear();
    // Sends an empty name and password, a guest login made from the login form. The refusal now
    // also raises the guest-error event, which the lobby case above did not.
    connect([] { utils::login("", ""); });
    ASSERT_TRUE(pumpUntil([&] { return !loginErrors.empty(); }));
    EXPECT_EQ(guestErrors, 1);
    EXPECT_EQ(utils::getAccount()->pwd, "bind") << "a bound device keeps its account after a refused guest login";
}

TEST_F(LoginRoadTest, FrozenAccountOpensTheFreezeDialogWhoseButtonReturnsToTheLoginScene) {
    script->script.refuseEvery = 50;
    connect([] { utils::login("alice", kPassword); });
    ASSERT_TRUE(pumpUntil([&] { return !freezeTexts.empty(); }));
    EXPECT_EQ(freezeTexts, std::vector<std::string>{Language::format("FREEZE_ACCOUNT", "alice")});
    EXPECT_EQ(toasts, std::vector<std::string>{std::string(*ERROR_MSG.find(50))});
    // Calling an empty std::function throws, so the kept callback is checked before it is used as
    // the button press.
    ASSERT_TRUE(freezeOk);
    freezeOk();
    frame();
    EXPECT_EQ(runningSceneName(), SceneLogin::kName);
}

// Follows a login elsewhere from the server's push to the end of the app: one dialog, a lasting
// flag in the user settings, no reconnect, and the button that ends the director.
TEST_F(LoginRoadTest, LoggedInElsewhereShowsOneDialogStopsReconnectingAndItsButtonEndsTheApp) {
    connect();
    ASSERT_TRUE(waitForLogin());
    frame();
    ASSERT_EQ(runningSceneName(), SceneHall::kName);
    login_script::pushOffsiteLogin(server);
    ASSERT_TRUE(pumpUntil([&] { return game.inOtherPlaceLogin; }));
    EXPECT_EQ(utils::userDefault().get("setting.loginOtherPlace"), true);
    auto dialogs = testsupport::findAll<DialogBack>(*game.alertLayer);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->textLabel()->string(), Language::get("LOGIN_IN_OTHER_PLACE"));
    EXPECT_EQ(game.kickedTip, dialogs[0]);

    // A second push while the dialog is open must not put another one on top of it.
    login_script::pushOffsiteLogin(server);
    pumpFor(0.3);
    EXPECT_EQ(testsupport::findAll<DialogBack>(*game.alertLayer).size(), 1u) << "the dialog is still on screen";

    server.dropConnection();
    ASSERT_TRUE(pumpUntil([&] { return !Net.isConnected(); }));
    // Makes the call that the reconnect watchdog makes. With inOtherPlaceLogin set it must not
    // open a connection, so the server's count is still 1 after two seconds.
    Net.restartNet();
    pumpFor(2);
    EXPECT_EQ(server.connectionsAccepted(), 1);
    EXPECT_FALSE(Net.isInConnecting());

    // Checked before the tap, so the ending seen below is known to come from the button.
    EXPECT_FALSE(director.isEnding());
    testsupport::tap(*dialogs[0]->blueButton());
    frame();
    EXPECT_TRUE(director.isEnding());
}

TEST_F(LoginRoadTest, RegistrationLogsInWithTheNewAccountAndATakenNameIsRefused) {
    connect([] { Net.registerHandle("bob", "bobpw1"); });
    ASSERT_TRUE(waitForLogin());
    EXPECT_EQ(loginRequests().back().account, "bob");
    EXPECT_EQ(loginRequests().back().password, "bobpw1");
    ASSERT_TRUE(utils::getAccount());
    EXPECT_EQ(utils::getAccount()->name, "bob");
    // The registration goes out first and the login with the new account follows it, so request 0
    // is the one to parse.
    const Bytes& reg = server.requests()[0].body;
    std::optional<login_script::RegisterRequest> parsed = login_script::parseRegisterRequest(reg);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->device.model, "Pixel 7");
    EXPECT_EQ(parsed->device.channel, 4);

    // A taken name: its error text, then the login scene half a second later.
    frame();
    ASSERT_EQ(runningSceneName(), SceneHall::kName);
    // Uses the name registered above once more, on the connection that still stands; the refusal
    // shows the text of code 3.
    Net.registerHandle("bob", "other1");
    ASSERT_TRUE(pumpUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts, std::vector<std::string>{std::string(*ERROR_MSG.find(3))});
    pumpFor(0.6);
    EXPECT_EQ(runningSceneName(), SceneLogin::kName);
    EXPECT_FALSE(Net.callBack);
}

// The request carries no name chosen by the player. The server makes up the account and its
// password, and the client logs in with both and stores them.
TEST_F(LoginRoadTest, QuickRegistrationLogsInWithTheAccountTheServerMade) {
    connect([] { Net.registerFastHandle(); });
    ASSERT_TRUE(waitForLogin());
    EXPECT_TRUE(game.fastregister);
    EXPECT_EQ(loginRequests().back().account, "guest10001");
    EXPECT_EQ(loginRequests().back().password, "pw10001");
    EXPECT_EQ(utils::getAccount()->name, "guest10001");
    EXPECT_EQ(std::count_if(followUps.begin(), followUps.end(), [](const auto& f) { return f.first == "ip region"; }),
              1) << "a new player with no hands played";
}

// Reconnect ends in three ways here: without a player it opens a connection and logs in, an
// accepted request keeps the connection, and a result of 0 leads to a second connection with its
// own login.
TEST_F(LoginRoadTest, ReconnectRequestKeepsOrRestartsTheConnection) {
    Net.Reconnect();  // no player yet: a fresh connection, which logs in
    ASSERT_TRUE(waitForLogin());
    ASSERT_TRUE(pumpUntil([&] { return !game.switchAccount; }));

    // The step game runs when it comes back from a short stay in the background.
    ASSERT_TRUE(game.hooks.reconnect);
    game.hooks.reconnect();
    ASSERT_TRUE(pumpUntil([&] { return server.count(NET_CONFIG::MSG_REQ_RECONNECT_SERVER) == 1; }));
    // The uid is sent low byte first: 0x10 0x27 is 0x2710, which is 10000.
    EXPECT_EQ(server.requests().back().body, (Bytes{0x10, 0x27, 0, 0})) << "uid 10000";
    pumpFor(0.3);
    EXPECT_EQ(server.connectionsAccepted(), 1) << "accepted: the connection stays";

    // From here on the server turns the request down, so the client has to connect and log in
    // afresh.
    script->script.reconnectResult = 0;
    Net.Reconnect();
    ASSERT_TRUE(waitForLogin(2));
    EXPECT_EQ(server.connectionsAccepted(), 2);
}

}  // namespace
