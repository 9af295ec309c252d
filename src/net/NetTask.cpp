/*
 * Keeps the player's task list current and counts the rewards waiting to be claimed. A list reply
 * stores the server's states in `game`, adds the binding task and calls the task loader, whose
 * hook hands the definitions to initTask; that merges, recounts and regroups. Between merges, task
 * events and accepted claims change taskList in place, copy it back to task and regroup, so the
 * two lists agree. These paths share the counters taskNum and taskNumTb, which have to be current
 * before the badge is refreshed.
 */
#include "net/NetTask.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "Constants.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/ErrorText.h"
#include "net/FeatureHelpers.h"
#include "net/NET_CONFIG.h"
#include "net/Net.h"
#include "net/RequestBody.h"
#include "utils/Account.h"
#include "utils/CachedLists.h"
#include "utils/PlayerValues.h"
#include "utils/TableFunctions.h"
#include "utils/UserSettings.h"

using nlohmann::json;

namespace {

constexpr int BONUS_OK = 1;
constexpr const char* BIND_STATE_KEY = "deviceInfo.bind";
constexpr int BIND_STATE_WITH_PASSWORD = 2;  // an account with a password is bound already

// Where each progress attribute is counted from when the list is rebuilt. Attributes not
// listed count from 0; the binding attribute keeps the count of its definition.
const std::map<int, const char*> kRecountSource = {
    {5, "total_laba_counts"},        {6, "today_win_counts"},        {7, "today_game_counts"},
    {8, "wonCount"},                 {9, "total_primary_win_counts"}, {10, "total_middle_win_counts"},
    {11, "total_high_win_counts"},
};

std::int64_t wholeOr(const json& record, const char* key, std::int64_t fallback) {
    return utils::wholeField(record, key).value_or(fallback);
}

// Indexing a JSON number, text or array with a field name throws, so a player value that is not an
// object is first replaced by an empty one.
json& playerRecord() {
    if (!game.player.is_object()) game.player = json::object();
    return game.player;
}

bool isCountedType(std::int64_t type) { return type >= 1 && type <= 3; }

// Raises the total and the count of the type together, as takeTaskBonus lowers them together.
// Types outside 1 to 3 enter neither.
void raiseCounters(std::int64_t type) {
    if (!isCountedType(type)) return;
    ++game.taskNum;
    ++game.taskNumTb[static_cast<int>(type)];
}

// A stored bind value decides first. Only without one does the saved account matter: a pwd that is
// not empty gives 2, anything else 0.
int bindTaskState() {
    const json stored = utils::userDefault().get(BIND_STATE_KEY);
    if (!stored.is_null()) return static_cast<int>(wholeOr(json{{"bind", stored}}, "bind", 0));
    const std::optional<utils::Account> account = utils::getAccount();
    return account && !account->pwd.empty() ? BIND_STATE_WITH_PASSWORD : 0;
}

std::int64_t bindReward() { return wholeOr(game.configBase, "bindphone", 0); }

}  // namespace

// Fills from the last byte back, taking the low six bits each time. For n = 0x20AC and k = 2 it
// writes 0xAC, then 0x82 in front of it, and returns 2 as the part left for the lead byte.
std::pair<std::string, std::uint32_t> tail(std::uint32_t n, int k) {
    std::string bytes(static_cast<std::size_t>(std::max(k, 0)), '\0');
    for (int i = k - 1; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(0x80 | (n & 0x3F));
        n >>= 6;
    }
    return {bytes, n};
}

std::string to_utf8(std::uint32_t codePoint) {
    // Upper bound of each length and the marker bits of its lead byte.
    struct Form {
        std::uint32_t below;
        std::uint8_t lead;
    };
    static constexpr Form kForms[] = {{0x80, 0x00},      {0x800, 0xC0},      {0x10000, 0xE0},
                                      {0x200000, 0xF0},  {0x4000000, 0xF8},  {0x80000000, 0xFC}};
    for (int k = 0; k < static_cast<int>(std::size(kForms)); ++k) {
        // The index of a form is also its number of continuation bytes, so the order of the table
        // matters. 0x20AC passes the bounds 0x80 and 0x800 and stops at k = 2, where 0xE0 | 2
        // gives the lead byte 0xE2. The bound keeps the high part clear of the marker bits.
        if (codePoint >= kForms[k].below) continue;
        auto [continuation, high] = tail(codePoint, k);
        return static_cast<char>(kForms[k].lead | high) + continuation;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Requests

void NetTask::reqTaskList(TaskListCallback callback) {
    taskListCallback = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_TASK_LIST);
}

void NetTask::reqTaskBonus(std::int64_t taskId, TaskBonusCallback callback) {
    RequestBody body;
    body.i32(taskId);
    // Has to come before the slot is written, or a refused claim would displace the callback of
    // one still waiting.
    if (net::refusedBeforeSending(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, body)) return;
    taskBonusCallback = std::move(callback);
    ::Net.SocketSendLuaData(NET_CONFIG::MSG_REQ_RECV_TASK_BONUS, body);
}

// ---------------------------------------------------------------------------------------------
// Replies

void NetTask::reqTaskListResp(QXByteArray& reader) {
    // Read whole before anything changes: a cut-off list leaves the last one in place.
    const int count = reader.readUShort();
    json states = json::array();
    for (int i = 0; i < count; ++i) {
        const std::uint32_t taskid = reader.readUInt();
        const std::uint8_t state = reader.readUByte();
        states.push_back({{"taskid", taskid}, {"state", state}});
    }

    const std::int64_t reward = bindReward();
    states.push_back({{"type", 1}, {"taskid", BIND_TASK_ID}, {"state", bindTaskState()}, {"reward", reward}});
    // Relies on the binding task being the last entry of TASKINFO; an entry added behind it would
    // receive this reward instead.
    if (!Constants::TASKINFO.empty()) Constants::TASKINFO.back().reward = reward;

    game.task = std::move(states);
    game.taskNum = 0;
    game.taskNumTb = {{1, 0}, {2, 0}, {3, 0}};
    // Without a taskList, raiseTaskProgress returns early and takeTaskBonus skips its loop, so
    // neither works on records of the old list before the next merge.
    game.taskList = nullptr;
    utils::getTaskResponse();
}

void NetTask::reqTaskBonusResp(QXByteArray& reader) {
    const int result = reader.readUByte();
    std::int64_t gold = 0;
    if (result == BONUS_OK) {
        gold = static_cast<std::int64_t>(reader.readInt64());
    } else {
        showErrorToast(ERROR_MSG, result, BONUS_FAILED_TEXT);
        json& player = playerRecord();
        // Attributes 6 and 7 are counted from these two fields, so the next merge starts their
        // tasks at 0 unless the fields are filled again before it.
        player["today_game_counts"] = 0;
        player["today_win_counts"] = 0;
        reqTaskList();
    }
    // The callback only hears the new total; the player's own gold is written in takeTaskBonus,
    // not here.
    if (auto callback = net::takeSlot(taskBonusCallback)) callback(result, gold);
}

void NetTask::onNotifyRefreshTask(QXByteArray& reader) {
    reader.readUByte();  // not looked at
    reader.readInt();    // login time
    const int days = reader.readUShort();
    const int treasuresLeft = reader.readUByte();
    reader.readUByte();  // not looked at
    const std::int32_t wonToday = reader.readInt();
    const std::int32_t playedToday = reader.readInt();
    const int freeDraws = reader.readUByte();

    json& player = playerRecord();
    player["days"] = days;
    game.finishTreasure = treasuresLeft < 1;
    player["today_win_counts"] = wonToday;
    player["today_game_counts"] = playedToday;
    player["lotterydrownum"] = freeDraws;
    // Asked for last, because the merge after the reply recounts the daily tasks from the counts
    // just stored.
    reqTaskList();
}

// ---------------------------------------------------------------------------------------------
// Merge and counting

void NetTask::initTask(const json& definitions) {
    // recount raises these counters record by record, so each merge starts them at zero; otherwise
    // merging again would count the same claimable tasks twice.
    game.taskNumTb = {{1, 0}, {2, 0}, {3, 0}};
    game.taskNum = 0;

    if (!game.task.is_array()) game.task = json::array();
    utils::merge(game.task, definitions.is_array() ? definitions : json::array());
    for (json& record : game.task) recount(record);
    game.taskList = game.task;
    regroup();

    // Runs when lists, counters and groups are complete, but before the screen and the badge are
    // refreshed.
    if (auto callback = net::takeSlot(taskListCallback)) callback();

    if (game.curLayer) {
        if (auto* screen = dynamic_cast<TaskScreen*>(game.curLayer->taskLayer.get())) screen->update();
    }
    refreshBadge();
}

// Brings count, state and counters of one record into line. With times 10, a player count of 12 in
// state 0 is cut to 10, the state turns to 1 and the counters rise; a count of 3 stays as it is.
// From state 1 on the count becomes 10 whatever the player record says, and only state 1 raises
// the counters.
void NetTask::recount(json& record) {
    auto missing = [&record](const char* field) { return !record.contains(field) || record[field].is_null(); };
    // A state without a definition stays as the server sent it.
    if (!record.is_object() || missing("type") || missing("taskid") || missing("times")) return;
    const std::int64_t att = wholeOr(record, "att", 0);
    if (att != BIND_ATTRIBUTE) {
        auto source = kRecountSource.find(static_cast<int>(att));
        record["count"] = source == kRecountSource.end() ? 0 : wholeOr(game.player, source->second, 0);
    }
    // Only the binding record can stop here, as the others were just given a count.
    if (missing("count")) return;

    const std::int64_t times = wholeOr(record, "times", 0);
    std::int64_t count = wholeOr(record, "count", 0);
    const std::int64_t state = wholeOr(record, "state", 0);
    const std::int64_t type = wholeOr(record, "type", 0);

    if (count >= times) count = times;
    if (count == times && state == 0) {
        record["state"] = 1;
        raiseCounters(type);
    } else if (state == 1) {
        raiseCounters(type);
        count = times;
    } else if (state >= 2) {
        count = times;
    }
    record["count"] = count;
}

// Both groupings are built anew from taskList, so a changed record shows up in them only after
// this call.
void NetTask::regroup() {
    game.taskTypeList = utils::getTableListType(game.taskList, "type");
    game.taskAttList = utils::getTableListType(game.taskList, "att");
}

void NetTask::refreshBadge() {
    if (game.curLayer) game.curLayer->setTaskNumString();
}

// ---------------------------------------------------------------------------------------------
// Progress and claims

std::vector<std::string> NetTask::raiseTaskProgress(const json& event, TaskEventPlace place) {
    std::vector<std::string> toasts;
    if (!game.taskAttList.is_object() || !game.taskList.is_array() || !event.is_object()) return toasts;
    const std::optional<std::int64_t> taskType = utils::wholeField(event, "taskType");
    if (!taskType) return toasts;

    bool raised = false;
    for (json& record : game.taskList) {
        if (!record.is_object() || !record.contains("att") || wholeOr(record, "att", 0) != *taskType) continue;
        if (!record.contains("times") || !record.contains("count")) continue;
        const std::int64_t times = wholeOr(record, "times", 0);
        // With times 5, a count of 4 becomes 5 and reaches the state check, while 2 becomes 3 and
        // goes no further. The player record is not raised here, and the next recount takes the
        // count from there again, except for the binding attribute.
        const std::int64_t count = std::min(wholeOr(record, "count", 0) + 1, times);
        record["count"] = count;
        if (count < times || wholeOr(record, "state", 0) != 0) continue;
        if (place == TaskEventPlace::Lobby && *taskType == BIND_ATTRIBUTE) {
            record["state"] = 2;
        } else {
            record["state"] = 1;
            raiseCounters(wholeOr(record, "type", 0));
            raised = true;
        }
        const json descr = record.value("descr", json(""));
        toasts.push_back(std::string(TASK_DONE_TEXT) + (descr.is_string() ? descr.get<std::string>() : std::string()));
    }
    // A later merge starts from task and overwrites taskList, so the progress has to be copied
    // back.
    game.task = game.taskList;
    regroup();
    if (raised) refreshBadge();
    return toasts;
}

std::int64_t NetTask::takeTaskBonus(std::int64_t taskId, std::int64_t gold) {
    json& player = playerRecord();
    // Worked out before vm is overwritten, since gold is the new total and not an amount to add:
    // 1000 held and 1500 now give 500.
    const std::int64_t gained = gold - wholeOr(player, "vm", 0);
    player["vm"] = gold;

    if (game.taskList.is_array()) {
        for (json& record : game.taskList) {
            if (!record.is_object() || wholeOr(record, "taskid", -1) != taskId) continue;
            // Only state 1 was counted, so a second call for the same task lowers nothing.
            if (wholeOr(record, "state", 0) == 1) {
                const std::int64_t type = wholeOr(record, "type", 0);
                if (isCountedType(type)) {
                    int& byType = game.taskNumTb[static_cast<int>(type)];
                    byType = std::max(0, byType - 1);
                    game.taskNum = std::max(0, game.taskNum - 1);
                }
            }
            record["state"] = 2;
        }
        game.task = game.taskList;
        regroup();
    }
    refreshBadge();
    return gained;
}

// ---------------------------------------------------------------------------------------------

void NetTask::initTaskMsgFun() {

    taskListCallback = nullptr;
    taskBonusCallback = nullptr;
    NetConnection& net = ::Net;
    net.loginHooks.reqTaskList = [this] { reqTaskList(); };  // 0.2 s after a login without a list
    utils::listHooks.initTask = [this](const json& definitions) { initTask(definitions); };
    net.addMsgFun(NET_CONFIG::MSG_RESP_TASK_LIST, [this](QXByteArray& r) { reqTaskListResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_RESP_RECV_TASK_BONUS, [this](QXByteArray& r) { reqTaskBonusResp(r); });
    net.addMsgFun(NET_CONFIG::MSG_NOTIFY_REFRESH_TASK, [this](QXByteArray& r) { onNotifyRefreshTask(r); });
}
