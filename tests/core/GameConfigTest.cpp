/*
 * Runs the download, fallback and parsing of the game configuration against a local HTTP server
 * and a scratch folder. A load first fetches a small pointer holding a stamp and an archive
 * address, then downloads the archive if the stamp differs or the stored file is gone, and
 * otherwise reads the stored or the packaged copy. The parsed result lands in globals such as
 * game, TABLE_VM_WARNING and IOS_IAP_PRODUCTS, which the later tests inspect, often by calling
 * single utils functions directly. Since that state is process-wide, the fixture resets it around
 * each test and also to imitate a new start of the app.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Http_url_config.h"
#include "config.h"
#include "config_extend.h"
#include "const.h"
#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/ScratchFolder.h"
#include "engine/Json.h"
#include "engine/ZipFixture.h"
#include "game.h"
#include "net/Net.h"
#include "pay/IOSPayment.h"
#include "support/EngineTest.h"
#include "support/NetPump.h"
#include "sim/TestGameServer.h"
#include "sim/TestHttpServer.h"
#include "tq_framework/net/HTTP.h"
#include "utils/GameConfig.h"
#include "support/BuildPaths.h"

namespace {

using nlohmann::json;
using test_support::RecordedRequest;
using test_support::TestHttpReply;
using test_support::TestHttpServer;

constexpr const char* kPointerPath = "/configtxt/start.txt";
constexpr const char* kArchivePath = "/config.zip";

// Binary mode keeps archive bytes unchanged. A file that cannot be opened gives an empty string
// instead of an error.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A configuration that tells itself apart from the packaged one by its one room.
json markedConfig(const std::string& roomName, int lowerLimit = 500) {
    // The extra pair of braces makes room_new a list holding one room object.
    return {{"room_new",
             {{{"tableLevel", 1}, {"tableType", 0}, {"lowerLimit", lowerLimit}, {"upperLimit", 0}, {"cellVm", 10},
               {"topCellVm", 100}, {"guo_di", 10}, {"roomName", roomName}, {"minRound", 1}, {"maxRound", 5},
               {"vmSteps", {10, 20, 40, 60, 100}}}}}};
}

// Gives an empty string when level 1 is absent, so a test can compare the name directly and a
// missing room fails the comparison.
std::string roomNameOfLevel1() {
    auto it = game.rooms.find(1);
    return it == game.rooms.end() ? std::string() : it->second.value("roomName", std::string());
}

// Gives each test its own writable folder and HTTP server, with helpers to publish a
// configuration, load it and start the app over.
class GameConfigTest : public testsupport::EngineTest {
protected:
    // The override has to come before writablePath() is read, or the tests would use the real data
    // folder. The pointer address is set after the resets, in the same order as in restart().
    GameConfigTest() {
        files().setWritablePathOverride(folder / "data");
        writable = files().writablePath();
        resetAll();
        HTTP_URL_CONFIG["GAME_CONFIG_URL"] = server.url(kPointerPath);
    }
    // The singletons and globals outlive the test, so the write hook, the platform and the
    // addresses are put back here for whichever test runs next.
    ~GameConfigTest() override {
        tq::HTTP::reset();
        resetAll();
        files().setWriteFaultHook(nullptr);
        files().reset();
        engine::Device::shared().reset();
        resetHttpUrls();
    }
    // Clears what a run keeps in memory but leaves the stored files alone, which restart() relies
    // on.
    static void resetAll() {
        utils::resetGameConfig();
        resetGame();
        resetConfigExtend();
        resetConst();
        resetConfig();
        IOSPayment::reset();
    }
    static engine::FileUtils& files() { return engine::FileUtils::shared(); }

    // The packaged copy of the app on the search path.
    void usePackagedCopy() { files().addSearchPath(CLIENT_RES_DIR); }
    // A packaged copy of the test's making.
    void usePackaged(const json& config) {
        // The temporary stream closes at the end of its statement, so the file is complete before
        // the folder joins the search path.
        std::filesystem::create_directories(folder / "res");
        std::ofstream(folder / "res/config.txt") << config.dump();
        files().addSearchPath(folder / "res");
    }

    // Registering the path again replaces the earlier reply, so a test can move the pointer
    // between two loads.
    void servePointer(const json& pointer) {
        server.route("GET", kPointerPath, TestHttpReply{200, {}, "text/plain", pointer.dump()});
    }
    // The operator's archive: "config/config.txt" holding the configuration, and its pointer.
    void publish(const json& ts, const json& config) {
        publishArchive(ts, {{"config/config.txt", config.dump()}});
    }
    // A failed ASSERT returns from this helper only and the calling test goes on, so the helper
    // has to return void.
    void publishArchive(const json& ts, const std::vector<zipfixture::Entry>& entries) {
        const std::string path = folder / "published.zip";
        ASSERT_TRUE(zipfixture::makeZip(path, entries));
        publishBytes(ts, readBytes(path));
    }
    // The stamp stays a JSON value so that the number 5 and the text "5" can both be sent. The
    // bytes need not form a valid archive, which the refusal test uses.
    void publishBytes(const json& ts, const std::string& bytes) {
        servePointer({{"ts", ts}, {"url", server.url(kArchivePath)}});
        server.route("GET", kArchivePath, TestHttpReply{200, {}, "application/zip", bytes});
    }

    // One getConfigData; true when the continuation ran (it must run exactly once).
    bool load() {
        // The continuation runs later, from the pumped clock. After the first call the clock is
        // pumped a little longer, so that a second call would be counted too. A timeout returns
        // false with zero calls.
        int calls = 0;
        utils::getConfigData([&] { ++calls; });
        const bool ran = test_support::pumpUntil(clock, [&] { return calls > 0; });
        test_support::pumpFor(clock, 0.2);
        EXPECT_EQ(calls, ran ? 1 : 0) << "the continuation runs once";
        return ran;
    }
    // The next start of the app: the caches of the run are gone, the files stay.
    void restart() {
        // The server and its request list are kept, so request counts add up over several starts.
        tq::HTTP::reset();
        resetAll();
        HTTP_URL_CONFIG["GAME_CONFIG_URL"] = server.url(kPointerPath);
    }

    std::size_t requestsTo(const std::string& path) const {
        std::size_t n = 0;
        for (const RecordedRequest& r : server.requests()) n += r.path == path;
        return n;
    }
    // The writable path already ends in a separator, hence the plain concatenation.
    std::string storedPath() const { return writable + "config/config.txt"; }
    json storedTs() const { return utils::getConfigTs(); }

    // Members are destroyed in reverse order, so the folder outlives the server.
    scratch::ScratchFolder folder;
    std::string writable;
    TestHttpServer server;
};

// --- where the configuration comes from ---------------------------------------------------------

TEST_F(GameConfigTest, FirstStartWithoutNetworkAsksTwiceThenUsesThePackagedCopy) {
    usePackagedCopy();
    // The pointer request itself fails, so the loader learns neither a stamp nor an archive
    // address.
    server.route("GET", kPointerPath, TestHttpReply{200, {}, "text/plain", "{}", 0, true});  // connection breaks

    ASSERT_TRUE(load());
    EXPECT_EQ(requestsTo(kPointerPath), 2u) << "one retry";
    // The first attempt and the single retry are both counted as failures, giving 2.
    EXPECT_EQ(utils::configFetchCounts().HttpFailTime, 2);
    EXPECT_EQ(roomNameOfLevel1(), "初级场");
    EXPECT_FALSE(game.vip.empty());
    // The packaged copy is read where it lies and not copied to the writable folder. The stamp
    // stays 0 because nothing was downloaded.
    EXPECT_FALSE(std::filesystem::exists(storedPath()));
    EXPECT_EQ(storedTs(), 0);

    // Nothing listening at all: the same fallback.
    restart();
    HTTP_URL_CONFIG["GAME_CONFIG_URL"] = "http://127.0.0.1:1/configtxt/start.txt";
    ASSERT_TRUE(load());
    EXPECT_EQ(roomNameOfLevel1(), "初级场");
}

TEST_F(GameConfigTest, ANewerArchiveReplacesTheStoredFileAndTheSameStampReadsItWithoutDownload) {
    usePackagedCopy();
    // The packaged copy is available too, so the room name "first" proves that the download won.
    publish(1, markedConfig("first"));
    ASSERT_TRUE(load());
    EXPECT_EQ(roomNameOfLevel1(), "first");
    EXPECT_EQ(storedTs(), 1);
    EXPECT_FALSE(std::filesystem::exists(writable + "config/config.zip")) << "the archive is not kept";

    restart();
    // Stamp 2 differs from the stored 1, which is what triggers the second download.
    publish(2, markedConfig("second"));
    ASSERT_TRUE(load());
    EXPECT_EQ(roomNameOfLevel1(), "second");
    EXPECT_EQ(storedTs(), 2);
    EXPECT_EQ(json::parse(readBytes(storedPath())), markedConfig("second"));
    // The count covers both starts: one archive request for stamp 1 and one for stamp 2.
    EXPECT_EQ(requestsTo(kArchivePath), 2u);

    restart();
    ASSERT_TRUE(load());
    EXPECT_EQ(roomNameOfLevel1(), "second");
    EXPECT_EQ(requestsTo(kArchivePath), 2u) << "same stamp, file present: no download";

    // The same stamp with the stored file gone downloads again.
    std::filesystem::remove(storedPath());
    // The stored stamp still matches the pointer here. The missing file alone has to force the
    // download, or the app would be left without the published configuration.
    restart();
    ASSERT_TRUE(load());
    EXPECT_EQ(requestsTo(kArchivePath), 3u);
    EXPECT_EQ(roomNameOfLevel1(), "second");
}

TEST_F(GameConfigTest, StampsCompareAsTheyAreWrittenAndAnUnreadablePointerFallsBack) {
    // The packaged and stored copies carry different room names, so the name tells which of them
    // was read.
    usePackaged(markedConfig("packaged"));
    publish(5, markedConfig("stored"));
    ASSERT_TRUE(load());
    ASSERT_EQ(storedTs(), 5);

    struct Case {
        const char* name;
        std::string pointerBody;
        std::size_t downloads;  // archive requests this start adds
    };
    // Stamps are compared as JSON values, so the text "5" is not the number 5 and costs one
    // download. The number case comes first, while the stored stamp is still the number written by
    // publish().
    const std::vector<Case> cases = {
        {"the same number", R"({"ts": 5, "url": ")" + server.url(kArchivePath) + "\"}", 0},
        {"the same digits as text", R"({"ts": "5", "url": ")" + server.url(kArchivePath) + "\"}", 1},
        {"not JSON", "<html>busy</html>", 0},
        {"a JSON list", "[5]", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The server counts over the whole test, so each case looks at the difference only.
        const std::size_t before = requestsTo(kArchivePath);
        server.route("GET", kPointerPath, TestHttpReply{200, {}, "text/plain", c.pointerBody});
        ASSERT_TRUE(load());
        EXPECT_EQ(requestsTo(kArchivePath) - before, c.downloads);
        // The name is the same in each case: a fresh download holds the same content, and an
        // unreadable pointer falls back to the stored file ahead of the packaged one.
        EXPECT_EQ(roomNameOfLevel1(), "stored");
    }

    // Without a stored file an unreadable pointer means the packaged copy.
    std::filesystem::remove(storedPath());
    restart();
    server.route("GET", kPointerPath, TestHttpReply{200, {}, "text/plain", "not json"});
    ASSERT_TRUE(load());
    EXPECT_EQ(roomNameOfLevel1(), "packaged");
}

TEST_F(GameConfigTest, ARefusedArchiveKeepsThePreviousConfigurationAndItsStamp) {
    usePackaged(markedConfig("packaged"));
    publish(1, markedConfig("previous"));
    ASSERT_TRUE(load());
    // Kept as raw bytes, so that even a rewrite with equal meaning would be noticed.
    const std::string previous = readBytes(storedPath());

    struct Case {
        const char* name;
        std::vector<zipfixture::Entry> entries;  // empty: bytes that are no archive
    };
    // The climbing and link cases include this valid configuration, so only the bad entry can be
    // the reason for the refusal.
    const std::string good = markedConfig("new").dump();
    // The size case pads valid JSON with spaces. The text still parses, but its length is the
    // limit plus the length of the configuration, so only the size check can refuse it.
    const std::vector<Case> cases = {
        {"not an archive", {}},
        {"no configuration file", {{"config/other.txt", good}}},
        {"a configuration that is not JSON", {{"config/config.txt", "{\"room_new\": ["}}},
        {"a configuration past the JSON size limit", {{"config/config.txt", good + std::string(engine::kMaxJsonBytes, ' ')}}},
        {"an entry that climbs out", {{"config/config.txt", good}, {"../outside.txt", "x"}}},
        {"an entry that climbs out of the data folder",
         {{"config/config.txt", good}, {"config/../../escape.txt", "x"}}},
        {"a link", {{"config/config.txt", good}, {"config/link", "/etc/passwd", zipfixture::Entry::Link}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // These bytes begin with the zip signature but hold no archive. The space ends the \x04
        // escape, since a hex digit directly after it would be read as part of the escape.
        if (c.entries.empty())
            publishBytes(2, "PK\x03\x04 damaged");
        else
            publishArchive(2, c.entries);
        ASSERT_TRUE(load());
        EXPECT_EQ(roomNameOfLevel1(), "previous");
        EXPECT_EQ(readBytes(storedPath()), previous);
        // Because the stamp stays at 1, stamp 2 still counts as new at the next start and the
        // archive is tried again.
        EXPECT_EQ(storedTs(), 1) << "the stamp does not advance";
        EXPECT_FALSE(std::filesystem::exists(writable + "config/config.zip"));
    }
    // Nothing of the refused archives was written anywhere.
    std::vector<std::string> written;
    // The scan starts at the scratch folder, one level above the data folder, because an entry
    // such as "config/../../escape.txt" would land there.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        const std::string name = std::filesystem::relative(entry.path(), folder.path()).string();
        if (!entry.is_directory() && name != "published.zip" && name != "res/config.txt") written.push_back(name);
    }
    // Directory iteration has no fixed order, so the names are sorted before the comparison.
    std::sort(written.begin(), written.end());
    // What remains is the configuration and the stamp file from the first, accepted archive.
    EXPECT_EQ(written, (std::vector<std::string>{"data/config/config.txt", "data/configts.txt"}));

    // On a first start a refused archive leaves the packaged copy.
    std::filesystem::remove(storedPath());
    restart();
    publishArchive(3, {{"config/config.txt", good}, {"../outside.txt", "x"}});
    ASSERT_TRUE(load());
    EXPECT_EQ(roomNameOfLevel1(), "packaged");
    EXPECT_FALSE(std::filesystem::exists(storedPath()));

    // The next good archive is taken.
    restart();
    // Stamp 3 was just refused, and a refusal does not use up the number, so the same stamp can
    // carry the repaired archive.
    publish(3, markedConfig("fixed"));
    ASSERT_TRUE(load());
    EXPECT_EQ(roomNameOfLevel1(), "fixed");
    EXPECT_EQ(storedTs(), 3);
}

// Checks that the attempts stop at three whatever the cause, and that no failed attempt leaves a
// stamp behind.
TEST_F(GameConfigTest, AnArchiveThatCannotBeFetchedIsTriedThreeTimesThenTheFallbackIsRead) {
    usePackaged(markedConfig("packaged"));
    struct Case {
        const char* name;
        // Runs after restart() and after the request count is taken, so it sets up the failure for
        // exactly one load.
        std::function<void()> arrange;
        std::size_t requests;  // archive requests that reach the server
    };
    const std::vector<Case> cases = {
        {"status 404",
         [this] {
             // A separate path is used, so the 404 reply does not disturb the route of the normal
             // archive.
             servePointer({{"ts", 9}, {"url", server.url("/missing.zip")}});
             server.route("GET", "/missing.zip", TestHttpReply{404, {}, "text/plain", "no"});
         },
         3},
        {"the connection breaks",
         [this] {
             servePointer({{"ts", 9}, {"url", server.url(kArchivePath)}});
             server.route("GET", kArchivePath, TestHttpReply{200, {}, "application/zip", "PK", 0, true});
         },
         3},
        {"the file cannot be written",
         [this] {
             publish(9, markedConfig("unwritten"));
             // The download itself succeeds but the hook refuses the write, so the archive is
             // requested again for each attempt.
             files().setWriteFaultHook([](const std::string&) { return false; });
         },
         3},
        {"no address in the pointer", [this] { servePointer({{"ts", 9}}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const std::size_t before = server.requestCount();
        c.arrange();
        ASSERT_TRUE(load());
        // The hook is process-wide and has to go before the next case starts.
        files().setWriteFaultHook(nullptr);
        EXPECT_EQ(utils::configFetchCounts().HttpFailTime2, 3) << "each attempt counts once";
        // The 1 is the pointer request. A 404 therefore gives 1 + 3 = 4 requests, while a pointer
        // without an address gives 1 + 0 = 1 although three attempts are still counted.
        EXPECT_EQ(server.requestCount() - before, 1 + c.requests);
        EXPECT_EQ(roomNameOfLevel1(), "packaged");
        EXPECT_EQ(storedTs(), 0);
    }
}

// Joins the configuration load to the network layer: the continuation starts the connection, so it
// must see the host already replaced.
TEST_F(GameConfigTest, LoginIpReplacesTheGameServerHostBeforeTheFirstConnect) {
    test_support::TestGameServer gameServer;
    Net.reset();
    Net.create();
    int logins = 0;
    Net.hooks.login = [&] { ++logins; };
    game.serverHosts.LOGIN_URL = "192.0.2.1";  // unreachable: only the configured host answers
    PORT = gameServer.port();
    GAME_CHANNEL_ID = 5;
    VERSION_HOST = "2.2";
    // Both entries list version 2.2, but only the second names channel 5 in its "4,5" list, and it
    // has to win over the "0" entry that comes before it.
    json config = markedConfig("hosted");
    config["loginip"] = {{{"channel", "0"}, {"version", "2.2"}, {"ip", "198.51.100.7"}},
                         {{"channel", "4,5"}, {"version", "2.1,2.2"}, {"ip", gameServer.host()}}};
    publish(1, config);

    utils::getConfigData([] { Net.startNetConnect(); });
    // Checked before the clock is pumped: getConfigData() has returned, but its continuation has
    // not run yet.
    EXPECT_FALSE(game.connectStarted) << "nothing connects before the configuration is in";
    // Client and server share one thread, so the server has to be polled while the clock is pumped
    // or the connection would never complete.
    ASSERT_TRUE(test_support::pumpUntil(clock, [&] { return gameServer.hasClient() && logins == 1; },
                                        [&] { gameServer.poll(); }));
    EXPECT_EQ(game.serverHosts.LOGIN_URL, gameServer.host());
    EXPECT_EQ(gameServer.connectionsAccepted(), 1);
    // Net is global and outlives the local server and the login counter that its hook refers to,
    // so it is reset while both still exist.
    Net.reset();
    PORT = 9001;
}

// --- what the configuration fills ---------------------------------------------------------------

TEST_F(GameConfigTest, ThePackagedCopyFillsRoomsVipGoodsAndBaseSettings) {
    usePackagedCopy();
    // Reads the file directly, so this test needs no pointer, archive or pumped clock.
    ASSERT_TRUE(utils::readLocalConfigFile());

    // Rooms: list order kept, stakes whole numbers, one more betting turn, bands per level.
    ASSERT_TRUE(game.roomsIndex);
    // The index keeps the order of the list, which is not the order of the levels. The map
    // game.rooms cannot show that order, since it sorts by key.
    EXPECT_EQ(*game.roomsIndex, (std::vector<int>{1, 2, 3, 7, 4, 6, 5}));
    const json& primary = game.rooms.at(1);
    EXPECT_EQ(primary["maxRound"], 21);
    EXPECT_EQ(primary["vmSteps"], json({50, 100, 200, 300, 500}));
    for (const auto& [level, room] : game.rooms) {
        SCOPED_TRACE(level);
        EXPECT_EQ(room["tableLevel"], level);
        EXPECT_EQ(room["vmSteps"].size(), 5u);
        EXPECT_TRUE(room["actionTime"].is_number());
        EXPECT_TRUE(room["roomName"].is_string());
        EXPECT_LE(room["cellVm"].get<long long>(), room["topCellVm"].get<long long>());
        // Level 1 has a band of its own. The other levels run from cellVm to three times
        // topCellVm, so stakes of 7 and 70 would give 7 to 210.
        const VmWarning band = TABLE_VM_WARNING.at(level);
        if (level == 1) {
            EXPECT_EQ(band.low, 1000);
            EXPECT_EQ(band.high, 1500);
        } else {
            EXPECT_EQ(band.low, room["cellVm"]);
            EXPECT_EQ(band.high, 3 * room["topCellVm"].get<long long>());
        }
    }
    EXPECT_EQ(game.rooms.at(6)["tableType"], 3);
    EXPECT_EQ(game.rooms.at(4)["tableType"], 2);

    // VIP: row n is level n - 1, levels 0 to 18, payments rise with the level.
    ASSERT_EQ(game.vip.size(), 19u);
    for (std::size_t n = 0; n < game.vip.size(); ++n) {
        EXPECT_EQ(game.vip[n]["viplevel"], n);
        if (n > 0) {
            EXPECT_GT(game.vip[n]["paycount"], game.vip[n - 1]["paycount"]);
        }
    }
    EXPECT_EQ(game.vip[7]["maxsavegold"], -1);

    // Goods: the first-purchase offer is picked out; the listed goods carry their room level.
    EXPECT_EQ(game.firstGoodsConfig["isfirstpay"], 1);
    EXPECT_EQ(game.firstGoodsConfig["price"], 100);
    EXPECT_EQ(game.mallConfig.size(), 7u);
    // The whole record is compared, so a field that is missing, added or of another type fails
    // too.
    EXPECT_EQ(game.mallConfig[1], json({{"goodsId", "1002"}, {"price", 600}, {"vm", 60000}, {"givegold", 0},
                                        {"goodsName", "6万金币"}, {"goodsName2", "6万金币"},
                                        {"describe", "6元购买6万金币"}, {"roomid", 1}, {"ticket", 0},
                                        {"bmalldisplay", 1}, {"isfirstpay", 0}, {"isPay", 1}, {"remark", ""},
                                        {"remarkDesc", ""}, {"diamond", 0}, {"giveDiamond", 0},
                                        {"goodsValue", 6}}));
    EXPECT_EQ(game.tgoodsConfig[2]["diamond"], 1000);
    EXPECT_EQ(game.quickRoomConfig.size(), 2u);
    EXPECT_EQ(game.quicknewConfig.size(), 3u);

    // Base settings.
    const json& base = game.configBase;
    EXPECT_EQ(base["loginRewards"].size(), 7u);
    EXPECT_EQ(base["bindphone"], 5000);
    EXPECT_EQ(base["broadcast_play_limit"], 50);
    EXPECT_EQ(base["private_vip_limit"], 1);
    EXPECT_EQ(base["quickpaytips"], "金币不足时#FFFFFF#充值6元#FFD200#立得6万金币#FFFFFF");
    EXPECT_FALSE(base["cs_default"].get<std::string>().empty());

    // The wheel's prize set (2: ids 13..24), the five gift kinds, the bank on, the host unchanged.
    for (int id = 13; id <= 24; ++id) {
        // The prizes are keyed by the id as text, while the id inside each record is a number.
        const json& prize = game.drawConfig[std::to_string(id)];
        EXPECT_EQ(prize["id"], id);
        EXPECT_GE(prize["type"], LOTTERYDRAW_GOODS_TYPE_GOLD);
        EXPECT_LE(prize["type"], LOTTERYDRAW_GOODS_TYPE_JIANGQUAN);
    }
    // The count is asserted first because index 4 is read next.
    ASSERT_EQ(game.giftConfig.size(), 5u);
    EXPECT_EQ(game.giftConfig[4]["charm"], 500);
    EXPECT_TRUE(game.myBankswitch);
    EXPECT_EQ(game.svip.size(), 2u);
    EXPECT_EQ(game.jiangquan.size(), 3u);
}

TEST_F(GameConfigTest, OnIosTheStoreListsAreReadAndEachProductIsLoadedOnce) {
    // The platform has to be set before the file is read, since it decides which goods lists are
    // taken: 3 mall goods here against 7 in the test above.
    engine::Device::shared().setPlatform("ios");
    usePackagedCopy();
    ASSERT_TRUE(utils::readLocalConfigFile());
    EXPECT_EQ(game.mallConfig.size(), 3u);
    EXPECT_EQ(game.configBase["quickpaytips"], "金币不足时#FFFFFF#购买6元礼包#FFD200#立得6万金币#FFFFFF");
    const std::vector<std::string> expected = {
        "com.example.threecard.gold6", "com.example.threecard.gold30", "com.example.threecard.gold98",
        "com.example.threecard.diamond6", "com.example.threecard.diamond30"};  // gold6 is in two lists
    // The global list and the payment module must agree in content and order, with a repeated
    // product kept at its first place.
    EXPECT_EQ(IOS_IAP_PRODUCTS, expected);
    EXPECT_EQ(IOSPayment::loadedProducts(), expected);
}

TEST_F(GameConfigTest, BaseSettingsTakeWholeNumbersAndStayAbsentWithoutABaseRecord) {
    // Without a base record the settings stay an empty object, not null, so lookups by key still
    // work.
    utils::tableBase(nullptr);
    EXPECT_EQ(game.configBase, json::object());

    // The text "30" becomes the number 30 and "many" becomes 0. Settings without a source here get
    // 0 or an empty text, except horngold, which is left out altogether.
    utils::tableBase({{"y", "30"}, {"z", "many"}, {"c", 800}});
    EXPECT_EQ(game.configBase["broadcast_play_limit"], 30);
    EXPECT_EQ(game.configBase["private_play_limit"], 0);
    EXPECT_EQ(game.configBase["private_vip_limit"], 0);
    EXPECT_EQ(game.configBase["cs_default"], "");
    EXPECT_EQ(game.configBase["bindphone"], 800);
    EXPECT_FALSE(game.configBase.contains("horngold"));
}

TEST_F(GameConfigTest, RoomRulesOwnChannelReplacesTheRoomsAndAnAbsentListChangesNothing) {
    GAME_CHANNEL_ID = 5;
    utils::checkRoomConfig(markedConfig("general")["room_new"]);
    // A null list must not clear the rooms filled by the line before.
    utils::checkRoomConfig(nullptr);
    EXPECT_EQ(roomNameOfLevel1(), "general");

    // Types are mixed on purpose: the level "2" has to become the integer key 2, and the steps "7"
    // and 14.0 have to become 7 and 14.
    const json channelRooms = {{{"tableLevel", "2"}, {"lowerLimit", 100}, {"cellVm", 7}, {"topCellVm", 70},
                                {"maxRound", 9}, {"vmSteps", {"7", 14.0, 21, 35, 70}}, {"roomName", "渠道场"}}};
    utils::checkRoomChannelConfig({{"channel", "3,6"}, {"data", channelRooms}});
    EXPECT_EQ(roomNameOfLevel1(), "general") << "another channel's rooms";
    // Empty text in place of the record is accepted and ignored, just like a record for other
    // channels.
    utils::checkRoomChannelConfig("");
    EXPECT_EQ(roomNameOfLevel1(), "general");

    // Channel 5 is in the list "3,5", so these rooms replace the whole set and level 1 disappears
    // instead of being merged.
    utils::checkRoomChannelConfig({{"channel", "3,5"}, {"data", channelRooms}});
    EXPECT_EQ(*game.roomsIndex, std::vector<int>{2});
    // Asserted because operator[] below would otherwise create an empty room and hide the missing
    // one.
    ASSERT_EQ(game.rooms.count(2), 1u);
    EXPECT_EQ(game.rooms.count(1), 0u);
    EXPECT_EQ(game.rooms[2]["vmSteps"], json({7, 14, 21, 35, 70}));
    // The listed 9 rounds become 10 through the extra betting turn.
    EXPECT_EQ(game.rooms[2]["maxRound"], 10);
    // The channel's room gives no actionTime, so the default is filled in.
    EXPECT_EQ(game.rooms[2]["actionTime"], utils::ROOM_ACTION_TIME);
    EXPECT_EQ(TABLE_VM_WARNING.at(2).low, 7);
    EXPECT_EQ(TABLE_VM_WARNING.at(2).high, 210);
}

TEST_F(GameConfigTest, AmountsBeyondSixtyFourBitsAreRefusedOrHeldAtTheLimitNeverWrapped) {
    // Every amount in the table is fed through the step, round and band calculations at once, so
    // each of them has to cope with the extremes.
    constexpr std::int64_t kMax = INT64_MAX;
    struct Case {
        json value;
        std::int64_t steps;  // what the room's first bet step becomes
    } cases[] = {
        {1e308, 0}, {-1e19, 0}, {"9.3e18", 0}, {18446744073709551615u, 0}, {9223372036854775807, kMax},
        {"-9e18", -9000000000000000000}, {9.2e18, 9200000000000000000},
    };
    // The 64-bit limit is about 9.22e18. So 1e308, -1e19, "9.3e18" and the largest unsigned value
    // become 0, while 9.2e18 and the text "-9e18" fit and are kept.
    for (const Case& c : cases) {
        utils::checkRoomConfig(json::array({{{"tableLevel", 2}, {"vmSteps", {c.value}}, {"maxRound", c.value},
                                             {"cellVm", 1}, {"topCellVm", c.value}}}));
        ASSERT_EQ(game.rooms.count(2), 1u) << c.value;
        EXPECT_EQ(game.rooms[2]["vmSteps"], json({c.steps})) << c.value;
        // The extra turn turns a refused amount into 0 + 1 = 1, but the largest value stays as it
        // is because adding one would overflow.
        EXPECT_EQ(game.rooms[2]["maxRound"], c.steps == kMax ? kMax : c.steps + 1) << c.value;
        // The band's upper end is three times the stake, held at the limits: 9.2e18 gives the
        // maximum and -9e18 the minimum. Dividing the limit by 3 first keeps the test's own
        // arithmetic from overflowing.
        const std::int64_t high = c.steps > kMax / 3 ? kMax : c.steps < -kMax / 3 ? INT64_MIN : 3 * c.steps;
        EXPECT_EQ(TABLE_VM_WARNING.at(2).high, high) << c.value;
    }
    // Level 1 has its own band rule, so its limit is checked separately.
    utils::checkRoomConfig(json::array({{{"tableLevel", 1}, {"lowerLimit", kMax}, {"topCellVm", kMax}}}));
    EXPECT_EQ(TABLE_VM_WARNING.at(1).high, kMax);
}

TEST_F(GameConfigTest, BankSwitchByChannelList) {
    struct Case {
        json value;
        int channel;
        bool before;
        bool after;
    };
    // A listed channel or "ALL" turns the bank off and an empty text turns it on. An unlisted
    // channel or a null leaves the switch as it was, so the starting value is given per case.
    const std::vector<Case> cases = {
        {"3,5", 3, true, false}, {"3,5", 5, true, false}, {"3,5", 4, true, true},
        {"ALL", 4, true, false}, {"", 4, false, true},    {nullptr, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump() + " channel " + std::to_string(c.channel));
        GAME_CHANNEL_ID = c.channel;
        game.myBankswitch = c.before;
        utils::myBankCofig(c.value);
        EXPECT_EQ(game.myBankswitch, c.after);
    }
}

TEST_F(GameConfigTest, ServerHostAndExternalLoginAddressByChannel) {
    // Channel "0" is the common entry and its empty version fits any version. It stands first, so
    // choosing channel 5's own host shows that the more specific entry wins over list order.
    const json hosts = {{{"channel", "0"}, {"version", ""}, {"ip", "common.example"}},
                        {{"channel", "5"}, {"version", "2.1,2.2"}, {"ip", "five.example"}},
                        {{"channel", "7,8"}, {"version", "2.2"}, {"ip", "seven.example"}}};
    struct Case {
        int channel;
        const char* version;
        json entries;
        const char* host;
    };
    // Channel 5 with version 2.3 gets the common host, because its own entry lists only 2.1 and
    // 2.2.
    const std::vector<Case> cases = {
        {5, "2.2", hosts, "five.example"},
        {6, "2.2", hosts, "common.example"},
        {5, "2.3", hosts, "common.example"},
        {8, "2.2", hosts, "seven.example"},
        {6, "2.2", json::array({hosts[1]}), "built-in"},  // no entry fits
        {5, "2.2", json::array(), "built-in"},
        {5, "2.2", nullptr, "built-in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + " " + c.version + " " + c.entries.dump());
        GAME_CHANNEL_ID = c.channel;
        VERSION_HOST = c.version;
        // Set anew for each case, so that a kept host cannot be mistaken for one left by the case
        // before.
        game.serverHosts.LOGIN_URL = "built-in";
        utils::readNewIP(c.entries);
        EXPECT_EQ(game.serverHosts.LOGIN_URL, c.host);
    }

    const json logins = {{{"channel", "qx"}, {"url", "https://qx.example/check"}},
                         {{"channel", "qx"}, {"url", "https://later.example/"}}};
    // The variable goes in holding the channel name and comes out holding that channel's address.
    // Of two matching entries the first is used.
    game.ThirdLoginUrl = "qx";
    utils::thirdLoginUrl(logins);
    EXPECT_EQ(game.ThirdLoginUrl, "https://qx.example/check");
    // A list without a match empties the variable, whereas the null list below leaves it
    // untouched.
    game.ThirdLoginUrl = "other";
    utils::thirdLoginUrl(logins);
    EXPECT_EQ(game.ThirdLoginUrl, "");
    game.ThirdLoginUrl = "qx";
    utils::thirdLoginUrl(nullptr);
    EXPECT_EQ(game.ThirdLoginUrl, "qx");
}

}  // namespace
