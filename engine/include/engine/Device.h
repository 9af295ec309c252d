#pragma once
// What the client knows of the device it runs on. On the desktop every value is a setting
// (tests set the platform to "android" or "ios" to run those paths); reset() brings back
// the desktop defaults.

#include <string>

namespace engine {

class Device {
public:
    static Device& shared();

    // "linux" on the desktop; "android" or "ios" when set so.
    const std::string& platform() const { return platform_; }
    void setPlatform(std::string platform) { platform_ = std::move(platform); }
    bool isAndroid() const { return platform_ == "android"; }
    bool isIOS() const { return platform_ == "ios"; }

    const std::string& model() const { return model_; }
    void setModel(std::string model) { model_ = std::move(model); }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Two-letter language code ("zh", "en"); on the desktop taken from the locale.
    const std::string& language() const { return language_; }
    void setLanguage(std::string language) { language_ = std::move(language); }

    // The writable folder (FileUtils decides it; its override is the setting).
    std::string writablePath() const;

    void reset();

private:
    Device() { reset(); }

    std::string platform_, model_, name_, language_;
};

}  // namespace engine
