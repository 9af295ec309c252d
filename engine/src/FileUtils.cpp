/*
 * Finds, reads and writes files for the program, over plain folders and mounted zip packages.
 * Names are resolved through search_ in order and then the resource root; a path inside a package
 * is the archive's path plus the entry name. Whole files are written under no name or a temporary
 * one and named when complete. writeFileLater() holds data in pending_ until a timer or flush
 * writes it, so the other methods look there first, write the held data out or drop it.
 */
#include "engine/FileUtils.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/Scheduler.h"
#include "engine/ZipArchive.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

constexpr const char* kDefaultAppName = "threecard";

std::string withTrailingSlash(std::string folder) {
    // An empty folder stays empty; a slash would turn it into the root of the file system.
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take just part of the data, so the loop goes on with the rest.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

mode_t modeForNewFile(const std::string& path) {
    struct stat st {};
    // Replacing a file keeps its permissions, since the new one is a different file put in its
    // place.
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The key of a held back write: the same file named two ways is held once.
std::string pathKey(const std::string& path) { return fs::path(path).lexically_normal().string(); }

bool isBelow(const std::string& key, const std::string& folderKey) {
    // The slash keeps "/data/ab" from counting as below "/data/a".
    const std::string prefix = folderKey.ends_with('/') ? folderKey : folderKey + "/";
    return key.starts_with(prefix);
}

void syncFolder(const std::string& folder) {
    // Syncing a file does not save its name; the folder that holds the entry needs a sync of its
    // own.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileUtils& FileUtils::shared() {
    static FileUtils instance;
    return instance;
}

FileUtils::FileUtils() : appName_(kDefaultAppName) {}
// The scheduler may be gone by now: only the writes.
FileUtils::~FileUtils() {
    std::vector<std::string> keys;
    // The keys are copied because writeHeldBack() erases from pending_ as it goes.
    for (const auto& [key, held] : pending_) keys.push_back(key);
    writeHeldBack(std::move(keys));
}

void FileUtils::reset() {
    // Comes first so that held writes still pass through writeFaultHook_ before it is cleared.
    flushPendingWrites();
    setWriteBehind(nullptr, 0);
    appName_ = kDefaultAppName;
    writableOverride_.clear();
    resourceRoot_.clear();
    search_.clear();
    writeFaultHook_ = nullptr;
}

void FileUtils::setAppName(const std::string& name) { appName_ = name; }

void FileUtils::setWritablePathOverride(const std::string& folder) { writableOverride_ = folder; }

std::string FileUtils::writablePath() {
    std::string folder;
    if (!writableOverride_.empty()) {
        folder = withTrailingSlash(writableOverride_);
    } else {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        // The XDG rules ignore a relative value.
        std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : homeFolder() + "/.local/share";
        folder = withTrailingSlash(withTrailingSlash(base) + appName_);
    }
    // The folder is created on each call. A failure is logged and the path is returned all the
    // same.
    if (!createDirectories(folder)) {
        ENGINE_LOG(Warn) << "cannot create the writable folder " << folder;
    }
    return folder;
}

void FileUtils::setResourceRoot(const std::string& folder) { resourceRoot_ = withTrailingSlash(folder); }

void FileUtils::setSearchPaths(const std::vector<std::string>& folders) {
    search_.clear();
    for (const auto& folder : folders) search_.push_back({withTrailingSlash(folder), nullptr});
}

void FileUtils::addSearchPath(const std::string& folder, bool front) {
    SearchEntry entry{withTrailingSlash(folder), nullptr};
    if (front) search_.insert(search_.begin(), std::move(entry));
    else search_.push_back(std::move(entry));
}

bool FileUtils::mountPackage(const std::string& archivePath) {
    std::shared_ptr<ZipArchive> package = ZipArchive::open(archivePath);
    if (!package) {
        ENGINE_LOG(Warn) << "cannot mount package " << archivePath;
        return false;
    }
    // Runs after the archive has opened, so a failed mount leaves an earlier mount of the same
    // path in place.
    unmountPackage(archivePath);
    // Placed in front, so the latest package hides files of the same name in earlier entries.
    search_.insert(search_.begin(), SearchEntry{archivePath, std::move(package)});
    return true;
}

bool FileUtils::unmountPackage(const std::string& archivePath) {
    // A plain search folder with the same path is left alone.
    auto removed = std::erase_if(search_, [&](const SearchEntry& e) { return e.package && e.path == archivePath; });
    return removed > 0;
}

std::vector<std::string> FileUtils::searchPaths() const {
    std::vector<std::string> paths;
    for (const auto& entry : search_) paths.push_back(entry.path);
    return paths;
}

std::string FileUtils::resolveFolder(const std::string& folder) const {
    // Relative folders lie below the resource root, which is applied at lookup, so a later
    // setResourceRoot() moves them too.
    if (!folder.empty() && folder[0] == '/') return folder;
    return resourceRoot_ + folder;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (name[0] == '/') return exists(name) ? name : std::string();
    std::error_code ec;
    // The first entry that has the name wins, and the resource root is tried last.
    for (const auto& entry : search_) {
        if (entry.package) {
            if (entry.package->containsFile(name) || entry.package->containsFolder(name))
                return entry.path + "/" + name;
            continue;
        }
        std::string candidate = resolveFolder(entry.path) + name;
        if (fs::exists(candidate, ec)) return candidate;
    }
    std::string candidate = resourceRoot_ + name;
    if (fs::exists(candidate, ec)) return candidate;
    return {};
}

FileUtils::PackageHit FileUtils::findInPackages(const std::string& path) const {
    for (const auto& entry : search_) {
        if (!entry.package) continue;
        const std::string& prefix = entry.path;
        // With the package "/a/x.zip", the path "/a/x.zip/img/b.png" gives the entry "img/b.png".
        // The path must go on past the slash, so the archive itself is no hit.
        if (path.size() > prefix.size() + 1 && path.compare(0, prefix.size(), prefix) == 0 &&
            path[prefix.size()] == '/')
            return {entry.package.get(), path.substr(prefix.size() + 1)};
    }
    return {};
}

bool FileUtils::exists(const std::string& path) const {
    // A file that is still held back counts as existing, though the disk does not have it yet.
    if (!pending_.empty() && pending_.contains(pathKey(path))) return true;
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    PackageHit hit = findInPackages(path);
    return hit.package && (hit.package->containsFile(hit.entry) || hit.package->containsFolder(hit.entry));
}

bool FileUtils::isDirectory(const std::string& path) const {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    PackageHit hit = findInPackages(path);
    return hit.package && hit.package->containsFolder(hit.entry);
}

std::optional<std::string> FileUtils::readFile(const std::string& path) const {
    // Held data is newer than the disk, so a reader sees what was last given to writeFileLater().
    if (!pending_.empty())
        if (auto held = pending_.find(pathKey(path)); held != pending_.end()) return held->second.data;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string data;
        in.seekg(0, std::ios::end);
        auto size = in.tellg();
        if (size > 0) {
            data.resize(static_cast<size_t>(size));
            in.seekg(0);
            in.read(data.data(), size);
            // A short read gives no result rather than part of a file.
            if (in.gcount() != size) return std::nullopt;
        }
        return data;
    }
    PackageHit hit = findInPackages(path);
    if (hit.package) return hit.package->read(hit.entry);
    return std::nullopt;
}

// A new file is written as an unnamed file in its folder and given its name only once it is
// complete: one folder entry instead of a temporary name and a rename. Absent when that is not
// possible here (no O_TMPFILE on this file system, no /proc, the name taken meanwhile), so the
// caller writes through a named temporary file instead.
std::optional<bool> FileUtils::writeNewFile(const std::string& folder, const std::string& path,
                                            std::string_view data, Flush flush, bool ownerOnly) const {
    const bool flushToDisk = flush != Flush::None;
    // The process mask narrows 0666 here, as it would for a file created in the plain way.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd < 0) return std::nullopt;
    // Access is narrowed before the data goes in, and the data is on disk before the file gets a
    // name.
    bool ok = (!ownerOnly || ::fchmod(fd, 0600) == 0) && writeAll(fd, data) && (!flushToDisk || ::fsync(fd) == 0);
    if (ok && writeFaultHook_ && !writeFaultHook_(path)) ok = false;
    if (!ok) {
        ::close(fd);  // the unnamed file goes with it
        ENGINE_LOG(Warn) << "cannot write " << path;
        return false;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // linkat() does not replace an existing file, so a name taken meanwhile fails here and leads
    // to the fallback. The /proc entry is a symbolic link, hence AT_SYMLINK_FOLLOW.
    const bool named = ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    const bool closed = ::close(fd) == 0;
    if (!named) return std::nullopt;
    if (!closed) {
        ::unlink(path.c_str());
        ENGINE_LOG(Warn) << "cannot write " << path;
        return false;
    }
    if (flush == Flush::All) syncFolder(folder);
    return true;
}

bool FileUtils::writeFile(const std::string& path, std::string_view data, bool flushToDisk) {
    // An older held write for this file would otherwise land later and undo this one.
    dropPending(path);
    return writeWhole(path, data, flushToDisk ? Flush::All : Flush::None, false);
}

bool FileUtils::writePrivateFile(const std::string& path, std::string_view data) {
    dropPending(path);
    return writeWhole(path, data, Flush::All, true);
}

// --- writes held back ------------------------------------------------------------------------

void FileUtils::setWriteBehind(Scheduler* scheduler, double delay) {
    // The timer belongs to the old scheduler and must be cancelled there before the pointer
    // changes.
    if (writeScheduler_) writeScheduler_->unschedule(writeTimer_);
    writeTimer_ = 0;
    writeScheduler_ = scheduler;
    writeDelay_ = delay;
    // Without a scheduler no timer would write the held data, so it goes out now.
    if (!scheduler) flushPendingWrites();
}

bool FileUtils::writeFileLater(const std::string& path, std::string data, bool ownerOnly) {
    if (!writeScheduler_) return ownerOnly ? writePrivateFile(path, data) : writeFile(path, data);
    const std::string key = pathKey(path);
    Held& held = pending_[key];
    // A later write replaces the held data, so several changes to one file cost one write.
    held.data = std::move(data);
    held.ownerOnly = held.ownerOnly || ownerOnly;  // a credential file stays its owner's
    // A running timer is not restarted: the delay counts from the first held write, so a steady
    // stream of changes cannot put it off for ever.
    if (!writeScheduler_->isScheduled(writeTimer_))
        writeTimer_ = writeScheduler_->scheduleOnce([this] { flushPendingWrites(); }, writeDelay_);
    // Tells whether the last attempt to write this file failed, as the new data has not been tried
    // yet.
    return !lastWriteFailed_.contains(key);
}

bool FileUtils::writeHeldBack(std::vector<std::string> keys) const {
    bool ok = true;
    std::vector<std::string> folders;
    for (const std::string& key : keys) {
        auto held = pending_.find(key);
        if (held == pending_.end()) continue;
        // Flush::File syncs the contents and leaves the folder for the end, where ten files in one
        // folder share a single folder sync.
        if (writeWhole(key, held->second.data, Flush::File, held->second.ownerOnly)) {
            lastWriteFailed_.erase(key);
            pending_.erase(held);
            folders.push_back(folderOf(key));
        } else {
            // The data stays in pending_, so reads still find it and a later flush tries again.
            lastWriteFailed_[key] = true;
            ok = false;
        }
    }
    // unique() removes just neighbouring duplicates, so the folders are sorted first.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) syncFolder(folder);
    return ok;
}

bool FileUtils::flushPendingWrites() {
    // An early flush leaves the timer nothing to do; the next writeFileLater() starts a new one.
    if (writeScheduler_) writeScheduler_->unschedule(writeTimer_);
    writeTimer_ = 0;
    std::vector<std::string> keys;
    for (const auto& [key, held] : pending_) keys.push_back(key);
    return writeHeldBack(std::move(keys));
}

bool FileUtils::writePending(const std::string& path) const {
    if (pending_.empty()) return true;
    const std::string key = pathKey(path);
    // True also when nothing is held for the path.
    return !pending_.contains(key) || writeHeldBack({key});
}

void FileUtils::dropPending(const std::string& path) {
    if (pending_.empty()) return;
    const std::string key = pathKey(path);
    pending_.erase(key);
    lastWriteFailed_.erase(key);
}

bool FileUtils::makePrivate(const std::string& path) {
    // Written first so that chmod finds the file and its current contents.
    writePending(path);
    return ::chmod(path.c_str(), 0600) == 0;
}

std::optional<std::string> FileUtils::keepAside(const std::string& path) {
    std::string aside = path + ".bad";
    // Takes the first free name: "a.bad", then "a.bad.1", "a.bad.2" and so on. exists() also sees
    // names that are held back.
    for (int n = 1; exists(aside); ++n) aside = path + ".bad." + std::to_string(n);
    if (!renameFile(path, aside)) return std::nullopt;
    return aside;
}

std::vector<std::string> FileUtils::keptAsideCopies(const std::string& path) const {
    const std::string folder = folderOf(path);
    // Without a slash rfind() gives npos, and adding 1 wraps to 0, so the whole path is the name.
    const std::string base = path.substr(path.rfind('/') + 1) + ".bad";
    std::vector<std::pair<long, std::string>> found;
    for (const DirectoryEntry& entry : listDirectory(folder).value_or(std::vector<DirectoryEntry>{})) {
        if (entry.isDirectory || !entry.name.starts_with(base)) continue;
        const std::string rest = entry.name.substr(base.size());
        long number = 0;
        if (!rest.empty()) {
            // Accepts a dot and one to nine digits, so stol() cannot overflow: 999999999 fits even
            // a 32 bit long.
            if (rest.size() < 2 || rest.size() > 10 || rest[0] != '.' ||
                !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            number = std::stol(rest.substr(1));
        }
        found.emplace_back(number, folder + "/" + entry.name);
    }
    // Sorted by number, with plain ".bad" as 0; sorted as text, ".bad.10" would come before
    // ".bad.2".
    std::sort(found.begin(), found.end());
    std::vector<std::string> copies;
    for (auto& [number, name] : found) copies.push_back(std::move(name));
    return copies;
}

bool FileUtils::writeWhole(const std::string& path, std::string_view data, Flush flush, bool ownerOnly) const {
    const bool flushToDisk = flush != Flush::None;
    const std::string folder = folderOf(path);
    struct stat existing {};
    // lstat() does not follow links, so a link that points nowhere counts as existing and takes
    // the replacing way below.
    if (::lstat(path.c_str(), &existing) != 0 && errno == ENOENT) {
        if (auto written = writeNewFile(folder, path, data, flush, ownerOnly)) return *written;
    }
    // The temporary file lies in the same folder because rename() cannot cross file systems.
    std::string temp = folder + "/." + path.substr(path.rfind('/') + 1) + ".tmp-XXXXXX";
    const mode_t mode = ownerOnly ? 0600 : modeForNewFile(path);
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        ENGINE_LOG(Warn) << "cannot write " << path << ": " << std::strerror(errno);
        return false;
    }
    // mkstemp() creates the file for its owner alone, so the wanted mode has to be set by hand.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && (!flushToDisk || ::fsync(fd) == 0);
    // close() stands on the left so that it runs even after a failure.
    ok = (::close(fd) == 0) && ok;
    if (ok && writeFaultHook_ && !writeFaultHook_(path)) ok = false;
    // The rename swaps the file in one step: a reader finds the old contents or the new, never a
    // part.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ENGINE_LOG(Warn) << "cannot write " << path;
        ::unlink(temp.c_str());
        return false;
    }
    if (flush == Flush::All) syncFolder(folder);
    return true;
}

void FileUtils::flushFileSystem(const std::string& path) {
    flushPendingWrites();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // If the path cannot be opened, its folder stands in, which is enough to name the file system
    // for syncfs().
    if (fd < 0) fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

bool FileUtils::removeFile(const std::string& path) {
    // Noted before dropPending() forgets it: a file that existed just as held data counts as
    // removed.
    const bool held = !pending_.empty() && pending_.contains(pathKey(path));
    dropPending(path);
    std::error_code ec;
    if (held && !fs::exists(fs::symlink_status(path, ec))) return true;  // it was only held back
    // symlink_status() looks at the link itself, so a link is removed and its target left alone.
    // Folders are refused.
    if (!fs::exists(fs::symlink_status(path, ec)) || fs::is_directory(fs::symlink_status(path, ec))) return false;
    return fs::remove(path, ec) && !ec;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
    // The source must be on disk first, or its old contents would move and the held data would
    // later bring the old name back.
    if (!writePending(from)) return false;
    dropPending(to);
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool FileUtils::createDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories() reports false for a folder that already exists, so the result is judged
    // by what is there.
    return fs::is_directory(path, ec);
}

std::optional<std::vector<DirectoryEntry>> FileUtils::listDirectory(const std::string& path) const {
    if (!pending_.empty()) {
        const std::string folderKey = pathKey(path);
        std::vector<std::string> below;
        for (const auto& [key, held] : pending_)
            if (isBelow(key, folderKey)) below.push_back(key);
        // Held files below the folder, at any depth, are written first so that the listing shows
        // them.
        if (!below.empty()) writeHeldBack(std::move(below));
    }
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return std::nullopt;
    std::vector<DirectoryEntry> entries;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // A separate error code, so one entry whose type cannot be read does not end the listing;
        // it counts as no folder.
        entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    if (ec) return std::nullopt;
    // The file system gives entries in no set order; sorting makes the result repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

bool FileUtils::removeDirectory(const std::string& path) {
    if (!pending_.empty()) {
        const std::string folderKey = pathKey(path);
        // Held data is dropped rather than written, or a later flush would try to write into the
        // removed folder.
        std::erase_if(pending_, [&](const auto& entry) { return isBelow(entry.first, folderKey); });
        std::erase_if(lastWriteFailed_, [&](const auto& entry) { return isBelow(entry.first, folderKey); });
    }
    std::error_code ec;
    auto status = fs::symlink_status(path, ec);
    // A missing folder counts as success. A link to a folder is refused below, as its status is
    // that of the link.
    if (!fs::exists(status)) return true;
    if (!fs::is_directory(status)) return false;
    fs::remove_all(path, ec);
    return !ec && !fs::exists(fs::symlink_status(path, ec));
}

std::optional<FileAttributes> FileUtils::attributes(const std::string& path) const {
    // The size and time come from the disk, so held data for this file has to be there first.
    writePending(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileAttributes attributes;
    attributes.isDirectory = S_ISDIR(st.st_mode);
    attributes.size = attributes.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
    attributes.modificationTime = static_cast<int64_t>(st.st_mtime);
    return attributes;
}

bool FileUtils::touch(const std::string& path) {
    writePending(path);
    // A null time sets both access and modification time to now. A missing file is not created and
    // gives false.
    return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0;
}

}  // namespace engine
