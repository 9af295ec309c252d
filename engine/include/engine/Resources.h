#pragma once
// How the node layer reads its data files (atlas and particle descriptions). By default
// straight from disk; the file layer installs a reader that honours its search paths.

#include <functional>
#include <optional>
#include <string>

namespace engine::resources {

using Reader = std::function<std::optional<std::string>(const std::string& path)>;

void setReader(Reader reader);  // nullptr: back to plain disk reads
std::optional<std::string> read(const std::string& path);

}  // namespace engine::resources
