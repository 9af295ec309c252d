/*
 * Exercises a key-value store that keeps its values in memory as JSON and writes them to a file,
 * either as plain text or as a marker followed by cipher text. Opening a store reads its file, so
 * most tests write through one instance and check the result through a second one or from the raw
 * bytes. Content that cannot be read is moved to a numbered copy beside the file, and the store
 * then starts empty. The tests share process-wide file utilities and settings, which have to be
 * restored after use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <engine/FileUtils.h>
#include <engine/Scheduler.h>
#include <engine/Xxtea.h>

#include "Settings.h"
#include "engine/ScratchFolder.h"
#include "libs/GameState.h"

namespace {

using nlohmann::json;
using scratch::readBytes;
using scratch::writeBytes;

// The first value is the key and the second the marker that stands unencrypted at the start of the
// file.
const GameState::Secret kSecret{"1234567890", "abcdef1234"};

class GameStateTest : public ::testing::Test {
protected:
    // The write hook and the settings outlive a single test, and this runs even when an ASSERT has
    // ended the test early. The body runs before the folder member is destroyed, so the hook is
    // gone by the time the folder is.
    ~GameStateTest() override {
        engine::FileUtils::shared().setWriteFaultHook(nullptr);
        Settings::reset();
    }
    // Each test has its own folder, so the default name can be reused without one test seeing
    // another's file.
    std::string file(const std::string& name = "store.txt") const { return folder / name; }

    scratch::ScratchFolder folder;
};

TEST_F(GameStateTest, PlainStoreRoundTripsEveryKindOfValue) {
    // The gold is 2^53 + 1, the first whole number a double cannot hold. If it passed through
    // floating point it would come back one lower, as ...992.
    const json nested = {{"name", "张三"}, {"gold", 9007199254740993LL}, {"list", {1, "two", true}}};
    {
        GameState store(file());
        EXPECT_TRUE(store.set("number", 5));
        EXPECT_TRUE(store.set("text", "文本"));
        EXPECT_TRUE(store.set("off", false));
        EXPECT_TRUE(store.set("record", nested));
    }
    // The file is the JSON text of the map, nothing around it.
    EXPECT_EQ(json::parse(readBytes(file())),
              json({{"number", 5}, {"text", "文本"}, {"off", false}, {"record", nested}}));

    GameState again(file());
    EXPECT_EQ(again.get("number"), 5);
    EXPECT_EQ(again.get("text"), "文本");
    EXPECT_EQ(again.get("off", true), false);  // a stored false is not the fallback
    EXPECT_EQ(again.get("record"), nested);    // 64-bit counts stay exact
    EXPECT_EQ(again.get("missing", 5), 5);
    EXPECT_FALSE(again.keptAside());
}

TEST_F(GameStateTest, NullRemovesTheKeyFromMemoryAndFile) {
    GameState store(file());
    store.set("k", 1);
    // Storing null means removal: the file goes back to an empty object and holds no null entry.
    store.set("k", nullptr);
    EXPECT_FALSE(store.has("k"));
    EXPECT_EQ(json::parse(readBytes(file())), json::object());
    EXPECT_TRUE(GameState(file()).getAll().empty());
}

TEST_F(GameStateTest, GetAllAndPrefixReadsAreCopies) {
    GameState store(file());
    store.set("setting.enableEffect", false);
    store.set("setting.loginOtherPlace", true);
    store.set("notice.ts", 17);
    // Starts like the prefix but has an "s" where the dot belongs, so it must not turn up among
    // the "setting." values.
    store.set("settings", 1);
    store.set("record", {{"inner", {{"a", 1}}}});

    // The prefix is cut from the returned keys, so "setting.enableEffect" comes back as
    // "enableEffect".
    EXPECT_EQ(store.getAllByPrefix("setting."),
              json({{"enableEffect", false}, {"loginOtherPlace", true}}));
    EXPECT_EQ(store.getAllByPrefix("nothing"), json::object());

    json all = store.getAll();
    // Changes a value two levels down, which would reach the store if only the outer map had been
    // copied.
    all["record"]["inner"]["a"] = 2;
    all.erase("notice.ts");
    json settings = store.getAllByPrefix("setting.");
    settings["enableEffect"] = true;
    EXPECT_EQ(store.get("record")["inner"]["a"], 1);
    EXPECT_EQ(store.get("notice.ts"), 17);
    EXPECT_EQ(store.get("setting.enableEffect"), false);
}

TEST_F(GameStateTest, EncryptedStoreIsMarkerThenCipherAndReadsBackOnlyWithTheSecret) {
    GameState(file(), kSecret).set("player", {{"name", "acc"}, {"pwd", "secret-pw"}});

    const std::string bytes = readBytes(file());
    ASSERT_EQ(bytes.substr(0, kSecret.marker.size()), kSecret.marker);
    EXPECT_EQ(bytes.find("secret-pw"), std::string::npos);
    // Decrypts by hand what follows the marker, so the file format is checked without relying on
    // the store's own reading.
    EXPECT_EQ(json::parse(*engine::xxteaDecrypt(bytes.substr(kSecret.marker.size()), kSecret.key)),
              json({{"player", {{"name", "acc"}, {"pwd", "secret-pw"}}}}));

    EXPECT_EQ(GameState(file(), kSecret).get("player")["pwd"], "secret-pw");

    // A plain reader cannot decode it: it starts empty and the file is kept, not overwritten.
    GameState plain(file());
    EXPECT_TRUE(plain.getAll().empty());
    EXPECT_TRUE(plain.keptAside());
    // The whole file is kept, marker included, so the owner of the secret could still read the
    // copy.
    EXPECT_EQ(readBytes(file() + ".bad"), bytes);
}

TEST_F(GameStateTest, DefaultSecretIsTheStoreSettingPair) {
    EXPECT_EQ(GameState::storeSecret().key, "7302948865");
    EXPECT_EQ(GameState::storeSecret().marker, "qelmur1987");
    GameState(file(), GameState::storeSecret()).set("a", 1);
    EXPECT_EQ(readBytes(file()).substr(0, 10), "qelmur1987");

    // The settings are consulted at each call, so a change affects the next secret asked for. The
    // file written above keeps its old key.
    Settings::setObject({{"SECRET_KEY", "1111111111"}, {"SECRET_SIGN", "zzzzzz0000"}});
    EXPECT_EQ(GameState::storeSecret().key, "1111111111");
    GameState other(file(), GameState::storeSecret());  // old file, other key: unreadable
    EXPECT_TRUE(other.getAll().empty());
}

TEST_F(GameStateTest, UnmarkedPlainFileIsReadByAnEncryptedStoreAndRewrittenEncrypted) {
    writeBytes(file(), R"({"name":"old"})");
    GameState store(file(), kSecret);
    EXPECT_EQ(store.get("name"), "old");
    // The plain file is converted by the first write after opening. That write covers the whole
    // map, so the old name is encrypted along with the new entry.
    store.set("pwd", "x");
    EXPECT_EQ(readBytes(file()).substr(0, kSecret.marker.size()), kSecret.marker);
    EXPECT_EQ(GameState(file(), kSecret).getAll(), json({{"name", "old"}, {"pwd", "x"}}));
}

TEST_F(GameStateTest, UnreadableContentIsKeptAsideAndTheStoreStartsEmpty) {
    // A sound encrypted file, from which the two shortened cases below are cut.
    const std::string cipher = kSecret.marker + engine::xxteaEncrypt(R"({"name":"acc"})", kSecret.key);
    struct Case {
        const char* what;
        std::string bytes;
        bool encrypted;
    };
    // Valid JSON is not enough: a bare number or text is no map. Cutting 3 bytes breaks the
    // cipher's 4-byte words, while cutting 4 leaves whole words with one missing. The noise needs
    // its explicit length, as it begins with a zero byte. In the last case the marker stands
    // inside the text and not in front, and an encrypted store rejects that too.
    const std::vector<Case> cases = {
        {"not JSON", "hello", false},
        {"JSON cut short", R"({"name":"ac)", false},
        {"a number", "42", false},
        {"a text", R"("text")", false},
        {"binary noise", std::string("\x00\xff\x10\x80", 4), false},
        {"cipher cut short", cipher.substr(0, cipher.size() - 3), true},
        {"cipher missing a word", cipher.substr(0, cipher.size() - 4), true},
        {"marker then garbage", kSecret.marker + "garbage!", true},
        {"marker inside plain text", R"({"note":"abcdef1234"})", true},
    };
    auto& files = engine::FileUtils::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copies of the previous case, so the numbering starts again and the damaged
        // file lands at ".bad.1" each time.
        for (const std::string& copy : files.keptAsideCopies(file())) files.removeFile(copy);
        writeBytes(file(), c.bytes);
        writeBytes(file() + ".bad", "older");  // an earlier damaged store is kept, not overwritten
        auto store = c.encrypted ? GameState(file(), kSecret) : GameState(file());
        EXPECT_TRUE(store.getAll().empty());
        EXPECT_TRUE(store.keptAside());
        EXPECT_EQ(readBytes(file() + ".bad"), "older");
        EXPECT_EQ(readBytes(file() + ".bad.1"), c.bytes);
        // The damaged file is moved away, not copied, which leaves its name free for the fresh
        // store.
        EXPECT_FALSE(files.exists(file()));

        // The new store writes under the old name and must leave the copy just made alone.
        EXPECT_TRUE(store.set("fresh", 1));
        EXPECT_EQ(readBytes(file() + ".bad.1"), c.bytes);
    }
    // A third damaged store goes next to both.
    writeBytes(file(), "hello");
    // The last case left ".bad" and ".bad.1" behind, so this one takes the next free number, 2.
    EXPECT_TRUE(GameState(file()).keptAside());
    EXPECT_EQ(files.keptAsideCopies(file()),
              (std::vector<std::string>{file() + ".bad", file() + ".bad.1", file() + ".bad.2"}));
}

TEST_F(GameStateTest, AnEncryptedStoreIsReadableByItsOwnerAlone) {
    namespace fs = std::filesystem;
    // The mask keeps only the read, write and execute bits, so special bits cannot upset the
    // comparison.
    const auto modeOf = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // Written afresh, and an account file an older client left readable by everyone.
    GameState(file("account.txt"), kSecret).set("player", {{"name", "acc"}, {"pwd", "pw"}});
    EXPECT_EQ(modeOf(file("account.txt")), ownerOnly);
    // Opens the file to everyone. The read that follows must narrow it again although it stores
    // nothing.
    fs::permissions(file("account.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
    EXPECT_EQ(GameState(file("account.txt"), kSecret).get("player")["pwd"], "pw");
    EXPECT_EQ(modeOf(file("account.txt")), ownerOnly);
    writeBytes(file("account.txt"), kSecret.marker + "garbage!");
    // Adds the permission explicitly, since rewriting an existing file may have kept its narrow
    // mode. The copy set aside can still hold credentials, so it has to be narrowed as well.
    fs::permissions(file("account.txt"), fs::perms::others_read, fs::perm_options::add);
    GameState damaged(file("account.txt"), kSecret);
    EXPECT_EQ(modeOf(file("account.txt.bad")), ownerOnly);
}

TEST_F(GameStateTest, MissingOrEmptyFileIsAnEmptyStoreWithNothingKeptAside) {
    GameState missing(file());
    EXPECT_TRUE(missing.getAll().empty());
    EXPECT_FALSE(missing.keptAside());

    // An empty file is no damage, even for an encrypted store that finds no marker in it. It is
    // also what a flush leaves behind.
    writeBytes(file(), "");
    GameState empty(file(), kSecret);
    EXPECT_TRUE(empty.getAll().empty());
    EXPECT_FALSE(empty.keptAside());
    EXPECT_FALSE(engine::FileUtils::shared().exists(file() + ".bad"));
}

TEST_F(GameStateTest, TopLevelListIsReadAsAMapOfPositions) {
    // A list becomes a map whose keys are its positions as text, counted from 1: "a" is found
    // under "1".
    writeBytes(file(), R"(["a", {"b": 2}])");
    GameState store(file());
    EXPECT_EQ(store.getAll(), json({{"1", "a"}, {"2", {{"b", 2}}}}));
    EXPECT_FALSE(store.keptAside());
}

TEST_F(GameStateTest, FailedWriteIsReportedAndLeavesTheOldFileWhole) {
    GameState store(file());
    ASSERT_TRUE(store.set("a", 1));
    const std::string before = readBytes(file());

    std::vector<std::string> faulted;
    // Returning false makes the write fail. The path is noted first, so the refused attempts can
    // be counted.
    engine::FileUtils::shared().setWriteFaultHook([&](const std::string& path) {
        faulted.push_back(path);
        return false;
    });
    EXPECT_FALSE(store.set("b", 2));
    EXPECT_FALSE(store.flush());
    // Two attempts, one by the set and one by the flush: neither gives up without trying, and
    // neither tries twice.
    EXPECT_EQ(faulted, (std::vector<std::string>{file(), file()}));
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_EQ(store.get("b"), 2);  // memory keeps the new value

    // A failure without the hook: the folder does not exist and is not created, so the write is
    // refused while the value stays readable in memory.
    GameState noFolder(folder / "missing/store.txt");
    EXPECT_FALSE(noFolder.set("a", 1));
    EXPECT_EQ(noFolder.get("a"), 1);
}

TEST_F(GameStateTest, FlushEmptiesTheFileButNotTheInstance) {
    GameState store(file(), kSecret);
    store.set("a", 1);
    // Flush writes an empty file and leaves the values in memory, so this instance and one opened
    // afterwards disagree.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(readBytes(file()), "");
    EXPECT_EQ(store.get("a"), 1);
    EXPECT_TRUE(GameState(file(), kSecret).getAll().empty());
}

// The client holds the stores' writes back: a burst of changes is one write, and a store opened
// on the file meanwhile (as the caches open theirs for each call) reads the newest values.
TEST_F(GameStateTest, WithWritesHeldBackABurstOfSetsIsOneWriteThatEveryReaderSeesAtOnce) {
    auto& files = engine::FileUtils::shared();
    engine::Scheduler scheduler;
    files.setWriteBehind(&scheduler, 1.0);
    std::vector<std::string> written;
    // Returning true lets the write through, so this hook only records the writes that really go
    // to the file.
    files.setWriteFaultHook([&](const std::string& path) {
        written.push_back(path);
        return true;
    });
    GameState store(file());
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(store.set("key" + std::to_string(i), i));
    // A second instance on the same file. Had it missed the held-back values, its own write would
    // have replaced the twenty keys with one.
    EXPECT_TRUE(GameState(file()).set("other", "x"));  // reads the twenty held back first
    GameState account(file("account.txt"), kSecret);
    account.set("player", {{"name", "acc"}, {"pwd", "pw"}});
    account.set("player", {{"name", "acc"}, {"pwd", "pw2"}});

    // Nothing is on disk yet, so the reads below can only be served from the writes held back.
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(GameState(file()).get("key19"), 19);
    // The held-back text is plain, and a store with a secret accepts it just as it accepts an
    // unmarked file on disk.
    EXPECT_EQ(GameState(file(), kSecret).get("other"), "x");
    EXPECT_EQ(GameState(file("account.txt"), kSecret).get("player")["pwd"], "pw2");

    scheduler.update(1.0);
    // One write for each of the two files, although store.txt was changed 21 times and account.txt
    // twice.
    EXPECT_EQ(written.size(), 2u);
    // The scheduler is a local of this test, so the file utilities must let go of it before it is
    // destroyed.
    files.setWriteBehind(nullptr, 0);
    files.setWriteFaultHook(nullptr);
    const json onDisk = json::parse(readBytes(file()));
    // The twenty numbered keys and "other", which came from the second instance.
    EXPECT_EQ(onDisk.size(), 21u);
    EXPECT_EQ(onDisk["key19"], 19);
    // The credential store as always: only its cipher text, its owner's alone.
    EXPECT_EQ(readBytes(file("account.txt")).find("pw2"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(file("account.txt")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
