/*
 * Runs the fs helpers against a real directory tree. Each test starts in an empty scratch folder
 * that is also the working directory, lays out files, folders and links there, calls fs, and then
 * checks the disk through std::filesystem, stat or the scratch helpers, so fs is not its own
 * witness. The process-wide working directory is shared state, which is why the fixture restores
 * it before the scratch folder goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ScratchFolder.h"
#include "framework_extend/fs.h"

namespace {

using Files = std::vector<std::string>;

// Runs the test inside its own empty working folder, so relative paths land there.
class FsTest : public ::testing::Test {
protected:
    // The old working directory is read in the initializer, before the body moves the process into
    // the scratch folder.
    FsTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder.path()); }
    // The body runs before the members are destroyed, so the process has left the scratch folder
    // by the time that folder is cleaned up.
    ~FsTest() override { std::filesystem::current_path(previous_); }

    // Far from the present, so a time refreshed during a test cannot equal it by chance.
    static constexpr std::time_t kOld = 1000000000;  // September 2001
    // Sets access and modification time alike. The ASSERT leaves this helper only, not the calling
    // test, and needs the void return type.
    static void setOld(const std::string& path) {
        const struct timespec times[2] = {{kOld, 0}, {kOld, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    static std::time_t modifiedAt(const std::string& path) {
        // Zeroed first, so a failed stat yields 0, which cannot pass for kOld.
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mtime;
    }
    static std::time_t accessedAt(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_atime;
    }

    scratch::ScratchFolder folder;

private:
    std::filesystem::path previous_;
};

TEST_F(FsTest, ExistsLooksWithoutChangingWhatItFinds) {
    const std::string file = folder / "old.txt";
    scratch::writeBytes(file, "x");
    std::filesystem::create_directories(folder / "sub/inner");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    const std::string sub = folder / "sub";
    const std::string inner = folder / "sub/inner";
    // Times are set after the whole tree exists, because adding an entry to a folder renews that
    // folder's modification time.
    for (const std::string& path : {file, sub, inner}) setOld(path);

    struct Case {
        std::string path;
        bool exists;
    };
    const std::vector<Case> cases = {
        {file, true},
        {folder / "sub/", true},
        {inner, true},
        {folder / "missing.txt", false},
        {folder / "dangling", false},  // a link counts by what it points to
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs::exists(c.path), c.exists);
    }
    for (const std::string& path : {file, sub, inner}) {
        SCOPED_TRACE(path);
        // Access and modification time start out equal, so even a relatime mount would renew the
        // access time if a folder were opened and read.
        EXPECT_EQ(accessedAt(path), kOld) << "looking touches nothing";
        EXPECT_EQ(modifiedAt(path), kOld);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.txt"));

    // Nor does mkdir when it walks folders that are already there.
    EXPECT_TRUE(fs::mkdir(folder / "sub/inner/").ok);
    // Creating or deleting an entry inside either folder would have moved its time away from kOld.
    for (const std::string& path : {sub, inner}) EXPECT_EQ(modifiedAt(path), kOld) << path;
}

TEST_F(FsTest, MkdirCreatesEveryMissingFolderAlongThePath) {
    const fs::MkdirResult relative = fs::mkdir("one/two/three/");
    EXPECT_TRUE(relative.ok);
    // The reported path drops the trailing slash and stays relative, as it was given.
    EXPECT_EQ(relative.path, "one/two/three");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "one/two/three"));

    const fs::MkdirResult absolute = fs::mkdir(folder / "abs/inner");
    EXPECT_TRUE(absolute.ok);
    EXPECT_EQ(absolute.path, folder / "abs/inner");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "abs/inner"));

    // A file in the way stops it.
    scratch::writeBytes(folder / "blocked", "file");
    const fs::MkdirResult blocked = fs::mkdir("blocked/below/");
    EXPECT_FALSE(blocked.ok);
    // "blocked" is a plain file, so no folder can be made beneath it and the result must say so.
    EXPECT_FALSE(std::filesystem::exists(folder / "blocked/below"));
}

TEST_F(FsTest, UnlinkAndRmdirAnswerWhetherThePathIsGoneAfterwards) {
    scratch::writeBytes(folder / "a.txt", "x");
    scratch::writeBytes(folder / "plain.txt", "x");
    scratch::writeBytes(folder / "full/inside.txt", "x");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");

    struct Case {
        const char* name;
        // A plain function pointer lets one loop drive both fs::unlink and fs::rmdir.
        bool (*remove)(const std::string&);
        std::string path;
        bool answer;
        bool stays;
    };
    // The rows run in order on one disk: the second row finds a.txt missing because the first has
    // removed it. A path that was never there still answers true, since the question is whether it
    // is gone.
    const std::vector<Case> cases = {
        {"unlink of a file", fs::unlink, folder / "a.txt", true, false},
        {"unlink of a missing file", fs::unlink, folder / "a.txt", true, false},
        {"unlink of a link that points nowhere", fs::unlink, folder / "dangling", true, false},
        {"unlink of a folder", fs::unlink, folder / "full", false, true},
        {"rmdir of a file", fs::rmdir, folder / "plain.txt", false, true},
        {"rmdir of a missing folder", fs::rmdir, folder / "none/", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.remove(c.path), c.answer);
        std::error_code error;
        // symlink_status looks at the link itself. A check that follows links would call the
        // dangling link absent even before it was unlinked.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(c.path, error)), c.stays);
    }
    EXPECT_EQ(scratch::readBytes(folder / "full/inside.txt"), "x");
}

TEST_F(FsTest, ReaddirAndRmdirWalkTheWholeTree) {
    for (const char* name : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt", "tree/z.txt"})
        scratch::writeBytes(folder / name, name);
    std::filesystem::create_directories(folder / "tree/empty");
    // A link back up the tree is not walked; a link inside is removed, not followed.
    std::filesystem::create_directory_symlink(folder / "tree", folder / "tree/sub/loop");

    // The second argument is a list to add to: "kept" stays in front and the found files follow
    // it.
    auto listed = fs::readdir(folder / "tree/", Files{"kept"});
    ASSERT_TRUE(listed);
    // Vectors compare in order, so this also fixes the walk: sub is finished between a.txt and
    // z.txt. Folders are not listed themselves, so "empty" leaves no trace.
    Files expected = {"kept", folder / "tree/a.txt", folder / "tree/sub/b.txt", folder / "tree/sub/deeper/c.txt",
                      folder / "tree/z.txt"};
    EXPECT_EQ(*listed, expected);

    // This equals an empty list only if the optional holds one, which sets it apart from the two
    // failures below.
    EXPECT_EQ(fs::readdir(folder / "tree"), Files{}) << "without the trailing / the names name nothing";
    EXPECT_FALSE(fs::readdir(folder / "tree/a.txt"));
    EXPECT_FALSE(fs::readdir(folder / "nowhere/"));

    scratch::writeBytes(folder / "outside/keep.txt", "keep");
    // The link leads out of the tree, so a removal that followed it would delete keep.txt.
    std::filesystem::create_directory_symlink(folder / "outside", folder / "tree/link");
    EXPECT_TRUE(fs::rmdir(folder / "tree/"));
    EXPECT_FALSE(std::filesystem::exists(folder / "tree"));
    EXPECT_EQ(scratch::readBytes(folder / "outside/keep.txt"), "keep");
    EXPECT_TRUE(fs::rmdir(folder / "tree/")) << "a missing folder is fine";
}

TEST_F(FsTest, CopyWritesTheWholeContent) {
    // The length is given because the text holds a zero byte; without it the string would end
    // after "bin", 3 bytes instead of 8.
    const std::string bytes("bin\0ary\xff", 8);
    scratch::writeBytes(folder / "src.bin", bytes);
    EXPECT_TRUE(fs::copy(folder / "src.bin", folder / "dest.bin"));
    EXPECT_EQ(scratch::readBytes(folder / "dest.bin"), bytes);
    EXPECT_FALSE(fs::copy(folder / "none.bin", folder / "dest2.bin"));
    // A failed copy must not leave an empty destination behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "dest2.bin"));
}

}  // namespace
