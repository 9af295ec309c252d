/*
 * Ties a temporary folder's life to an object's scope and adds helpers that write and read whole
 * files as bytes.
 */
#pragma once
// A fresh folder under the system temp folder, removed with everything in it at the end.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace scratch {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
        // mkdtemp fills in the X's in place, so it needs a writable string. On failure the path
        // stays empty and the destructor removes nothing.
        path_ = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
    }
    ~ScratchFolder() {
        // With an error code, a failed removal cannot throw from the destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder twice.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // With trailing "/".
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    // Opening a file for writing does not create its folders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace scratch
