/*
 * Logs the player in, registers accounts, resumes a dropped session and handles a login from
 * another place. Each request stores what its reply will need, and a successful registration leads
 * straight into loginHandle, so both roads end in LoginResp. A good login reply is read whole,
 * copied into `game`, and then starts the scene change and a row of delayed follow-up requests; a
 * refused one goes to refuseLogin. Work of other modules runs through `loginHooks`.
 * initLoginMsgFun must run before any of this, as it sets those hooks and enters the reply
 * handlers.
 */
#include "net/NetLogin.h"

#include <exception>
#include <utility>
#include <vector>

#include "Constants.h"
#include "LanguageConfig.h"
#include "config.h"
#include "const.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "framework_extend/display.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/ErrorText.h"
#include "net/FeatureHelpers.h"
#include "net/AppHooks.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/Account.h"
#include "utils/CachedLists.h"
#include "utils/PopupHooks.h"
#include "utils/UserSettings.h"
#include "utils/WaitTip.h"

namespace {

using nlohmann::json;

engine::Scheduler& scheduler() { return engine::Director::instance().scheduler(); }

// Runs a step of another module; a failure there must not stop the login road.
void runQuietly(const char* what, const std::function<void()>& step) {
    // A hook that nobody has set is a normal case: defaultLoginHooks leaves reqTaskList and
    // getMailReq alone, for example.
    if (!step) return;
    try {
        step();
    } catch (const std::exception& e) {
        ENGINE_LOG(Warn) << "login follow-up " << what << " failed: " << e.what();
    }
}

void toast(const std::string& text) { ::Net.hooks.showToast(text); }

void switchToLogin(const std::string& text) { display::switchScene(display::kSceneLogin, {{"text", text}}); }

// With no current scene recorded the answer is no, and refusals then take the path that switches
// to the login scene.
bool onLoginScene() { return game.currentScene && *game.currentScene == 0; }

void storeUserDefault(const std::string& key, json value) {
    if (!utils::userDefault().set(key, std::move(value))) {
        ENGINE_LOG(Warn) << "user default " << key << " was not stored";
    }
}

void storeEmptyAccount() { utils::setAccount("", ""); }

// Nothing comes back for a code without a text, so that each caller can choose its own fallback
// wording.
std::optional<std::string> serverErrorText(std::uint32_t code) {
    std::optional<std::string_view> text = ERROR_MSG.find(code);
    if (!text) return std::nullopt;
    return std::string(*text);
}

constexpr int kFreezeDialogDepth = 1999;

// An overlay node of `game`, else the running scene.
engine::NodePtr overlayOrScene(const engine::NodePtr& overlay) {
    if (overlay) return overlay;
    return engine::Director::instance().runningScene();
}

// Builds the hooks that initLoginMsgFun installs. A hook set by other code is lost when that
// method runs again, so it has to be set afterwards.
NetLogin::LoginHooks defaultLoginHooks() {
    NetLogin::LoginHooks h;
    h.hasFriendMsgList = [] { return !utils::friendMsgList.empty(); };
    h.getFriendChat = [] {
        utils::FriendChat chat = utils::getFriendChat();
        utils::friendMsgList = std::move(chat.messages);
        game.unReadFriendChatTipNum = nlohmann::json::object();
        // JSON object keys are strings, so the numeric uid is converted; readers of the unread
        // counters must use the same decimal form.
        for (const auto& [uid, count] : chat.unread) game.unReadFriendChatTipNum[std::to_string(uid)] = count;
    };
    h.getFriendResponse = [] { utils::getFriendResponse(); };
    h.getBlackListResponse = [] { utils::getBlackListResponse(); };
    h.getKeFuResponse = [] { utils::getKeFuResponse(); };
    h.saveFriendChat = [] { utils::saveFriendChat(false); };
    h.saveUnReadMailCount = [] { utils::saveUnReadMailCount(false); };
    h.resetWaitTip = [] { utils::resetWaitTip(); };
    h.lobbyEntryTable = [](int level) { appHooks().enterTable(level); };
    h.showFreezeDialog = [](const std::string& text, std::function<void()> ok, std::function<void()> cancel) {
        engine::NodePtr parent = overlayOrScene(game.tipLayer);
        // Without a tip layer and a running scene no dialog appears, and neither `ok` nor `cancel`
        // is run.
        if (!parent) return;
        auto dialog =
            utils::popupHooks().question(std::move(ok), text, "取  消", std::move(cancel), 0, "确  定", nullptr);
        if (dialog) parent->addChild(dialog, kFreezeDialogDepth);
    };
    h.showMessageDialog = [](const std::string& text, std::function<void()> onClose) -> engine::NodePtr {
        engine::NodePtr parent = overlayOrScene(game.alertLayer);
        if (!parent) return nullptr;
        // Both answers of the dialog run the same `onClose`, so the player cannot dismiss it
        // without the consequence.
        auto dialog = utils::popupHooks().question(onClose, text, std::nullopt, onClose, std::nullopt, std::nullopt,
                                                   nullptr);
        if (dialog) parent->addChild(dialog);
        return dialog;
    };
    h.exitApp = [] { engine::Director::instance().end(); };
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Requests

RequestBody NetLogin::getLoginLocalInfo() const {
    // The order of the calls is the wire layout. This block follows the account and password of a
    // login, and unlike getLocalInfo it ends with the script version and the mac.
    const DeviceInfo& device = game.deviceInfo;
    RequestBody body;
    body.u8(device.platform)
        .u16(GAME_CHANNEL_ID)
        .stringUShort(VERSION_HOST)
        .stringUShort(device.imsi)
        .stringUShort(device.imei)
        .stringUShort(device.model)
        .stringUShort(std::to_string(SCRIPT_VERSION_ID))
        .stringUShort(device.mac);
    return body;
}

RequestBody NetLogin::getLocalInfo(const std::string& account, const std::string& password) const {
    // Registration layout: account and password lead here as length-prefixed strings, whereas
    // loginHandle writes them as C strings. The two layouts cannot be swapped.
    const DeviceInfo& device = game.deviceInfo;
    RequestBody body;
    body.stringUShort(account)
        .stringUShort(password)
        .u8(device.platform)
        .u16(GAME_CHANNEL_ID)
        .stringUShort(VERSION_HOST)
        .stringUShort(device.imsi)
        .stringUShort(device.imei)
        .stringUShort(device.model);
    return body;
}

// Account and password are kept until the reply. LoginResp saves them as the stored account on
// success, and refuseLogin takes an empty password as the sign of a guest login.
void NetLogin::loginHandle(const std::string& account, const std::string& password, LoginCallback callback) {
    callBack = std::move(callback);
    loginAccount = account;
    loginPwd = password;
    RequestBody body;
    body.cString(account).cString(password).raw(getLoginLocalInfo().bytes());
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_LOGIN, body);
}

void NetLogin::registerHandle(const std::string& account, const std::string& password, LoginCallback callback) {
    callBack = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_REGISTER, getLocalInfo(account, password));
    // RegisterResp logs in with this pair, because a successful registration reply is read for its
    // result byte only.
    regAccount = account;
    regPwd = password;
}

// Sends empty names; RegistergFastResp reads the account and password to use from the reply.
void NetLogin::registerFastHandle(LoginCallback callback) {
    callBack = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_FAST_REGISTER, getLocalInfo("", ""));
}

void NetLogin::Reconnect() {
    // Resuming a session needs the uid of an earlier login. If the record or its uid is missing,
    // the value is null, the number test fails and the connection is restarted instead.
    const json uid = game.player.is_object() ? game.player.value("uid", json()) : json();
    if (!uid.is_number()) {
        ::Net.belogin = false;
        Net.restartNet();
        return;
    }
    RequestBody body;
    body.i32(uid.get<std::int64_t>());
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_RECONNECT_SERVER, body);
}

// ---------------------------------------------------------------------------------------------
// Login reply

void NetLogin::LoginResp(QXByteArray& reader) {
    const std::uint8_t result = reader.readUByte();
    // The callback runs before the rest of the body is read, so it gets the result while `game`
    // still holds the state from before this reply.
    if (callBack) {
        LoginCallback cb = callBack;  // the callback may log in again and replace the slot
        cb(result);
    }
    // Only a reply that finds no room list may fill it; a refused one still claims it.
    const bool fillRooms = !game.roomsIndex;
    if (result != 1) {
        if (fillRooms) {
            game.roomsIndex.emplace();
            game.rooms.clear();
        }
        refuseLogin(reader);
        return;
    }

    // The body is read whole before anything in `game` changes: a reply that ends early
    // leaves the state as it was.
    const std::uint32_t sessionId = reader.readUInt();
    reader.readCString();  // server version
    reader.readCString();  // server address
    reader.readUByte();    // time-out
    reader.readUInt();     // online count
    std::vector<json> rooms = NetRoom::readRoomList(reader);
    json player = NetRoom::readUserInfo(reader);
    const std::int32_t tableId = reader.readInt();
    const std::int32_t roomId = reader.readInt();
    player["roomId"] = roomId;
    player["newMailCount"] = reader.readUShort();
    // The daily block is optional. Up to two remaining bytes are not taken for one, and the fields
    // of readDailyBlock are then absent from the player record.
    if (reader.getAvailable() > 2) readDailyBlock(reader, player);

    game.sessionId = sessionId;
    if (fillRooms) {
        game.roomsIndex.emplace();
        game.rooms.clear();
        for (json& room : rooms) {
            // The level is taken out before the move below, which gives the room's contents away.
            const int level = room["tableLevel"].get<int>();
            game.roomsIndex->push_back(level);
            game.rooms[level] = std::move(room);
        }
    }
    game.player = std::move(player);
    game.tableId = tableId;
    // The reply's room id is kept as the table level, and chooseScene reads it from there.
    game.tableLevel = roomId;
    if (game.player.contains("uid") && game.player["uid"].is_number())
        game.uid = game.player["uid"].get<std::int64_t>();

    scheduleFollowUps();
    // Saved chat is loaded only into an empty list. If it brings lines, the delayed friend-list
    // step finds them and does nothing.
    if (!loginHooks.hasFriendMsgList()) runQuietly("friend chat", loginHooks.getFriendChat);
    runQuietly("wait tip", loginHooks.resetWaitTip);
    // The splash may still be making its last move; the scene changes when it is done.
    display::afterSceneHold([this] { chooseScene(); });
    ::Net.dispatchEvent(NetConnection::LOGIN_EVENT,
                        {{"percent", PROGRESS_LOGIN_SUCCESS}, {"name", "PROGRESS_LOGIN_SUCCESS"}});

    const json& record = game.player;
    // The region lookup is meant for a newly made fast account: a single won or lost game on the
    // record skips it. Missing counts read as 0.
    if (game.fastregister && record.value("wonCount", 0) == 0 && record.value("lostCount", 0) == 0)
        runQuietly("IP region", loginHooks.getLocalIp);

    after(BROADCAST_POLL_DELAY, [this] {
        // A second login on the same object schedules this step again; the flag keeps it from
        // starting a second poll.
        if (broadcastPollStarted_) return;
        broadcastPollStarted_ = true;
        runQuietly("broadcast poll", loginHooks.startBroadcastPoll);
    });
    after(BLACK_LIST_DELAY, [this] { runQuietly("mute list", loginHooks.getBlackListResponse); });
    after(KEFU_DELAY, [this] { runQuietly("customer-service messages", loginHooks.getKeFuResponse); });
    // The timer's handle lives in `game`, so later logins find it set and do not add another save
    // timer.
    if (!game.tenminuterSche) {
        game.tenminuterSche = scheduler().schedule(
            [this](double) {
                runQuietly("friend chat save", loginHooks.saveFriendChat);
                runQuietly("mail count save", loginHooks.saveUnReadMailCount);
            },
            CHAT_SAVE_INTERVAL);
    }
    callBack = nullptr;

    // A picture chosen earlier is sent again if the server's record differs. A record without an
    // avatar reads as null and so differs as well. The local record takes the new picture even if
    // the hook fails, since runQuietly only logs that.
    if (game.newAvatar && game.player.value("avatar", json()) != *game.newAvatar) {
        const std::string avatar = *game.newAvatar;
        runQuietly("head picture", [&] {
            if (loginHooks.updateHeadIconReq) loginHooks.updateHeadIconReq(avatar);
        });
        game.player["avatar"] = avatar;
    }

    // An empty account means a guest login, which clears the stored account instead of saving one.
    if (!loginAccount.empty()) {
        utils::setAccount(loginAccount, loginPwd);
    } else {
        storeEmptyAccount();
    }
    ::Net.markLoggedIn();
}

// Fields are read in wire order, so none can be moved or left out. LoginResp calls this while
// `player` is still a local value, so an early end of the block leaves `game.player` unchanged.
void NetLogin::readDailyBlock(QXByteArray& reader, json& player) {
    player["todayLoginTimes"] = reader.readUShort();
    player["days"] = reader.readUShort();
    const std::uint8_t bonusCount = reader.readUByte();
    player["dailyBonusCount"] = bonusCount;
    json bonus = json::array();
    // The count byte decides how far this reads: a count of 7 takes seven 32-bit values, 28 bytes,
    // before the message text.
    for (int i = 0; i < bonusCount; ++i) bonus.push_back(reader.readUInt());
    player["dailyBonus"] = bonus;
    player["dailyMsg"] = reader.readCString();
    player["firstGoods"] = reader.readUInt();
    player["finishTaskCount"] = reader.readUShort();
    player["finishTaskWinCount"] = reader.readUShort();
    player["bhavedepositpwd"] = reader.readUByte();
    player["depositGold"] = reader.readInt64();
    player["maxgoldNum"] = reader.readInt64();
    player["lastdaypaymoney"] = reader.readUInt();
    player["lastdaywingold"] = reader.readInt64();
    player["lotterydrownum"] = reader.readInt();
}

void NetLogin::scheduleFollowUps() {
    after(TASK_LIST_DELAY, [this] {
        // Tested when the delay is over, not when it is set, so a list that arrived meanwhile is
        // not requested again.
        if (game.taskList.is_null()) runQuietly("task list", loginHooks.reqTaskList);
    });
    after(MAIL_LIST_DELAY, [this] {
        // A pay notice's record at the head goes first: the list brings that mail again.
        if (game.notifyAddEmail && game.mailInfo.is_array() && !game.mailInfo.empty()) {
            // Clearing the flag makes the removal happen once; a later run would otherwise drop a
            // real mail from the head.
            game.notifyAddEmail = false;
            game.mailInfo.erase(game.mailInfo.begin());
        }
        runQuietly("mail list", loginHooks.getMailReq);
    });
    after(FRIEND_LIST_DELAY, [this] {
        // The friend counters are zeroed only when the friend list is requested as well. With chat
        // lines present, both stay as they are.
        if (loginHooks.hasFriendMsgList()) return;
        game.FriendChatTipNum = json::object();
        game.totalFriendTipNum = 0;
        runQuietly("friend list", loginHooks.getFriendResponse);
    });
}

// The order of the tests matters. The hundred room is entered whatever the table id is; otherwise
// a table id below 1 means the player sits nowhere and goes to the hall, and an id of 1 or more
// takes him back to that table with the new session id.
void NetLogin::chooseScene() {
    const int roomId = game.tableLevel.value_or(0);
    if (roomId == Constants::ROOMID::HUNDRED) {
        display::switchScene(display::kSceneHundredTable);
        loginHooks.lobbyEntryTable(Constants::ROOMID::HUNDRED);
        return;
    }
    if (game.tableId < 1) {
        if (game.currentScene != Constants::GAME_STATE::IN_HALL) display::switchScene(display::kSceneHall);
        // A table entry that was waiting for the login is run here, after the switch to the hall.
        // It is not run when the player returns to a table.
        if (auto retry = net::takeSlot(::Net.enterTableCb)) retry();
        return;
    }
    toast(std::string(Language::get("REENTER_ROOM")));
    game.firstEntryTable = false;
    ::Net.enterTableHandle(roomId, game.sessionId, game.tableId);
}

// LoginResp has read only the result byte, so the error code comes next. The wait tip is cleared
// first because several branches below return early.
void NetLogin::refuseLogin(QXByteArray& reader) {
    runQuietly("wait tip", loginHooks.resetWaitTip);
    const std::uint32_t code = reader.readUInt();
    // The stored account is dropped and a guest login sent at once. This path returns before the
    // error event and shows no toast.
    if (code == ERR_LOGIN_AGAIN_AS_GUEST) {
        storeEmptyAccount();
        loginHandle("", "");
        return;
    }
    const std::optional<std::string> message = serverErrorText(code);
    // Listeners get a "message" only if the code has a known text; the toast falls back to
    // LOGIN_FAILED_TEXT.
    json event = {{"code", code}};
    if (message) event["message"] = *message;
    ::Net.dispatchEvent(NetConnection::LOGIN_ERROR_EVENT, event);
    const std::string shown = message.value_or(LOGIN_FAILED_TEXT);

    if (code == ERROR_DEFIND::ERR_LOGIN_ACCOUNT_BINDED) {
        // Only this refusal is read for an account name after the code. The name is stored with a
        // mark in place of the password, and `isBindAccount` keeps later guest refusals from
        // erasing it.
        const std::string bound = reader.readStringByte();
        storeUserDefault("deviceInfo.bind", "2");
        isBindAccount = true;
        utils::setAccount(bound, utils::kBoundPasswordMark);
        const std::string text = "该机器已被帐号 " + bound + " 绑定，请使用帐号登录";
        toast(text);
        if (!onLoginScene()) {
            // The text is captured by value because the step runs after this method has returned.
            after(BIND_SWITCH_DELAY, [text] { switchToLogin(text); });
        } else {
            ::Net.dispatchEvent(NetConnection::GUEST_ERROR_EVENT);
        }
        return;
    }
    if (code == ERROR_DEFIND::ERR_LOGIN_DISABLE) {
        toast(shown);
        // Confirming leads to the login scene and cancelling ends the program, so no delayed
        // switch is scheduled here.
        loginHooks.showFreezeDialog(
            Language::format("FREEZE_ACCOUNT", loginAccount), [shown] { switchToLogin(shown); },
            [this] { loginHooks.exitApp(); });
        return;
    }
    // A refused guest login forgets the guest account, unless the device is bound to one.
    const bool forgetAccount = !isBindAccount && loginPwd.empty();
    if (!onLoginScene()) {
        toast(shown);
        if (forgetAccount) storeEmptyAccount();
        // Outside the login scene the toast is shown first and the switch follows after the delay,
        // carrying the same text.
        after(REFUSAL_SWITCH_DELAY, [shown] { switchToLogin(shown); });
    } else {
        if (forgetAccount) storeEmptyAccount();
        toast(shown);
    }
}

// ---------------------------------------------------------------------------------------------
// Registration replies

void NetLogin::RegisterResp(QXByteArray& reader) {
    const std::uint8_t result = reader.readUByte();
    if (result == 1) {
        const std::string account = regAccount, password = regPwd;
        loginHandle(account, password);
        // The new account is stored as soon as registration succeeds, without waiting for the
        // answer to the login just sent.
        utils::setAccount(account, password);
    } else {
        const std::uint32_t code = reader.readUInt();
        if (const std::optional<std::string> message = serverErrorText(code)) {
            toast(*message);
            const std::shared_ptr<engine::Scene> running = engine::Director::instance().runningScene();
            // No running scene counts as not being on the login scene. A code without a text only
            // shows its number and changes no scene.
            if (!running || running->name() != "SceneLogin") {
                after(BIND_SWITCH_DELAY, [text = *message] { switchToLogin(text); });
            }
        } else {
            toast("登录中 " + std::to_string(code));
        }
    }
    callBack = nullptr;
    runQuietly("wait tip", loginHooks.resetWaitTip);
}

void NetLogin::RegistergFastResp(QXByteArray& reader) {
    const std::uint8_t result = reader.readUByte();
    // Any value but 0 is success here, while the login and registration replies accept only 1.
    if (result != 0) {
        // LoginResp reads this flag when it decides on the region lookup, so it is set before the
        // login is sent.
        game.fastregister = true;
        const std::string account = reader.readCString();
        const std::string password = reader.readCString();
        loginHandle(account, password);
    } else {
        const std::uint32_t code = reader.readUInt();
        toast(serverErrorText(code).value_or("正在登录中 " + std::to_string(code)));
    }
    callBack = nullptr;
    runQuietly("wait tip", loginHooks.resetWaitTip);
}

// ---------------------------------------------------------------------------------------------
// Logged in elsewhere, reconnect

void NetLogin::offsetLoginResp(QXByteArray&) {
    // A repeated notice does nothing while the dialog is still attached to a parent. If no dialog
    // could be shown, the next notice tries again.
    if (game.kickedTip && game.kickedTip->parent()) return;
    game.kickedTip = loginHooks.showMessageDialog(std::string(Language::get("LOGIN_IN_OTHER_PLACE")),
                                                  [this] { loginHooks.exitApp(); });
    game.inOtherPlaceLogin = true;
    storeUserDefault("setting.loginOtherPlace", true);
    ::Net.hooks.updatePlayerNetState(false);
}

void NetLogin::ReconnectResp(QXByteArray& reader) {
    // A 1 means the server resumed the session and nothing needs to change. Any other result drops
    // the socket and the logged-in state before the restart, so that a new login follows on a new
    // connection.
    if (reader.readUByte() == 1) return;
    ::Net.socketClose();
    ::Net.hearBeatTime = 1;
    ::Net.belogin = false;
    Net.restartNet();
}

// ---------------------------------------------------------------------------------------------

void NetLogin::after(double seconds, std::function<void()> step) {
    // Passing `this` ties the step to this object, which lets initLoginMsgFun cancel all pending
    // ones together.
    scheduler().scheduleOnce(std::move(step), seconds, this);
}

void NetLogin::initLoginMsgFun() {
    // Steps left over from an earlier start are cancelled before the fields are cleared, so none
    // of them runs against the reset state.
    scheduler().unscheduleAllFor(this);
    callBack = nullptr;
    loginAccount.clear();
    loginPwd.clear();
    regAccount.clear();
    regPwd.clear();
    isBindAccount = false;
    broadcastPollStarted_ = false;
    loginHooks = defaultLoginHooks();

    NetConnection& net = ::Net;
    net.addMsgFun(NET_CONFIG::MSG_RESP_LOGIN, [this](QXByteArray& r) {
        try {
            LoginResp(r);
        } catch (const QXReadError&) {
            // A reply that cannot be read is no login: the player is told and may try again.
            runQuietly("wait tip", loginHooks.resetWaitTip);
            toast(LOGIN_FAILED_TEXT);
            // Thrown on so that the frame still counts as failed for the code that called the
            // handler.
            throw;
        }
    });
    net.addMsgFun(NET_CONFIG::MSG_RESP_REGISTER, [this](QXByteArray& r) { RegisterResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_FAST_REGISTER, [this](QXByteArray& r) { RegistergFastResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_NOTIFY_OFFSITE_LOGIN, [this](QXByteArray& r) { offsetLoginResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_REQP_RECONNECT_SERVER, [this](QXByteArray& r) { ReconnectResp(r); });
    net.hooks.login = [] { appHooks().login(); };
    // A reconnect hook that is already set is kept, while the login hook above is replaced on
    // every call.
    if (!game.hooks.reconnect) game.hooks.reconnect = [] { ::Net.Reconnect(); };
}
