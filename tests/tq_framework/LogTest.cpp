/*
 * Checks two loggers that write to disk: a tq::Log object with its own file, and the free tq::log
 * functions that append to one shared text file. Each test works in its own scratch folder and
 * reads the raw bytes back.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <engine/Device.h>
#include <engine/FileUtils.h>

#include "engine/ScratchFolder.h"
#include "tq_framework/log.h"

namespace {

using scratch::readBytes;

TEST(TqLogTest, FileLoggerWritesTimeAndJsonArrayLines) {
    scratch::ScratchFolder folder;
    tq::Log logger(folder / "logs/deep/", "socket.log");
    EXPECT_EQ(logger.file(), folder / "logs/deep/socket.log");

    // The calls chain because log returns the logger; each writes one line with its arguments as a
    // JSON array, so no arguments give [].
    logger.log("connect", 9001, true).log(nlohmann::json{{"id", 113}}).log();
    const std::regex line(R"(TIME: \d{10} LOG: (.*)\n)");
    std::string content = readBytes(logger.file());
    std::vector<std::string> arrays;
    for (std::sregex_iterator it(content.begin(), content.end(), line), end; it != end; ++it)
        arrays.push_back((*it)[1]);
    EXPECT_EQ(arrays, (std::vector<std::string>{R"(["connect",9001,true])", R"([{"id":113}])", "[]"}));
    EXPECT_EQ(std::regex_replace(content, line, ""), "") << "nothing but those lines";

    logger.reset();
    EXPECT_EQ(readBytes(logger.file()), "");
    tq::Log fresh(folder.path(), "new.log");
    // A reset before anything was logged still has to create the file.
    fresh.reset();
    EXPECT_TRUE(std::filesystem::exists(folder / "new.log"));
}

TEST(TqLogTest, LogAppendsTabSeparatedTextsToLogTxt) {
    scratch::ScratchFolder folder;
    auto& files = engine::FileUtils::shared();
    files.setWritablePathOverride(folder.path());
    EXPECT_EQ(tq::logFilePath(), folder / "log.txt");

    tq::log("gold", 12, 1.5, false, nullptr);
    tq::log("二", nlohmann::json{1, 2});
    EXPECT_EQ(readBytes(folder / "log.txt"), "\tgold\t12\t1.5\tfalse\tnil\n\t二\t[1,2]\n");

    // On android the path ignores the writable override; only the path is compared, so nothing is
    // written there.
    engine::Device::shared().setPlatform("android");
    EXPECT_EQ(tq::logFilePath(), "/storage/sdcard0/log.txt");
    engine::Device::shared().reset();
    files.reset();
}

}  // namespace
