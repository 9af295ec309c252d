/*
 * Describes the machine the program runs on: host name, language and the folder it may write to.
 * reset() fills the fields from the system, with fixed values where it gives none.
 */
#include "engine/Device.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "engine/FileUtils.h"

namespace engine {

namespace {

std::string localeLanguage() {
    // The first variable that is set and not empty decides, even if it names no language:
    // "de_DE.UTF-8" gives "de", while LC_ALL=C gives "en" whatever LANG says.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string code;
        for (const char* p = value; *p && std::isalpha(static_cast<unsigned char>(*p)) && code.size() < 2; ++p)
            code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        // "C" and "POSIX" name no language.
        if (code.size() == 2 && code != "po") return code;
        break;
    }
    return "en";
}

std::string hostName() {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || !buffer[0]) return "desktop";
    return buffer;
}

}  // namespace

Device& Device::shared() {
    static Device device;
    return device;
}

std::string Device::writablePath() const { return FileUtils::shared().writablePath(); }

void Device::reset() {
    platform_ = "linux";
    model_ = "desktop";
    name_ = hostName();
    language_ = localeLanguage();
}

}  // namespace engine
