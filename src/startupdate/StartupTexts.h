/*
 * Gathers fixed texts and event names as compile-time string views over literals, so they need no
 * loading and stay valid for the whole run. Being inline, they can be included in many source
 * files and remain one definition. Code that needs a std::string builds one from the view, as the
 * splash does for its labels.
 */
#pragma once
// The texts of the start-up screens (splash, version check, installer) and the event names
// of the start-up chain. They are loaded with the splash and read by the update screens.

#include <array>
#include <string_view>

namespace LoadingLanguage {

// Numbered texts 1 to 3; no screen shows them.
inline constexpr std::array<std::string_view, 3> numbered = {"正在加载游戏资源", "正在加载配置文件", "正在加载更新文件"};

// The splash appends the percentage directly, giving "下载更新42%".
inline constexpr std::string_view UPDATEING = "下载更新";
inline constexpr std::string_view FORCE_UPDATE = "该版本需要强制更新";
inline constexpr std::string_view RESTAR_AFTER_UPDATE = "本次更新需要重新启动";
inline constexpr std::string_view RECONNECT_SERVER = "网络状况不好，正在尝试重连!";
inline constexpr std::string_view CUR_CONNECT_TYPE = "当前网络状态网络:";
// Labels the exit prompt's yellow button; the next two are the choices for its green one.
inline constexpr std::string_view EXIT_GAME = "退出游戏";
inline constexpr std::string_view CONTIUNUE_UPDATE = "继续更新";
inline constexpr std::string_view CONTIUNUE_LOGIN = "继续登录";
inline constexpr std::string_view OK = "确 定";
// This question goes with CONTIUNUE_UPDATE and the next with CONTIUNUE_LOGIN; the splash picks
// both by the same test.
inline constexpr std::string_view IN_UPDATEING = "正在加载游戏更新,是否确认退出游戏";
inline constexpr std::string_view IN_LOGINING = "正在登录中,是否确认退出游戏";
inline constexpr std::string_view NEED_UPDATE1 = "您的版本已经不支持，请您升级";
// Version and size are part of the literal; nothing is filled in.
inline constexpr std::string_view NEED_UPDATE2 = "最新版本:1.0.2，更新包大小:13M字节";
inline constexpr std::string_view NEED_UPDATE3 = "最新娱乐场，火爆来袭，够胆你就来";
inline constexpr std::string_view OPENING_APK_FILE = "正在打开安装文件";
inline constexpr std::string_view PROGRESS_START = "开始连接服务器";
inline constexpr std::string_view PROGRESS_CONNECT_SUCCESS = "开始登录";
inline constexpr std::string_view PROGRESS_LOGIN_SUCCESS = "登录成功";
inline constexpr std::string_view PROGRESS_ERROR = "连接服务器失败";
inline constexpr std::string_view UPDATE_FAILED = "网络状况不好，更新失败!";

}  // namespace LoadingLanguage

// Index 0 holds attempt 1/3, so attempt n is at n - 1.
inline constexpr std::array<std::string_view, 3> LoginErrorLanguage = {
    "重新尝试连接服务器 1/3", "重新尝试连接服务器 2/3", "重新尝试连接服务器 3/3"};
// The status text the splash starts with in ordinary mode, declared outside LoadingLanguage.
inline constexpr std::string_view defaultLanguage = "正在连接";

// Event names of the start-up chain's event sources.
namespace UpdateEvent {
inline constexpr std::string_view TASKEVENT = "taskevent";
inline constexpr std::string_view ENTRYEVENT = "entryevent";
inline constexpr std::string_view FRIENDEVENT = "friendevent";
inline constexpr std::string_view GIFTEVENT = "giftevent";
inline constexpr std::string_view TASK_FINISH_EVENT = "task_finish_event";
// The value has an underscore that the constant's name lacks, so use the constant and do not
// retype the text.
inline constexpr std::string_view EXCHANGEEVENT = "exchange_event";
inline constexpr std::string_view LOTTERYEVENT = "lottery_event";
inline constexpr std::string_view LOGIN_EVENT = "login_event";
inline constexpr std::string_view LOGIN_ERROR_EVENT = "login_error_event";
inline constexpr std::string_view CONNECT_ERROR_EVENT = "connect_error_event";
inline constexpr std::string_view TABLE_ERROR_EVENT = "table_error_event";
inline constexpr std::string_view GUEST_ERROR_EVENT = "guest_error_event";
}  // namespace UpdateEvent
