/*
 * Exercises FileUtils on real files, with a new scratch folder for each test. Immediate writes go
 * to a temporary file that is renamed over the target, and a fault hook called between the two
 * steps lets a test look at the disk and make the write fail. Further tests cover the writable
 * path, lookup through search paths and mounted packages, and folder operations. In the
 * write-behind tests, later writes are held in memory, where reads already see them, until the
 * scheduler's delay has passed, a flush or another operation needs them on disk, or the app ends.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ZipFixture.h"
#include "engine/DesktopApp.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scheduler.h"

namespace fs = std::filesystem;
using engine::FileUtils;
using zipfixture::Entry;

namespace {

// Lists one level only, leftover temporary files included. The names are sorted because
// directory_iterator gives no fixed order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets an environment variable for one scope, or removes it when value is null, and restores the
// former state at the end. Several objects for the same variable work because scopes unwind in
// reverse order.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied before the change, since setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // No value means the variable was not set at all, which differs from being set to an empty
    // string.
    std::optional<std::string> old_;
};

}  // namespace

TEST(FileUtilsWrite, FailureBetweenTempWriteAndRenameKeepsTheOldContentWhole) {
    scratch::ScratchFolder dir;
    FileUtils files;
    const std::string path = dir / "userDefault.txt";
    // The two contents differ in both letter and length, so a truncated or mixed file could not
    // pass for either.
    const std::string oldContent(100000, 'o');
    const std::string newContent(150000, 'n');
    ASSERT_TRUE(files.writeFile(path, oldContent));

    std::string seenAtFault;
    // Called with the final path once the new bytes are written but before the rename. Returning
    // false makes the write fail.
    files.setWriteFaultHook([&](const std::string& target) {
        seenAtFault = scratch::readBytes(target);
        return false;  // as if the process stopped here
    });
    EXPECT_FALSE(files.writeFile(path, newContent));
    EXPECT_EQ(seenAtFault, oldContent) << "the new bytes went to a separate file";
    EXPECT_EQ(scratch::readBytes(path), oldContent);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"userDefault.txt"})) << "no temporary file is left";

    // The same object must write normally again after a failure.
    files.setWriteFaultHook(nullptr);
    EXPECT_TRUE(files.writeFile(path, newContent));
    EXPECT_EQ(scratch::readBytes(path), newContent);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"userDefault.txt"}));
}

TEST(FileUtilsWrite, FailedFirstWriteLeavesNoFileAndFailuresAreReported) {
    scratch::ScratchFolder dir;
    FileUtils files;
    // With no earlier file to keep, a failed write must not leave even an empty one.
    files.setWriteFaultHook([](const std::string&) { return false; });
    EXPECT_FALSE(files.writeFile(dir / "new.txt", "data"));
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
    files.setWriteFaultHook(nullptr);

    EXPECT_FALSE(files.writeFile(dir / "missing/folder/x.txt", "data")) << "folders are not made by a write";
    EXPECT_FALSE(fs::exists(dir / "missing"));
    fs::create_directory(dir / "sub");
    EXPECT_FALSE(files.writeFile(dir / "sub", "data")) << "a folder is not replaced by a file";
    EXPECT_TRUE(fs::is_directory(dir / "sub"));

    // The explicit length keeps the bytes after the leading zero, and the \r\n would show any text
    // conversion.
    EXPECT_TRUE(files.writeFile(dir / "bytes.bin", std::string("\0\xff\r\n", 4)));
    EXPECT_EQ(files.readFile(dir / "bytes.bin"), std::string("\0\xff\r\n", 4));
    EXPECT_TRUE(files.writeFile(dir / "empty.txt", ""));
    // An empty file reads as an empty string and a missing one as nullopt, so callers can tell
    // them apart.
    EXPECT_EQ(files.readFile(dir / "empty.txt"), "");
    EXPECT_EQ(files.readFile(dir / "nothing.txt"), std::nullopt);
}

TEST(FileUtilsWrite, ANewFileAppearsOnlyWholeWithTheDefaultPermissions) {
    scratch::ScratchFolder dir;
    FileUtils files;
    const std::string path = dir / "new.bin";
    const std::string content(200000, 'w');
    // Both settings of the flush argument must give the same guarantees.
    for (const bool flush : {false, true}) {
        SCOPED_TRACE(flush ? "flushed" : "not flushed");
        fs::remove(path);
        // Starts as true so that the check below also fails if the hook is never called.
        bool namedAtFault = true;
        files.setWriteFaultHook([&](const std::string& target) {
            namedAtFault = fs::exists(target);
            return false;
        });
        EXPECT_FALSE(files.writeFile(path, content, flush));
        EXPECT_FALSE(namedAtFault) << "the name appears only with the complete bytes";
        EXPECT_TRUE(namesIn(dir.path()).empty()) << "a failed write leaves nothing behind";

        files.setWriteFaultHook(nullptr);
        ASSERT_TRUE(files.writeFile(path, content, flush));
        EXPECT_EQ(scratch::readBytes(path), content);
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"new.bin"}));
        // umask can only be read by setting it, so it is set to 0 and put back at once. It belongs
        // to the whole process, so a file created by another thread in between would get too wide
        // a mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // With a mask of 022 this is 0644. A narrower mode on the temporary file would survive the
        // rename and fail here.
        EXPECT_EQ(static_cast<mode_t>(fs::status(path).permissions() & fs::perms::all), 0666 & ~mask);
    }
}

TEST(FileUtilsWrite, ReplacingAFileKeepsItsPermissions) {
    scratch::ScratchFolder dir;
    FileUtils files;
    const std::string path = dir / "account.txt";
    ASSERT_TRUE(files.writeFile(path, "v1"));
    // Narrower than the usual default. The rename puts a new file in place of the old one, so the
    // mode must be carried over or the second write would open the file to others.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(files.writeFile(path, "v2"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FileUtilsPaths, WritablePathFollowsOverrideThenXdgThenHome) {
    scratch::ScratchFolder dir;
    FileUtils files;
    files.setAppName("cardgame");
    {
        // The path string is a temporary that dies with this statement, which is fine because
        // setenv copies the value.
        EnvVar xdg("XDG_DATA_HOME", (dir / "xdg").c_str());
        // The app name is added to the XDG folder, the result ends in a slash, and asking for the
        // path also creates the folder.
        EXPECT_EQ(files.writablePath(), dir / "xdg/cardgame/");
        EXPECT_TRUE(fs::is_directory(dir / "xdg/cardgame"));

        files.setWritablePathOverride(dir / "data-dir");
        // An override is used as it is, without the app name, and wins although XDG_DATA_HOME is
        // still set.
        EXPECT_EQ(files.writablePath(), dir / "data-dir/");
        EXPECT_TRUE(fs::is_directory(dir / "data-dir"));
        // The environment has to decide again for the checks after this block.
        files.setWritablePathOverride("");
    }
    // The first guard has already restored the variable, which may be set on the machine running
    // the test, so it is removed explicitly.
    EnvVar noXdg("XDG_DATA_HOME", nullptr);
    EnvVar home("HOME", (dir / "home").c_str());
    EXPECT_EQ(files.writablePath(), dir / "home/.local/share/cardgame/");
    EnvVar relativeXdg("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(files.writablePath(), dir / "home/.local/share/cardgame/") << "a relative XDG value is ignored";
}

TEST(FileUtilsPaths, SearchPathsAreTriedInOrderThenTheResourceRoot) {
    scratch::ScratchFolder dir;
    // Each file holds text that names its source. Only a.png exists in both folders, so it shows
    // the search order, while b.png shows the fallback to the next path.
    scratch::writeBytes(dir / "update/texture/a.png", "updated a");
    scratch::writeBytes(dir / "res/texture/a.png", "packaged a");
    scratch::writeBytes(dir / "res/texture/b.png", "packaged b");
    scratch::writeBytes(dir / "res/config.txt", "config");
    FileUtils files;
    files.setResourceRoot(dir.path());
    // A relative search path is resolved against the resource root, here giving the scratch
    // folder's res.
    files.setSearchPaths({"res"});

    EXPECT_EQ(files.fullPathForFilename("texture/a.png"), dir / "res/texture/a.png");
    files.addSearchPath(dir / "update", /*front=*/true);
    EXPECT_EQ(files.fullPathForFilename("texture/a.png"), dir / "update/texture/a.png");
    EXPECT_EQ(files.fullPathForFilename("texture/b.png"), dir / "res/texture/b.png");
    // Under the search paths this would be update/res/config.txt or res/res/config.txt, and
    // neither exists.
    EXPECT_EQ(files.fullPathForFilename("res/config.txt"), dir / "res/config.txt") << "found in the resource root";
    // A folder can be found as well as a file, and the first match is in update.
    EXPECT_EQ(files.fullPathForFilename("texture"), dir / "update/texture");
    EXPECT_EQ(files.fullPathForFilename("texture/none.png"), "");
    EXPECT_EQ(files.fullPathForFilename(""), "");
    // An absolute name skips the search: it comes back unchanged if it exists and gives an empty
    // result if not.
    EXPECT_EQ(files.fullPathForFilename(dir / "res/config.txt"), dir / "res/config.txt");
    EXPECT_EQ(files.fullPathForFilename(dir / "res/none.txt"), "");
    // Entries are kept with a trailing slash, and a relative one stays relative.
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{dir / "update/", "res/"}));
}

TEST(FileUtilsPaths, MountedPackagesAreSearchedFirstAndReadThroughTheirPaths) {
    scratch::ScratchFolder dir;
    scratch::writeBytes(dir / "res/texture/a.png", "folder a");
    scratch::writeBytes(dir / "res/only-on-disk.txt", "disk");
    // a.png is in both packages and on disk, rooms.json only in this package and only-on-disk.txt
    // only in the folder, so each read shows which source answered.
    ASSERT_TRUE(zipfixture::makeZip(dir / "game.zip", {{"texture/a.png", "game a"}, {"data/rooms.json", "[1,2]"}}));
    fs::create_directory(dir / "newer");
    // Has the same file name as the first package, so packages must be told apart by their full
    // path.
    ASSERT_TRUE(zipfixture::makeZip(dir / "newer/game.zip", {{"texture/a.png", "newer a"}}));
    FileUtils files;
    files.setSearchPaths({dir / "res"});

    ASSERT_TRUE(files.mountPackage(dir / "game.zip"));
    const std::string inPackage = files.fullPathForFilename("texture/a.png");
    // The result is the package's path followed by the entry's name. No such file is on disk;
    // readFile, exists and isDirectory resolve it through the mounted package.
    EXPECT_EQ(inPackage, dir / "game.zip/texture/a.png");
    EXPECT_EQ(files.readFile(inPackage), "game a");
    EXPECT_TRUE(files.exists(inPackage));
    EXPECT_TRUE(files.isDirectory(dir / "game.zip/data"));
    EXPECT_FALSE(files.exists(dir / "game.zip/data/none.json"));
    EXPECT_EQ(files.readFile(files.fullPathForFilename("data/rooms.json")), "[1,2]");
    EXPECT_EQ(files.readFile(files.fullPathForFilename("only-on-disk.txt")), "disk");

    // The package mounted last is searched first, and entries it lacks come from the older one.
    ASSERT_TRUE(files.mountPackage(dir / "newer/game.zip"));
    EXPECT_EQ(files.readFile(files.fullPathForFilename("texture/a.png")), "newer a");
    EXPECT_EQ(files.readFile(files.fullPathForFilename("data/rooms.json")), "[1,2]") << "older package still mounted";

    EXPECT_TRUE(files.unmountPackage(dir / "newer/game.zip"));
    // A package that is no longer mounted gives false.
    EXPECT_FALSE(files.unmountPackage(dir / "newer/game.zip"));
    EXPECT_EQ(files.readFile(files.fullPathForFilename("texture/a.png")), "game a");
    EXPECT_TRUE(files.unmountPackage(dir / "game.zip"));
    EXPECT_EQ(files.readFile(files.fullPathForFilename("texture/a.png")), "folder a");
    EXPECT_EQ(files.readFile(inPackage), std::nullopt) << "an unmounted package is not read";

    scratch::writeBytes(dir / "broken.zip", "not a zip");
    EXPECT_FALSE(files.mountPackage(dir / "broken.zip"));
    EXPECT_FALSE(files.mountPackage(dir / "missing.zip"));
    // Mounting, whether it works or fails, leaves the list of search paths as it was.
    EXPECT_EQ(files.searchPaths(), (std::vector<std::string>{dir / "res/"}));
}

TEST(FileUtilsFolders, CreateListAttributesTouchAndRemove) {
    scratch::ScratchFolder dir;
    FileUtils files;
    EXPECT_TRUE(files.createDirectories(dir / "a/b/c/"));
    EXPECT_TRUE(files.createDirectories(dir / "a/b/c")) << "an existing folder is fine";
    ASSERT_TRUE(files.writeFile(dir / "a/zeta.txt", "12345"));
    ASSERT_TRUE(files.writeFile(dir / "a/alpha.txt", ""));
    EXPECT_FALSE(files.createDirectories(dir / "a/zeta.txt/sub")) << "a file stands in the way";

    auto listing = files.listDirectory(dir / "a");
    ASSERT_TRUE(listing.has_value());
    std::vector<std::pair<std::string, bool>> seen;
    for (auto& e : *listing) seen.emplace_back(e.name, e.isDirectory);
    // Sorted by name with files and folders mixed, and one level deep: b is listed but not the c
    // inside it.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"alpha.txt", false}, {"b", true}, {"zeta.txt", false}}));
    // A file or a missing path gives no listing at all, which differs from an empty folder's empty
    // list.
    EXPECT_FALSE(files.listDirectory(dir / "a/zeta.txt").has_value());
    EXPECT_FALSE(files.listDirectory(dir / "none").has_value());

    auto attributes = files.attributes(dir / "a/zeta.txt");
    ASSERT_TRUE(attributes.has_value());
    EXPECT_FALSE(attributes->isDirectory);
    EXPECT_EQ(attributes->size, 5u);
    EXPECT_TRUE(files.attributes(dir / "a/b")->isDirectory);
    EXPECT_FALSE(files.attributes(dir / "none").has_value());

    // touch moves an old modification time to now and creates nothing.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a/zeta.txt").c_str(), old, 0), 0);
    EXPECT_EQ(files.attributes(dir / "a/zeta.txt")->modificationTime, 1000000000);
    EXPECT_TRUE(files.touch(dir / "a/zeta.txt"));
    // The 60 s of slack absorb a slow run and coarse file times.
    EXPECT_GE(files.attributes(dir / "a/zeta.txt")->modificationTime, std::time(nullptr) - 60);
    EXPECT_TRUE(files.touch(dir / "a/b"));
    EXPECT_FALSE(files.touch(dir / "a/new.txt"));
    EXPECT_FALSE(fs::exists(dir / "a/new.txt"));

    EXPECT_TRUE(files.renameFile(dir / "a/alpha.txt", dir / "a/b/alpha.txt"));
    // The source was moved away by the rename above, so this one fails.
    EXPECT_FALSE(files.renameFile(dir / "a/alpha.txt", dir / "a/b/again.txt"));
    EXPECT_TRUE(files.exists(dir / "a/b/alpha.txt"));

    EXPECT_FALSE(files.removeFile(dir / "a/none.txt"));
    EXPECT_FALSE(files.removeFile(dir / "a/b")) << "a folder is not a file";
    EXPECT_TRUE(files.removeFile(dir / "a/zeta.txt"));
    EXPECT_FALSE(files.exists(dir / "a/zeta.txt"));
}

TEST(FileUtilsFolders, RemoveDirectoryRemovesTheTreeButNotWhatLinksPointTo) {
    scratch::ScratchFolder dir;
    FileUtils files;
    scratch::writeBytes(dir / "keep/precious.txt", "keep me");
    scratch::writeBytes(dir / "cache/x/y/z.bin", "z");
    scratch::writeBytes(dir / "cache/top.bin", "t");
    // The link sits inside the tree but leads out of it. Removal must delete the link itself;
    // following it would empty the keep folder.
    fs::create_directory_symlink(dir / "keep", dir / "cache/x/link-to-keep");

    EXPECT_FALSE(files.removeDirectory(dir / "cache/top.bin")) << "a file is not a folder";
    EXPECT_TRUE(files.removeDirectory(dir / "cache/"));
    EXPECT_FALSE(fs::exists(dir / "cache"));
    EXPECT_EQ(scratch::readBytes(dir / "keep/precious.txt"), "keep me");
    EXPECT_TRUE(files.removeDirectory(dir / "cache")) << "already gone";
}

// --- writes held back ------------------------------------------------------------------------

namespace {

// A FileUtils whose writes are held back for a second of a scheduler the test drives, and
// that counts the files it writes.
class FileUtilsWriteBehind : public ::testing::Test {
protected:
    FileUtilsWriteBehind() {
        files.setWriteBehind(&scheduler, 1.0);
        files.setWriteFaultHook([this](const std::string& path) {
            // Each attempt is recorded before it is allowed or refused, so failed and immediate
            // writes count too.
            written.push_back(path);
            return !failWrites;
        });
    }
    // Asks the file system directly, since files.exists also says yes to a file that is only held
    // in memory.
    bool onDisk(const std::string& path) const { return fs::exists(path); }

    // Members are destroyed in reverse order, so the FileUtils goes first, while the folder and
    // the scheduler it uses still exist.
    scratch::ScratchFolder dir;
    engine::Scheduler scheduler;
    // Before the FileUtils: its destructor writes what is still held through the hook.
    std::vector<std::string> written;
    bool failWrites = false;
    FileUtils files;
};

}  // namespace

TEST_F(FileUtilsWriteBehind, ABurstOfWritesIsOneWritePerFileADelayLaterAndReadsSeeTheNewest) {
    const std::string store = dir / "store.txt", account = dir / "account.txt";
    // Each call replaces the content held for the path, so only "value 39" is left to write.
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(files.writeFileLater(store, "value " + std::to_string(i)));
    EXPECT_TRUE(files.writeFileLater(account, "secret", true));
    // Another spelling of the path must find the entry already held, which is why two writes are
    // pending below and not three.
    EXPECT_TRUE(files.writeFileLater(dir.path() + "./account.txt", "secret 2"));  // the same file

    EXPECT_FALSE(onDisk(store));
    EXPECT_TRUE(files.exists(store));
    EXPECT_EQ(files.readFile(store), "value 39");
    EXPECT_EQ(files.readFile(account), "secret 2");
    EXPECT_EQ(files.pendingWriteCount(), 2u);

    // 0.9 s is short of the 1 s delay. The next step brings the total to 1.1 s and both files are
    // written.
    scheduler.update(0.9);
    EXPECT_TRUE(written.empty());
    scheduler.update(0.2);  // at most the delay after the first write: what a crash can lose
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(scratch::readBytes(store), "value 39");
    EXPECT_EQ(scratch::readBytes(account), "secret 2");
    // Held back once as its owner's file, it stays its owner's.
    EXPECT_EQ(fs::status(account).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files.pendingWriteCount(), 0u);

    // The next burst starts its own delay.
    files.writeFileLater(store, "later");
    // Half a second into the new delay the old content is still on disk; at 1.1 s the write
    // happens, the third in all.
    scheduler.update(0.5);
    EXPECT_EQ(scratch::readBytes(store), "value 39");
    scheduler.update(0.6);
    EXPECT_EQ(scratch::readBytes(store), "later");
    EXPECT_EQ(written.size(), 3u);
}

TEST_F(FileUtilsWriteBehind, AFailedWriteStaysHeldShowsOnTheNextWriteAndIsTriedAgain) {
    const std::string store = dir / "store.txt";
    ASSERT_TRUE(files.writeFile(store, "old"));
    files.writeFileLater(store, "new");
    failWrites = true;
    // The hook refuses the write, so the disk keeps "old" while the new content stays held and
    // readable.
    EXPECT_FALSE(files.flushPendingWrites());
    EXPECT_EQ(scratch::readBytes(store), "old");
    EXPECT_EQ(files.readFile(store), "new");
    // The result reports the earlier failure, yet "newer" is accepted and replaces "new" as the
    // held content.
    EXPECT_FALSE(files.writeFileLater(store, "newer"));  // the caller learns of it here

    failWrites = false;
    // Runs past the delay, so the held content is tried again without another call from the owner.
    scheduler.update(1.1);
    EXPECT_EQ(scratch::readBytes(store), "newer");
    // The successful write cleared the failure, so the call reports success again.
    EXPECT_TRUE(files.writeFileLater(store, "newest"));
}

TEST_F(FileUtilsWriteBehind, OtherOperationsOnAHeldFileSeeItOrDropIt) {
    const std::string a = dir / "a.txt", b = dir / "b.txt", c = dir / "c.txt", sub = dir / "sub/";
    files.createDirectories(sub);
    files.writeFileLater(a, "a");
    files.writeFileLater(b, "b");
    files.writeFileLater(c, "c");
    files.writeFileLater(sub + "d.txt", "d");

    ASSERT_TRUE(files.renameFile(a, dir / "a2.txt"));  // written first, then renamed
    EXPECT_EQ(scratch::readBytes(dir / "a2.txt"), "a");
    EXPECT_FALSE(files.exists(a));
    // Succeeds although the file exists only in memory, and drops the held content so that the
    // delay cannot bring it back.
    EXPECT_TRUE(files.removeFile(b));  // never written
    EXPECT_FALSE(files.exists(b));
    ASSERT_TRUE(files.writeFile(c, "c at once"));  // replaces what was held
    auto listed = files.listDirectory(sub);        // a listing shows the held file
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, "d.txt");

    // Only d.txt is still held here: a went out with the rename, b was dropped and c was written
    // directly.
    scheduler.update(1.1);
    EXPECT_FALSE(onDisk(b));
    EXPECT_EQ(scratch::readBytes(c), "c at once");
    EXPECT_EQ(written.size(), 3u);  // a, c and d once each

    // Without a scheduler a later write is written at once.
    files.setWriteBehind(nullptr, 0);
    // No scheduler update follows, so the content can be on disk only if the call wrote it.
    EXPECT_TRUE(files.writeFileLater(b, "b now"));
    EXPECT_EQ(scratch::readBytes(b), "b now");
}

// The app's normal end writes what is still held back.
TEST(FileUtilsWriteBehindApp, WhatIsHeldBackWhenTheAppEndsIsOnDisk) {
    scratch::ScratchFolder dir;
    const std::string path = dir / "settings.txt";
    // Uses the shared instance, because it is the one the app writes out when it ends.
    FileUtils& files = FileUtils::shared();
    engine::AppOptions options;
    options.mode = engine::AppOptions::Mode::Headless;
    options.frames = 2;
    const int code = engine::runDesktopApp(options, [&](engine::Director& director) {
        // 60 s is far longer than two frames, so the delay cannot have caused the write and the
        // app's end must have.
        files.setWriteBehind(&director.scheduler(), 60);
        files.writeFileLater(path, "kept");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scratch::readBytes(path), "kept");
    // The shared instance outlives this test while the director's scheduler does not, so it must
    // not keep pointing at it.
    files.setWriteBehind(nullptr, 0);
}
