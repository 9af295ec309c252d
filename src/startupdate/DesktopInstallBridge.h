#pragma once
// The desktop's stand-in for the Android host class "common/InstallApkBridge", scripted on the
// desktop host: downFile downloads the URL into the writable folder "apk/" and answers once,
// later, with {status 1, filePath} or {status 0}; openFile is only recorded by the host.

#include <engine/NativeHost.h>

namespace startupdate {

inline constexpr const char* kApkFolder = "apk/";

void installDesktopInstallBridge(engine::DesktopNativeHost& host);

}  // namespace startupdate
