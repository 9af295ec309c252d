#pragma once
// Base configuration, read once at entry: debug switches, the screen, the frame rate, the game
// and channel ids, the installed version and where the updater works. GAME_CHANNEL_ID and
// VERSION_HOST start at their built-in values and are settled from the native host at start-up.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

inline constexpr int DEBUG = 0;  // above 0 the updater also appends its steps to "loader.txt"
inline constexpr bool DEBUG_FPS = false;
inline constexpr bool DEBUG_MEM = false;
inline constexpr bool LOAD_DEPRECATED_API = false;
inline constexpr bool LOAD_SHORTCODES_API = true;

inline constexpr std::string_view CONFIG_SCREEN_ORIENTATION = "landscape";
inline constexpr int CONFIG_SCREEN_HEIGHT = 480;
inline constexpr int CONFIG_SCREEN_WIDTH_R = 800;  // the design width before the screen fit
inline constexpr int DESIGN_WIDTH = 800;
inline constexpr int DESIGN_HEIGHT = 480;
inline constexpr std::string_view CONFIG_SCREEN_AUTOSCALE = "FIXED_HEIGHT";
inline constexpr int CONFIG_FPS_NUMBERS = 30;

inline constexpr int GAME_ID = 102;
inline constexpr std::string_view BRANCH_ID = "android_sdk_rvka";
inline constexpr std::string_view GAME_ENTRANCE = "MyApp";
inline constexpr std::array<std::string_view, 3> PRE_LOAD_ZIPS = {"framework.zip", "tq_framework.zip", "game.zip"};
inline constexpr int UPDATE_SECONDS = 60;  // time limit of the whole update

// Visible width in design units after the screen fit (800 before it).
extern float CONFIG_SCREEN_WIDTH;
extern std::string VERSION_HOST;  // version name of the installed full package
extern int GAME_CHANNEL_ID;       // distribution channel, at least 1

// The hidden data folder under the writable folder, and the updater's work folder in it.
std::string DATA_PATH();
std::string UPDATE_PATH();

// A native call as the updater makes it: Android (class, method, arguments, signature) or
// iOS (class, method, one record of named arguments).
struct JavaCallParams {
    std::string className;
    std::string method;
    nlohmann::json args = nlohmann::json::array();
    std::string signature;
};
struct OcCallParams {
    std::string className;
    std::string method;
    nlohmann::json args = nlohmann::json::object();
};

// What the entry hands to the start-up updater.
struct LoadAppParams {
    std::string app_entrance;
    std::string work_path;
    std::vector<std::string> preload_zips;
    int design_width = 0;
    int design_height = 0;
    int seconds = 0;
    JavaCallParams java_channel_params;
    JavaCallParams java_env_params;
    OcCallParams oc_channel_params;
    OcCallParams oc_env_params;
    // Images of the loading scene; absent: the scene's own, empty: left out.
    std::optional<std::string> bg_sprite_name;
    std::optional<std::string> progress_bg_name;
    std::optional<std::string> progress_fg_name;
};
// The names of the required members the record lacks (empty texts, lists, sizes or calls).
std::vector<std::string> missingStartupMembers(const LoadAppParams& params);
LoadAppParams startupParams();

// Back to the built-in values (tests).
void resetConfig();
