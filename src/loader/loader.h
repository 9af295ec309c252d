#pragma once
// `loader`: the update protocol. Each start it reads the version file named by the current or
// the packaged resource index, and when a newer script version is offered for this channel it
// fetches the new index and the changed files (by digest, four at a time: each download that
// ends starts the next, and a 0.1 s tick watches the time limit) into a folder named after that
// version. Only when every file has arrived and verified is the new index made current and its
// folder put first on the resource search paths; any failure leaves the previous version in
// use, byte for byte, and what did arrive serves the next start.
//
// Reads the start-up record of the running updater (LoadApp tells it which one that is). One
// set of state for the run.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct LoadAppParams;
namespace engine {
class NativeHost;
}

namespace loader {

// The updater that runs the update: its start-up record and native host, both kept by it
// while it runs; none when no updater runs.
void setRunningUpdater(const LoadAppParams* params, engine::NativeHost* host);

inline constexpr int MAX_DOWNLOADS = 4;
inline constexpr double TICK_SECONDS = 0.1;
inline constexpr std::uint64_t WWAN_PROMPT_BYTES = 2097152;
inline constexpr int MAX_FILES = 5000;
inline constexpr const char* kRawIndex = "resindex.txt";
inline constexpr const char* kCurrIndex = "resindex.txt.curr";
inline constexpr const char* kNewIndex = "resindex.txt.new";
inline constexpr const char* kLoaderPackage = "loader.zip";

// Called with "state" (the state name), "progress" (0..100), "success" or "fail" (a message).
using Handler = std::function<void(const std::string& event, const nlohmann::json& value)>;

void init();
void update(Handler handler);
// Stops the tick, cancels what is in flight and forgets the state and the indexes.
void clean();
// The path of a newer "loader.zip" in the current version folder whose bytes match the
// current index; absent otherwise.
std::optional<std::string> hasNewUpdatePackage();
// Work path + current version + "/" + path when the current index lists the path.
std::optional<std::string> getCurrPathByIndex(const std::string& path);

// "" before init and after clean.
const std::string& state();
int channelId();
const std::string& envId();
// The current index (null when none).
const nlohmann::json& currIndex();

// Forgets everything, the redirect of the run included (tests).
void reset();

}  // namespace loader
