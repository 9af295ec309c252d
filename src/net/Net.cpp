#include "net/Net.h"

#include <stdexcept>

#include "Constants.h"
#include "LanguageConfig.h"
#include "const.h"
#include "engine/Director.h"
#include "engine/ErrorBoundary.h"
#include "engine/Log.h"
#include "game.h"
#include "net/NET_BANKERROOM_CONFIG.h"
#include "net/NET_CONFIG.h"
#include "net/RequestBody.h"
#include "net/SocketTCP.h"
#include "utils/Toast.h"

NetConnection Net;

namespace {

// The name of a message id for log lines: the main table's, else the hundred-player table's.
std::string_view messageName(int id) {
    std::string_view name = NET_CONFIG::nameOf(id);
    return name.empty() ? NET_BANKERROOM_CONFIG::nameOf(id) : name;
}

// Requests that never raise the network toast: the heartbeat and the lottery-info poll.
bool isQuietRequest(int id) {
    return id == NET_CONFIG::MSG_REQ_HEARTBEAT || id == NET_CONFIG::MSG_REQ_LOTTERY_INFO;
}

bool beyondLogin() { return game.currentScene && *game.currentScene > 0; }

NetConnection::Hooks defaultHooks() {
    NetConnection::Hooks hooks;
    hooks.login = [] { ENGINE_LOG(Warn) << "Net: no login routine is installed"; };
    hooks.updatePlayerNetState = [](bool add) {
        if (game.curLayer) game.curLayer->updatePlayerNetState(5, add);
    };
    hooks.showToast = [](const std::string& text) { utils::showToast(text); };
    hooks.restartNet = [] { Net.restartNet(); };
    return hooks;
}

}  // namespace

NetConnection::NetConnection() : hooks(defaultHooks()) {}

NetConnection::~NetConnection() {
    if (scheduler_) scheduler_->unschedule(queueTick_);
}

void NetConnection::create() { create(engine::Director::instance().scheduler()); }

void NetConnection::create(engine::Scheduler& scheduler) {
    if (created()) return;
    scheduler_ = &scheduler;
    random_.seed(std::random_device{}());
    initMsgFun();
    queueTick_ = scheduler.schedule([this](double) { checkBuffQue(); }, QUEUE_TICK_TIME);
    socket_ = std::make_unique<SocketTCP>(scheduler);
}

void NetConnection::reset() {
    if (scheduler_) scheduler_->unschedule(queueTick_);
    queueTick_ = 0;
    socket_.reset();
    scheduler_ = nullptr;
    parseBuffer_.clear();
    listening_ = false;
    loginHoldsSwitchAccount_ = false;
    events_.removeAllListeners();
    MsgFun.clear();
    MsgRoomFun.clear();
    recvBuffQue.clear();
    isConnect = false;
    belogin = false;
    loginCb = nullptr;
    onReplyHandled = nullptr;
    hearBeatTime = 0;
    failTime = 0;
    BlackList.clear();
    refuseFriendList.clear();
    statusUid.reset();
    hooks = defaultHooks();
}

// ---------------------------------------------------------------------------------------------
// The connection's life

void NetConnection::connectSever() {
    ENGINE_LOG(Debug) << "game:connectSever: " << game.serverHosts.LOGIN_URL << " " << PORT;
    if (game.inOtherPlaceLogin) {
        ENGINE_LOG(Debug) << "login in other place, connect stop!";
        return;
    }
    onConnect(game.serverHosts.LOGIN_URL, PORT);
}

void NetConnection::startNetConnect(std::function<void()> cb) {
    game.connectStarted = true;
    game.hadLoad = false;
    game.onLineTime.reset();
    isConnect = false;
    loginCb = std::move(cb);
    belogin = false;
    connectSever();
}

void NetConnection::restartNet() {
    socketClose();
    if (game.hooks.countUsage) game.hooks.countUsage("restartNet");
    startNetConnect();
}

void NetConnection::stopNetSchedule() {
    if (isConnect) socketClose();
}

void NetConnection::onEnterBackground() {
    if (!game.THREELOGIN) return;
    stopNetSchedule();
    game.enterBackground = true;
    game.enterBackgroundTime = engine::Director::instance().clock().now();
}

void NetConnection::onEnterForeground() {
    if (game.enterBackground) {
        game.onEnterForegroundTime = engine::Director::instance().clock().now();
        const double away = game.onEnterForegroundTime - game.enterBackgroundTime;
        const bool inHall = game.currentScene == Constants::GAME_STATE::IN_HALL;
        if ((away > 15 && inHall) || away > 60) {
            failTime = -20;
            hearBeatTime = 1;
            belogin = false;
            restartNet();
        } else if (game.hooks.reconnect) {
            game.hooks.reconnect();
        }
    }
    game.enterBackground = false;
}

// ---------------------------------------------------------------------------------------------
// Handler tables

void NetConnection::addMsgFun(int id, Handler handler) {
    if (MsgFun.count(id) || MsgRoomFun.count(id))
        throw std::logic_error("Net: message " + std::to_string(id) + " already has a handler");
    MsgFun.emplace(id, std::move(handler));
}

void NetConnection::addMsgRoomFun(int id, Handler handler) {
    if (MsgFun.count(id) || MsgRoomFun.count(id))
        throw std::logic_error("Net: message " + std::to_string(id) + " already has a handler");
    MsgRoomFun.emplace(id, std::move(handler));
}

// The feature modules (login, table entry, card table, hall services, friends, private tables,
// slot machine, hundred-player table) register their handlers here as they are built.
void NetConnection::initMsgFun() {
    initLoginMsgFun();
    initRoomMsgFun();
    initTableMsgFun();
    initNoticeMsgFun();
    initChatMsgFun();
    initTaskMsgFun();
    initMailMsgFun();
    initUserDetailMsgFun();
    initHallServiceMsgFun();
    initFriendMsgFun();
    initGiftMsgFun();
    initPrivateMsgFun();
    initPullbaMsgFun();
    initHallMsgFun();
    initBankerroomMsgFun();
}

// ---------------------------------------------------------------------------------------------
// Sending

std::uint8_t NetConnection::nextKey() {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random_));
}

std::size_t NetConnection::sendCommand_(int id, std::span<const std::uint8_t> body) {
    if (!socket_ || !socket_->isConnected()) return 0;
    std::optional<Bytes> frameBytes = frame::pack(id, body, [this] { return nextKey(); });
    if (!frameBytes) return 0;
    socket_->send(*frameBytes);
    return frameBytes->size();
}

void NetConnection::SocketSendLuaData(int id, std::span<const std::uint8_t> body) {
    if (id < 0 || id > frame::MAX_ID || body.size() > frame::MAX_BODY) {
        ENGINE_LOG(Error) << "Net: request " << id << " refused: " << body.size()
                          << " body bytes, id must be 0..65535 and the body at most 65535 bytes";
        return;
    }
    sendCommand_(id, body);
    if (!isConnect && !isQuietRequest(id) && beyondLogin()) hooks.showToast(std::string(Language::get("RECONNECT_SERVER4")));
    if (hearBeatTime < HEARTBEAT_RESTART_BELOW) {
        // The balance is set before the restart: a connection that comes up at once logs in
        // from inside restartNet, and that login's own send must not restart it again.
        belogin = false;
        hearBeatTime = 1;
        hooks.restartNet();
    } else if (isConnect) {
        // While the connection is down the own off-line mark stays until it is back.
        hooks.updatePlayerNetState(false);
    }
}

void NetConnection::SocketSendLuaData(int id, const RequestBody& body) {
    if (!body.ok()) {
        ENGINE_LOG(Error) << "Net: request " << id << " (" << messageName(id)
                          << ") refused: " << body.problem();
        return;
    }
    SocketSendLuaData(id, std::span<const std::uint8_t>(body.bytes()));
}

void NetConnection::hearbeatHandle() { SocketSendLuaData(NET_CONFIG::MSG_REQ_HEARTBEAT); }

void NetConnection::heartBeatTick() {
    if (!belogin) return;
    hearbeatHandle();
    --hearBeatTime;
}

// ---------------------------------------------------------------------------------------------
// Connection

void NetConnection::onConnect(const std::string& host, int port) {
    if (!socket_) return;
    startListening();
    socket_->connect(host, port);
}

void NetConnection::startListening() {
    if (listening_ || !socket_) return;
    listening_ = true;
    parseBuffer_.clear();
    socket_->addEventListener(SocketTCP::EVENT_DATA,
                              [this](const SocketTCP::Event& e) { onSocketData_(e.data); });
    socket_->addEventListener(SocketTCP::EVENT_CONNECTED, [this](const SocketTCP::Event&) { onSocketConnected_(); });
    socket_->addEventListener(SocketTCP::EVENT_CLOSED, [this](const SocketTCP::Event&) { onSocketClosed_(); });
    socket_->addEventListener(SocketTCP::EVENT_CONNECT_FAILURE,
                              [this](const SocketTCP::Event&) { onSocketConnectFailure_(); });
}

bool NetConnection::isConnected() const { return socket_ && socket_->isConnected(); }

bool NetConnection::isInConnecting() const { return socket_ && socket_->isInConnecting(); }

void NetConnection::socketClose() {
    releaseLoginHold_();
    if (socket_) socket_->close();
}

void NetConnection::markLoggedIn() {
    belogin = true;
    game.switchAccount = true;
    loginHoldsSwitchAccount_ = true;
}

void NetConnection::releaseLoginHold_() {
    if (!loginHoldsSwitchAccount_) return;
    loginHoldsSwitchAccount_ = false;
    game.switchAccount = false;
}

void NetConnection::onSocketConnected_() {
    // A new connection starts from a clean stream: bytes of an unfinished frame of the last
    // connection would otherwise be joined to the first bytes of this one.
    parseBuffer_.clear();
    isConnect = true;
    if (belogin || game.switchAccount) return;
    dispatchEvent(LOGIN_EVENT, {{"percent", PROGRESS_CONNECT_SUCCESS}, {"name", "PROGRESS_CONNECT_SUCCESS"}});
    belogin = true;
    if (loginCb) {
        std::function<void()> cb = loginCb;  // stays in place for the next connection
        cb();
    } else {
        hooks.login();
    }
}

// A dropped connection (a peer close arrives as a connect failure) or a failed connect: the
// own seat's off-line mark shows until a frame of the next connection arrives.
void NetConnection::onSocketConnectFailure_() {
    isConnect = false;
    releaseLoginHold_();
    hooks.updatePlayerNetState(true);
}

void NetConnection::onSocketClosed_() {
    isConnect = false;
    releaseLoginHold_();
    hooks.updatePlayerNetState(true);
}

// ---------------------------------------------------------------------------------------------
// Receiving

void NetConnection::onSocketData_(std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    const frame::FrameBatch batch = parseBuffer_.feed(data);
    for (const frame::FrameView& f : batch) onReceive_(f.id, f.body);
}

void NetConnection::onReceive_(int id, std::span<const std::uint8_t> body) {
    if (id == NET_CONFIG::MSG_REQ_HEARTBEAT) {
        ++hearBeatTime;
        return;
    }
    if (!isConnect && beyondLogin()) hooks.showToast(std::string(Language::get("RECONNECT_SUCCESS")));
    isConnect = true;
    hearBeatTime = 0;
    game.switchAccount = false;
    loginHoldsSwitchAccount_ = false;
    MsgHandle(id, QXByteArray(Bytes(body.begin(), body.end())));
    hooks.updatePlayerNetState(false);
}

// A body cut short fails that message only; any other exception of a handler is reported by
// the frame loop's guard, and the messages after it in the same batch are still handled.
void NetConnection::callHandler(int id, const Handler& handler, QXByteArray& reader) {
    engine::errors::guard("message handler", [&] {
        try {
            handler(reader);
        } catch (const QXReadError& e) {
            ENGINE_LOG(Warn) << "Net: body of message " << id << " (" << messageName(id)
                             << ") too short: wanted " << e.wanted() << " bytes, " << e.available() << " left";
        }
    });
}

void NetConnection::MsgHandle(int id, QXByteArray reader) {
    if (auto it = MsgFun.find(id); it != MsgFun.end()) {
        const Handler handler = it->second;  // a handler may change the tables
        callHandler(id, handler, reader);
        if (auto observer = onReplyHandled) observer(id);
        return;
    }
    auto it = MsgRoomFun.find(id);
    if (it == MsgRoomFun.end()) return;
    const bool holdBack = (game.enterPlayingRoomSecond >= 0 && game.inAnimal) || !recvBuffQue.empty();
    if (holdBack) {
        recvBuffQue.emplace_back(id, std::move(reader));
        return;
    }
    const Handler handler = it->second;
    callHandler(id, handler, reader);
}

void NetConnection::checkBuffQue() {
    // Oldest first: a hand replayed in reverse would make no sense. A handler that empties the
    // queue (the card table building its screen) drops the rest.
    while (!recvBuffQue.empty()) {
        auto [id, reader] = std::move(recvBuffQue.front());
        recvBuffQue.pop_front();
        if (auto it = MsgRoomFun.find(id); it != MsgRoomFun.end()) {
            const Handler handler = it->second;
            callHandler(id, handler, reader);
        }
    }
    game.enterPlayingRoomSecond -= QUEUE_TICK_TIME;
}

// ---------------------------------------------------------------------------------------------
// Events

engine::ListenerHandle NetConnection::addEventListener(const std::string& name,
                                                       engine::EventDispatcher::Listener listener) {
    return events_.addListener(name, std::move(listener));
}

void NetConnection::removeEventListener(engine::ListenerHandle handle) { events_.removeListener(handle); }

int NetConnection::dispatchEvent(const std::string& name, const nlohmann::json& payload) {
    return events_.dispatch(name, payload);
}
