// The operator's configuration archive against arbitrary archive bytes: unpacking either
// stores a config/config.txt that is a JSON object and reads it into `game`, or refuses the
// archive and changes nothing; either way nothing is written outside the configuration
// folder, no staging folder and no archive is left behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "game.h"
#include "utils/GameConfig.h"

namespace {

namespace fs = std::filesystem;

// Every path below the folder, relative to it.
std::vector<std::string> contents(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(fs::relative(it->path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::logEveryLevel();
    const std::string folder = fuzz::freshWritableFolder();
    resetGame();
    const std::string archive = folder + "config/config.zip";
    fs::create_directories(folder + "config");
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    int outcome = 0;
    utils::uzipConfig(folder, archive, [&] { outcome = 1; }, [&] { outcome = -1; });
    fuzz::check(outcome != 0);

    const std::vector<std::string> left = contents(folder);
    if (outcome == 1) {
        fuzz::check(left == std::vector<std::string>{"config", "config/config.txt"});
        std::ifstream in(folder + "config/config.txt", std::ios::binary);
        fuzz::check(nlohmann::json::parse(in, nullptr, false).is_object());
        fuzz::check(utils::readConfig(folder + "config/config.txt"));
    } else {
        fuzz::check(left == std::vector<std::string>{"config"});
    }
    resetGame();
    return 0;
}
