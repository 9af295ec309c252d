/*
 * Reads and writes small values through one store, opened on first use, and keeps copies of them
 * in `game`. The settings getter rebuilds the whole copy from the store, while the setter writes
 * the store first and then changes the one entry in the copy. Numbers are checked for their type
 * after reading, and a failed write is logged.
 */
#include "utils/UserSettings.h"

#include <cmath>
#include <memory>
#include <utility>

#include <engine/FileUtils.h>
#include <engine/Json.h>
#include <engine/Log.h>

#include "config.h"
#include "const.h"
#include "game.h"
#include "libs/GameState.h"

namespace utils {
namespace {

using nlohmann::json;

// Settings that read as on (or as a mode) when never stored.
const std::pair<const char*, json> kSettingDefaults[] = {
    {"enableEffect", true},
    {"enableBgMusic", true},
    {"enableLoginBroadcast", true},
    {"tuoguanIndex", 2},
};

}  // namespace

GameState& userDefault() {
    if (!game.UserDefault) {
        game.UserDefault =
            std::make_unique<GameState>(engine::FileUtils::shared().writablePath() + "userDefault.txt");
    }
    return *game.UserDefault;
}

json getAllSettings() {
    json settings = userDefault().getAllByPrefix(SETTING_PREFIX);
    if (!settings.is_object()) settings = json::object();
    // A stored null counts as absent and takes the default too.
    for (const auto& [name, fallback] : kSettingDefaults) {
        if (!settings.contains(name) || settings[name].is_null()) settings[name] = fallback;
    }
    game.setting = settings;
    return settings;
}

bool setSetting(std::string_view name, json value) {
    const std::string key = std::string(SETTING_PREFIX) + std::string(name);
    const bool stored = userDefault().set(key, value);
    if (!stored) {
        ENGINE_LOG(Warn) << "setting " << name << " was not stored";
    }
    if (!game.setting.is_object()) game.setting = json::object();
    // A null value drops the entry from the copy, so the name has no default there until
    // getAllSettings runs again.
    if (value.is_null()) {
        game.setting.erase(std::string(name));
    } else {
        game.setting[std::string(name)] = std::move(value);
    }
    return stored;
}

std::int64_t getNoticeTs() {
    const json ts = userDefault().get("notice.ts", 0);
    // Rounding comes before the whole part is taken, so 12.6 gives 13. Text or a value without a
    // whole part gives 0.
    return ts.is_number() ? engine::wholePart(std::round(ts.get<double>())).value_or(0) : 0;
}

int getExtensionCode() {
    const json code = userDefault().get("game.excode", 0);
    game.isFillIncode = code.is_number() ? engine::wholeNumberAs<int>(code).value_or(0) : 0;
    return game.isFillIncode;
}

void setExtensionCode() {
    if (!userDefault().set("game.excode", game.isFillIncode)) {
        ENGINE_LOG(Warn) << "game.excode was not stored";
    }
}

std::string getFullVersionDesc() {
    return VERSION_HOST + "_" + std::to_string(GAME_CHANNEL_ID) + "_" + std::to_string(SCRIPT_VERSION_ID) + "_" +
           game.VerType;
}

}  // namespace utils
