/*
 * Supplies the task list and the range-checked card type lookup. defaultTaskInfo keeps one
 * unchanging list, and TASKINFO starts as a copy of it that reset copies afresh, so changes to
 * TASKINFO do not reach the defaults.
 */
#include "Constants.h"

namespace Constants {

std::optional<int> clientCardType(int slotCardType) {
    // Type 3 reads entry 2 and gives 5; types 0 and 14 give nothing. Types 7 to 9 give 0, which is
    // a found value, so test the optional itself and not its number.
    if (slotCardType < 1 || slotCardType > static_cast<int>(CARD_TYPE.size())) return std::nullopt;
    return CARD_TYPE[static_cast<std::size_t>(slotCardType - 1)];
}

const std::vector<TaskInfo>& defaultTaskInfo() {
    // Built on the first call, so it is ready even while globals are being initialised. Rows fill
    // TaskInfo by position: a field inserted there shifts the values here.
    static const std::vector<TaskInfo> tasks = {
        {1, 1000, 1, 2, 1, "上传头像", "在个人信息面板上传头像", 0, 0, 1, 1000, "texture/task/task_11.png"},
        {2, 1001, 1, 5, 1, "大家听我说", "发送1次大喇叭", 0, 0, 1, 3000, "texture/task/task_3.png"},
        {3, 1100, 2, 6, 1, "首胜", "任意场赢1局", 0, 0, 1, 50, "texture/task/task_2.png"},
        {4, 1101, 2, 6, 5, "小胜", "任意场赢5局", 0, 0, 5, 250, "texture/task/task_2.png"},
        {5, 1102, 2, 6, 15, "好运连连", "任意场赢15局", 0, 0, 15, 750, "texture/task/task_2.png"},
        {6, 1103, 2, 6, 30, "天官赐福", "任意场赢30局", 0, 0, 30, 1500, "texture/task/task_2.png"},
        {7, 1104, 2, 7, 10, "过把瘾", "任意场对战10局", 0, 0, 10, 100, "texture/task/task_1.png"},
        {8, 1105, 2, 7, 50, "每日消遣", "任意场对战50局", 0, 0, 50, 500, "texture/task/task_1.png"},
        {9, 1106, 2, 7, 90, "大师玩家", "任意场对战90局", 0, 0, 90, 900, "texture/task/task_1.png"},
        {10, 1107, 2, 7, 120, "职业玩家", "任意场对战120局", 0, 0, 120, 1200, "texture/task/task_1.png"},
        {11, 1200, 3, 1, 1, "通杀", "玩牌时，获得豹子1次", 0, 0, 1, 1000, "texture/task/task_8.png"},
        {12, 1201, 3, 4, 1, "百无禁忌", "玩牌时，获得顺金1次", 0, 0, 1, 1000, "texture/task/task_8.png"},
        {13, 1202, 3, 9, 1000, "百夫长", "初级场胜利达到1000场", 0, 0, 1000, 12000, "texture/task/task_5.png"},
        {14, 1203, 3, 10, 1000, "千人斩", "中级场胜利达到1000场", 0, 0, 1000, 40000, "texture/task/task_5.png"},
        {15, 1204, 3, 11, 1000, "万人敌", "高级场胜利达到1000场", 0, 0, 1000, 200000, "texture/task/task_5.png"},
        {16, 1205, 3, 8, 10000, "常胜将军", "胜利达到10000场", 0, 0, 10000, 150000, "texture/task/task_8.png"},
        {20, 1002, 1, 3, 1, "绑定帐号", "在个人信息面板上绑定帐号", 0, 0, 1, 3000, "texture/task/task_bind.png"},
    };
    return tasks;
}

std::vector<TaskInfo> TASKINFO = defaultTaskInfo();

// Replaces the whole list, so references to its old elements must not be used afterwards.
void reset() { TASKINFO = defaultTaskInfo(); }

}  // namespace Constants
