#pragma once
// The one global state of the client, `game`: the state of the run that every module reads
// and writes (own player, configuration caches, social, task, lottery and private-table
// state, seat geometry, the user-default store, the device record, overlay nodes, flags of
// the connection life cycle), plus the device functions and the operations that start,
// restart and stop the game server connection.
//
// Conventions: records and lists that arrive from the server or the remote configuration
// stay nlohmann::json (null = absent); a field that may be absent is std::optional or a
// null pointer; node fields hold the node (the scene still owns it on screen).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Geometry.h>
#include <engine/Node.h>
#include <engine/Scheduler.h>

#include "MainLayer.h"
#include "config_extend.h"
#include "libs/GameState.h"

namespace engine {
class NativeHost;
}
namespace tq {
class IAPWrapper;
}
class LayerUpdate;

// TCP port of the game server, settled at start-up.
extern int PORT;

// The device record sent in the login, registration and external-login blocks.
struct DeviceInfo {
    std::string type;   // "android" or "ios" (the desktop says "android")
    int platform = 1;   // ANDROID (1) or IOS (2) of const.h
    std::string model;
    std::string imsi;
    std::string imei;
    std::string mac;
};

// An open payment window, true while a direct order waits for its result, false after a
// result, or nothing (monostate). Only a window or true count as set.
using PaySlot = std::variant<std::monostate, engine::NodePtr, bool>;
bool isSet(const PaySlot& slot);

struct Game {
    Game();  // the defaults

    // --- own player and session ------------------------------------------------------
    nlohmann::json player;            // {wonCount 0, lostCount 0}; replaced whole by the login reply
    std::optional<std::int64_t> uid;  // own uid, copied from the login reply
    std::int64_t sessionId = 0;
    std::string account;              // account of the last login whose result was not 0
    std::string depositSafeBoxPwd;    // bank password remembered for the run
    bool switchAccount = false;       // suppresses the automatic login on connect
    bool inOtherPlaceLogin = false;   // logged in elsewhere: no more connects this run
    bool fastregister = false;
    std::optional<bool> firstEntryTable;
    std::optional<std::string> newAvatar;         // uploaded avatar not yet confirmed
    std::optional<std::string> selfChangeAvatar;  // local path of the avatar picked this run
    std::optional<std::string> selfAvatar;

    // --- start-up values and external login ----------------------------------------------
    std::string VerType;              // "w", "t", "n"; empty: not given
    std::string LoginThird = "f";
    std::string PayThird = "f";
    std::string ThirdLoginUrl;
    bool THREELOGIN = false;
    nlohmann::json thirdId;           // external account id
    nlohmann::json checkThirdId;
    std::string thirdName;
    std::optional<std::string> thirdToken;

    // --- tables ---------------------------------------------------------------------
    std::int64_t tableId = 0;         // 0: none
    std::optional<int> tableLevel;    // ROOMID of the table being entered or played
    std::optional<int> tableType;
    std::optional<int> lastTableLevel;
    int gameState = 0;                // 0 waiting, 1 playing
    double changeTableTime = 0;
    double changeTime = 0;            // clock seconds of the last change-table request
    double enterPlayingRoomSecond = 0;  // hold-back window after entering a running hand
    std::vector<engine::TimerHandle> schedulerList;  // delayed table actions
    bool inAnimal = false;            // a compare animation runs
    bool inStarAnimal = false;
    bool myInplaying = false;
    bool lessTwo = false;
    std::map<int, nlohmann::json> rooms;          // room records by level
    std::optional<std::vector<int>> roomsIndex;   // levels of `rooms` in server order
    nlohmann::json tableInfo;         // record of the current table
    nlohmann::json roomUsers = nlohmann::json::array();
    std::optional<int> myRoomPos;     // own server seat 0..4
    std::vector<int> myTableCards;    // own three card bytes
    std::optional<std::int64_t> expireTime;
    engine::TimerHandle gameStartTimeout = 0;     // start countdown of the card table
    engine::NodePtr tableBroad;       // the card table's broadcast ticker
    engine::NodePtr payAnim;          // the card table's quick-recharge badge
    std::optional<double> onLineTime; // seconds until the online reward can be claimed
    std::optional<std::int64_t> onLiner;  // players online
    nlohmann::json roomOnLine;        // players online by level
    bool finishTreasure = false;
    std::string lastInputChatText;

    // --- offers and popups ----------------------------------------------------------
    int brokeType = 2;                // relief-gold mode; 2 = offer payment first
    engine::NodePtr lessToContinueLayer;
    engine::NodePtr brokenTip;
    double brokenTime = 0;
    PaySlot payOther;
    engine::NodePtr onPopup;          // popup that the back key closes first
    engine::NodePtr kickedTip;        // the logged-in-elsewhere dialog
    nlohmann::json lock = nlohmann::json::object();  // lobby popup locks; `goods` set: no recharge popup
    bool ra = false;                  // recharge-activity popup shown this run
    bool hadShowRewards = false;
    bool bNotice = false;
    bool checkUpdate = false;
    std::optional<double> getLinerTime;
    int isFillIncode = 0;             // 1 once the invite code was entered
    std::optional<std::string> goodsId;
    std::shared_ptr<tq::IAPWrapper> IAPPayment;

    // --- remote configuration ---------------------------------------------------------
    nlohmann::json vip = nlohmann::json::array();
    nlohmann::json svip = nlohmann::json::array();
    nlohmann::json jiangquan = nlohmann::json::array();
    nlohmann::json configBase = nlohmann::json::object();
    nlohmann::json mallConfig = nlohmann::json::array();
    nlohmann::json firstGoodsConfig = nlohmann::json::object();
    nlohmann::json quickRoomConfig = nlohmann::json::array();
    nlohmann::json tgoodsConfig = nlohmann::json::array();
    nlohmann::json quicknewConfig = nlohmann::json::array();
    nlohmann::json drawConfig = nlohmann::json::object();  // lucky-wheel prizes by id
    int drawVersion = 2;              // wheel slot i shows prize (drawVersion - 1) * 12 + i
    nlohmann::json giftConfig = nlohmann::json::array();
    bool myBankswitch = true;
    nlohmann::json switch_ = nlohmann::json::object();  // `switch`: server switches slot, lottery
    nlohmann::json luckdrawResponse;  // lucky-wheel winners of the run

    // --- friends, chat, mail ----------------------------------------------------------
    nlohmann::json friendList = nlohmann::json::array();
    nlohmann::json friendState = nlohmann::json::object();  // friend records by uid
    double friendListTs = 0;
    std::optional<int> friendpage;
    nlohmann::json enemyList;         // at most 10 rivals; absent until the first reply
    int totalFriendTipNum = 0;
    nlohmann::json FriendChatTipNum = nlohmann::json::object();
    nlohmann::json unReadFriendChatTipNum = nlohmann::json::object();
    nlohmann::json reqAddFriendTs = nlohmann::json::object();
    nlohmann::json lastChatTs = nlohmann::json::object();
    bool receivedFriendChat = false;
    engine::NodePtr FriendChatLayer;  // the chat screen opened last
    double kefuTs = 0;
    int reqKefuTime = 0;
    engine::TimerHandle kefuSchedule = 0;
    engine::TimerHandle tenminuterSche = 0;  // 60 s saver of friend chat and mail counts
    std::optional<int> unReadMailCount;
    nlohmann::json mailInfo;          // mail list
    nlohmann::json lastMailId;
    bool notifyAddEmail = false;
    bool addMailNotice = false;
    nlohmann::json broadRecord = nlohmann::json::array();  // at most 20
    nlohmann::json chatRecord = nlohmann::json::array();
    double displaytime = 0;           // seconds the ticker shows a broadcast

    // --- tasks, rank, lottery, private tables, slot machine ------------------------------
    int taskNum = 0;
    std::map<int, int> taskNumTb{{1, 0}, {2, 0}, {3, 0}};  // claimable tasks per type 1..3
    nlohmann::json task;              // server task states of the last list; merged into taskList
    nlohmann::json taskList;
    nlohmann::json taskTypeList;
    nlohmann::json taskAttList;
    nlohmann::json rank = nlohmann::json::object();
    std::array<int, 3> myRankIdx{0, 0, 0};
    nlohmann::json lottery;           // {mybet 0, mybets [0 x 6]}
    nlohmann::json lotteryInfo;
    int multiplebet = 0;
    int privateTotalroom = 0;
    int privatePageroomCount = 10;
    nlohmann::json privateList = nlohmann::json::array();
    nlohmann::json privateRecordList;
    int pullBa = 0;                   // 1 while a slot game is under way

    // --- full-package update ----------------------------------------------------------
    nlohmann::json respData;          // answer of the version check
    std::string newHost;
    std::string updateHostUrl;
    std::shared_ptr<LayerUpdate> update;     // the version check, kept by the lobby
    bool inLoadApk = false;
    std::string apkFilePath;
    std::optional<double> openApkFileTime;  // whole seconds of the last install start
    bool addUpdateAnim = false;       // a package is ready: the lobby shows its update button

    // --- scenes and overlays ----------------------------------------------------------
    MainLayerPtr curLayer;
    std::optional<int> currentScene;  // absent splash, 0 login, 1 lobby / hundred table, 2 card table
    std::optional<int> LastScene;
    engine::NodePtr tipLayer;
    engine::NodePtr alertLayer;
    engine::NodePtr toastLayer;
    engine::NodePtr animalLayer;
    engine::NodePtr broadLayer;
    engine::NodePtr lotteryLayer;

    // --- seat geometry (design units, by location from 1) ------------------------------
    std::map<int, engine::Vec2> playerPositions;        // card table; 5 the own seat
    std::map<int, engine::Vec2> BankerPlayerPositions;  // hundred-player table seats 1..4
    std::map<int, engine::Vec2> BankerPositions;
    std::map<int, engine::Vec2> tipsPositions;

    // --- device, settings, connection life cycle ----------------------------------------
    // The `CONFIG_URL` entry of the environment, chosen by init ("w" when none is given);
    // the remote configuration may replace LOGIN_URL before the first connect.
    ServerHosts serverHosts;
    std::unique_ptr<GameState> UserDefault;
    nlohmann::json setting = nlohmann::json::object();
    std::string deviceId;
    DeviceInfo deviceInfo;
    std::int64_t noticeTs = 0;
    bool connectStarted = false;
    bool hadLoad = false;
    std::optional<int> netType;
    bool enterBackground = false;
    double enterBackgroundTime = 0;
    double onEnterForegroundTime = 0;
    double deltaTime = 0;             // subtracted by the countdown formatter

    // Kept from the original defaults; nothing reads them.
    nlohmann::json net = {{"reconnectTime", 0}};
    nlohmann::json guide;
    bool cleanCache = false;
    double onTickTime = 0;
    int onBackReceivedNum = 1;
    nlohmann::json brokenTimeOut;
    double loginFailedTime = 0;
    nlohmann::json cardTypeTask;
    double sendBrocastTime = 0;
    double dtTime = 0;

    // The app's native host, for the device queries; none: the desktop values are used.
    engine::NativeHost* nativeHost = nullptr;

    // --- operations -----------------------------------------------------------------
    // Opens the user-default store, reads settings, device id and record and the notice
    // time stamp, and picks the game server host of the environment. False (with the
    // message "HTTP URL CONFIG ERROR!" logged) when the environment has no endpoint set.
    bool init();

    // Extension points filled by modules that are not part of this one.
    struct Hooks {
        // `getAllSettings` of utils: rebuilds `setting` from the user-default store (the app
        // fills it in; without it init starts from no settings).
        std::function<nlohmann::json()> getAllSettings;
        // Picks the HTTP endpoint set of an environment; false when it has none.
        std::function<bool(const std::string& verType)> selectHttpUrls;
        // The usage-count hook of the native bridge ("restartNet").
        std::function<void(const std::string& name)> countUsage;
        // `Reconnect` of Net: asks the server to resume the logged-in connection.
        std::function<void()> reconnect;
    } hooks;
};

extern Game game;

// Back to the defaults (tests; the run never replaces `game`). Keeps nothing.
void resetGame();

std::string getDeviceId();
DeviceInfo getDeviceInfo();
