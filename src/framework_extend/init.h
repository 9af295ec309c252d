#pragma once
// Start-up of the engine extension layer: the client's additions to the platform, installed
// before anything else of the client runs (after the platform, before the in-app purchase
// store and the maker's framework).
//
// The steps run in a fixed order. Those that need a module of their own (the native bridge
// and device tables, the network and file helpers) are slots that the module fills with
// setInstaller; a step whose slot is empty is passed over. Node timers, the string helpers
// and the display additions are compiled in and need no installing.

#include <functional>
#include <string_view>
#include <vector>

namespace framework_extend {

enum class StartupStep {
    AndroidStaticBridge,  // Android: the platform's static-method bridge
    NodeHelpers,          // node timers and button delay
    NetworkHelpers,       // download, image and upload helpers; makes `fs` and the image cache folder
    StringHelpers,        // string and table helpers
    GlobalTables,         // `scheduler`, `display` (scene switching, label factory, group switch), `http`
    NativePlaceholder,    // `native` when absent, with the "not support this platform" callStaticMethod
    DesktopDefinitions,   // desktop: the desktop native and device definitions
    DevicePaths,          // writable, external and documents folders, the device id query and id
    AndroidDefinitions,   // Android: the Android native and device definitions (external folder)
    DeviceName,           // the device name query
    Bridge,               // `bridge` when absent
    ArchiveExtraction,    // the host's zip routine when the platform has no archive extraction
};

// Where a step runs: every platform, only on Android, or only on the desktop build.
enum class StepPlatform { Any, Android, Desktop };

struct StepInfo {
    StartupStep step;
    std::string_view name;
    StepPlatform platform;
};

// The steps in the order init() runs them.
const std::vector<StepInfo>& startupSteps();

void setInstaller(StartupStep step, std::function<void()> installer);

// Runs the steps of the current platform (engine::Device) in order, each once per run:
// a second call does nothing until reset().
void init();
bool isInitialised();
// Forgets the installers and the finished run (tests).
void reset();

}  // namespace framework_extend
