/*
 * Runs the zip reader on archives that the tests build in a scratch folder, then compares the
 * files on disk with what should be there. The main rule under test is that extraction takes
 * effect as a whole: a forbidden name, a damaged entry or a name clash must leave no new file
 * behind, even when good entries come first. Further tests cover the size limit when a single
 * entry is read, and the rule for relative paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ZipFixture.h"
#include "engine/ZipArchive.h"

namespace fs = std::filesystem;
using engine::extractZip;
using zipfixture::Entry;

namespace {

// Every path below root, relative, sorted.
std::vector<std::string> tree(const std::string& root) {
    std::vector<std::string> paths;
    // The iterator throws when root does not exist, so callers use this on folders that must be
    // there. Folders are listed as well as files.
    for (auto& e : fs::recursive_directory_iterator(root))
        paths.push_back(fs::relative(e.path(), root).generic_string());
    // Directory order is unspecified, so the list is sorted to compare with a fixed one.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

TEST(Zip, ExtractsFilesAndFoldersIntoTheTarget) {
    scratch::ScratchFolder dir;
    ASSERT_TRUE(zipfixture::makeZip(dir / "config.zip", {
        {"config/", "", Entry::Folder},
        {"config/config.txt", "{\"base\":{}}"},
        {"texture/common/a.png", std::string("\x89PNG\0\1", 6)},
        {"empty/", "", Entry::Folder},
        {"./top.txt", "top"},
    }));
    // The target already holds a file of the same name, which the extraction has to replace.
    scratch::writeBytes(dir / "out/config/config.txt", "old");

    auto result = extractZip(dir / "config.zip", dir / "out");
    ASSERT_TRUE(result.ok) << result.error;
    // The result lists files without the folder entries, and "./top.txt" appears in its plain form
    // "top.txt".
    EXPECT_EQ(result.files, (std::vector<std::string>{"config/config.txt", "texture/common/a.png", "top.txt"}));
    EXPECT_EQ(scratch::readBytes(dir / "out/config/config.txt"), "{\"base\":{}}");
    EXPECT_EQ(scratch::readBytes(dir / "out/texture/common/a.png"), std::string("\x89PNG\0\1", 6));
    EXPECT_EQ(scratch::readBytes(dir / "out/top.txt"), "top");
    EXPECT_EQ(tree(dir / "out"), (std::vector<std::string>{"config", "config/config.txt", "empty", "texture",
                                                          "texture/common", "texture/common/a.png", "top.txt"}));
}

TEST(Zip, CraftedEntriesRefuseTheWholeArchiveAndWriteNothing) {
    scratch::ScratchFolder dir;
    const std::string outside = dir / "outside.txt";
    const std::vector<Entry> crafted = {
        {"../outside.txt", "evil"},
        {"a/../../outside.txt", "evil"},
        {"a/b/../../../outside.txt", "evil"},
        {"..\\outside.txt", "evil"},
        {"..", "evil"},
        {outside, "evil"},                        // absolute name aimed at a real path
        {"/outside.txt", "evil"},
        {"C:/outside.txt", "evil"},
        {"link", dir.path(), Entry::Link},        // a link out of the target ...
        {"inner/link", "../../", Entry::Link},
    };
    for (const Entry& bad : crafted) {
        SCOPED_TRACE(bad.name);
        const std::string archive = dir / "crafted.zip";
        // A good entry comes first: it must not be written either.
        ASSERT_TRUE(zipfixture::makeZip(archive, {{"good.txt", "fine"}, bad, {"after.txt", "fine"}}));

        auto result = extractZip(archive, dir / "target");
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(result.files.empty());
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_FALSE(fs::exists(dir / "target")) << "nothing is created for a refused archive";
        // The listing covers the whole scratch folder, so a stray file beside the target would
        // show up too, not just one at the expected outside path.
        EXPECT_EQ(tree(dir.path()), (std::vector<std::string>{"crafted.zip"}));
        fs::remove(archive);
    }
}

TEST(Zip, CorruptEntryLeavesTheTargetAsItWas) {
    scratch::ScratchFolder dir;
    const std::string archive = dir / "pkg.zip";
    const std::string marker = "MARKER-0123456789-MARKER";
    ASSERT_TRUE(zipfixture::makeZip(archive, {{"first.txt", "new first", Entry::File, true},
                                              {"second.txt", marker, Entry::File, true}}));
    std::string bytes = scratch::readBytes(archive);
    size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    // Changes the K of MARKER to k. This works because the entry is stored uncompressed, so its
    // text can be found and altered in the file while the recorded check sum stays the same.
    bytes[at + 3] ^= 0x20;  // the stored data no longer matches its check sum
    scratch::writeBytes(archive, bytes);
    scratch::writeBytes(dir / "target/first.txt", "old first");

    // The first entry is intact and comes before the damaged one, so writing entries straight to
    // their final place would already have replaced "old first".
    auto result = extractZip(archive, dir / "target");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(tree(dir / "target"), (std::vector<std::string>{"first.txt"}));
    EXPECT_EQ(scratch::readBytes(dir / "target/first.txt"), "old first");
}

TEST(Zip, SomethingThatIsNotAnArchiveFailsCleanly) {
    scratch::ScratchFolder dir;
    scratch::writeBytes(dir / "config.zip", "<html>404 Not Found</html>");
    EXPECT_FALSE(extractZip(dir / "config.zip", dir / "out").ok);
    EXPECT_FALSE(extractZip(dir / "missing.zip", dir / "out").ok);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(Zip, FileAndFolderOfTheSameNameFailWithoutPartialOutput) {
    scratch::ScratchFolder dir;
    ASSERT_TRUE(zipfixture::makeZip(dir / "clash.zip", {{"a", "file"}, {"a/b.txt", "inside"}}));
    auto result = extractZip(dir / "clash.zip", dir / "out");
    EXPECT_FALSE(result.ok);
    // Here the target folder itself must exist, since tree() would throw otherwise, but it has to
    // be empty. An archive refused for its names does not even create the folder.
    EXPECT_TRUE(tree(dir / "out").empty());
}

// A read takes no more than its limit, by the size the archive states and by what inflates,
// so a small archive that claims a small entry cannot fill the memory.
TEST(Zip, ReadingAnEntryStopsAtItsLimitWhateverTheArchiveStates) {
    scratch::ScratchFolder dir;
    const std::string zeros(100000, '\0');
    ASSERT_TRUE(zipfixture::makeZip(dir / "a.zip", {{"exact.txt", std::string(1000, 'x')}, {"bomb.bin", zeros}}));
    auto archive = engine::ZipArchive::open(dir / "a.zip");
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->read("exact.txt", 1000), std::string(1000, 'x'));
    // The limit is inclusive: 1000 bytes fit a limit of 1000 but not one of 999.
    EXPECT_FALSE(archive->read("exact.txt", 999));
    EXPECT_EQ(archive->read("bomb.bin"), zeros);
    archive.reset();

    // The same archive with the sizes of bomb.bin stated as 10 bytes (local and central headers).
    std::string bytes = scratch::readBytes(dir / "a.zip");
    // Overwrites the stated uncompressed size in the headers that carry the name bomb.bin. sizeAt
    // and nameAt count from the signature: the name follows the 30 fixed bytes of a local header
    // and the 46 of a central one.
    auto patchSize = [&](const std::string& signature, std::size_t sizeAt, std::size_t nameAt) {
        for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
            if (bytes.compare(at + nameAt, 8, "bomb.bin") != 0) continue;
            // Zip stores numbers with the low byte first. Replacing four bytes by four keeps the
            // offsets of the later headers valid.
            const char ten[4] = {10, 0, 0, 0};
            bytes.replace(at + sizeAt, 4, ten, 4);
        }
    };
    patchSize("PK\x03\x04", 22, 30);
    patchSize("PK\x01\x02", 24, 46);
    scratch::writeBytes(dir / "lying.zip", bytes);
    auto lying = engine::ZipArchive::open(dir / "lying.zip");
    ASSERT_TRUE(lying);
    // The stated 10 bytes pass a check against 1000, but the data inflates to 100,000, so the read
    // has to count what really comes out.
    EXPECT_FALSE(lying->read("bomb.bin", 1000));
    EXPECT_EQ(lying->read("exact.txt"), std::string(1000, 'x'));
}

TEST(Zip, SafeRelativePathRuleForNamesFromOutside) {
    // Dots count only as a whole path part: "..a/b.." is an ordinary name, while "a/../b" is
    // refused although it would stay inside. Backslashes are treated as separators too.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"avatar/12345.jpg", true},  {"a/./b.png", true},       {"a//b", true},        {"dir/", true},
        {"..a/b..", true},           {"", false},               {".", false},          {"./", false},
        {"..", false},               {"../x", false},           {"a/../b", false},     {"a\\..\\b", false},
        {"/etc/passwd", false},      {"\\share\\x", false},     {"C:x", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(engine::isSafeRelativePath(name), safe) << name;
}
