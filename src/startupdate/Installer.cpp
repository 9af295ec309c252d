/*
 * Finds, downloads and opens the installer package described by the version answer in
 * `game.respData`. A request first tries the path kept in the user defaults, then one already in
 * `game.apkFilePath`, and only then asks the Android host for a download, whose success is written
 * to both places. `inLoadApk` spans the download and blocks further requests until finish() clears
 * it. Opening is a separate call that checks the file's digest afresh.
 */
#include "startupdate/Installer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include <engine/Device.h>
#include <engine/Director.h>
#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>
#include <engine/Md5.h>

#include "Constants.h"
#include "framework_extend/native.h"
#include "game.h"
#include "libs/GameState.h"
#include "startupdate/StartupTexts.h"
#include "utils/LogPost.h"
#include "utils/Toast.h"
#include "utils/UserSettings.h"

namespace utils {
namespace {

// A record that is no object, or a value that is no string, reads as empty text, so callers need
// only test for empty.
std::string field(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) return {};
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The file is there and its digest is the answer's; no digest in the answer matches nothing.
bool matchesAnswer(const std::string& path) {
    // Only the expected value is lowercased, so a match relies on the computed digest being
    // lowercase hex.
    const std::string expected = lower(field(game.respData, "strong_md5"));
    if (path.empty() || expected.empty()) return false;
    if (!engine::FileUtils::shared().exists(path)) return false;
    const std::optional<std::string> digest = engine::md5HexOfFile(path);
    return digest && *digest == expected;
}

bool isForced(const nlohmann::json& answer) {
    if (!answer.is_object()) return false;
    auto it = answer.find("strong_flag");
    return it != answer.end() && flagOn(*it);
}

// Clears the flag before `done` runs, so `done` may itself start a new request. A non-zero status
// also sets `addUpdateAnim`; for an unforced update in the hall, the current layer's
// addUpdateAnim() follows half a second later.
void finish(const std::function<void(int)>& done, int status) {
    game.inLoadApk = false;
    if (done) done(status);
    if (status == 0) return;
    game.addUpdateAnim = true;
    if (isForced(game.respData) || game.currentScene != Constants::GAME_STATE::IN_HALL) return;
    engine::Director::instance().scheduler().scheduleOnce(
        [] {
            // The hall may have been left during the delay, so scene and layer are tested again.
            if (game.currentScene == Constants::GAME_STATE::IN_HALL && game.curLayer) game.curLayer->addUpdateAnim();
        },
        kLobbyButtonDelay);
}

}  // namespace

bool flagOn(const nlohmann::json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Just "0" and the empty text are off: "false" and "00" both count as on.
        return !text.empty() && text != "0";
    }
    return true;
}

std::function<void(const std::string&)>& openUrlHook() {
    static std::function<void(const std::string&)> hook = [](const std::string& url) {
        ENGINE_LOG(Info) << "open " << url;
    };
    return hook;
}

void resetInstaller() {
    openUrlHook() = [](const std::string& url) { ENGINE_LOG(Info) << "open " << url; };
}

// `done` stays uncalled while a download runs, on iOS, and when checkOnly finds no package, so a
// caller must not wait for it there.
void downNowHostApk(std::function<void(int)> done, bool checkOnly) {
    if (game.inLoadApk) return;
    engine::Device& device = engine::Device::shared();
    if (device.isIOS()) {
        const std::string link = field(game.respData, "strong_src");
        if (!link.empty() && openUrlHook()) openUrlHook()(link);
        return;
    }
    if (!device.isAndroid()) return;

    GameState& defaults = userDefault();
    const std::string host = field(game.respData, "host");
    const nlohmann::json storedHost = defaults.get(kApkHostKey);
    const nlohmann::json storedPath = defaults.get(kApkPathKey);
    // The stored path is looked at only if it was saved for the same `host` value as the current
    // answer's.
    if (!host.empty() && storedHost.is_string() && storedHost.get<std::string>() == host && !storedPath.is_null()) {
        const std::string path = storedPath.is_string() ? storedPath.get<std::string>() : std::string();
        if (matchesAnswer(path)) {
            game.apkFilePath = path;
        } else {
            // With the path nulled, the test above skips it next time, so one bad package is not
            // reported again and again. The path in `game` is cleared only when it names the same
            // file.
            defaults.set(kApkPathKey, nullptr);
            if (game.apkFilePath == path) game.apkFilePath.clear();
            postError(kWrongMd5Report);
        }
    }
    if (!game.apkFilePath.empty()) {
        finish(done, 1);
        return;
    }
    if (checkOnly) return;
    game.inLoadApk = true;
    downFileByJava(field(game.respData, "strong_src"), [done](int status) { finish(done, status); });
}

void downFileByJava(const std::string& url, std::function<void(int)> done) {
    if (!engine::Device::shared().isAndroid()) return;
    // Held by pointer, so copies of the handler share one flag and `done` runs at most once.
    auto answered = std::make_shared<bool>(false);
    engine::NativeArgs args{url, [done, answered](const nlohmann::json& answer) {
                                if (*answered) return;  // the host answers once
                                *answered = true;
                                const nlohmann::json reply =
                                    engine::readJson(native::answerText(answer));
                                int status = 0;
                                std::string path;
                                if (reply.is_object()) {
                                    status = engine::wholeNumberAs<int>(reply.value("status", nlohmann::json())).value_or(0);
                                    path = field(reply, "filePath");
                                }
                                // A success without a file is no package.
                                if (path.empty()) status = 0;
                                if (status != 0) {
                                    game.apkFilePath = path;
                                    userDefault().set(kApkPathKey, path);
                                    const std::string host = field(game.respData, "host");
                                    if (!host.empty()) userDefault().set(kApkHostKey, host);
                                }
                                if (done) done(status);
                            }};
    native::callStaticMethod(kInstallBridge, "downFile", args, {}, "(Ljava/lang/String;I)V");
}

void openFileByJava(const std::string& path) {
    if (!matchesAnswer(path)) {
        postError(kWrongMd5Report);
        showToast(kNoInstallFile);
        return;
    }
    // Whole seconds are compared: a start at 10.2 is kept as 10, so a tap at 11.9 is refused (10 >
    // 9) and one at 12.0 passes. A refused tap leaves the kept time unchanged.
    const double now = std::floor(engine::Director::instance().scheduler().now());
    if (game.openApkFileTime && *game.openApkFileTime > now - kReopenGuardSeconds) {
        showToast(std::string(LoadingLanguage::OPENING_APK_FILE));
        return;
    }
    game.openApkFileTime = now;
    native::callStaticMethod(kInstallBridge, "openFile", engine::NativeArgs{path}, {}, "(Ljava/lang/String;)V");
}

}  // namespace utils
