#pragma once
// `Net`: the one connection object of the client. It owns the socket client and the receive
// buffer, sends every request (SocketSendLuaData), routes every received frame by message id
// through two handler tables, holds card-table hand notices back while a compare animation
// runs just after joining a running hand, keeps the heartbeat balance that heals a silent
// connection, logs in by itself on every new connection, and is the event source the screens
// subscribe to.
//
// Handlers: MsgFun runs its handler as soon as the frame is handled; MsgRoomFun holds the hand
// notices, which wait in recvBuffQue while (enterPlayingRoomSecond >= 0 and inAnimal) of
// `game`, or while anything waits; the 0.5 s queue tick hands the waiting ones on in arrival
// order and lowers enterPlayingRoomSecond by 0.5. A body shorter than its handler reads ends
// the handling of that one frame; the frames after it are still handled.
//
// Heartbeat balance hearBeatTime: heartBeatTick (the app's 5 s timer) sends a heartbeat and
// lowers it by 1 while belogin is set; an echo raises it by 1, any other frame sets it to 0;
// a send that finds it below -5 restarts the connection (restartNet of `game`).
//
// `Net` is created once at start-up with create(); reset() takes it back to before create
// (tests). Everything runs on the frame loop.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/EventDispatcher.h"
#include "engine/Scheduler.h"
#include "libs/Bytes.h"
#include "libs/QXByteArray.h"
#include "net/Frame.h"
#include "net/NetLogin.h"
#include "net/NetRoom.h"
#include "net/NetTable.h"
#include "net/NetNotice.h"
#include "net/NetChat.h"
#include "net/NetHall.h"
#include "net/NetMail.h"
#include "net/NetTask.h"
#include "net/NetUserDetail.h"
#include "net/NetFriend.h"
#include "net/NetGift.h"
#include "net/NetBank.h"
#include "net/NetPrivate.h"
#include "net/NetPullba.h"
#include "net/NetBankerroom.h"
#include "utils/CachedLists.h"

class RequestBody;
class SocketTCP;

// Each feature adds its requests, replies and callback slots as a base class of its own file.
class NetConnection : public NetLogin, public NetRoom, public NetTable, public NetNotice, public NetChat,
                      public NetTask, public NetMail, public NetUserDetail, public NetHall, public NetFriend,
                      public NetGift, public NetBank, public NetPrivate, public NetPullba,
                      public NetBankerroom {
public:
    using Handler = std::function<void(QXByteArray& reader)>;

    // Named events.
    static constexpr const char* TASKEVENT = "taskevent";
    static constexpr const char* ENTRYEVENT = "entryevent";
    static constexpr const char* FRIENDEVENT = "friendevent";
    static constexpr const char* GIFTEVENT = "giftevent";
    static constexpr const char* SELLGIFTEVENT = "sellgiftevent";
    static constexpr const char* FRIENDMSGEVENT = "friend_msg_event";
    static constexpr const char* LOTTERYNOTIFY = "lottery_notify";
    static constexpr const char* LOGIN_EVENT = "login_event";
    static constexpr const char* LOGIN_ERROR_EVENT = "login_error_event";
    static constexpr const char* TABLE_ERROR_EVENT = "table_error_event";
    static constexpr const char* GUEST_ERROR_EVENT = "guest_error_event";

    static constexpr std::size_t MSG_HEADER_SIZE = frame::HEADER_SIZE;
    static constexpr double QUEUE_TICK_TIME = 0.5;
    static constexpr double HEARTBEAT_TIME = 5.0;  // period of the app's heartbeat timer
    static constexpr int HEARTBEAT_RESTART_BELOW = -5;

    NetConnection();
    ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    // Registers the handler tables, starts the 0.5 s queue tick and creates the socket
    // client (no host, no retry). Without a scheduler: the director's. Once per run; a second
    // call does nothing.
    void create();
    void create(engine::Scheduler& scheduler);
    bool created() const { return socket_ != nullptr; }
    // Drops the socket, timers, handlers, listeners, queue and marks (tests).
    void reset();

    // --- handler tables ---
    // Adds a handler. A message id has at most one handler in the two tables together; a
    // second registration of an id is a programming error (std::logic_error).
    void addMsgFun(int id, Handler handler);
    void addMsgRoomFun(int id, Handler handler);
    void initMsgFun();

    // --- sending ---
    // The send entry of every request. Drops the frame while the socket is not connected (a
    // network toast when the connection is marked down and a screen beyond login runs), then
    // applies the heartbeat rule. A body over 65535 bytes or an id outside 0..65535 is
    // refused before anything happens (error logged, nothing sent, no toast, no heartbeat rule).
    void SocketSendLuaData(int id, std::span<const std::uint8_t> body = {});
    // The same for a built body; a body marked invalid is refused the same way.
    void SocketSendLuaData(int id, const RequestBody& body);
    // Builds the frame and hands it to the socket: its length, or 0 when the socket is not
    // connected or the frame is refused.
    std::size_t sendCommand_(int id, std::span<const std::uint8_t> body);
    // Sends the heartbeat (113, empty body).
    void hearbeatHandle();
    // The app's 5 s heartbeat: while belogin is set, a heartbeat, then the balance lowered by 1.
    void heartBeatTick();

    // --- connection ---
    // Listens on the socket client, then asks it to connect (ignored while a connect is in
    // progress). The listeners go first so that a connect that succeeds at once is heard.
    void onConnect(const std::string& host, int port);
    void startListening();
    bool isConnected() const;    // the socket client is connected
    // The connection's life in the client: connects to the game server host of `game`
    // (nothing after a login elsewhere); a start forgets the old login state and runs `cb` on
    // the connection instead of the standard login; a restart closes and starts afresh with the
    // standard login (counted as "restartNet" by `countUsage` of game's hooks); a stop closes
    // a connection marked up.
    void connectSever();
    void startNetConnect(std::function<void()> cb = nullptr);
    void restartNet();
    void stopNetSchedule();
    // The app going to the background and back: in external-login mode the connection is
    // closed; back after more than 15 s in the lobby or 60 s anywhere it restarts, else the
    // server is asked to resume (`reconnect` of game's hooks).
    void onEnterBackground();
    void onEnterForeground();
    bool isInConnecting() const; // the socket client is connecting
    void socketClose();
    SocketTCP* socket() const { return socket_.get(); }
    // An accepted login reply: belogin set, and switchAccount of `game` set until the next
    // frame. That hold belongs to this connection: when the connection ends before another
    // frame came, switchAccount is cleared again, so the next connection logs in by itself.
    // (A screen that sets switchAccount after closing the socket keeps its hold.)
    void markLoggedIn();

    // --- receiving ---
    void onSocketData_(std::span<const std::uint8_t> data);
    void onSocketConnected_();
    void onSocketConnectFailure_();
    void onSocketClosed_();
    void onReceive_(int id, std::span<const std::uint8_t> body);
    void MsgHandle(int id, QXByteArray reader);
    void checkBuffQue();

    // --- events ---
    engine::ListenerHandle addEventListener(const std::string& name, engine::EventDispatcher::Listener listener);
    void removeEventListener(engine::ListenerHandle handle);
    int dispatchEvent(const std::string& name, const nlohmann::json& payload = nullptr);

    // --- fields ---
    std::map<int, Handler> MsgFun;
    std::map<int, Handler> MsgRoomFun;
    std::deque<std::pair<int, QXByteArray>> recvBuffQue;  // held hand notices, oldest first
    bool isConnect = false;
    bool belogin = false;
    std::function<void()> loginCb;  // run on the next connection instead of the standard login
    // Runs after the handler of every reply of MsgFun, whatever the handler did (the guards of
    // paid requests release on it); cleared by reset.
    std::function<void(int id)> onReplyHandled;
    int hearBeatTime = 0;
    double failTime = 0;
    std::map<std::int64_t, bool>& BlackList = utils::blackList();  // kept with the cached lists
    std::map<std::int64_t, std::int64_t> refuseFriendList;

    // Calls into modules that are built elsewhere; the defaults are what those modules do.
    struct Hooks {
        // `login` of utils without account and password (takes both from the account store).
        std::function<void()> login;
        // `updatePlayerNetState` of utils: the own seat's off-line mark (add true: shown).
        std::function<void(bool add)> updatePlayerNetState;
        // `showToast` of utils with its default position and time.
        std::function<void(const std::string& text)> showToast;
        // restartNet of this connection.
        std::function<void()> restartNet;
    } hooks;

private:
    void callHandler(int id, const Handler& handler, QXByteArray& reader);
    void releaseLoginHold_();
    std::uint8_t nextKey();

    engine::Scheduler* scheduler_ = nullptr;
    std::unique_ptr<SocketTCP> socket_;
    frame::FrameCutter parseBuffer_;
    bool listening_ = false;
    bool loginHoldsSwitchAccount_ = false;  // switchAccount of `game` was set by markLoggedIn
    engine::TimerHandle queueTick_ = 0;
    engine::EventDispatcher events_;
    std::mt19937 random_;
};

extern NetConnection Net;
