/*
 * Wraps engine::FileUtils and std::filesystem so that a failure comes back as a result: the
 * filesystem calls take an error code instead of throwing, and mkdir, unlink and rmdir also log a
 * warning. readdir checks the folder and leaves the walk to the recursive collect, while copy is a
 * read followed by a write.
 */
#include "framework_extend/fs.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/FileUtils.h"
#include "engine/Log.h"

namespace fs {
namespace {

engine::FileUtils& files() { return engine::FileUtils::shared(); }

// Names are joined straight to the folder, so it must end with "/"; the recursion adds one for
// each sub-folder. A folder that cannot be listed, or an entry without attributes, is passed over
// and the walk goes on.
void collect(const std::string& folder, std::vector<std::string>& out) {
    auto entries = files().listDirectory(folder);
    if (!entries) return;
    for (const engine::DirectoryEntry& entry : *entries) {
        const std::string full = folder + entry.name;
        auto attributes = files().attributes(full);
        if (!attributes) continue;
        if (attributes->isDirectory) {
            // A linked folder is not walked: a link back up the tree would never end.
            std::error_code error;
            if (!std::filesystem::is_symlink(full, error)) collect(full + "/", out);
        } else {
            out.push_back(full);
        }
    }
}

}  // namespace

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// For "/a/b/" the trimmed path is "/a/b" and the loop tests "/", "/a/" and "/a/b/" in turn.
// Folders made before a failure are left in place.
MkdirResult mkdir(const std::string& path) {
    std::string trimmed = path;
    if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();

    std::string prefix;
    std::size_t start = 0;
    while (start <= trimmed.size()) {
        std::size_t end = trimmed.find('/', start);
        if (end == std::string::npos) end = trimmed.size();
        prefix += trimmed.substr(start, end - start) + "/";
        start = end + 1;
        if (!exists(prefix) && !files().createDirectories(prefix)) {
            ENGINE_LOG(Warn) << "fs.mkdir: cannot create " << prefix;
            return {false, trimmed};
        }
    }
    return {true, trimmed};
}

bool unlink(const std::string& path) {
    // Looked at without following a link: a link that points nowhere is still removed.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return true;
    if (files().removeFile(path)) return true;
    ENGINE_LOG(Warn) << "fs.unlink: cannot remove " << path;
    return false;
}

std::optional<std::vector<std::string>> readdir(const std::string& path, std::vector<std::string> found) {
    if (!files().isDirectory(path)) return std::nullopt;
    // Files are added after those the caller passed in.
    collect(path, found);
    return found;
}

bool rmdir(const std::string& path) {
    if (files().removeDirectory(path)) return true;
    ENGINE_LOG(Warn) << "fs.rmdir: cannot remove " << path;
    return false;
}

bool copy(const std::string& src, const std::string& dest) {
    auto content = files().readFile(src);
    // The whole content is held in memory, and dest is not touched when src cannot be read.
    return content && files().writeFile(dest, *content);
}

std::optional<std::string> readfile(const std::string& path) { return files().readFile(path); }

bool writefile(const std::string& path, std::string_view data) { return files().writeFile(path, data); }

}  // namespace fs
