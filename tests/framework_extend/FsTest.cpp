#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/ScratchFolder.h"
#include "framework_extend/fs.h"

namespace {

using Files = std::vector<std::string>;

// Runs the test inside its own empty working folder, so relative paths land there.
class FsTest : public ::testing::Test {
protected:
    FsTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder.path()); }
    ~FsTest() override { std::filesystem::current_path(previous_); }

    static std::time_t modifiedAt(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mtime;
    }

    scratch::ScratchFolder folder;

private:
    std::filesystem::path previous_;
};

TEST_F(FsTest, ExistsTouchesWhatItFinds) {
    const std::string file = folder / "old.txt";
    scratch::writeBytes(file, "x");
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
    const std::time_t before = modifiedAt(file);

    EXPECT_TRUE(fs::exists(file));
    EXPECT_GT(modifiedAt(file), before + 24 * 3600);
    EXPECT_TRUE(fs::exists(folder.path()));
    EXPECT_FALSE(fs::exists(folder / "missing.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.txt")) << "touching creates nothing";
}

TEST_F(FsTest, MkdirCreatesEveryMissingFolderAlongThePath) {
    const fs::MkdirResult relative = fs::mkdir("one/two/three/");
    EXPECT_TRUE(relative.ok);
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
    EXPECT_FALSE(std::filesystem::exists(folder / "blocked/below"));
}

TEST_F(FsTest, UnlinkRemovesAFileAndAnswersTrueForAMissingOne) {
    scratch::writeBytes(folder / "a.txt", "x");
    EXPECT_TRUE(fs::unlink(folder / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a.txt"));
    EXPECT_TRUE(fs::unlink(folder / "a.txt"));
}

TEST_F(FsTest, ReaddirAndRmdirWalkTheWholeTree) {
    for (const char* name : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt", "tree/z.txt"})
        scratch::writeBytes(folder / name, name);
    std::filesystem::create_directories(folder / "tree/empty");
    // A link back up the tree is not walked; a link inside is removed, not followed.
    std::filesystem::create_directory_symlink(folder / "tree", folder / "tree/sub/loop");

    auto listed = fs::readdir(folder / "tree/", Files{"kept"});
    ASSERT_TRUE(listed);
    Files expected = {"kept", folder / "tree/a.txt", folder / "tree/sub/b.txt", folder / "tree/sub/deeper/c.txt",
                      folder / "tree/z.txt"};
    EXPECT_EQ(*listed, expected);

    EXPECT_EQ(fs::readdir(folder / "tree"), Files{}) << "without the trailing / the names name nothing";
    EXPECT_FALSE(fs::readdir(folder / "tree/a.txt"));
    EXPECT_FALSE(fs::readdir(folder / "nowhere/"));

    scratch::writeBytes(folder / "outside/keep.txt", "keep");
    std::filesystem::create_directory_symlink(folder / "outside", folder / "tree/link");
    EXPECT_TRUE(fs::rmdir(folder / "tree/"));
    EXPECT_FALSE(std::filesystem::exists(folder / "tree"));
    EXPECT_EQ(scratch::readBytes(folder / "outside/keep.txt"), "keep");
    EXPECT_TRUE(fs::rmdir(folder / "tree/")) << "a missing folder is fine";
}

TEST_F(FsTest, CopyWritesTheWholeContent) {
    const std::string bytes("bin\0ary\xff", 8);
    scratch::writeBytes(folder / "src.bin", bytes);
    EXPECT_TRUE(fs::copy(folder / "src.bin", folder / "dest.bin"));
    EXPECT_EQ(scratch::readBytes(folder / "dest.bin"), bytes);
    EXPECT_FALSE(fs::copy(folder / "none.bin", folder / "dest2.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder / "dest2.bin"));
}

}  // namespace
