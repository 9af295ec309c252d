/*
 * Checks the play record layer of private tables through the rows it puts in its list. A test
 * hands its entries to openRecord, which stores them, clears the loaded record and opens the layer
 * on the running scene; rows then reads the list back, so that texts, colours and heights can be
 * compared. The cases cover a missing record, the kinds of entry, a full list of 300, malformed
 * entries and a file that does not parse. The fixture clears the game and the play record before
 * and after a test, because both outlive it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/FileUtils.h"
#include "framework_extend/native.h"
#include "game.h"
#include "privateTable/LayerPrivateRecord.h"
#include "support/EngineTest.h"
#include "support/NetFixture.h"
#include "support/SceneQuery.h"
#include "utils/PlayRecord.h"

using nlohmann::json;

namespace {

constexpr std::int64_t kUid = 10001;
constexpr std::int64_t kTime = 1'700'000'000;

class PrivateRecordTest : public testsupport::EngineTest {
protected:
    PrivateRecordTest() {
        resetGame();
        utils::resetPlayRecord();
        game.uid = kUid;
        scene = engine::Scene::create();
        director.runWithScene(scene);
        frame();
    }
    ~PrivateRecordTest() override {
        utils::resetPlayRecord();
        resetGame();
    }
    // The reset after the save drops the record held in memory, so the layer has to load it from
    // the file, as after a restart. With nullopt nothing is stored and the layer meets whatever
    // file is there, which the last test uses to feed it a broken one.
    std::shared_ptr<LayerPrivateRecord> openRecord(const std::optional<json>& stored) {
        if (stored) { EXPECT_TRUE(utils::setPlayRecord(*stored)); }
        utils::resetPlayRecord();
        auto layer = LayerPrivateRecord::create();
        scene->addChild(layer, LayerPrivateRecord::kZOrder);
        return layer;
    }
    // The rows top down: their first label's text, colour and height.
    struct Row {
        std::string text;
        engine::Color3B colour;
        float height;
    };
    // The nodes are sorted by y, which grows upwards, so the highest row becomes index 0. A row
    // without a label is kept with an empty text and the default colour, so the row count stays
    // true.
    static std::vector<Row> rows(LayerPrivateRecord& layer) {
        auto nodes = testsupport::findAllByName(layer.list()->innerContainer(), "row");
        std::sort(nodes.begin(), nodes.end(), [](auto& a, auto& b) { return a->position().y > b->position().y; });
        std::vector<Row> out;
        for (auto& node : nodes) {
            auto labels = testsupport::findAll<engine::Label>(*node);
            out.push_back({labels.empty() ? "" : labels[0]->string(), labels.empty() ? engine::Color3B{} : labels[0]->color(),
                           node->contentSize().height});
        }
        return out;
    }

    test_support::ScopedWritableFolder folder;
    std::shared_ptr<engine::Scene> scene;
};

TEST_F(PrivateRecordTest, WithoutARecordOnlyTheTitleShows) {
    auto layer = openRecord(std::nullopt);
    EXPECT_TRUE(testsupport::showsText(*layer, LayerPrivateRecord::kTitle));
    EXPECT_TRUE(rows(*layer).empty());
    testsupport::tap(*layer->closeButton());
    EXPECT_FALSE(layer->parent());
}

TEST_F(PrivateRecordTest, EntriesShowNewestFirstByKind) {
    const std::string when = LayerPrivateRecord::timeOfDay(kTime);
    ASSERT_EQ(when.size(), 8u);
    EXPECT_EQ(when[2], ':');
    // Forty letters do not fit on one line: the layer breaks after 38 of them and puts the other 2
    // on a second line. The two chat rows thus differ by one kLineHeight, which the last check
    // compares.
    const std::string longLine(40, 'a');
    auto layer = openRecord(json::array({
        {0, kTime, "阿强", "hi"},
        {1, kTime, "阿强", longLine},
        {3, kTime, json::array({{"阿强", 20002, 300}, {"小明", kUid, -300}})},
        {4, kTime, "输了100", -100},
        {4, kTime + 1, "赢了100", 100},
    }));
    const auto shown = rows(*layer);
    // Five entries give six rows, since the entry of kind 3 takes a heading row and a row with
    // names and amounts. The list runs backwards through the array: entry 4 is row 0 and entry 0
    // is row 5.
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].text, "[系统][" + LayerPrivateRecord::timeOfDay(kTime + 1) + "]\n赢了100\n");
    EXPECT_EQ(shown[0].colour, (engine::Color3B{255, 255, 0}));
    EXPECT_EQ(shown[1].text, "[系统][" + when + "]\n输了100\n");
    EXPECT_EQ(shown[1].colour, (engine::Color3B{255, 0, 0}));
    EXPECT_EQ(shown[2].text, "[结算][" + when + "]\n");
    EXPECT_EQ(shown[2].colour, (engine::Color3B{0, 255, 0}));
    EXPECT_EQ(shown[3].text, "阿强\n小明");
    EXPECT_EQ(shown[3].colour, (engine::Color3B{200, 200, 200}));
    EXPECT_TRUE(testsupport::findLabel(*layer, "300\n-300"));
    EXPECT_EQ(shown[4].text, "[当前][" + when + "]\n阿强 : " + std::string(38, 'a') + "\naa\n");
    EXPECT_EQ(shown[5].text, "[当前][" + when + "]\n阿强 : hi\n");
    EXPECT_EQ(shown[4].height - shown[5].height, LayerPrivateRecord::kLineHeight);
}

TEST_F(PrivateRecordTest, AFullRecordShowsAllThreeHundred) {
    json record = json::array();
    for (int i = 0; i < 300; ++i) record.push_back({4, kTime + i, "第" + std::to_string(i) + "局", i % 2 ? 10 : -10});
    auto layer = openRecord(record);
    const auto shown = rows(*layer);
    ASSERT_EQ(shown.size(), 300u);
    EXPECT_NE(shown.front().text.find("第299局"), std::string::npos);
    EXPECT_NE(shown.back().text.find("第0局"), std::string::npos);
}

TEST_F(PrivateRecordTest, UnknownOrShortEntriesAreLeftOutAndAnUnreadableFileKeptAside) {
    // Two of the twelve entries survive. The last one is whole, and the one before it has a number
    // where its text belongs, which shows as an empty message and does not drop the row. The
    // others have an unknown kind, too few fields, a field of the wrong type or a list without
    // usable lines.
    auto layer = openRecord(json::array({
        {9, kTime, "x"}, {0, kTime}, {4, kTime, "no change"}, {3, kTime, json::array()}, {3, kTime, "x"},
        {3, kTime, json::array({json::array({"a"}), 5})}, json("text"), json::array(), {"0", kTime, "a", "b"},
        {4, "time", "t", 1}, {0, kTime, "阿强", 5}, {4, kTime, "ok", 1},
    }));
    const auto shown = rows(*layer);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "[系统][" + LayerPrivateRecord::timeOfDay(kTime) + "]\nok\n");
    EXPECT_EQ(shown[1].text, "[当前][" + LayerPrivateRecord::timeOfDay(kTime) + "]\n阿强 : \n");
    layer->close();

    auto& files = engine::FileUtils::shared();
    const std::string file = device::writablePath() + utils::playRecordFile(kUid);
    // The JSON is cut inside a string, so it cannot be parsed. openRecord(nullopt) leaves this
    // file in place; opening the layer must then give an empty list and leave a file with .bad
    // added to the name.
    ASSERT_TRUE(files.writeFile(file, "{\"record\": [[4, 1, \"cut"));
    layer = openRecord(std::nullopt);
    EXPECT_TRUE(rows(*layer).empty());
    EXPECT_TRUE(files.exists(file + ".bad"));
}

}  // namespace
