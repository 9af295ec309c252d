/*
 * Holds the start-up settings that can change at run time and assembles the record the updater
 * starts from. startupParams() fills that record from the constants and paths, and
 * missingStartupMembers() checks such a record for gaps.
 */
#include "config.h"

#include <engine/FileUtils.h>

float CONFIG_SCREEN_WIDTH = 800;
std::string VERSION_HOST = "2.2";
int GAME_CHANNEL_ID = 1;

std::string DATA_PATH() { return engine::FileUtils::shared().writablePath() + ".data/"; }

std::string UPDATE_PATH() { return DATA_PATH() + ".loader/"; }

// The Java signatures must match the arguments: "()I" takes nothing and returns an int, while the
// other takes one string and returns a string.
LoadAppParams startupParams() {
    LoadAppParams params;
    params.app_entrance = std::string(GAME_ENTRANCE);
    params.work_path = UPDATE_PATH();
    for (std::string_view zip : PRE_LOAD_ZIPS) params.preload_zips.emplace_back(zip);
    params.design_width = DESIGN_WIDTH;
    params.design_height = DESIGN_HEIGHT;
    params.seconds = UPDATE_SECONDS;
    params.java_channel_params = {"common/Bridge", "getChannelId", nlohmann::json::array(), "()I"};
    params.java_env_params = {"common/Bridge", "getMetaData", nlohmann::json::array({"VerType"}),
                              "(Ljava/lang/String;)Ljava/lang/String;"};
    params.oc_channel_params = {"iOSBridge", "getNativeInfo", {{"key", "ChannelID"}}};
    params.oc_env_params = {"iOSBridge", "getNativeInfo", {{"key", "VerType"}}};
    return params;
}

// Checks every member instead of stopping at the first gap, so the result lists them all in this
// order; an empty result means complete.
std::vector<std::string> missingStartupMembers(const LoadAppParams& p) {
    std::vector<std::string> missing;
    auto need = [&](bool present, const char* name) {
        if (!present) missing.emplace_back(name);
    };
    // Class and method alone decide; arguments and signature aren't checked.
    auto call = [](const auto& c) { return !c.className.empty() && !c.method.empty(); };
    need(!p.app_entrance.empty(), "app_entrance");
    need(!p.work_path.empty(), "work_path");
    need(!p.preload_zips.empty(), "preload_zips");
    need(p.design_width > 0, "design_width");
    need(p.design_height > 0, "design_height");
    need(p.seconds > 0, "seconds");
    need(call(p.java_channel_params), "java_channel_params");
    need(call(p.java_env_params), "java_env_params");
    need(call(p.oc_channel_params), "oc_channel_params");
    need(call(p.oc_env_params), "oc_env_params");
    return missing;
}

// Repeats the initial values above, so both places must change together.
void resetConfig() {
    CONFIG_SCREEN_WIDTH = 800;
    VERSION_HOST = "2.2";
    GAME_CHANNEL_ID = 1;
}
