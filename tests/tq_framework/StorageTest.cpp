/*
 * Checks a key-value store kept in a JSON file, plain or encrypted, and a disk cache that adds
 * save times to it. Most tests change a store and then compare three things: the value in memory,
 * the bytes on disk and the change events. Write failures and write counts come from a hook on the
 * shared FileUtils, which the fixture removes at the end. Reopening a store on the same path shows
 * what was really kept.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <engine/Base64.h>
#include <engine/FileUtils.h>
#include <engine/Scheduler.h>
#include <engine/Xxtea.h>

#include "engine/ScratchFolder.h"
#include "tq_framework/DiskCache.h"
#include "tq_framework/LocalStorage.h"

namespace {

using nlohmann::json;
using scratch::readBytes;
using scratch::writeBytes;
using tq::DiskCache;
using tq::LocalStorage;

// Sixteen characters, the 128-bit key size of XXTEA.
const std::string kKey = "0123456789abcdef";

class StorageTest : public ::testing::Test {
protected:
    // The hook sits on a shared object and may refer to a test's local variables, so it must not
    // outlast the test.
    ~StorageTest() override { engine::FileUtils::shared().setWriteFaultHook(nullptr); }

    // Records every VALUE_CHANGED of a store.
    void changesOf(LocalStorage& store) {
        // Only changes made after this call are recorded, so a test can set up its data first
        // without filling the list.
        store.events().addListener(LocalStorage::VALUE_CHANGED, [this](const json& e) { changes.push_back(e); });
    }
    void failWrites() {
        // A hook that returns false makes the write fail; one that returns true lets it go on.
        engine::FileUtils::shared().setWriteFaultHook([](const std::string&) { return false; });
    }

    scratch::ScratchFolder folder;
    std::vector<json> changes;
};

TEST_F(StorageTest, KeysAreUpperCasedInMemoryAndInThePlainFile) {
    LocalStorage store(folder.path(), "prefs.json");
    EXPECT_EQ(store.filePath(), folder / ".noencryptprefs.json");
    EXPECT_TRUE(store.set("soundOn", true));
    EXPECT_TRUE(store.set("nick", "张三"));

    EXPECT_EQ(store.get("SOUNDON"), true);
    EXPECT_EQ(store.get("Nick"), "张三");
    EXPECT_TRUE(store.get("missing").is_null());
    EXPECT_EQ(json::parse(readBytes(folder / ".noencryptprefs.json")), json({{"SOUNDON", true}, {"NICK", "张三"}}));
    // The plain store uses the prefixed name only, so the unprefixed name stays free for an
    // encrypted store.
    EXPECT_FALSE(std::filesystem::exists(folder / "prefs.json"));

    LocalStorage reopened(folder.path(), "prefs.json");
    EXPECT_EQ(reopened.getAll(), json({{"SOUNDON", true}, {"NICK", "张三"}}));
}

TEST_F(StorageTest, EncryptedFileIsBase64OfXxteaAndNeedsTheSameKey) {
    {
        LocalStorage store(folder.path(), "secret.dat", true, kKey);
        EXPECT_EQ(store.filePath(), folder / "secret.dat");
        // This is 2^53 + 1, which a double cannot hold, so a number that passed through floating
        // point anywhere on the way would come back different.
        store.set("gold", 9007199254740993LL);
    }
    const std::string content = readBytes(folder / "secret.dat");
    // Undoes the layers from the outside in: Base64, then XXTEA, then JSON.
    auto cipher = engine::base64Decode(content);
    ASSERT_TRUE(cipher);
    auto plain = engine::xxteaDecrypt(*cipher, kKey);
    ASSERT_TRUE(plain);
    EXPECT_EQ(json::parse(*plain), json({{"GOLD", 9007199254740993LL}}));

    EXPECT_EQ(LocalStorage(folder.path(), "secret.dat", true, kKey).get("gold"), 9007199254740993LL);

    // Another key cannot read it: the store starts empty and the file is kept aside.
    LocalStorage wrongKey(folder.path(), "secret.dat", true, "another key 1234");
    EXPECT_TRUE(wrongKey.getAll().empty());
    EXPECT_TRUE(wrongKey.keptAside());
    EXPECT_EQ(readBytes(folder / "secret.dat.bad"), content);
}

TEST_F(StorageTest, SetDispatchesOnlyRealChangesButAlwaysRewrites) {
    LocalStorage store(folder.path(), "s.json");
    changesOf(store);
    store.set("level", 1);
    store.set("LEVEL", 2);
    // Changes the file behind the store's back; memory still holds LEVEL = 2.
    writeBytes(store.filePath(), "{}");  // shows whether the next set rewrites
    store.set("Level", 2);
    EXPECT_EQ(json::parse(readBytes(store.filePath())), json({{"LEVEL", 2}}));

    // Three sets but two events: the last one stored an equal value. Event keys are the
    // upper-cased form, whatever case the caller used.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], json({{"k", "LEVEL"}, {"from", nullptr}, {"v", 1}}));
    EXPECT_EQ(changes[1], json({{"k", "LEVEL"}, {"from", 1}, {"v", 2}}));

    // Without sync only memory changes.
    EXPECT_TRUE(store.set("level", 3, false));
    EXPECT_EQ(store.get("level"), 3);
    EXPECT_EQ(json::parse(readBytes(store.filePath())), json({{"LEVEL", 2}}));
}

TEST_F(StorageTest, MultiDefaultsAndRemoveAllEachWriteOnce) {
    LocalStorage store(folder.path(), "s.json");
    store.set("a", 1);
    int writes = 0;
    // Counts each write and lets it through: the comma operator discards the count and returns
    // true. It is installed after the first set, which is therefore not counted.
    engine::FileUtils::shared().setWriteFaultHook([&](const std::string&) { return ++writes, true; });

    EXPECT_TRUE(store.setMulti({{"b", 2}, {"c", 3}}));
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(store.setDefaults({{"a", 100}, {"d", 4}}));  // "a" is held and stays 1
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(json::parse(readBytes(store.filePath())), json({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}));

    changesOf(store);
    EXPECT_TRUE(store.removeAll());
    EXPECT_EQ(writes, 3);
    // Emptying the store sends no change events, not even for the four keys it held.
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(json::parse(readBytes(store.filePath())), json::object());
}

TEST_F(StorageTest, UndecodableFilesAreKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* what;
        bool encrypt;
        std::string content;
    };
    // Each row fails at a different stage of reading. The last one shows that an encrypted store
    // does not fall back to reading plain JSON.
    const std::vector<Case> cases = {
        {"plain, not JSON", false, "{\"A\":"},
        {"plain, JSON but not a map", false, "[1,2]"},
        {"encrypted, not Base64", true, "***"},
        {"encrypted, Base64 of garbage", true, engine::base64Encode("12345678")},
        {"encrypted, plain JSON", true, "{\"A\":1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The slash binds tighter than the plus, so the prefix is joined to the folder first and
        // the name is appended: a plain row gives .noencryptbad.dat.
        const std::string file = folder / (c.encrypt ? "" : LocalStorage::kPlainPrefix) + "bad.dat";
        // Rows of the same kind share a file name, so a copy left by an earlier row could
        // otherwise pass for this one's.
        std::filesystem::remove(file + ".bad");
        writeBytes(file, c.content);

        LocalStorage store(folder.path(), "bad.dat", c.encrypt, kKey);
        EXPECT_TRUE(store.getAll().empty());
        EXPECT_TRUE(store.keptAside());
        EXPECT_EQ(readBytes(file + ".bad"), c.content);

        // The next write replaces the damaged file; the copy aside stays.
        EXPECT_TRUE(store.set("fresh", 1));
        EXPECT_EQ(LocalStorage(folder.path(), "bad.dat", c.encrypt, kKey).get("fresh"), 1);
        EXPECT_EQ(readBytes(file + ".bad"), c.content);
    }
}

TEST_F(StorageTest, FailedWritesAreReportedAndKeepTheOldFile) {
    LocalStorage store(folder.path(), "s.json");
    store.set("a", 1);
    failWrites();
    EXPECT_FALSE(store.set("a", 2));
    EXPECT_FALSE(store.setMulti({{"b", 1}}));
    EXPECT_FALSE(store.setDefaults({{"c", 1}}));
    EXPECT_FALSE(store.removeAll());
    // Four failed writes later the file still holds the value from before the hook.
    EXPECT_EQ(json::parse(readBytes(store.filePath())), json({{"A", 1}}));
    EXPECT_TRUE(store.set("a", 2, false));  // nothing to write, nothing failed
}

TEST_F(StorageTest, AFolderThatCannotBeMadeMakesEveryWriteFail) {
    writeBytes(folder / "file", "x");
    // The parent is a regular file, so no folder can be created below it. The store must still
    // work in memory.
    LocalStorage store(folder / "file/sub", "s.json");
    EXPECT_FALSE(store.set("a", 1));
    EXPECT_EQ(store.get("a"), 1);
}

TEST_F(StorageTest, DiskCacheKeepsTheSaveTimeAndExpiresAfterTtl) {
    std::int64_t now = 1'700'000'000;
    // The clock reads now by reference, so assigning to now moves the cache's time without
    // waiting.
    DiskCache cache(folder.path(), "cache.json", false, {}, [&] { return now; });
    const DiskCache::Entry never = cache.get("list");
    EXPECT_TRUE(never.isExpired);
    EXPECT_TRUE(never.value.is_null());

    EXPECT_TRUE(cache.set("list", json::array({1, 2})));
    // The save time lies beside the value under a key derived from the upper-cased name.
    EXPECT_EQ(json::parse(readBytes(cache.filePath())),
              json({{"__K_LIST_TIME", 1'700'000'000}, {"LIST", {1, 2}}}));

    struct Case {
        std::int64_t elapsed;
        double ttl;
        bool expired;
    };
    // An entry expires only when its age is greater than the ttl: at 60 s with a ttl of 60 it is
    // still good, at 61 s it is not.
    for (const Case& c : std::vector<Case>{{0, 60, false}, {60, 60, false}, {61, 60, true}, {61, 61, false},
                                           {3600, 3599, true}}) {
        now = 1'700'000'000 + c.elapsed;
        // A row whose ttl equals the default leaves the argument out and so tests the default
        // itself.
        const DiskCache::Entry entry = c.ttl == DiskCache::kDefaultTtl ? cache.get("list") : cache.get("list", c.ttl);
        EXPECT_EQ(entry.isExpired, c.expired) << c.elapsed << " s, ttl " << c.ttl;
        EXPECT_EQ(entry.value, json::array({1, 2}));  // given also when expired
    }

    // The time survives a restart; setMulti goes through the cache's own set.
    now = 1'700'000'100;
    cache.setMulti({{"other", "x"}});
    DiskCache reopened(folder.path(), "cache.json", false, {}, [&] { return now; });
    // Saved at second 100 and read at second 100, so its age is 0. The list was saved at second 0
    // and has passed the default ttl, although setMulti rewrote the file they share.
    EXPECT_FALSE(reopened.get("other").isExpired);
    EXPECT_TRUE(reopened.get("list").isExpired);
}

// With the client's writes held back a store writes later, unless it writes at once (the
// receipts a purchase is finished by).
TEST_F(StorageTest, AStoreThatWritesAtOnceIsOnDiskWhenSetReturnsWhileOthersWaitTheirTurn) {
    auto& files = engine::FileUtils::shared();
    engine::Scheduler scheduler;
    files.setWriteBehind(&scheduler, 1.0);
    LocalStorage later(folder.path(), "later.txt");
    LocalStorage receipts(folder.path(), "receipts.txt");
    receipts.setWritesAtOnce(true);
    EXPECT_TRUE(later.set("a", 1));
    EXPECT_TRUE(receipts.set("r", 1));
    EXPECT_EQ(json::parse(readBytes(receipts.filePath())), json({{"R", 1}}));
    EXPECT_FALSE(std::filesystem::exists(later.filePath()));
    // A new store already sees the value although its file does not exist yet, so held writes are
    // visible to readers.
    EXPECT_EQ(LocalStorage(folder.path(), "later.txt").get("a"), 1);
    scheduler.update(1.0);
    EXPECT_EQ(json::parse(readBytes(later.filePath())), json({{"A", 1}}));
    // The scheduler is local to this test, so the shared FileUtils has to let go of it before it
    // is destroyed.
    files.setWriteBehind(nullptr, 0);
}

}  // namespace
