#pragma once
// Reading zip archives (libzip) and unpacking them into a folder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// A zip archive opened for reading. Entry names are the archive's own ("a/b.png"); a
// folder is known when some entry lies below it or the archive lists it ("a/").
class ZipArchive {
public:
    // Null when the file is missing or not a zip archive.
    static std::unique_ptr<ZipArchive> open(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& path() const { return path_; }
    bool containsFile(std::string_view name) const;
    bool containsFolder(std::string_view name) const;  // with or without the trailing "/"
    // The entry's bytes; absent when there is no such file entry, it fails to inflate or to
    // match its check sum, or it is longer than maxBytes (by its stated size or by what
    // inflates: reading stops there).
    static constexpr std::size_t kMaxEntryBytes = 64 * 1024 * 1024;
    std::optional<std::string> read(std::string_view name, std::size_t maxBytes = kMaxEntryBytes) const;
    // Why the archive may not be unpacked (an entry with an absolute name, a ".." part, or a
    // link, as extractZip refuses them); absent when every entry is safe.
    std::optional<std::string> unsafeEntry() const;
    std::vector<std::string> fileNames() const;  // in archive order

private:
    struct Handle;
    ZipArchive(std::string path, std::unique_ptr<Handle> handle);

    std::string path_;
    std::unique_ptr<Handle> handle_;
    std::unordered_map<std::string, uint64_t> files_;
    std::vector<std::string> order_;
    std::unordered_set<std::string> folders_;  // without trailing "/"
};

// The rule for names that become paths below a folder (archive entries, and names from
// the network such as avatar files or resource index entries): not empty, not absolute
// ("/", "\\" or a drive letter first), no ".." part with "/" or "\\" as separator, and
// naming something below the folder (not just "." parts).
bool isSafeRelativePath(std::string_view name);

struct ZipExtractResult {
    bool ok = false;
    std::string error;                // why the archive was refused or failed; empty on success
    std::vector<std::string> files;   // paths written, relative to the target folder
};

// Unpacks every entry of the archive below targetFolder (created when missing).
// Every entry is checked before anything is written: an absolute name, a ".." part (with
// "/" or "\" as separator) or a symbolic link refuses the whole archive. Entries are
// inflated into a staging folder inside the target first and moved into place only when
// all of them inflated, so a corrupt archive leaves the target as it was.
ZipExtractResult extractZip(const std::string& archivePath, const std::string& targetFolder);

}  // namespace engine
