#pragma once
// The updater's device module: what it needs of the device before any game code runs. The
// platform is engine::Device's. The native alert is drawn by whoever presents it (the loading
// scene); the listener gets the 1-based number of the pressed button.

#include <functional>
#include <string>
#include <vector>

#include "config.h"

namespace engine {
class NativeHost;
}

namespace loader_device {

// "android", "ios", "windows", "mac", "winrt", "wp8", else "unknown".
std::string platform();
bool isAndroid();
bool isIOS();
// "iphone" or "ipad" on iOS, else "".
std::string model();
std::string language();
std::string writablePath();
inline constexpr char kDirectorySeparator = '/';
inline constexpr char kPathSeparator = ':';

// The channel id by the platform's call: a text is read as a number rounded to the nearest
// whole; a failed call, an unreadable answer or another platform give 0.
long long getChannelId(engine::NativeHost* host, const JavaCallParams& android, const OcCallParams& ios);
// The environment letter the host gives; "" on other platforms or when the call fails.
std::string getEnvId(engine::NativeHost* host, const JavaCallParams& android, const OcCallParams& ios);

struct Alert {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    std::function<void(int buttonIndex)> listener;
};
// Who draws alerts: called with the alert to show, or with nothing to take it down.
using AlertPresenter = std::function<void(const Alert* alert)>;
void setAlertPresenter(AlertPresenter presenter);
void showAlert(Alert alert);
void cancelAlert();
// The alert that is open, or nullptr.
const Alert* openAlert();
// Closes the open alert and tells its listener the button (1-based). False when none is open
// or there is no such button.
bool pressAlertButton(int buttonIndex);

void reset();  // tests

}  // namespace loader_device
