#pragma once
// `fs`: the file operations the client needs beyond whole-file reads and writes, on
// engine::FileUtils. Paths use "/" separators; folder paths end with "/" where noted.
// No operation fails loudly on a missing path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

// Tests the path by touching it (its access and modification times become now), so a path
// that exists is also touched. Files and folders.
bool exists(const std::string& path);

struct MkdirResult {
    bool ok = false;
    std::string path;  // the path without its trailing "/"
};
// Creates every missing folder along the path, outer to inner; stops at the first folder
// that cannot be made (ok false).
MkdirResult mkdir(const std::string& path);

// Removes the path when it exists; true when it did not exist.
bool unlink(const std::string& path);

// Every file below a folder path ending with "/", sub-folders depth first, appended to
// `files` as full paths; absent when the path is not a folder. A folder path without the
// trailing "/" lists nothing (the names are joined to it without a separator).
std::optional<std::vector<std::string>> readdir(const std::string& path, std::vector<std::string> files = {});

// Removes the folder (path ending with "/") and everything below it; links are removed,
// not followed. Logs the reason when the folder itself stays. Always true.
bool rmdir(const std::string& path);

// Writes dest with the whole content of src; false when either step fails.
bool copy(const std::string& src, const std::string& dest);

std::optional<std::string> readfile(const std::string& path);
bool writefile(const std::string& path, std::string_view data);

}  // namespace fs
