// The operator's configuration file against arbitrary text: readConfig reads what is a JSON
// object into the caches of `game` (for the Android and the iOS key sets), refuses anything
// else (and what is past the limits for outside JSON) with `game` untouched, and reading the
// same file twice is as safe as once.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/Device.h"
#include "engine/Json.h"
#include "game.h"
#include "utils/GameConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::logEveryLevel();
    const std::string path = fuzz::freshWritableFolder() + "config.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    engine::Device::shared().setPlatform((data[0] & 1) ? "ios" : "android");
    resetGame();
    // What is refused as past the size or depth limits for outside JSON is not read either.
    const std::string text(data + 1, data + size);
    const bool object = nlohmann::json::parse(text, nullptr, false).is_object() && engine::withinJsonLimits(text);
    fuzz::check(utils::readConfig(path) == object);
    if (object && (data[0] & 2)) fuzz::check(utils::readConfig(path));
    resetGame();
    engine::Device::shared().reset();
    return 0;
}
