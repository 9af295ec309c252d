#pragma once
// Login, registration and reconnect: the login request with its device block, the login reply
// that fills the session, the player record, the daily data and (when the client has none) the
// room list and then picks the next scene; the registration requests and replies; the notice
// that the account was logged in elsewhere; the reconnect request of external-login mode.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// Logins are started by utils::login (utils/Login.h), which the connection runs by itself on
// every new connection. Passwords are never logged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "libs/QXByteArray.h"

class RequestBody;

class NetLogin {
public:
    // Run with the result byte of the login reply before anything else of it is read.
    using LoginCallback = std::function<void(int result)>;

    // Refusal codes with a road of their own.
    // Refusal code on which the client logs in again as a guest, quietly (47 and 50, the bound
    // device and the frozen account, are named in ERROR_DEFIND).
    static constexpr std::uint32_t ERR_LOGIN_AGAIN_AS_GUEST = 100;
    static constexpr const char* LOGIN_FAILED_TEXT = "登录失败, 请重试";

    // Delays of the login reply's follow-ups, in seconds.
    static constexpr double TASK_LIST_DELAY = 0.2;
    static constexpr double MAIL_LIST_DELAY = 0.4;
    static constexpr double FRIEND_LIST_DELAY = 0.6;
    static constexpr double BROADCAST_POLL_DELAY = 1;
    static constexpr double BLACK_LIST_DELAY = 2;
    static constexpr double KEFU_DELAY = 3;
    static constexpr double CHAT_SAVE_INTERVAL = 60;
    static constexpr double BIND_SWITCH_DELAY = 0.5;
    static constexpr double REFUSAL_SWITCH_DELAY = 1;

    // The login device block: platform u8, channel u16, then host version, IMSI, IMEI, model,
    // script version and MAC as u16-length strings.
    RequestBody getLoginLocalInfo() const;
    // The registration block: account and password (u16-length strings), platform, channel,
    // host version, IMSI, IMEI, model.
    RequestBody getLocalInfo(const std::string& account, const std::string& password) const;

    // 97: account and password as NUL-terminated texts, then the device block. An empty
    // account with an empty password is a guest login.
    void loginHandle(const std::string& account, const std::string& password, LoginCallback callback = nullptr);
    // 96 with the registration block; the account and password are kept for the reply.
    void registerHandle(const std::string& account, const std::string& password, LoginCallback callback = nullptr);
    // 104 with a registration block of empty account and password.
    void registerFastHandle(LoginCallback callback = nullptr);
    // 137 with the own uid; without one the connection is restarted instead.
    void Reconnect();

    void LoginResp(QXByteArray& reader);          // 24673
    void RegisterResp(QXByteArray& reader);       // 24672
    void RegistergFastResp(QXByteArray& reader);  // 24680
    void offsetLoginResp(QXByteArray& reader);    // 792
    void ReconnectResp(QXByteArray& reader);      // 24704

    // --- fields ---
    LoginCallback callBack;  // login and registration share the one slot
    std::string loginAccount, loginPwd;
    std::string regAccount, regPwd;
    bool isBindAccount = false;  // a login was refused because the device is bound; for the run

    // Calls into modules that are built elsewhere. Each default does what can be done without
    // that module (mostly nothing); the modules install the real ones.
    struct LoginHooks {
        // Follow-up requests of an accepted login.
        std::function<void()> reqTaskList;          // task list, 0.2 s
        std::function<void()> getMailReq;           // mail list, 0.4 s
        std::function<bool()> hasFriendMsgList;     // friendMsgList of Net is loaded
        std::function<void()> getFriendResponse;    // friend list over HTTP, 0.6 s
        std::function<void()> getFriendChat;        // loads the stored friend chat
        std::function<void()> startBroadcastPoll;   // system broadcasts, 1 s, first login of the run
        std::function<void()> getBlackListResponse; // mute list, 2 s
        std::function<void()> getKeFuResponse;      // customer-service messages, 3 s
        std::function<void()> saveFriendChat;       // with saveUnReadMailCount every 60 s
        std::function<void()> saveUnReadMailCount;
        std::function<void()> getLocalIp;           // IP region look-up after a quick registration
        std::function<void(const std::string& avatar)> updateHeadIconReq;
        // The lobby's table entry, asked for level 6 when the player sits at the hundred table.
        std::function<void(int level)> lobbyEntryTable;
        // Removes the waiting overlay.
        std::function<void()> resetWaitTip;
        // The frozen-account dialog: text, a "确  定" step and a "取  消" step, at depth 1999
        // on tipLayer of `game`.
        std::function<void(const std::string& text, std::function<void()> ok, std::function<void()> cancel)>
            showFreezeDialog;
        // The common one-button message dialog on alertLayer of `game`; its button and a touch
        // outside it run the step. Returns the dialog node.
        std::function<engine::NodePtr(const std::string& text, std::function<void()> onClose)> showMessageDialog;
        // Ends the application.
        std::function<void()> exitApp;
    } loginHooks;

protected:
    // Adds this feature's handlers to the tables of `Net`, installs the login road as the
    // connection's own login (and Reconnect as the foreground step of `game` when it has
    // none) and clears the fields above; called by initMsgFun.
    void initLoginMsgFun();

private:
    void readDailyBlock(QXByteArray& reader, nlohmann::json& player);
    void scheduleFollowUps();
    void chooseScene();
    void refuseLogin(QXByteArray& reader);
    void after(double seconds, std::function<void()> step);

    bool broadcastPollStarted_ = false;
};
