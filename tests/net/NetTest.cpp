/*
 * Runs the global Net object against a TestGameServer in the same process and checks connecting,
 * automatic login, heartbeats, reconnects, frame dispatch and the queue of held room notices. The
 * NetTest fixture points the login address at the server, and its pump helpers advance the clock
 * while polling the server, so both ends progress within one thread of control. Tests look at both
 * sides: requests the server recorded, and state kept in Net, game and the scene's labels. Net,
 * game and PORT are shared by the whole process, so the fixture resets them before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LanguageConfig.h"
#include "engine/ErrorBoundary.h"
#include "engine/Node.h"
#include "game.h"
#include "sim/WireFrame.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "net/SocketTCP.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "support/SceneQuery.h"
#include "sim/TestGameServer.h"

using test_support::TestGameServer;

namespace {

constexpr int kLogin = NET_CONFIG::MSG_REQ_LOGIN;
constexpr int kHeartbeat = NET_CONFIG::MSG_REQ_HEARTBEAT;
constexpr int kEnterRoom = NET_CONFIG::MSG_REQ_ENTER_ROOM;
constexpr int kLotteryInfo = NET_CONFIG::MSG_REQ_LOTTERY_INFO;
constexpr int kGameStart = NET_CONFIG::MSG_NOTIFY_GAME_START;
constexpr int kAddScore = NET_CONFIG::MSG_NOTIFY_ADD_SCORE;
constexpr int kGiveUp = NET_CONFIG::MSG_NOTIFY_GIVE_UP;
constexpr int kCompare = NET_CONFIG::MSG_NOTIFY_COMPARE_CARD;
constexpr int kStatusChange = NET_CONFIG::MSG_NOTIFY_STATUS_CHANGE;
constexpr int kChat = NET_CONFIG::MSG_NOTIFY_CHAT;
constexpr int kBroadcast = NET_CONFIG::MSG_NOTIFY_BROADCAST;

// Takes the place of the current layer, so that a test can see which location was marked and
// whether the mark was added or removed.
class RecordingLayer : public MainLayer {
public:
    void updatePlayerNetState(int location, bool add) override { calls.emplace_back(location, add); }
    std::vector<std::pair<int, bool>> calls;
};

class NetTest : public testsupport::EngineTest {
protected:
    NetTest() {
        // Global state left by an earlier test is cleared first; the server's host and port are
        // written afterwards, so the reset cannot wipe them.
        resetGame();
        Net.reset();
        Net.create();
        // These tests drive the dispatcher with handlers of their own.
        Net.MsgFun.clear();
        // Both tables have to be emptied: an id may have one handler across the two, so a handler
        // left in either would make a test's own registration throw.
        Net.MsgRoomFun.clear();
        game.serverHosts.LOGIN_URL = server.host();
        PORT = server.port();
        scene = engine::Scene::create();
        director.runWithScene(scene);
        // The login routine of the login road: here a plain login request the server can see.
        Net.hooks.login = [] { Net.SocketSendLuaData(kLogin, bytesOf("stored account")); };
        Net.addEventListener(NetConnection::LOGIN_EVENT,
                             [this](const nlohmann::json& payload) { loginEvents.push_back(payload); });
    }
    ~NetTest() override {
        // The body of a destructor runs before the members are destroyed, so Net is reset while
        // the server and loginEvents, which the listener writes through this, still exist.
        Net.reset();
        resetGame();
        PORT = 9001;
    }

    // The server is polled in every step because it answers only when it gets a turn; without
    // that, a condition that depends on its reply would not come true.
    bool pumpUntil(const std::function<bool()>& done) {
        return test_support::pumpUntil(clock, done, [this] { server.poll(); });
    }
    void pumpFor(double seconds) { test_support::pumpFor(clock, seconds, [this] { server.poll(); }); }

    // Starts the connection as the app does and waits for the automatic login to arrive.
    void connectAndLogIn() {
        // The count is taken before connecting, so an earlier login in the same test cannot
        // satisfy the wait. A failed ASSERT leaves just this helper; the calling test goes on.
        const std::size_t logins = server.count(kLogin);
        Net.startNetConnect();
        ASSERT_TRUE(pumpUntil([&] { return server.count(kLogin) > logins; }));
    }

    // The app's 5 s heartbeat timer.
    engine::TimerHandle startHeartbeat() {
        // The period starts when this is called, not at login. The handle is for tests that must
        // stop the timer again before starting another.
        return director.scheduler().schedule([](double) { Net.heartBeatTick(); }, NetConnection::HEARTBEAT_TIME);
    }

    // The reconnect watchdog as the app runs it every 1.5 s.
    void startReconnectWatchdog() {
        director.scheduler().schedule(
            [](double) {
                // Four conditions guard the restart: the app has started connecting, there is no
                // connection, none is being made, and the account was not logged in elsewhere.
                // Without the isInConnecting check, a slow attempt would be cut off by the next
                // tick.
                if (game.connectStarted && !Net.isConnected() && !Net.isInConnecting() && !game.inOtherPlaceLogin)
                    Net.restartNet();
            },
            1.5);
    }

    bool sceneShows(const std::string& text) {
        // The whole label must equal the text; a label that merely contains it does not count.
        auto texts = testsupport::labelTexts(*director.runningScene());
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    void freshScene() {
        // A new scene starts without the labels of the previous one, so a toast from an earlier
        // step cannot be mistaken for a new one.
        scene = engine::Scene::create();
        director.runWithScene(scene);
    }

    // Declared first and therefore destroyed last among these members.
    TestGameServer server;
    std::shared_ptr<engine::Scene> scene;
    std::vector<nlohmann::json> loginEvents;
};

TEST_F(NetTest, ConnectLogsInByItselfUnlessALoginIsUnderWayOrTheAccountWasJustSwitched) {
    connectAndLogIn();
    EXPECT_TRUE(Net.isConnect);
    EXPECT_TRUE(Net.belogin);
    ASSERT_EQ(loginEvents.size(), 1u);
    EXPECT_EQ(loginEvents[0], (nlohmann::json{{"percent", 85}, {"name", "PROGRESS_CONNECT_SUCCESS"}}));
    EXPECT_EQ(server.requests().back().body, bytesOf("stored account"));

    // A login reply holds switchAccount until the next frame; a connection that drops before
    // one came must not keep that hold: the next connection logs in and heartbeats again.
    startHeartbeat();
    Net.markLoggedIn();
    ASSERT_TRUE(game.switchAccount);
    server.dropConnection();
    ASSERT_TRUE(pumpUntil([&] { return !Net.isConnect; }));
    EXPECT_FALSE(game.switchAccount);
    Net.restartNet();
    // The count covers all connections of the test: one login from the first and one from the
    // second. The connection number below tells which of them carried it.
    ASSERT_TRUE(pumpUntil([&] { return server.count(kLogin) == 2; }));
    EXPECT_EQ(server.requests().back().connection, 2);
    EXPECT_TRUE(Net.belogin);
    EXPECT_EQ(loginEvents.size(), 2u);
    const std::size_t beats = server.count(kHeartbeat);
    // One full period is sure to contain a timer tick, whatever the timer's phase; the extra 0.1 s
    // lets the request reach the server.
    pumpFor(NetConnection::HEARTBEAT_TIME + 0.1);
    EXPECT_GT(server.count(kHeartbeat), beats);
    EXPECT_EQ(server.requests().back().connection, 2);

    // The same hold ends with a local close; a hold a screen sets after closing the socket (the
    // account switch) keeps the next connection from logging in by itself.
    Net.markLoggedIn();
    Net.socketClose();
    EXPECT_FALSE(game.switchAccount);
    game.switchAccount = true;
    Net.startNetConnect();
    // Both sides are awaited, since the client can regard itself as connected before the server
    // has accepted the third connection.
    ASSERT_TRUE(pumpUntil([&] { return Net.isConnected() && server.connectionsAccepted() == 3; }));
    // Shows that something does not happen, so time has to pass: a login sent by mistake would
    // arrive within this half second and raise the count from 2.
    pumpFor(0.5);
    EXPECT_EQ(server.count(kLogin), 2u);
    EXPECT_EQ(loginEvents.size(), 2u);
    EXPECT_FALSE(Net.belogin);
    EXPECT_TRUE(Net.isConnect);

    // A login step given to startNetConnect replaces the standard login, on every connection.
    int customLogins = 0;
    // The hold from the previous step has to go as well, or it would still keep this connection
    // from logging in.
    Net.socketClose();
    game.switchAccount = false;
    Net.startNetConnect([&] { ++customLogins; });
    ASSERT_TRUE(pumpUntil([&] { return customLogins == 1; }));
    Net.socketClose();
    // With no login marked as under way, the next connection is free to run its login step.
    // onConnect is given no step here, so a second call proves that the one passed to
    // startNetConnect was kept.
    Net.belogin = false;
    Net.onConnect(server.host(), server.port());
    ASSERT_TRUE(pumpUntil([&] { return customLogins == 2; }));
    EXPECT_EQ(server.count(kLogin), 2u);
}

TEST_F(NetTest, HeartbeatGoesOutEveryFiveSecondsOnlyWhileLoggingInOrLoggedIn) {
    // Started at about 0 s, the timer fires once at 5 s within this wait, with no connection to
    // use. Login follows at about 5.5 s, which makes 10 s the next tick.
    startHeartbeat();
    pumpFor(5.5);
    EXPECT_EQ(server.count(kHeartbeat), 0u) << "no connection, not logged in";

    connectAndLogIn();
    const double loggedInAt = director.scheduler().now();
    // The timer fires at 10, 15, 20, ...; the server echoes each heartbeat.
    std::vector<double> sentAt;
    // Remembers the last count, so a time is noted just in the step where a new heartbeat shows up
    // at the server.
    std::size_t seen = 0;
    test_support::pumpUntil(
        clock, [&] { return sentAt.size() == 3; },
        [&] {
            server.poll();
            if (server.count(kHeartbeat) > seen) {
                seen = server.count(kHeartbeat);
                sentAt.push_back(director.scheduler().now());
            }
        });
    ASSERT_EQ(sentAt.size(), 3u);
    // The login does not restart the timer: the first heartbeat comes at the next regular tick,
    // about 4.5 s later, rather than a full period after login.
    EXPECT_LT(sentAt[0] - loggedInAt, 5.0);
    EXPECT_NEAR(sentAt[1] - sentAt[0], 5.0, 0.1);
    EXPECT_NEAR(sentAt[2] - sentAt[1], 5.0, 0.1);
    for (const auto& r : server.requests())
        if (r.id == kHeartbeat) { EXPECT_TRUE(r.body.empty()); }
    // Gives the echo of the third heartbeat time to come back before the balance is read.
    pumpFor(0.3);
    EXPECT_EQ(Net.hearBeatTime, 0) << "each echo makes up for its heartbeat";

    // The connection stays up, so belogin alone must stop the heartbeats: two ticks pass in the
    // next 10 s and the count stays at 3.
    Net.belogin = false;
    pumpFor(10.0);
    EXPECT_EQ(server.count(kHeartbeat), 3u);
}

// Each heartbeat lowers hearBeatTime by one and each echo raises it by one. From 0, six unanswered
// heartbeats reach -6 and the seventh triggers the restart. With an echo to the fifth the balance
// goes -5, -4, then -5 and -6 for the sixth and seventh, so the eighth triggers it.
TEST_F(NetTest, ASilentServerIsLeftAfterSixUnansweredHeartbeatsAndAnEchoPutsThatOffByOne) {
    struct Case {
        const char* what;
        // An empty optional compares unequal to every number, so the silent case never sends an
        // echo.
        std::optional<std::size_t> echoedHeartbeat;
        std::size_t heartbeatsBeforeRestart;
    };
    for (const Case& c : {Case{"silent", std::nullopt, 7}, Case{"echo to the fifth", 5, 8}}) {
        SCOPED_TRACE(c.what);
        // The second case needs a fresh connection and balance, so Net is rebuilt and the login
        // hook set again for each one.
        Net.reset();
        Net.create();
        Net.hooks.login = [] { Net.SocketSendLuaData(kLogin, bytesOf("stored account")); };
        TestGameServer quiet;
        game.serverHosts.LOGIN_URL = quiet.host();
        PORT = quiet.port();
        std::size_t heartbeats = 0;
        // Takes the place of the echo that the test server otherwise gives to each heartbeat.
        quiet.onRequest(kHeartbeat, [&](TestGameServer& s, const TestGameServer::Request&) {
            if (++heartbeats == c.echoedHeartbeat) s.send(kHeartbeat);
        });
        Net.startNetConnect();
        ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return quiet.count(kLogin) == 1; }, [&] { quiet.poll(); }));
        const double start = director.scheduler().now();
        const engine::TimerHandle heartbeat = startHeartbeat();

        ASSERT_TRUE(test_support::pumpUntil(
            clock, [&] { return quiet.connectionsAccepted() == 2 && quiet.count(kLogin) == 2; },
            [&] { quiet.poll(); }, {.realLimitSeconds = 10}));
        const double restartedAfter = director.scheduler().now() - start;
        // The timer starts together with the measurement, so the restart is due at the tick of the
        // deciding heartbeat: 7 times 5 gives 35 s, and 8 times 5 gives 40 s. The upper bound
        // leaves one second for the new connection and its login.
        EXPECT_GT(restartedAfter, 5.0 * static_cast<double>(c.heartbeatsBeforeRestart) - 0.1);
        EXPECT_LT(restartedAfter, 5.0 * static_cast<double>(c.heartbeatsBeforeRestart) + 1.0);
        std::size_t onFirstConnection = 0;
        // Heartbeats are counted by connection, so that one sent after the restart could not hide
        // a missing one before it.
        for (const auto& r : quiet.requests())
            if (r.id == kHeartbeat && r.connection == 1) ++onFirstConnection;
        EXPECT_EQ(onFirstConnection, c.heartbeatsBeforeRestart) << "the last heartbeat still went out";
        EXPECT_TRUE(Net.belogin) << "the new connection logged in again";
        EXPECT_EQ(Net.hearBeatTime, 0) << "set to 1 by the restart, then lowered for the heartbeat that caused it";
        // Otherwise the timer of the first case would tick alongside that of the second, doubling
        // the heartbeats and halving the time to the restart.
        director.scheduler().unschedule(heartbeat);
    }
}

TEST_F(NetTest, RequestsWhileTheSocketIsDownAreDroppedWithTheNetworkToastOnlyBeyondTheLoginScene) {
    struct Case {
        std::optional<int> scene;
        int id;
        bool toast;
    };
    // Enter-room stands for ordinary requests: silent on the splash (no scene number) and in the
    // login scene 0, with a toast from scene 1 on. Heartbeat and lottery info stay silent even
    // there.
    const std::vector<Case> cases = {
        {std::nullopt, kEnterRoom, false}, {0, kEnterRoom, false}, {1, kEnterRoom, true},
        {2, kEnterRoom, true},             {1, kHeartbeat, false}, {2, kLotteryInfo, false},
    };
    const std::string toast(Language::get("RECONNECT_SERVER4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << (c.scene ? std::to_string(*c.scene) : "splash") << ", id " << c.id);
        freshScene();
        game.currentScene = c.scene;
        Net.isConnect = false;
        Net.SocketSendLuaData(c.id, bytesOf("x"));
        EXPECT_EQ(sceneShows(toast), c.toast);
    }

    // After a local close the connection stays marked up until the next connect begins:
    // requests are dropped without a toast.
    game.currentScene = 1;
    connectAndLogIn();
    // isConnect is still true after this call, which is what separates this case from the table
    // above, where it was set to false.
    Net.socketClose();
    freshScene();
    Net.SocketSendLuaData(kEnterRoom, bytesOf("dropped"));
    EXPECT_FALSE(sceneShows(toast));
    pumpFor(0.5);
    for (const auto& r : server.requests()) EXPECT_NE(r.id, kEnterRoom) << "nothing is queued or retried";
}

TEST_F(NetTest, EverySendAndEveryFrameClearsTheOwnOfflineMark) {
    auto layer = std::make_shared<RecordingLayer>();
    game.curLayer = layer;
    connectAndLogIn();  // the login request is a send
    ASSERT_FALSE(layer->calls.empty());
    // Drops the calls caused by the login, so that whatever is recorded next comes from the
    // incoming frame.
    layer->calls.clear();
    // The handler tables are empty in this test, so the mark is cleared even for a frame that
    // nobody handles.
    server.send(kChat);
    ASSERT_TRUE(pumpUntil([&] { return !layer->calls.empty(); }));
    EXPECT_EQ(layer->calls, (std::vector<std::pair<int, bool>>{{5, false}}));
}

// onReceive_ is called directly, without a socket, so each case can start from a state of its
// choosing: marked down, account hold set, balance at -3. The echo raises the balance by one to -2
// and leaves the rest alone; the chat frame sets it straight to 0, marks the connection up and
// releases the hold.
TEST_F(NetTest, HeartbeatEchoesOnlyMoveTheBalanceAndTheNextOtherFrameShowsReconnectedBeyondLogin) {
    struct Case {
        int scene;
        bool toast;
    };
    const std::string reconnected(Language::get("RECONNECT_SUCCESS"));
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.scene);
        freshScene();
        game.currentScene = c.scene;
        game.switchAccount = true;
        Net.isConnect = false;
        Net.hearBeatTime = -3;
        Net.onReceive_(kHeartbeat, {});
        EXPECT_FALSE(Net.isConnect);
        EXPECT_EQ(Net.hearBeatTime, -2);
        EXPECT_TRUE(game.switchAccount);
        EXPECT_FALSE(sceneShows(reconnected));

        Net.onReceive_(kChat, {});
        EXPECT_TRUE(Net.isConnect);
        EXPECT_EQ(Net.hearBeatTime, 0);
        EXPECT_FALSE(game.switchAccount);
        EXPECT_EQ(sceneShows(reconnected), c.toast);
    }
}

// Hand notices of the card table and the notices around them; each handler logs its id and
// the byte its body carries.
class HeldNoticesTest : public NetTest {
protected:
    HeldNoticesTest() {
        // These four go into the room table, whose notices can be held back. The status change
        // below goes into the general table, which is never queued.
        for (int id : {kGameStart, kAddScore, kGiveUp, kCompare})
            Net.addMsgRoomFun(id, [this, id](QXByteArray& r) { log.emplace_back(id, r.readUByte()); });
        Net.addMsgFun(kStatusChange, [this](QXByteArray& r) { log.emplace_back(kStatusChange, r.readUByte()); });
    }
    static Bytes body(std::uint8_t b) { return Bytes{b}; }
    std::vector<std::pair<int, int>> log;
};

// A room notice is held while the window is open (enterPlayingRoomSecond not below 0) and an
// animation is running. The compare notice arrives before inAnimal is set and so passes; the score
// and give-up notices after it wait, while the status change goes straight through.
TEST_F(HeldNoticesTest, NoticesDuringTheCompareAnimationAfterJoiningWaitForTheTickAndComeInArrivalOrder) {
    connectAndLogIn();
    game.enterPlayingRoomSecond = 2;  // the snapshot of a running hand
    // The compare notice is handled at once and starts the animation.
    Net.MsgRoomFun[kCompare] = [this](QXByteArray& r) {
        log.emplace_back(kCompare, r.readUByte());
        game.inAnimal = true;
    };
    server.send(kCompare, body(1));
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 1; }));
    const double comparedAt = director.scheduler().now();

    server.send(kAddScore, body(2));
    server.send(kGiveUp, body(3));
    server.send(kStatusChange, body(4));
    // inAnimal is still true here: the tick hands over the waiting notices without waiting for the
    // animation to end.
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{kCompare, 1}, {kStatusChange, 4}, {kAddScore, 2}, {kGiveUp, 3}}))
        << "status changes overtake held notices; held ones keep their order and their bodies";
    // The queue ticks every half second, so the wait is at most 0.5 s; the rest is allowance for
    // pumping steps.
    EXPECT_LT(director.scheduler().now() - comparedAt, 0.6) << "handed on at the next queue tick";
    EXPECT_TRUE(Net.recvBuffQue.empty());
}

TEST_F(HeldNoticesTest, OnceOneNoticeWaitsLaterOnesWaitBehindItEvenAfterTheWindowCloses) {
    // Zero still counts as open, so the first notice is held at the very edge of the window.
    game.enterPlayingRoomSecond = 0;
    game.inAnimal = true;
    Net.MsgHandle(kAddScore, QXByteArray(body(1)));
    game.enterPlayingRoomSecond = -0.5;
    game.inAnimal = false;
    // Neither condition for holding is true any more. The notice waits just because the queue is
    // not empty; handling it at once would let it overtake the score notice.
    Net.MsgHandle(kGameStart, QXByteArray(body(2)));
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(Net.recvBuffQue.size(), 2u);

    Net.checkBuffQue();
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{kAddScore, 1}, {kGameStart, 2}}));
    // The tick takes off its half second even when the window is already closed: -0.5 becomes
    // -1.0.
    EXPECT_DOUBLE_EQ(game.enterPlayingRoomSecond, -1.0);

    // With the window closed and nothing waiting, a notice goes through at once even during
    // an animation.
    game.inAnimal = true;
    Net.MsgHandle(kGiveUp, QXByteArray(body(3)));
    EXPECT_EQ(log.back(), (std::pair<int, int>{kGiveUp, 3}));
}

TEST_F(HeldNoticesTest, TheQueueTickLowersTheWindowEveryHalfSecondAndAHandlerThatEmptiesTheQueueDropsTheRest) {
    game.enterPlayingRoomSecond = 2;
    // Each tick takes 0.5 off: 2.0, 1.5, 1.0, 0.5, 0.0.
    pumpFor(2.0);  // four ticks
    EXPECT_DOUBLE_EQ(game.enterPlayingRoomSecond, 0.0) << "still open at the fourth tick";
    pumpFor(0.5);
    EXPECT_DOUBLE_EQ(game.enterPlayingRoomSecond, -0.5);

    // The card table empties the queue when it builds its screen.
    Net.MsgRoomFun[kGameStart] = [this](QXByteArray& r) {
        log.emplace_back(kGameStart, r.readUByte());
        // The queue is emptied from inside checkBuffQue's own call to this handler. The loop there
        // must therefore not rely on an iterator or a size taken before the call, and the second
        // notice must be gone rather than handled from a copy.
        Net.recvBuffQue.clear();
    };
    game.enterPlayingRoomSecond = 1;
    game.inAnimal = true;
    Net.MsgHandle(kGameStart, QXByteArray(body(1)));
    Net.MsgHandle(kAddScore, QXByteArray(body(2)));
    Net.checkBuffQue();
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{kGameStart, 1}}));
    EXPECT_TRUE(Net.recvBuffQue.empty());
}

TEST_F(NetTest, ABodyTooShortForItsReaderFailsThatFrameOnlyAndTheNextFrameOfTheSameReadIsHandled) {
    std::vector<std::string> handled;
    Net.addMsgFun(kChat, [&](QXByteArray& r) {
        const auto n = r.readUInt();  // the first body carries only two bytes
        handled.push_back("chat " + std::to_string(n));
    });
    Net.addMsgFun(kBroadcast, [&](QXByteArray& r) { handled.push_back("broadcast " + r.readCString()); });
    Net.addMsgRoomFun(kGiveUp, [&](QXByteArray& r) { handled.push_back("give up " + std::to_string(r.readUShort())); });
    connectAndLogIn();

    // Four frames are joined into one buffer, so that a failure in the first could also cost the
    // three behind it if the dispatcher gave up on the whole read.
    Bytes read;
    test_support::wire::write(read, kChat, Bytes{1, 2}, 7);
    test_support::wire::write(read, 4242, Bytes{9}, 8);  // no handler: ignored
    // The explicit length 6 keeps the closing zero byte in the body, where readCString finds the
    // end of the text.
    test_support::wire::write(read, kBroadcast, bytesOf(std::string("hello\0", 6)), 200);
    test_support::wire::write(read, kChat, Bytes{5, 0, 0, 0}, 0);
    server.sendRaw(read);
    // Two entries are expected from four frames: the short chat throws before its push_back, and
    // 4242 has no handler.
    ASSERT_TRUE(pumpUntil([&] { return handled.size() == 2; }));
    EXPECT_EQ(handled, (std::vector<std::string>{"broadcast hello", "chat 5"}));
    EXPECT_TRUE(Net.isConnect);

    // A held notice that reads past its end does not stop the ones behind it.
    game.enterPlayingRoomSecond = 1;
    game.inAnimal = true;
    // One byte is too few for readUShort, so this notice fails during the drain. The next one
    // holds 2 and 1, low byte first: 2 + 1 * 256 = 258.
    Net.MsgHandle(kGiveUp, QXByteArray(Bytes{1}));
    Net.MsgHandle(kGiveUp, QXByteArray(Bytes{2, 1}));
    Net.checkBuffQue();
    EXPECT_EQ(handled.back(), "give up 258");
}

TEST_F(NetTest, AHandlerThatThrowsIsReportedOnceAndTheNextFrameOfTheSameReadIsHandled) {
    std::vector<std::string> reports;
    // setHandler returns the handler it replaces, which is needed to put it back later.
    const engine::errors::Handler previous = engine::errors::setHandler(
        [&](const std::string& message, const std::string& where) { reports.push_back(where + ": " + message); });
    std::vector<std::string> handled;
    Net.addMsgFun(kChat, [&](QXByteArray&) -> void { throw std::runtime_error("no such field"); });
    Net.addMsgFun(kBroadcast, [&](QXByteArray& r) { handled.push_back("broadcast " + r.readCString()); });
    connectAndLogIn();

    Bytes read;
    test_support::wire::write(read, kChat, Bytes{1, 2, 3, 4}, 7);
    test_support::wire::write(read, kBroadcast, bytesOf(std::string("after\0", 6)), 8);
    server.sendRaw(read);
    const bool arrived = pumpUntil([&] { return !handled.empty(); });
    // Restored before the assertion: a failing ASSERT leaves the test at once, and the global
    // handler would then refer to a reports vector that no longer exists.
    engine::errors::setHandler(previous);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(handled, (std::vector<std::string>{"broadcast after"}));
    // A single entry also shows that the frame without a fault was not reported.
    EXPECT_EQ(reports, (std::vector<std::string>{"message handler: no such field"}));
    EXPECT_TRUE(Net.isConnect);
}

TEST_F(NetTest, BodiesTheHeaderCannotDescribeAndInvalidBodiesAreRefusedBeforeSending) {
    std::vector<std::size_t> bodySizes;
    server.onRequest(kEnterRoom, [&](TestGameServer&, const TestGameServer::Request& r) {
        bodySizes.push_back(r.body.size());
    });
    connectAndLogIn();
    game.currentScene = 1;
    freshScene();
    Net.hearBeatTime = -6;  // a real send would restart the connection now

    // One byte past 65535, the largest body length that gets through. The next two calls fail for
    // other reasons: 256 does not fit a u8, and the id 70000 is out of range.
    Net.SocketSendLuaData(kEnterRoom, Bytes(65536, 0x5a));
    Net.SocketSendLuaData(kEnterRoom, RequestBody().u8(256));
    Net.SocketSendLuaData(70000, Bytes{1});
    EXPECT_EQ(Net.hearBeatTime, -6) << "a refused request is not a send";
    EXPECT_TRUE(Net.isConnected());

    // The sends below are real ones, and at -6 the first of them would restart the connection.
    Net.hearBeatTime = 0;
    Bytes largest(65535);
    // The pattern runs through all 256 byte values before repeating, so lost, doubled or shifted
    // pieces of a body sent in several parts would show in the comparison.
    for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<std::uint8_t>(i * 7);
    Net.SocketSendLuaData(kEnterRoom, largest);
    // The largest values each field accepts: one byte plus two make the body size 3 expected
    // below.
    Net.SocketSendLuaData(kEnterRoom, RequestBody().u8(255).u16(65535));
    ASSERT_TRUE(pumpUntil([&] { return bodySizes.size() == 2; }));
    // Leaves time for a wrongly sent request to arrive as a third entry.
    pumpFor(0.3);
    EXPECT_EQ(bodySizes, (std::vector<std::size_t>{65535, 3}));
    for (const auto& r : server.requests())
        if (r.id == kEnterRoom && r.body.size() == 65535) { EXPECT_EQ(r.body, largest); }
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

TEST_F(NetTest, AfterTheServerDropsTheConnectionTheWatchdogRestartsItAndItLogsInAgain) {
    connectAndLogIn();
    startReconnectWatchdog();
    server.dropConnection();
    ASSERT_TRUE(pumpUntil([&] { return !Net.isConnect; })) << "a peer close reaches Net as a failure";
    // No test code reconnects here; the watchdog does it at its next 1.5 s tick.
    ASSERT_TRUE(pumpUntil([&] { return server.count(kLogin) == 2; }));
    EXPECT_EQ(server.connectionsAccepted(), 2);
    EXPECT_EQ(server.requests().back().connection, 2);
    EXPECT_TRUE(Net.isConnect);
    EXPECT_TRUE(Net.belogin);
    EXPECT_EQ(loginEvents.size(), 2u);

    // The logged-in-elsewhere mark stops every reconnect.
    game.inOtherPlaceLogin = true;
    server.dropConnection();
    // Long enough for three watchdog ticks, each of which would reconnect if the mark were
    // ignored.
    pumpFor(5.0);
    EXPECT_EQ(server.connectionsAccepted(), 2);
    EXPECT_FALSE(Net.isConnected());
}

TEST_F(NetTest, BytesOfAnUnfinishedFrameAreForgottenWhenANewConnectionBegins) {
    std::vector<std::string> chats;
    Net.addMsgFun(kChat, [&](QXByteArray& r) { chats.push_back(r.readStringUShort()); });
    connectAndLogIn();
    Bytes whole;
    test_support::wire::write(whole, kChat, RequestBody().stringUShort("second").bytes(), 33);
    Bytes partial;
    test_support::wire::write(partial, kChat, RequestBody().stringUShort("first").bytes(), 11);
    // Cuts the frame after five bytes, so the client is left holding a beginning whose remainder
    // never arrives.
    partial.resize(5);
    server.sendRaw(partial);
    // The five bytes must have been read by the client before the drop, or there would be nothing
    // to forget.
    pumpFor(0.3);
    server.dropConnection();
    ASSERT_TRUE(pumpUntil([&] { return !Net.isConnected(); }));

    Net.restartNet();
    ASSERT_TRUE(pumpUntil([&] { return server.count(kLogin) == 2; }));
    // Were the old bytes still in the buffer, this frame would be taken for the rest of the
    // unfinished one and "second" would not be read as a chat of its own.
    server.sendRaw(whole);
    ASSERT_TRUE(pumpUntil([&] { return !chats.empty(); }));
    EXPECT_EQ(chats, std::vector<std::string>{"second"});
}

TEST(NetHandlers, AMessageIdHasOneHandlerInBothTablesTogether) {
    // A connection object of its own keeps the registrations away from the global Net; no server
    // or scene is needed.
    NetConnection net;
    net.addMsgFun(24673, [](QXByteArray&) {});
    net.addMsgRoomFun(769, [](QXByteArray&) {});
    // All three refusals matter: the same table twice, then each table against an id held by the
    // other. A second handler is an error, not a replacement, so changing one on purpose means
    // writing to the table directly, as the held-notice tests do.
    EXPECT_THROW(net.addMsgFun(24673, [](QXByteArray&) {}), std::logic_error);
    EXPECT_THROW(net.addMsgRoomFun(24673, [](QXByteArray&) {}), std::logic_error);
    EXPECT_THROW(net.addMsgFun(769, [](QXByteArray&) {}), std::logic_error);
}

}  // namespace
