/*
 * Registers two handlers on the desktop host. The download handler returns at once, and the
 * outcome goes to the call's first callback as a small JSON text, built by the same helper for
 * success and failure.
 */
#include "startupdate/DesktopInstallBridge.h"

#include <string>

#include <engine/FileUtils.h>
#include <engine/ZipArchive.h>

#include "framework_extend/native.h"
#include "tq_framework/net/HTTP.h"

namespace startupdate {
namespace {

constexpr const char* kFallbackName = "update.apk";
constexpr double kDownloadTimeout = 600;

// The last segment of the URL's path, when it is a plain file name.
std::string fileNameOf(const std::string& url) {
    // The query and fragment go first, so a slash inside them is not taken for a path separator:
    // "dl/game.apk?from=a/b" gives "game.apk".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash leaves an empty name and takes the fallback, as does one with a
    // colon or one the engine rejects as a relative path.
    if (name.empty() || name.find(':') != std::string::npos || !engine::isSafeRelativePath(name)) return kFallbackName;
    return name;
}

std::string answer(int status, const std::string& path = {}) {
    nlohmann::json record = {{"status", status}};
    if (status != 0) record["filePath"] = path;
    return record.dump();
}

}  // namespace

void installDesktopInstallBridge(engine::DesktopNativeHost& host) {
    const std::string bridge = native::hostClass("InstallApkBridge");
    host.script(bridge, "downFile", [](const engine::NativeCall& call) {
        const std::string url = call.args.is_array() && !call.args.empty() && call.args[0].is_string()
                                    ? call.args[0].get<std::string>()
                                    : std::string();
        // Held by value in both lambdas below, since they can run after this handler has returned.
        // It is null when the call brought no callback.
        engine::NativeCallback done = call.callbacks.empty() ? nullptr : call.callbacks[0];
        engine::FileUtils& files = engine::FileUtils::shared();
        const std::string folder = files.writablePath() + kApkFolder;
        files.createDirectories(folder);
        const std::string target = folder + fileNameOf(url);
        tq::HTTP::download(
            url, target,
            [done](const std::string& file) {
                if (done) done(answer(1, file));
            },
            [done](long, int, const std::string&) {
                if (done) done(answer(0));
            },
            kDownloadTimeout);
        // This result only acknowledges the call; it says nothing about the download.
        return engine::NativeResult{true, nullptr};
    });
    host.script(bridge, "openFile", [](const engine::NativeCall&) { return engine::NativeResult{true, nullptr}; });
}

}  // namespace startupdate
