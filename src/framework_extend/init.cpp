/*
 * Runs the installers that other modules have put into slots, in the fixed order of the step list.
 * setInstaller must therefore be called before init, which skips steps meant for another platform
 * and steps with an empty slot. The slots and the finished flag last for the whole run until reset
 * clears both.
 */
#include "framework_extend/init.h"

#include <map>

#include "engine/Device.h"
#include "engine/Log.h"

namespace framework_extend {
namespace {

// Made on first use, so an installer can be set even while another source file's static objects
// are being built.
std::map<StartupStep, std::function<void()>>& installers() {
    static std::map<StartupStep, std::function<void()>> slots;
    return slots;
}

bool initialised = false;

// Desktop means neither Android nor iOS, so iOS runs just the steps marked Any.
bool runsHere(StepPlatform platform, const engine::Device& device) {
    switch (platform) {
        case StepPlatform::Any: return true;
        case StepPlatform::Android: return device.isAndroid();
        case StepPlatform::Desktop: return !device.isAndroid() && !device.isIOS();
    }
    return false;
}

}  // namespace

// The order of this list decides the order of the run; the map of installers is used for lookup
// alone.
const std::vector<StepInfo>& startupSteps() {
    static const std::vector<StepInfo> steps = {
        {StartupStep::AndroidStaticBridge, "android static bridge", StepPlatform::Android},
        {StartupStep::NodeHelpers, "node helpers", StepPlatform::Any},
        {StartupStep::NetworkHelpers, "network helpers", StepPlatform::Any},
        {StartupStep::StringHelpers, "string helpers", StepPlatform::Any},
        {StartupStep::GlobalTables, "global tables", StepPlatform::Any},
        {StartupStep::NativePlaceholder, "native placeholder", StepPlatform::Any},
        {StartupStep::DesktopDefinitions, "desktop definitions", StepPlatform::Desktop},
        {StartupStep::DevicePaths, "device paths", StepPlatform::Any},
        {StartupStep::AndroidDefinitions, "android definitions", StepPlatform::Android},
        {StartupStep::DeviceName, "device name", StepPlatform::Any},
        {StartupStep::Bridge, "bridge", StepPlatform::Any},
        {StartupStep::ArchiveExtraction, "archive extraction", StepPlatform::Any},
    };
    return steps;
}

// A later installer for the same step replaces the earlier one. One set after init has run is kept
// but not called until reset is followed by a new init, and reset forgets it too unless it is set
// again.
void setInstaller(StartupStep step, std::function<void()> installer) { installers()[step] = std::move(installer); }

void init() {
    if (initialised) return;
    // Set before the steps run, so an installer that calls init itself returns at once instead of
    // starting the steps again. isInitialised is therefore already true while they run.
    initialised = true;
    const auto& device = engine::Device::shared();
    for (const auto& info : startupSteps()) {
        if (!runsHere(info.platform, device)) continue;
        auto it = installers().find(info.step);
        if (it == installers().end() || !it->second) continue;
        ENGINE_LOG(Debug) << "extension start-up: " << info.name;
        it->second();
    }
}

bool isInitialised() { return initialised; }

void reset() {
    installers().clear();
    initialised = false;
}

}  // namespace framework_extend
