#pragma once
// Tasks and task progress: the task list (server states merged with the task definitions into
// taskList of `game`, grouped by type and by attribute, with the counters of claimable tasks),
// reward claims, the server's daily refresh and the progress that task events raise.
// Part of the connection object: NetConnection derives from this class, so these are members
// of `Net`.
//
// Task record (an element of taskList): taskid, state (0 in progress, 1 done and waiting for
// its reward, 2 reward taken), type (1 one-time, 2 daily, 3 achievement), att (progress
// attribute), count, times (target), vm and reward (gold), descr, name, sort, url. A server
// state whose id has no definition stays {taskid, state} and counts for nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "libs/QXByteArray.h"

// The open task screen (taskLayer of the main layer) redraws itself from taskList when a
// merge is done.
class TaskScreen {
public:
    virtual ~TaskScreen() = default;
    virtual void update() = 0;
};

// UTF-8 bytes of a code point in the form that allows sequences of up to six bytes (below 128
// one byte, below 2048 two, below 65536 three, below 2^21 four, below 2^26 five, else six).
// Empty above 2^31 - 1, which six bytes cannot hold.
std::string to_utf8(std::uint32_t codePoint);
// The k continuation bytes of n (each 128 + a 6-bit group, the lowest group last) and the high
// part of n left above them.
std::pair<std::string, std::uint32_t> tail(std::uint32_t n, int k);

class NetTask {
public:
    using TaskListCallback = std::function<void()>;
    // (result, gold): gold is the own gold after the reward, 0 after a refusal.
    using TaskBonusCallback = std::function<void(int result, std::int64_t gold)>;

    static constexpr const char* BONUS_FAILED_TEXT = "请求奖励失败, 请重试";
    static constexpr const char* TASK_DONE_TEXT = "完成任务";
    static constexpr const char* DEFAULT_TASK_ICON = "texture/task/task_1.png";
    static constexpr int BIND_TASK_ID = 1002;
    static constexpr int BIND_ATTRIBUTE = 3;

    // Where a task event is counted: in the lobby the binding task is paid with the binding
    // itself, so it turns straight to state 2 and raises no counter.
    enum class TaskEventPlace { Lobby, Table };

    // 23, empty body. The callback (none: the waiting one is dropped) replaces any still
    // waiting and runs once, without arguments, when the next merge is done.
    void reqTaskList(TaskListCallback callback = nullptr);
    void reqTaskListResp(QXByteArray& reader);  // 24599
    // 24, body i32 taskId. An id that does not fit the field is refused: nothing is sent and
    // the waiting callback stays as it was. Otherwise the callback replaces any still waiting.
    void reqTaskBonus(std::int64_t taskId, TaskBonusCallback callback);
    void reqTaskBonusResp(QXByteArray& reader);  // 24600
    void onNotifyRefreshTask(QXByteArray& reader);  // 614

    // Merges the server states of the last task list with the definitions (records with the
    // fields of Constants::TaskInfo, the attribute under "attribute"), recounts every record
    // from the player record, regroups, then runs and clears the waiting list callback and
    // refreshes the task screen and the badge of the running main layer.
    void initTask(const nlohmann::json& definitions);

    // A task event {taskType, cardType}: every task of attribute taskType gains 1 up to its
    // target; one that reaches it in state 0 turns claimable (counters and badge raised), or
    // in the lobby, for the binding attribute, straight to state 2. Returns the toasts to show
    // ("完成任务" + descr), one per task completed; nothing before the first merge.
    std::vector<std::string> raiseTaskProgress(const nlohmann::json& event, TaskEventPlace place);

    // After an accepted claim: the own gold becomes `gold`, the task takes state 2 and, when
    // it was claimable, leaves the counters (never below 0); the badge is refreshed. Returns
    // the gold gained (gold minus the own gold held before).
    std::int64_t takeTaskBonus(std::int64_t taskId, std::int64_t gold);

    TaskListCallback taskListCallback;    // the waiting task-list request
    TaskBonusCallback taskBonusCallback;  // the waiting claim

protected:
    // Adds this feature's handlers (the daily refresh notice included) to the tables of `Net`
    // and points the login road's task-list hook and the task loader's merge hook here;
    // called by initMsgFun.
    void initTaskMsgFun();

private:
    void recount(nlohmann::json& record);
    void regroup();
    void refreshBadge();
};
