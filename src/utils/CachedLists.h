#pragma once
// Lists that come over HTTP, each cached in one key-value file of the writable folder beside
// the time stamp of its last change (key + ".ts"); the request sends that time stamp and the
// server answers "-1" when nothing changed. The same kind of file keeps, per player, the
// friend chat history with its unread counts and the unread mail count across runs.
//
// Every read and every write opens its file afresh. A write stores the content first and
// its time stamp only after the content was written, so a failed write never leaves a new
// stamp beside old content; the setters answer false when either write failed. A failed
// fetch of the task list, the mute list or a friend page is retried quietly, at most twice
// per run and list.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace utils {

inline constexpr double LIST_TIMEOUT = 16;
inline constexpr int MAX_LIST_RETRIES = 2;
inline constexpr std::size_t MAX_CHAT_LINES = 500;
inline constexpr double KEFU_POLL_INTERVAL = 20;
inline constexpr int KEFU_POLLS = 5;  // after a message to customer service

// A cached value (null when absent) and its time stamp (0 when absent).
using Cached = std::pair<nlohmann::json, double>;

// Friend chat history: uid -> chat entries [sender uid, unix time, text], oldest first. The
// customer-service conversation is the list under uid 1.
extern std::map<std::int64_t, nlohmann::json> friendMsgList;

// Retries made this run (never reset while the app runs).
struct ListRetries {
    int task = 0;
    int blackList = 0;
    int friendPage = 0;
};
extern ListRetries listRetries;

// Calls into the protocol client's task and friend features, installed by them.
struct ListHooks {
    std::function<void(const nlohmann::json& tasks)> initTask;  // task list to show
    std::function<void()> reqFriendList;                         // asks the game server
    // Counts `count` new lines of a friend as unread (default: raises the badge and drops
    // the oldest line once the list holds more than MAX_CHAT_LINES).
    std::function<void(std::int64_t uid, int count)> addRecFriendMsg;
};
extern ListHooks listHooks;

// The customer-service record first in every friend list.
nlohmann::json keFuRecord();

// --- file accessors ---
Cached getTaskTxt();
bool setTaskTxt(const nlohmann::json& list, std::optional<double> ts);
Cached getFriendList();
bool setFriendList(const nlohmann::json& records, std::optional<double> ts = std::nullopt);
Cached getBlackListTxt();
bool setBlackListTxt(const std::string& text, std::optional<double> ts);
Cached getKeFuMsg();
bool setKeFuMsg(const nlohmann::json& list, std::optional<double> ts = std::nullopt);
Cached getNoticeTxt();
bool setNoticeTxt(const nlohmann::json& content, std::optional<double> ts);
Cached getBroadcast();
bool setBroadcast(const nlohmann::json& list, std::optional<double> ts);
Cached getJJmarketTxt();
bool setJJmarketTxt(const nlohmann::json& content, std::optional<double> ts);

// --- refreshes ---
// Task records completed with their texts (by "taskid"); tasks changed in place and returned.
nlohmann::json& merge(nlohmann::json& tasks, const nlohmann::json& texts);
// The reverse: a new object keyed by task id (as text) holding each text record with the fields
// of its task record laid over it; texts without a task are kept as they are. Neither input
// changes.
nlohmann::json mergeTo(const nlohmann::json& tasks, const nlohmann::json& texts);
void getTaskResponse();
void getFriendResponse();
void getBlackListResponse();
// The black list read by getBlackListResponse: uid -> true. `BlackList` of Net is this map.
std::map<std::int64_t, bool>& blackList();
// Without a time stamp the cached conversation is loaded first.
void getKeFuResponse(std::optional<double> ts = std::nullopt);
// Sends a message to customer service, then fetches the conversation every
// KEFU_POLL_INTERVAL s, KEFU_POLLS times; a new message starts the count again.
void postKeFuInfo(const std::string& text);

// --- rank lists (kind 1 wealth, 2 charm, 4 yesterday's diamonds) ---
// Memory: `rank` of game, under kind the list, "ts" + kind its expiry, "rank" + kind the own
// place, "day" + kind the reply's day of the month (two digits).
using RankCallback = std::function<void(const nlohmann::json& list, const nlohmann::json& values)>;
// A list in memory answers at once; a fresh one is asked for when the day changed or the
// expiry passed, and answers again when it arrives. values comes back unchanged.
void getRank(int kind, const nlohmann::json& values, RankCallback callback);
// POSTs type and uid to RAND_URL with the wait tip up; completion gets a reply object that
// is JSON and carries no "error" (an "error" text is shown as a toast).
void postRankInfo(std::function<void(const nlohmann::json& reply)> completion, int kind, std::int64_t uid);
void cleanRank();

// --- stores that survive a restart ---
struct FriendChat {
    std::map<std::int64_t, nlohmann::json> messages;  // uid -> chat entries
    std::map<std::int64_t, int> unread;               // uid -> unread count
    double savedAt = 0;
};
// Writes only when forced or when new chat arrived (receivedFriendChat of game).
bool saveFriendChat(bool force);
FriendChat getFriendChat();
bool saveUnReadMailCount(bool force);
int getUnReadMailCount();

// Forgets the history, counters and hooks (tests).
void resetCachedLists();

}  // namespace utils
