#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <engine/FileUtils.h>

#include "engine/ScratchFolder.h"
#include "game.h"
#include "libs/GameState.h"
#include "support/EngineTest.h"
#include "utils/PlayRecord.h"

namespace {

using engine::FileUtils;
using nlohmann::json;

class PlayRecordTest : public testsupport::EngineTest {
protected:
    PlayRecordTest() {
        FileUtils::shared().setWritablePathOverride(folder.path());
        resetGame();
        utils::resetPlayRecord();
    }
    ~PlayRecordTest() override {
        utils::resetPlayRecord();
        resetGame();
        FileUtils::shared().reset();
    }
    json stored(std::int64_t uid) const { return GameState(folder / utils::playRecordFile(uid)).get("record"); }
    static json chat(int i) { return json::array({0, 1700000000 + i, "me", "line " + std::to_string(i)}); }

    scratch::ScratchFolder folder;
};

TEST_F(PlayRecordTest, ListRoundTripsThroughTheOwnUidsFile) {
    game.uid = 42;
    const json list = json::array({chat(1), json::array({3, 1700000100, json::array({json::array({"甲", 7, -300})})}),
                                   json::array({4, 1700000100, "赢了300", 300})});
    ASSERT_TRUE(utils::setPlayRecord(list));
    EXPECT_EQ(utils::playRecordFile(42), "playRecord42.txt");
    EXPECT_EQ(stored(42), list);

    resetGame();  // a new run of the app
    utils::resetPlayRecord();
    game.uid = 42;
    EXPECT_EQ(utils::getPlayRecord(), list);
    EXPECT_EQ(game.privateRecordList, list);  // kept once loaded

    utils::addPlayRecord(chat(2));
    ASSERT_TRUE(utils::setPlayRecord());  // the default is the loaded list
    EXPECT_EQ(stored(42).size(), 4u);
    EXPECT_EQ(stored(42).back(), chat(2));
}

TEST_F(PlayRecordTest, NoListInTheFileGivesAnEmptyListThatIsNotKept) {
    for (const char* content : {"", "{\"record\":{\"a\":1}}", "{\"other\":[1]}"}) {
        std::filesystem::remove(folder / "playRecord5.txt");
        if (*content) scratch::writeBytes(folder / "playRecord5.txt", content);
        resetGame();
        utils::resetPlayRecord();
        game.uid = 5;
        EXPECT_EQ(utils::getPlayRecord(), json::array()) << content;
        EXPECT_TRUE(game.privateRecordList.is_null()) << content;
        EXPECT_FALSE(utils::setPlayRecord()) << "nothing loaded, nothing written: " << content;
    }
}

TEST_F(PlayRecordTest, CorruptFileIsKeptAsideAndReadsEmpty) {
    scratch::writeBytes(folder / "playRecord9.txt", "{\"record\": [[0, 1, \"me\"");
    game.uid = 9;
    EXPECT_EQ(utils::getPlayRecord(), json::array());
    EXPECT_EQ(scratch::readBytes(folder / "playRecord9.txt.bad"), "{\"record\": [[0, 1, \"me\"");
    // The next save starts a readable file again.
    ASSERT_TRUE(utils::setPlayRecord(json::array({chat(1)})));
    EXPECT_EQ(stored(9), json::array({chat(1)}));
}

TEST_F(PlayRecordTest, KeepsTheNewest300Entries) {
    game.uid = 3;
    for (int i = 0; i < 305; ++i) utils::addPlayRecord(chat(i));
    ASSERT_EQ(game.privateRecordList.size(), utils::PLAY_RECORD_MAX);
    EXPECT_EQ(game.privateRecordList.front(), chat(5));
    EXPECT_EQ(game.privateRecordList.back(), chat(304));

    // A longer list handed to the writer is cut the same way on disk.
    json long_list = json::array();
    for (int i = 0; i < 301; ++i) long_list.push_back(chat(i));
    ASSERT_TRUE(utils::setPlayRecord(long_list));
    ASSERT_EQ(stored(3).size(), 300u);
    EXPECT_EQ(stored(3).front(), chat(1));
}

// The list in memory belongs to the account that loaded it: after a switch the other
// account reads its own file, and saving with the default list never writes the first
// account's entries into the second one's file.
TEST_F(PlayRecordTest, AccountSwitchNeitherReadsNorWritesTheOtherUidsRecord) {
    ASSERT_TRUE(GameState(folder / "playRecord1.txt").set("record", json::array({chat(1)})));
    ASSERT_TRUE(GameState(folder / "playRecord2.txt").set("record", json::array({chat(2)})));
    game.uid = 1;
    EXPECT_EQ(utils::getPlayRecord(), json::array({chat(1)}));

    game.uid = 2;  // logged in as another account in the same run
    EXPECT_EQ(utils::getPlayRecord(), json::array({chat(2)}));
    EXPECT_EQ(game.privateRecordList, json::array({chat(2)}));

    game.uid = 1;
    utils::getPlayRecord();
    game.uid = 3;  // an account without a record yet
    EXPECT_EQ(utils::getPlayRecord(), json::array());
    EXPECT_FALSE(utils::setPlayRecord());
    EXPECT_FALSE(std::filesystem::exists(folder / "playRecord3.txt"));
    EXPECT_EQ(stored(1), json::array({chat(1)}));

    game.uid = std::nullopt;
    EXPECT_EQ(utils::getPlayRecord(), json::array());
    EXPECT_FALSE(utils::setPlayRecord(json::array({chat(9)})));
}

// Entries added since the last save belong to the account that added them: a switch to
// another account first writes them to their own file, never into the other one's.
TEST_F(PlayRecordTest, AnAccountSwitchKeepsTheUnsavedEntriesOfTheFirstAccount) {
    game.uid = 1;
    utils::addPlayRecord(chat(1));
    utils::addPlayRecord(chat(2));
    ASSERT_FALSE(std::filesystem::exists(folder / "playRecord1.txt")) << "not saved yet";

    game.uid = 2;
    EXPECT_EQ(utils::getPlayRecord(), json::array());
    EXPECT_EQ(stored(1), json::array({chat(1), chat(2)}));
    EXPECT_FALSE(std::filesystem::exists(folder / "playRecord2.txt"));

    game.uid = 1;
    EXPECT_EQ(utils::getPlayRecord(), json::array({chat(1), chat(2)}));
}

TEST_F(PlayRecordTest, FailedWriteIsReported) {
    game.uid = 4;
    FileUtils::shared().setWriteFaultHook([](const std::string&) { return false; });
    EXPECT_FALSE(utils::setPlayRecord(json::array({chat(1)})));
    FileUtils::shared().setWriteFaultHook({});
}

}  // namespace
