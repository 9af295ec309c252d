#pragma once
// The installer package of a full-package update, through the Android host class
// "common/InstallApkBridge": its download, the reuse of a package stored earlier for the same
// version, and handing a checked package to the system installer. Every check of a package
// compares its MD5 with `strong_md5` of the kept version answer (`respData` of `game`).
//
// User defaults: "apkFilePath" (the downloaded package) and "apkFileHost" (the version it is).

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace utils {

inline constexpr const char* kInstallBridge = "InstallApkBridge";
inline constexpr const char* kApkPathKey = "apkFilePath";
inline constexpr const char* kApkHostKey = "apkFileHost";
inline constexpr const char* kWrongMd5Report = "wrong md5Code in md5ApkCode";
inline constexpr const char* kNoInstallFile = "找不到该安装文件";
inline constexpr double kReopenGuardSeconds = 2;
inline constexpr double kLobbyButtonDelay = 0.5;

// A flag of the version answer: off when absent, false, 0, "0" or ""; on otherwise.
bool flagOn(const nlohmann::json& value);

// Gets the package of the kept answer: done(1) when a valid package is at hand or has been
// downloaded, done(0) when the download failed. Nothing while a download runs. iOS opens the
// link instead; other platforms but Android do nothing. With checkOnly no download starts.
void downNowHostApk(std::function<void(int status)> done, bool checkOnly = false);
// Android: the host downloads `url` and answers once {status, filePath}; a status other than
// 0 with a file path stores the path. done(status) follows either way; an answer that is not
// such a record counts as status 0.
void downFileByJava(const std::string& url, std::function<void(int status)> done);
// Checks the package against the kept answer and hands it to the installer; a second start
// within two seconds only shows "正在打开安装文件".
void openFileByJava(const std::string& path);

// Where iOS sends the package link; by default into the log.
std::function<void(const std::string& url)>& openUrlHook();
void resetInstaller();  // tests

}  // namespace utils
