#pragma once
// `fs`: the file operations the client needs beyond whole-file reads and writes, on
// engine::FileUtils. Paths use "/" separators; folder paths end with "/" where noted.
// No operation fails loudly on a missing path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

// True when a file or folder is at the path (a link counts by what it points to). Looks
// only: nothing on disk changes, not even the times of what it finds.
bool exists(const std::string& path);

struct MkdirResult {
    bool ok = false;
    std::string path;  // the path without its trailing "/"
};
// Creates every missing folder along the path, outer to inner; stops at the first folder
// that cannot be made (ok false).
MkdirResult mkdir(const std::string& path);

// Removes the file (or link) at the path. True when nothing is there afterwards: removed, or
// nothing was there; false when something stays (a folder, or a file that cannot be removed).
bool unlink(const std::string& path);

// Every file below a folder path ending with "/", sub-folders depth first, appended to
// `files` as full paths; absent when the path is not a folder. A folder path without the
// trailing "/" lists nothing (the names are joined to it without a separator).
std::optional<std::vector<std::string>> readdir(const std::string& path, std::vector<std::string> files = {});

// Removes the folder (path ending with "/") and everything below it; links are removed,
// not followed. True when no folder is there afterwards (also when there was none); false,
// with a line in the log, when it stays or the path is not a folder.
bool rmdir(const std::string& path);

// Writes dest with the whole content of src; false when either step fails.
bool copy(const std::string& src, const std::string& dest);

std::optional<std::string> readfile(const std::string& path);
bool writefile(const std::string& path, std::string_view data);

}  // namespace fs
