#pragma once
// The configuration the client ships with (res/config.txt), as the development server reads it.

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include "support/BuildPaths.h"

namespace test_support {

inline nlohmann::json packagedConfig() {
    std::ifstream in(std::string(CLIENT_RES_DIR) + "/config.txt");
    return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace test_support
