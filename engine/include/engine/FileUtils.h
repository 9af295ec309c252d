#pragma once
// Files: the writable folder, resource search paths with mounted zip packages, and the
// plain file operations. Paths are texts with "/" separators; folder paths handed out end
// with "/". Contents are byte strings, read and written byte for byte.
//
// A file found inside a mounted package has the full path "<archive path>/<entry name>";
// readFile and exists understand such paths, so anything that loads resources reads their
// bytes through FileUtils rather than opening the path itself.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ZipArchive;
class Scheduler;

struct FileAttributes {
    bool isDirectory = false;
    uint64_t size = 0;              // bytes; 0 for a folder
    int64_t modificationTime = 0;   // Unix time in seconds
};

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
};

class FileUtils {
public:
    // The one instance the client uses.
    static FileUtils& shared();

    FileUtils();
    ~FileUtils();

    // Back to a fresh state: default writable folder, no search paths, no packages.
    void reset();

    // --- writable folder ---
    // The folder below the XDG data home ($XDG_DATA_HOME, else ~/.local/share/).
    void setAppName(const std::string& name);
    // The data-dir setting: used instead of the XDG folder when not empty.
    void setWritablePathOverride(const std::string& folder);
    // The writable folder with a trailing "/", created (with its parents) when missing.
    std::string writablePath();

    // --- resources ---
    // Relative search paths and relative names are taken from the resource root
    // (empty: the current working folder), which is searched last.
    void setResourceRoot(const std::string& folder);
    void setSearchPaths(const std::vector<std::string>& folders);  // drops mounted packages too
    void addSearchPath(const std::string& folder, bool front = false);
    // Mounts a zip package in front of every other search path ("loading a package"):
    // its entries are then found by fullPathForFilename. Mounting the same archive path
    // again reopens it and moves it to the front. False when it is not a readable zip.
    bool mountPackage(const std::string& archivePath);
    bool unmountPackage(const std::string& archivePath);
    // Folders (with trailing "/") and package paths, in search order.
    std::vector<std::string> searchPaths() const;
    // The first match of name in the search order, then in the resource root; an
    // absolute name stands for itself. Empty when nothing matches.
    std::string fullPathForFilename(const std::string& name) const;

    // --- files and folders ---
    bool exists(const std::string& path) const;  // a file or folder, on disk or in a package
    bool isDirectory(const std::string& path) const;
    std::optional<std::string> readFile(const std::string& path) const;
    // Atomic replacement: the data goes to a temporary file in the same folder, which is
    // flushed to disk and then renamed over the path. The folder must exist. False when
    // any step fails; the path then still holds its old content (or is still missing).
    // Without flushToDisk the rename is still atomic for the running system, but a power loss
    // soon after may leave the old content or an empty file: for data checked or fetched again
    // anyway (downloads verified by digest), where a flush per small file costs more than the
    // transfer.
    bool writeFile(const std::string& path, std::string_view data, bool flushToDisk = true);
    // As writeFile, for a file that holds a credential: readable and writable by its owner
    // alone (mode 0600), also when it replaces a file that others could read.
    bool writePrivateFile(const std::string& path, std::string_view data);
    // --- writes held back (the stores) ---
    // With a scheduler set, writeFileLater keeps the data in memory and writes it `delay`
    // seconds (scheduler time) after the first write held back, with every other write held
    // back then; a later write of the same path replaces the data, so a burst of changes costs
    // one write. The writes are those of writeFile (or writePrivateFile for ownerOnly):
    // atomic, flushed to disk, with one flush of each folder per round. A crash loses at
    // most what was held back: the last `delay` seconds. Without a scheduler (the default,
    // and after reset) writeFileLater writes at once.
    //
    // readFile and exists see the data held back; removeFile, a replacing write and
    // removeDirectory drop it; the other operations on such a path write it first.
    void setWriteBehind(Scheduler* scheduler, double delay);
    // True when written at once, or held back after the last write of that path succeeded:
    // a write that failed later shows on the next one (and in the log).
    bool writeFileLater(const std::string& path, std::string data, bool ownerOnly = false);
    // Writes everything held back now (the app calls it on exit and when it goes to the
    // background); false when a write failed: that data stays held back for the next round.
    bool flushPendingWrites();
    std::size_t pendingWriteCount() const { return pending_.size(); }

    // Makes an existing file readable and writable by its owner alone; false when that fails.
    bool makePrivate(const std::string& path);
    // Moves a file aside as "<path>.bad", or as "<path>.bad.1", "<path>.bad.2", ... when that
    // name is taken, so an earlier copy is never overwritten. The copy's path; absent when the
    // move failed.
    std::optional<std::string> keepAside(const std::string& path);
    // The copies keepAside made of the path, in the order they were made.
    std::vector<std::string> keptAsideCopies(const std::string& path) const;
    // Flushes everything written to the file system that holds path to disk.
    void flushFileSystem(const std::string& path);
    bool removeFile(const std::string& path);  // false when missing, a folder, or not removable
    bool renameFile(const std::string& from, const std::string& to);
    bool createDirectories(const std::string& path);  // true when the folder exists afterwards
    // The entries of one folder (no "." or ".."), sorted by name; absent when not a folder.
    std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& path) const;
    // Removes the folder and everything below it (links are removed, not followed).
    // True when the folder is gone afterwards, also when it never existed.
    bool removeDirectory(const std::string& path);
    std::optional<FileAttributes> attributes(const std::string& path) const;
    // Sets the access and modification times of an existing path to now; creates nothing.
    bool touch(const std::string& path);

    // Test hook: called in writeFile after the temporary file is complete and before the
    // rename; returning false makes the write fail at that point.
    using WriteFaultHook = std::function<bool(const std::string& path)>;
    void setWriteFaultHook(WriteFaultHook hook) { writeFaultHook_ = std::move(hook); }

private:
    struct SearchEntry {
        std::string path;                      // folder with trailing "/", or archive path
        std::shared_ptr<ZipArchive> package;   // set for a mounted package
    };
    // The package and entry name that a package path refers to, if any.
    struct PackageHit {
        const ZipArchive* package = nullptr;
        std::string entry;
    };
    PackageHit findInPackages(const std::string& path) const;
    // None: not flushed; File: the file's data; All: the data and then its folder entry.
    enum class Flush { None, File, All };
    std::optional<bool> writeNewFile(const std::string& folder, const std::string& path, std::string_view data,
                                     Flush flush, bool ownerOnly) const;
    // Const: what it writes is what readFile answers already for a write held back.
    bool writeWhole(const std::string& path, std::string_view data, Flush flush, bool ownerOnly) const;
    // Writes what is held back for the path (if anything) now; false when that write failed.
    bool writePending(const std::string& path) const;
    void dropPending(const std::string& path);
    bool writeHeldBack(std::vector<std::string> paths) const;
    std::string resolveFolder(const std::string& folder) const;

    std::string appName_;
    std::string writableOverride_;
    std::string resourceRoot_;
    std::vector<SearchEntry> search_;
    WriteFaultHook writeFaultHook_;

    struct Held {
        std::string data;
        bool ownerOnly = false;
    };
    // Keyed by the path in its normal form. Mutable: a const read of the folder writes first.
    mutable std::map<std::string, Held> pending_;
    mutable std::map<std::string, bool> lastWriteFailed_;
    Scheduler* writeScheduler_ = nullptr;
    double writeDelay_ = 0;
    std::uint64_t writeTimer_ = 0;
};

}  // namespace engine
