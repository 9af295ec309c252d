/*
 * Answers the updater's questions about the device and holds the one alert that can be open at a
 * time. Host questions go through ask(), which picks the Android or iOS form of the call. Alerts
 * live in a shared state apart from whoever draws them, so one can be raised before a presenter
 * exists and is handed over when it arrives.
 */
#include "loader/LoadDevice.h"

#include <memory>
#include <optional>

#include <engine/Device.h>
#include <engine/FileUtils.h>
#include <engine/NativeHost.h>

#include "loader/LoaderFile.h"

namespace loader_device {
namespace {

struct AlertState {
    std::optional<Alert> open;
    AlertPresenter presenter;
};

AlertState& alerts() {
    static AlertState state;
    return state;
}

engine::NativeResult call(engine::NativeHost* host, const JavaCallParams& p) {
    if (!host) return {};
    engine::NativeArgs args;
    // Android arguments are positional and matched by the signature, whereas the iOS form below
    // passes name and value pairs.
    for (const auto& value : p.args) args.emplace_back(value);
    return host->callStaticMethod(p.className, p.method, args, p.signature);
}

engine::NativeResult call(engine::NativeHost* host, const OcCallParams& p) {
    if (!host) return {};
    engine::NativeRecord args;
    for (const auto& [name, value] : p.args.items()) args.emplace_back(name, engine::NativeArg(value));
    return host->callStaticMethod(p.className, p.method, args);
}

engine::NativeResult ask(engine::NativeHost* host, const JavaCallParams& android, const OcCallParams& ios) {
    if (isAndroid()) return call(host, android);
    if (isIOS()) return call(host, ios);
    // Other platforms get a default-made result, the same as a missing host.
    return {};
}

}  // namespace

std::string platform() {
    static const char* const kKnown[] = {"android", "ios", "windows", "mac", "winrt", "wp8"};
    const std::string& name = engine::Device::shared().platform();
    for (const char* known : kKnown)
        if (name == known) return name;
    return "unknown";
}

bool isAndroid() { return engine::Device::shared().isAndroid(); }
bool isIOS() { return engine::Device::shared().isIOS(); }

std::string model() {
    if (!isIOS()) return "";
    // An iOS model without "iPad" in its name counts as a phone, an iPod included.
    return engine::Device::shared().model().find("iPad") != std::string::npos ? "ipad" : "iphone";
}

std::string language() { return engine::Device::shared().language(); }
std::string writablePath() { return engine::FileUtils::shared().writablePath(); }

long long getChannelId(engine::NativeHost* host, const JavaCallParams& android, const OcCallParams& ios) {
    const engine::NativeResult answer = ask(host, android, ios);
    if (!answer.ok) return 0;
    // The text "12" gives 12. A result of 0 does not tell a failed call from a host that answered
    // 0.
    return loader_file::checkint(answer.value);
}

std::string getEnvId(engine::NativeHost* host, const JavaCallParams& android, const OcCallParams& ios) {
    const engine::NativeResult answer = ask(host, android, ios);
    return answer.ok && answer.value.is_string() ? answer.value.get<std::string>() : std::string();
}

void setAlertPresenter(AlertPresenter presenter) {
    alerts().presenter = std::move(presenter);
    // Removing the presenter leaves the alert open, so the next presenter draws it again.
    if (alerts().presenter && alerts().open) alerts().presenter(&*alerts().open);
}

void showAlert(Alert alert) {
    // An alert already open is replaced, and its listener is dropped without being called.
    alerts().open = std::move(alert);
    if (alerts().presenter) alerts().presenter(&*alerts().open);
}

void cancelAlert() {
    if (!alerts().open) return;
    // Cleared before the presenter is told, so openAlert() already gives nullptr during that call.
    // The listener is not called.
    alerts().open.reset();
    if (alerts().presenter) alerts().presenter(nullptr);
}

const Alert* openAlert() { return alerts().open ? &*alerts().open : nullptr; }

bool pressAlertButton(int buttonIndex) {
    if (!alerts().open || buttonIndex < 1 || buttonIndex > static_cast<int>(alerts().open->buttons.size()))
        return false;
    // The listener is moved out because cancelAlert() destroys the alert. It runs last so that it
    // can open a new alert without having that one taken down. With two buttons, 1 and 2 get here,
    // while 0 and 3 are refused above.
    auto listener = std::move(alerts().open->listener);
    cancelAlert();
    if (listener) listener(buttonIndex);
    return true;
}

void reset() { alerts() = {}; }

}  // namespace loader_device
